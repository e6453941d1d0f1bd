// The engine's own boards, built from message boxes and canvases with the
// engine's default colours and drawn in 15-pixel 宋体.
#include "engine/objects/system_boards.h"

#include <algorithm>
#include <string>

#include "engine/core/util/format_text.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/paint/paint_module.h"
#include "engine/objects/canvas.h"
#include "engine/objects/engine_object.h"
#include "engine/objects/message_box_object.h"
#include "engine/objects/text_button.h"

namespace {

// Builds four displays: a message box with optional buttons and countdown, a box of engine
// figures, a small note of live counters and a text board. The two boxes are made anew on each
// call, while the note and the board are found again by name and reused. Text is measured with the
// font already set, the canvas is then sized to it, and only then is anything drawn. All but the
// note are centred on the screen and faded in; the note stays in its corner and is redrawn by a
// posted action that calls SystemNoteTick.
constexpr const char* kFace = "宋体";
constexpr int32_t kFontSize = 15;
constexpr uint32_t kDarkGreen = 0x8000;
constexpr double kFadeStep = 0.1;
// Keeps the hide delay in milliseconds within 32 bits.
constexpr int32_t kMaxBoardSeconds = 4000000;

// An empty line is measured as one of the font's height, not as nothing.
const char* Measurable(const std::string& line) { return line.empty() ? " " : line.c_str(); }

void FadeIn(EngineObject* host, GameObject* box) {
  // Alpha drops to 0 before Show, or the box could appear at full strength before the fade starts.
  // A reused board fades in afresh for the same reason.
  box->SetAlpha(0.0);
  box->Show();
  box->Refresh();
  host->StartFade(box, kFadeStep, 1.0, 0, nullptr);
}

void DrawCounters(Canvas* note, GameCore* core) {
  // A missing core or module leaves its counters at 0, and the note is still drawn.
  auto* objects = core ? dynamic_cast<ObjectModule*>(core->FindModule(kObjectModuleId)) : nullptr;
  auto* paint = core ? dynamic_cast<PaintModule*>(core->FindModule(kPaintModuleId)) : nullptr;
  const long count = objects ? static_cast<long>(objects->GetObjectCount()) : 0;
  const long pending = objects ? static_cast<long>(objects->CountPendingActions()) : 0;
  const double fps = paint ? paint->GetFPS() : 0.0;
  // The same canvas is drawn on at every tick, so the old figures must go first or the new ones
  // would be written over them.
  note->Clear();
  note->BringToFront();
  note->DrawText(0, 0, FormatText("实体:%ld", count).c_str());
  note->DrawText(0, 20, FormatText("事件:%ld", pending).c_str());
  note->DrawText(0, 40, FormatText("FPS :%0.1f", fps).c_str());
  note->Refresh();
}

}  // namespace

// Each '\n' ends a line, and one at the very end adds no empty line: "a\n\nb\n" gives "a", "" and
// "b". An empty text gives no lines at all.
std::vector<std::string> SplitMessageLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Starts 200 wide and widens by 50 until the width is at least 0.8 of the height or reaches 500.
// If the lines take 230 at width 200, the height is 300 and the ratio 0.67; if they take 200 at
// width 250, the height is 270, the ratio 0.93, and the search stops. The height is measured anew
// for each width, since wrapping changes with it.
MessageBoxSize FitMessageBox(const std::vector<std::string>& lines,
                             const std::function<int32_t(const std::string& line, int32_t width)>& measure) {
  auto height_at = [&](int32_t width) {
    // Of these 70 pixels 10 lie above the text, where drawing starts; the rest is room below it
    // for the button row.
    int64_t h = 70;
    for (const std::string& line : lines) h += measure(line, width);
    return static_cast<int32_t>(std::min<int64_t>(h, Canvas::kMaxSide));
  };
  MessageBoxSize size{200, height_at(200)};
  while (static_cast<double>(size.width) / size.height < 0.8 && size.width < 500) {
    size.width += 50;
    size.height = height_at(size.width);
  }
  return size;
}

int SystemNoteTick(SceneObject* note, uint8_t*, GameCore* core, uint32_t) {
  if (auto* canvas = dynamic_cast<Canvas*>(note)) DrawCounters(canvas, core);
  return 0;
}

void EngineObject::ShowSystemMessage(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                                     int32_t seconds) {
  auto* box = new MessageBoxObject;
  Register(box);
  // Until it is registered the box belongs to this function, so it is deleted here.
  if (!box->IsRegistered()) {
    delete box;
    return;
  }
  // The 10 by 10 size is only a start: the real one depends on text measured with this canvas's
  // own font and margins, which are set next.
  Canvas* c = box->Create(10, 10, ok, cancel, seconds);
  if (!c) return;
  TextButton* ok_button = box->GetOkButton();
  TextButton* cancel_button = box->GetCancelButton();
  Canvas* clock = box->GetCountdownCanvas();

  c->SetTextColour(static_cast<uint32_t>(GetIntParam(kSystemTextColourParam)), 1.0);
  c->SetFont(kFontSize, 400, kFace);
  c->SetMargins(10, 10);
  const std::vector<std::string> lines = SplitMessageLines(text ? text : "");
  const MessageBoxSize size =
      FitMessageBox(lines, [c](const std::string& line, int32_t width) { return c->MeasureText(Measurable(line), width); });
  const int32_t width = size.width, height = size.height;
  c->Resize(width, height);
  c->SetSize(width, height);
  c->SetBackgroundColour(static_cast<uint32_t>(GetIntParam(kSystemBackgroundParam)));
  c->Clear();
  c->DrawBorder(0, 2);
  c->DrawBorder(static_cast<uint32_t>(GetIntParam(kSystemBorderParam)), 1);
  int32_t y = 10;
  for (const std::string& line : lines) {
    if (!line.empty()) c->DrawTextLines(line.c_str(), y);
    // Measured the same way and at the same width as in FitMessageBox, so the lines take up just
    // the height counted there. An empty line draws nothing but still moves y on.
    y += c->MeasureText(Measurable(line), width);
  }
  c->Refresh();

  const GameObject* face = c;
  // GetY is the centre, so the row lies 20 pixels above the bottom edge: at height 270 it is 115
  // below the centre.
  const double row = face->GetY() + height / 2 - 20;
  if (ok_button && !cancel_button) {
    ok_button->MoveTo(face->GetX(), row);
    if (clock) clock->MoveTo(face->GetRight() - 10, row);
  } else if (ok_button && cancel_button) {
    // Each button keeps 10 pixels from the middle, 20 between them: an OK button 60 wide is
    // centred 40 to the left and ends 10 before the middle.
    ok_button->MoveTo(face->GetX() - ok_button->GetWidth() / 2 - 10, row);
    cancel_button->MoveTo(face->GetX() + cancel_button->GetWidth() / 2 + 10, row);
    if (clock) {
      const GameObject* k = clock;
      // With two buttons the countdown goes above the row, its lower edge level with the top of
      // the OK button.
      clock->MoveTo(face->GetRight() - 10, ok_button->GetY() - ok_button->GetHeight() / 2 - k->GetHeight() / 2);
    }
  } else if (clock) {
    const GameObject* k = clock;
    clock->MoveTo(face->GetX() + k->GetHeight() / 2, clock->GetY());
  }

  box->SetZ(100000.0);
  box->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
  FadeIn(this, box);
}

void EngineObject::ShowSystemDetails() {
  auto* box = new MessageBoxObject;
  Register(box);
  if (!box->IsRegistered()) {
    delete box;
    return;
  }
  Canvas* c = box->Create(300, 200, nullptr, nullptr, -1);
  if (!c) return;
  ObjectModule* objects = GetObjectModule();
  PaintModule* paint = GetPaintModule();
  c->SetBackgroundColour(kDarkGreen);
  c->Clear();
  c->DrawBorder(0, 1);
  c->SetTextColour(0xffffff, 1.0);
  c->SetFont(kFontSize, 400, kFace);
  c->DrawText(100, 0, "<size=20>系统详情");
  // The figures are read once while the box is built and do not change while it is shown.
  c->DrawText(10, 20, FormatText("实体:%d", objects ? static_cast<int>(objects->GetObjectCount()) : 0).c_str());
  c->DrawText(10, 40, FormatText("事件:%d", objects ? static_cast<int>(objects->CountPendingActions()) : 0).c_str());
  c->DrawText(10, 60, FormatText("内存申请:%ld Byte", static_cast<long>(MemoryPool::TotalReserved())).c_str());
  c->DrawText(10, 80, FormatText("内存使用:%ld Byte", static_cast<long>(MemoryPool::TotalUsed())).c_str());
  c->DrawText(10, 100, FormatText("FPS:%.1f 帧", paint ? paint->GetFPS() : 0.0).c_str());
  c->Refresh();
  box->MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
  FadeIn(this, box);
}

void EngineObject::ShowSystemNote(int on) {
  auto* note = dynamic_cast<Canvas*>(FindObjectByName(kSystemNoteName));
  if (!note) {
    note = dynamic_cast<Canvas*>(NewCanvas(100, 100, kNoColor));
    if (!note) return;
    note->SetTopLayer();
    note->MoveTo(50.0, 50.0);
    note->SetName(kSystemNoteName);
    note->SetTextColour(0xff, 1.0);
    note->SetFont(kFontSize, 400, kFace);
    note->Refresh();
  }
  // The cancel is posted ahead of the new refresher, so only the old one stops.
  CancelObjectActions(note->GetID());
  if (!on) {
    // The note is hidden, not destroyed, so the next call finds it by name with its font and place
    // intact.
    note->Hide();
    note->Refresh();
    return;
  }
  note->BringToFront();
  note->Show();
  note->Refresh();
  Post(NewAction(note, 1000, SystemNoteTick, nullptr));
}

// A null text shows the board again with what was last drawn on it. With seconds below 1 no hiding
// is scheduled.
void EngineObject::ShowSystemBoard(const char* text, int32_t seconds) {
  auto* board = dynamic_cast<Canvas*>(FindObjectByName(kSystemBoardObjectName));
  if (!board) {
    board = dynamic_cast<Canvas*>(NewCanvas(10, 10, kNoColor));
    if (!board) return;
    board->SetTopLayer();
    board->SetName(kSystemBoardObjectName);
    board->SetTextColour(0, 1.0);
    board->SetFont(kFontSize, 400, kFace);
    board->SetDraggable(1);
  }
  const int32_t screen_w = GetScreenWidth();
  if (text) {
    TextStyle style;
    board->GetTextStyle(&style);
    // Half the font size per byte is the estimate for one unwrapped line: 20 bytes at size 15 give
    // 150 pixels, and a two-byte character counts as one full font size.
    int64_t width = static_cast<int64_t>(style.size) * static_cast<int64_t>(std::string_view(text).size()) / 2;
    // Without a screen (no painter yet) only the surface limit holds.
    if (screen_w > 0 && width > screen_w / 2) width = screen_w / 2;
    // The 20 pixels left out here are added again for the margins, so the final width stays within
    // kMaxSide.
    width = std::clamp<int64_t>(width, 0, Canvas::kMaxSide - 20);
    const auto w = static_cast<int32_t>(width);
    const int32_t h = board->MeasureText(text, w);
    board->Resize(w + 20, h + 20);
    board->SetSize(w + 20, h + 20);
    board->SetBackgroundColour(kDarkGreen);
    board->SetMargins(10, 10);
    board->Clear();
    board->DrawText(0, 10, text);
    board->DrawBorder(0, 2);
    board->DrawBorder(0xffffff, 1);
  }
  board->BringToFront();
  board->Show();
  // The board can be dragged and may have changed size, so every call centres it again.
  board->MoveTo(screen_w / 2, GetScreenHeight() / 2);
  FadeIn(this, board);
  if (seconds >= 1) {
    EngineEvent hide{board->GetID(), EVENT_HIDE, 0, 0};
    // The product is taken unsigned because the largest one, 4000000 * 1000 = 4000000000, fits 32
    // unsigned bits but not 32 signed ones.
    StartWait(static_cast<uint32_t>(std::min(seconds, kMaxBoardSeconds)) * 1000u, &hide);
  }
}
