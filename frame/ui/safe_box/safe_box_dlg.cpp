/*
 * Builds the safe box panel, keeps its drawn balance current and turns its clicks into actions.
 * CreateBox stores the balance, then makes the frame, the body canvas, the drawing and the buttons
 * in that order, because DrawBody works out row_y_ from the picture heights and CreateButtons
 * places its row by it. Canvases and move dialogs are remembered by object id and looked up at
 * each use, so a lookup can give null and is tested. OnEvent starts the moves, the balance
 * refresh, the pay page and the hide.
 */
#include "frame/ui/safe_box/safe_box_dlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/ui/safe_box/deposit_move_dlgs.h"
#include "frame/ui/board/frame_services.h"
#include "frame/ui/safe_box/safe_box_services.h"
#include "net/protocol/protocol_records.h"

SaveDepositDlg* SafeBoxDlg::GetSaveDialog() { return FindObjectAs<SaveDepositDlg>(save_id_); }
TakeDepositDlg* SafeBoxDlg::GetTakeDialog() { return FindObjectAs<TakeDepositDlg>(take_id_); }

void SafeBoxDlg::CreateBox(int32_t balance) {
  SetName(kName);
  SetBalance(balance);
  panel_width_ = 366;
  panel_height_ = 235;
  MakePanel("保险箱", panel_width_, panel_height_);
  CreateBody();
  DrawBody();
  CreateButtons();
}

void SafeBoxDlg::CreateBody() {
  Rect r{};
  GetBodyRect(&r);
  // The floor of 1 keeps the canvas size positive even for an empty or inverted body rectangle.
  const int32_t w = std::max<int32_t>(r.right - r.left + 1, 1), h = std::max<int32_t>(r.bottom - r.top, 1);
  auto* canvas = dynamic_cast<Canvas*>(NewCanvas(w, h, kKey));
  if (!canvas) return;
  body_id_ = canvas->GetID();
  // MoveTo places an object by its centre, hence half the size added to the corner.
  canvas->MoveTo(GetLeft() + r.left + w / 2.0, GetTop() + r.top + h / 2.0);
  canvas->SetZ(GetZ() + 0.01);
  SetContent(canvas);
}

// Runs again whenever the balance changes. The body is cleared and redrawn each time, while the
// advert and the description are child canvases found again by id and made only when that lookup
// fails, so redraws do not pile up children.
void SafeBoxDlg::DrawBody() {
  auto* b = FindObjectAs<Canvas>(body_id_);
  if (!b) return;
  const int32_t w = b->GetWidth(), h = b->GetHeight();
  b->Clear();
  ImageDesc advert;
  GetImageDesc(&advert, "保险箱广告", 0);
  auto* ad = FindObjectAs<Canvas>(advert_id_);
  if (!ad && advert.image) {
    ad = dynamic_cast<Canvas*>(NewCanvas(advert.width, advert.height, kKey));
    if (ad) {
      advert_id_ = ad->GetID();
      ad->DrawImage(&advert, 0, 0, advert.width, advert.height, 0, 1.0);
      ad->MoveTo(b->GetX(), b->GetTop() + 1 + advert.height / 2.0);
      ad->SetZ(GetZ() + kChildZ);
      // The advert's click comes to this panel under the same event code, where OnEvent opens the
      // pay page.
      ad->RouteEvent(EVENT_LBUTTON_CLICK, GetID(), EVENT_LBUTTON_CLICK, 0, 0);
      ad->SetInputEnabled(1);
      b->AddChild(ad, LINK_FACE_DEFAULT);
      ad->Show();
    }
  }
  // Without an advert picture this is 0 and everything below moves up to close the gap.
  const int32_t a = advert.image ? advert.height : 0;
  b->SetTextColour(0x96AFA5, 1.0);
  b->DrawLine(0, 0, w, 0);
  b->DrawLine(0, a + 1, w, a + 1);
  b->DrawLine(0, 0, 0, h);
  b->DrawLine(w - 1, 0, w - 1, h);
  const int32_t y0 = a + 15;
  ImageDesc frame;
  GetImageDesc(&frame, "保险箱框线", 0);
  const int32_t f = frame.image ? frame.height : 0;
  if (frame.image) b->DrawImage(&frame, 5, y0 + 5, frame.width, frame.height, 0, 1.0);
  b->SetFont(12, 400, kFace);
  b->SetTextColour(0, 1.0);
  b->DrawText(13, y0, "您在保险箱存有现银：");
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%d 两", balance_);
  b->SetFont(25, 1200, kFace);
  // Centring is worked out from the text length, allowing 13 pixels for each byte: with w 350 and
  // n 8 the text starts at (350 - 104) / 2 = 123.
  b->DrawText((w - 13 * n) / 2, y0 + 18, text);
  auto* desc = FindObjectAs<Canvas>(text_id_);
  if (!desc) {
    desc = dynamic_cast<Canvas*>(NewCanvas(std::max(w - 40, 1), 30, kKey));
    if (desc) {
      text_id_ = desc->GetID();
      desc->MoveTo(b->GetX(), b->GetTop() + y0 + f + 30);
      desc->SetZ(GetZ() + kChildZ);
      b->AddChild(desc, LINK_FACE_DEFAULT);
      desc->Show();
    }
  }
  if (desc) {
    desc->Clear();
    desc->SetFont(12, 400, kFace);
    desc->SetTextColour(0, 1.0);
    desc->DrawText(0, 0, "您可以在游戏开始之前取出银子划拨到某个游戏，或者从游戏中划出银子存入到保险箱中，确保安全。");
    desc->Refresh();
  }
  // The description is 30 high and centred at y0 + f + 30, so it ends at y0 + f + 45; the button
  // row goes midway between there and the body's bottom. With y0 75, f 40 and h 200 that is 180,
  // measured from the body's top.
  row_y_ = (y0 + f + 45 + h) / 2;
  b->Refresh();
}

// Places the buttons in two passes: the first makes them and adds up the widths, the second sets
// them out around the body's centre. Three buttons 80 wide take 240 + 48 = 288, so the row starts
// 144 left of the centre and the buttons' centres fall at -104, 0 and +104.
void SafeBoxDlg::CreateButtons() {
  auto* b = FindObjectAs<Canvas>(body_id_);
  struct Spec {
    const char* picture;
    uint32_t code;
    const char* caption;
  } specs[] = {{"保险箱按钮", CMD_SAFE_BOX_TAKE, "划拨到游戏"},
               {"保险箱按钮", CMD_SAFE_BOX_SAVE, "存入保险箱"},
               {"系统通知框_按钮", CMD_SAFE_BOX_CLOSE, "关闭"}};
  Button* made[3] = {};
  double total = 0;
  for (int i = 0; i < 3; ++i) {
    made[i] = MakeButton(specs[i].picture, specs[i].code, 0, specs[i].caption, 12, b);
    if (made[i]) total += made[i]->GetWidth();
  }
  total += 2 * 24;
  double x = (b ? b->GetX() : GetX()) - total / 2;
  const double y = (b ? b->GetTop() : GetTop()) + row_y_;
  for (Button* button : made) {
    if (!button) continue;
    button->MoveTo(x + button->GetWidth() / 2, y);
    x += button->GetWidth() + 24;
  }
  MakeCloseButton(CMD_SAFE_BOX_CLOSE);
}

// Gives back the dialog whose id is stored, or makes one. The id is stored only after registration
// succeeds; a dialog that fails to register is deleted here and the caller gets null.
template <class T>
static T* MakeMoveDialog(SafeBoxDlg* owner, uint32_t* id, double z) {
  if (auto* d = owner->FindObjectAs<T>(*id)) return d;
  auto* d = new T;
  d->SetZ(z);
  owner->Register(d);
  if (!d->IsRegistered()) {
    delete d;
    return nullptr;
  }
  *id = d->GetID();
  d->CreateDialog(GetFrameServices().GetAppTitle());
  d->SetZ(z);
  d->SetDraggable(1);
  return d;
}

void SafeBoxDlg::ShowSaveDialog() {
  SaveDepositDlg* d = MakeMoveDialog<SaveDepositDlg>(this, &save_id_, 89970);
  if (!d) return;
  // The dialog is draggable, so centring it at each show undoes an earlier drag.
  d->CentreOnSurface();
  d->Show();
  d->FocusAmount();
  d->Refresh();
}

void SafeBoxDlg::ShowTakeDialog() {
  TakeDepositDlg* d = MakeMoveDialog<TakeDepositDlg>(this, &take_id_, 89960);
  if (!d) return;
  d->CentreOnSurface();
  d->Show();
  d->FocusAmount();
  d->Refresh();
}

// A failed request leaves the old balance and drawing as they were; an unchanged balance skips the
// redraw.
void SafeBoxDlg::RefreshBalance() {
  proto::SafeBoxBalanceReply record{};
  std::string error;
  if (!GetSafeBoxServices().SafeBoxOpen(&error, &record)) {
    ShowBox("保险箱打开失败。");
    return;
  }
  const int32_t balance = record.balance;
  if (balance != balance_) {
    SetBalance(balance);
    DrawBody();
  }
}

// Hidden dialogs can be passed over because showing them centres them anyway.
void SafeBoxDlg::CenterSubDialogs() {
  for (SafeBoxPanel* d : {static_cast<SafeBoxPanel*>(GetSaveDialog()), static_cast<SafeBoxPanel*>(GetTakeDialog())})
    if (d && d->IsShown()) d->CentreOnSurface();
}

int SafeBoxDlg::OnEvent(const EngineEvent* event) {
  if (event) {
    switch (event->code) {
      case EVENT_LBUTTON_CLICK: {
        const std::string url = GetSafeBoxServices().GetPayUrl();
        if (!url.empty()) GetFrameServices().SendUrlToHall(url, 1);
        break;
      }
      case CMD_SAFE_BOX_TAKE: ShowTakeDialog(); break;
      case CMD_SAFE_BOX_SAVE: ShowSaveDialog(); break;
      case CMD_SAFE_BOX_CLOSE: HidePanel(); break;
      case CMD_SAFE_BOX_REFRESH: RefreshBalance(); break;
      default: break;
    }
  }
  // Every event, handled above or not, still goes on to the base class.
  return SafeBoxPanel::OnEvent(event);
}
