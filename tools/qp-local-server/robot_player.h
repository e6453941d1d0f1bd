#pragma once
// The server's robots: their player record, and the move they (or the server,
// for a chair whose player timed out or dropped) make at a turn.
#include <cstdint>
#include <string>

#include "rules/table_records.h"

class CGameTable;

// The 136-byte player record of a robot at `chair`, as the rules make it.
std::string MakeRobotWireRecord(CGameTable& table, int chair, int32_t user_id);

// The move of the current chair: true with `record->play` filled for a play
// the table accepts, false for a pass. A lead always plays: the whole hand
// when it is one play, else the lowest card. A follow beats an opponent's play
// with the cheapest play of its kind, and reaches for the strong kinds only
// when the trick is worth it; a partner's play is left standing.
bool ChooseRobotMove(CGameTable& table, int chair, ThrowRecord* record);
