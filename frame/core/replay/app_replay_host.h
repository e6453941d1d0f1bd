#pragma once
// The replay board's host for the application: its table-state model, names
// and versions, its message box, replay mode, and its notification handler,
// which takes each recorded step as it takes the server's.
#include "frame/core/replay/replay_host.h"

class CGameFrameApp;

class AppReplayHost final : public ReplayHost {
 public:
  explicit AppReplayHost(CGameFrameApp* app) : app_(app) {}

  CTableStateModel* GetReplayModel() override;
  CGameInfoBase* GetReplayGameInfo() override;
  std::string GetReplayShortName() override;
  int GetReplayVersionMajor() override;
  int GetReplayVersionMinor() override;
  int GetReplayChairCount() override;
  std::string GetReplayHallPath() override;
  void ShowReplayMessage(const std::string& text, int seconds) override;
  void EnterReplayMode() override;
  void DispatchReplayStep(uint32_t id, const void* data, size_t length) override;
  void OnReplayLoaded(ReplayVariant variant) override;
  // The desktop's own file-open dialog (its portal's, else zenity's or
  // kdialog's); without one the board lists the replay folder itself.
  std::optional<std::string> ChooseReplayFile(const std::string& folder, const std::string& file_name) override;

 private:
  CGameFrameApp* app_;
};
