/*
 * Checks small array helpers of the rules, mostly with counts that stop short of the array's end,
 * so that a read or write too far shows up. The random tests share one global source:
 * ScriptedRandom is installed to count seeds and draws behind RandomBelow, and is taken out again
 * before the next test uses GetRulesRandom.
 */
#include "rules/rules_helpers.h"

#include <gtest/gtest.h>

#include <ctime>

#include "rules/rules_random.h"
#include "rules_fixtures.h"

namespace {
using namespace rules_test;

TEST(RulesHelpers, FillMinusOne) {
  int32_t a[4] = {1, 2, 3, 4};
  FillMinusOne(a, 3);
  EXPECT_EQ(a[0], -1);
  EXPECT_EQ(a[2], -1);
  EXPECT_EQ(a[3], 4);
  FillMinusOne(a + 3, 0);
  EXPECT_EQ(a[3], 4);
}

TEST(RulesHelpers, ContainsCardId) {
  const int32_t ids[] = {5, -1, 70, 9};
  EXPECT_EQ(ContainsCardId(ids, 4, 70), 1);
  EXPECT_EQ(ContainsCardId(ids, 4, 9), 1);
  EXPECT_EQ(ContainsCardId(ids, 3, 9), 0);   // only the first count entries
  EXPECT_EQ(ContainsCardId(ids, 4, -1), 0);  // an empty slot is no card
  EXPECT_EQ(ContainsCardId(ids, 4, 6), 0);
}

TEST(RulesHelpers, CoversCounts) {
  const int32_t have[5] = {0, 2, 0, 1, 3};
  const int32_t needMet[5] = {9, 2, 0, 1, 0};   // index 0 is never looked at
  const int32_t needShort[5] = {0, 1, 0, 2, 0};
  const int32_t needBeyond[5] = {0, 0, 0, 0, 4};
  EXPECT_EQ(CoversCounts(have, needMet, 5), 1);
  EXPECT_EQ(CoversCounts(have, needShort, 5), 0);
  EXPECT_EQ(CoversCounts(have, needBeyond, 5), 0);
  EXPECT_EQ(CoversCounts(have, needBeyond, 4), 1);  // index 4 is outside n
}

TEST(RulesHelpers, CountIdValuesStopsAtTheFirstEmptySlot) {
  const int32_t ids[] = {Card(kFive, 0), Card(kFive, 2, 1), kBigJoker, -1, Card(kAce, 0)};
  // Slots hold how many cards of a value were met: two fives at index 4, one big joker at 15. The
  // ace after the -1 is not reached, so index 13 stays 0 and the return value is 3, not 4.
  int32_t counters[kValueCounters] = {};
  EXPECT_EQ(CountIdValues(ids, 5, counters, 1), 3);
  EXPECT_EQ(counters[4], 2);
  EXPECT_EQ(counters[15], 1);
  EXPECT_EQ(counters[13], 0);
}

class ScriptedRandom : public RulesRandom {
 public:
  void Seed(uint32_t seed) override {
    seeds++;
    lastSeed = seed;
  }
  int32_t Next() override {
    draws++;
    return next;
  }
  int seeds = 0, draws = 0;
  uint32_t lastSeed = 0;
  int32_t next = 0;
};

TEST(RulesRandom, RandomBelowSeedsWithTheTimeThenDraws) {
  ScriptedRandom scripted;
  // RandomBelow(4) must give 1002 mod 4 = 2.
  scripted.next = 1002;
  SetRulesRandom(&scripted);
  const auto before = static_cast<uint32_t>(std::time(nullptr));
  EXPECT_EQ(RandomBelow(4), 2);
  const auto after = static_cast<uint32_t>(std::time(nullptr));
  EXPECT_EQ(scripted.seeds, 1);
  EXPECT_GE(scripted.lastSeed, before);
  EXPECT_LE(scripted.lastSeed, after);

  // No draw and no division for an empty range.
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(scripted.draws, 1);
  // The scripted source lives on this stack frame, so it must not stay installed after the test
  // returns.
  SetRulesRandom(nullptr);
}

TEST(RulesRandom, DefaultSourceRepeatsForOneSeed) {
  RulesRandom& random = GetRulesRandom();
  random.Seed(42);
  const int32_t a = random.Next(), b = random.Next();
  random.Seed(42);
  EXPECT_EQ(random.Next(), a);
  EXPECT_EQ(random.Next(), b);
  EXPECT_GE(a, 0);
  for (int i = 0; i < 100; ++i) {
    const int r = RandomBelow(4);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 4);
  }
}

}  // namespace
