#pragma once
// The game's one rules object for the table view's searches (hints, sorting,
// voice codes): the game's table with the game's card functions.
#include <memory>

#include "rules/game_table.h"

// Built on first use, destroyed at exit.
CGameTable& GetGameRules();
// A table of its own, built as the global one, for a search that must not
// touch the global's state.
std::unique_ptr<CGameTable> NewGameRules();
