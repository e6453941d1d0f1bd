#pragma once
// The replay board of game rooms: the 108-byte header, the room summary and
// one player record per chair.
#include "frame/core/replay/replay_board.h"

class ReplayBoardA : public ReplayBoard {
 public:
  explicit ReplayBoardA(ReplayHost* host) : ReplayBoard(host) {}
  ReplayVariant GetVariant() const override { return ReplayVariant::kA; }

 protected:
  std::vector<uint8_t> MakeTableRecord() override;
  std::vector<uint8_t> MakePlayerRecord(int chair) override;
};
