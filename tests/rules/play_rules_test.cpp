// Reading cards as plays, the finders, comparison and the choice of plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rules/game_table.h"
#include "rules_fixtures.h"

namespace {
using namespace rules_test;

// Holds what a unit claims without its card ids, so that expected readings can be written as short
// literals and whole lists compared with one equality.
struct Reading {
  uint32_t type, mask, value;
  int count;
  bool operator==(const Reading&) const = default;
};

// The test framework prints readings with this when a comparison fails. The switch back to decimal
// is needed because the stream stays in hexadecimal, which would garble the value and the count.
std::ostream& operator<<(std::ostream& os, const Reading& r) {
  return os << "{" << r.type << ", 0x" << std::hex << r.mask << std::dec << ", " << r.value
            << ", " << r.count << "}";
}

std::vector<Reading> Readings(const CandidateList& list) {
  std::vector<Reading> out;
  // Slots from count onwards are not looked at, and the order of the list is kept, so a test also
  // fixes the order in which readings are added.
  for (int i = 0; i < list.count; ++i)
    out.push_back({list.units[i].type, list.units[i].mask, list.units[i].value, list.units[i].count});
  return out;
}

// Three pairs from three to five. Bombs are read only when there is a play on the table, and a
// pair run is a type their mask lets them beat, so the bomb tests use this one.
const PlayUnit kPairRunOnTable = Unit(kPlayPairRun, kBeatPairRun, 2, 6);

struct ClassifyCase {
  std::string name;
  std::vector<int32_t> ids;
  PlayUnit last;
  std::vector<Reading> expected;
};

TEST(PlayRules, ClassifiesExactlyTheGivenCards) {
  // Orders run from 2 for a three up to 13 for an ace; the level card has 20 and the jokers 21 and
  // 22. A group is worth 100 times its size plus its order, so three kings give 312. A bomb puts
  // its higher part times 10000 before the lower one: four fives and three nines give 404 and 308,
  // together 4040308.
  const int32_t nine = OrderOf(kNine), jack = OrderOf(kJack);
  const std::vector<ClassifyCase> cases = {
      {"single ace", {Card(kAce, 2)}, NoPlay(), {{1, 0x1, 13, 1}}},
      {"single two is the level card", {Card(kTwo, 0)}, NoPlay(), {{1, 0x1, 20, 1}}},
      {"pair of sevens", {Card(kSeven, 0), Card(kSeven, 3, 1)}, NoPlay(), {{2, 0x2, 6, 2}}},
      {"two different cards", {Card(kSeven, 0), Card(kEight, 0)}, NoPlay(), {}},
      {"three four five", {Card(kThree, 0), Card(kFour, 1), Card(kFive, 2)}, NoPlay(),
       {{4, 0x4, 2, 3}}},
      {"run of twelve",
       {Card(kThree, 0), Card(kFour, 0), Card(kFive, 1), Card(kSix, 0), Card(kSeven, 0),
        Card(kEight, 0), Card(kNine, 0), Card(kTen, 1), Card(kJack, 0), Card(kQueen, 0),
        Card(kKing, 1), Card(kAce, 0)},
       NoPlay(),
       {{4, 0x4, 2, 12}}},
      {"run through the two", {Card(kKing, 0), Card(kAce, 0), Card(kTwo, 0)}, NoPlay(), {}},
      {"run through a joker", {Card(kQueen, 0), Card(kKing, 0), Card(kAce, 0), kSmallJoker},
       NoPlay(), {}},
      {"run with a gap", {Card(kThree, 0), Card(kFour, 0), Card(kSix, 0)}, NoPlay(), {}},
      {"pair run of three",
       {Card(kThree, 0), Card(kThree, 1), Card(kFour, 0), Card(kFour, 2), Card(kFive, 0),
        Card(kFive, 3)},
       NoPlay(),
       {{8, 0x8, 2, 6}}},
      {"pairs of uneven length",
       {Card(kThree, 0), Card(kThree, 1), Card(kFour, 0), Card(kFour, 2), Card(kFive, 0)},
       NoPlay(), {}},
      {"three kings", {Card(kKing, 0), Card(kKing, 1), Card(kKing, 2)}, NoPlay(),
       {{32, 0x27, 312, 3}}},
      {"four nines", {Card(kNine, 0), Card(kNine, 1), Card(kNine, 2), Card(kNine, 3)}, NoPlay(),
       {{32, 0x27, 408, 4}}},
      {"two big jokers", {kBigJoker, kBigJoker + 54}, NoPlay(),
       {{2, 0x2, 22, 2}, {128, 0xff, 22, 2}}},
      {"two small jokers", {kSmallJoker, kSmallJoker + 54}, NoPlay(),
       {{2, 0x2, 21, 2}, {128, 0xff, 21, 2}}},
      {"mixed jokers", {kSmallJoker, kBigJoker}, NoPlay(), {}},
      {"mixed 510K", {Card(kFive, 0), Card(kTen, 0), Card(kKing, 1)}, NoPlay(),
       {{64, 0x3f, 10000, 3}}},
      {"510K of suit 2", {Card(kFive, 2), Card(kTen, 2), Card(kKing, 2, 1)}, NoPlay(),
       {{256, 0x1ff, 10004, 3}}},
      {"510K of suit 1", {Card(kKing, 1), Card(kTen, 1), Card(kFive, 1)}, NoPlay(),
       {{256, 0x1ff, 10001, 3}}},
      {"510K of suit 3", {Card(kFive, 3), Card(kTen, 3), Card(kKing, 3)}, NoPlay(),
       {{256, 0x1ff, 10002, 3}}},
      {"510K of suit 0", {Card(kFive, 0), Card(kTen, 0), Card(kKing, 0)}, NoPlay(),
       {{256, 0x1ff, 10003, 3}}},
      {"four fives and three nines with no play on the table",
       {Card(kFive, 0), Card(kFive, 1), Card(kFive, 2), Card(kFive, 3), Card(kNine, 0),
        Card(kNine, 1), Card(kNine, 2)},
       NoPlay(), {}},
      {"four fives and three nines on a pair run",
       {Card(kFive, 0), Card(kFive, 1), Card(kFive, 2), Card(kFive, 3), Card(kNine, 0),
        Card(kNine, 1), Card(kNine, 2)},
       kPairRunOnTable,
       {{16, 0x18, 4040308, 7}}},
      {"six jacks alone", {Card(kJack, 0), Card(kJack, 1), Card(kJack, 2), Card(kJack, 3),
                           Card(kJack, 0, 1), Card(kJack, 1, 1)},
       NoPlay(),
       {{32, 0x27, 600u + jack, 6}}},
      {"six jacks on a pair run",
       {Card(kJack, 0), Card(kJack, 1), Card(kJack, 2), Card(kJack, 3), Card(kJack, 0, 1),
        Card(kJack, 1, 1)},
       kPairRunOnTable,
       {{32, 0x27, 600u + jack, 6}, {16, 0x18, (300u + jack) * 10000 + 300 + jack, 6}}},
      {"eight nines split two ways",
       {Card(kNine, 0), Card(kNine, 1), Card(kNine, 2), Card(kNine, 3), Card(kNine, 0, 1),
        Card(kNine, 1, 1), Card(kNine, 2, 1), Card(kNine, 3, 1)},
       kPairRunOnTable,
       {{32, 0x27, 800u + nine, 8}, {16, 0x18, 43, 8}}},
      {"empty slots and foreign ids are not cards", {-1, Card(kThree, 0), 200, -1}, NoPlay(),
       {{1, 0x1, 2, 1}}},
      {"nothing", {}, NoPlay(), {}},
  };
  for (const ClassifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameTable game;
    CandidateList list{};
    // The given cards must form one play together; a play hidden among them does not count. That
    // is why a pair of fours inside five cards brings no reading. Some cards can be read two ways,
    // and then both readings are listed: two big jokers are a pair and a joker pair.
    const int found = game.FindHintPlays(0, c.ids.data(), static_cast<int>(c.ids.size()), &list,
                                         c.last, kPlayAllTypes);
    EXPECT_EQ(found, c.expected.empty() ? 0 : 1);
    EXPECT_EQ(Readings(list), c.expected);
  }
}

TEST(PlayRules, ReadingsCarryTheirCards) {
  GameTable game;
  CandidateList list{};
  const int32_t ids[] = {Card(kFive, 0), Card(kFive, 1), Card(kNine, 2), Card(kFive, 2),
                         Card(kNine, 0), Card(kFive, 3), Card(kNine, 1)};
  // With the mask narrowed to bombs, the first unit of the list has to be the bomb.
  ASSERT_EQ(game.FindHintPlays(0, ids, 7, &list, kPairRunOnTable, kPlayBomb), 1);
  // The lower part (three nines, 308) first, each part sorted by id.
  EXPECT_EQ(Ids(list.units[0]), (std::vector<int32_t>{Card(kNine, 0), Card(kNine, 1),
                                                      Card(kNine, 2), Card(kFive, 0),
                                                      Card(kFive, 1), Card(kFive, 2),
                                                      Card(kFive, 3)}));
  // The place behind the seventh card holds -1, which is how a reader of the ids finds their end.
  EXPECT_EQ(list.units[0].ids[7], -1);

  CandidateList mixed{};
  // The cards are given from king down to five and must come back as five, ten, king, so this
  // reading has a fixed order of its own and is not sorted by id.
  const int32_t k510[] = {Card(kKing, 1), Card(kTen, 0), Card(kFive, 0)};
  ASSERT_EQ(game.FindHintPlays(0, k510, 3, &mixed, NoPlay(), kPlayMixed510K), 1);
  EXPECT_EQ(Ids(mixed.units[0]), (std::vector<int32_t>{Card(kFive, 0), Card(kTen, 0), Card(kKing, 1)}));
}

TEST(PlayRules, TheMaskLimitsTheTypes) {
  GameTable game;
  CandidateList list{};
  const int32_t jokers[] = {kBigJoker, kBigJoker + 54};
  // The same two cards also read as a plain pair, and the mask alone keeps that reading out.
  ASSERT_EQ(game.FindHintPlays(0, jokers, 2, &list, NoPlay(), kPlayJokerPair), 1);
  EXPECT_EQ(Readings(list), (std::vector<Reading>{{128, 0xff, 22, 2}}));
  CandidateList none{};
  EXPECT_EQ(game.FindHintPlays(0, jokers, 2, &none, NoPlay(), kPlaySingle | kPlayGroup), 0);
}

TEST(PlayRules, AFullListTakesNoMoreReadings) {
  GameTable game;
  const int32_t jokers[] = {kBigJoker, kBigJoker + 54};
  CandidateList full{};
  // The count comes from the caller and is used as the place to write at, so both a full list and
  // a negative count must be turned down before anything is written.
  full.count = kCandidateMax;
  EXPECT_EQ(game.ClassifyPair(jokers, 2, 2, &full), 0);
  EXPECT_EQ(full.count, kCandidateMax);
  CandidateList broken{};
  broken.count = -3;
  EXPECT_EQ(game.ClassifyPair(jokers, 2, 2, &broken), 0);

  CandidateList four{};
  // The search adds behind what the list already holds and does not clear it first. With four
  // entries there is room for one more, and the pair, which is read before the joker pair, takes
  // it. The result is still 1 because a reading was added.
  four.count = 4;
  EXPECT_EQ(game.FindHintPlays(0, jokers, 2, &four, NoPlay(), kPlayAllTypes), 1);
  EXPECT_EQ(four.count, 5);  // the pair fits, the joker pair does not
  EXPECT_EQ(four.units[4].type, kPlayPair);
}

struct BeatCase {
  const char* name;
  PlayUnit last, candidate;
  int expected;
};

// The mask of a play has one bit for each type it may be played on. A group has 0x27, the bits 1,
// 2, 4 and 32, so it beats singles, pairs, single runs and lower groups but no pair run (8) and no
// bomb (16). A mixed 510K has 0x3f, which lacks its own bit 64, so it can never beat another of
// its kind.
TEST(PlayRules, CanBeatMatrix) {
  const PlayUnit single5 = Unit(1, 0x1, 5, 1), single6 = Unit(1, 0x1, 6, 1);
  const PlayUnit pair5 = Unit(2, 0x2, 5, 2), pairAces = Unit(2, 0x2, 13, 2);
  const PlayUnit run3at2 = Unit(4, 0x4, 2, 3), run3at3 = Unit(4, 0x4, 3, 3),
                 run4at2 = Unit(4, 0x4, 2, 4);
  const PlayUnit pairRun3at9 = Unit(8, 0x8, 9, 6), pairRun4at2 = Unit(8, 0x8, 2, 8),
                 pairRun3at2 = Unit(8, 0x8, 2, 6);
  // Each of these is a whole number above the first bomb except the last one. Comparing numbers is
  // not enough: 5050307 is larger than 4040308, but its lower part 307 is below 308, so it loses.
  // A lower part that is merely equal loses as well.
  const PlayUnit bomb = Unit(16, 0x18, 4040308, 7), bombHigher = Unit(16, 0x18, 4050309, 8),
                 bombLowPartBelow = Unit(16, 0x18, 5050307, 10),
                 bombLowPartEqual = Unit(16, 0x18, 5050308, 10), bombSplit = Unit(16, 0x18, 43, 8);
  const PlayUnit group312 = Unit(32, 0x27, 312, 3), group402 = Unit(32, 0x27, 402, 4);
  const PlayUnit mixed = Unit(64, 0x3f, 10000, 3);
  const PlayUnit jokers21 = Unit(128, 0xff, 21, 2), jokers22 = Unit(128, 0xff, 22, 2);
  const PlayUnit suit1 = Unit(256, 0x1ff, 10001, 3), suit2 = Unit(256, 0x1ff, 10004, 3);

  const BeatCase cases[] = {
      {"higher single", single5, single6, 1},
      {"equal single", single5, single5, 0},
      {"single on a pair", pair5, single6, 0},
      {"three kings on a pair of aces", pairAces, group312, 1},
      {"group on a single run", run3at2, group312, 1},
      {"run of the same length starting higher", run3at2, run3at3, 1},
      {"run of another length", run3at2, run4at2, 0},
      {"short pair run however high", pairRun4at2, pairRun3at9, 0},
      {"pair run of the same length", pairRun3at2, pairRun3at9, 1},
      {"bomb on a pair run", pairRun4at2, bomb, 1},
      {"bomb on a single", single5, bomb, 0},
      {"bomb on a pair", pair5, bomb, 0},
      {"bomb on a group", group312, bomb, 0},
      {"bomb on a single run", run3at2, bomb, 0},
      {"bomb higher in both parts", bomb, bombHigher, 1},
      {"bomb higher whole but lower part below", bomb, bombLowPartBelow, 0},
      {"bomb higher whole but lower part equal", bomb, bombLowPartEqual, 0},
      {"split-signal bomb on a bomb", bomb, bombSplit, 0},
      {"four of a kind on three", group312, group402, 1},
      {"three on four of a kind", group402, group312, 0},
      {"mixed 510K on a group", group402, mixed, 1},
      {"mixed 510K on mixed 510K", mixed, mixed, 0},
      {"mixed 510K on a bomb", bomb, mixed, 1},
      {"bomb on mixed 510K", mixed, bomb, 0},
      {"joker pair on a bomb", bomb, jokers21, 1},
      {"joker pair on mixed 510K", mixed, jokers21, 1},
      {"big jokers on small jokers", jokers21, jokers22, 1},
      {"small jokers on big jokers", jokers22, jokers21, 0},
      {"same-suit 510K on big jokers", jokers22, suit1, 1},
      {"higher same-suit 510K", suit1, suit2, 1},
      {"lower same-suit 510K", suit2, suit1, 0},
      {"anything on no play", NoPlay(), single6, 0},
  };
  GameTable game;
  // The play on the table is the first argument and the challenger the second. With no play on the
  // table the answer is 0, so a lead has to be allowed by the caller and not by CanBeat.
  for (const BeatCase& c : cases) EXPECT_EQ(game.CanBeat(c.last, c.candidate), c.expected) << c.name;
}

std::vector<int32_t> OfOrder(int rank, int copies) {
  std::vector<int32_t> ids;
  // The first four copies take the four suits of pack 0 and the next four those of pack 1. Eight
  // is therefore the most that gives real cards.
  for (int i = 0; i < copies; ++i) ids.push_back(Card(rank, i % 4, i / 4));
  return ids;
}

std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
  std::vector<int32_t> out;
  // The parts are joined in the order given and nothing is sorted, so a case can put the higher
  // group first and show that the finder still places the lower part first.
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// When found is 0 the value and count are not used; the check is then that the play to beat was
// left as it was.
struct BombCase {
  const char* name;
  std::vector<int32_t> ids;
  PlayUnit last;
  int found;
  uint32_t value;
  int count;
};

TEST(PlayRules, BombSearch) {
  const uint32_t three = OrderOf(kThree), five = OrderOf(kFive), nine = OrderOf(kNine),
                 jack = OrderOf(kJack);
  // Eight jacks split as 5 and 3 or as 4 and 4, and while both are possible the value is 43.
  // Against 310 and 310 the first split drops out, since its lower part is 310 again and must be
  // higher. What remains is 410 and 410, so the value becomes 4100410.
  const BombCase cases[] = {
      {"no play on the table", Join({OfOrder(kFive, 4), OfOrder(kNine, 3)}), NoPlay(), 0, 0, 0},
      {"two groups, lower part first",
       Join({OfOrder(kFive, 4), OfOrder(kNine, 3)}), kPairRunOnTable, 1, 4040308, 7},
      {"two groups of three against a single", Join({OfOrder(kThree, 3), OfOrder(kNine, 3)}),
       Unit(1, 1, 5, 1), 1, (300 + nine) * 10000 + 300 + three, 6},
      {"the lower part must beat the lower part",
       Join({OfOrder(kThree, 3), OfOrder(kNine, 3), OfOrder(kFive, 4)}),
       Unit(16, 0x18, (300 + nine) * 10000 + 300 + three, 6), 1,
       (400 + five) * 10000 + 300 + nine, 7},
      {"nothing above the last bomb",
       Join({OfOrder(kThree, 3), OfOrder(kNine, 3), OfOrder(kFive, 4)}),
       Unit(16, 0x18, (400 + five) * 10000 + 300 + nine, 7), 0, 0, 0},
      {"six of one order", OfOrder(kJack, 6), kPairRunOnTable, 1,
       (300 + jack) * 10000 + 300 + jack, 6},
      {"seven of one order", OfOrder(kJack, 7), kPairRunOnTable, 1,
       (400 + jack) * 10000 + 300 + jack, 7},
      {"eight of one order, both splits", OfOrder(kJack, 8), kPairRunOnTable, 1, 43, 8},
      {"eight of one order, one split above the last", OfOrder(kJack, 8),
       Unit(16, 0x18, (300 + jack) * 10000 + 300 + jack, 6), 1, (400 + jack) * 10000 + 400 + jack,
       8},
      {"six twos, the level card", OfOrder(kTwo, 6), kPairRunOnTable, 1, 3200320, 6},
      {"five of one order is no bomb", OfOrder(kJack, 5), kPairRunOnTable, 0, 0, 0},
      {"a six-group beside a triple reads as two groups",
       Join({OfOrder(kFive, 6), OfOrder(kNine, 3)}), kPairRunOnTable, 1,
       (600 + five) * 10000 + 300 + nine, 9},
  };
  for (const BombCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameTable game;
    int32_t hist[kOrderCounters] = {};
    const int n = static_cast<int>(c.ids.size());
    // The finder relies on these counts to see which groups exist, so they have to be made from
    // the same ids and at the same level.
    game.CountCardOrders(c.ids.data(), n, hist, kOrderCounters);
    // The unit goes in as the play to beat and comes out as the play found, so a copy is passed to
    // keep the case intact.
    PlayUnit unit = c.last;
    ASSERT_EQ(game.FindBombAbove(c.ids.data(), n, hist, kOrderCounters, &unit), c.found);
    if (!c.found) {
      EXPECT_EQ(unit.type, c.last.type);
      EXPECT_EQ(unit.value, c.last.value);
      continue;
    }
    EXPECT_EQ(unit.type, kPlayBomb);
    EXPECT_EQ(unit.mask, 0x18u);
    EXPECT_EQ(unit.value, c.value);
    EXPECT_EQ(unit.count, c.count);
  }
}

// One hand of 27 for every finder.
class FixtureHand : public testing::Test {
 protected:
  // The hand has gaps on purpose: one six, one seven and one nine break the pair runs, the eights
  // are a triple, the kings are four, and only suit 3 has a five, a ten and a king. Changing a
  // card here moves the expected values in each test below.
  const std::vector<int32_t> hand = {
      Card(kThree, 0), Card(kThree, 1), Card(kFour, 0),  Card(kFour, 2),     Card(kFive, 3),
      Card(kFive, 0),  Card(kSix, 1),   Card(kSeven, 2), Card(kEight, 0),    Card(kEight, 1),
      Card(kEight, 2), Card(kNine, 2),  Card(kTen, 3),   Card(kTen, 1),      Card(kJack, 0),
      Card(kJack, 1),  Card(kQueen, 2), Card(kQueen, 3), Card(kKing, 3),     Card(kKing, 0),
      Card(kKing, 1),  Card(kKing, 2, 1), Card(kAce, 0), Card(kAce, 1, 1),   Card(kTwo, 1),
      kSmallJoker,     kSmallJoker + 54};
  GameTable game;
  int32_t hist[kOrderCounters] = {};
  int n = 0;

  void SetUp() override {
    ASSERT_EQ(hand.size(), 27u);
    n = static_cast<int>(hand.size());
    // The result 27 shows that each id is a real card. The counts are then shared by the finders,
    // which is possible because the hand and the level stay the same during a test.
    ASSERT_EQ(game.CountCardOrders(hand.data(), n, hist, kOrderCounters), 27);
  }
};

TEST_F(FixtureHand, SinglesAndPairs) {
  struct Case {
    PlayUnit last;
    int found;
    uint32_t value;
  };
  // The search climbs by order and not by rank: above an ace, 13, comes the two as level card with
  // 20, and above that the small joker with 21. This hand has no big joker, so 21 cannot be
  // beaten.
  const Case singles[] = {{NoPlay(), 1, 2},
                          {Unit(1, 1, 5, 1), 1, 6},
                          {Unit(1, 1, 13, 1), 1, 20},
                          {Unit(1, 1, 20, 1), 1, 21},
                          {Unit(1, 1, 21, 1), 0, 0},
                          {Unit(2, 2, 12, 2), 1, 2}};  // a pair is ignored: the lowest single
  for (const Case& c : singles) {
    PlayUnit unit = c.last;
    ASSERT_EQ(game.FindSingleAbove(hand.data(), n, hist, kOrderCounters, &unit), c.found)
        << c.last.value;
    if (c.found) { EXPECT_EQ(unit.value, c.value); }
  }
  PlayUnit single = Unit(1, 1, 20, 1);
  ASSERT_EQ(game.FindSingleAbove(hand.data(), n, hist, kOrderCounters, &single), 1);
  EXPECT_EQ(Ids(single), (std::vector<int32_t>{kSmallJoker}));
  EXPECT_EQ(single.ids[1], -1);

  // Above 4 the six and the seven are single cards, so the triple of eights gives the pair. Above
  // an ace the lone two is skipped and the two small jokers are taken.
  const Case pairs[] = {{NoPlay(), 1, 2},
                        {Unit(2, 2, 4, 2), 1, 7},   // three eights hold a pair
                        {Unit(2, 2, 13, 2), 1, 21},
                        {Unit(2, 2, 21, 2), 0, 0}};
  for (const Case& c : pairs) {
    PlayUnit unit = c.last;
    ASSERT_EQ(game.FindPairAbove(hand.data(), n, hist, kOrderCounters, &unit), c.found)
        << c.last.value;
    if (c.found) { EXPECT_EQ(unit.value, c.value); }
    if (c.found) { EXPECT_EQ(unit.count, 2); }
  }
}

TEST_F(FixtureHand, Runs) {
  // The same unit goes from call to call: what one search finds is what the next one has to beat,
  // so the calls depend on their order.
  PlayUnit unit = NoPlay();
  ASSERT_EQ(game.FindSingleRunAbove(hand.data(), n, hist, kOrderCounters, &unit, 5), 1);
  EXPECT_EQ(unit.value, 2u);
  // Two fives are held, and the one that comes first in the hand is taken, not the one with the
  // lower id.
  EXPECT_EQ(Ids(unit), (std::vector<int32_t>{Card(kThree, 0), Card(kFour, 0), Card(kFive, 3),
                                             Card(kSix, 1), Card(kSeven, 2)}));
  ASSERT_EQ(game.FindSingleRunAbove(hand.data(), n, hist, kOrderCounters, &unit, 5), 1);
  EXPECT_EQ(unit.value, 3u);
  unit = Unit(4, 4, 8, 5);
  ASSERT_EQ(game.FindSingleRunAbove(hand.data(), n, hist, kOrderCounters, &unit, 5), 1);
  EXPECT_EQ(unit.value, 9u);  // ten to ace
  // A run from 9 covers 9 to 13 and ends with the ace. Starting one higher would need the two,
  // which cannot be part of a run, so the search has reached its end.
  ASSERT_EQ(game.FindSingleRunAbove(hand.data(), n, hist, kOrderCounters, &unit, 5), 0);
  unit = Unit(4, 4, 2, 4);  // the last run is of another length
  EXPECT_EQ(game.FindSingleRunAbove(hand.data(), n, hist, kOrderCounters, &unit, 5), 0);
  unit = NoPlay();
  ASSERT_EQ(game.FindSingleRunAbove(hand.data(), n, hist, kOrderCounters, &unit, 12), 1);
  EXPECT_EQ(unit.count, 12);

  struct Case {
    PlayUnit last;
    int length, found;
    uint32_t value;
  };
  // The length counts pairs, while the count in a unit counts cards, so a length of 3 fits a last
  // play of 6 cards and not one of 8. Above 9 follows 10, jack to king, and then 11, queen to ace,
  // beyond which no three pairs are left.
  const Case pairRuns[] = {{NoPlay(), 3, 1, 2},
                           {Unit(8, 8, 2, 6), 3, 1, 9},  // the single six breaks the run
                           {Unit(8, 8, 9, 6), 3, 1, 10},
                           {Unit(8, 8, 11, 6), 3, 0, 0},
                           {NoPlay(), 4, 1, 9},
                           {Unit(8, 8, 2, 8), 3, 0, 0}};
  for (const Case& c : pairRuns) {
    PlayUnit u = c.last;
    ASSERT_EQ(game.FindPairRunAbove(hand.data(), n, hist, kOrderCounters, &u, c.length), c.found)
        << c.last.value << " length " << c.length;
    // After a failed search the unit still holds the play to beat, so its fields say nothing about
    // a result.
    if (!c.found) continue;
    EXPECT_EQ(u.value, c.value);
    EXPECT_EQ(u.count, 2 * c.length);
    EXPECT_EQ(u.type, kPlayPairRun);
  }
}

TEST_F(FixtureHand, GroupsJokersAnd510K) {
  PlayUnit unit = NoPlay();
  // A group of three may be cut out of a larger one: the four kings give 312. The first three
  // kings in the hand are taken and then sorted, so the king from the other pack stays behind.
  ASSERT_EQ(game.FindSameValueGroupAbove(hand.data(), n, hist, kOrderCounters, &unit, 3), 1);
  EXPECT_EQ(unit.value, 307u);
  ASSERT_EQ(game.FindSameValueGroupAbove(hand.data(), n, hist, kOrderCounters, &unit, 3), 1);
  EXPECT_EQ(unit.value, 312u);
  EXPECT_EQ(Ids(unit), (std::vector<int32_t>{Card(kKing, 0), Card(kKing, 1), Card(kKing, 3)}));
  EXPECT_EQ(game.FindSameValueGroupAbove(hand.data(), n, hist, kOrderCounters, &unit, 3), 0);
  // The larger size wins by its hundreds: the same kings as a group of four are worth 412 and beat
  // 312.
  unit = Unit(32, 0x27, 312, 3);
  ASSERT_EQ(game.FindSameValueGroupAbove(hand.data(), n, hist, kOrderCounters, &unit, 4), 1);
  EXPECT_EQ(unit.value, 412u);

  unit = NoPlay();
  ASSERT_EQ(game.FindJokerPairAbove(hand.data(), n, hist, kOrderCounters, &unit), 1);
  EXPECT_EQ(unit.value, 21u);
  EXPECT_EQ(game.FindJokerPairAbove(hand.data(), n, hist, kOrderCounters, &unit), 0);

  unit = NoPlay();
  // The first five, ten and king of the hand are all of suit 3, which would be the stronger play.
  // The search therefore keeps the five and the ten and moves on to the next king.
  ASSERT_EQ(game.FindMixed510K(hand.data(), n, hist, kOrderCounters, &unit), 1);
  // The first five, ten and king in hand order that are not of one suit.
  EXPECT_EQ(Ids(unit), (std::vector<int32_t>{Card(kFive, 3), Card(kTen, 3), Card(kKing, 0)}));

  unit = NoPlay();
  ASSERT_EQ(game.FindSameSuit510KAbove(hand.data(), n, hist, kOrderCounters, &unit), 1);
  EXPECT_EQ(unit.value, 10002u);
  EXPECT_EQ(Ids(unit), (std::vector<int32_t>{Card(kFive, 3), Card(kTen, 3), Card(kKing, 3)}));
  EXPECT_EQ(game.FindSameSuit510KAbove(hand.data(), n, hist, kOrderCounters, &unit), 0);
  // Suit 3 is worth 10002, so it beats suit 1 with 10001 but not itself, as the call before has
  // shown. The suits are ranked 1, 3, 0, 2 from low to high.
  unit = Unit(256, 0x1ff, 10001, 3);
  EXPECT_EQ(game.FindSameSuit510KAbove(hand.data(), n, hist, kOrderCounters, &unit), 1);

  unit = kPairRunOnTable;
  // Four kings and three eights give 412 and 307. The next search fails because a higher bomb
  // would need both parts to rise, and no second group above 307 is left beside the kings.
  ASSERT_EQ(game.FindBombAbove(hand.data(), n, hist, kOrderCounters, &unit), 1);
  EXPECT_EQ(unit.value, 4120307u);
  EXPECT_EQ(game.FindBombAbove(hand.data(), n, hist, kOrderCounters, &unit), 0);
}

TEST_F(FixtureHand, AWholeHandIsNoSinglePlay) {
  CandidateList list{};
  // The hand is full of playable parts, but reading asks whether the cards as a whole are one
  // play. Picking a play out of a hand is left to the finders.
  EXPECT_EQ(game.FindHintPlays(0, hand.data(), n, &list, NoPlay(), kPlayAllTypes), 0);
  EXPECT_EQ(game.FindHintPlays(0, hand.data(), n, &list, kPairRunOnTable, kPlayAllTypes), 0);
}

TEST(PlayRules, TakeCardsOfOrder) {
  GameTable game;
  int32_t target[6] = {Card(kAce, 0), -1, -1, -1, -1, -1};
  int32_t source[] = {Card(kNine, 3), Card(kThree, 0), Card(kNine, 0), Card(kNine, 1, 1), -1};
  // Cards go into the first free place of the target, behind the ace that is already there. Taken
  // cards leave -1 in the source, so they cannot be taken twice, and the third nine stays since
  // two were asked for. Sorting covers just the new group, which keeps the ace in front.
  EXPECT_EQ(game.TakeCardsOfOrder(target, 6, source, 5, OrderOf(kNine), 2), 2);
  EXPECT_EQ(target[0], Card(kAce, 0));
  EXPECT_EQ(target[1], Card(kNine, 0));  // the group is sorted
  EXPECT_EQ(target[2], Card(kNine, 3));
  EXPECT_EQ(source[0], -1);
  EXPECT_EQ(source[2], -1);
  EXPECT_EQ(source[3], Card(kNine, 1, 1));

  // Fewer than asked: what was found stays, unsorted.
  int32_t short1[] = {Card(kTen, 3), Card(kTen, 0)};
  int32_t t2[4] = {-1, -1, -1, -1};
  // The return value is the number really moved, so a caller has to compare it with the number
  // asked for. The two tens have left the source even though the group is incomplete.
  EXPECT_EQ(game.TakeCardsOfOrder(t2, 4, short1, 2, OrderOf(kTen), 3), 2);
  EXPECT_EQ(t2[0], Card(kTen, 3));
  EXPECT_EQ(t2[1], Card(kTen, 0));

  // A full target takes nothing.
  int32_t full[2] = {1, 2};
  int32_t src3[] = {Card(kTen, 1)};
  // With no -1 in the target there is nowhere to put a card, and the source must then stay whole
  // or the card would be lost.
  EXPECT_EQ(game.TakeCardsOfOrder(full, 2, src3, 1, OrderOf(kTen), 1), 0);
  EXPECT_EQ(src3[0], Card(kTen, 1));
}

// The orders a card function set gives, other than the game's: every card
// one rank lower, jokers and the level card aside.
int32_t ValueBelow(int32_t id, int32_t extra) { return CardValue(id, extra) == 1 ? 1 : CardValue(id, extra) - 1; }
// Moves the level card to 25 and the others to even orders, 6 to 12 for example, so that counts
// made under the game's own orders cannot pass for these by chance.
int32_t OrderTimesTwo(int32_t value, int32_t level, int32_t) { return value == level ? 25 : 2 * value % 30; }

// Counting and taking by order as the card functions answer them one call at
// a time, whatever was asked before: over levels, a function set installed
// between two calls and back, random ids (some invalid) and orders.
TEST(PlayRules, OrdersAreWhatTheCardFunctionsSayAtTheTimeOfAsking) {
  GameTable game;
  std::mt19937 rng(64);
  // The function set is shared by the whole process, so the game's own is kept here and put back
  // at the end for the tests that follow.
  const CardFunctions own = InstalledCardFunctions();
  CardFunctions sets[4] = {own, own, own, own};
  sets[1].value = sets[3].value = ValueBelow;
  sets[2].valueOrder = sets[3].valueOrder = OrderTimesTwo;
  for (int round = 0; round < 600; ++round) {
    // The set changes in one round out of seven and then stays for several rounds, at times being
    // the same set again. Orders remembered from an earlier set or level must be dropped in time,
    // or the counts go wrong.
    if (round % 7 == 3) InstallCardFunctions(sets[rng() % 4]);
    game.SetHighValue(static_cast<int32_t>(rng() % 16));
    const int32_t level = game.GetHighValue();
    std::vector<int32_t> ids(1 + rng() % 40);
    // Ids run from -5 to 112, so both ends of the valid range 0 to 107 are crossed.
    for (int32_t& id : ids) id = static_cast<int32_t>(rng() % 118) - 5;
    const int n = static_cast<int>(ids.size());

    int32_t hist[kOrderCounters] = {}, want[kOrderCounters] = {};
    int valid = 0;
    for (int32_t id : ids) {
      if (!IsValidCardId(id)) continue;
      // A valid card counts towards the result before its order is looked at. An order outside the
      // counters therefore raises the result but no counter.
      ++valid;
      const int32_t o = GetCardOrder(id, level, 0);
      if (o >= 0 && o < kOrderCounters) ++want[o];
    }
    ASSERT_EQ(game.CountCardOrders(ids.data(), n, hist, kOrderCounters), valid);
    ASSERT_TRUE(std::equal(hist, hist + kOrderCounters, want)) << "round " << round;

    // Three rounds in four ask for the order of some real card, so that there is often something
    // to take; the rest ask for any number up to 25, which may belong to no card.
    const int32_t order = rng() % 4 ? GetCardOrder(static_cast<int32_t>(rng() % 108), level, 0)
                                    : static_cast<int32_t>(rng() % 26);
    const int count = 1 + static_cast<int>(rng() % 4);
    std::vector<int32_t> source = ids, target(8, -1), wantSource = ids, wantTarget(8, -1);
    int moved = 0;
    // The model for taking: walk the source from the front and stop once enough cards are moved or
    // the target is full. The target starts empty here, so the number moved is also the next free
    // place.
    for (int i = 0; i < n && moved < count && moved < 8; ++i) {
      if (!IsValidCardId(wantSource[i]) || GetCardOrder(wantSource[i], level, 0) != order) continue;
      wantTarget[moved++] = wantSource[i];
      wantSource[i] = -1;
    }
    // Only a complete group is sorted; a shorter one stays in the order it was found.
    if (moved == count) std::sort(wantTarget.begin(), wantTarget.begin() + moved);
    ASSERT_EQ(game.TakeCardsOfOrder(target.data(), 8, source.data(), n, order, count), moved);
    ASSERT_EQ(target, wantTarget) << "round " << round;
    ASSERT_EQ(source, wantSource) << "round " << round;
  }
  InstallCardFunctions(own);
}

// A throw's cards are read as its count of ids: the same readings as the
// whole hand's worth of places with -1 after the cards, over random cards,
// levels, type masks and plays to beat.
TEST(PlayRules, ReadingsOfTheCardsAloneAreThoseOfAFullHandOfPlaces) {
  GameTable game;
  std::mt19937 rng(2027);
  std::vector<int32_t> deck(108);
  for (int32_t id = 0; id < 108; ++id) deck[id] = id;
  // The play to beat lives outside the loop, because it is taken from readings of earlier rounds.
  // That gives plays of many types without building them by hand.
  PlayUnit last = NoPlay();
  int read = 0;
  for (int round = 0; round < 4000; ++round) {
    game.SetHighValue(1 + static_cast<int32_t>(rng() % 13));
    std::shuffle(deck.begin(), deck.end(), rng);
    // Any cards, cards of a few ranks, cards of one rank: so that pairs,
    // groups, runs and bombs are met as well as no play at all.
    const int want = 1 + static_cast<int>(rng() % (round % 3 ? 8 : 27));
    // In rounds with one rank the deck may hold fewer cards than wanted, or none at all. The
    // places left over stay at -1, so the number of cards has to be found afterwards and can be 0.
    const int32_t rank = static_cast<int32_t>(rng() % 15) + 1;
    int32_t ids[kHandMax];
    std::fill(std::begin(ids), std::end(ids), -1);
    for (int i = 0, k = 0; i < want && k < 108; ++k) {
      const int32_t v = CardValue(deck[k], 0);
      if (round % 3 == 0 || (round % 3 == 1 && v % 4 == rank % 4) || (round % 3 == 2 && v == rank)) ids[i++] = deck[k];
    }
    // If no -1 is found the search ends at the end of the array, which gives the full 27 for a
    // hand without gaps.
    const int n = static_cast<int>(std::find(std::begin(ids), std::end(ids), -1) - std::begin(ids));
    // About two rounds in three read all the types; the others get a random choice, which may also
    // be empty.
    const uint32_t mask = rng() % 3 ? kPlayAllTypes : static_cast<uint32_t>(rng()) & kPlayAllTypes;
    CandidateList alone{}, placed{};
    const int a = game.FindHintPlays(0, ids, n, &alone, last, mask);
    const int b = game.FindHintPlays(0, ids, kHandMax, &placed, last, mask);
    ASSERT_EQ(a, b) << "round " << round;
    ASSERT_EQ(alone.count, placed.count) << "round " << round;
    // The bytes are compared so that the card ids, and the places behind them, have to agree too.
    // Entries from count onwards are left out.
    ASSERT_EQ(std::memcmp(alone.units, placed.units, sizeof(PlayUnit) * static_cast<size_t>(alone.count)), 0)
        << "round " << round;
    if (alone.count > 0) {
      ++read;
      if (rng() % 2) last = alone.units[rng() % alone.count];
    }
    if (rng() % 5 == 0) last = NoPlay();
  }
  // Without this the test could pass on rounds in which nothing was read at all.
  EXPECT_GT(read, 1000);
}

// The 5-10-K finders take, of every five, ten and king in hand order, the
// first three (five first, then ten, then king) of the kind asked for: of one
// suit above the play on the table, or not all of one suit. Random hands of
// both packs, duplicates and non-cards among them, against that search.
TEST(PlayRules, The510KFindersTakeTheFirstFiveTenAndKingThatFit) {
  GameTable game;
  std::mt19937 random(510);
  // Fives, tens and kings appear twice in the list and the six once, so most hands can form the
  // play while some cards just stand in the way.
  const int32_t faces[] = {kFive, kTen, kKing, kFive, kTen, kKing, kSix};
  // The model to compare with. The vector is empty if no play fits; above has a meaning for
  // one-suit plays only.
  auto expected = [](const std::vector<int32_t>& ids, bool same, uint32_t above) {
    auto face = [](int32_t id) { return id % kFacesPerPack % 13 + 1; };
    auto suit = [](int32_t id) { return id % kFacesPerPack / 13; };
    std::vector<int32_t> cards;
    // The range is tested first, so -1 and 200 never reach the arithmetic. The limit counts the
    // fives, tens and kings that were kept, not the places looked through.
    for (int32_t id : ids)
      if (id >= 0 && id < kCardTotal && cards.size() < size_t(kHandMax) &&
          (face(id) == 4 || face(id) == 9 || face(id) == 12))
        cards.push_back(id);
    // The five is the outermost loop, so the first five stays as long as any ten and king go with
    // it, then the first ten, then the first king. The first fit is returned even if a later one
    // would be of a higher suit.
    for (int32_t a : cards)
      for (int32_t b : cards)
        for (int32_t c : cards) {
          if (face(a) != 4 || face(b) != 9 || face(c) != 12) continue;
          const bool one = suit(a) == suit(b) && suit(b) == suit(c);
          // One suit when a mixed play is asked for is refused, and the other way round. For one
          // suit the value must also be above the play on the table: against 10003 only suit 2
          // with 10004 is left.
          if (one != same || (same && SameSuit510KValue(suit(a)) <= above)) continue;
          return std::vector<int32_t>{a, b, c};
        }
    return std::vector<int32_t>{};
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<int32_t> ids(1 + random() % 30);
    for (int32_t& id : ids) {
      const int pick = static_cast<int>(random() % 9);
      id = pick < 7 ? Card(faces[pick], int(random() % 4), int(random() % 2)) : pick == 7 ? -1 : 200;
    }
    const int n = static_cast<int>(ids.size());
    int32_t hist[kOrderCounters] = {};
    game.CountCardOrders(ids.data(), n, hist, kOrderCounters);
    SCOPED_TRACE(testing::PrintToString(ids));
    PlayUnit mixed = NoPlay();
    const std::vector<int32_t> want_mixed = expected(ids, false, 0);
    EXPECT_EQ(game.FindMixed510K(ids.data(), n, hist, kOrderCounters, &mixed), want_mixed.empty() ? 0 : 1);
    if (!want_mixed.empty()) {
      EXPECT_EQ(Ids(mixed), want_mixed);
      EXPECT_EQ(mixed.value, kMixed510KValue);
    }
    // Every third round leads without a play to beat. In the others the suit is random, and if it
    // is the highest one no answer may be found.
    const uint32_t above = round % 3 == 0 ? 0 : SameSuit510KValue(int(random() % 4));
    PlayUnit same = above ? Unit(kPlaySameSuit510K, kBeatSameSuit510K, above, 3) : NoPlay();
    const std::vector<int32_t> want_same = expected(ids, true, above);
    EXPECT_EQ(game.FindSameSuit510KAbove(ids.data(), n, hist, kOrderCounters, &same), want_same.empty() ? 0 : 1);
    if (!want_same.empty()) {
      EXPECT_EQ(Ids(same), want_same);
      // The first card is the five, and as all three share its suit the value can be worked out
      // from it alone.
      EXPECT_EQ(same.value, SameSuit510KValue(want_same[0] % kFacesPerPack / 13));
    }
  }
}

TEST(PlayRules, FindersStayWithinAHandOfIds) {
  // More ids than a hand: the finders look at the first 27 only and fail
  // rather than write a play without its cards.
  GameTable game;
  std::vector<int32_t> ids(40, -1);
  ids[3] = Card(kSix, 0);
  ids[30] = Card(kSeven, 0);
  ids[35] = Card(kSeven, 1);
  int32_t hist[kOrderCounters] = {};
  // The counts cover all 40 places, so they promise a pair of sevens that the finder cannot reach
  // at places 30 and 35. It has to notice that it gathered too few cards and leave the unit empty.
  // The six at place 3 lies within reach and is found.
  game.CountCardOrders(ids.data(), 40, hist, kOrderCounters);
  PlayUnit unit = NoPlay();
  EXPECT_EQ(game.FindPairAbove(ids.data(), 40, hist, kOrderCounters, &unit), 0);
  EXPECT_EQ(unit.type, 0u);
  EXPECT_EQ(game.FindSingleAbove(ids.data(), 40, hist, kOrderCounters, &unit), 1);
  EXPECT_EQ(Ids(unit), (std::vector<int32_t>{Card(kSix, 0)}));
}

// The hint's search: type by type over the free cards, the first play that
// beats the one to beat; bombs only against a play on the table; the grouped
// cards (put aside 5-10-Ks and joker pairs) only when the free ones hold none.
TEST(PlayRules, TheHintSearchFindsTheFirstPlayThatBeats) {
  GameTable game;
  // The bombs flag is separate from the play to beat: the same two triples against the same pair
  // run give a bomb or nothing depending on the flag alone.
  struct Case {
    const char* name;
    std::vector<int32_t> free_ids, grouped;
    PlayUnit compare;
    bool bombs;
    uint32_t mask;
    Reading expected;  // type 0: none
    std::vector<int32_t> ids;
  };
  const std::vector<int32_t> threes = Copies(kThree, 3), nines = Copies(kNine, 3);
  std::vector<int32_t> two_triples = threes;
  two_triples.insert(two_triples.end(), nines.begin(), nines.end());
  const PlayUnit single_seven = Unit(kPlaySingle, kBeatSingle, OrderOf(kSeven), 1);
  // Types are tried from the weakest up, so a single of 22, which no single can beat, leads on to
  // the three fours with 304. A pair of aces is beaten by the small jokers that were put aside,
  // while a pair of threes is beaten by the free sevens and the jokers stay where they are.
  const std::vector<Case> cases = {
      {"a lead takes the lowest single", {Card(kSeven, 0), Card(kThree, 1)}, {}, NoPlay(), false, kPlayAllTypes,
       {kPlaySingle, kBeatSingle, uint32_t(OrderOf(kThree)), 1}, {Card(kThree, 1)}},
      {"the lowest single above", {Card(kThree, 0), Card(kSeven, 1), Card(kNine, 2)}, {}, single_seven, false,
       kPlayAllTypes, {kPlaySingle, kBeatSingle, uint32_t(OrderOf(kNine)), 1}, {Card(kNine, 2)}},
      {"no single above: a group beats it", {Card(kThree, 0), Card(kFour, 0), Card(kFour, 1), Card(kFour, 2)}, {},
       Unit(kPlaySingle, kBeatSingle, 22, 1), false, kPlayAllTypes,
       {kPlayGroup, kBeatGroup, uint32_t(300 + OrderOf(kFour)), 3}, {Card(kFour, 0), Card(kFour, 1), Card(kFour, 2)}},
      {"no bomb while nothing is on the table", two_triples, {}, kPairRunOnTable, false, kPlayAllTypes, {}, {}},
      {"a bomb against the pair run", two_triples, {}, kPairRunOnTable, true, kPlayAllTypes,
       {kPlayBomb, kBeatBomb, uint32_t((300 + OrderOf(kNine)) * 10000 + 300 + OrderOf(kThree)), 6}, two_triples},
      {"the grouped jokers when the free cards hold nothing", {Card(kThree, 0), Card(kFour, 0)},
       {kSmallJoker, SmallJoker(1)}, Unit(kPlayPair, kBeatPair, OrderOf(kAce), 2), true, kPlayAllTypes,
       {kPlayJokerPair, kBeatJokerPair, 21, 2}, {kSmallJoker, SmallJoker(1)}},
      {"the grouped cards wait while a free play beats", {Card(kSeven, 0), Card(kSeven, 1)},
       {kSmallJoker, SmallJoker(1)}, Unit(kPlayPair, kBeatPair, OrderOf(kThree), 2), true, kPlayAllTypes,
       {kPlayPair, kBeatPair, uint32_t(OrderOf(kSeven)), 2}, {Card(kSeven, 0), Card(kSeven, 1)}},
      {"only the masked types", {Card(kSeven, 0), Card(kSeven, 1)}, {}, NoPlay(), false, kPlayPair,
       {kPlayPair, kBeatPair, uint32_t(OrderOf(kSeven)), 2}, {Card(kSeven, 0), Card(kSeven, 1)}},
  };
  for (const Case& c : cases) {
    // The search takes no lengths, so both arrays must have the full size of a hand with -1 behind
    // the cards.
    int32_t free_ids[kHandMax], grouped[kHandMax];
    std::fill(free_ids, free_ids + kHandMax, -1);
    std::fill(grouped, grouped + kHandMax, -1);
    std::copy(c.free_ids.begin(), c.free_ids.end(), free_ids);
    std::copy(c.grouped.begin(), c.grouped.end(), grouped);
    PlayUnit out{};
    const int found = game.FindBeatingPlay(free_ids, grouped, c.compare, c.bombs, c.mask, &out);
    EXPECT_EQ(found, c.expected.type != 0) << c.name;
    if (c.expected.type == 0) {
      // The result starts out empty, so finding the play to beat in it shows that the search puts
      // that play there and leaves it when nothing beats it.
      EXPECT_EQ(Reading({out.type, out.mask, out.value, out.count}),
                Reading({c.compare.type, c.compare.mask, c.compare.value, c.compare.count}))
          << c.name << ": the play to beat is left";
      continue;
    }
    EXPECT_EQ(Reading({out.type, out.mask, out.value, out.count}), c.expected) << c.name;
    std::vector<int32_t> want = c.ids;
    std::vector<int32_t> got = Ids(out);
    // The order of the cards is not part of this test, so both sides are sorted before they are
    // compared.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(PlayRules, PickBestPlay) {
  GameTable game;
  const PlayUnit pairBig = Unit(2, 0x2, 22, 2, {kBigJoker, kBigJoker + 54});
  const PlayUnit jokerPair = Unit(128, 0xff, 22, 2, {kBigJoker, kBigJoker + 54});

  {  // No play on the table: the pair comes first, the joker pair's mask holds the pair.
    CandidateList list{};
    list.units[0] = pairBig;
    list.units[1] = jokerPair;
    list.count = 2;
    // On success the winner is moved to the front and the count drops to 1, so the other readings
    // are gone from the list.
    ASSERT_EQ(game.PickBestPlay(NoPlay(), &list), 1);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.units[0].type, kPlayJokerPair);
  }
  {  // Against a pair of aces both beat; the joker pair wins.
    CandidateList list{};
    list.units[0] = pairBig;
    list.units[1] = jokerPair;
    list.count = 2;
    ASSERT_EQ(game.PickBestPlay(Unit(2, 2, 13, 2), &list), 1);
    EXPECT_EQ(list.units[0].type, kPlayJokerPair);
  }
  {  // Against a joker pair a plain pair cannot be played: nothing changes.
    CandidateList list{};
    list.units[0] = pairBig;
    list.count = 1;
    EXPECT_EQ(game.PickBestPlay(jokerPair, &list), 0);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.units[0].type, kPlayPair);
  }
  {  // A run must have the last run's length.
    CandidateList list{};
    list.units[0] = Unit(4, 4, 5, 4);
    // The run starting at 5 is higher than the one at 2 but has four cards against three, so it
    // does not qualify. Adding a run of three from 6 gives the search something to choose, and it
    // must skip the first entry.
    list.count = 1;
    EXPECT_EQ(game.PickBestPlay(Unit(4, 4, 2, 3), &list), 0);
    list.units[1] = Unit(4, 4, 6, 3);
    list.count = 2;
    ASSERT_EQ(game.PickBestPlay(Unit(4, 4, 2, 3), &list), 1);
    EXPECT_EQ(list.units[0].value, 6u);
  }
  {  // A bomb that splits several ways always qualifies against a bomb.
    CandidateList list{};
    list.units[0] = Unit(16, 0x18, 43, 8);
    list.count = 1;
    // The value 43 is far below 4040308, so a plain comparison would refuse it. This choice
    // accepts it although CanBeat says no to the same two plays, so the two cannot replace each
    // other.
    EXPECT_EQ(game.PickBestPlay(Unit(16, 0x18, 4040308, 7), &list), 1);
  }
  {  // The strongest of several same-type readings.
    CandidateList list{};
    list.units[0] = Unit(32, 0x27, 307, 3);
    list.units[1] = Unit(32, 0x27, 412, 4);
    list.units[2] = Unit(32, 0x27, 309, 3);
    list.count = 3;
    // All three groups beat the single, and the best of them sits in the middle, so taking the
    // first or the last one that qualifies would fail here.
    ASSERT_EQ(game.PickBestPlay(Unit(1, 1, 5, 1), &list), 1);
    EXPECT_EQ(list.units[0].value, 412u);
  }
  CandidateList empty{};
  // Nothing to choose from gives 0, and so does a null list, unlike PickLargestCandidate, which
  // answers null with 1.
  EXPECT_EQ(game.PickBestPlay(NoPlay(), &empty), 0);
  EXPECT_EQ(game.PickBestPlay(NoPlay(), nullptr), 0);
}

}  // namespace
