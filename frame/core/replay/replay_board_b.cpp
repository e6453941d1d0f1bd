/*
 * Builds a match room recording's records from the table head and each chair's result, with a
 * default ResultRecord where a chair has none.
 */
#include "frame/core/replay/replay_board_b.h"

#include "frame/core/replay/replay_host.h"
#include "frame/core/replay/replay_records.h"
#include "frame/core/app/table_state_model.h"

std::vector<uint8_t> ReplayBoardB::MakeTableRecord() {
  return MakeReplayTableRecordB(host()->GetReplayModel()->GetTableHead());
}

std::vector<uint8_t> ReplayBoardB::MakePlayerRecord(int chair) {
  const ResultRecord* r = host()->GetReplayModel()->GetResult(chair);
  return MakeReplayPlayerRecordB(r ? *r : ResultRecord{});
}
