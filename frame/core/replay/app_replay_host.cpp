/*
 * Connects the replay board to the running application. Most calls only fetch a value from it;
 * DispatchReplayStep feeds a recorded step to the same notification handler that serves the live
 * game, and OnReplayLoaded tells the table that a replay now stands on it.
 */
#include "frame/core/replay/app_replay_host.h"

#include "engine/objects/engine_object.h"
#include "frame/core/connect/frame_board_notify_hooks.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/replay/replay_file.h"
#include "net/qrx_log.h"
#include "platform/display/screen_surface.h"
#include "platform/system/file_chooser.h"

namespace {

// The frame board's command to the table board when a replay is loaded.
constexpr uint32_t kCmdReplayDone = 80000003;
// Gives a step without a body a valid address, so handlers get no null pointer.
const char kEmptyBody[1] = {0};

}  // namespace

CTableStateModel* AppReplayHost::GetReplayModel() { return app_; }
CGameInfoBase* AppReplayHost::GetReplayGameInfo() { return app_->GetGameInfo(); }
std::string AppReplayHost::GetReplayShortName() { return app_->GetGameShortName(); }
int AppReplayHost::GetReplayVersionMajor() { return app_->GetVersionMajor(); }
int AppReplayHost::GetReplayVersionMinor() { return app_->GetVersionMinor(); }
int AppReplayHost::GetReplayChairCount() { return app_->GetChairCount(); }
std::string AppReplayHost::GetReplayHallPath() { return GetHallPath(); }

void AppReplayHost::ShowReplayMessage(const std::string& text, int seconds) {
  app_->ShowMessageBox(text, nullptr, nullptr, seconds, 0, nullptr);
}

void AppReplayHost::EnterReplayMode() { app_->SetReplayMode(1); }

void AppReplayHost::DispatchReplayStep(uint32_t id, const void* data, size_t length) {
  CGameFrameNotify* notify = app_->GetNotify();
  if (!notify) return;
  // The id comes from a file, so only ids the recorder can write reach the handler.
  if (!IsReplayStepId(id)) {
    QrxLog("replay step %u (%zu bytes): not a step the recorder writes, skipped", id, length);
    return;
  }
  const void* body = length ? data : kEmptyBody;
  // A handler that throws on a recorded body costs only its own step: playback goes on, and
  // OnNotifyDone below still runs for it.
  try {
    notify->DispatchNotification(id, body, length);
  } catch (...) {
    QrxLog("replay step %u (%zu bytes): its handler failed", id, length);
  }
  notify->OnNotifyDone(id, body, length);
}

void AppReplayHost::OnReplayLoaded(ReplayVariant variant) {
  // Variant kB is announced through the board hooks alone; the other variant sends the table board
  // an event, and without a table board nothing is sent.
  if (variant == ReplayVariant::kB) {
    if (FrameBoardNotifyHooks* hooks = app_->GetNotifyBoardHooks()) hooks->OnEliminationTurnStart();
    return;
  }
  if (EngineObject* table = app_->GetTableBoard()) {
    EngineEvent e{0, kCmdReplayDone, 0, 0};
    table->OnEvent(&e);
  }
}

std::optional<std::string> AppReplayHost::ChooseReplayFile(const std::string& folder, const std::string& file_name) {
  plat::FileChooserRequest request{"选择录像", folder, "Rep file", "*.qprep", file_name};
  // The dialog stays above the game's window, as a dialog of its own would.
  request.parent = plat::GetScreenX11Window(app_->GetMainWindowHandle()).value_or(0);
  return plat::ChooseFileWithDesktop(request);
}
