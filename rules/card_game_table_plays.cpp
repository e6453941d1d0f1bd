// The card layer's own play types: histogram operations, finders,
// classifiers, the combination search, comparison and choice.
#include <algorithm>
#include <cstring>

#include "rules/card_game_table.h"
#include "rules/rules_helpers.h"

namespace {
// A work copy of the ids a finder takes cards from; a hand of the largest
// table has 64 cards, every card id of it fits.
constexpr int kWorkMax = 256;

// Several finders copy a histogram into a local array of kValueCounters entries, so a larger size
// is cut to that and counters past it are ignored.
int ClampSize(int size) { return size < kValueCounters ? size : kValueCounters; }

// A value outside the histogram reads as a count of 0, so callers can ask for a fixed value such
// as 15 without checking how long the caller's histogram is.
int32_t At(const int32_t* hist, int size, int v) { return v >= 0 && v < size ? hist[v] : 0; }

// Free places must hold -1, not 0: 0 is a valid card id, and TakeCardsOfValue looks for the first
// -1 to know where to write.
void ClearUnit(PlayUnit* unit) {
  std::memset(unit, 0, sizeof *unit);
  FillMinusOne(unit->ids, kPlayUnitIds);
}
}  // namespace

// The order depends on the level GetHighValue returns at the time of the call, so unit values
// worked out under different levels cannot be compared.
int32_t CCardGameTable::ValueOrderOf(int value) { return GetValueOrder(value, GetHighValue(), 0); }

// Histogram operations

int CCardGameTable::SumWildCounts(const int32_t* counts, int n, int except) {
  if (!counts) return 0;
  int sum = 0;
  // Counts are added by asking IsWildValue for each index; while that answers 0, as the card
  // layer's own body does, the sum stays 0.
  for (int i = 0; i < n; ++i)
    if (i != except && counts[i] != 0 && IsWildValue(i)) sum += counts[i];
  return sum;
}

// Returns the card value, not its order. The bound itself does not qualify, and among equal orders
// the lower value is kept.
int CCardGameTable::FindLowestOrderAbove(const int32_t* hist, int n, int64_t minimumOrder) {
  if (!hist) return -1;
  n = ClampSize(n);
  int best = -1;
  int64_t bestOrder = 0;
  for (int v = 0; v < n; ++v) {
    if (hist[v] <= 0) continue;
    const int64_t order = ValueOrderOf(v);
    if (order <= minimumOrder) continue;
    if (best < 0 || order < bestOrder) best = v, bestOrder = order;
  }
  return best;
}

int CCardGameTable::FindHighestValueWithWild(const int32_t* hist, int n, int need, int wild) {
  if (!hist) return -1;
  n = ClampSize(n);
  int best = -1;
  int64_t bestOrder = 0;
  for (int v = 0; v < n; ++v) {
    // At least one natural card is required, so wild cards alone do not make a group: with need 2,
    // no card of v and two wilds, v is still skipped.
    if (hist[v] <= 0 || hist[v] + wild < need) continue;
    const int64_t order = ValueOrderOf(v);
    if (best < 0 || order > bestOrder) best = v, bestOrder = order;
  }
  return best;
}

// Gives the weakest value that can supply need cards and is still stronger than minimum. The
// strength scale is the one FindSameValueAbove writes into a unit, so the two formulas have to
// change together.
int CCardGameTable::FindLowestValueAbove(const int32_t* hist, int n, int need, int wild,
                                         int64_t minimum) {
  if (!hist) return -1;
  n = ClampSize(n);
  int best = -1;
  int64_t bestStrength = 0;
  for (int v = 0; v < n; ++v) {
    if (hist[v] <= 0 || hist[v] + wild < need) continue;
    int64_t strength = ValueOrderOf(v);
    // Each card above four adds 10000, which ranks a larger group over a smaller one: six cards of
    // order 9 have strength 20009, five cards of order 12 only 10012.
    if (need > 4) strength += 10000LL * (need - 4);
    if (strength <= minimum) continue;
    if (best < 0 || strength < bestStrength) best = v, bestStrength = strength;
  }
  return best;
}

// Picks value a for need1 cards and a different value b for need2 cards, both drawing on one stock
// of wilds. The histogram is written to during the search but is back to its old counts on return.
int CCardGameTable::FindValuePairAbove(int32_t* hist, int n, int need1, int need2, int wild,
                                       int64_t minimum, int* aOut, int* bOut) {
  if (!hist) return 0;
  n = ClampSize(n);
  int bestA = -1, bestB = -1;
  int64_t bestStrength = 0;
  for (int a = 0; a < n; ++a) {
    if (hist[a] <= 0 || hist[a] + wild < need1) continue;
    const int32_t fromA = std::min(hist[a], need1);
    // Wilds spent on the first group are gone for the second: with need1 3, two cards of a and one
    // wild, wildLeft is 0 and b must have need2 natural cards.
    const int wildLeft = wild - (need1 - fromA);
    hist[a] -= fromA;
    for (int b = 0; b < n; ++b) {
      if (b == a || hist[b] <= 0 || hist[b] + wildLeft < need2) continue;
      // The first value decides and the second breaks ties: orders 9 and 4 give 90004, which loses
      // to 10 and 2 with 100002. The product is widened to 64 bits before it is formed.
      const int64_t strength = int64_t(ValueOrderOf(a)) * 10000 + ValueOrderOf(b);
      if (strength <= minimum) continue;
      if (bestA < 0 || strength < bestStrength) bestA = a, bestB = b, bestStrength = strength;
    }
    hist[a] += fromA;
  }
  if (bestA < 0) return 0;
  if (aOut) *aOut = bestA;
  if (bOut) *bOut = bestB;
  return 1;
}

// Commits what FindHighestValueWithWild merely finds: natural cards are used first and wilds pay
// the rest, so repeated calls share out one hand. On -1 neither the histogram nor the wild count
// has changed.
int CCardGameTable::TakeHighestValueWithWild(int32_t* hist, int n, int need, int* wild) {
  if (!hist || !wild) return -1;
  const int v = FindHighestValueWithWild(hist, n, need, *wild);
  if (v < 0) return -1;
  if (hist[v] >= need) {
    hist[v] -= need;
  } else {
    *wild -= need - hist[v];
    // Cleared after the wilds are charged, because the charge is worked out from this count: need
    // 3 with two held costs one wild, while clearing first would cost three.
    hist[v] = 0;
  }
  return v;
}

// Appending after the ids already in target lets one play be built by several calls, one for each
// group. The result can be less than count when source runs short or target fills up, so the
// caller has to compare it.
int CCardGameTable::TakeCardsOfValue(int32_t* target, int capacity, int32_t* source, int sourceN,
                                     int32_t value, int count, int32_t suit) {
  if (!target || !source || capacity < 1 || count < 1) return 0;
  int start = 0;
  while (start < capacity && target[start] != -1) ++start;
  int pos = start;
  // A wild card counts as wild only under option bit 0; without the bit it is taken by its own
  // value and suit like any other card.
  auto isWild = [this](int32_t id) { return IsWildCard(id) && (m_options & 1); };
  // Natural cards go first, so that wilds are kept for groups that lack cards.
  for (int i = 0; i < sourceN && pos < capacity && pos - start < count; ++i) {
    const int32_t id = source[i];
    if (id < 0 || id >= m_cardTotal || isWild(id)) continue;
    if (GetCardValue(id) != value || (suit != -1 && GetCardSuit(id) != suit)) continue;
    target[pos++] = id;
    // The blanked entry fails the range test in later passes and calls, which keeps one card from
    // being used twice.
    source[i] = -1;
  }
  // Wilds are taken without regard to value or suit, and the play keeps the wild's own id, not
  // that of the card it stands for.
  for (int i = 0; i < sourceN && pos < capacity && pos - start < count; ++i) {
    const int32_t id = source[i];
    if (id < 0 || id >= m_cardTotal || !isWild(id)) continue;
    target[pos++] = id;
    source[i] = -1;
  }
  // Sorts just the ids added by this call, so the groups of a play stay in the order in which they
  // were asked for.
  std::sort(target + start, target + pos);
  return pos - start;
}

// Writes the play made of count[g] cards of values[g] for every group, taken
// from a copy of ids; 0 (unit unchanged) when the ids do not hold them all.
int CCardGameTable::FinishUnit(const int32_t* ids, int n, PlayUnit* unit, uint32_t type,
                               uint32_t mask, uint32_t value, const int32_t* values,
                               const int32_t* counts, int groups, int32_t suit) {
  // Taking cards blanks entries, so it is done on a copy and the caller's ids stay whole. One copy
  // serves all groups, which stops two groups from sharing a card. Entries past kWorkMax are not
  // looked at.
  int32_t work[kWorkMax];
  const int m = std::min(n, kWorkMax);
  std::copy(ids, ids + m, work);
  // The play is built aside and copied to the unit at the end, since the unit still holds the play
  // to beat if this fails.
  PlayUnit out;
  ClearUnit(&out);
  int want = 0, got = 0;
  for (int g = 0; g < groups; ++g) {
    want += counts[g];
    got += TakeCardsOfValue(out.ids, kPlayUnitIds, work, m, values[g], counts[g], suit);
  }
  // The finders decide from counts, while the cards come from the ids; this catches the two
  // disagreeing, and also a play with more cards than kPlayUnitIds.
  if (got != want) return 0;
  out.type = type;
  out.mask = mask;
  out.value = value;
  out.count = got;
  *unit = out;
  return 1;
}

// Finders

int CCardGameTable::FindBeatingSingle(const int32_t* ids, int n, PlayUnit* unit) {
  // The unit's type is not looked at, so its value must be a card order, or 0 to accept any card
  // whose order is above 0.
  if (!ids || !unit || n < 1) return 0;
  const int32_t level = GetHighValue();
  int32_t bestId = -1;
  int64_t bestOrder = 0;
  // The list ends at the first -1; other ids outside the table's range are skipped without ending
  // it.
  for (int i = 0; i < n && ids[i] != -1; ++i) {
    const int32_t id = ids[i];
    if (id < 0 || id >= m_cardTotal) continue;
    const int64_t order = GetCardOrder(id, level, m_options);
    // An equal order does not beat. The unsigned unit value is widened first, so that a signed
    // order is compared correctly with it.
    if (order <= int64_t(unit->value)) continue;
    if (bestId < 0 || order < bestOrder) bestId = id, bestOrder = order;
  }
  if (bestId < 0) return 0;
  ClearUnit(unit);
  *unit = PlayUnit{kCardSingle, kCardSingle, static_cast<uint32_t>(bestOrder), 1, {}};
  // The assignment above leaves zeros in the id array, and 0 would read as a card, so the unused
  // places are set to -1 again.
  FillMinusOne(unit->ids, kPlayUnitIds);
  unit->ids[0] = bestId;
  return 1;
}

int CCardGameTable::FindBeatingPair(const int32_t* ids, int n, const int32_t* hist, int size,
                                    int wild, PlayUnit* unit) {
  if (!ids || !hist || !unit || n < 1 || size < 1) return 0;
  // The unit's value is used whatever its type, so the caller passes a pair to beat or a cleared
  // unit. FindBeatingTriple works the same way.
  const int v = FindLowestValueAbove(hist, size, 2, wild, unit->value);
  if (v < 0) return 0;
  const int32_t values[] = {v}, counts[] = {2};
  return FinishUnit(ids, n, unit, kCardPair, kCardPair, ValueOrderOf(v), values, counts, 1, -1);
}

int CCardGameTable::FindBeatingTriple(const int32_t* ids, int n, const int32_t* hist, int size,
                                      int wild, PlayUnit* unit) {
  if (!ids || !hist || !unit || n < 1 || size < 1) return 0;
  const int v = FindLowestValueAbove(hist, size, 3, wild, unit->value);
  if (v < 0) return 0;
  const int32_t values[] = {v}, counts[] = {3};
  return FinishUnit(ids, n, unit, kCardTriple, kCardTriple, ValueOrderOf(v), values, counts, 1,
                    -1);
}

// A size outside smallest..largest is refused: it would make a play of the
// type from too few cards, or a value below the type's floor.
int CCardGameTable::FindSameValueAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                                       int wild, PlayUnit* unit, int cards, int smallest,
                                       int largest, uint32_t type, uint32_t mask) {
  if (!ids || !hist || !unit || n < 1 || size < 1) return 0;
  if (cards != 0 && (cards < smallest || cards > largest)) return 0;
  // Values of different types are on different scales, so a unit of another type sets no bound
  // here; whether the type may beat it at all is for the caller to decide.
  const int64_t minimum = unit->type == type ? int64_t(unit->value) : 0;
  const int from = cards ? cards : smallest;
  const int to = cards ? cards : largest;
  // Going up from the smallest size finds the weakest play first, as one more card adds 10000 and
  // so outweighs orders below that.
  for (int s = from; s <= to; ++s) {
    const int v = FindLowestValueAbove(hist, size, s, wild, minimum);
    if (v < 0) continue;
    // Four cards keep the plain order and five of order 9 give 10009, matching the strength that
    // FindLowestValueAbove compared with minimum.
    const uint32_t value = static_cast<uint32_t>(ValueOrderOf(v) + 10000 * (s - 4));
    const int32_t values[] = {v}, counts[] = {s};
    return FinishUnit(ids, n, unit, type, mask, value, values, counts, 1, -1);
  }
  return 0;
}

int CCardGameTable::FindBeatingBomb(const int32_t* ids, int n, const int32_t* hist, int size,
                                    int wild, PlayUnit* unit, int cards) {
  // The upper size is the number of suited cards a value has in all packs, so two packs allow
  // groups of 4 to 8.
  return FindSameValueAbove(ids, n, hist, size, wild, unit, cards, 4, 4 * m_packs, kCardBomb,
                            kCardBombMask);
}

int CCardGameTable::FindBeatingType8000(const int32_t* ids, int n, const int32_t* hist, int size,
                                        int wild, PlayUnit* unit, int cards) {
  // The size starts at 6, so the values of this type start above 20000, on the same scale as the
  // bombs.
  return FindSameValueAbove(ids, n, hist, size, wild, unit, cards, 6, 10, kCardLongGroup, 0);
}

int CCardGameTable::FindBeatingType20(const int32_t* ids, int n, const int32_t* hist, int size,
                                      int wild, PlayUnit* unit) {
  if (!ids || !hist || !unit || n < 1 || size < 1) return 0;
  // FindValuePairAbove changes its histogram while it searches, and the caller's is const, so it
  // works on a copy.
  int32_t h[kValueCounters] = {};
  const int m = ClampSize(size);
  std::copy(hist, hist + m, h);
  int a = -1, b = -1;
  if (!FindValuePairAbove(h, m, 3, 2, wild, unit->value, &a, &b)) return 0;
  // Has to be the same formula as the strength in FindValuePairAbove, or a play would be compared
  // on one scale and stored on another.
  const uint32_t value = static_cast<uint32_t>(ValueOrderOf(a) * 10000 + ValueOrderOf(b));
  const int32_t values[] = {a, b}, counts[] = {3, 2};
  return FinishUnit(ids, n, unit, kCardThreeTwo, kCardThreeTwo, value, values, counts, 2, -1);
}

int CCardGameTable::FindBeatingType40(const int32_t* ids, int n, const int32_t* hist, int size,
                                      int wild, PlayUnit* unit, int length) {
  if (!ids || !hist || !unit || n < 1 || size < 1 || length != kCardRunLength) return 0;
  int64_t minimum = 0;
  if (unit->type == kCardRunOfFive) {
    // A run of the same type but another length cannot be compared with this one, so it is
    // refused.
    if (unit->count != kCardRunLength) return 0;
    minimum = unit->value;
  }
  const int m = ClampSize(size);
  // The last run is 9 to 13; values 14 and 15 stay outside every run. The unit's value rises with
  // the start, so the first one that fits is the smallest.
  for (int start = 2; start <= 9; ++start) {
    int present = 0;
    // Counts how many different values are present, so duplicates do not help; wilds fill the
    // gaps. Values 5, 6, 8 and 9 with one wild make a run from 5, worth 105.
    for (int v = start; v < start + length; ++v) present += At(hist, m, v) > 0;
    if (present + wild < length || start + 100 <= minimum) continue;
    int32_t values[kCardRunLength], counts[kCardRunLength];
    for (int i = 0; i < length; ++i) values[i] = start + i, counts[i] = 1;
    return FinishUnit(ids, n, unit, kCardRunOfFive, kCardRunOfFive,
                      static_cast<uint32_t>(start + 100), values, counts, length, -1);
  }
  return 0;
}

// Serves runs of pairs and of triples: groups neighbouring values with perValue cards each. A unit
// of the same type has to have the same number of cards, while another type sets no bound.
int CCardGameTable::FindGroupRun(const int32_t* ids, int n, const int32_t* hist, int size,
                                 int wild, PlayUnit* unit, int groups, int perValue,
                                 uint32_t type) {
  if (!ids || !hist || !unit || n < 1 || size < 1 || groups < 2) return 0;
  int64_t minimum = 0;
  if (unit->type == type) {
    if (unit->count != perValue * groups) return 0;
    minimum = unit->value;
  }
  const int m = ClampSize(size);
  // The run may not pass value 13, so three groups start at 11 at the latest, and with more than
  // 12 groups the loop has no start to try.
  for (int start = 2; start <= 14 - groups; ++start) {
    int missing = 0;
    // The shortfall is summed over the whole run, because all groups draw on the same wilds.
    for (int v = start; v < start + groups; ++v) missing += std::max(0, perValue - At(hist, m, v));
    // Three groups starting at 5 are worth 3005. The length part keeps the scales of different
    // lengths apart.
    const int64_t value = start + 1000LL * groups;
    if (missing > wild || value <= minimum) continue;
    int32_t values[kValueCounters], counts[kValueCounters];
    for (int i = 0; i < groups; ++i) values[i] = start + i, counts[i] = perValue;
    return FinishUnit(ids, n, unit, type, type, static_cast<uint32_t>(value), values, counts,
                      groups, -1);
  }
  return 0;
}

int CCardGameTable::FindBeatingType100(const int32_t* ids, int n, const int32_t* hist, int size,
                                       int wild, PlayUnit* unit, int groups) {
  return FindGroupRun(ids, n, hist, size, wild, unit, groups, 2, kCardPairRun);
}

int CCardGameTable::FindBeatingType200(const int32_t* ids, int n, const int32_t* hist, int size,
                                       int wild, PlayUnit* unit, int groups) {
  return FindGroupRun(ids, n, hist, size, wild, unit, groups, 3, kCardTripleRun);
}

// Tries each pairing of a run of triples from s with an equally long run of pairs from t. The two
// runs may overlap, so cards have to be counted out between them.
int CCardGameTable::FindBeatingType400(const int32_t* ids, int n, const int32_t* hist, int size,
                                       int wild, PlayUnit* unit, int groups) {
  if (!ids || !hist || !unit || n < 1 || size < 1 || groups < 2) return 0;
  int64_t minimum = 0;
  if (unit->type == kCardTriplesPairs) {
    if (unit->count != 5 * groups) return 0;
    minimum = unit->value;
  }
  const int m = ClampSize(size);
  int bestS = -1, bestT = -1;
  int64_t bestValue = 0;
  for (int s = 2; s <= 14 - groups; ++s) {
    for (int t = 2; t <= 14 - groups; ++t) {
      int32_t h[kValueCounters] = {};
      std::copy(hist, hist + m, h);
      int missing = 0;
      for (int i = 0; i < groups; ++i) {
        const int v = s + i;
        missing += std::max(0, 3 - h[v]);
        // The triples' cards are removed before the pairs are counted. A value used by both needs
        // five cards: with four held, one is left and the pair lacks one.
        h[v] -= std::min(3, h[v]);
      }
      for (int i = 0; i < groups; ++i) missing += std::max(0, 2 - h[t + i]);
      // The triple run decides before the pair run, as t stays below 100: two groups with triples
      // from 5 and pairs from 3 give 20503.
      const int64_t value = 10000LL * groups + 100 * s + t;
      if (missing > wild || value <= minimum) continue;
      if (bestS < 0 || value < bestValue) bestS = s, bestT = t, bestValue = value;
    }
  }
  if (bestS < 0) return 0;
  // Each group fills two entries, a triple and a pair, hence the double size.
  int32_t values[2 * kValueCounters], counts[2 * kValueCounters];
  for (int i = 0; i < groups; ++i) {
    values[2 * i] = bestS + i, counts[2 * i] = 3;
    values[2 * i + 1] = bestT + i, counts[2 * i + 1] = 2;
  }
  return FinishUnit(ids, n, unit, kCardTriplesPairs, kCardTriplesPairs,
                    static_cast<uint32_t>(bestValue), values, counts, 2 * groups, -1);
}

int CCardGameTable::FindBeatingType4000(const int32_t* ids, int n, const int32_t* hist, int size,
                                        int wild, PlayUnit* unit, int length) {
  if (!ids || !hist || !unit || n < 1 || size < 1 || length < 1 || length > 13) return 0;
  // The given histogram does not know suits, so the ids are counted again by suit; hist and size
  // are merely checked.
  int32_t suitHist[4][kValueCounters] = {};
  for (int i = 0; i < n && ids[i] != -1; ++i) {
    const int32_t id = ids[i];
    if (id < 0 || id >= m_cardTotal) continue;
    if (IsWildCard(id) && (m_options & 1)) {
      ++wild;
      continue;
    }
    const int32_t suit = GetCardSuit(id), v = GetCardValue(id);
    // Jokers carry a suit of their own and belong to no suited run.
    if (suit < 0 || suit > 3 || v < 0 || v >= kValueCounters) continue;
    ++suitHist[suit][v];
  }
  const int64_t minimum = unit->type == kCardSuitedRun ? int64_t(unit->value) : 0;
  int bestSuit = -1, bestStart = 0;
  int64_t bestValue = 0;
  // Keeps the cheapest run that beats minimum. The value does not depend on the suit, so among
  // equal runs the lowest suit number stays.
  auto consider = [&](int suit, int start, int64_t value, const int32_t* values) {
    int present = 0;
    for (int i = 0; i < length; ++i) present += suitHist[suit][values[i]] > 0;
    if (present + wild < length || value <= minimum) return;
    if (bestSuit < 0 || value < bestValue) bestSuit = suit, bestStart = start, bestValue = value;
  };
  for (int suit = 0; suit < 4; ++suit) {
    for (int start = 1; start <= 14 - length; ++start) {
      int32_t values[13];
      for (int i = 0; i < length; ++i) values[i] = start + i;
      consider(suit, start, start + 100, values);
    }
    // This run puts value 13 below 1 and is worth 100, less than the 101 of a run from 1. It
    // cannot beat another suited run, so it is tried when there is nothing to beat.
    if (minimum == 0 && length == kCardRunLength) {
      const int32_t aceLow[] = {13, 1, 2, 3, 4};
      consider(suit, 0, 100, aceLow);
    }
  }
  if (bestSuit < 0) return 0;
  int32_t values[13], counts[13];
  for (int i = 0; i < length; ++i) {
    // Start 0 marks the run with 13 at the bottom and is turned back into 13, 1, 2, 3, 4; other
    // starts count straight up.
    values[i] = bestStart == 0 ? (i == 0 ? 13 : i) : bestStart + i;
    counts[i] = 1;
  }
  // The suit is passed on, unlike in the other finders, so that cards of the right value from
  // another suit are not taken.
  return FinishUnit(ids, n, unit, kCardSuitedRun, 0, static_cast<uint32_t>(bestValue), values,
                    counts, length, bestSuit);
}

int CCardGameTable::FindBeatingType80000(const int32_t* ids, int n, const int32_t* hist, int size,
                                         int, PlayUnit* unit) {
  if (!ids || !hist || !unit || n < 1 || size < 1) return 0;
  const int m = ClampSize(size);
  // Exactly two cards of each value are needed, and wilds do not stand in for them.
  if (At(hist, m, 14) != 2 || At(hist, m, 15) != 2) return 0;
  // Each play of this type is worth 1, so one cannot beat another.
  if (unit->type == kCardFourJokers && unit->value != 0) return 0;
  const int32_t values[] = {14, 15}, counts[] = {2, 2};
  return FinishUnit(ids, n, unit, kCardFourJokers, kCardTopMask, 1, values, counts, 2, -1);
}

// Classifiers

int CCardGameTable::PrepareClassify(const int32_t* ids, int n, CandidateList* list, int32_t* hist,
                                    int* wild, PlayUnit** entry) {
  // The entry handed out lies just past the counted ones. It joins the list when the classifier
  // raises the count, so a failed attempt leaves the list as it was for its readers.
  if (!ids || !list || n < 1 || list->count < 0 || list->count >= kCandidateMax) return 0;
  *entry = &list->units[list->count];
  // A cleared unit has type 0 and value 0, so a finder asked to beat it returns the weakest play
  // the cards can form.
  ClearUnit(*entry);
  std::fill(hist, hist + kValueCounters, 0);
  CountCardValues(ids, n, hist, kValueCounters, wild);
  return 1;
}

// Common body of the classifiers. The find expression is evaluated afresh each time against the
// entry it last filled; with keepHighest it repeats until nothing stronger is found. That ends
// because each success raises the value, and the last failure leaves the entry unchanged. The
// arguments use the names hist, wild and entry declared inside.
#define QP_CLASSIFY(fits, find, keepHighest)                          \
  do {                                                                \
    if (!(fits)) return 0;                                            \
    int32_t hist[kValueCounters];                                     \
    int wild = 0;                                                     \
    PlayUnit* entry = nullptr;                                        \
    if (!PrepareClassify(ids, n, list, hist, &wild, &entry)) return 0; \
    if (!(find)) return 0;                                            \
    if (keepHighest)                                                  \
      while (find) {                                                  \
      }                                                               \
    ++list->count;                                                    \
    return 1;                                                         \
  } while (0)

int CCardGameTable::ClassifyCardSingle(const int32_t* ids, int n, int valid, CandidateList* list) {
  // The card must stand at the front: a list that begins with -1 gets no reading even if a valid
  // card follows.
  QP_CLASSIFY(valid == 1 && ids && n >= 1 && ids[0] >= 0 && ids[0] < m_cardTotal,
              FindBeatingSingle(ids, n, entry), false);
}

int CCardGameTable::ClassifyCardPair(const int32_t* ids, int n, int valid, CandidateList* list) {
  QP_CLASSIFY(valid == 2, FindBeatingPair(ids, n, hist, kValueCounters, wild, entry), true);
}

int CCardGameTable::ClassifyCardTriple(const int32_t* ids, int n, int valid, CandidateList* list) {
  QP_CLASSIFY(valid == 3, FindBeatingTriple(ids, n, hist, kValueCounters, wild, entry), false);
}

int CCardGameTable::ClassifyCardBomb(const int32_t* ids, int n, int valid, CandidateList* list) {
  // Passing valid as the size makes the bomb use all the cards; a number above the finder's limit
  // gives no reading.
  QP_CLASSIFY(valid >= 4, FindBeatingBomb(ids, n, hist, kValueCounters, wild, entry, valid),
              false);
}

int CCardGameTable::ClassifyType8000(const int32_t* ids, int n, int valid, CandidateList* list) {
  QP_CLASSIFY(valid >= 6 && valid <= 8,
              FindBeatingType8000(ids, n, hist, kValueCounters, wild, entry, valid), false);
}

int CCardGameTable::ClassifyType20(const int32_t* ids, int n, int valid, CandidateList* list) {
  QP_CLASSIFY(valid == 5, FindBeatingType20(ids, n, hist, kValueCounters, wild, entry), true);
}

int CCardGameTable::ClassifyType40(const int32_t* ids, int n, int valid, CandidateList* list) {
  // Wilds can allow several runs, and the highest is kept: 5, 6, 7, 8 and one wild first read as a
  // run from 4, worth 104, then from 5, worth 105.
  QP_CLASSIFY(valid == 5,
              FindBeatingType40(ids, n, hist, kValueCounters, wild, entry, kCardRunLength), true);
}

int CCardGameTable::ClassifyType100(const int32_t* ids, int n, int valid, CandidateList* list) {
  // Six cards are asked for as three pairs, so none is left over. The weakest reading is kept
  // here.
  QP_CLASSIFY(valid >= 4 && valid % 2 == 0,
              FindBeatingType100(ids, n, hist, kValueCounters, wild, entry, valid / 2), false);
}

int CCardGameTable::ClassifyType200(const int32_t* ids, int n, int valid, CandidateList* list) {
  QP_CLASSIFY(valid >= 6 && valid % 3 == 0,
              FindBeatingType200(ids, n, hist, kValueCounters, wild, entry, valid / 3), false);
}

int CCardGameTable::ClassifyType400(const int32_t* ids, int n, int valid, CandidateList* list) {
  QP_CLASSIFY(valid >= 10 && valid % 5 == 0,
              FindBeatingType400(ids, n, hist, kValueCounters, wild, entry, valid / 5), false);
}

int CCardGameTable::ClassifyType4000(const int32_t* ids, int n, int valid, CandidateList* list) {
  QP_CLASSIFY(valid == 5,
              FindBeatingType4000(ids, n, hist, kValueCounters, wild, entry, kCardRunLength),
              true);
}

int CCardGameTable::ClassifyType80000(const int32_t* ids, int n, int valid, CandidateList* list) {
  QP_CLASSIFY(valid == 4, FindBeatingType80000(ids, n, hist, kValueCounters, wild, entry), false);
}

#undef QP_CLASSIFY

// Makes no demand on what the cards are, so it succeeds whenever the list has room, even with no
// valid card, when the count is 0.
int CCardGameTable::ClassifyType10000000(const int32_t* ids, int n, int valid,
                                         CandidateList* list) {
  if (!ids || !list || list->count < 0 || list->count >= kCandidateMax) return 0;
  PlayUnit* entry = &list->units[list->count];
  ClearUnit(entry);
  entry->type = kCardAnyCards;
  entry->mask = kCardTopMask;
  entry->value = 1;
  int taken = 0;
  for (int i = 0; i < n && taken < valid && taken < kPlayUnitIds; ++i)
    if (ids[i] >= 0 && ids[i] < m_cardTotal) entry->ids[taken++] = ids[i];
  // The count says how many ids the play holds, never more than it can.
  entry->count = taken;
  ++list->count;
  return 1;
}

int CCardGameTable::FindCardCombinations(int, const int32_t* ids, int n, CandidateList* list,
                                         uint32_t mask) {
  if (!list) return 0;
  // The list is added to, not cleared, so entries from before the call count towards the result
  // here and at the end.
  if (!ids) return list->count > 0 ? 1 : 0;
  // Counted once for all classifiers, which use it to insist that a play takes up every valid
  // card.
  const int valid = CountValidCards(ids, n);
  // The tests are independent, so the same cards can be listed more than once: six of one value
  // can be both a bomb and a long group. The order of the tests is the order in the list, and once
  // it is full, later readings are dropped.
  if (mask & kCardSingle) ClassifyCardSingle(ids, n, valid, list);
  if (mask & kCardPair) ClassifyCardPair(ids, n, valid, list);
  if (mask & kCardTriple) ClassifyCardTriple(ids, n, valid, list);
  if (mask & kCardThreeTwo) ClassifyType20(ids, n, valid, list);
  if (mask & kCardRunOfFive) ClassifyType40(ids, n, valid, list);
  if (mask & kCardPairRun) ClassifyType100(ids, n, valid, list);
  if (mask & kCardTripleRun) ClassifyType200(ids, n, valid, list);
  if (mask & kCardTriplesPairs) ClassifyType400(ids, n, valid, list);
  if (mask & kCardBomb) ClassifyCardBomb(ids, n, valid, list);
  if (mask & kCardSuitedRun) ClassifyType4000(ids, n, valid, list);
  if (mask & kCardLongGroup) ClassifyType8000(ids, n, valid, list);
  if (mask & kCardFourJokers) ClassifyType80000(ids, n, valid, list);
  if (mask & kCardAnyCards) ClassifyType10000000(ids, n, valid, list);
  return list->count > 0 ? 1 : 0;
}
