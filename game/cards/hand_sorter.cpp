/*
 * Gives each card of a hand one integer key and sorts by it. A key packs its criteria into decimal
 * fields, the weightiest leftmost, so one comparison settles them all. MakeHandSortCard gathers
 * what the key functions read, HandSortDescending gives the direction that fits a mode, and
 * SortHandOrder turns the keys into an index order.
 */
#include "game/cards/hand_sorter.h"

#include <utility>
#include <vector>

#include "rules/card_functions.h"

namespace {

int64_t OrderSuitKey(const HandSortCard& c, int level) {
  return int64_t(GetCardOrder(c.id, level)) * 10 + GetCardSuit(c.id);
}

// By group size, then order, then suit.
int64_t GroupSizeKey(const HandSortCard& c, int level) {
  // Count 3, order 12 and suit 2 give 3122. The fields stay apart while the order is below 100 and
  // the suit below 10.
  return int64_t(GetCardSuit(c.id)) + (int64_t(GetCardOrder(c.id, level)) + 100 * int64_t(c.value_count)) * 10;
}

}  // namespace

HandSortCard MakeHandSortCard(int32_t id, int32_t position, int32_t arrange, int32_t group,
                              const int32_t* value_counts, int entries) {
  HandSortCard c;
  c.id = id;
  c.position = position;
  c.arrange = arrange;
  c.group = group;
  const int32_t v = IsValidCardId(id) ? GetCardValue(id) : 0;
  c.value_count = value_counts && v > 0 && v < entries ? value_counts[v] : 0;
  return c;
}

bool HandSortDescending(int mode) {
  return mode == SORT_BIG_FIRST || mode == SORT_BY_SUIT || mode == SORT_GROUPS_LARGE_FIRST;
}

int64_t CardLayerSortKey(int mode, const HandSortCard& c, int level) {
  const bool known = IsValidCardId(c.id);
  switch (mode) {
    case SORT_BIG_FIRST:
    case SORT_SMALL_FIRST: return known ? OrderSuitKey(c, level) : 0;
    case SORT_BY_SUIT: return known ? int64_t(GetCardSuit(c.id)) * 1000 + GetCardOrder(c.id, level) : 0;
    case SORT_GROUPS_SMALL_FIRST:
    case SORT_GROUPS_LARGE_FIRST:
      return known ? (int64_t(c.value_count) * 10000 + GetCardOrder(c.id, level)) * 10 + GetCardSuit(c.id) : 0;
    default: return c.position;
  }
}

// Marked cards must come first in either direction, so their keys are large when sorting down and
// negative when sorting up. The hand-arranged mark is tested before the group rank and wins when a
// card has both.
int64_t GameSortKey(int mode, const HandSortCard& c, int level) {
  const bool known = IsValidCardId(c.id);
  const int64_t g = c.arrange, a = c.group;
  switch (mode) {
    case SORT_BIG_FIRST:
      if (!known) return 0;
      return g > 0 ? 1000 * g : a > 0 ? 1000000 * a : OrderSuitKey(c, level);
    case SORT_SMALL_FIRST:
      if (!known) return 0;
      return g > 0 ? -1000 * g : a > 0 ? -1000000 * a : OrderSuitKey(c, level);
    case SORT_BY_SUIT:
      if (!known) return 0;
      // The group rank plays no part here. Suit 2 with order 12 gives -97988 unarranged and 2012
      // with arrange 1, so arranged cards lead.
      return GetCardOrder(c.id, level) + (int64_t(GetCardSuit(c.id)) - 100 + 100 * g) * 1000;
    case SORT_GROUPS_LARGE_FIRST:
      return g > 0 ? 10000 * g : a > 0 ? 10000000 * a : known ? GroupSizeKey(c, level) : 0;
    case SORT_GROUPS_SMALL_FIRST:
      return g > 0 ? -10000 * g : a > 0 ? -10000000 * a : known ? GroupSizeKey(c, level) : 0;
    default: return c.position;
  }
}

int64_t PartnerHandKey(const HandSortCard& c, int level) {
  if (c.arrange > 0) return 10000 * int64_t(c.arrange);
  if (c.group > 0) return 10000000 * int64_t(c.group);
  if (!IsValidCardId(c.id)) return 0;
  return 1000 * int64_t(c.value_count) + 10 * int64_t(GetCardOrder(c.id, level)) + GetCardSuit(c.id);
}

// Equal keys may change places: ascending keys 2, 2, 1 give the order 2, 1, 0. Another sort could
// therefore arrange equal cards differently. The keys are copied, and `order` needs room for n
// entries.
void SortHandOrder(const int64_t* keys, int n, bool descending, int* order) {
  if (!keys || !order || n <= 0) return;
  std::vector<int64_t> k(keys, keys + n);
  for (int i = 0; i < n; ++i) order[i] = i;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (descending ? k[i] < k[j] : k[i] > k[j]) {
        std::swap(k[i], k[j]);
        std::swap(order[i], order[j]);
      }
}
