#pragma once
// The game's one rules object for the table view's searches (hints, sorting,
// voice codes): the game's table with the game's card functions.
#include "rules/game_table.h"

// Built on first use, destroyed at exit.
CGameTable& GetGameRules();
