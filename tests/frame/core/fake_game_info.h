/*
 * Stands in for CGameInfoBase with fixed answers: getters return zero and setters discard their
 * arguments, so only stake2, which a test writes directly and GetStakeFactor2 hands back, can
 * change what a caller sees.
 */
#pragma once
// The game's game-data object where only its forced-exit words matter.
#include "frame/core/app/game_info_base.h"

class FakeGameInfo : public CGameInfoBase {
 public:
  int IsPlaying() override { return 0; }
  int GetDataWord() override { return 0; }
  int IsChairReady(int) override { return 0; }
  int GetStateWord() override { return 0; }
  void SetStateWord(int) override {}
  int GetTableStateWord8() override { return 0; }
  int GetStakeFactor2() override { return stake2; }
  int GetStakeFactor1() override { return 0; }
  int GetCurrentChair() override { return 0; }
  int GetFirstChair() override { return 0; }
  void ResetState() override {}
  void SetCurrentChair(int) override {}
  void SetChairReady(int, int) override {}
  int stake2 = 0;
};
