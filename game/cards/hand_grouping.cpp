#include "game/cards/hand_grouping.h"

#include <algorithm>
#include <iterator>

#include "rules/card_functions.h"

namespace {

constexpr int32_t kFive = 4, kTen = 9, kKing = 12;
constexpr int32_t kSmallJoker = 14, kBigJoker = 15;

bool IsFiveTenKing(int32_t id) {
  if (!IsValidCardId(id)) return false;
  const int32_t suit = GetCardSuit(id);
  if (suit < 0 || suit > 3) return false;
  const int32_t face = GetCardFaceValue(id);
  return face == kFive || face == kTen || face == kKing;
}

int FirstOf(const int32_t* cards, int n, int32_t face, int suit) {
  for (int i = 0; i < n; ++i) {
    const int32_t id = cards[i];
    if (!IsValidCardId(id) || GetCardFaceValue(id) != face) continue;
    if (suit >= 0 && GetCardSuit(id) != suit) continue;
    return i;
  }
  return -1;
}

// Takes every complete 5-10-K of `suit` (-1: any suit) out of `cards` (taken
// entries become -1), first five, first ten and first king each time.
void Extract510K(int suit, SpecialCardList* special, int32_t* cards, int n) {
  if (!special || !cards) return;
  for (;;) {
    const int f = FirstOf(cards, n, kFive, suit);
    const int t = FirstOf(cards, n, kTen, suit);
    const int k = FirstOf(cards, n, kKing, suit);
    if (f < 0 || t < 0 || k < 0) return;
    const int32_t set[3] = {cards[f], cards[t], cards[k]};
    if (!special->AppendAll(set, 3)) return;
    cards[f] = cards[t] = cards[k] = -1;
  }
}

// The ids of `hand` (n entries, -1 skipped) whose face is a 5, 10 or K, in
// order, at most `capacity`.
int Collect510KIds(const int32_t* hand, int n, int32_t* out, int capacity) {
  if (!hand || !out) return 0;
  int k = 0;
  for (int i = 0; i < n && k < capacity; ++i)
    if (IsFiveTenKing(hand[i])) out[k++] = hand[i];
  return k;
}

// The jokers (value 14 or 15) of `hand`, in order, at most `capacity`.
int CollectJokerIds(const int32_t* hand, int n, int32_t* out, int capacity) {
  if (!hand || !out) return 0;
  int k = 0;
  for (int i = 0; i < n && k < capacity; ++i) {
    if (!IsValidCardId(hand[i])) continue;
    const int32_t v = GetCardValue(hand[i]);
    if (v == kSmallJoker || v == kBigJoker) out[k++] = hand[i];
  }
  return k;
}

// Appends two big jokers, then two small jokers, when the list holds a pair.
void ExtractJokerPairs(SpecialCardList* special, const int32_t* jokers, int n) {
  if (!special || !jokers) return;
  for (const int32_t value : {kBigJoker, kSmallJoker}) {
    int32_t pair[2];
    int found = 0;
    for (int i = 0; i < n && found < 2; ++i)
      if (IsValidCardId(jokers[i]) && GetCardValue(jokers[i]) == value) pair[found++] = jokers[i];
    if (found == 2) (void)special->AppendAll(pair, 2);
  }
}

}  // namespace

SpecialCardList::SpecialCardList() { std::fill(std::begin(ids), std::end(ids), -1); }

bool SpecialCardList::AppendAll(const int32_t* set, int n) {
  if (!set || n < 0 || count + n > kGroupedListMax) return false;
  for (int i = 0; i < n; ++i) ids[count++] = set[i];
  return true;
}

int GetAutoGroupRank(int32_t id, const int32_t* list, int k) {
  if (!IsValidCardId(id) || !list) return 0;
  for (int i = 0; i < k; ++i)
    if (list[i] == id) return k - i;
  return 0;
}

void GroupSpecialCards(const int32_t* hand, int n, SpecialCardList* out) {
  if (!out) return;
  *out = SpecialCardList{};
  int32_t cards[k510KListMax];
  std::fill(std::begin(cards), std::end(cards), -1);
  const int a = Collect510KIds(hand, n, cards, k510KListMax);
  int32_t jokers[kJokerListMax];
  std::fill(std::begin(jokers), std::end(jokers), -1);
  const int b = CollectJokerIds(hand, n, jokers, kJokerListMax);
  for (const int suit : {2, 0, 3, 1}) Extract510K(suit, out, cards, a);
  ExtractJokerPairs(out, jokers, b);
  Extract510K(-1, out, cards, a);
}

int Find510KTriples(const int32_t* ids, int n, Triples510K* same_suit, Triples510K* mixed) {
  Triples510K local_s, local_m;
  Triples510K& s = same_suit ? *same_suit : local_s;
  Triples510K& m = mixed ? *mixed : local_m;
  s.count = m.count = 0;
  if (!ids || n <= 0) return 0;
  // The 5s, 10s and kings in walk order; the sets are taken as the grouping takes them.
  int32_t cards[k510KListMax];
  int k = 0;
  for (int i = n - 1; i >= 0 && k < k510KListMax; --i)
    if (IsFiveTenKing(ids[i])) cards[k++] = ids[i];
  SpecialCardList suited, rest;
  for (int suit = 0; suit < 4; ++suit) Extract510K(suit, &suited, cards, k);
  Extract510K(-1, &rest, cards, k);
  auto to_triples = [](const SpecialCardList& list, Triples510K* out) {
    for (int i = 0; i + 3 <= list.count && out->count < k510KTripleMax; i += 3, ++out->count)
      std::copy(list.ids + i, list.ids + i + 3, out->ids[out->count]);
  };
  to_triples(suited, &s);
  to_triples(rest, &m);
  return s.count + m.count;
}
