/*
 * Drives the card layer from ids to decisions: ids are classified into candidate plays, compared
 * with the play on the table, and searched for the next higher play of a type. The finders take a
 * hand as ids plus a histogram of its values, and their unit is both input and output: it holds
 * the play to beat and is overwritten by the one found, so calling again climbs to the next. Later
 * tests add the table's own state, which decides whose throw or bid counts and when bidding ends.
 * Expected numbers are written in the layer's value encoding, so a change to that encoding shows
 * up throughout.
 */
#include "rules/card_game_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "rules/rules_helpers.h"
#include "rules/rules_random.h"
#include "rules_fixtures.h"

namespace {
using namespace rules_test;

// In the card layer the order of a plain card is its value: rank + 1.
constexpr int32_t V(int rank) { return rank + 1; }
// A pack is 54 ids with the jokers last, so pack 0 has 52 and 53 and pack 3 has 214 and 215.
constexpr int32_t Small(int pack) { return pack * 54 + 52; }
constexpr int32_t Big(int pack) { return pack * 54 + 53; }

using Reading = std::tuple<uint32_t, uint32_t, int>;  // type, value, count

// Readings come back in list order and are compared as a vector, so the rows also fix the order in
// which types are reported.
std::vector<Reading> Classify(CCardGameTable& t, std::vector<int32_t> ids, uint32_t mask) {
  CandidateList list{};
  const int n = static_cast<int>(ids.size());
  t.FindCardCombinations(0, ids.data(), n, &list, mask);
  std::vector<Reading> out;
  for (int i = 0; i < list.count; ++i)
    out.emplace_back(list.units[i].type, list.units[i].value, list.units[i].count);
  return out;
}

// The catch-all kCardAnyCards is not part of this mask; with it, the rows that expect no reading
// would get one.
constexpr uint32_t kAllCardTypes = 0x8D767;

TEST(CardLayer, ClassificationPerTypeOnTheWideTable) {
  // Some values carry a size step. A bomb adds 10000 for each card beyond four, so six eights give
  // 7 + 20000 and nine twos 1 + 50000. A pair or triple run adds 1000 for each group to its lowest
  // value: three pairs from the threes are 2 + 3000. Three and two is triple * 10000 + pair, here
  // 2 * 10000 + 9.
  struct Row {
    const char* what;
    std::vector<int32_t> ids;
    std::vector<Reading> expect;
  };
  const int S = 0, H = 1, C = 2;  // three of the suits
  // Runs of five are 100 plus the lowest value: three to seven is 102, ten to ace 109, and a low
  // ace counts as 0 and gives 100. One set of cards may have two readings, as six of a kind or a
  // suited run do. Runs from the two or a low ace exist only as suited runs.
  const Row rows[] = {
      {"single three", {Card(kThree, S)}, {{kCardSingle, V(kThree), 1}}},
      {"single small joker of pack 4", {Small(3)}, {{kCardSingle, 21, 1}}},
      {"pair from two packs", {Card(kFive, S, 0), Card(kFive, C, 3)}, {{kCardPair, V(kFive), 2}}},
      {"no pair of two values", {Card(kFive, S), Card(kSix, S)}, {}},
      {"triple", {Card(kKing, S), Card(kKing, H, 1), Card(kKing, C, 2)},
       {{kCardTriple, V(kKing), 3}}},
      {"four of a kind is a bomb",
       {Card(kSeven, 0), Card(kSeven, 1), Card(kSeven, 2), Card(kSeven, 3)},
       {{kCardBomb, V(kSeven), 4}}},
      {"six of a kind: bomb and long group",
       {Card(kEight, 0, 0), Card(kEight, 1, 0), Card(kEight, 0, 1), Card(kEight, 1, 1),
        Card(kEight, 0, 2), Card(kEight, 0, 3)},
       {{kCardBomb, V(kEight) + 20000, 6}, {kCardLongGroup, V(kEight) + 20000, 6}}},
      {"nine of a kind: a bomb only",
       {Card(kTwo, 0, 0), Card(kTwo, 1, 0), Card(kTwo, 2, 0), Card(kTwo, 3, 0), Card(kTwo, 0, 1),
        Card(kTwo, 1, 1), Card(kTwo, 2, 1), Card(kTwo, 3, 1), Card(kTwo, 0, 2)},
       {{kCardBomb, V(kTwo) + 50000, 9}}},
      {"three and two",
       {Card(kThree, S), Card(kThree, H), Card(kThree, C), Card(kTen, S), Card(kTen, H)},
       {{kCardThreeTwo, V(kThree) * 10000 + V(kTen), 5}}},
      {"run of five three..seven",
       {Card(kThree, S), Card(kFour, H), Card(kFive, S), Card(kSix, C), Card(kSeven, S)},
       {{kCardRunOfFive, 102, 5}}},
      {"run of five ten..ace",
       {Card(kTen, S), Card(kJack, H), Card(kQueen, S), Card(kKing, C), Card(kAce, S)},
       {{kCardRunOfFive, 109, 5}}},
      {"suited three..seven is both runs",
       {Card(kThree, H), Card(kFour, H), Card(kFive, H), Card(kSix, H), Card(kSeven, H)},
       {{kCardRunOfFive, 102, 5}, {kCardSuitedRun, 102, 5}}},
      {"two..six is no run of five",
       {Card(kTwo, S), Card(kThree, H), Card(kFour, S), Card(kFive, C), Card(kSix, S)}, {}},
      {"two..six of one suit is a suited run",
       {Card(kTwo, C), Card(kThree, C), Card(kFour, C), Card(kFive, C), Card(kSix, C)},
       {{kCardSuitedRun, 101, 5}}},
      {"ace-low suited run",
       {Card(kAce, S, 2), Card(kTwo, S), Card(kThree, S), Card(kFour, S), Card(kFive, S)},
       {{kCardSuitedRun, 100, 5}}},
      {"ace-low of mixed suits is nothing",
       {Card(kAce, H), Card(kTwo, S), Card(kThree, S), Card(kFour, S), Card(kFive, S)}, {}},
      {"pair run of three",
       {Card(kThree, S), Card(kThree, H), Card(kFour, S), Card(kFour, H), Card(kFive, S),
        Card(kFive, C)},
       {{kCardPairRun, 2 + 3000, 6}}},
      {"pair run ending at the ace",
       {Card(kKing, S), Card(kKing, H), Card(kAce, S), Card(kAce, H)},
       {{kCardPairRun, V(kKing) + 2000, 4}}},
      {"aces and twos are no pair run",
       {Card(kAce, S), Card(kAce, H), Card(kTwo, S), Card(kTwo, H)}, {}},
      {"triple run",
       {Card(kThree, S), Card(kThree, H), Card(kThree, C), Card(kFour, S), Card(kFour, H),
        Card(kFour, C)},
       {{kCardTripleRun, 2 + 2000, 6}}},
      {"triples with pairs",
       {Card(kThree, S), Card(kThree, H), Card(kThree, C), Card(kFour, S), Card(kFour, H),
        Card(kFour, C), Card(kNine, S), Card(kNine, H), Card(kTen, S), Card(kTen, C)},
       {{kCardTriplesPairs, 20000 + 100 * V(kThree) + V(kNine), 10}}},
      {"four jokers", {Small(0), Big(0), Small(1), Big(1)}, {{kCardFourJokers, 1, 4}}},
      {"four small jokers are a bomb", {Small(0), Small(1), Small(2), Small(3)},
       {{kCardBomb, 21, 4}}},
      {"ids outside the table are not cards", {Card(kSix, S), 216, 500}, {{kCardSingle, V(kSix), 1}}},
      {"a single must come first", {-1, Card(kSix, S)}, {}},
  };
  WideCardTable t;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Classify(t, r.ids, kAllCardTypes), r.expect);
  }
}

TEST(CardLayer, PlaysHoldTheirCardsGroupedAndSorted) {
  WideCardTable t;
  // The ids arrive mixed on purpose. The play must list the triple first and then the pair, each
  // ordered by suit, so the three from pack 3 comes last of its group.
  std::vector<int32_t> ids = {Card(kTen, 1), Card(kThree, 2, 3), Card(kThree, 0), Card(kTen, 0),
                              Card(kThree, 1)};
  CandidateList list{};
  ASSERT_EQ(t.FindCardCombinations(0, ids.data(), 5, &list, kCardThreeTwo), 1);
  const std::vector<int32_t> expect = {Card(kThree, 0), Card(kThree, 1), Card(kThree, 2, 3),
                                       Card(kTen, 0), Card(kTen, 1)};
  EXPECT_EQ(Ids(list.units[0]), expect);
  // Slots past the count hold -1.
  EXPECT_EQ(list.units[0].ids[5], -1);
  EXPECT_EQ(list.units[0].mask, kCardThreeTwo);
}

TEST(CardLayer, CatchAllTakesEveryValidCard) {
  WideCardTable t;
  // 70 valid ids are more than one play holds, so the surplus is left out while the first ones
  // keep their places.
  std::vector<int32_t> ids(70);
  for (int i = 0; i < 70; ++i) ids[i] = i;
  CandidateList list{};
  ASSERT_EQ(t.FindCardCombinations(0, ids.data(), 70, &list, kCardAnyCards), 1);
  EXPECT_EQ(list.units[0].type, kCardAnyCards);
  EXPECT_EQ(list.units[0].mask, kCardTopMask);
  EXPECT_EQ(list.units[0].count, kPlayUnitIds);  // never more than a play can hold
  EXPECT_EQ(list.units[0].ids[63], 63);
}

TEST(CardLayer, ClassifiersStopAtAFullList) {
  WideCardTable t;
  std::vector<int32_t> ids = {Card(kFive, 0)};
  CandidateList list{};
  // With a full list nothing can be added, yet the call returns 1: the result says whether there
  // are plays, not how many the list holds.
  list.count = kCandidateMax;
  EXPECT_EQ(t.FindCardCombinations(0, ids.data(), 1, &list, kAllCardTypes | kCardAnyCards), 1);
  EXPECT_EQ(list.count, kCandidateMax);
  // A negative count would index in front of the array; it is left alone and reported as no plays.
  list.count = -3;
  EXPECT_EQ(t.FindCardCombinations(0, ids.data(), 1, &list, kAllCardTypes), 0);
  EXPECT_EQ(list.count, -3);
}

TEST(CardLayer, CanBeatAndPickBestPlay) {
  WideCardTable t;
  // The second argument of Unit is the mask of types the play may answer. A run answers only runs,
  // and the group with its empty mask answers nothing. The jokers beat the bomb although their
  // value is 1 against 20007, so across types the mask can outweigh the value.
  const PlayUnit run = Unit(kCardRunOfFive, kCardRunOfFive, 102, 5);
  const PlayUnit higherRun = Unit(kCardRunOfFive, kCardRunOfFive, 103, 5);
  const PlayUnit bomb = Unit(kCardBomb, kCardBombMask, 20007, 6);
  const PlayUnit group = Unit(kCardLongGroup, 0, 20007, 6);
  const PlayUnit jokers = Unit(kCardFourJokers, kCardTopMask, 1, 4);
  struct Row {
    PlayUnit last, cand;
    int expect;
  } rows[] = {
      {run, higherRun, 1}, {higherRun, run, 0}, {run, run, 0},   {run, bomb, 1},
      {run, group, 0},     {group, bomb, 0},    {bomb, jokers, 1}, {jokers, bomb, 0},
      {NoPlay(), run, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(t.CanBeat(r.last, r.cand), r.expect);

  CandidateList list{};
  EXPECT_EQ(t.PickBestPlay(run, &list), 0);
  list.units[0] = group;
  list.units[1] = higherRun;
  list.units[2] = bomb;
  list.count = 3;
  // Both the higher run and the bomb beat the run, and the bomb is chosen though it comes later.
  // The list shrinks to that one play in slot 0.
  EXPECT_EQ(t.PickBestPlay(run, &list), 1);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.units[0].type, kCardBomb);
  list.units[0] = run;
  list.count = 1;
  // When nothing beats the play, the list is left as it was.
  EXPECT_EQ(t.PickBestPlay(higherRun, &list), 0);
  EXPECT_EQ(list.units[0].value, 102u);
}

// A hand in the form the finders expect: the ids, the count of cards for each value, and the
// number of wild cards. The histogram has to come from the same ids, since the finders use both.
struct Hand {
  std::vector<int32_t> ids;
  int32_t hist[kValueCounters] = {};
  int wild = 0;
  // Counting reads the member ids, because the parameter was emptied by the move. The table does
  // the counting, so its own value and wild-card functions apply.
  Hand(CCardGameTable& t, std::vector<int32_t> cards) : ids(std::move(cards)) {
    t.CountCardValues(ids.data(), static_cast<int>(ids.size()), hist, kValueCounters, &wild);
  }
  int n() const { return static_cast<int>(ids.size()); }
};

TEST(CardLayer, BombFinderTriesTheSmallerSizeFirst) {
  WideCardTable t;
  Hand h(t, {Card(kEight, 0), Card(kEight, 1), Card(kEight, 2), Card(kEight, 3),  // below nines
             Card(kThree, 0), Card(kThree, 1), Card(kThree, 2), Card(kThree, 3), Card(kThree, 0, 1),
             Card(kJack, 0), Card(kJack, 1), Card(kJack, 2), Card(kJack, 3)});
  // The play to beat is four nines, value 8. The eights (7) fall short, so the jacks (10) come
  // first; after them no foursome is higher, and the five threes win with 2 + 10000.
  PlayUnit unit = Unit(kCardBomb, kCardBombMask, V(kNine), 4);
  ASSERT_EQ(t.FindBeatingBomb(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &unit, 0), 1);
  EXPECT_EQ(unit.value, uint32_t(V(kJack)));
  EXPECT_EQ(unit.count, 4);
  ASSERT_EQ(t.FindBeatingBomb(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &unit, 0), 1);
  EXPECT_EQ(unit.value, uint32_t(V(kThree) + 10000));
  EXPECT_EQ(unit.count, 5);
  EXPECT_EQ(t.FindBeatingBomb(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &unit, 0), 0);
  EXPECT_EQ(unit.count, 5);  // unchanged

  // A size outside the bomb's range makes no bomb.
  PlayUnit none = NoPlay();
  // Three cards are below the smallest bomb, and four packs hold only 16 cards of one value, so 17
  // can never be filled.
  EXPECT_EQ(t.FindBeatingBomb(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &none, 3), 0);
  EXPECT_EQ(t.FindBeatingBomb(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &none, 17), 0);
  EXPECT_EQ(none.type, 0u);
}

TEST(CardLayer, FourJokerFinder) {
  WideCardTable t;
  Hand h(t, {Small(0), Big(0), Small(2), Big(3), Card(kFive, 0)});
  PlayUnit unit = NoPlay();
  ASSERT_EQ(t.FindBeatingType80000(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &unit), 1);
  EXPECT_EQ(unit.type, kCardFourJokers);
  EXPECT_EQ(unit.mask, kCardTopMask);
  // The jokers may come from different packs; the small ones are listed first, then the big ones,
  // whatever their order in the hand.
  EXPECT_EQ(Ids(unit), (std::vector<int32_t>{Small(0), Small(2), Big(0), Big(3)}));
  // The unit now holds four jokers itself, and no second set ranks above it.
  EXPECT_EQ(t.FindBeatingType80000(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &unit), 0);
  EXPECT_EQ(t.FindBeatingType80000(h.ids.data(), h.n(), h.hist, 15, 0, &unit), 0);
}

TEST(CardLayer, RunFindersAboveAPlay) {
  WideCardTable t;
  Hand h(t, {Card(kThree, 0), Card(kThree, 1), Card(kFour, 0), Card(kFour, 2), Card(kFive, 0),
             Card(kFive, 3), Card(kSix, 1), Card(kSix, 1, 1), Card(kSeven, 0), Card(kEight, 2)});
  // Value 2002 means two pairs starting at the threes, so the next is 2003 from the fours. The
  // last argument is the number of cards taken at each step.
  PlayUnit pairs = Unit(kCardPairRun, kCardPairRun, 2 + 2000, 4);
  ASSERT_EQ(t.FindBeatingType100(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &pairs, 2), 1);
  EXPECT_EQ(pairs.value, 3u + 2000);
  // The value speaks of two pairs but the count of three, and a play that contradicts itself is
  // not answered.
  PlayUnit wrongCount = Unit(kCardPairRun, kCardPairRun, 2 + 2000, 6);
  EXPECT_EQ(t.FindBeatingType100(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &wrongCount, 2), 0);
  PlayUnit one = NoPlay();
  EXPECT_EQ(t.FindBeatingType100(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &one, 1), 0);

  PlayUnit run = Unit(kCardRunOfFive, kCardRunOfFive, 102, 5);
  ASSERT_EQ(t.FindBeatingType40(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &run, 5), 1);
  EXPECT_EQ(run.value, 103u);
  // One card is taken for each value, the lowest suit and then the lowest pack: the six is the
  // pack 0 card, not its twin from pack 1.
  EXPECT_EQ(Ids(run), (std::vector<int32_t>{Card(kFour, 0), Card(kFive, 0), Card(kSix, 1),
                                            Card(kSeven, 0), Card(kEight, 2)}));
  // A run to beat must have the length asked for; four cards against a length of five finds
  // nothing.
  PlayUnit shortRun = Unit(kCardRunOfFive, kCardRunOfFive, 0, 4);
  EXPECT_EQ(t.FindBeatingType40(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &shortRun, 5), 0);
  PlayUnit other = NoPlay();
  EXPECT_EQ(t.FindBeatingType40(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &other, 6), 0);
}

TEST(CardLayer, SuitedRunFinderIgnoresJokers) {
  WideCardTable t;
  // Jokers have a suit of their own, outside 0..3; they must not be counted.
  Hand h(t, {Small(0), Big(1), Card(kSix, 2), Card(kSeven, 2), Card(kEight, 2), Card(kNine, 2),
             Card(kTen, 2), Small(3), Card(kJack, 2)});
  PlayUnit unit = NoPlay();
  // Suit 2 holds six to jack, which makes two runs: from the six, 5 + 100, and from the seven, 6 +
  // 100. The third search has nothing higher left.
  ASSERT_EQ(t.FindBeatingType4000(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &unit, 5), 1);
  EXPECT_EQ(unit.value, uint32_t(V(kSix) + 100));
  // The mask comes back as 0 here, while the four-joker finder fills its own in.
  EXPECT_EQ(unit.mask, 0u);
  ASSERT_EQ(t.FindBeatingType4000(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &unit, 5), 1);
  EXPECT_EQ(unit.value, uint32_t(V(kSeven) + 100));
  EXPECT_EQ(t.FindBeatingType4000(h.ids.data(), h.n(), h.hist, kValueCounters, 0, &unit, 5), 0);
}

TEST(CardLayer, ScansStopAtTheGivenCount) {
  WideCardTable t;
  const int32_t ids[] = {Card(kThree, 0), Card(kAce, 0), Card(kFour, 1), Card(kFive, 1),
                         Card(kSix, 1),   Card(kSeven, 1), Card(kEight, 1)};
  // The value to beat is 5, a six. With a count of 1 only the three is seen; with 2 the ace, value
  // 13, comes into view.
  PlayUnit single = Unit(kCardSingle, kCardSingle, 5, 1);
  EXPECT_EQ(t.FindBeatingSingle(ids, 1, &single), 0);  // the ace lies past the count
  ASSERT_EQ(t.FindBeatingSingle(ids, 2, &single), 1);
  EXPECT_EQ(single.ids[0], Card(kAce, 0));

  // The histogram claims one card of each of the first 16 values, so only the ids limit the
  // search: four of them stop at the seven, and the fifth completes four to eight.
  int32_t hist[kValueCounters] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  PlayUnit suited = NoPlay();
  EXPECT_EQ(t.FindBeatingType4000(ids + 2, 4, hist, kValueCounters, 0, &suited, 5), 0);
  ASSERT_EQ(t.FindBeatingType4000(ids + 2, 5, hist, kValueCounters, 0, &suited, 5), 1);
  EXPECT_EQ(suited.value, uint32_t(V(kFour) + 100));
}

TEST(CardLayer, FindersRefuseAHistogramTheIdsDoNotHold) {
  WideCardTable t;
  const int32_t ids[] = {Card(kNine, 0)};
  int32_t hist[kValueCounters] = {};
  hist[V(kNine)] = 2;  // claims a pair the ids do not have
  PlayUnit unit = NoPlay();
  // The cards are collected from the ids and not taken on the histogram's word, so a missing one
  // means no play at all, and the unit keeps its old contents.
  EXPECT_EQ(t.FindBeatingPair(ids, 1, hist, kValueCounters, 0, &unit), 0);
  EXPECT_EQ(unit.type, 0u);
  EXPECT_EQ(t.FindBeatingPair(ids, 0, hist, kValueCounters, 0, &unit), 0);
  EXPECT_EQ(t.FindBeatingPair(ids, 1, hist, 0, 0, &unit), 0);
}

TEST(CardLayer, HistogramOperations) {
  WideCardTable t;
  int32_t hist[kValueCounters] = {};
  hist[3] = 1;
  hist[5] = 3;
  hist[9] = 2;
  hist[14] = 1;
  EXPECT_EQ(t.FindLowestOrderAbove(hist, kValueCounters, 3), 5);
  // The limit is an order, but the result is a value: 14 is the small joker, which passes because
  // its order of 21 is above 9. With a limit of 21 nothing is left.
  EXPECT_EQ(t.FindLowestOrderAbove(hist, kValueCounters, 9), 14);  // a joker orders 21
  EXPECT_EQ(t.FindLowestOrderAbove(hist, kValueCounters, 21), -1);
  EXPECT_EQ(t.FindLowestOrderAbove(hist, 40, 0), 3);  // a size past the histogram is held to it
  EXPECT_EQ(t.FindHighestValueWithWild(hist, kValueCounters, 2, 0), 9);
  // One card plus one wild card meets the need of two, so value 14 now qualifies where 9 was the
  // highest before.
  EXPECT_EQ(t.FindHighestValueWithWild(hist, kValueCounters, 2, 1), 14);
  // Value 5 has enough cards but must be strictly above the limit of 5, so 9 is next.
  EXPECT_EQ(t.FindLowestValueAbove(hist, kValueCounters, 2, 0, 5), 9);
  EXPECT_EQ(t.FindLowestValueAbove(hist, kValueCounters, 3, 0, 0), 5);
  // Three cards and two wild ones make five, which adds one size step to the value: 5 + 10000.
  EXPECT_EQ(t.FindLowestValueAbove(hist, kValueCounters, 5, 2, 10004), 5);  // 10005 > 10004
  EXPECT_EQ(t.FindLowestValueAbove(hist, kValueCounters, 5, 2, 10005), -1);
  int a = -1, b = -1;
  ASSERT_EQ(t.FindValuePairAbove(hist, kValueCounters, 3, 2, 0, 0, &a, &b), 1);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 9);
  // The search takes the triple out of the histogram while it looks for a pair, and has to put it
  // back for the caller.
  EXPECT_EQ(hist[5], 3);  // restored
  // The only triple with a pair is worth 5 * 10000 + 9 = 50009, which does not exceed the limit.
  EXPECT_EQ(t.FindValuePairAbove(hist, kValueCounters, 3, 2, 0, 50009, &a, &b), 0);
  int wild = 1;
  // Unlike the Find functions, this one spends what it uses: the joker's counter and the wild card
  // both drop to 0.
  EXPECT_EQ(t.TakeHighestValueWithWild(hist, kValueCounters, 2, &wild), 14);
  EXPECT_EQ(hist[14], 0);
  EXPECT_EQ(wild, 0);
  EXPECT_EQ(t.SumWildCounts(hist, kValueCounters, -1), 0);
}

TEST(CardLayer, TakeCardsOfValueAppendsSortedBySuit) {
  WideCardTable t;
  int32_t source[] = {Card(kFive, 2, 1), Card(kFive, 0), Card(kSix, 0), Card(kFive, 2)};
  int32_t target[6] = {Card(kAce, 0), -1, -1, -1, -1, -1};
  // The last argument is the suit, and -1 means any. Both fives of suit 2 go behind the ace, pack
  // 0 first although it stands last in the source. Taken cards leave -1 in the source, and the
  // five of suit 0 stays.
  EXPECT_EQ(t.TakeCardsOfValue(target, 6, source, 4, V(kFive), 2, 2), 2);
  EXPECT_EQ(target[1], Card(kFive, 2));
  EXPECT_EQ(target[2], Card(kFive, 2, 1));
  EXPECT_EQ(source[0], -1);
  EXPECT_EQ(source[1], Card(kFive, 0));
  EXPECT_EQ(t.TakeCardsOfValue(target, 3, source, 4, V(kFive), 2, -1), 0);  // target full
}

// Makes one id wild, the big joker of pack 2. The 1 passed to the base is the option bit that
// turns wild cards on; overriding IsWildCard alone would not be enough.
struct WildTable : WideCardTable {
  WildTable() : WideCardTable(1) {}
  int IsWildCard(int32_t id) override { return id == Big(2) ? 1 : 0; }
};

TEST(CardLayer, WildCardsMakeUpAShortfall) {
  WildTable t;
  int32_t hist[kValueCounters] = {};
  int wild = -1;
  // An empty hand still writes wild, which is why it starts at -1.
  EXPECT_EQ(t.CountCardValues(nullptr, 0, hist, kValueCounters, &wild), 0);
  EXPECT_EQ(wild, 0);
  const int32_t only[] = {Big(2)};
  EXPECT_EQ(t.CountCardValues(only, 1, hist, kValueCounters, &wild), 1);
  EXPECT_EQ(wild, 0);  // nothing but wild cards: counted as themselves
  EXPECT_EQ(hist[15], 1);

  // The joker stands in for a second five, so the reading carries the five's value with a count of
  // 2.
  EXPECT_EQ(Classify(t, {Card(kFive, 0), Big(2)}, kAllCardTypes),
            (std::vector<Reading>{{kCardPair, V(kFive), 2}}));
  WideCardTable plain;  // without the option bit the wild card is a big joker
  EXPECT_EQ(Classify(plain, {Card(kFive, 0), Big(2)}, kAllCardTypes), std::vector<Reading>{});
}

// A card table whose cards sit in records the test sets up.
struct HandTable : FourChairCardTable {
  HandTable() {
    // The chair follows from the face alone, so both copies of a card sit in the same hand: ids 1
    // and 55 go to chair 1 and can form a pair.
    for (int id = 0; id < 108; ++id) cards[id] = CardRecord{id, 0, 0, 0, kCardInHand, id % 54 % 4, 0, 0};
  }
  // Hands the table the test's own records, so changing cards[...] in a test changes what the
  // rules see. Ids outside the two packs have no record.
  CardRecord* FindCardRecord(int32_t id) override {
    return id >= 0 && id < 108 ? &cards[id] : nullptr;
  }
  CardRecord cards[108];
};

// Claims a type, a count and the ids but leaves the value at 0; the check accepts such a throw, so
// it does not depend on the claimed value.
ThrowRecord Throw(int chair, uint32_t type, std::vector<int32_t> ids) {
  ThrowRecord r{};
  r.chair = chair;
  r.play = Unit(type, 0, 0, static_cast<int>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) r.play.ids[i] = ids[i];
  return r;
}

TEST(CardLayer, GenericThrowCheck) {
  HandTable t;
  // 0x101 is the state BeginPlay produces; with 0x1 alone, as further down, a throw is refused.
  t.SetState(0x101);
  t.SetCurrentChair(1);
  // Chair 1 holds the faces 1, 5, 9, ... of both packs.
  struct Row {
    const char* what;
    ThrowRecord r;
    int expect;
  } rows[] = {
      {"a pair from the hand", Throw(1, kCardPair, {1, 55}), 1},
      {"not the current chair", Throw(2, kCardSingle, {2}), 0},
      {"a card of another chair", Throw(1, kCardSingle, {2}), 0},
      {"the same id twice", Throw(1, kCardPair, {1, 1}), 0},
      {"not of the claimed type", Throw(1, kCardPair, {1, 5}), 0},
      {"count larger than the cards", Throw(1, kCardSingle, {1}), 0},
      {"chair outside the table", Throw(9, kCardSingle, {1}), 0},
  };
  // Throw takes the count from the ids, so the mismatch is made by hand: one id, count two. The
  // index is tied to the row's position and must move with it.
  rows[5].r.play.count = 2;
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(t.OnThrow(&row.r), row.expect);
  }
  ThrowRecord ok = Throw(1, kCardSingle, {5});
  t.SetState(0x1);
  EXPECT_EQ(t.OnThrow(&ok), 0);  // cards are not being played
  // ApplyPlay puts the state back to 0x101, which is why the same throw is accepted right after
  // it.
  EXPECT_EQ(t.ApplyPlay(&ok), 0);
  EXPECT_EQ(t.GetState(), 0x101);
  EXPECT_EQ(t.OnThrow(&ok), 1);

  PassRecord pass{};
  pass.chair = 1;
  EXPECT_EQ(t.IsThrowAllowed(&pass), 1);
  pass.chair = 0;
  EXPECT_EQ(t.IsThrowAllowed(&pass), 0);

  const int32_t withGaps[] = {-1, 1, -1, 5};
  // Entries of -1 are gaps and are passed over, and an empty list holds no card that could be
  // missing.
  EXPECT_EQ(t.AreCardsInHand(1, withGaps, 4), 1);
  EXPECT_EQ(t.AreCardsInHand(1, nullptr, 0), 1);
  t.cards[5].state = kCardOnTable;
  EXPECT_EQ(t.AreCardsInHand(1, withGaps, 4), 0);
  EXPECT_EQ(t.AreIdsDistinct(withGaps, 2), 1);
  // Here gaps do count: the first three entries contain -1 twice, which makes them not distinct.
  EXPECT_EQ(t.AreIdsDistinct(withGaps, 3), 0);
  struct IdsCase {
    const char* name;
    std::vector<int32_t> ids;
    int distinct;
  };
  std::vector<int32_t> hand;
  // Gives 0, 4, ... 104, that is 27 different ids, all below 108.
  for (int32_t id = 0; id < 27; ++id) hand.push_back(id * 4);
  std::vector<int32_t> hand_twice = hand;
  hand_twice.back() = hand.front();
  const IdsCase cases[] = {
      {"a whole hand", hand, 1},
      {"a hand whose last card is its first", hand_twice, 0},
      {"the last and the first card id", {0, 107, 0}, 0},
      {"no cards of different values", {-1, 200, 108, 0}, 1},
      {"no card twice among cards", {3, 500, 4, 500}, 0},
  };
  for (const IdsCase& c : cases)
    EXPECT_EQ(t.AreIdsDistinct(c.ids.data(), static_cast<int>(c.ids.size())), c.distinct) << c.name;
}

BidRecord Bid(int chair, int pass, int amount) { return BidRecord{0, 0, 0, chair, pass, amount}; }

TEST(CardLayer, AscendingBidding) {
  FourChairCardTable t;
  t.SetCurrentChair(0);
  int finished = 0;
  BidRecord low = Bid(0, 0, 300);
  EXPECT_EQ(t.OnBid(&low, &finished), 1);
  EXPECT_EQ(finished, 0);
  // The turn goes downwards round the table, so chair 3 follows chair 0.
  EXPECT_EQ(t.GetCurrentChair(), 3);
  EXPECT_EQ(t.GetBidCount(), 1);
  // Entries are numbered from 1, and word 2 of an entry is the amount.
  EXPECT_EQ(t.GetBidEntry(1)[2], 300);
  BidRecord top = Bid(3, 0, 400);
  EXPECT_EQ(t.OnBid(&top, &finished), 1);
  // Two bids are enough: 400 is the limit and closes the bidding without hearing the other chairs,
  // and its bidder becomes the start chair.
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(t.GetCurrentBid(), 400);
  EXPECT_EQ(t.GetStoredStartChair(), 3);

  // The state is set by hand to show the change: the bidding flag goes, the cards-played flag
  // comes, and the start chair stored by the top bid gets the turn.
  t.SetState(kStateBidding | kStatePlaying);
  EXPECT_EQ(t.EndBidding(), 1);
  EXPECT_EQ(t.GetState(), kStatePlaying | kStateCardsPlayed);
  EXPECT_EQ(t.GetCurrentChair(), 3);
}

TEST(CardLayer, RoundOfBidsEnds) {
  struct Row {
    const char* what;
    // 0x100000 closes the bidding after one bid or pass from each of the four chairs, and 0x200000
    // makes lower bids win, so 0x300000 is a single descending round. Without the first bit only
    // reaching the limit ends it, as the bid of 0 does in the last row.
    int32_t options;
    std::vector<BidRecord> bids;
    int32_t bid, start;
  } rows[] = {
      {"four passes return to the default bid", 0x100000,
       {Bid(0, 1, 0), Bid(3, 1, 0), Bid(2, 1, 0), Bid(1, 1, 0)}, 100, 0},
      {"the highest bid wins, ties to the later", 0x100000,
       {Bid(0, 0, 150), Bid(3, 0, 200), Bid(2, 1, 0), Bid(1, 0, 200)}, 200, 1},
      {"descending: the lowest wins", 0x300000,
       {Bid(0, 0, 90), Bid(3, 0, 60), Bid(2, 0, 80), Bid(1, 1, 0)}, 60, 3},
      {"descending: the limit ends at once", 0x200000, {Bid(0, 0, 50), Bid(3, 0, 0)}, 0, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FourChairCardTable t(r.options);
    t.SetCurrentChair(0);
    int finished = 0;
    for (size_t i = 0; i < r.bids.size(); ++i) {
      // Checked before each bid, so bidding that ends too early fails here and not only in the
      // final result.
      EXPECT_EQ(finished, 0);
      t.OnBid(&r.bids[i], &finished);
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(t.GetCurrentBid(), r.bid);
    EXPECT_EQ(t.GetStoredStartChair(), r.start);
  }
}

TEST(CardLayer, BidListHoldsThirtyTwoEntries) {
  FourChairCardTable t;
  t.SetCurrentChair(0);
  int finished = 0;
  for (int i = 0; i < 40; ++i) {
    // Chairs come as 0, 1, 2, 3, against the turn order, and are accepted all the same: OnBid
    // wants an existing chair, not the current one. The amounts stay below 400, so the limit never
    // ends the loop.
    BidRecord b = Bid(i % 4, 0, 100 + i);
    EXPECT_EQ(t.OnBid(&b, &finished), 1);
  }
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(t.GetBidCount(), CCardGameTable::kBidEntries);
  // The list keeps the oldest entries. The 32nd bid was 100 + 31 = 131, and the eight after it are
  // accepted but not stored.
  EXPECT_EQ(t.GetBidEntry(32)[2], 131);
  EXPECT_EQ(t.GetBidEntry(33), nullptr);
  BidRecord stray = Bid(4, 0, 400);
  EXPECT_EQ(t.OnBid(&stray, &finished), 0);
  EXPECT_EQ(t.OnBid(nullptr, &finished), 0);
  EXPECT_EQ(finished, 0);
}

TEST(CardLayer, ChairQueriesOnTheWideTable) {
  WideCardTable t;
  EXPECT_EQ(t.GetChairCount(), 8);
  // Partners sit two seats back, counted round the table: 0 - 2 is 6 of eight, 1 - 2 is 7 of
  // eight, and with four chairs 1 - 2 is 3.
  EXPECT_EQ(t.GetPartnerChair(0), 6);
  EXPECT_EQ(t.GetPartnerChair(1), 7);
  FourChairCardTable four;
  EXPECT_EQ(four.GetPartnerChair(1), 3);
  EXPECT_EQ(t.CountChairCards(7), 0);
  EXPECT_EQ(t.CountChairCards(8), 0);
  EXPECT_EQ(t.CountChairCards(-1), 0);
  // Four packs of 54 give ids 0 to 215, so 216 and -1 are not counted.
  EXPECT_EQ(t.CountValidCards(std::vector<int32_t>{0, 107, 215, 216, -1}.data(), 5), 3);
}

TEST(CardLayer, StartChairPlayAndMessages) {
  struct Fixed : RulesRandom {
    void Seed(uint32_t) override {}
    // A draw of 7 among four chairs is 7 % 4 = 3, the start chair expected below.
    int32_t Next() override { return 7; }
  } fixed;
  SetRulesRandom(&fixed);
  FourChairCardTable t;
  EXPECT_EQ(t.GetStartChair(), 3);  // the first game draws
  int32_t block[kTableInfoWords] = {};
  block[30] = 4;
  t.SetTableInfo(block, sizeof block);
  t.SetStartChair(1);
  // With word 30 of the table info set, the stored chair is returned; another draw would have
  // given 3 again.
  EXPECT_EQ(t.GetStartChair(), 1);
  EXPECT_EQ(t.GetLeadChair(nullptr, 0), 1);
  // The generator is a local object, so it is uninstalled before it goes out of scope and leaves a
  // dangling pointer behind.
  SetRulesRandom(nullptr);

  t.SetState(0x2);
  EXPECT_EQ(t.BeginPlay(), 0x101);
  EXPECT_EQ(t.EndPlay(), 0);
  t.SetPlayState(0);
  // Neither EndPlay nor SetPlayState(0) changed the state that BeginPlay set.
  EXPECT_EQ(t.GetState(), 0x101);

  // Accepted ids have refused neighbours on both sides, and 19840333 and 19840334 lie between two
  // accepted ones, so a plain range check would not pass.
  for (int32_t id : {19840324, 19840332, 19840335, 19840337}) EXPECT_EQ(t.IsGameMessageId(id), 1);
  for (int32_t id : {19840323, 19840333, 19840334, 19840338, 19840340})
    EXPECT_EQ(t.IsGameMessageId(id), 0);

  EXPECT_EQ(t.GetTableInfoSize(), 1096);
  EXPECT_EQ(t.GetPlayInfoSize(), 456);
  uint8_t state[64];
  // A nonzero fill, so the 0 in the last byte proves FillState wrote to the end of the size it was
  // given.
  std::memset(state, 0x77, sizeof state);
  EXPECT_EQ(t.FillState(state, sizeof state), 1);
  EXPECT_EQ(state[63], 0);
}

}  // namespace
