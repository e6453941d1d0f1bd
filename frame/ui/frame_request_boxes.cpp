/*
 * Builds dialogs on SystemMsgBox: notices that let a named player's request be agreed to or
 * refused, and a request box with a field for typing a reason. ShowRequest stores what measuring
 * and drawing depend on and then calls Setup. MeasureText reserves the text area and DrawText
 * paints into it, so the heights in the two must stay in step. In the reason box, the field's
 * character and key events are routed to the box, whose OnEvent edits reason_ and repaints the
 * field.
 */
#include "frame/ui/frame_request_boxes.h"

#include <algorithm>

#include "engine/core/format_text.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"

namespace {

constexpr const char* kFace = "宋体";
constexpr uint32_t kRuleDark = 0xBDD0B4;
constexpr uint32_t kRuleLight = 0xDEEED7;
constexpr uint32_t kInputBack = 0xEAF2F2;
constexpr uint32_t kInputFrame = 0x5A5151;

// The rule sits on rows fs + 5 and fs + 6: at font size 12 that is 17 and 18, within the 24 rows
// (2 * fs) the callers reserve. Black and the regular weight are restored last because
// QuitReplyBox draws its reason straight afterwards.
void DrawRequestLine(Canvas* canvas, const std::string& text, int fs) {
  canvas->SetFont(fs, 700, kFace);
  canvas->SetTextColour(0, 1.0);
  canvas->DrawText(0, 0, text.c_str());
  const int32_t right = canvas->GetWidth() - 1;
  canvas->SetTextColour(kRuleDark, 1.0);
  canvas->DrawLine(0, fs + 5, right, fs + 5);
  canvas->SetTextColour(kRuleLight, 1.0);
  canvas->DrawLine(0, fs + 6, right, fs + 6);
  canvas->SetTextColour(0, 1.0);
  canvas->SetFont(fs, 400, kFace);
}

}  // namespace

// ---- Request notices

int RequestNoticeBox::WidthUnits() const { return std::max<int>(12, static_cast<int>((name_length_ + 10) / 2)); }

// The width follows the name's byte count: 20 bytes give (20 + 10) / 2 = 15 units, or 180 pixels
// at font size 12. Names of up to 15 bytes stay at the minimum of 12 units.
int RequestNoticeBox::MeasureText(Canvas*, const std::string&, int fs) {
  SetTextSize(WidthUnits() * fs, 2 * fs);
  return 1;
}

void RequestNoticeBox::DrawText(Canvas* canvas, const std::string& text) {
  DrawRequestLine(canvas, text, GetFontSize());
}

// The base class makes the face first, since the frame copies its position and becomes its child.
// Without a face or a frame image the box simply has no frame.
void RequestNoticeBox::SetFacePicture(const char* face) {
  SystemMsgBox::SetFacePicture(face);
  Picture* picture = GetFace();
  if (!picture) return;
  ImageDesc d;
  GetImageDesc(&d, "系统通知框_头像背景", 0);
  if (!d.image) return;
  Picture* frame = NewPicture(&d);
  if (!frame) return;
  frame->SetTopLayer();
  frame->MoveTo(picture->GetX(), picture->GetY());
  // A hair lower than the face, so the frame lies behind it without dropping behind other layers.
  frame->SetZ(picture->GetZ() - 0.0000001);
  picture->AddChild(frame, LINK_FACE_DEFAULT);
  frame->Refresh();
}

void CardViewRequestBox::ShowRequest(const std::string& name, const char* face, const EngineEvent* agree,
                                     const EngineEvent* refuse) {
  name_length_ = name.size();
  Setup(FormatText("<c=255>%s<c=0> 请求看牌!", name.c_str()), agree, refuse, 0, 21, face, "同意", "拒绝");
}

void QuitReplyBox::ShowRequest(const std::string& name, const std::string& reason, const char* face,
                               const EngineEvent* agree, const EngineEvent* refuse, int seconds) {
  name_length_ = name.size();
  // Stored before Setup, because both the measured height and the drawing read it.
  reason_ = reason;
  Setup(FormatText("<c=255>%s<c=0> 请求退出!", name.c_str()), agree, refuse, seconds, 21, face, "同意", "拒绝");
}

int QuitReplyBox::MeasureText(Canvas* canvas, const std::string&, int fs) {
  const int width = WidthUnits() * fs;
  // The reason is measured at the same width as the box, plus the two font heights of the request
  // line; DrawText starts the reason at that same 2 * fs offset.
  SetTextSize(width, canvas->MeasureText(reason_.c_str(), width) + 2 * fs);
  return 1;
}

void QuitReplyBox::DrawText(Canvas* canvas, const std::string& text) {
  const int fs = GetFontSize();
  DrawRequestLine(canvas, text, fs);
  canvas->DrawText(0, 2 * fs, reason_.c_str());
}

// ---- The forced-exit request

void QuitRequestBox::ShowRequest(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel,
                                 int lines) {
  // Zero or a negative count becomes 1 and 50 becomes 20, so the field has at least one line and
  // cannot grow without bound.
  lines_ = std::clamp(lines, 1, 20);
  Setup(text, ok, cancel, 0, 5, nullptr, nullptr, nullptr);
}

int QuitRequestBox::MeasureText(Canvas* canvas, const std::string& text, int fs) {
  const int width = GetTextWidthUnits() * fs;
  // The last part is the typing field: 3 lines at font size 12 add 3 * 12 + 6 = 42 pixels.
  // DrawText computes the same height and sets the field against the bottom edge.
  SetTextSize(width, std::max(canvas->MeasureText(text.c_str(), width), GetMinTextLines() * fs) + lines_ * fs + 6);
  return 1;
}

Canvas* QuitRequestBox::GetInput() { return FindObjectAs<Canvas>(input_id_); }

void QuitRequestBox::DrawText(Canvas* canvas, const std::string& text) {
  canvas->DrawText(0, 0, text.c_str());
  const int fs = GetFontSize();
  const int width = GetTextWidth() + 6, height = lines_ * fs + 6;
  auto* input = dynamic_cast<Canvas*>(NewCanvas(width, height, kInputBack + 1));
  if (!input) return;
  input_id_ = input->GetID();
  input->SetBackgroundColour(kInputBack);
  input->SetFont(fs, 400, kFace);
  input->SetTextColour(0, 1.0);
  input->SetMargins(3, 3);
  input->SetTopLayer();
  const GameObject* content = canvas;
  input->MoveTo(content->GetX(), content->GetBottom() - height / 2.0);
  input->SetZ(content->GetZ() + 0.005);
  input->SetInputEnabled(1);
  input->SetFocusable(1);
  // The field only displays; its characters and keys go to this box, where OnEvent turns them into
  // edits of reason_.
  input->RouteEvent(EVENT_CHAR, GetID(), EVENT_CHAR, 0, 0);
  input->RouteEvent(EVENT_KEY_DOWN, GetID(), EVENT_KEY_DOWN, 0, 0);
  AddChild(input, LINK_FACE_DEFAULT);
  DrawInput();
  SetFocus(input_id_);
}

void QuitRequestBox::DrawInput() {
  Canvas* input = GetInput();
  if (!input) return;
  input->Clear();
  input->SetTextColour(kInputFrame, 1.0);
  input->DrawRect(0, 0, input->GetWidth() - 1, input->GetHeight() - 1, 0);
  input->SetTextColour(0, 1.0);
  input->DrawText(3, 3, reason_.c_str());
  input->Refresh();
}

void QuitRequestBox::TypeCharacter(uint32_t bytes) {
  // The low byte comes first; a non-zero second byte makes it a two-byte character.
  char ch[2] = {static_cast<char>(bytes & 0xFF), static_cast<char>((bytes >> 8) & 0xFF)};
  const size_t n = ch[1] ? 2 : 1;
  // The limit counts bytes, and 0 means none. A two-byte character goes in whole or not at all:
  // with a limit of 5 and 4 bytes held, it is refused while a single byte still fits.
  if (ch[0] == 0 || (max_length_ && reason_.size() + n > max_length_)) return;
  reason_.append(ch, n);
  DrawInput();
}

void QuitRequestBox::DeleteLastCharacter() {
  // Walk from the start: a trail byte can look like a lead byte.
  size_t last = 0;
  // After the loop, last is the start of the final character. For the bytes B0 A1 41 it takes the
  // values 0 and 2, so only 41 is cut; for B0 A1 alone it stays 0 and both bytes go.
  for (size_t i = 0; i < reason_.size();) {
    last = i;
    i += static_cast<unsigned char>(reason_[i]) >= 0x81 && i + 1 < reason_.size() ? 2 : 1;
  }
  if (reason_.empty()) return;
  reason_.resize(last);
  DrawInput();
}

int QuitRequestBox::OnEvent(const EngineEvent* event) {
  // Once the box is done, typing no longer changes the reason, but the base class still receives
  // the event.
  if (event && event->param2 && !IsDone()) {
    const auto* snapshot = reinterpret_cast<const InputSnapshot*>(event->param2);
    if (event->code == EVENT_CHAR) TypeCharacter(snapshot->character & 0xFFFF);
    if (event->code == EVENT_KEY_DOWN && snapshot->key_down == kBackspace) DeleteLastCharacter();
  }
  return SystemMsgBox::OnEvent(event);
}
