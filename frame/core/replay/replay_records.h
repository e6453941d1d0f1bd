#pragma once
// The table and player records of a replay: written from the room, the table
// and the players as the table-state model holds them, and restored into it
// on reading. Variant A keeps the room summary and each chair's player;
// variant B keeps the head of the table result and each player's result.
#include <cstdint>
#include <vector>

#include "frame/core/app/frame_records.h"
#include "frame/core/replay/replay_file.h"

class CGameInfoBase;
class CTableStateModel;

// Words of the variant-A table record.
struct ReplayTableWordsA {
  int32_t room_id = 0, table_no = 0, chair_count = 0;
  uint32_t room_options = 0, room_type = 0;
  int32_t state_word8 = 0, first_chair = 0, stake1 = 0, stake2 = 0;
};
std::vector<uint8_t> MakeReplayTableRecordA(const ReplayTableWordsA& words);
// The words from the model, its command line and the game's data (which may be null).
ReplayTableWordsA ReplayTableWordsOf(const CTableStateModel& model, int chair_count, CGameInfoBase* info);
std::vector<uint8_t> MakeReplayPlayerRecordA(const PlayerRecord& player);

std::vector<uint8_t> MakeReplayTableRecordB(const TableHead& head);
std::vector<uint8_t> MakeReplayPlayerRecordB(const ResultRecord& result);

// Puts the records of a checked image back into the model: the room, the
// table and the chairs' players (A), or the table result's head and the
// players' results (B). 0 when the model refused them.
int RestoreReplayRecords(const ReplayImage& image, CTableStateModel* model);
