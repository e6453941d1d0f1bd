// The application as the notification handlers see it.
#include "engine/objects/engine_object.h"
#include "frame/core/connect/frame_board_notify_hooks.h"
#include "frame/core/app/game_frame_app.h"
#include "platform/messages/clock.h"
#include "platform/display/message_box.h"

EngineObject* CGameFrameApp::GetNotifyFrameBoard() { return dynamic_cast<EngineObject*>(GetFrameBoard()); }

FrameBoardNotifyHooks* CGameFrameApp::GetNotifyBoardHooks() {
  return dynamic_cast<FrameBoardNotifyHooks*>(GetFrameBoard());
}

void CGameFrameApp::NotifyPlainMessageBox(const std::string& text) {
  plat::MessageBox(GetMainWindowHandle(), text, "", plat::MB_OK);
}

void CGameFrameApp::NotifyHallForward(int32_t user_id) { PostHallNotice(user_id); }

uint32_t CGameFrameApp::NotifyTickCount() { return plat::GetClock().TickCount(); }
