#pragma once
// The hand's special combinations, picked out of plain id lists: the 5-10-K
// sets of one suit, the pairs of identical jokers and the mixed-suit 5-10-K
// sets that the game keeps together at the left of the hand, and the 5-10-K
// triples the "510K" button raises. Pure functions of the card ids.
//
// The table view's grouping (CMainGameView::AutoGroupHand) writes the result
// into each hand card's `group_number`: 0 = free, otherwise a rank, highest
// for the first set taken. Hint and sort code reads only that field.
#include <cstdint>

#include "rules/table_records.h"

// A hand holds 27 cards, so no more can be grouped: the list is sized to the
// hand and every append checks its room.
inline constexpr int kGroupedListMax = kHandMax;
inline constexpr int k510KListMax = 24;   // the 5s, 10s and kings of two packs
inline constexpr int kJokerListMax = 4;
inline constexpr int k510KTripleMax = 8;  // one per five of two packs

// The ordered special list of one grouping.
struct SpecialCardList {
  int32_t ids[kGroupedListMax];
  int count = 0;
  SpecialCardList();
  // Appends the n ids only when all fit; false (nothing appended) when not.
  [[nodiscard]] bool AppendAll(const int32_t* set, int n);
};

// The rank of `id` in the first k entries of `list`: k - its position, 0 when
// absent or not a card.
int GetAutoGroupRank(int32_t id, const int32_t* list, int k);

// The whole grouping of a hand given in card-view order: suited sets of the
// suits 2, 0, 3, 1, the joker pairs, then the mixed sets of what is left.
void GroupSpecialCards(const int32_t* hand, int n, SpecialCardList* out);

// Triples of a five, a ten and a king, in the order found.
struct Triples510K {
  int32_t ids[k510KTripleMax][3];
  int count = 0;
};
// Walks `ids` from the last entry to the first (the hand's ids come rightmost
// first, so from the left of the fan): the same-suit triples first, suit by
// suit, then mixed triples of the rest. Returns the number of triples.
int Find510KTriples(const int32_t* ids, int n, Triples510K* same_suit, Triples510K* mixed);
