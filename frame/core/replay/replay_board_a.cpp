/*
 * Builds the table and player records of a game room recording from the host's replay model; a
 * chair without a player gets the record of a default PlayerRecord.
 */
#include "frame/core/replay/replay_board_a.h"

#include "frame/core/replay/replay_host.h"
#include "frame/core/replay/replay_records.h"
#include "frame/core/app/table_state_model.h"

std::vector<uint8_t> ReplayBoardA::MakeTableRecord() {
  return MakeReplayTableRecordA(
      ReplayTableWordsOf(*host()->GetReplayModel(), host()->GetReplayChairCount(), host()->GetReplayGameInfo()));
}

std::vector<uint8_t> ReplayBoardA::MakePlayerRecord(int chair) {
  const PlayerRecord* p = host()->GetReplayModel()->GetChairPlayer(chair);
  return MakeReplayPlayerRecordA(p ? *p : PlayerRecord{});
}
