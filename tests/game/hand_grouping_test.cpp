// The hand's special combinations: which cards the grouping takes, in which
// order and with which ranks, the room of its list, and the 5-10-K triples
// the "510K" button raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/cards/hand_grouping.h"

namespace {

// Card ids: value 1 is a "2", 4 a "5", 9 a "10", 12 a "K", 13 an ace.
int32_t Card(int suit, int value, int pack = 0) { return pack * 54 + suit * 13 + value - 1; }
int32_t SmallJoker(int pack = 0) { return pack * 54 + 52; }
int32_t BigJoker(int pack = 0) { return pack * 54 + 53; }
constexpr int kFive = 4, kTen = 9, kKing = 12;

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
       {Card(0, kFive), Card(0, kTen), Card(0, kFive, 1), Card(0, kTen, 1), Card(0, kKing), Card(1, 7)},
       {Card(0, kFive), Card(0, kTen), Card(0, kKing)}},
      {"one big and two small jokers: only the small pair",
       {BigJoker(), SmallJoker(), Card(2, 3), SmallJoker(1)},
       {SmallJoker(), SmallJoker(1)}},
      {"big pair before small pair",
       {SmallJoker(), BigJoker(), SmallJoker(1), BigJoker(1)},
       {BigJoker(), BigJoker(1), SmallJoker(), SmallJoker(1)}},
      {"nothing special", {Card(0, 1), Card(1, kFive), Card(2, kTen), BigJoker(), SmallJoker()}, {}},
      {"suits 2, 0, 3, 1, then jokers, then mixed sets of the rest",
       {Card(1, kFive), Card(1, kTen), Card(1, kKing), Card(3, kFive), Card(3, kTen), Card(3, kKing),
        Card(0, kFive), Card(0, kTen), Card(0, kKing), Card(2, kFive), Card(2, kTen), Card(2, kKing),
        Card(0, kKing, 1), Card(3, kFive, 1), Card(1, kTen, 1), BigJoker(), BigJoker(1)},
       {Card(2, kFive), Card(2, kTen), Card(2, kKing), Card(0, kFive), Card(0, kTen), Card(0, kKing),
        Card(3, kFive), Card(3, kTen), Card(3, kKing), Card(1, kFive), Card(1, kTen), Card(1, kKing),
        BigJoker(), BigJoker(1), Card(3, kFive, 1), Card(1, kTen, 1), Card(0, kKing, 1)}},
      {"a mixed set needs all three", {Card(0, kFive), Card(1, kTen), Card(2, kTen)}, {}},
      {"invalid ids are skipped", {-1, 200, Card(0, kFive), -7, Card(0, kTen), Card(0, kKing)},
       {Card(0, kFive), Card(0, kTen), Card(0, kKing)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Grouped(c.hand), c.grouped) << c.what;
}

TEST(HandGroupingTest, RanksFallFromTheFirstSetTaken) {
  const std::vector<int32_t> hand = {Card(1, kKing), Card(1, kTen), Card(1, kFive), SmallJoker(), SmallJoker(1),
                                     Card(0, 6)};
  SpecialCardList list;
  GroupSpecialCards(hand.data(), static_cast<int>(hand.size()), &list);
  ASSERT_EQ(list.count, 5);
  EXPECT_EQ(GetAutoGroupRank(Card(1, kFive), list.ids, list.count), 5);
  EXPECT_EQ(GetAutoGroupRank(Card(1, kKing), list.ids, list.count), 3);
  EXPECT_EQ(GetAutoGroupRank(SmallJoker(1), list.ids, list.count), 1);
  EXPECT_EQ(GetAutoGroupRank(Card(0, 6), list.ids, list.count), 0);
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
      for (int value : {kFive, kTen, kKing}) hand.push_back(Card(suit, value, pack));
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
  const std::vector<int32_t> left_to_right = {Card(2, kFive), Card(1, kFive), Card(2, kTen), Card(3, kKing),
                                              Card(1, kTen),  Card(2, kKing), Card(0, 3)};
  const std::vector<int32_t> ids(left_to_right.rbegin(), left_to_right.rend());
  Triples510K same, mixed;
  EXPECT_EQ(Find510KTriples(ids.data(), static_cast<int>(ids.size()), &same, &mixed), 2);
  ASSERT_EQ(same.count, 1);
  EXPECT_EQ(std::vector<int32_t>(same.ids[0], same.ids[0] + 3),
            (std::vector<int32_t>{Card(2, kFive), Card(2, kTen), Card(2, kKing)}));
  ASSERT_EQ(mixed.count, 1);
  EXPECT_EQ(std::vector<int32_t>(mixed.ids[0], mixed.ids[0] + 3),
            (std::vector<int32_t>{Card(1, kFive), Card(1, kTen), Card(3, kKing)}));

  // The leftmost cards of a suit make its triple; jokers and bad ids are skipped.
  const std::vector<int32_t> two = {Card(0, kKing, 1), Card(0, kTen, 1), Card(0, kFive, 1), BigJoker(), -1,
                                    Card(0, kKing),    Card(0, kTen),    Card(0, kFive)};
  EXPECT_EQ(Find510KTriples(two.data(), static_cast<int>(two.size()), &same, &mixed), 2);
  EXPECT_EQ(same.count, 2);
  EXPECT_EQ(mixed.count, 0);
  EXPECT_EQ(same.ids[0][0], Card(0, kFive));
  EXPECT_EQ(same.ids[1][0], Card(0, kFive, 1));

  // Every 5, 10 and K of both packs: eight same-suit triples, suit by suit.
  std::vector<int32_t> all;
  for (int suit = 0; suit < 4; ++suit)
    for (int pack = 0; pack < 2; ++pack)
      for (int value : {kFive, kTen, kKing}) all.push_back(Card(suit, value, pack));
  EXPECT_EQ(Find510KTriples(all.data(), static_cast<int>(all.size()), &same, &mixed), 8);
  ASSERT_EQ(same.count, 8);
  EXPECT_EQ(mixed.count, 0);
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(same.ids[t][0], Card(t / 2, kFive, 1 - t % 2)) << t;  // the rightmost id is the left card
    EXPECT_EQ(same.ids[t][2], Card(t / 2, kKing, 1 - t % 2)) << t;
  }

  // Two mixed triples: the leftmost of each face in the first.
  const std::vector<int32_t> rest_left_to_right = {Card(0, kFive), Card(1, kTen),  Card(2, kKing),
                                                   Card(3, kFive), Card(0, kTen), Card(1, kKing)};
  const std::vector<int32_t> rest(rest_left_to_right.rbegin(), rest_left_to_right.rend());
  EXPECT_EQ(Find510KTriples(rest.data(), static_cast<int>(rest.size()), &same, &mixed), 2);
  EXPECT_EQ(same.count, 0);
  ASSERT_EQ(mixed.count, 2);
  EXPECT_EQ(std::vector<int32_t>(mixed.ids[0], mixed.ids[0] + 3),
            (std::vector<int32_t>{Card(0, kFive), Card(1, kTen), Card(2, kKing)}));
  EXPECT_EQ(std::vector<int32_t>(mixed.ids[1], mixed.ids[1] + 3),
            (std::vector<int32_t>{Card(3, kFive), Card(0, kTen), Card(1, kKing)}));

  EXPECT_EQ(Find510KTriples(nullptr, 3, &same, &mixed), 0);
  EXPECT_EQ(same.count + mixed.count, 0);
}
