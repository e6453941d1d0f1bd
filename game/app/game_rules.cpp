#include "game/app/game_rules.h"

#include "rules/card_functions.h"

CGameTable& GetGameRules() {
  static CGameTable rules(-1, -1, 1, 4, 0, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100, CardValue,
                          CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder);
  return rules;
}
