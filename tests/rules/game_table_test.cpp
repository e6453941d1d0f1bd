/*
 * Checks how the layers of a game table fit together: the record sizes each layer reports, the
 * constructor arguments that come back through the getters, and the state record made on first
 * use. The two general layers are built with explicit numbers and set against GameTable, which
 * brings its own. The level given to SetHighValue is kept in the state record and changes the
 * order cards are counted under, until Reset puts it back to 1. A last test narrows a candidate
 * list to its strongest play.
 */
#include "rules/game_table.h"

#include <gtest/gtest.h>

#include "rules_fixtures.h"

namespace {
using namespace rules_test;

TEST(GameTable, RecordSizesPerLayer) {
  GameTable game;
  EXPECT_EQ(game.GetStateSize(), 6068);
  EXPECT_EQ(game.GetStartInfoSize(), 524);
  EXPECT_EQ(game.GetPlayInfoSize(), 972);
  EXPECT_EQ(game.GetTableInfoSize(), 1096);

  CCardGameTable view(-1, -1, 1, 8, 0, 0, 3, 216, 4, 64, 0, 0, 0, 0, nullptr, 30, 4, 2, 400, 0,
                      100, CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder);
  EXPECT_EQ(view.GetStateSize(), 0);
  EXPECT_EQ(view.GetStartInfoSize(), 0);
  EXPECT_EQ(view.GetPlayInfoSize(), 456);
  EXPECT_EQ(view.GetTableInfoSize(), 1096);

  CGameTableBase base(-1, -1, 1, 4, 0, 0, 3);
  EXPECT_EQ(base.GetTableInfoSize(), 88);
  EXPECT_EQ(base.GetPlayInfoSize(), 432);
}

TEST(GameTable, ConstructorArgumentsReachTheLayers) {
  GameTable game;
  EXPECT_EQ(game.GetTableNumber(), -1);
  EXPECT_EQ(game.GetChairCount(), 4);
  EXPECT_EQ(game.GetCardTotal(), 108);
  EXPECT_EQ(game.GetPacks(), 2);
  EXPECT_EQ(game.GetCardsPerChair(), 27);
  EXPECT_EQ(game.GetThrowSeconds(), 30);
}

TEST(GameTable, StateIsMadeOnFirstUseAndPreset) {
  GameTable game;
  CardTableState* state = game.GetStateRecord();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(game.GetStateRecord(), state);
  EXPECT_EQ(state->lastPlayChair, -1);
  // The body begins right behind the start record, so this offset has to stay equal to
  // GetStartInfoSize.
  EXPECT_EQ(game.GetStateBody(), reinterpret_cast<uint8_t*>(state) + 524);
  ASSERT_NE(game.GetChairTimeBlock(3), nullptr);
  EXPECT_EQ(game.GetChairTimeBlock(3), &state->time[3]);
  EXPECT_EQ(game.GetChairTimeBlock(3)->allowance, 30);
  EXPECT_EQ(game.GetChairTimeBlock(4), nullptr);
  EXPECT_EQ(game.GetChairTimeBlock(-1), nullptr);
}

TEST(GameTable, LevelLivesInTheState) {
  GameTable game;
  EXPECT_EQ(game.GetHighValue(), 1);
  game.SetHighValue(13);
  EXPECT_EQ(game.GetHighValue(), 13);
  EXPECT_EQ(game.GetStateRecord()->highValue, 13);

  // The level changes the order the finders see: the ace becomes the level card.
  const int32_t ids[] = {Card(kAce, 0), Card(kTwo, 1)};
  int32_t hist[kOrderCounters] = {};
  EXPECT_EQ(game.CountCardOrders(ids, 2, hist, kOrderCounters), 2);
  // At level 13 the ace counts under order 20, and the two, no longer the level card, falls back
  // to order 1.
  EXPECT_EQ(hist[20], 1);
  EXPECT_EQ(hist[1], 1);

  game.Reset(1);
  EXPECT_EQ(game.GetHighValue(), 1);
  EXPECT_EQ(game.GetStateRecord()->time[0].clock, 30);
}

TEST(GameTable, CardLayerDefaults) {
  CCardGameTable view(-1, -1, 1, 8, 0, 0, 3, 216, 4, 64, 0, 0, 0, 0, nullptr, 30, 4, 2, 400, 0,
                      100, CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder);
  // The card layer has no state record to keep a level in, so the value is dropped and 0 is read
  // back.
  view.SetHighValue(5);
  EXPECT_EQ(view.GetHighValue(), 0);
  const int32_t ids[] = {0, 107, 108, 215, 216, -1};
  EXPECT_EQ(view.CountValidCards(ids, 6), 4);  // bound by the configured card total

  GameTable game;
  EXPECT_EQ(game.CountValidCards(ids, 6), 2);  // the game's fixed 108
  EXPECT_EQ(game.CountValidCards(nullptr, 6), 0);
}

TEST(GameTable, PickLargestCandidate) {
  GameTable game;
  CandidateList list{};
  list.units[0] = Unit(kPlayPair, kBeatPair, 5, 2);
  list.units[1] = Unit(kPlaySingle, kBeatSingle, 13, 1);  // cannot beat a pair
  list.units[2] = Unit(kPlayGroup, kBeatGroup, 312, 3);   // beats pairs
  list.units[3] = Unit(kPlayGroup, kBeatGroup, 305, 3);   // lower group
  list.count = 4;
  // The pair leads at first, the single is passed over, 312 takes its place through the group's
  // mask, and 305 loses to 312.
  EXPECT_EQ(game.PickLargestCandidate(&list), 1);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.units[0].type, kPlayGroup);
  EXPECT_EQ(list.units[0].value, 312u);

  CandidateList one{};
  one.units[0] = Unit(kPlaySingle, kBeatSingle, 3, 1);
  one.count = 1;
  EXPECT_EQ(game.PickLargestCandidate(&one), 1);
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(game.PickLargestCandidate(nullptr), 1);
}

}  // namespace
