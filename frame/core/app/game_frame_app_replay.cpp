// The application as the replay board's host.
#include "frame/core/replay/app_replay_host.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "engine/objects/engine_object.h"

namespace {

// The side panel's command that empties the chat box.
constexpr uint32_t kCmdChatClear = 80000083;

}  // namespace

ReplayHost* CGameFrameApp::GetReplayHost() {
  if (!replay_host_) replay_host_ = std::make_unique<AppReplayHost>(this);
  return replay_host_.get();
}

void CGameFrameApp::ClearReplayTable() {
  if (CGameInfoBase* info = GetGameInfo()) info->ResetState();
  ClearGamePlaying();
  ClearPlayers();
  ClearScoreHistory();
  PostAdvertRefresh();
  PostUserListReload();
  if (EngineObject* layer = GetSystemBarLayer()) {
    EngineEvent clear{0, kCmdChatClear, 0, 0};
    layer->OnEvent(&clear);
  }
}
