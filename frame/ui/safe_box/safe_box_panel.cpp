/*
 * Gives the safe-box panels their common frame, body canvas, buttons, message box and password
 * question. MakePanel comes first, since the other makers measure and place by the panel;
 * MakeBodyCanvas then records the id that ClearBody and MakeOkCancel look up. MakeButton ties each
 * button to a click code sent to this panel and notes the pair in buttons_, which FindButton
 * searches.
 */
#include "frame/ui/safe_box/safe_box_panel.h"

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include <cstring>

#include "frame/ui/board/frame_services.h"
#include "frame/ui/safe_box/safe_box_services.h"
#include "net/protocol/protocol_records.h"

void SafeBoxPanel::DrawTitle() {
  Canvas* title = GetTitleSurface();
  if (!title) return;
  title->Clear();
  title->SetFont(12, 400, kFace);
  title->DrawText(5, 6, GetTitle().c_str());
  title->Refresh();
}

void SafeBoxPanel::HidePanel() {
  Hide();
  Refresh();
}

void SafeBoxPanel::CentreOnSurface() {
  MoveTo(GetScreenWidth() / 2, GetScreenHeight() / 2);
  Refresh();
}

void SafeBoxPanel::ShowBox(const std::string& text, const EngineEvent* ok, int style) {
  GetFrameServices().ShowMessageBox(text, ok, nullptr, 10, style, "qzf打牌");
}

// The wait tip goes up before the request and comes down after it whatever the result. `reply`
// starts at 0 so that DecideTake reads a defined value, and `n` is written on failure too, so it
// means something only when the step is kAskPassword.
TakeStep SafeBoxPanel::AskProtectionQuestion(int32_t* n, std::string* error) {
  static constexpr const char* kTip = "正在查询保护密码，请稍等......";
  SafeBoxServices& s = GetSafeBoxServices();
  FrameServices& f = GetFrameServices();
  // The record goes out with the own id and comes back with the server's number.
  proto::PasswordQuestionReply record{};
  record.user_id = s.GetMyUserId();
  uint32_t reply = 0;
  f.ShowWaitTip(kTip, 1);
  const int ok = s.SafeBoxQueryPassword(error, &record, &reply);
  f.ShowWaitTip(kTip, 0);
  *n = record.n;
  return DecideTake(ok, reply);
}

void SafeBoxPanel::MakePanel(const char* title, int32_t width, int32_t height) {
  ImageDesc frame, body;
  GetImageDesc(&frame, "系统信息框模板", 0);
  GetImageDesc(&body, "系统信息框模板", 1);
  Create(&frame, &body, width, height);
  SetTitle(title);
}

Canvas* SafeBoxPanel::MakeBodyCanvas() {
  Rect r{};
  GetBodyRect(&r);
  // A body rectangle 230 wide gives a canvas of 200; one of 30 or less is raised to 1 so the size
  // stays positive.
  const int32_t w = std::max<int32_t>(r.right - r.left - 30, 1), h = std::max<int32_t>(r.bottom - r.top - 30, 1);
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(w, h, kKey));
  if (!canvas) return nullptr;
  body_id_ = canvas->GetID();
  canvas->SetTextColour(0, 1.0);
  canvas->MoveTo(GetLeft() + (r.left + r.right) / 2.0, GetTop() + (r.top + r.bottom) / 2.0);
  canvas->SetZ(GetZ() + 0.01);
  SetContent(canvas);
  return canvas;
}

Canvas* SafeBoxPanel::ClearBody() {
  Canvas* b = GetBody();
  if (!b) return nullptr;
  b->Clear();
  b->SetFont(12, 400, kFace);
  b->SetTextColour(0, 1.0);
  return b;
}

// Codes may repeat, as Cancel and the close button share one in MakeOkCancel. The first button
// made that still exists wins, and an entry whose object is gone is passed over.
Button* SafeBoxPanel::FindButton(uint32_t code) {
  for (const auto& [made_code, id] : buttons_)
    if (made_code == code)
      if (Button* b = FindObjectAs<Button>(id)) return b;
  return nullptr;
}

// Leaves the button unplaced: the caller must move it, and must expect null when registration
// fails. A null caption leaves the picture bare, as the close button needs.
Button* SafeBoxPanel::MakeButton(const char* picture, uint32_t code, uintptr_t param1, const char* caption,
                                 int32_t font_size, GameObject* parent) {
  auto* button = new Button;
  Register(button);
  if (!button->IsRegistered()) {
    delete button;
    return nullptr;
  }
  ImageDesc d;
  GetImageDesc(&d, picture, 0);
  // The panel's own id is the target, which is what brings the click to this panel's OnEvent.
  EngineEvent click{GetID(), code, param1, 0};
  button->Create(&d, &click, 0, 4);
  buttons_.emplace_back(code, button->GetID());
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  button->SetInputEnabled(1);
  button->SetZ(GetZ() + kChildZ);
  if (caption) {
    if (Canvas* face = button->GetCaptionCanvas()) {
      face->Clear();
      face->SetFont(font_size, 400, kFace);
      face->SetTextColour(0x2E23, 1.0);
      face->DrawTextCentred(face->GetWidth() / 2, face->GetHeight() / 2, caption);
      face->Refresh();
    }
  }
  (parent ? parent : this)->AddChild(button, LINK_FACE_DEFAULT);
  button->Show();
  button->Refresh();
  return button;
}

// The row lies at seven eighths of the body's height, less 2: a body 200 high puts the buttons'
// centres 173 below its top. Each button keeps 12 pixels from the middle, leaving a gap of 24
// whatever their widths.
void SafeBoxPanel::MakeOkCancel(uint32_t ok_code, uint32_t cancel_code) {
  Canvas* body = GetBody();
  Rect r{};
  GetBodyRect(&r);
  const double y = GetTop() + r.top + (7 * (r.bottom - r.top)) / 8 - 2;
  const double cx = body ? body->GetX() : GetX();
  if (Button* ok = MakeButton("系统通知框_按钮", ok_code, 0, "确定", 12, body))
    ok->MoveTo(cx - 12 - ok->GetWidth() / 2, y);
  if (Button* cancel = MakeButton("系统通知框_按钮", cancel_code, 0, "取消", 12, body))
    cancel->MoveTo(cx + 12 + cancel->GetWidth() / 2, y);
  MakeCloseButton(cancel_code);
}

// Half the button's size turns the wanted corner, 7 in from the right and 1 down from the top,
// into the centre MoveTo expects.
void SafeBoxPanel::MakeCloseButton(uint32_t code) {
  if (Button* close = MakeButton("系统信息框_关闭", code, 0, nullptr, 12, nullptr))
    close->MoveTo(GetRight() - 7 - close->GetWidth() / 2, GetTop() + 1 + close->GetHeight() / 2);
}
