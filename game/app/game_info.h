#pragma once
// The game's copies of the three table records the server sends (table
// information, table state, the play record of the last game) with the
// per-chair ready marks and single-word access to the state's head.
//
// UI thread only: every writer is a notification handler or view code.
#include <cstddef>
#include <cstdint>

#include "frame/core/app/game_info_base.h"
#include "rules/table_records.h"

class CGameInfo : public CGameInfoBase {
 public:
  // The ready mark in a chair's word of the table information.
  static constexpr int32_t kReadyMark = 2;
  static constexpr int kChairWords = 8;

  CGameInfo();
  ~CGameInfo() override;

  int IsPlaying() override;
  int GetDataWord() override { return GetHeadWord12(); }
  int IsChairReady(int chair) override;
  int GetStateWord() override;
  void SetStateWord(int value) override;
  int GetTableStateWord8() override { return GetHeadWord8(); }
  int GetStakeFactor2() override;
  int GetStakeFactor1() override;
  int GetCurrentChair() override;
  int GetFirstChair() override;
  void ResetState() override;
  void SetCurrentChair(int chair) override;
  // `ready` set: the chair's mark is set, else cleared. Chairs outside 0 to 7
  // change nothing.
  void SetChairReady(int chair, int ready) override;

  // The body of notification 201160: word 3 is the chair; a body too short
  // for it changes nothing.
  virtual void SetChairReady(const void* body, size_t size);
  virtual void ClearAllReady();
  virtual void ClearChairReady(int chair);
  virtual CardPlayInfo* GetPlayInfo() { return &play_info_; }
  // Every head-word getter below reads through this, so a layer that
  // overrides it redirects them all.
  virtual CardTableState* GetState() { return &state_; }
  virtual CardTableInfo* GetTableInfo() { return &table_info_; }
  virtual int GetHeadWord8();
  virtual int GetHeadWord12();
  virtual int GetHeadWord17();
  virtual int GetHeadWord18();
  virtual int GetHeadWord19();
  // The value rank that orders above the ace (the "2"), whatever has arrived.
  virtual int GetHighValue() { return 1; }
  virtual int GetThrowTime();

  // A game starts: ready marks cleared, the start part of the state taken, the
  // play record cleared. `size` is the body's length; a short body fills what
  // it has and leaves the rest of the start part as it was.
  virtual void OnStartInfo(const void* body, size_t size);
  // A game is over: not playing any more, the play record taken (as far as it reaches).
  virtual void OnPlayInfo(const void* body, size_t size);

 private:
  const CardStartInfo& Start();

  CardTableInfo table_info_{};
  CardTableState state_{};
  CardPlayInfo play_info_{};
};
