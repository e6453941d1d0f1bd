/*
 * Builds the boxes that ask the player to agree to or refuse another player's request, and the one
 * in which the player types a reason for a forced exit. A ShowRequest first stores what the layout
 * depends on, such as name length, reason or number of input lines, and then calls Setup.
 * MeasureText reserves the room and DrawText fills it, so the two must use the same offsets and be
 * changed together.
 */
#include "frame/ui/board/frame_request_boxes.h"

#include <algorithm>

#include "engine/core/util/format_text.h"
#include "engine/objects/canvas.h"
#include "engine/objects/markup_text_renderer.h"
#include "engine/objects/picture.h"
#include "engine/objects/richtext/rich_text_edit.h"

namespace {

constexpr const char* kFace = "宋体";
constexpr uint32_t kRuleDark = 0xBDD0B4;
constexpr uint32_t kRuleLight = 0xDEEED7;
constexpr uint32_t kInputBack = 0xEAF2F2;
constexpr uint32_t kInputFrame = 0x5A5151;

// The reason's input: the edit on a light ground inside a thin frame.
class ReasonEdit : public RichTextEdit {
 public:
  void RedrawBackground() override {
    // The base paints the ground first; the frame has to follow at each redraw or the ground would
    // cover it.
    RichTextEdit::RedrawBackground();
    Canvas* face = GetFaceCanvas();
    if (!face) return;
    face->SetTextColour(kInputFrame, 1.0);
    face->DrawRect(0, 0, face->GetWidth() - 1, face->GetHeight() - 1, 0);
    face->Refresh();
  }
};

// Draws the bold title with a two-tone rule beneath. At size 12 the rules lie at 17 and 18, inside
// the 24 pixels the callers reserve. Colour and weight are set back at the end, so that text drawn
// afterwards is black and regular.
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

int RequestNoticeBox::MeasureText(Canvas*, const std::string&, int fs) {
  // The width follows the name's bytes but never drops below 12 units: 20 bytes give (20 + 10) / 2
  // = 15 units, or 180 pixels at size 12, and up to 14 bytes stay at 12.
  SetTextSize(WidthUnits() * fs, 2 * fs);
  return 1;
}

void RequestNoticeBox::DrawText(Canvas* canvas, const std::string& text) {
  DrawRequestLine(canvas, text, GetFontSize());
}

void RequestNoticeBox::SetFacePicture(const char* face) {
  SystemMsgBox::SetFacePicture(face);
  Picture* picture = GetFace();
  if (!picture) return;
  ImageDesc d;
  GetImageDesc(&d, "系统通知框_头像背景", 0);
  // Without a frame image the portrait simply stays unframed.
  if (!d.image) return;
  Picture* frame = NewPicture(&d);
  if (!frame) return;
  frame->SetTopLayer();
  frame->MoveTo(picture->GetX(), picture->GetY());
  frame->SetZ(picture->GetZ() - 0.0000001);
  picture->AddChild(frame, LINK_FACE_DEFAULT);
  frame->Refresh();
}

void CardViewRequestBox::ShowRequest(const std::string& name, const char* face, const EngineEvent* agree,
                                     const EngineEvent* refuse) {
  // Taken from the raw name, since escaping may lengthen it, and set before Setup because
  // measuring reads it.
  name_length_ = name.size();
  Setup(FormatText("<c=255>%s<c=0> 请求看牌!", EscapePanelMarkup(name).c_str()), agree, refuse, 0, 21, face, "同意",
        "拒绝");
}

void QuitReplyBox::ShowRequest(const std::string& name, const std::string& reason, const char* face,
                               const EngineEvent* agree, const EngineEvent* refuse, int seconds) {
  name_length_ = name.size();
  // The name and the reason are the other player's words: never mark-up.
  reason_ = EscapePanelMarkup(reason);
  Setup(FormatText("<c=255>%s<c=0> 请求退出!", EscapePanelMarkup(name).c_str()), agree, refuse, seconds, 21, face,
        "同意", "拒绝");
}

int QuitReplyBox::MeasureText(Canvas* canvas, const std::string&, int fs) {
  const int width = WidthUnits() * fs;
  // The two extra font heights are the title strip; DrawText starts the reason at that same
  // offset.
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
  // Keeps the input between 1 and 20 lines: 0 becomes 1, and 50 becomes 20.
  lines_ = std::clamp(lines, 1, 20);
  Setup(text, ok, cancel, 0, 5, nullptr, nullptr, nullptr);
}

int QuitRequestBox::MeasureText(Canvas* canvas, const std::string& text, int fs) {
  const int width = GetTextWidthUnits() * fs;
  // The input's share, lines_ * fs + 6, must equal the height used in DrawText: 3 lines at size 12
  // take 42 pixels.
  SetTextSize(width, std::max(canvas->MeasureText(text.c_str(), width), GetMinTextLines() * fs) + lines_ * fs + 6);
  return 1;
}

// The input is found by id each time instead of through a stored pointer, so callers must expect
// null.
RichTextEdit* QuitRequestBox::GetInput() { return FindObjectAs<RichTextEdit>(input_id_); }

std::string QuitRequestBox::GetReason() {
  RichTextEdit* input = GetInput();
  return input ? input->GetText() : std::string();
}

void QuitRequestBox::SetMaxLength(int32_t bytes) {
  // Has an effect only once DrawText has made the input; before that the limit is dropped.
  if (RichTextEdit* input = GetInput()) input->SetMaxLength(bytes);
}

void QuitRequestBox::BeforeOk(EngineEvent* event) {
  // The event carries a bare pointer into reason_, so the text is stored in the member first. The
  // pointer holds until reason_ changes or the box goes; a receiver that needs it longer must copy
  // it.
  reason_ = GetReason();
  event->param1 = reinterpret_cast<uintptr_t>(reason_.c_str());
}

void QuitRequestBox::DrawText(Canvas* canvas, const std::string& text) {
  canvas->DrawText(0, 0, text.c_str());
  const int fs = GetFontSize();
  const int width = GetTextWidth() + 6, height = lines_ * fs + 6;
  auto* input = new ReasonEdit;
  Register(input);
  // An input that failed to register has no other owner, so it is deleted here, and the box stays
  // without one.
  if (!input->IsRegistered()) {
    delete input;
    return;
  }
  input_id_ = input->GetID();
  input->Create(width, height, 0);
  input->SetBackgroundColour(kInputBack);
  input->SetFontSize(fs);
  input->SetTextColour(0);
  const GameObject* content = canvas;
  // Set half its height above the content's bottom, 21 pixels for a height of 42, in the strip
  // MeasureText reserved.
  input->MoveTo(content->GetX(), content->GetBottom() - height / 2.0);
  input->SetZ(content->GetZ());
  AddChild(input, LINK_FACE_DEFAULT);
  input->Show();
  input->TakeFocus();
}
