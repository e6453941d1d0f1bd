#include "rules/card_functions.h"

#include <gtest/gtest.h>

#include "rules_fixtures.h"

namespace {
using namespace rules_test;

// Evaluated during static initialisation, before any table exists.
const int32_t kPointsBeforeAnyTable = GetCardPoints(Card(kFive, 0));
const int32_t kOrderBeforeAnyTable = GetCardOrder(Card(kAce, 0), 1);

TEST(CardFunctions, WorkBeforeAnyTableIsBuilt) {
  EXPECT_EQ(kPointsBeforeAnyTable, 5);
  EXPECT_EQ(kOrderBeforeAnyTable, 13);
}

struct CardCase {
  int32_t id;
  int32_t level;
  int32_t value, suit, faceValue, points, order;
};

TEST(CardFunctions, TableOfIds) {
  const CardCase cases[] = {
      {0, 1, 1, 0, 1, 0, 20},      // the two is the level card
      {0, 13, 1, 0, 1, 0, 1},      // with the ace as level the two orders lowest
      {12, 1, 13, 0, 13, 0, 13},   // ace
      {12, 13, 13, 0, 13, 0, 20},
      {3, 1, 4, 0, 4, 5, 4},       // five
      {57, 1, 4, 0, 4, 5, 4},      // the same five of the second pack
      {8, 1, 9, 0, 9, 10, 9},      // ten
      {11, 1, 12, 0, 12, 10, 12},  // king
      {27, 1, 2, 2, 2, 0, 2},      // three of suit 2
      {101, 1, 9, 3, 9, 10, 9},    // ten of suit 3, second pack
      {52, 1, 14, 5, 1, 0, 21},    // small joker
      {106, 13, 14, 5, 1, 0, 21},
      {52, 14, 14, 5, 1, 0, 21},   // a joker level changes nothing
      {53, 1, 15, 5, 2, 0, 22},    // big joker
      {107, 15, 15, 5, 2, 0, 22},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " level " << c.level);
    EXPECT_EQ(GetCardValue(c.id), c.value);
    EXPECT_EQ(GetCardSuit(c.id), c.suit);
    EXPECT_EQ(GetCardFaceValue(c.id), c.faceValue);
    EXPECT_EQ(GetCardPoints(c.id), c.points);
    EXPECT_EQ(GetCardOrder(c.id, c.level), c.order);
    EXPECT_EQ(CardOrder(c.id, c.level, 0), c.order);
    EXPECT_EQ(GetValueOrder(c.value, c.level), c.order);
  }
}

TEST(CardFunctions, TwoPacksHold200Points) {
  int total = 0;
  for (int32_t id = 0; id < kCardTotal; ++id) total += GetCardPoints(id);
  EXPECT_EQ(total, 200);
}

TEST(CardFunctions, RangeChecks) {
  EXPECT_EQ(IsValidCardId(-1), 0);
  EXPECT_EQ(IsValidCardId(0), 1);
  EXPECT_EQ(IsValidCardId(107), 1);
  EXPECT_EQ(IsValidCardId(108), 0);
  EXPECT_EQ(IsValidChair(-1), 0);
  EXPECT_EQ(IsValidChair(0), 1);
  EXPECT_EQ(IsValidChair(3), 1);
  EXPECT_EQ(IsValidChair(4), 0);
}

int32_t EveryCardIsSeven(int32_t, int32_t) { return 7; }

TEST(CardFunctions, TheLastTableBuiltInstallsItsFunctions) {
  {
    CCardGameTable view(-1, -1, 1, 8, 0, 0, 3, 216, 4, 64, 0, 0, 0, 0, nullptr, 30, 4, 2, 400, 0,
                        100, EveryCardIsSeven, CardSuit, CardFaceValue, CardPoints, CardOrder,
                        ValueOrder);
    EXPECT_EQ(GetCardValue(Card(kAce, 0)), 7);
    EXPECT_EQ(GetCardOrder(Card(kAce, 0), 1), 7);  // the order is formed from value and order
    EXPECT_EQ(GetCardPoints(Card(kAce, 0)), 0);    // points go through the value function
  }
  // Destroying the table does not restore anything.
  EXPECT_EQ(GetCardValue(Card(kAce, 0)), 7);
  // A null function keeps the one installed before.
  InstallCardFunctions({CardValue, nullptr, nullptr, nullptr, nullptr, nullptr});
  EXPECT_EQ(GetCardValue(Card(kAce, 0)), 13);
  EXPECT_EQ(GetCardSuit(kBigJoker), 5);
  GameTable game;
  EXPECT_EQ(InstalledCardFunctions().value, &CardValue);
  EXPECT_EQ(InstalledCardFunctions().valueOrder, &ValueOrder);
}

}  // namespace
