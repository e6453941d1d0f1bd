// The own hand in the table view: the sort buttons' modes and images, the
// select buttons, automatic grouping, arranging and restoring, and the
// partner's shown hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "card_names.h"
#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "game/view/view_commands.h"
#include "rules/card_functions.h"
#include "tests/game/table_view_test_env.h"

using namespace qp_test::cards;

namespace {

// Drives the own hand in a table view opened at 1024x720 and checks what grouping, sorting,
// selecting and arranging do to it. A test deals fixed ids into the card views, then sends button
// commands or calls the view directly, and reads the result back from each card's index, raised
// flag, group number and arrange order. The helpers share view_, so the view has to be opened
// before any of them is used. Card values come from the qp_test::cards helpers, and hands are
// compared as id lists from left to right.
class HandSortTest : public TableViewTest {
 protected:
  // Seats are filled before the view opens, and view_ is set before Deal, which reaches the cards
  // and the seat through it.
  CMainGameView* OpenWithHand(const std::vector<int32_t>& ids) {
    app_->SeatPlayers(4, 0);
    view_ = Open(1024, 720);
    Deal(0, ids, 0);
    return view_;
  }
  // The chair's hand in card views from `first` on, face up, lowered.
  void Deal(int chair, const std::vector<int32_t>& ids, int first) {
    // UpdateView comes last so that it sees the complete card: owner, seat, state, id and place in
    // the hand.
    for (size_t i = 0; i < ids.size(); ++i) {
      auto* card = View(first + static_cast<int>(i));
      card->owner_chair = chair;
      card->seat = view_->GetSeat(chair);
      card->state = CARD_HAND;
      card->face_up = 1;
      card->card_id = ids[i];
      card->index = static_cast<int32_t>(i);
      card->count = static_cast<int32_t>(ids.size());
      card->raised = 0;
      card->UpdateView();
    }
  }
  CGameCardView* View(int i) { return dynamic_cast<CGameCardView*>(view_->GetCardView(i)); }
  // Finds a card only while it is in a hand, whichever chair holds it. Once a test sets a card's
  // state to CARD_TABLE the same id gives nullptr, so callers pass ids that are still held.
  CGameCardView* ById(int32_t id) {
    for (int i = 0; i < 108; ++i)
      if (View(i)->card_id == id && View(i)->state == CARD_HAND) return View(i);
    return nullptr;
  }
  // The chair's hand ids by position index.
  std::vector<int32_t> Fan(int chair = 0) {
    // The index is the first half of the pair, so sorting puts the cards in hand order whatever
    // view slots they occupy.
    std::vector<std::pair<int32_t, int32_t>> at;
    for (int i = 0; i < 108; ++i)
      if (View(i)->owner_chair == chair && View(i)->state == CARD_HAND) at.push_back({View(i)->index, View(i)->card_id});
    std::sort(at.begin(), at.end());
    std::vector<int32_t> ids;
    for (auto& [index, id] : at) ids.push_back(id);
    return ids;
  }
  // Built on Fan, so it covers chair 0 only and lists ids in hand order; tests that care only
  // about which cards rose sort the list before comparing.
  std::vector<int32_t> Raised() {
    std::vector<int32_t> ids;
    for (int32_t id : Fan())
      if (ById(id)->raised) ids.push_back(id);
    return ids;
  }
  // Sets the flag directly, without a click or command, so a test that depends on the buttons'
  // state must refresh them itself.
  void Raise(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) ById(id)->raised = 1;
  }
  bool ShowsImage(Button* button, const char* name) {
    ImageDesc shown{}, wanted{};
    button->GetFaceAs<Picture>()->GetFrameInfo(&shown);
    view_->GetImageDesc(&wanted, name, 0);
    // The null check keeps a name that yields no image from matching a button that shows none.
    return wanted.image && shown.image == wanted.image;
  }
  CMainGameView* view_ = nullptr;
};

}  // namespace

TEST_F(HandSortTest, TheSortButtonsCycleTheirModesAndLowerTheHand) {
  const int32_t low = Card(kThree, 0), ace = Card(kAce, 1), pair_a = Card(kSeven, 2), pair_b = Card(kSeven, 3);
  OpenWithHand({ace, pair_a, low, pair_b});
  // Raised beforehand so that the empty list after the sort proves the command lowered it.
  Raise({ace});
  Send(CMD_SORT_TYPE);
  EXPECT_EQ(view_->GetSortMode(), 6);
  // Mode 6 puts the larger count first: the two sevens lead the higher ace. Mode 5 below is the
  // exact reverse.
  EXPECT_EQ(Fan(), (std::vector<int32_t>{pair_b, pair_a, ace, low}));
  EXPECT_TRUE(Raised().empty());
  Send(CMD_SORT_TYPE);
  EXPECT_EQ(view_->GetSortMode(), 5);
  EXPECT_EQ(Fan(), (std::vector<int32_t>{low, ace, pair_a, pair_b}));
  Send(CMD_SORT_TYPE);
  EXPECT_EQ(view_->GetSortMode(), 6);

  Button* size = view_->GetSortButton(5);
  ASSERT_NE(size, nullptr);
  Send(CMD_SORT_BIG);  // from a count mode: big first
  EXPECT_EQ(view_->GetSortMode(), 1);
  EXPECT_TRUE(ShowsImage(size, "btn_SortBig"));
  EXPECT_EQ(Fan(), (std::vector<int32_t>{ace, pair_b, pair_a, low}));
  Send(CMD_SORT_BIG);
  EXPECT_EQ(view_->GetSortMode(), 4);
  EXPECT_TRUE(ShowsImage(size, "btn_SortSmall"));
  EXPECT_EQ(Fan(), (std::vector<int32_t>{low, pair_a, pair_b, ace}));

  // The suit sort returns to the mode it left, and the size button leaves it first.
  Send(CMD_SORT_SUIT);
  EXPECT_EQ(view_->GetSortMode(), 3);
  // Suits run downwards here: 3, 2, 1, 0, regardless of rank.
  EXPECT_EQ(Fan(), (std::vector<int32_t>{pair_b, pair_a, ace, low}));
  Send(CMD_SORT_SUIT);
  EXPECT_EQ(view_->GetSortMode(), 4);
  Send(CMD_SORT_SUIT);
  Send(CMD_SORT_BIG);
  EXPECT_EQ(view_->GetSortMode(), 1);
  EXPECT_EQ(view_->GetSortKey(), 0);
}

TEST_F(HandSortTest, ASelectButtonRaisesItsKindAndASecondPressLowers) {
  const int32_t seven_a = Card(kSeven, 0), seven_b = Card(kSeven, 1), three_a = Card(kThree, 2), three_b = Card(kThree, 3);
  const int32_t king = Card(kKing, 0), nine_a = Card(kNine, 0), nine_b = Card(kNine, 1), nine_c = Card(kNine, 2, 1);
  const int32_t joker_a = SmallJoker(), joker_b = SmallJoker(1);
  OpenWithHand({seven_a, king, three_a, nine_a, seven_b, joker_a, nine_b, three_b, nine_c, joker_b});
  view_->AutoGroupHand(0);  // the joker pair is grouped: no pair to the buttons
  view_->SortMyHand(1);
  Send(CMD_SELECT_PAIRS);
  std::vector<int32_t> raised = Raised();
  std::sort(raised.begin(), raised.end());
  std::vector<int32_t> pairs = {seven_a, seven_b, three_a, three_b};
  std::sort(pairs.begin(), pairs.end());
  // The three nines count as a triple, not as a pair plus a spare, so they stay down.
  EXPECT_EQ(raised, pairs);
  // The sort key holds the command of the select button in force, and 0 when none is.
  EXPECT_EQ(view_->GetSortKey(), static_cast<int>(CMD_SELECT_PAIRS));
  Send(CMD_SELECT_PAIRS);
  EXPECT_TRUE(Raised().empty());
  EXPECT_EQ(view_->GetSortKey(), 0);

  Send(CMD_SELECT_SINGLES);
  EXPECT_EQ(Raised(), std::vector<int32_t>{king});
  // Another button takes over at once; the game's bombs include its triples.
  Send(CMD_SELECT_BOMBS);
  raised = Raised();
  std::sort(raised.begin(), raised.end());
  // The king raised by the singles button must be gone from the list: switching buttons replaces
  // the selection.
  EXPECT_EQ(raised, (std::vector<int32_t>{nine_a, nine_b, nine_c}));
  EXPECT_EQ(view_->GetSortKey(), static_cast<int>(CMD_SELECT_BOMBS));
}

TEST_F(HandSortTest, The510KButtonRaisesSameSuitTriplesBeforeMixedOnes) {
  const int32_t five2 = Card(kFive, 2), ten2 = Card(kTen, 2), king2 = Card(kKing, 2);
  const int32_t five1 = Card(kFive, 1), ten1 = Card(kTen, 1), king3 = Card(kKing, 3), extra = Card(kFour, 0);
  OpenWithHand({five2, five1, ten2, king3, ten1, king2, extra});
  Send(CMD_SELECT_510K);
  std::vector<int32_t> raised = Raised();
  std::sort(raised.begin(), raised.end());
  std::vector<int32_t> six = {five2, ten2, king2, five1, ten1, king3};
  std::sort(six.begin(), six.end());
  // One press raises both triples. The suited one needs king2, which leaves king3 to complete
  // five1 and ten1; the four belongs to neither.
  EXPECT_EQ(raised, six);
  Send(CMD_SELECT_510K);
  EXPECT_TRUE(Raised().empty());

  // Without a mixed triple left only the suited one rises.
  ById(king3)->state = CARD_TABLE;
  Send(CMD_SELECT_510K);
  raised = Raised();
  std::sort(raised.begin(), raised.end());
  six = {five2, ten2, king2};
  std::sort(six.begin(), six.end());
  // five1 and ten1 stay down because the only king left is already used by the suited triple.
  EXPECT_EQ(raised, six);
}

TEST_F(HandSortTest, GroupedCardsLeadTheHandAndLoseTheirRankWhenTheSetBreaks) {
  const int32_t five = Card(kFive, 0), ten = Card(kTen, 0), king = Card(kKing, 0);
  const int32_t j1 = SmallJoker(), j2 = SmallJoker(1), ace = Card(kAce, 3), two = Card(kTwo, 1);
  OpenWithHand({ace, j1, ten, two, king, j2, five});
  view_->AutoGroupHand(0);
  // The group number ranks single cards, not sets: with five grouped cards the leftmost has 5 and
  // the rightmost 1, while 0 means ungrouped.
  EXPECT_EQ(ById(five)->group_number, 5);
  EXPECT_EQ(ById(j2)->group_number, 1);
  EXPECT_EQ(ById(ace)->group_number, 0);
  for (int mode : {1, 4, 5, 6}) {
    view_->SortMyHand(mode);
    const std::vector<int32_t> fan = Fan();
    // Only the first five places are compared, since the order of the ace and the two behind them
    // depends on the mode.
    EXPECT_EQ(std::vector<int32_t>(fan.begin(), fan.begin() + 5), (std::vector<int32_t>{five, ten, king, j1, j2}))
        << mode;
  }
  // The king is played: the rest of its set is free again.
  ById(king)->state = CARD_TABLE;
  view_->AutoGroupHand(0);
  EXPECT_EQ(ById(five)->group_number, 0);
  // Ranks are counted anew over the cards still grouped: with only the jokers left, the first
  // drops from 4 to 2.
  EXPECT_EQ(ById(j1)->group_number, 2);
  view_->SortMyHand(1);
  // With its set broken, the ten and five fall back to their ordinary places, and the two ranks
  // above the ace.
  EXPECT_EQ(Fan(), (std::vector<int32_t>{j1, j2, two, ace, ten, five}));
}

TEST_F(HandSortTest, ArrangedCardsStandLeftInEveryModeUntilRestored) {
  const int32_t five = Card(kFive, 2), ten = Card(kTen, 2), king = Card(kKing, 2);
  const int32_t ace = Card(kAce, 3), queen = Card(kQueen, 0), three = Card(kThree, 1), four = Card(kFour, 0), six = Card(kSix, 1);
  OpenWithHand({three, five, ace, ten, queen, king, four, six});
  view_->AutoGroupHand(0);
  view_->SortMyHand(1);
  ASSERT_EQ(Fan(), (std::vector<int32_t>{five, ten, king, ace, queen, six, four, three}));
  Button* arrange = view_->GetArrangeButton();
  Button* restore = view_->GetRestoreButton();
  ASSERT_TRUE(arrange && restore);

  // The ten belongs to the 510K group, so it tests that arranging skips grouped cards.
  Raise({six, three, ten});
  Send(CMD_ARRANGE);
  EXPECT_TRUE(Raised().empty());
  EXPECT_EQ(ById(ten)->group_number, 2);  // lowered, still grouped, not arranged
  EXPECT_EQ(ById(ten)->arrange_order, 0);
  // Arrange orders count up from the right: six stands left of three, so it gets 2 and three gets
  // 1.
  EXPECT_EQ(ById(six)->arrange_order, 2);
  EXPECT_EQ(ById(three)->arrange_order, 1);
  EXPECT_FALSE(arrange->IsShown());
  EXPECT_TRUE(restore->IsShown());
  const std::vector<int32_t> group = {five, ten, king};
  for (int mode : {1, 4, 5, 6}) {
    view_->SortMyHand(mode);
    std::vector<int32_t> front = group;
    front.insert(front.end(), {six, three});
    const std::vector<int32_t> fan = Fan();
    EXPECT_EQ(std::vector<int32_t>(fan.begin(), fan.begin() + 5), front) << mode;
  }
  view_->SortMyHand(3);
  const std::vector<int32_t> by_suit = Fan();
  // The suit sort differs from the other modes: here the arranged cards come first, ahead of the
  // group.
  EXPECT_EQ(std::vector<int32_t>(by_suit.begin(), by_suit.begin() + 2), (std::vector<int32_t>{six, three}));

  // A newer arrangement stands left of the older one.
  view_->SortMyHand(1);
  Raise({ace});
  // Needed because Raise bypasses the view; the raised ace then brings the arrange button back in
  // place of restore.
  view_->UpdateArrangeButtons();
  EXPECT_TRUE(arrange->IsShown());
  EXPECT_FALSE(restore->IsShown());
  Send(CMD_ARRANGE);
  // Numbering continues above the highest order in use, 2, which is what places the ace left of
  // the six.
  EXPECT_EQ(ById(ace)->arrange_order, 3);
  EXPECT_EQ(Fan(), (std::vector<int32_t>{five, ten, king, ace, six, three, queen, four}));

  Send(CMD_RESTORE);
  EXPECT_EQ(ById(ace)->arrange_order + ById(six)->arrange_order + ById(three)->arrange_order, 0);
  EXPECT_EQ(ById(king)->group_number, 1);
  // The same hand as before the first arrangement: restoring clears the arrange orders, keeps the
  // group and sorts again in the current mode.
  EXPECT_EQ(Fan(), (std::vector<int32_t>{five, ten, king, ace, queen, six, four, three}));
  EXPECT_TRUE(arrange->IsShown());
  EXPECT_FALSE(restore->IsShown());
}

TEST_F(HandSortTest, ThePartnersShownHandIsPackedSinglesFirstGroupsLast) {
  app_->SeatPlayers(4, 0);
  view_ = Open(1024, 720);
  app_->state.start.partnerShown = 1;
  const int partner = view_->GetPartnerChair(0);
  ASSERT_EQ(partner, 2);
  const int32_t five = Card(kFive, 1), ten = Card(kTen, 1), king = Card(kKing, 1), pair_a = Card(kEight, 0),
                pair_b = Card(kEight, 3), single = Card(kAce, 2);
  Deal(partner, {pair_a, five, single, ten, pair_b, king}, 30);
  view_->AutoGroupHand(partner);
  view_->PackPartnerHand();
  // The group runs in the opposite direction to the own hand, king, ten, five, with the lowest
  // rank first.
  EXPECT_EQ(Fan(partner), (std::vector<int32_t>{single, pair_a, pair_b, king, ten, five}));

  app_->state.start.partnerShown = 0;
  // Index 9 is outside a six-card hand, so a repack would overwrite it; its survival shows the
  // call does nothing while the partner's hand is not shown.
  ById(five)->index = 9;
  view_->PackPartnerHand();
  EXPECT_EQ(ById(five)->index, 9);
}
