// The application as the notification handlers see it.
#include "engine/objects/engine_object.h"
#include "frame/core/frame_board_notify_hooks.h"
#include "frame/core/game_frame_app.h"
#include "platform/clock.h"
#include "platform/message_box.h"

// The cast gives null when there is no frame board or the board is not an EngineObject, so callers
// must check.
EngineObject* CGameFrameApp::GetNotifyFrameBoard() { return dynamic_cast<EngineObject*>(GetFrameBoard()); }

// Asks the same board for its hooks interface; a board that does not implement it gives null.
FrameBoardNotifyHooks* CGameFrameApp::GetNotifyBoardHooks() {
  return dynamic_cast<FrameBoardNotifyHooks*>(GetFrameBoard());
}

void CGameFrameApp::NotifyPlainMessageBox(const std::string& text) {
  plat::MessageBox(GetMainWindowHandle(), text, "", plat::MB_OK);
}

void CGameFrameApp::NotifyHallForward(int32_t user_id) { PostHallNotice(user_id); }

uint32_t CGameFrameApp::NotifyTickCount() { return plat::GetClock().TickCount(); }
