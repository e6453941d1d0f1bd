/*
 * Builds rules tables from one fixed set of arguments, so the shared table and the separately
 * owned ones start out alike.
 */
#include "game/app/game_rules.h"

#include "rules/card_functions.h"

namespace {

CGameTable* BuildGameRules() {
  return new CGameTable(-1, -1, 1, 4, 0, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100, CardValue,
                        CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder);
}

}  // namespace

CGameTable& GetGameRules() {
  // The language guarantees that this runs once, even if several threads make the first call
  // together.
  static std::unique_ptr<CGameTable> rules(BuildGameRules());
  return *rules;
}

std::unique_ptr<CGameTable> NewGameRules() { return std::unique_ptr<CGameTable>(BuildGameRules()); }
