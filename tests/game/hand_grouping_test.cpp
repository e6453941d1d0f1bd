// The hand's special combinations: which cards the grouping takes, in which
// order and with which ranks, the room of its list, and the 5-10-K triples
// the "510K" button raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_names.h"
#include "game/cards/hand_grouping.h"

using namespace qp_test::cards;

namespace {

std::vector<int32_t> Grouped(const std::vector<int32_t>& hand) {
  SpecialCardList list;
  GroupSpecialCards(hand.data(), static_cast<int>(hand.size()), &list);
  return {list.ids, list.ids + list.count};
}

}  // namespace

TEST(HandGroupingTest, PicksSuitedSetsJokerPairsThenMixedSetsInOrder) {
  struct Case {
    const char* what;
    std::vector<int32_t> hand;
    std::vector<int32_t> grouped;
  };
  const Case cases[] = {
      {"one suited set from two fives, two tens, one king: the first of each",
       {Card(kFive, 0), Card(kTen, 0), Card(kFive, 0, 1), Card(kTen, 0, 1), Card(kKing, 0), Card(kEight, 1)},
       {Card(kFive, 0), Card(kTen, 0), Card(kKing, 0)}},
      {"one big and two small jokers: only the small pair",
       {BigJoker(), SmallJoker(), Card(kFour, 2), SmallJoker(1)},
       {SmallJoker(), SmallJoker(1)}},
      {"big pair before small pair",
       {SmallJoker(), BigJoker(), SmallJoker(1), BigJoker(1)},
       {BigJoker(), BigJoker(1), SmallJoker(), SmallJoker(1)}},
      {"nothing special", {Card(kTwo, 0), Card(kFive, 1), Card(kTen, 2), BigJoker(), SmallJoker()}, {}},
      {"suits 2, 0, 3, 1, then jokers, then mixed sets of the rest",
       {Card(kFive, 1), Card(kTen, 1), Card(kKing, 1), Card(kFive, 3), Card(kTen, 3), Card(kKing, 3),
        Card(kFive, 0), Card(kTen, 0), Card(kKing, 0), Card(kFive, 2), Card(kTen, 2), Card(kKing, 2),
        Card(kKing, 0, 1), Card(kFive, 3, 1), Card(kTen, 1, 1), BigJoker(), BigJoker(1)},
       {Card(kFive, 2), Card(kTen, 2), Card(kKing, 2), Card(kFive, 0), Card(kTen, 0), Card(kKing, 0),
        Card(kFive, 3), Card(kTen, 3), Card(kKing, 3), Card(kFive, 1), Card(kTen, 1), Card(kKing, 1),
        BigJoker(), BigJoker(1), Card(kFive, 3, 1), Card(kTen, 1, 1), Card(kKing, 0, 1)}},
      {"a mixed set needs all three", {Card(kFive, 0), Card(kTen, 1), Card(kTen, 2)}, {}},
      {"invalid ids are skipped", {-1, 200, Card(kFive, 0), -7, Card(kTen, 0), Card(kKing, 0)},
       {Card(kFive, 0), Card(kTen, 0), Card(kKing, 0)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Grouped(c.hand), c.grouped) << c.what;
}

TEST(HandGroupingTest, RanksFallFromTheFirstSetTaken) {
  const std::vector<int32_t> hand = {Card(kKing, 1), Card(kTen, 1), Card(kFive, 1), SmallJoker(), SmallJoker(1),
                                     Card(kSeven, 0)};
  SpecialCardList list;
  GroupSpecialCards(hand.data(), static_cast<int>(hand.size()), &list);
  ASSERT_EQ(list.count, 5);
  EXPECT_EQ(GetAutoGroupRank(Card(kFive, 1), list.ids, list.count), 5);
  EXPECT_EQ(GetAutoGroupRank(Card(kKing, 1), list.ids, list.count), 3);
  EXPECT_EQ(GetAutoGroupRank(SmallJoker(1), list.ids, list.count), 1);
  EXPECT_EQ(GetAutoGroupRank(Card(kSeven, 0), list.ids, list.count), 0);
  EXPECT_EQ(GetAutoGroupRank(-1, list.ids, list.count), 0);
  EXPECT_EQ(GetAutoGroupRank(108, list.ids, list.count), 0);
}

// A hand holds 27 cards; the list is sized to it. A full hand of every 5, 10
// and K of both packs plus three jokers groups 26 cards; an input longer than
// a hand (all 24 plus four jokers, 28 candidates) never writes past the list.
TEST(HandGroupingTest, TheGroupedListHoldsAHandAndNeverMore) {
  std::vector<int32_t> hand;
  for (int pack = 0; pack < 2; ++pack)
    for (int suit = 0; suit < 4; ++suit)
      for (int value : {kFive, kTen, kKing}) hand.push_back(Card(value, suit, pack));
  hand.push_back(BigJoker());
  hand.push_back(BigJoker(1));
  hand.push_back(SmallJoker());
  ASSERT_EQ(hand.size(), 27u);
  EXPECT_EQ(Grouped(hand).size(), 26u);

  hand.push_back(SmallJoker(1));
  const std::vector<int32_t> grouped = Grouped(hand);
  EXPECT_EQ(grouped.size(), 26u);  // the small pair has no room left
  EXPECT_EQ(grouped.back(), BigJoker(1));
  static_assert(kGroupedListMax == 27);

  SpecialCardList list;
  const int32_t four[4] = {1, 2, 3, 4};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(list.AppendAll(four, 4));
  EXPECT_FALSE(list.AppendAll(four, 4));
  EXPECT_TRUE(list.AppendAll(four, 3));
  EXPECT_EQ(list.count, 27);
}

TEST(Find510KTriplesTest, SameSuitFirstThenMixedLeftmostFirst) {
  // Hand ids as the view gives them: rightmost card first.
  const std::vector<int32_t> left_to_right = {Card(kFive, 2), Card(kFive, 1), Card(kTen, 2), Card(kKing, 3),
                                              Card(kTen, 1),  Card(kKing, 2), Card(kFour, 0)};
  const std::vector<int32_t> ids(left_to_right.rbegin(), left_to_right.rend());
  Triples510K same, mixed;
  EXPECT_EQ(Find510KTriples(ids.data(), static_cast<int>(ids.size()), &same, &mixed), 2);
  ASSERT_EQ(same.count, 1);
  EXPECT_EQ(std::vector<int32_t>(same.ids[0], same.ids[0] + 3),
            (std::vector<int32_t>{Card(kFive, 2), Card(kTen, 2), Card(kKing, 2)}));
  ASSERT_EQ(mixed.count, 1);
  EXPECT_EQ(std::vector<int32_t>(mixed.ids[0], mixed.ids[0] + 3),
            (std::vector<int32_t>{Card(kFive, 1), Card(kTen, 1), Card(kKing, 3)}));

  // The leftmost cards of a suit make its triple; jokers and bad ids are skipped.
  const std::vector<int32_t> two = {Card(kKing, 0, 1), Card(kTen, 0, 1), Card(kFive, 0, 1), BigJoker(), -1,
                                    Card(kKing, 0),    Card(kTen, 0),    Card(kFive, 0)};
  EXPECT_EQ(Find510KTriples(two.data(), static_cast<int>(two.size()), &same, &mixed), 2);
  EXPECT_EQ(same.count, 2);
  EXPECT_EQ(mixed.count, 0);
  EXPECT_EQ(same.ids[0][0], Card(kFive, 0));
  EXPECT_EQ(same.ids[1][0], Card(kFive, 0, 1));

  // Every 5, 10 and K of both packs: eight same-suit triples, suit by suit.
  std::vector<int32_t> all;
  for (int suit = 0; suit < 4; ++suit)
    for (int pack = 0; pack < 2; ++pack)
      for (int value : {kFive, kTen, kKing}) all.push_back(Card(value, suit, pack));
  EXPECT_EQ(Find510KTriples(all.data(), static_cast<int>(all.size()), &same, &mixed), 8);
  ASSERT_EQ(same.count, 8);
  EXPECT_EQ(mixed.count, 0);
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(same.ids[t][0], Card(kFive, t / 2, 1 - t % 2)) << t;  // the rightmost id is the left card
    EXPECT_EQ(same.ids[t][2], Card(kKing, t / 2, 1 - t % 2)) << t;
  }

  // Two mixed triples: the leftmost of each face in the first.
  const std::vector<int32_t> rest_left_to_right = {Card(kFive, 0), Card(kTen, 1),  Card(kKing, 2),
                                                   Card(kFive, 3), Card(kTen, 0), Card(kKing, 1)};
  const std::vector<int32_t> rest(rest_left_to_right.rbegin(), rest_left_to_right.rend());
  EXPECT_EQ(Find510KTriples(rest.data(), static_cast<int>(rest.size()), &same, &mixed), 2);
  EXPECT_EQ(same.count, 0);
  ASSERT_EQ(mixed.count, 2);
  EXPECT_EQ(std::vector<int32_t>(mixed.ids[0], mixed.ids[0] + 3),
            (std::vector<int32_t>{Card(kFive, 0), Card(kTen, 1), Card(kKing, 2)}));
  EXPECT_EQ(std::vector<int32_t>(mixed.ids[1], mixed.ids[1] + 3),
            (std::vector<int32_t>{Card(kFive, 3), Card(kTen, 0), Card(kKing, 1)}));

  EXPECT_EQ(Find510KTriples(nullptr, 3, &same, &mixed), 0);
  EXPECT_EQ(same.count + mixed.count, 0);
}
