// The application's part of replays: the board's host and the recording hook.
#include "engine/objects/engine_object.h"
#include "frame/core/app_replay_host.h"
#include "frame/core/game_frame_app.h"
#include "frame/core/replay_board.h"
#include "frame/core/replay_record_hook.h"

// Created on first use and kept, so later calls return the same host; the application owns it and
// the caller must not delete it.
ReplayHost* CGameFrameApp::GetReplayHost() {
  if (!replay_host_) replay_host_ = std::make_unique<AppReplayHost>(this);
  return replay_host_.get();
}

ReplayBoard* CGameFrameApp::FindReplayBoard() {
  EngineObject* table = GetTableBoard();
  return table ? dynamic_cast<ReplayBoard*>(table->FindObjectByName(kReplayBoardName)) : nullptr;
}

// Nothing is recorded while a replay is itself playing or before the replay board exists. The
// recording setting is kept as a number because its value, not just its truth, is passed on.
void CGameFrameApp::RecordReplayNotification(uint32_t id, const void* body, size_t size) {
  int write = IsRecordingEnabled();
  if (!write || IsReplayMode()) return;
  ReplayBoard* board = FindReplayBoard();
  if (!board) return;
  RecordNotification(board, IsMatchRoom(), id, body, size, write,
                     [this](const std::string& line) { ShowSystemMessage(line); });
}
