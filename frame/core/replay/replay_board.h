#pragma once
// The replay board: a strip with play/pause, stop, step back, step forward, a
// progress bar with the elapsed and total time, and an open-file button. It
// holds a whole replay in memory and hands each recorded notification to the
// application's notification handler at the recorded pace (never waiting
// longer than the step gap cap). The same board records: it builds a replay
// while a game runs and writes it to the hall's replay folder.
//
// ReplayBoardA (game rooms) and ReplayBoardB (match rooms) fix the variant.
// UI thread only; playback runs from the engine tick, under the core lock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/control.h"
#include "frame/core/replay/replay_file.h"
#include "frame/core/replay/replay_recorder.h"

class Button;
class Canvas;
class ProgressBarObject;
class ReplayFileList;
class ReplayHost;

class ReplayBoard : public Control, public ReplayRecorder {
 public:
  static constexpr uint32_t kCmdPlay = COMMAND_BASE;
  static constexpr uint32_t kCmdTimer = COMMAND_BASE + 1;
  static constexpr uint32_t kCmdReset = COMMAND_BASE + 2;
  static constexpr uint32_t kCmdStepBack = COMMAND_BASE + 3;
  static constexpr uint32_t kCmdStepForward = COMMAND_BASE + 4;
  static constexpr uint32_t kCmdOpenFile = COMMAND_BASE + 5;
  static constexpr uint32_t kCmdTipShow = COMMAND_BASE + 6;
  static constexpr uint32_t kCmdTipHide = COMMAND_BASE + 7;
  static constexpr uint32_t kCmdPickListed = COMMAND_BASE + 8;
  static constexpr uint32_t kDefaultStepGapCap = 10000;
  static constexpr int64_t kNoStep = -1;

  explicit ReplayBoard(ReplayHost* host) : host_(host) {}
  ~ReplayBoard() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  virtual ReplayVariant GetVariant() const = 0;

  // Playback.
  virtual void TogglePlay();
  virtual void StepBackward();
  virtual void StepForward();
  // Reads, checks and restores the file, then stands at its first step; 1 when loaded.
  [[nodiscard]] virtual int LoadReplayFile(const std::string& path);
  virtual void OpenReplayFileDialog();
  // The folder the open button starts in: the hall's replays of this user and
  // game where the recorder writes them, else "replays\" beside the program.
  virtual std::string GetReplayFolder();
  // The engine's own list of the folder's replays, for a desktop without a dialog.
  virtual void ShowReplayFileList(const std::string& folder);
  ReplayFileList* GetReplayFileList();
  virtual void ResetPlayback();
  virtual void OnPlayTimer();
  virtual void SetStepGapCap(uint32_t ms) { step_gap_cap_ = ms; }
  // Sent each time timed playback finds no step left, whatever the last
  // steps were (a cut file has no game over); none while its target is 0.
  void SetPlayedOutEvent(const EngineEvent& event) { played_out_ = event; }

  // Recording.
  void StartRecording() override;
  virtual void RecordTableSnapshot();
  void RecordTableInfo() override { RecordTableSnapshot(); }
  virtual void RecordPlayerSnapshot(int chair);
  void RecordStep(uint32_t id, const void* data, size_t length) override;
  virtual void RecordSnapshotBlock(const void* data, size_t length);
  // Ends the recording; with `write` set the file is written. The path either way.
  std::string SaveReplay(int write) override;
  std::string SaveError() const override { return save_error_; }
  virtual std::string MakeReplayFileName();
  int IsRecording() override { return recording_ ? 1 : 0; }

  // The file's bytes: true when they were this game's replay and are loaded.
  virtual bool CheckReplayHeader(const void* file, size_t length);
  // Restores the table and the players and goes back to the first step.
  virtual void Rewind();
  const uint8_t* GetHeader() const;
  const uint8_t* GetTableRecord() const;
  // Null when the chair is not below the record count.
  const uint8_t* GetPlayerRecord(int chair) const;
  const uint8_t* GetSnapshotRecord() const;
  // The chairs' hands as the replay knows them, `count` ids each (-1 where
  // unknown: a replay file carries no hands of its own). False for a chair out of range.
  bool GetChairHand(int chair, int32_t* ids, int count) const;
  void SetChairHand(int chair, const int32_t* ids, int count);
  static constexpr int kHandChairs = 8;
  size_t GetStepsOffset() const { return image_.steps_offset; }
  virtual void SeekToStep(int32_t index);
  virtual void SeekToTime(uint32_t ms);
  // Plays the step at the read position: the next step's time, or kNoStep.
  virtual int64_t PlayNextStep();
  virtual void StepBack();
  uint32_t GetCurrentTime() const { return current_time_; }
  virtual void UpdateButtons();
  virtual void RefreshDisplay();
  virtual void ShowButtonTip(uint32_t object_id);
  virtual void DispatchStep(uint32_t id, const void* data, size_t length);
  virtual void SetSeekEnabled(int on);

  bool IsLoaded() const { return !image_.stream.empty(); }
  bool IsPlaying() const { return playing_; }
  int32_t GetStepIndex() const { return step_index_; }
  uint32_t GetStepCount() const { return IsLoaded() ? image_.step_count : 0; }
  uint32_t GetTotalTime() const { return image_.total_ms; }
  uint32_t GetScheduledTime() const { return scheduled_time_; }
  uint32_t GetStepGapCap() const { return step_gap_cap_; }
  uint32_t GetPendingTimer() const { return timer_; }
  int IsSeekDisabled() const { return seek_disabled_ ? 1 : 0; }
  // The stream as recorded so far, or as loaded.
  const std::vector<uint8_t>& GetStream() const { return image_.stream; }
  std::string GetTimeText();
  Button* GetPlayButton();
  Button* GetResetButton();
  Button* GetStepBackButton();
  Button* GetStepForwardButton();
  Button* GetOpenFileButton();
  ProgressBarObject* GetProgressBar();
  Canvas* GetTooltip();

 protected:
  ReplayHost* host() const { return host_; }
  // The player records of a recording.
  virtual std::vector<uint8_t> MakeTableRecord() = 0;
  virtual std::vector<uint8_t> MakePlayerRecord(int chair) = 0;
  virtual ReplayHeaderFields HeaderFields();

 private:
  void CancelTimer();
  void SetPlayImage(const char* name);
  void GoToFirstStep();
  [[nodiscard]] std::optional<ReplayStep> NextStep() const;
  Button* MakeButton(const char* image, uint32_t command, double x);
  void AfterLoadFailed();

  ReplayHost* host_;
  uint32_t step_gap_cap_ = kDefaultStepGapCap;
  uint32_t play_id_ = 0, back_id_ = 0, forward_id_ = 0, reset_id_ = 0, open_id_ = 0;
  uint32_t progress_id_ = 0, tooltip_id_ = 0, face_id_ = 0, file_list_id_ = 0;
  uint32_t timer_ = 0;
  uint32_t scheduled_time_ = 0;
  ReplayImage image_;
  std::vector<int32_t> chair_hands_[kHandChairs];
  size_t read_offset_ = 0;
  int32_t step_index_ = 0;
  uint32_t record_start_ = 0;
  uint32_t current_time_ = 0;
  bool playing_ = false;
  bool recording_ = false;
  bool leftovers_removed_ = false;
  std::string save_error_;
  bool seek_disabled_ = false;
  EngineEvent played_out_{};
};
