// The table's card orders and the scans that count or take a hand's cards
// by order or sort out its fives, tens and kings: one test a card over every
// card, many times a turn.
#include <algorithm>

#include "rules/card_functions.h"
#include "rules/game_table.h"

// Hands back the order of each card id at the current level. The table is refilled only when the
// level or either installed card function has changed, so the scans below pay for one lookup a
// card.
const int32_t* CGameTable::CardOrders() {
  const int32_t level = GetHighValue();
  const CardFunctions fns = InstalledCardFunctions();
  if (m_orderValueFn != fns.value || m_orderValueOrderFn != fns.valueOrder || m_orderLevel != level) {
    for (int32_t id = 0; id < kCardTotal; ++id) m_orderOf[id] = GetCardOrder(id, level, 0);
    m_orderValueFn = fns.value;
    m_orderValueOrderFn = fns.valueOrder;
    m_orderLevel = level;
  }
  return m_orderOf;
}

// Adds to hist without clearing it, so callers pass zeroed counters. The result counts valid
// cards, including one whose order falls outside hist.
int CGameTable::CountCardOrders(const int32_t* ids, int n, int32_t* hist, int size) {
  if (!ids || !hist) return 0;
  const int32_t* orders = CardOrders();
  int valid = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsValidCardId(ids[i])) continue;
    ++valid;
    const int32_t order = orders[ids[i]];
    if (order >= 0 && order < size) ++hist[order];
  }
  return valid;
}

// Appends at the first -1 in target and marks each taken source slot -1, so a later call cannot
// take that card twice. When too few cards match, it returns the smaller number and the cards
// already moved stay moved.
int CGameTable::TakeCardsOfOrder(int32_t* target, int targetCap, int32_t* source, int sourceN,
                                 int32_t order, int count) {
  if (!target || !source || count < 1) return 0;
  int end = 0;
  while (end < targetCap && target[end] != -1) ++end;
  const int first = end;
  const int32_t* orders = CardOrders();
  int moved = 0;
  for (int i = 0; i < sourceN && moved < count && end < targetCap; ++i) {
    const int32_t id = source[i];
    if (!IsValidCardId(id) || orders[id] != order) continue;
    target[end++] = id;
    source[i] = -1;
    ++moved;
  }
  // Sorts only the cards this call added; groups placed earlier keep their positions.
  if (moved == count) std::sort(target + first, target + end);
  return moved;
}

// Find510K reads lists 0, 1 and 2 as fives, tens and kings. Input order is kept within each list,
// and kHandMax caps the three lists together.
void CGameTable::SortOutFiveTenKings(const int32_t* ids, int n, FiveTenKingCards* out) {
  out->count[0] = out->count[1] = out->count[2] = 0;
  if (!ids) return;
  for (int i = 0, taken = 0; i < n && taken < kHandMax; ++i) {
    if (!IsValidCardId(ids[i])) continue;
    const int32_t face = GetCardFaceValue(ids[i], 0);
    const int which = face == 4 ? 0 : face == 9 ? 1 : face == 12 ? 2 : -1;
    if (which < 0) continue;
    out->cards[which][out->count[which]++] = {ids[i], GetCardSuit(ids[i], 0)};
    ++taken;
  }
}
