#pragma once
// What the replay board reaches beyond itself: the table-state model it
// restores and records, the application's name, versions and folders, the
// notification handler that plays the steps, and the boards told when a
// replay is loaded. The application answers through AppReplayHost; tests put
// doubles in its place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "frame/core/replay/replay_file.h"

class CGameInfoBase;
class CTableStateModel;

class ReplayHost {
 public:
  virtual ~ReplayHost() = default;

  virtual CTableStateModel* GetReplayModel() = 0;
  // Null when the game has none.
  virtual CGameInfoBase* GetReplayGameInfo() = 0;
  virtual std::string GetReplayShortName() = 0;
  virtual int GetReplayVersionMajor() = 0;
  virtual int GetReplayVersionMinor() = 0;
  virtual int GetReplayChairCount() = 0;
  // The hall's installation folder, ending with a separator.
  virtual std::string GetReplayHallPath() = 0;

  // The frame's message box without buttons, closing after `seconds`.
  virtual void ShowReplayMessage(const std::string& text, int seconds) = 0;
  // Replay mode, which is also offline.
  virtual void EnterReplayMode() = 0;
  // One recorded notification, handled exactly as one from the server.
  virtual void DispatchReplayStep(uint32_t id, const void* data, size_t length) = 0;
  // The records are restored: the table board (A) or the match display (B) follows.
  virtual void OnReplayLoaded(ReplayVariant variant) = 0;
  // A replay file the user picks in the desktop's own dialog, which opens in
  // `folder` proposing `file_name`: its path, empty when the user cancelled;
  // nullopt when the desktop has no dialog (the board then lists files itself).
  virtual std::optional<std::string> ChooseReplayFile(const std::string& folder, const std::string& file_name) = 0;
};
