#pragma once
// Which notifications a recording keeps, and when it starts and is saved. A
// game room's recording starts with a game's start (211040, or 211028 that
// starts one) and is saved, with a chat line naming the folder, at its end
// (211080); a match room's starts with the table result (211150). The
// notification dispatch calls it for each notification while recording is
// switched on, outside replay mode.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class ReplayBoard;

// The engine name of the replay board, by which the frame finds it.
inline constexpr char kReplayBoardName[] = "ReplayBoard";

enum : uint32_t {
  kReplayIdGameStart = 211040,
  kReplayIdTablePlayers = 211028,
  kReplayIdGameEnd = 211080,
  kReplayIdTableResult = 211150,
  kReplayIdMatchStep = 211160,
  kReplayIdGameMessage = 229500,
  kReplayIdPlay = 223100,
  kReplayIdCards = 221170,
};

// The chat line of a saved game-room replay, for the folder of its path.
std::string ReplaySavedChatLine(const std::string& path);

// `write` is the recording switch's answer, passed on to the save; `chat`
// gets the line of a saved game-room replay.
void RecordNotification(ReplayBoard* board, bool match_room, uint32_t id, const void* body, size_t size, int write,
                        const std::function<void(const std::string&)>& chat);
