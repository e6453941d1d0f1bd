/*
 * Builds a message box around its text and turns a click or the end of its countdown into one
 * outgoing event. Setup runs in a fixed order: the text is measured on a canvas, that size and the
 * face's width give the panel its size, and the children are then placed from the panel's
 * position. Buttons and ticks come back through OnEvent to OnOk or OnCancel, and both end in
 * Finish, where done_ stops a second ending. Children are kept as object ids and looked up on use,
 * so the code that draws on them checks for null.
 */
#include "frame/ui/board/system_msg_box.h"

#include <algorithm>
#include <cstdio>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_services.h"
#include "net/qrx_log.h"
#include "platform/system/process.h"

namespace {

constexpr const char* kFace = "宋体";
constexpr uint32_t kKey = 0xFF00FF;
constexpr double kChildZ = 0.02;
constexpr const char* kExpiredLine = " <z=qp系统通知><c=255> 没有在倒计时结束前确认，操作已取消。\r\n";

// snprintf returns the number of characters, so 120 gives 3. SetCountdown passes only values above
// zero, so no minus sign is counted.
int DigitCount(int n) {
  char text[16];
  return std::snprintf(text, sizeof(text), "%d", n);
}

}  // namespace

int SystemMsgBox::GetFontSize() {
  // A size outside 1 to 199 falls back to 14. Margins, the text area, button rows and the
  // countdown's width all scale from this value.
  const int32_t size = GetIntParam(kParamBoxFontSize);
  return size > 0 && size < 200 ? size : 14;
}

std::string SystemMsgBox::GetBoxTitle() { return GetFrameServices().GetAppTitle(); }

Button* SystemMsgBox::GetOkButton() { return FindObjectAs<Button>(ok_id_); }
Button* SystemMsgBox::GetCancelButton() { return FindObjectAs<Button>(cancel_id_); }
Button* SystemMsgBox::GetCloseButton() { return FindObjectAs<Button>(close_id_); }
Picture* SystemMsgBox::GetFace() { return FindObjectAs<Picture>(face_id_); }
Canvas* SystemMsgBox::GetTextCanvas() { return FindObjectAs<Canvas>(text_id_); }
Canvas* SystemMsgBox::GetCountdownCanvas() { return FindObjectAs<Canvas>(countdown_canvas_id_); }

int SystemMsgBox::GetOkButtonHeight() {
  ImageDesc d;
  GetImageDesc(&d, "系统信息框_确定", 0);
  return std::max(d.height, 0);
}

double SystemMsgBox::TextLeft() {
  // With font size 14 the side margin is 21, so the text starts 21 right of the body's edge, or 21
  // plus the face's width when there is a face.
  Rect body{};
  GetBodyRect(&body);
  return GetLeft() + body.left + GetFaceWidth() + GetSideMargin();
}

double SystemMsgBox::TextTop() {
  Rect body{};
  GetBodyRect(&body);
  return GetTop() + body.top + GetFontSize();
}

void SystemMsgBox::DrawTitle() {
  Canvas* title = GetTitleSurface();
  if (!title) return;
  title->Clear();
  title->SetFont(12, 400, kFace);
  title->DrawText(5, 6, GetTitle().c_str());
  title->Refresh();
}

int SystemMsgBox::MeasureText(Canvas*, const std::string&, int) { return 0; }

void SystemMsgBox::DrawText(Canvas* canvas, const std::string& text) {
  // Centres the wrapped text vertically: 20 high in an area of 56 starts at 18. Text taller than
  // the area starts at 0, so its beginning stays visible.
  const int wrapped = canvas->MeasureText(text.c_str(), text_width_);
  canvas->DrawText(0, std::max(0, (text_height_ - wrapped) / 2), text.c_str());
}

void SystemMsgBox::Setup(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds,
                         uint32_t style, const char* face, const char* ok_image, const char* cancel_image) {
  style_ = style;
  // The face is measured before the panel exists because its width is part of the panel's width.
  // It stays 0 when the style bit, the name or the image is missing, and then no room is reserved.
  face_width_ = 0;
  if ((style & kStyleFace) && face) {
    ImageDesc d;
    GetImageDesc(&d, face, 0);
    if (d.image) face_width_ = std::max(d.width, 0);
  }
  const int fs = GetFontSize();
  // The 10 by 10 size is only a start: the canvas is needed first to measure the text, and is
  // resized below. Without it Setup stops before the panel, the buttons and the countdown are
  // made.
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(10, 10, kKey));
  if (!canvas) return;
  text_id_ = canvas->GetID();
  canvas->SetTextColour(0, 1.0);
  canvas->SetFont(fs, 400, kFace);
  canvas->SetSpacing(0, fs / 3);
  // An override that returns nonzero must have called SetTextSize, because the sizes are used as
  // they stand. By default font size 14 gives a width of 17 * 14 = 238 and a height of at least 4
  // * 14 = 56.
  if (!MeasureText(canvas, text, fs)) {
    text_width_ = GetTextWidthUnits() * fs;
    text_height_ = std::max(canvas->MeasureText(text.c_str(), text_width_), GetMinTextLines() * fs);
  }
  canvas->Resize(text_width_, text_height_);
  canvas->SetSize(text_width_, text_height_);

  ImageDesc frame, body;
  GetImageDesc(&frame, GetTemplateName(), 0);
  GetImageDesc(&body, GetTemplateName(), 1);
  // TextLeft puts a full side margin before the text in both cases, so with a face the width
  // passed here leaves 10 after the text instead of a second margin.
  const int lead = face_width_ > 0 ? 10 : GetSideMargin();
  // The three font sizes of height are the gaps above the text, between text and buttons, and
  // below the buttons. TextTop and CreateButtons count on the same split.
  Create(&frame, &body, text_width_ + lead + face_width_ + GetSideMargin(),
         GetOkButtonHeight() + text_height_ + 3 * fs);
  SetTitle(GetBoxTitle().c_str());

  // MoveTo takes the centre, hence the half sizes added to the top-left corner.
  canvas->MoveTo(TextLeft() + text_width_ / 2.0, TextTop() + text_height_ / 2.0);
  canvas->SetZ(GetZ() + 0.01);
  canvas->Clear();
  DrawText(canvas, text);
  AddChild(canvas, LINK_FACE_DEFAULT);
  canvas->Refresh();

  SetFacePicture(face);
  // Must come before SetCountdown, which places its number at the buttons_y_ worked out here.
  CreateButtons(ok, cancel, ok_image, cancel_image);
  SetCountdown(seconds);
}

Button* SystemMsgBox::MakeButton(const char* image, const char* fallback, uint32_t code) {
  auto* button = new Button;
  Register(button);
  // A button that did not register is deleted here and the caller gets null; after registration it
  // is reached through its id.
  if (!button->IsRegistered()) {
    delete button;
    return nullptr;
  }
  ImageDesc d;
  GetImageDesc(&d, image ? image : fallback, 0);
  // The click is addressed to this box, not to the caller's target, so each button passes through
  // OnEvent and the done_ check before the caller's event goes out.
  EngineEvent click{GetID(), code, 0, 0};
  button->Create(&d, &click, Button::kKeyboard, 0);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  button->SetInputEnabled(1);
  button->SetZ(GetZ() + kChildZ);
  AddChild(button, LINK_FACE_DEFAULT);
  return button;
}

Button* SystemMsgBox::CreateOkButton(const char* image) {
  Button* b = MakeButton(image, "系统信息框_确定", CMD_BOX_OK);
  if (b) ok_id_ = b->GetID();
  return b;
}

Button* SystemMsgBox::CreateCancelButton(const char* image) {
  Button* b = MakeButton(image, "系统信息框_取消", CMD_BOX_CANCEL);
  if (b) cancel_id_ = b->GetID();
  return b;
}

void SystemMsgBox::CreateButtons(const EngineEvent* ok, const EngineEvent* cancel, const char* ok_image,
                                 const char* cancel_image) {
  // A null event leaves the member as it is, which in a new box is the zero event that Finish does
  // not send.
  if (ok) ok_event_ = *ok;
  if (cancel) cancel_event_ = *cancel;
  const int fs = GetFontSize();
  Rect body{};
  GetBodyRect(&body);
  Button* ok_button = CreateOkButton(ok_image);
  if (ok_button) {
    const double w = ok_button->GetWidth(), h = ok_button->GetHeight();
    // The row's centre: one font size above the text, one below it, then half the button's height.
    buttons_y_ = GetTop() + body.top + text_height_ + 2 * fs + h / 2;
    if (style_ & kStyleTwoButtons) {
      // Two buttons stand 10 either side of the box's centre, a gap of 20; a single one is
      // centred.
      ok_button->MoveTo(GetX() - 10 - w / 2, buttons_y_);
      if (Button* cancel_button = CreateCancelButton(cancel_image))
        cancel_button->MoveTo(GetX() + 10 + cancel_button->GetWidth() / 2, buttons_y_);
    } else {
      ok_button->MoveTo(GetX(), buttons_y_);
    }
  }
  if (HasCloseButton()) CreateCloseButton();
}

void SystemMsgBox::CreateCloseButton() {
  // Closing means cancel when there is a choice to refuse. A box with one button treats it as OK,
  // so its OK event is sent and its link is opened.
  Button* b = MakeButton("系统信息框_关闭", "系统信息框_关闭", (style_ & kStyleTwoButtons) ? CMD_BOX_CANCEL : CMD_BOX_OK);
  if (!b) return;
  close_id_ = b->GetID();
  b->MoveTo(GetRight() - 7 - b->GetWidth() / 2, GetTop() + 1 + b->GetHeight() / 2);
}

void SystemMsgBox::SetFacePicture(const char* face) {
  // These are the conditions under which Setup reserved the face's width, so picture and reserved
  // space go together.
  if (!(style_ & kStyleFace) || !face) return;
  ImageDesc d;
  GetImageDesc(&d, face, 0);
  if (!d.image) return;
  Picture* picture = NewPicture(&d);
  if (!picture) return;
  face_id_ = picture->GetID();
  Rect body{};
  GetBodyRect(&body);
  picture->SetTopLayer();
  picture->MoveTo(GetLeft() + body.left + GetSideMargin() / 2 + d.width / 2.0,
                  GetTop() + body.top + GetFontSize() + d.height / 2.0);
  picture->SetZ(GetZ() + kChildZ);
  AddChild(picture, LINK_FACE_DEFAULT);
  if (style_ & kStyleFaceLoops) StartFrameAnimation(picture, 0, -1, 0, 0, nullptr);
  picture->Refresh();
}

void SystemMsgBox::DrawCountdownNumber() {
  Canvas* c = GetCountdownCanvas();
  if (!c) return;
  char text[16];
  // The tick that ends the countdown brings it to -1 before drawing, so the number is held at 0.
  std::snprintf(text, sizeof(text), "%d", std::max(countdown_, 0));
  c->Clear();
  c->DrawTextCentred(c->GetWidth() / 2, c->GetHeight() / 2, text);
  c->Refresh();
}

void SystemMsgBox::SetCountdown(int seconds) {
  countdown_ = seconds;
  // With zero or less no tick is started and the box waits for a click.
  if (seconds <= 0) return;
  const int fs = GetFontSize();
  if (ShowsCountdownNumber()) {
    // Half a font size per digit of the starting value: 10 seconds at size 14 gives 2 * 14 / 2 =
    // 14. The canvas keeps this width as the number gets shorter.
    const int width = std::max(1, DigitCount(seconds) * fs / 2);
    if (auto* c = dynamic_cast<Canvas*>(NewCanvas(width, fs, kKey))) {
      countdown_canvas_id_ = c->GetID();
      c->SetFont(fs, 400, kFace);
      c->SetTextColour(0, 1.0);
      c->SetTopLayer();
      c->SetZ(GetZ() + 0.02);
      c->MoveTo(TextLeft() + text_width_ - width, buttons_y_);
      AddChild(c, LINK_FACE_DEFAULT);
      DrawCountdownNumber();
    }
  }
  EngineEvent tick{GetID(), CMD_BOX_TICK, 0, 0};
  // The box expires when the count drops below 0, which takes seconds + 1 ticks: from 10, the
  // eleventh. The repeat count must therefore exceed seconds; Finish cancels what is left.
  StartRepeatEvent(kTickMs, seconds + 3, &tick);
}

void SystemMsgBox::OnCountdownTick() {
  if (done_) return;
  --countdown_;
  DrawCountdownNumber();
  if (countdown_ >= 0) return;
  // Without the cancel style, running out of time counts as pressing OK, link included.
  if (!(style_ & kStyleExpiryCancels)) {
    OnOk();
    return;
  }
  // A move the user was asked to confirm and did not: say that it did not happen.
  if (ok_event_.target && ok_event_.code) GetFrameServices().ShowSystemMessage(kExpiredLine);
  OnCancel();
}

void SystemMsgBox::SetLink(const std::string& url, int sign) {
  link_ = url;
  link_sign_ = sign;
}

void SystemMsgBox::Finish(const EngineEvent& event) {
  if (done_) return;
  // Set before the event is sent, so a click or tick arriving meanwhile cannot end the box again.
  // The event goes out before the box is destroyed because OnCancel passes a reference to the
  // box's own member.
  done_ = true;
  CancelObjectActions(GetID());
  if (event.target && event.code) SendEvent(&event);
  DestroyObject(this, 1);
}

void SystemMsgBox::OnOk() {
  // Finish checks this too, but the link is opened before Finish is reached and must not open
  // twice.
  if (done_) return;
  if (!link_.empty()) {
    // The link comes from the server: only web pages, never a program or a file.
    if (plat::IsOpenableUrl(link_))
      GetFrameServices().OpenUrlInBrowser(link_, link_sign_);
    else
      QrxLog("消息框链接不是http或https网址, 不打开");
  }
  // BeforeOk works on a copy, so GetOkEvent still returns what the caller gave.
  EngineEvent event = ok_event_;
  BeforeOk(&event);
  Finish(event);
}

void SystemMsgBox::OnCancel() { Finish(cancel_event_); }

int SystemMsgBox::OnEvent(const EngineEvent* event) {
  if (event) {
    switch (event->code) {
      case CMD_BOX_TICK: OnCountdownTick(); break;
      case CMD_BOX_OK: OnOk(); break;
      case CMD_BOX_CANCEL: OnCancel(); break;
      default: break;
    }
  }
  return PanelObject::OnEvent(event);
}
