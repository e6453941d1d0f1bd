// The orders of the hand fan per sort mode, in the card layer and in the
// game, where hand-arranged and grouped cards stay in front.
#include <gtest/gtest.h>

#include <vector>

#include "card_names.h"
#include "game/cards/hand_sorter.h"
#include "rules/card_functions.h"

using namespace qp_test::cards;

namespace {

// Runs hands of cards through the card layer's and the game's sort keys and compares the resulting
// order with written-out id lists. Sorted counts equal values, builds one HandSortCard for each
// entry, turns it into a 64-bit key, and maps the index order from SortHandOrder back to ids. The
// last test skips that helper and passes PartnerHandKey values straight to SortHandOrder.
struct Marked {
  int32_t id;
  int32_t arrange = 0;
  int32_t group = 0;
};

// The ids left to right after sorting `hand` (given in position order).
std::vector<int32_t> Sorted(int mode, const std::vector<Marked>& hand, bool game, int level) {
  std::vector<HandSortCard> cards;
  // Indexed by GetCardValue, so a card's value must stay below 16, the length also passed on to
  // MakeHandSortCard.
  int32_t counts[16] = {};
  // In the game, arranged and grouped cards are left out of the counts, so the modes that sort by
  // group size see just the free cards. The card layer counts the whole hand.
  for (const Marked& m : hand)
    if (!game || (m.arrange == 0 && m.group == 0)) ++counts[GetCardValue(m.id)];
  // The index in the hand is passed as the card's position, which gives a mode without an order of
  // its own something to keep: mode 0 returns king, joker, five as given.
  for (size_t i = 0; i < hand.size(); ++i)
    cards.push_back(MakeHandSortCard(hand[i].id, static_cast<int32_t>(i), hand[i].arrange, hand[i].group, counts, 16));
  std::vector<int64_t> keys;
  for (const HandSortCard& c : cards) keys.push_back(game ? GameSortKey(mode, c, level) : CardLayerSortKey(mode, c, level));
  std::vector<int> order(cards.size());
  // The direction comes from the mode and not from the key, so keys and HandSortDescending must be
  // taken for the same mode.
  SortHandOrder(keys.data(), static_cast<int>(keys.size()), HandSortDescending(mode), order.data());
  std::vector<int32_t> out;
  for (int k : order) out.push_back(cards[size_t(k)].id);
  return out;
}

// Builds each Marked from a bare id with arrange and group left at 0. The range constructor
// initialises an aggregate in parentheses here, which needs C++20.
std::vector<Marked> Plain(const std::vector<int32_t>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

TEST(HandSorterTest, EachModeOrdersAPlainHand) {
  const int32_t five2 = Card(kFive, 2), five0 = Card(kFive, 0), bj = BigJoker();
  const int32_t four_a = Card(kFour, 0), four_b = Card(kFour, 1), four_c = Card(kFour, 2, 1);
  const int32_t nine_a = Card(kNine, 3), nine_b = Card(kNine, 0, 1), king = Card(kKing, 1);
  struct Case {
    const char* what;
    int mode;
    std::vector<int32_t> hand, sorted;
  };
  const Case cases[] = {
      {"big first", 1, {five0, bj, five2}, {bj, five2, five0}},
      {"small first", 4, {five0, bj, five2}, {five0, five2, bj}},
      {"largest groups first", 6, {king, nine_a, four_a, nine_b, four_b, four_c},
       {four_c, four_b, four_a, nine_a, nine_b, king}},
      {"smallest groups first", 5, {king, nine_a, four_a, nine_b, four_b, four_c},
       {king, nine_b, nine_a, four_a, four_b, four_c}},
      {"by suit, jokers first, each suit from the top", 3,
       {Card(kAce, 0), SmallJoker(), Card(kThree, 3), Card(kThree, 0), Card(kAce, 3), Card(kSix, 1)},
       {SmallJoker(), Card(kAce, 3), Card(kThree, 3), Card(kSix, 1), Card(kAce, 0), Card(kThree, 0)}},
      {"any other mode keeps the order", 0, {king, bj, five0}, {king, bj, five0}},
  };
  // A hand without arranged or grouped cards has to come out the same in both layers, so one table
  // serves both.
  for (bool game : {false, true})
    for (const Case& c : cases) EXPECT_EQ(Sorted(c.mode, Plain(c.hand), game, 1), c.sorted) << c.what << " game " << game;
}

TEST(HandSorterTest, TheLevelOrdersItsValueBelowTheJokers) {
  // At level 1 the "2" ranks above the ace.
  const std::vector<int32_t> hand = {Card(kAce, 0), Card(kTwo, 1), SmallJoker()};
  EXPECT_EQ(Sorted(1, Plain(hand), true, 1), (std::vector<int32_t>{SmallJoker(), Card(kTwo, 1), Card(kAce, 0)}));
  // Level 0 is no card's value: the "2" is the lowest card.
  EXPECT_EQ(Sorted(1, Plain(hand), false, 0), (std::vector<int32_t>{SmallJoker(), Card(kAce, 0), Card(kTwo, 1)}));
}

TEST(HandSorterTest, TheGameKeepsGroupsThenArrangedCardsInFront) {
  const Marked low_a{Card(kThree, 0), 1, 0}, low_b{Card(kFour, 1), 2, 0};  // arranged; b the newer, leftmost
  // The group number decides, not the card: the five in group 3 stands left of the small joker in
  // group 1.
  const Marked grouped_hi{Card(kFive, 2), 0, 3}, grouped_lo{SmallJoker(), 0, 1};
  const Marked ace{Card(kAce, 3)}, bj{BigJoker()}, ace2{Card(kAce, 1, 1)};
  const std::vector<Marked> hand = {ace, low_a, grouped_lo, bj, low_b, grouped_hi, ace2};
  // This front part is the same for modes 1, 4, 5 and 6, although the free cards behind it change
  // direction.
  const std::vector<int32_t> front = {grouped_hi.id, grouped_lo.id, low_b.id, low_a.id};
  struct Case {
    int mode;
    std::vector<int32_t> free;
  };
  // In mode 6 the two aces count as a group of two and go before the single big joker; mode 5
  // turns that round.
  const Case cases[] = {
      {1, {bj.id, ace.id, ace2.id}},
      {4, {ace2.id, ace.id, bj.id}},
      {6, {ace.id, ace2.id, bj.id}},
      {5, {bj.id, ace2.id, ace.id}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> expect = front;
    expect.insert(expect.end(), c.free.begin(), c.free.end());
    EXPECT_EQ(Sorted(c.mode, hand, true, 1), expect) << c.mode;
  }
  // By suit the arranged cards still lead; the groups are plain cards there.
  EXPECT_EQ(Sorted(3, hand, true, 1),
            (std::vector<int32_t>{low_b.id, low_a.id, bj.id, grouped_lo.id, ace.id, grouped_hi.id, ace2.id}));
}

TEST(HandSorterTest, ThePartnerHandPacksSinglesFirstThenArrangedThenGroups) {
  // The values after the id follow MakeHandSortCard's arguments: position, arrange, group, then
  // the number of equal cards.
  HandSortCard single{Card(kTen, 0), 0, 0, 0, 1}, pair{Card(kFour, 1), 1, 0, 0, 2}, arranged{Card(kSix, 2), 2, 4, 0, 1};
  HandSortCard group_lo{Card(kFive, 3), 3, 0, 1, 0}, group_hi{Card(kFive, 2), 4, 0, 2, 0};
  const int64_t keys[] = {PartnerHandKey(group_hi, 1), PartnerHandKey(pair, 1), PartnerHandKey(arranged, 1),
                          PartnerHandKey(single, 1), PartnerHandKey(group_lo, 1)};
  int order[5];
  SortHandOrder(keys, 5, false, order);
  // The numbers are places in keys, not positions in the hand: 3 is the single, 1 the pair, 2 the
  // arranged card, 4 the lower group and 0 the higher one.
  EXPECT_EQ(std::vector<int>(order, order + 5), (std::vector<int>{3, 1, 2, 4, 0}));
}
