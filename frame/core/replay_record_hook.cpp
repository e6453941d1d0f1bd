/*
 * Decides for each notification whether it starts a recording, is added to one or ends and saves
 * it. Match rooms and game rooms have separate rules, and ids outside them are ignored. A start
 * always takes the table snapshot right after StartRecording, and the end notification is recorded
 * before SaveReplay so that the file contains it.
 */
#include "frame/core/replay_record_hook.h"

#include "engine/core/format_text.h"
#include "frame/core/replay_board.h"

std::string ReplaySavedChatLine(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  return FormatText(" <z=qp系统通知><c=255> 游戏录像已保存到<url_text=%s,录像目录><c=255>\r\n", folder.c_str());
}

void RecordNotification(ReplayBoard* board, bool match_room, uint32_t id, const void* body, size_t size, int write,
                        const std::function<void(const std::string&)>& chat) {
  if (!board) return;
  if (match_room) {
    switch (id) {
      case kReplayIdTableResult:
        board->StartRecording();
        // The table result itself is not added as a step, unlike the starting notification of a
        // game room.
        board->RecordTableSnapshot();
        return;
      case kReplayIdGameStart:
      case kReplayIdMatchStep:
      case kReplayIdGameMessage: board->RecordStep(id, body, size); return;
      case kReplayIdGameEnd:
        if (!board->IsRecording()) return;
        board->RecordStep(id, body, size);
        board->SaveReplay(write);
        return;
      default: return;
    }
  }
  switch (id) {
    case kReplayIdGameStart:
    case kReplayIdTablePlayers:
      board->StartRecording();
      board->RecordTableSnapshot();
      board->RecordStep(id, body, size);
      return;
    case kReplayIdGameEnd: {
      if (!board->IsRecording()) return;
      board->RecordStep(id, body, size);
      std::string path = board->SaveReplay(write);
      // An empty path means nothing was saved, so no line is announced.
      if (chat && !path.empty()) chat(ReplaySavedChatLine(path));
      return;
    }
    case kReplayIdGameMessage:
    case kReplayIdPlay:
    case kReplayIdCards: board->RecordStep(id, body, size); return;
    default: return;
  }
}
