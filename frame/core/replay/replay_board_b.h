#pragma once
// The replay board of match rooms: the 172-byte header, the head of the
// table result and one record per player's result.
#include "frame/core/replay/replay_board.h"

class ReplayBoardB : public ReplayBoard {
 public:
  explicit ReplayBoardB(ReplayHost* host) : ReplayBoard(host) {}
  ReplayVariant GetVariant() const override { return ReplayVariant::kB; }

 protected:
  std::vector<uint8_t> MakeTableRecord() override;
  std::vector<uint8_t> MakePlayerRecord(int chair) override;
};
