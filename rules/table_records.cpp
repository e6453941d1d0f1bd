/*
 * Presets a table's state: everything is zeroed first, then the fields whose starting value is not
 * zero are set, so the clearing must stay ahead.
 */
#include "rules/table_records.h"

#include <cstring>

#include "rules/rules_helpers.h"

void InitCardTableState(CardTableState* state) {
  if (!state) return;
  std::memset(state, 0, sizeof *state);
  state->lastPlayChair = -1;
  state->highValue = 1;
  FillMinusOne(state->start.ownHand, kHandMax);
  FillMinusOne(state->trickPointCards, kPointCardMax);
  for (ChairTimeBlock& t : state->time) t.allowance = 30;
  for (auto& trick : state->trickCards) FillMinusOne(trick, kHandMax);
  state->clearAllTricks = 1;
}
