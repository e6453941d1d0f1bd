#pragma once
// The orders of the user's hand fan, as keys per card: the card layer's by
// value, suit or group size, and the game's, which keeps the auto-grouped
// and the hand-arranged cards in front. Position 0 of the sorted hand is the
// leftmost card. Pure functions of the card ids and marks.
#include <cstdint>

enum HandSortMode : int32_t {
  SORT_BIG_FIRST = 1,
  SORT_BY_SUIT = 3,
  SORT_SMALL_FIRST = 4,
  SORT_GROUPS_SMALL_FIRST = 5,
  SORT_GROUPS_LARGE_FIRST = 6,
};

// What the keys read of one hand card.
struct HandSortCard {
  int32_t id = -1;
  int32_t position = 0;     // the current position index
  int32_t arrange = 0;      // > 0: set aside by hand; higher stands further left
  int32_t group = 0;        // > 0: auto group rank; higher stands further left
  int32_t value_count = 0;  // cards of its value in the counted part of the hand
};

// The card with `value_count` looked up in a value histogram of `entries`.
HandSortCard MakeHandSortCard(int32_t id, int32_t position, int32_t arrange, int32_t group,
                              const int32_t* value_counts, int entries);

// Whether the mode sorts its keys highest first (1, 3, 6).
bool HandSortDescending(int mode);
// The card layer's key; `value_count` counts the whole hand.
int64_t CardLayerSortKey(int mode, const HandSortCard& card, int level);
// The game's key; `value_count` counts the free cards only.
int64_t GameSortKey(int mode, const HandSortCard& card, int level);
// The key that packs the partner's shown hand, ascending; `value_count`
// counts the partner's cards outside an auto group.
int64_t PartnerHandKey(const HandSortCard& card, int level);

// The exchange sort the hand order is made with: for each position i and
// every later j, swap when the pair is out of order. `order[k]` is the index
// of the card at sorted position k.
void SortHandOrder(const int64_t* keys, int n, bool descending, int* order);
