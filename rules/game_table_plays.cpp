// The game's play types: reading cards as plays, finding plays in a hand,
// comparing plays and choosing among readings.
#include <algorithm>
#include <cstring>

#include "rules/card_functions.h"
#include "rules/game_table.h"
#include "rules/rules_helpers.h"

namespace {

// The ids must start out as -1, because TakeCardsOfOrder looks for the first -1 to know where to
// append.
PlayUnit MakeUnit(uint32_t type, uint32_t mask, uint32_t value, int count) {
  PlayUnit unit;
  unit.type = type;
  unit.mask = mask;
  unit.value = value;
  unit.count = count;
  FillMinusOne(unit.ids, kPlayUnitIds);
  return unit;
}

// The finders work on a copy of at most a hand's worth of ids; returns how
// many were copied.
int CopyWork(const int32_t* ids, int n, int32_t (&work)[kHandMax]) {
  // A negative n copies nothing. The copy matters because TakeCardsOfOrder overwrites the cards it
  // takes with -1, and the caller's hand has to stay whole.
  const int m = std::clamp(n, 0, kHandMax);
  std::copy(ids, ids + m, work);
  return m;
}

// Clears the next entry, counts the cards and lets find fill the entry.
template <typename Find>
int ClassifyInto(CGameTable& table, const int32_t* ids, int n, bool fits, CandidateList* list,
                 const PlayUnit* start, Find&& find) {
  // The caller works out fits from the number of valid cards, so a reading that could not use the
  // whole selection is dropped before any counting. A full list takes no more entries.
  if (!ids || !list || n < 1 || !fits || list->count < 0 || list->count >= kCandidateMax)
    return 0;
  // The finder writes straight into the slot after the last entry. The count goes up only on
  // success, so whatever a failed try leaves there is overwritten by the next one.
  PlayUnit& entry = list->units[list->count];
  if (start)
    entry = *start;
  else
    std::memset(&entry, 0, sizeof entry);
  // Zeroed here because CountCardOrders only adds to what it is given.
  int32_t hist[kOrderCounters] = {};
  table.CountCardOrders(ids, n, hist, kOrderCounters);
  if (!find(hist, &entry)) return 0;
  ++list->count;
  return 1;
}

}  // namespace

int CGameTable::CountValidCards(const int32_t* ids, int n) {
  if (!ids) return 0;
  int valid = 0;
  for (int i = 0; i < n; ++i) valid += IsValidCardId(ids[i]);
  return valid;
}

// Takes counts[g] cards of orders[g] for each group and fails if one group falls short. On failure
// out may be partly filled, which is why the finders pass a local unit and copy it to the caller's
// only after success.
int CGameTable::TakeGroups(const int32_t* ids, int n, PlayUnit* out, const int32_t* orders,
                           const int32_t* counts, int groups) {
  int32_t work[kHandMax];
  const int m = CopyWork(ids, n, work);
  for (int g = 0; g < groups; ++g)
    if (TakeCardsOfOrder(out->ids, kPlayUnitIds, work, m, orders[g], counts[g]) != counts[g])
      return 0;
  return 1;
}

// Finds the lowest order holding at least perOrder cards, above the unit's value when the unit
// already has this type. A pair of value 7 starts the search at 8; a unit of another type starts
// it at 0. hist must be counted from the same ids, or the cards cannot be taken. On failure the
// unit is left unchanged.
int CGameTable::FindNOfOrderAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                                  PlayUnit* unit, int perOrder, uint32_t type, uint32_t mask) {
  if (!ids || !hist || !unit || n < 1) return 0;
  // The sum is done in 64 bits so that the largest 32-bit value plus one does not wrap to 0 and
  // restart the search from the bottom.
  const int64_t start = unit->type == type ? int64_t{unit->value} + 1 : 0;
  for (int64_t o = start; o < size; ++o) {
    if (hist[o] < perOrder) continue;
    PlayUnit found = MakeUnit(type, mask, static_cast<uint32_t>(o), perOrder);
    const int32_t order = static_cast<int32_t>(o);
    if (!TakeGroups(ids, n, &found, &order, &perOrder, 1)) return 0;
    *unit = found;
    return 1;
  }
  return 0;
}

// One card of an order is enough, so the single may be taken out of a pair or a larger group.
int CGameTable::FindSingleAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                                PlayUnit* unit) {
  return FindNOfOrderAbove(ids, n, hist, size, unit, 1, kPlaySingle, kBeatSingle);
}

int CGameTable::FindPairAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                              PlayUnit* unit) {
  return FindNOfOrderAbove(ids, n, hist, size, unit, 2, kPlayPair, kBeatPair);
}

// Finds the lowest run of the given length with at least perOrder cards in each order. The value
// is the run's lowest order: with length 5 and a run of value 3 to beat, the search starts at 4,
// and filled orders 4 to 8 give value 4.
int CGameTable::FindRunAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                             PlayUnit* unit, int length, int perOrder, uint32_t type) {
  if (!ids || !hist || !unit || n < 1) return 0;
  if (length < kRunMinLength || length > kRunMaxLength) return 0;
  // A run is measured only against a run of the same size, so a different card count ends the
  // search.
  if (unit->type == type && unit->count != length * perOrder) return 0;
  // Runs lie within orders 2..13: the level card and the jokers never join one.
  int64_t start = unit->type == type ? int64_t{unit->value} + 1 : 2;
  // A unit of value 0 would give a start of 1, which is below the lowest order a run may use.
  if (start < 2) start = 2;
  int run = 0;
  int64_t runStart = 0;
  for (int64_t o = start; o <= kRunTopOrder && o < size; ++o) {
    if (hist[o] < perOrder) {
      run = 0;
      continue;
    }
    // run counts filled orders in a row and a gap resets it. The search returns as soon as run
    // reaches length, so runStart is the lowest start that works.
    if (run++ == 0) runStart = o;
    if (run < length) continue;
    // The type also serves as the beat mask, so CanBeat accepts a run only against a run of the
    // same type.
    PlayUnit found = MakeUnit(type, type, static_cast<uint32_t>(runStart), length * perOrder);
    int32_t orders[kRunMaxLength];
    int32_t counts[kRunMaxLength];
    for (int i = 0; i < length; ++i) {
      orders[i] = static_cast<int32_t>(runStart) + i;
      counts[i] = perOrder;
    }
    if (!TakeGroups(ids, n, &found, orders, counts, length)) return 0;
    *unit = found;
    return 1;
  }
  return 0;
}

int CGameTable::FindSingleRunAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                                   PlayUnit* unit, int length) {
  return FindRunAbove(ids, n, hist, size, unit, length, 1, kPlaySingleRun);
}

int CGameTable::FindPairRunAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                                 PlayUnit* unit, int length) {
  return FindRunAbove(ids, n, hist, size, unit, length, 2, kPlayPairRun);
}

// The value is cards * 100 + order, so five cards of order 7 give 507. Size therefore counts
// before order while orders stay below 100. The group may be part of a larger one, since hist[o]
// need only reach cards.
int CGameTable::FindSameValueGroupAbove(const int32_t* ids, int n, const int32_t* hist,
                                        int size, PlayUnit* unit, int cards) {
  if (!ids || !hist || !unit || n < 1 || cards < 3 || cards > kPlayUnitIds) return 0;
  const uint32_t minimum = unit->type == kPlayGroup ? unit->value : 0;
  // Orders whose value would not be above the minimum are not looked at.
  const int64_t from = std::max<int64_t>(int64_t{minimum} - cards * 100 + 1, 0);
  // A smaller group cannot catch up with a larger one: against 607, four cards would need order
  // 208. Returning here also keeps the narrowing cast below in range.
  if (from >= size) return 0;
  for (int32_t o = static_cast<int32_t>(from); o < size; ++o) {
    const uint32_t value = static_cast<uint32_t>(cards * 100 + o);
    if (hist[o] < cards || value <= minimum) continue;
    PlayUnit found = MakeUnit(kPlayGroup, kBeatGroup, value, cards);
    if (!TakeGroups(ids, n, &found, &o, &cards, 1)) return 0;
    *unit = found;
    return 1;
  }
  return 0;
}

// Needs exactly two jokers of the same order: one small and one big do not match, nor do three of
// a kind. The small joker is tried first, so the lowest pair above the minimum is returned.
int CGameTable::FindJokerPairAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                                   PlayUnit* unit) {
  if (!ids || !hist || !unit || n < 1) return 0;
  const uint32_t minimum = unit->type == kPlayJokerPair ? unit->value : 0;
  for (int32_t o : {kSmallJokerOrder, kBigJokerOrder}) {
    if (o >= size || hist[o] != 2 || static_cast<uint32_t>(o) <= minimum) continue;
    PlayUnit found = MakeUnit(kPlayJokerPair, kBeatJokerPair, static_cast<uint32_t>(o), 2);
    const int32_t two = 2;
    if (!TakeGroups(ids, n, &found, &o, &two, 1)) return 0;
    *unit = found;
    return 1;
  }
  return 0;
}

// Serves both kinds of 510K. The same-suit kind must rank above a same-suit play already in the
// unit. The mixed kind has one fixed value and ignores what the unit holds, so the caller must
// check whether the result improves on it.
int CGameTable::Find510K(const int32_t* ids, int n, PlayUnit* unit, bool sameSuit) {
  if (!ids || !unit || n < 1) return 0;
  // The play taken is the first five, then the first ten, then the first
  // king that fit; each is looked for among its own face only.
  FiveTenKingCards sorted;
  SortOutFiveTenKings(ids, n, &sorted);
  using Card = FiveTenKingCards::Card;
  const Card* fives = sorted.cards[0];
  const Card* tens = sorted.cards[1];
  const Card* kings = sorted.cards[2];
  const int nFives = sorted.count[0], nTens = sorted.count[1], nKings = sorted.count[2];
  if (nFives == 0 || nTens == 0 || nKings == 0) return 0;
  // Returns the first card whose suit matches when same is true, or differs when it is false, and
  // -1 if there is none.
  auto first_of_suit = [](const Card* cards, int count, int32_t suit, bool same) {
    for (int i = 0; i < count; ++i)
      if ((cards[i].suit == suit) == same) return i;
    return -1;
  };
  const uint32_t minimum = sameSuit && unit->type == kPlaySameSuit510K ? unit->value : 0;
  for (int a = 0; a < nFives; ++a) {
    const int32_t suit = fives[a].suit;
    int b = -1, c = -1;
    if (sameSuit) {
      if (SameSuit510KValue(suit) <= minimum) continue;
      b = first_of_suit(tens, nTens, suit, true);
      if (b >= 0) c = first_of_suit(kings, nKings, suit, true);
    } else if (tens[0].suit != suit) {
      // The five and the first ten already differ in suit, so the first king completes a mixed
      // play whatever its suit.
      b = 0;
      c = 0;
    } else {
      // The first ten is of the five's suit: the first king of another suit
      // goes with it, else the first ten of another suit with the first king.
      b = 0;
      c = first_of_suit(kings, nKings, suit, false);
      if (c < 0) {
        b = first_of_suit(tens, nTens, suit, false);
        // If every ten shares the five's suit, b is now -1 and the check below moves on to the
        // next five. Three cards of one suit therefore never read as mixed.
        c = 0;
      }
    }
    if (b < 0 || c < 0) continue;
    PlayUnit found = sameSuit ? MakeUnit(kPlaySameSuit510K, kBeatSameSuit510K, SameSuit510KValue(suit), 3)
                              : MakeUnit(kPlayMixed510K, kBeatMixed510K, kMixed510KValue, 3);
    found.ids[0] = fives[a].id;
    found.ids[1] = tens[b].id;
    found.ids[2] = kings[c].id;
    *unit = found;
    return 1;
  }
  return 0;
}

// The order counters are not needed here, since the search goes by face and suit.
int CGameTable::FindMixed510K(const int32_t* ids, int n, const int32_t*, int, PlayUnit* unit) {
  return Find510K(ids, n, unit, false);
}

int CGameTable::FindSameSuit510KAbove(const int32_t* ids, int n, const int32_t*, int,
                                      PlayUnit* unit) {
  return Find510K(ids, n, unit, true);
}

// Writes each order's whole group as size * 100 + order, so four cards of order 6 become 406.
// Orders above kLevelOrder are left out, and the list stops at cap.
int CGameTable::ListTripleGroups(const int32_t* ids, int n, int32_t* out, int cap) {
  if (!ids || !out) return 0;
  int32_t hist[kOrderCounters] = {};
  CountCardOrders(ids, n, hist, kOrderCounters);
  int k = 0;
  for (int32_t o = 0; o <= kLevelOrder && k < cap; ++o)
    if (hist[o] >= 3) out[k++] = hist[o] * 100 + o;
  return k;
}

// A bomb has two parts, each written as size * 100 + order, and its value is the higher part times
// kBombPartScale plus the lower. Both parts must exceed those of a bomb already in the unit. Two
// separate groups are tried first, then one large group split in two.
int CGameTable::FindBombAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                              PlayUnit* unit) {
  if (!ids || !hist || !unit) return 0;
  // With no play to beat (type 0) the search finds nothing, so the caller must supply one.
  if (CountValidCards(ids, n) < 1 || unit->type == 0) return 0;
  // When the unit holds another type, both limits are 0 and each part of at least three cards
  // passes.
  const uint32_t lastHigh = unit->type == kPlayBomb ? unit->value / kBombPartScale : 0;
  const uint32_t lastLow = unit->type == kPlayBomb ? unit->value % kBombPartScale : 0;

  uint32_t value = 0;
  int32_t orders[2];
  int32_t counts[2];
  int groups = 0;

  // Two groups of different orders.
  int32_t triples[16];
  const int k = ListTripleGroups(ids, n, triples, 16);
  // Ascending order lets the two scans below stop at the smallest part that is enough. Against
  // parts 404 and 302, the groups 303, 405 and 506 give 303 as the lower part and 405 as the
  // higher.
  std::sort(triples, triples + k);
  int lower = 0;
  while (lower < k && static_cast<uint32_t>(triples[lower]) <= lastLow) ++lower;
  int higher = lower + 1;
  while (higher < k && static_cast<uint32_t>(triples[higher]) <= lastHigh) ++higher;
  if (lower < k && higher < k) {
    value = static_cast<uint32_t>(triples[higher]) * kBombPartScale +
            static_cast<uint32_t>(triples[lower]);
    // Undoes the size * 100 + order form, so 405 means four cards of order 5.
    orders[0] = triples[lower] % 100;
    counts[0] = triples[lower] / 100;
    orders[1] = triples[higher] % 100;
    counts[1] = triples[higher] / 100;
    groups = 2;
  } else {
    // One group of six or more read as two parts. When more than one split
    // qualifies, the value lists the lower part sizes as digits (units
    // first): a signal, below 10000, that the cards read several ways.
    for (int32_t o = 0; o <= kLevelOrder && o < size && groups == 0; ++o) {
      const int32_t c = hist[o];
      if (c < 6) continue;
      int qualifying = 0;
      uint32_t digits = 0, place = 1, lo = 0, hi = 0;
      // s is the smaller part, so it stops at half and no split is counted twice. Eight cards of
      // order 5 against a play that is not a bomb split as 305 with 505 and as 405 with 405; both
      // qualify, and digits becomes 3 + 40 = 43.
      for (int32_t s = 3; s <= c / 2; ++s) {
        const uint32_t sLo = static_cast<uint32_t>(s * 100 + o);
        const uint32_t sHi = static_cast<uint32_t>((c - s) * 100 + o);
        if (sLo <= lastLow || sHi <= lastHigh) continue;
        ++qualifying;
        lo = sLo;
        hi = sHi;
        digits += static_cast<uint32_t>(s) * place;
        place *= 10;
      }
      if (qualifying == 0) continue;
      value = qualifying == 1 ? hi * kBombPartScale + lo : digits;
      // The whole group is taken, however many ways it splits.
      orders[0] = o;
      counts[0] = c;
      groups = 1;
    }
    if (groups == 0) return 0;
  }

  int cards = 0;
  for (int g = 0; g < groups; ++g) cards += counts[g];
  // A unit has room for kPlayUnitIds cards, so a larger bomb is turned down before any are taken.
  if (cards > kPlayUnitIds) return 0;
  PlayUnit found = MakeUnit(kPlayBomb, kBeatBomb, value, cards);
  if (!TakeGroups(ids, n, &found, orders, counts, groups)) return 0;
  *unit = found;
  return 1;
}

// Looks for a play that beats compare, trying singles, pairs, runs, groups and bombs from
// free_ids, then the 510K and joker plays from grouped_ids. Both arrays are scanned for kHandMax
// entries and must be that long. play goes in as the play to beat; it comes back as the play
// found, or as compare if there is none.
int CGameTable::FindBeatingPlay(const int32_t* free_ids, const int32_t* grouped_ids, const PlayUnit& compare,
                                bool bombs, uint32_t mask, PlayUnit* play) {
  if (!free_ids || !grouped_ids || !play) return 0;
  *play = compare;
  const uint32_t t = compare.type;
  // The finder's type may beat compare's: every bit of it is in the beat mask.
  auto fits = [t](uint32_t beat) { return (t & ~beat) == 0; };
  // A finder counts only when it moved past the play it was given.
  auto moved = [&](int found) {
    // The mixed 510K finder returns the same type, value and count even when compare is already a
    // mixed 510K. Without this test such a tie would pass as a beating play.
    if (found && !(play->type == compare.type && play->value == compare.value && play->count == compare.count))
      return true;
    *play = compare;
    return false;
  };
  // Lengths are tried from short to long, and moved puts compare back after each failure, so every
  // try starts from the same play.
  auto lengths = [&](int lo, int hi, auto&& find) {
    for (int n = lo; n <= hi; ++n)
      if (moved(find(n))) return true;
    return false;
  };
  const int32_t* ids = free_ids;
  int32_t hist[kOrderCounters] = {};
  CountCardOrders(ids, kHandMax, hist, kOrderCounters);
  bool found = false;
  // mask selects which types are tried. When compare has type 0, fits is true for every finder, so
  // it rules nothing out.
  if ((mask & kPlaySingle) && fits(kBeatSingle))
    found = moved(FindSingleAbove(ids, kHandMax, hist, kOrderCounters, play));
  if (!found && (mask & kPlayPair) && fits(kBeatPair))
    found = moved(FindPairAbove(ids, kHandMax, hist, kOrderCounters, play));
  if (!found && (mask & kPlaySingleRun) && fits(kBeatSingleRun))
    found = lengths(kRunMinLength, kRunMaxLength, [&](int n) {
      return FindSingleRunAbove(ids, kHandMax, hist, kOrderCounters, play, n);
    });
  if (!found && (mask & kPlayPairRun) && fits(kBeatPairRun))
    found = lengths(kRunMinLength, kRunMaxLength, [&](int n) {
      return FindPairRunAbove(ids, kHandMax, hist, kOrderCounters, play, n);
    });
  // Small groups come first. Against 507, sizes 3 and 4 find nothing and size 5 starts at order 8.
  if (!found && (mask & kPlayGroup) && fits(kBeatGroup))
    found = lengths(3, 12, [&](int n) { return FindSameValueGroupAbove(ids, kHandMax, hist, kOrderCounters, play, n); });
  if (!found && bombs && (mask & kPlayBomb) && fits(kBeatBomb))
    found = moved(FindBombAbove(ids, kHandMax, hist, kOrderCounters, play));
  if (found) return 1;
  ids = grouped_ids;
  // The counters still hold the free cards and counting only adds, so they are cleared before the
  // grouped cards are counted.
  std::fill(hist, hist + kOrderCounters, 0);
  CountCardOrders(ids, kHandMax, hist, kOrderCounters);
  if ((mask & kPlayMixed510K) && fits(kBeatMixed510K))
    found = moved(FindMixed510K(ids, kHandMax, hist, kOrderCounters, play));
  if (!found && (mask & kPlayJokerPair) && fits(kBeatJokerPair))
    found = moved(FindJokerPairAbove(ids, kHandMax, hist, kOrderCounters, play));
  if (!found && (mask & kPlayMixed510K) && fits(kBeatSameSuit510K))
    found = moved(FindSameSuit510KAbove(ids, kHandMax, hist, kOrderCounters, play));
  return found ? 1 : 0;
}

// With exactly one valid card, the single found is the whole selection. Like the other readings
// except the bomb, it starts from a zeroed entry, so it is recorded whether or not it beats the
// last play; PickBestPlay decides that.
int CGameTable::ClassifySingle(const int32_t* ids, int n, int valid, CandidateList* list) {
  return ClassifyInto(*this, ids, n, valid == 1, list, nullptr, [&](int32_t* hist, PlayUnit* e) {
    return FindSingleAbove(ids, n, hist, kOrderCounters, e);
  });
}

int CGameTable::ClassifyPair(const int32_t* ids, int n, int valid, CandidateList* list) {
  return ClassifyInto(*this, ids, n, valid == 2, list, nullptr, [&](int32_t* hist, PlayUnit* e) {
    return FindPairAbove(ids, n, hist, kOrderCounters, e);
  });
}

// The number of valid cards must equal length, so a duplicate order leaves a gap elsewhere and the
// finder fails.
int CGameTable::ClassifySingleRun(const int32_t* ids, int n, int valid, CandidateList* list,
                                  int length) {
  const bool fits = valid == length && length >= kRunMinLength && length <= kRunMaxLength;
  return ClassifyInto(*this, ids, n, fits, list, nullptr, [&](int32_t* hist, PlayUnit* e) {
    return FindSingleRunAbove(ids, n, hist, kOrderCounters, e, length);
  });
}

int CGameTable::ClassifyPairRun(const int32_t* ids, int n, int valid, CandidateList* list,
                                int length) {
  const bool fits = valid == 2 * length && length >= kRunMinLength && length <= kRunMaxLength;
  return ClassifyInto(*this, ids, n, fits, list, nullptr, [&](int32_t* hist, PlayUnit* e) {
    return FindPairRunAbove(ids, n, hist, kOrderCounters, e, length);
  });
}

// The group size asked for is the number of valid cards, so all of them must share one order.
// Three of one order and two of another give no reading.
int CGameTable::ClassifySameValueGroup(const int32_t* ids, int n, int valid,
                                       CandidateList* list) {
  const bool fits = valid >= 3 && valid <= 12;
  return ClassifyInto(*this, ids, n, fits, list, nullptr, [&](int32_t* hist, PlayUnit* e) {
    return FindSameValueGroupAbove(ids, n, hist, kOrderCounters, e, valid);
  });
}

int CGameTable::ClassifyMixed510K(const int32_t* ids, int n, int valid, CandidateList* list) {
  return ClassifyInto(*this, ids, n, valid == 3, list, nullptr, [&](int32_t* hist, PlayUnit* e) {
    return FindMixed510K(ids, n, hist, kOrderCounters, e);
  });
}

// Two jokers of the same order can also read as a plain pair, so one selection may add both
// entries.
int CGameTable::ClassifyJokerPair(const int32_t* ids, int n, int valid, CandidateList* list) {
  return ClassifyInto(*this, ids, n, valid == 2, list, nullptr, [&](int32_t* hist, PlayUnit* e) {
    return FindJokerPairAbove(ids, n, hist, kOrderCounters, e);
  });
}

int CGameTable::ClassifySameSuit510K(const int32_t* ids, int n, int valid, CandidateList* list) {
  return ClassifyInto(*this, ids, n, valid == 3, list, nullptr, [&](int32_t* hist, PlayUnit* e) {
    return FindSameSuit510KAbove(ids, n, hist, kOrderCounters, e);
  });
}

// Four valid cards pass the first test, but the finder needs two parts of at least three, so a
// bomb reading really starts at six.
int CGameTable::ClassifyBomb(const int32_t* ids, int n, int valid, CandidateList* list,
                             const PlayUnit& last) {
  // The entry starts as the play to beat; a bomb that leaves cards out is no reading.
  return ClassifyInto(*this, ids, n, valid >= 4, list, &last, [&](int32_t* hist, PlayUnit* e) {
    return FindBombAbove(ids, n, hist, kOrderCounters, e) && e->count == valid;
  });
}

// Adds each reading of the selected cards that typeMask allows. The list is not cleared, so
// entries already in it remain and also make the result 1. last matters only to the bomb reading.
int CGameTable::FindHintPlays(int, const int32_t* ids, int n, CandidateList* list, PlayUnit last,
                              uint32_t typeMask) {
  if (!ids || !list) return 0;
  const int valid = CountValidCards(ids, n);
  if (typeMask & kPlaySingle) ClassifySingle(ids, n, valid, list);
  if (typeMask & kPlayPair) ClassifyPair(ids, n, valid, list);
  // Each length needs its own number of cards, so at most one pass of this loop adds an entry.
  if (typeMask & kPlaySingleRun)
    for (int length = kRunMinLength; length <= kRunMaxLength; ++length)
      ClassifySingleRun(ids, n, valid, list, length);
  if (typeMask & kPlayPairRun)
    for (int length = kRunMinLength; length <= kRunMaxLength; ++length)
      ClassifyPairRun(ids, n, valid, list, length);
  if (typeMask & kPlayGroup) ClassifySameValueGroup(ids, n, valid, list);
  if (typeMask & kPlayMixed510K) ClassifyMixed510K(ids, n, valid, list);
  if (typeMask & kPlayJokerPair) ClassifyJokerPair(ids, n, valid, list);
  if (typeMask & kPlaySameSuit510K) ClassifySameSuit510K(ids, n, valid, list);
  if (typeMask & kPlayBomb) ClassifyBomb(ids, n, valid, list, last);
  return list->count > 0 ? 1 : 0;
}

// The candidate's mask holds the types it may beat. A different type in that mask wins outright
// without comparing values; within one type the value must be strictly higher, so a tie loses.
int CGameTable::CanBeat(const PlayUnit& last, const PlayUnit& candidate) {
  if ((candidate.mask & last.type) == 0) return 0;
  if (candidate.type != last.type) return 1;
  switch (candidate.type) {
    case kPlaySingleRun:
    case kPlayPairRun:
      if (candidate.count != last.count) return 0;
      break;
    case kPlayBomb:
      // The lower part must rise as well. Against 404 with 304, a bomb of 505 with 304 loses
      // although its full value is larger.
      if (candidate.value % kBombPartScale <= last.value % kBombPartScale) return 0;
      break;
    default:
      break;
  }
  return candidate.value > last.value ? 1 : 0;
}

// Runs the readings as a contest: each one that beats the current best becomes the play the next
// must beat. The winner is moved to the front and the list cut to that entry. If none qualifies,
// the list is left as it was.
int CGameTable::PickBestPlay(const PlayUnit& last, CandidateList* list) {
  if (!list || list->count < 1) return 0;
  const int count = std::min(list->count, kCandidateMax);
  uint32_t bestType = last.type;
  uint32_t bestValue = last.value;
  // Kept from the last play and not updated in the loop, so a run must match the size of the play
  // on the table.
  const int32_t lastCount = last.count;
  int best = -1;
  for (int i = 0; i < count; ++i) {
    const PlayUnit& e = list->units[i];
    bool take;
    if (bestType == 0)
      take = true;  // no play on the table: the first reading starts the contest
    else if ((e.mask & bestType) == 0)
      take = false;
    else if (e.type != bestType)
      take = true;
    else if (e.type == kPlayBomb)
      // A value below 10000 (a group that splits several ways) always qualifies.
      take = (e.value / kBombPartScale > bestValue / kBombPartScale &&
              e.value % kBombPartScale > bestValue % kBombPartScale) ||
             e.value / kBombPartScale == 0;
    else
      take = e.value > bestValue &&
             ((e.type != kPlaySingleRun && e.type != kPlayPairRun) || e.count == lastCount);
    if (!take) continue;
    best = i;
    // The type moves along with the value, so later readings are tested against the new best and
    // not the play on the table.
    bestType = e.type;
    bestValue = e.value;
  }
  if (best < 0) return 0;
  if (best != 0) list->units[0] = list->units[best];
  list->count = 1;
  return 1;
}
