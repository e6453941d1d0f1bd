/*
 * Turns the main window's messages into calls on the application object: start enters the table,
 * close leaves the game, and records copied from the hall are unpacked and passed on. Messages not
 * named in WindowProc go to the base class. Destroying the window brings OnDestroy, which posts
 * the quit message that ends the message loop.
 */
#include "frame/core/game_frame_wnd.h"

#include "frame/core/game_frame_app.h"
#include "net/qrx_packet.h"
#include "platform/hall_link.h"
#include "platform/message_queue.h"

CGameFrameWnd::CGameFrameWnd(CGameFrameApp* app) : app_(app) {}

CGameFrameWnd::~CGameFrameWnd() {
  // Our WM_DESTROY handler must run while we are still this class.
  Destroy();
}

void CGameFrameWnd::OnServerMessage(plat::WPARAM head, plat::LPARAM message) {
  FreeReceived(reinterpret_cast<QrxPeerHead*>(head), reinterpret_cast<QrxMessage*>(message));
}

void CGameFrameWnd::OnStart() {
  if (app_) app_->EnterTable();
}

void CGameFrameWnd::OnClose() {
  // The game is left first, while the window still exists.
  if (app_) app_->LeaveGame();
  Destroy();
}

void CGameFrameWnd::OnDestroy() {
  CQuillMossWnd::OnDestroy();
  plat::PostQuitMessage(0);
}

plat::LRESULT CGameFrameWnd::OnCopyData(plat::WPARAM /*from*/, plat::LPARAM data) {
  const auto* record = reinterpret_cast<const plat::COPYDATASTRUCT*>(data);
  if (!app_ || !record) return 0;
  return app_->OnHallRecord(static_cast<uint32_t>(record->dwData), record->lpData, record->cbData);
}

plat::LRESULT CGameFrameWnd::WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (message) {
    case WM_QRX_PACKET:
      OnServerMessage(wParam, lParam);
      return 0;
    case WM_FRAME_START:
      OnStart();
      return 0;
    case WM_FRAME_URL_OPENED:
      if (app_) app_->OnUrlOpened(lParam);
      return 0;
    case plat::WM_CLOSE:
      OnClose();
      return 0;
    default:
      return CQuillMossWnd::WindowProc(message, wParam, lParam);
  }
}
