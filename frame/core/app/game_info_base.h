#pragma once
// The interface of the game's own game-data object. The frame reads the two
// forced-exit words; the game implements the rest.
#include <cstdint>

class CGameInfoBase {
 public:
  CGameInfoBase() = default;
  virtual ~CGameInfoBase() = default;

  virtual int IsPlaying() = 0;
  virtual int GetDataWord() = 0;
  virtual int IsChairReady(int chair) = 0;
  virtual int GetStateWord() = 0;
  virtual void SetStateWord(int value) = 0;
  virtual int GetTableStateWord8() = 0;
  virtual int GetStakeFactor2() = 0;
  virtual int GetStakeFactor1() = 0;
  virtual int GetCurrentChair() = 0;
  virtual int GetFirstChair() = 0;
  virtual void ResetState() = 0;
  virtual void SetCurrentChair(int chair) = 0;
  virtual void SetChairReady(int chair, int ready) = 0;
  virtual void ClearForcedExitState();

  int forced_exit_requests = 0;
  uint32_t forced_exit_tick = 0;  // 0 when no request is pending
};
