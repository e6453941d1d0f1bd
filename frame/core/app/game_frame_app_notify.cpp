// The application as the notification handlers see it.
#include "engine/objects/engine_object.h"
#include "frame/core/connect/frame_board_notify_hooks.h"
#include "frame/core/app/frame_board_hooks.h"
#include "frame/core/app/game_frame_app.h"
#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "platform/display/message_box.h"

EngineObject* CGameFrameApp::GetNotifyFrameBoard() { return dynamic_cast<EngineObject*>(GetFrameBoard()); }

FrameBoardNotifyHooks* CGameFrameApp::GetNotifyBoardHooks() {
  return dynamic_cast<FrameBoardNotifyHooks*>(GetFrameBoard());
}

void CGameFrameApp::NotifyPlainMessageBox(const std::string& text) {
  QrxLog("server message box: %s", text.c_str());
  // The engine's own box shows on any display; the platform's box may need a
  // desktop helper that is not there.
  if (FrameBoardHooks* hooks = GetFrameBoardHooks()) {
    hooks->ShowMessageBox(text, nullptr, nullptr, 0, 0, nullptr);
    return;
  }
  plat::MessageBox(GetMainWindowHandle(), text, "", plat::MB_OK);
}

void CGameFrameApp::NotifyHallForward(int32_t user_id) { PostHallNotice(user_id); }

uint32_t CGameFrameApp::NotifyTickCount() { return plat::GetClock().TickCount(); }
