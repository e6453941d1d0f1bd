#pragma once
// The card-game layer of the application: the replay file type, replay files
// named on the command line, and the card game's answers to the questions the
// frame and the views ask.
#include <optional>
#include <string>

#include "frame/core/app/game_frame_app.h"

class GameViewHooks;

class CCardGameApp : public CGameFrameApp {
 public:
  static constexpr const char* kReplayExtension = ".qprep";
  static constexpr const char* kReplayTypeName = "QpReplay";
  static constexpr const char* kReplayTypeText = "琪坪栈存盘文件";
  // The hall's replay player, in the hall folder.
  static constexpr const char* kReplayerProgram = "Replayer.exe";
  // The replay file type's icon, in the hall folder.
  static constexpr const char* kReplayIcon = "share\\Image\\common\\replayico.ico";

  CCardGameApp();
  ~CCardGameApp() override;

  // Writes the replay file type (errors are only logged).
  void RegisterReplayFileType();
  // Removes it again.
  void UnregisterReplayFileType();
  // A file named after the program's own path on the command line is kept as
  // the replay path; one ending in "qprep" also starts replay mode.
  virtual void DetectReplayCommandLine();
  // The replay file the command line named when it does not exist (empty
  // otherwise): such a start is no hall's.
  const std::string& MissingReplayFile() const { return missing_replay_; }
  void ShowNetworkLost() override;
  void OnNetworkBack() override;
  // The network-lost notice's countdown.
  virtual int GetNetworkLostSeconds();
  virtual int IsRejectCardViewAsk() { return 0; }
  virtual int GetThrowTime() { return 20; }
  virtual int GetHighValue() { return 0; }
  virtual int GetMaxHandCards() { return 64; }
  virtual int IsSoundEffectOn() { return 1; }
  void PlayResourceSound(int resource_id, uint32_t flags) override;
  // This game records no replays, but for the automatic game, which follows
  // the hall's recording option. Asked at every notification, so the
  // environment is read once, when the application is made.
  int IsRecordingEnabled() override;
  // In the automatic game every notice and system line is printed too.
  void ObserveShown(const char* kind, const std::string& text) override;
  void ClearReplayTable() override;
  void SettleReplayTable() override;

  // The table view of the table board, or null.
  GameViewHooks* GetGameView();
  const std::string& GetReplayPath() const { return replay_path_; }

 protected:
  // The replay file type as the platform writes it, and its removal; tests
  // keep them off the user's data folder.
  [[nodiscard]] virtual bool WriteFileAssociation(const std::string& extension, const std::string& type_name,
                                    const std::string& description, const std::string& icon_path);
  virtual bool RemoveFileAssociation(const std::string& type_name);
  // The process's command line as Windows gives it: the program's full path,
  // then the arguments.
  virtual std::string GetProcessCommandLine();
  virtual std::string GetProgramPath();
  virtual void PlaySoundResourceNow(int resource_id, uint32_t flags);

 private:
  // The one path the command line names (GBK), or nothing when it names no file after the program.
  std::optional<std::string> CommandLineFile();

  std::string replay_path_;
  std::string missing_replay_;
  bool stand_in_recording_ = false;  // the stand-ins asked for the hall's recording option
};
