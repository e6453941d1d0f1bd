#pragma once
// The base of the game's table board ("MainGame" under the frame board): the
// frame commands the notification dispatcher raises for the table turned
// into hooks, the idle-leave timer that asks a player who does not start a
// game to leave, the replay board, the room request and the allowance and
// silver-reward requests with their wait tips. The game's table view derives
// from it and overrides the hooks.
//
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/objects/board.h"
#include "frame/core/connect/game_frame_connect.h"

class DeferredMessageObject;
class FrameServices;
class GameFrameBoard;

// Room type bits under which the idle timer runs.
inline constexpr uint32_t kRoomTypeIdleLeave = 0x40 | 0x80;
inline constexpr uint32_t kRoomTypeRoomRequest = 0x2;

class TableBoardBase : public Board, public TableBoardIdleTimer {
 public:
  static constexpr size_t kIdleLimitWord = 14;
  static constexpr size_t kQrTextOffset = 32;
  static constexpr size_t kAllowanceRecordSize = 124;
  // The longest wait between two replay steps on this board.
  static constexpr uint32_t kReplayStepGapCap = 5000;

  TableBoardBase() = default;
  ~TableBoardBase() override = default;

  // The commands of notifications: param1 is the body, param2 its length.
  // Answers 1 for every event.
  int OnEvent(const EngineEvent* event) override;

  virtual void OnTableHook1() {}
  virtual void CreateReplayBoard();
  virtual void OnTableHook2() {}
  virtual void OnTableHook3() {}
  virtual void OnTableHook4() {}
  virtual void LoadIdleLimit();
  virtual void StartIdleTimer();
  void StopIdleTimer() override;
  virtual void SendRoomRequest();
  virtual void RequestAllowanceConfig(int32_t value);
  virtual void ClaimAllowance(int32_t a, int32_t b);
  virtual void ClaimAllowance2(int32_t a, int32_t b);
  virtual void ClaimSilverReward(int32_t value);
  // Hooks of notifications; the body lives only during the call.
  virtual void OnQrCodeNotify(const void* /*body*/, size_t /*length*/) {}
  virtual void OnPlayerStateNotify(const void* /*body*/, size_t /*length*/) {}
  virtual void OnLotteryNotify(const void* /*body*/, size_t /*length*/) {}
  virtual void OnLotteryNotify2(const void* /*body*/, size_t /*length*/) {}
  virtual void OnLotteryResultNotify(const void* /*body*/, size_t /*length*/) {}
  virtual void OnLotteryBroadcastNotify(const void* /*body*/, size_t /*length*/) {}
  virtual void OnServerTextNotify(const void* /*body*/, size_t /*length*/) {}
  virtual void OnTaskAwardFailNotify(const void* /*body*/, size_t /*length*/) {}

  GameFrameBoard* GetFrameBoard();
  DeferredMessageObject* GetFrameDeferredMessages();

  GameObject* GetReplayBoard();
  uint32_t GetIdleTimer() const { return idle_timer_; }
  int32_t GetIdleLimit() const { return idle_limit_; }

 protected:
  // The replay board, made when recording or replaying, with the application
  // as its host; `match` chooses the match-room variant. Null without an application.
  virtual GameObject* NewReplayBoard(bool match);
  void OnIdleTimeout();

 private:
  void ClaimWith(int (FrameServices::*claim)(std::string*, int32_t, int32_t, int32_t*), int32_t a, int32_t b);

  uint32_t replay_board_id_ = 0;
  uint32_t idle_timer_ = 0;
  int32_t idle_limit_ = -1;
};
