/*
 * Reads a server notice and turns it into a phone button at the table and a hidden panel that
 * carries the code, a close button and a site button. ShowQRCode builds these objects and stores
 * the address; the buttons' clicks come back as commands to OnEvent, which toggles or hides the
 * panel or opens the address. The panel's children go when it goes, so the pointers to them are
 * reset together with it.
 */
#include "game/frame/qr_code_module.h"

#include <tuple>

#include "engine/objects/board.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "frame/core/app/game_frame_app.h"
#include "game/app/game_button.h"
#include "game/frame/qr_code_bitmap.h"
#include "game/share/share_links.h"
#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"

// The fields are read in body order: 4 bytes of show, 256 of text and 4 of flag make up the 264 of
// kAddressOffset. A body of exactly 264 bytes is accepted with an empty address; on false, out is
// left untouched.
bool ReadQRCodeNotice(const void* body, size_t size, QRCodeNotice* out) {
  if (!body || !out || size < QRCodeNotice::kAddressOffset) return false;
  plat::WireReader in(body, size);
  out->show = in.I32();
  // The text to encode always ends by its field.
  out->text = in.FixedString(QRCodeNotice::kTextSize).substr(0, QRCodeNotice::kTextSize - 1);
  out->address_flag = in.I32();
  // Takes whatever is left of the body, so its length is not limited here; ShowQRCode checks it
  // against kAddressSize.
  out->address = in.FixedString(in.Remaining());
  return true;
}

CQRCodeModule::CQRCodeModule() = default;

CQRCodeModule::~CQRCodeModule() = default;

void CQRCodeModule::OnCreate() {
  phone_button_ = nullptr;
  panel_ = nullptr;
  code_ = nullptr;
  close_button_ = nullptr;
  site_button_ = nullptr;
  address_.clear();
  SetName(kName);
}

int CQRCodeModule::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case CMD_QR_BUTTON: TogglePanel(); break;
    case CMD_QR_CLOSE:
      if (panel_) {
        panel_->Hide();
        panel_->Refresh();
      }
      break;
    case CMD_QR_OPEN_SITE: OpenSite(); break;
    default: break;
  }
  return 1;
}

Button* CQRCodeModule::MakeButton(const char* image, uint32_t command, double z) {
  // The click carries this control's id and the command, which is what OnEvent switches on.
  const EngineEvent click{GetID(), command, 0, 0};
  Button* button = MakeGameButton(this, image, &click, 4);
  if (!button) return nullptr;
  button->SetZ(z);
  button->SetHoverCursor(1);
  return button;
}

void CQRCodeModule::FreePanel() {
  // The buttons and the code are linked to the panel and go with it.
  if (panel_) DestroyObject(panel_, 0);
  panel_ = nullptr;
  code_ = nullptr;
  close_button_ = nullptr;
  site_button_ = nullptr;
}

// The two halves of the notice work independently: show rebuilds the panel, address_flag replaces
// the address, and a value of zero or less leaves that half as it was. True means the body was
// readable, not that a code is on screen.
bool CQRCodeModule::ShowQRCode(const void* body, size_t size) {
  QRCodeNotice notice;
  if (!ReadQRCodeNotice(body, size, &notice)) {
    QrxLog("二维码通知太短: %zu", size);
    return false;
  }
  if (notice.show > 0) {
    if (!phone_button_) phone_button_ = MakeButton("手机二维码_按钮", CMD_QR_BUTTON, kButtonZ);
    // The old panel must go before its pointers are overwritten below, or its objects would stay
    // with nothing pointing at them. The phone button is kept and reused.
    FreePanel();
    panel_ = dynamic_cast<Canvas*>(NewCanvas(kPanelWidth, kPanelHeight, kColourKey));
    if (panel_) {
      panel_->SetTopLayer();
      panel_->SetZ(kPanelZ);
      ImageDesc d{};
      GetImageDesc(&d, "手机二维码_右上角", 0);
      panel_->DrawImage(&d, 0, 0, kPanelWidth, kPanelHeight, 0, 1.0);
      panel_->Hide();
      // The children are placed around the panel's present position and then linked, so when
      // Layout moves the panel they move along.
      const double px = panel_->GetX(), py = panel_->GetY();
      close_button_ = MakeButton("手机二维码_关闭", CMD_QR_CLOSE, kPanelZ + 1);
      site_button_ = MakeButton("手机二维码_前去官网", CMD_QR_OPEN_SITE, kPanelZ + 0.1);
      for (auto [button, dx, dy] : {std::tuple{close_button_, 73.0, -113.0}, std::tuple{site_button_, 50.0, 118.0}}) {
        if (!button) continue;
        button->MoveTo(px + dx, py + dy);
        button->Hide();
        panel_->AddChild(button, LINK_FACE_DEFAULT);
      }
      // A text that cannot be encoded leaves the panel without a code.
      if (MakeQRCodeBitmap(this, notice.text)) {
        // Looked up only now, because MakeQRCodeBitmap has just replaced the image behind this
        // name.
        GetImageDesc(&d, kQrImageName, 0);
        code_ = NewPicture(&d);
        if (code_) {
          code_->SetSize(kCodeSide, kCodeSide);
          code_->SetZ(kPanelZ + 1);
          code_->MoveTo(px - 3, py - 40);
          code_->Hide();
          panel_->AddChild(code_, LINK_FACE_DEFAULT);
        }
      }
    }
    if (phone_button_) Layout();
  }
  if (notice.address_flag > 0) {
    // An address too long for its field is refused whole: a cut one would lead elsewhere.
    address_ = notice.address.size() < kAddressSize ? AcceptWebAddress(notice.address) : std::string();
    if (address_.empty() && !notice.address.empty()) QrxLog("二维码通知的网址无效");
  }
  return true;
}

void CQRCodeModule::Layout() {
  if (!phone_button_) return;
  Rect r{};
  auto* table = dynamic_cast<Board*>(GetApp() ? GetApp()->GetTableBoard() : nullptr);
  if (!table) table = dynamic_cast<Board*>(FindObjectByName("MainGame"));
  if (table) table->GetRect(&r);
  phone_button_->Show();
  phone_button_->MoveTo(r.right - r.left - 35, r.top + 60);
  phone_button_->Refresh();
  if (panel_) {
    // Measured from the button, so the button has to be moved first: a button at (965, 60) puts
    // the panel at (850, 200).
    panel_->MoveTo(phone_button_->GetX() - 115, phone_button_->GetY() + 140);
    panel_->Refresh();
  }
}

void CQRCodeModule::TogglePanel() {
  if (!panel_) return;
  if (panel_->IsShown())
    panel_->Hide();
  else
    panel_->Show();
  panel_->Refresh();
}

void CQRCodeModule::OpenSite() {
  if (address_.empty()) {
    QrxLog("二维码没有可打开的网址");
    return;
  }
  // The user's sign goes only over https, and only to the platform's own hosts.
  if (CGameFrameApp* app = GetApp()) app->OpenUrlInBrowser(address_, IsHttpsUrl(address_) ? 1 : 0);
}
