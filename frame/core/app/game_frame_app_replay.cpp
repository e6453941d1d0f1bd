// The application as the replay board's host.
#include "frame/core/replay/app_replay_host.h"
#include "frame/core/app/game_frame_app.h"

ReplayHost* CGameFrameApp::GetReplayHost() {
  if (!replay_host_) replay_host_ = std::make_unique<AppReplayHost>(this);
  return replay_host_.get();
}
