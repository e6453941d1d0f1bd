// Selecting with the mouse, the throw check and the throw with the split
// choice, the pass, the hint searches and the hint cycle, in the game's table
// view with the default skin. Plays on the table are read with the rules
// library; requests go to a recording connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "card_names.h"
#include "engine/objects/button.h"
#include "engine/objects/picture.h"
#include "game/app/card_game_connect.h"
#include "game/app/game_connect.h"
#include "game/app/game_rules.h"
#include "game/view/view_commands.h"
#include "net/qrx_socket.h"
#include "rules/card_play_types.h"
#include "rules/play_types.h"
#include "tests/game/table_view_test_env.h"
#include "tests/rules/game_driver.h"

using namespace qp_test::cards;

namespace {

// Card ids by face: face = id mod 54, value = face mod 13 + 1, suit = face / 13.
// "3" faces 1 14 27 40, "4" 2 15 28 41, "5" 3 16 29 42, "7" 5 18 31 44,
// "10" 8 21 34 47, "K" 11 24 37 50, "A" 12 25 38 51, "2" 0 13 26 39,
// small joker 52, big joker 53; +54 for the second pack.

class PlayRecorder : public CGameConnect {
 public:
  using CGameConnect::CGameConnect;
  uint32_t SendThrow(std::string*, const void* record) override {
    ThrowRecord r;
    std::memcpy(&r, record, sizeof(r));
    throws.push_back(r);
    return 10;
  }
  uint32_t SendPass(std::string*, const proto::PassRequest& record) override {
    passes.push_back(record);
    return 10;
  }
  std::vector<ThrowRecord> throws;
  std::vector<proto::PassRequest> passes;
};

class PlaysApp : public TestGameApp {
 public:
  QrxConnection<PlayRecorder> connect{plat::Secrets{}};
  CGameFrameConnect* GetConnect() override { return &connect; }
};

// The reading of exactly these cards as the game's rules see it when leading.
PlayUnit Reading(std::vector<int32_t> ids) {
  CandidateList list{};
  ids.resize(27, -1);
  EXPECT_EQ(GetGameRules().FindHintPlays(0, ids.data(), 27, &list, PlayUnit{}, kPlayAllTypes), 1);
  return list.units[0];
}

std::vector<int32_t> Sorted(std::vector<int32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class TablePlaysTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    // A recording connection, four seated, the user at chair 0.
    plays_ = UseApp<PlaysApp>();
    plays_->SeatPlayers(4, 0);
    view_ = Open(1024, 720);
    app_->state.lastPlayChair = -1;
  }
  PlayRecorder& Connect() { return plays_->connect; }

  // The own hand in seat 0, laid out, nothing raised.
  void Hand(const std::vector<int32_t>& ids) {
    for (int i = 0; i < 108; ++i) {
      CCardViewBase* c = view_->GetCardView(i);
      c->Reset();
      c->owner_chair = -1;
      c->raised = 0;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      CCardViewBase* c = view_->GetCardView(int(i));
      c->card_id = ids[i];
      c->owner_chair = 0;
      c->state = CARD_HAND;
      c->index = int(i);
      c->count = int(ids.size());
      c->face_up = 1;
      c->seat = 0;
      c->raised = 0;
      dynamic_cast<CGameCardView*>(c)->group_number = 0;
      c->UpdateView();
    }
    view_->ResetGameFields();
  }
  CCardViewBase* CardAt(int index) { return view_->GetCardView(index); }
  void Raise(const std::vector<int>& indices) {
    for (int i : indices) CardAt(i)->raised = 1;
    view_->UpdateThrowButton();
  }
  std::vector<int32_t> Raised() {
    std::vector<int32_t> out;
    for (int i = 0; i < 108; ++i)
      if (CardAt(i)->state == CARD_HAND && CardAt(i)->owner_chair == 0 && CardAt(i)->raised) out.push_back(CardAt(i)->card_id);
    return Sorted(out);
  }
  std::vector<int> Marked() {
    std::vector<int> out;
    for (int i = 0; i < 108; ++i)
      if (CardAt(i)->state == CARD_HAND && CardAt(i)->press_mark) out.push_back(CardAt(i)->index);
    return out;
  }
  void LastPlay(int chair, const PlayUnit& play) {
    app_->state.lastPlayChair = chair;
    app_->state.lastPlay = play;
  }
  int CardCommand(uint32_t code, CCardViewBase* card, const InputSnapshot* input = nullptr) {
    EngineEvent e{view_->GetID(), code, reinterpret_cast<uintptr_t>(card), reinterpret_cast<uintptr_t>(input)};
    return view_->OnEvent(&e);
  }
  // A pointer over the visible strip of the card at `index`.
  InputSnapshot Over(int index) {
    InputSnapshot s{};
    s.pointer_x = int32_t(CardAt(index)->GetFacePicture()->GetLeft()) + 2;
    return s;
  }
  InputSnapshot AtX(int32_t x) {
    InputSnapshot s{};
    s.pointer_x = x;
    return s;
  }
  void ShowThrowButtons() {
    view_->GetThrowButton()->Show();
    view_->GetPassButton()->Show();
  }

  PlaysApp* plays_ = nullptr;
  CMainGameView* view_ = nullptr;
};

// ---- Mouse selection

TEST_F(TablePlaysTest, ClicksAndDragsMarkAndRaiseTheOwnCards) {
  const std::vector<int32_t> hand = {Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSeven, 0), Card(kTen, 0), Card(kKing, 0), Card(kAce, 0), Card(kTwo, 0)};
  struct Step {
    enum Kind { kPress, kDrag, kRelease } kind;
    int card;       // the card the command names
    int32_t x;      // pointer for drags: >= 0 an x, -1 over `over`
    int over;
  };
  struct Case {
    const char* what;
    std::vector<int> raised_before;
    std::vector<Step> steps;
    std::vector<int> marks;       // after the steps before the release
    std::vector<int32_t> raised;  // after the release
  } cases[] = {
      {"a click raises one card", {}, {{Step::kPress, 2, 0, 0}}, {2}, {3}},
      {"a click on a raised card lowers it", {2}, {{Step::kPress, 2, 0, 0}}, {2}, {}},
      {"a drag marks the cards between", {}, {{Step::kPress, 2, 0, 0}, {Step::kDrag, 2, -1, 5}}, {2, 3, 4, 5}, {3, 5, 8, 11}},
      {"a drag back to the left", {}, {{Step::kPress, 5, 0, 0}, {Step::kDrag, 5, -1, 3}}, {3, 4, 5}, {5, 8, 11}},
      {"beyond the right end marks to the last", {}, {{Step::kPress, 2, 0, 0}, {Step::kDrag, 2, 5000, 0}}, {2, 3, 4, 5, 6, 7}, {0, 3, 5, 8, 11, 12}},
      {"beyond the left end marks from the first", {}, {{Step::kPress, 2, 0, 0}, {Step::kDrag, 2, 0, 0}}, {0, 1, 2}, {1, 2, 3}},
      {"the later steps move the far end", {}, {{Step::kPress, 1, 0, 0}, {Step::kDrag, 1, -1, 6}, {Step::kDrag, 1, -1, 3}}, {1, 2, 3}, {2, 3, 5}},
      {"a mix of raised and lowered is raised", {3}, {{Step::kPress, 2, 0, 0}, {Step::kDrag, 2, -1, 4}}, {2, 3, 4}, {3, 5, 8}},
      {"all raised are lowered", {2, 3}, {{Step::kPress, 2, 0, 0}, {Step::kDrag, 2, -1, 3}}, {2, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hand(hand);
    for (int i : c.raised_before) CardAt(i)->raised = 1;
    for (const Step& s : c.steps) {
      if (s.kind == Step::kPress) {
        EXPECT_EQ(CardCommand(CMD_CARD_LBUTTON_DOWN, CardAt(s.card)), 1);
      } else {
        InputSnapshot in = s.x >= 0 ? AtX(s.x) : Over(s.over);
        EXPECT_EQ(CardCommand(CMD_CARD_DRAG, CardAt(s.card), &in), 1);
      }
    }
    EXPECT_EQ(Marked(), c.marks);
    EXPECT_EQ(CardCommand(CMD_CARD_LBUTTON_UP, CardAt(c.steps[0].card)), 1);
    EXPECT_EQ(Raised(), Sorted(c.raised));
    EXPECT_TRUE(Marked().empty());
  }
}

TEST_F(TablePlaysTest, ADragWithoutAnchorSetsItFirstAndOthersCardsAreLeftAlone) {
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSeven, 0), Card(kTen, 0)});
  view_->ResetGameFields();  // no press: no anchor
  InputSnapshot in = Over(4);
  EXPECT_EQ(CardCommand(CMD_CARD_DRAG, CardAt(1), &in), 1);
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(CardCommand(CMD_CARD_DRAG, CardAt(1), &in), 1);
  EXPECT_EQ(Marked(), (std::vector<int>{1, 2, 3, 4}));

  // Another chair's card, a card off the hand, or the user watching: nothing.
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0)});
  CardAt(1)->owner_chair = 2;
  EXPECT_EQ(CardCommand(CMD_CARD_LBUTTON_DOWN, CardAt(1)), 0);
  EXPECT_EQ(CardCommand(CMD_CARD_LBUTTON_UP, CardAt(1)), 0);
  CardAt(2)->state = CARD_TABLE;
  EXPECT_EQ(CardCommand(CMD_CARD_LBUTTON_DOWN, CardAt(2)), 0);
  EXPECT_EQ(CardCommand(CMD_CARD_DRAG, CardAt(2), &in), 0);
  app_->SetOwnPlayer(1001, 0, 1);
  EXPECT_EQ(CardCommand(CMD_CARD_LBUTTON_DOWN, CardAt(0)), 0);
  EXPECT_EQ(CardCommand(CMD_CARD_LBUTTON_UP, CardAt(0)), 0);
  EXPECT_TRUE(Marked().empty());
  EXPECT_TRUE(Raised().empty());
}

TEST_F(TablePlaysTest, OfTwoOverlappingCardsTheOneInFrontWins) {
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSeven, 0), Card(kTen, 0)});
  // x inside both card 2 and card 3; card 3 lies in front.
  const int32_t x = int32_t(CardAt(3)->GetFacePicture()->GetLeft()) + 1;
  ASSERT_LT(CardAt(2)->GetFacePicture()->GetLeft(), x);
  ASSERT_GT(CardAt(2)->GetFacePicture()->GetRight(), x);
  CardCommand(CMD_CARD_LBUTTON_DOWN, CardAt(0));
  InputSnapshot in = AtX(x);
  CardCommand(CMD_CARD_DRAG, CardAt(0), &in);
  EXPECT_EQ(Marked(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(TablePlaysTest, AHoverLightsACardOnlyWhenItWasNotJustRaised) {
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0)});
  const uint32_t now = view_->GetTime();
  CardAt(0)->raise_time = now - 200;
  CardAt(1)->raise_time = now - 400;
  EXPECT_EQ(CardCommand(CMD_CARD_MOUSE_ENTER, CardAt(0)), 1);
  EXPECT_EQ(CardAt(0)->hover, 0);
  EXPECT_EQ(CardCommand(CMD_CARD_MOUSE_ENTER, CardAt(1)), 1);
  EXPECT_EQ(CardAt(1)->hover, 1);
  // Already lit: nothing more.
  EXPECT_EQ(CardCommand(CMD_CARD_MOUSE_ENTER, CardAt(1)), 0);
  CardAt(2)->raise_time = now - 1000;
  CardCommand(CMD_CARD_MOUSE_ENTER, CardAt(2));
  EXPECT_EQ(CardAt(1)->hover, 0);  // one lit card at a time
  EXPECT_EQ(CardAt(2)->hover, 1);
  EXPECT_EQ(CardCommand(CMD_CARD_MOUSE_LEAVE, CardAt(2)), 1);
  EXPECT_EQ(CardAt(2)->hover, 0);
  EXPECT_EQ(CardCommand(CMD_CARD_MOUSE_LEAVE, nullptr), 1);
  CardAt(0)->seat = 1;
  EXPECT_EQ(CardCommand(CMD_CARD_MOUSE_ENTER, CardAt(0)), 0);
}

TEST_F(TablePlaysTest, ARightPressOnTheBareTableLowersAllAndForgetsTheHints) {
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0)});
  Raise({0, 1});
  view_->GetThrowButton()->Enable(1);
  InputSnapshot bare{};
  EngineEvent e{view_->GetID(), CMD_TABLE_RIGHT_PRESS, 0, reinterpret_cast<uintptr_t>(&bare)};
  view_->OnEvent(&e);
  EXPECT_TRUE(Raised().empty());
  EXPECT_EQ(view_->GetThrowButton()->IsInputEnabled(), 0);
}

// ---- The throw check and the throw

TEST_F(TablePlaysTest, TheThrowButtonAndTheThrowFollowTheCheckAgainstTheLastPlay) {
  // Eight "10"s read as 3 + 5 or 4 + 4 against a run of pairs.
  const std::vector<int32_t> eight_tens = Copies(kTen, 8);
  const PlayUnit pair_run = Reading({Card(kThree, 0), Card(kThree, 1), Card(kFour, 0), Card(kFour, 1), Card(kFive, 0), Card(kFive, 1)});
  ASSERT_EQ(pair_run.type, kPlayPairRun);
  const PlayUnit single_5 = Reading({Card(kFive, 0)});
  struct Case {
    const char* what;
    int last_chair;
    PlayUnit last;
    std::vector<int32_t> hand;
    std::vector<int> raise;
    int enabled;
    uint32_t sent_type;  // 0: nothing sent
    uint32_t sent_value;
    bool split_board;
  } cases[] = {
      {"a led pair", -1, PlayUnit{}, {Card(kThree, 0), Card(kThree, 1), Card(kSeven, 0)}, {0, 1}, 1, kPlayPair, 2, false},
      {"two cards that are no play", -1, PlayUnit{}, {Card(kThree, 0), Card(kFour, 0), Card(kSeven, 0)}, {0, 1}, 0, 0, 0, false},
      // The throw sends the reading whatever the check said; the server judges.
      {"a single below the last", 1, single_5, {Card(kFour, 0), Card(kSeven, 0)}, {0}, 0, kPlaySingle, 3, false},
      {"a single above the last", 1, single_5, {Card(kFour, 0), Card(kSeven, 0)}, {1}, 1, kPlaySingle, 6, false},
      {"a bomb of two triples", 3, pair_run, {Card(kThree, 0), Card(kThree, 1), Card(kThree, 2), Card(kFour, 0), Card(kFour, 1), Card(kFour, 2)}, {0, 1, 2, 3, 4, 5}, 1, kPlayBomb, 3030302, false},
      {"six of one value read one way", 1, pair_run, Copies(kTen, 6), {0, 1, 2, 3, 4, 5}, 1, kPlayBomb, 3090309, false},
      {"eight of one value read two ways", 1, pair_run, eight_tens, {0, 1, 2, 3, 4, 5, 6, 7}, 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connect().throws.clear();
    LastPlay(c.last_chair, c.last);
    Hand(c.hand);
    ShowThrowButtons();
    Raise(c.raise);
    EXPECT_EQ(view_->GetThrowButton()->IsInputEnabled(), c.enabled);
    EXPECT_EQ(view_->GetSelectedCount(), int(c.raise.size()));
    view_->GetThrowButton()->Enable(1);  // the throw itself checks again
    Send(CMD_THROW);
    if (c.sent_type == 0) {
      EXPECT_TRUE(Connect().throws.empty());
    } else {
      ASSERT_EQ(Connect().throws.size(), 1u);
      const ThrowRecord& r = Connect().throws[0];
      EXPECT_EQ(r.play.type, c.sent_type);
      EXPECT_EQ(r.play.value, c.sent_value);
      EXPECT_EQ(r.play.count, int(c.raise.size()));
      EXPECT_EQ(r.userId, 1001);
      EXPECT_EQ(r.chair, 0);
      EXPECT_EQ(r.nextChair, 3);
      EXPECT_EQ(r.roomId, app_->GetRoomId());
      EXPECT_EQ(r.tableNumber, app_->GetTableNo());
      EXPECT_EQ(r.reserved16, 0);
    }
    GameObject* board = view_->GetSplitChoiceBoard();
    EXPECT_EQ(board && board->IsShown(), c.split_board);
    // The game does not hide its buttons on a throw; the server's answer does.
    EXPECT_TRUE(view_->GetThrowButton()->IsShown());
    EXPECT_EQ(Raised().size(), c.raise.size());
  }
  // Cards that form no play are not sent.
  const int32_t none[] = {1, 2};
  EXPECT_EQ(view_->ThrowCards(none, 2), kReplyCardRequestFailed);
}

TEST_F(TablePlaysTest, TheSplitChoiceSendsTheChosenReadingAndGoesAwayOnTheNextCheck) {
  const PlayUnit pair_run = Reading({Card(kThree, 0), Card(kThree, 1), Card(kFour, 0), Card(kFour, 1), Card(kFive, 0), Card(kFive, 1)});
  LastPlay(1, pair_run);
  Hand(Copies(kTen, 8));
  ShowThrowButtons();
  Raise({0, 1, 2, 3, 4, 5, 6, 7});
  Send(CMD_THROW);
  GameObject* board = view_->GetSplitChoiceBoard();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->IsShown());
  Button* thr = view_->GetThrowButton();
  EXPECT_DOUBLE_EQ(board->GetX(), thr->GetRight() - 100);
  EXPECT_DOUBLE_EQ(board->GetY(), thr->GetTop() - 83 - 8);
  EXPECT_DOUBLE_EQ(board->GetWidth(), 200);
  EXPECT_DOUBLE_EQ(board->GetHeight(), 166);
  EXPECT_TRUE(Connect().throws.empty());

  struct Split {
    int n;
    uint32_t value;
  } splits[] = {{3, 5090309}, {4, 4090409}};
  for (const Split& r : splits) {
    SCOPED_TRACE(r.n);
    Connect().throws.clear();
    ShowThrowButtons();
    Send(CMD_SPLIT_CHOICE, uintptr_t(r.n));
    ASSERT_EQ(Connect().throws.size(), 1u);
    EXPECT_EQ(Connect().throws[0].play.type, kPlayBomb);
    EXPECT_EQ(Connect().throws[0].play.value, r.value);
    EXPECT_EQ(Connect().throws[0].play.count, 8);
    EXPECT_FALSE(view_->GetThrowButton()->IsShown());
  }
  // A selection change hides the board; so does its close button.
  view_->UpdateThrowButton();
  EXPECT_FALSE(board->IsShown());
  ShowThrowButtons();
  Send(CMD_THROW);
  EXPECT_TRUE(board->IsShown());
  Send(CMD_SPLIT_CLOSE);
  EXPECT_FALSE(board->IsShown());
  // A reading no longer there, or no play on the table: nothing is sent.
  Connect().throws.clear();
  CardAt(7)->raised = 0;
  Send(CMD_SPLIT_CHOICE, 4);
  LastPlay(-1, PlayUnit{});
  CardAt(7)->raised = 1;
  Send(CMD_SPLIT_CHOICE, 4);
  EXPECT_TRUE(Connect().throws.empty());
}

TEST_F(TablePlaysTest, NoThrowWithoutCardsAShownAndEnabledButtonOrWhileWatching) {
  LastPlay(-1, PlayUnit{});
  Hand({Card(kThree, 0), Card(kThree, 1)});
  ShowThrowButtons();
  Send(CMD_THROW);  // nothing raised
  Raise({0, 1});
  view_->GetThrowButton()->Hide();
  Send(CMD_THROW);
  view_->GetThrowButton()->Show();
  view_->GetThrowButton()->Enable(0);
  Send(CMD_THROW);
  view_->GetThrowButton()->Enable(1);
  app_->SetOwnPlayer(1001, 0, 1);
  Send(CMD_THROW);
  EXPECT_TRUE(Connect().throws.empty());
  app_->SetOwnPlayer(1001, 0, 0);
  // A right press on a card throws.
  CardCommand(CMD_CARD_RBUTTON_DOWN, CardAt(0));
  EXPECT_EQ(Connect().throws.size(), 1u);
}

TEST_F(TablePlaysTest, APassNeedsTheThrowButtonShownAndNamesTheLastPlaysChair) {
  LastPlay(2, Reading({Card(kFive, 0)}));
  Hand({Card(kThree, 0), Card(kThree, 1), Card(kSeven, 0)});
  ShowThrowButtons();
  view_->GetPassButton()->Hide();
  Raise({0});
  Send(CMD_PASS);
  ASSERT_EQ(Connect().passes.size(), 1u);
  const proto::PassRequest& p = Connect().passes[0];
  EXPECT_EQ(p.user_id, 1001);
  EXPECT_EQ(p.chair, 0);
  EXPECT_EQ(p.room_id, app_->GetRoomId());
  EXPECT_EQ(p.table_number, app_->GetTableNo());
  EXPECT_EQ(p.last_chair, 2);
  EXPECT_TRUE(Raised().empty());
  EXPECT_FALSE(view_->GetThrowButton()->IsShown());
  // Without the throw button, or watching, no pass.
  Send(CMD_PASS);
  ShowThrowButtons();
  app_->SetOwnPlayer(1001, 0, 1);
  Send(CMD_PASS);
  EXPECT_EQ(Connect().passes.size(), 1u);
}

// ---- Hints

TEST_F(TablePlaysTest, TheHintCycleKeepsGroupsFirstThenWalksUpAndStartsAgain) {
  // Last play a single "3"; the hand holds two "4"s and a "5".
  LastPlay(1, Reading({Card(kThree, 0)}));
  Hand({Card(kFour, 0), Card(kFour, 1), Card(kFive, 0)});
  ShowThrowButtons();
  const std::vector<int32_t> five = {Card(kFive, 0)};
  // The group-keeping hint passes over the pair; the plain cycle takes a
  // "4", then the "5"; past the largest the group-keeping cycle starts again.
  const std::vector<std::vector<int32_t>> presses = {five, {15}, five, five, {15}, five};
  for (size_t i = 0; i < presses.size(); ++i) {
    SCOPED_TRACE(i);
    Send(CMD_HINT);
    std::vector<int32_t> got = Raised();
    if (presses[i] == std::vector<int32_t>{15}) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_TRUE(got[0] == 2 || got[0] == 15) << got[0];
    } else {
      EXPECT_EQ(got, presses[i]);
    }
    EXPECT_EQ(view_->GetThrowButton()->IsInputEnabled(), 1);
  }
  EXPECT_TRUE(Connect().passes.empty());
}

TEST_F(TablePlaysTest, HintsRaiseTheWholeHandPassWhenNothingBeatsAndWaitWhileLeading) {
  ShowThrowButtons();
  // Leading: nothing.
  LastPlay(-1, PlayUnit{});
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0)});
  Send(CMD_HINT);
  EXPECT_TRUE(Raised().empty());
  EXPECT_TRUE(Connect().passes.empty());
  // A hint or a press on a card takes the user off auto-play.
  view_->SetAutoPlay(1);
  Send(CMD_HINT);
  EXPECT_EQ(view_->IsAutoPlay(), 0);
  view_->SetAutoPlay(1);
  CardCommand(CMD_CARD_LBUTTON_DOWN, CardAt(0));
  EXPECT_EQ(view_->IsAutoPlay(), 0);
  // A hand that is one play beating the last is raised whole.
  LastPlay(1, Reading({Card(kThree, 0), Card(kThree, 1), Card(kFour, 0), Card(kFour, 1), Card(kFive, 0), Card(kFive, 1)}));
  Hand(Copies(kTen, 6));
  Send(CMD_HINT);
  EXPECT_EQ(Raised(), Sorted(Copies(kTen, 6)));
  // Nothing above a big joker: the hint passes.
  LastPlay(3, Reading({BigJoker()}));
  Hand({Card(kThree, 0), Card(kFour, 0), SmallJoker()});
  Send(CMD_HINT);
  ASSERT_EQ(Connect().passes.size(), 1u);
  EXPECT_EQ(Connect().passes[0].last_chair, 3);
}

TEST_F(TablePlaysTest, GroupedFiveTenKingIsOfferedAndAcceptedThoughItSplitsAGroup) {
  // A pair of "3"s to beat; the free cards hold no pair, the grouped
  // 5-10-K beats it though the hand holds a second "5".
  LastPlay(1, Reading({Card(kThree, 0), Card(kThree, 1)}));
  Hand({Card(kFive, 0), Card(kTen, 0), Card(kKing, 0), Card(kFive, 1), Card(kFour, 0)});
  for (int i = 0; i < 3; ++i) dynamic_cast<CGameCardView*>(CardAt(i))->group_number = 1;
  ShowThrowButtons();
  int32_t grouped[CMainGameView::kHandIds];
  EXPECT_EQ(view_->GetGroupedHandCardIds(grouped), 3);
  int32_t free_ids[CMainGameView::kHandIds];
  EXPECT_EQ(view_->GetFreeHandCardIds(free_ids), 2);
  EXPECT_EQ(free_ids[2], -1);
  Send(CMD_HINT);
  EXPECT_EQ(Raised(), Sorted({Card(kFive, 0), Card(kTen, 0), Card(kKing, 0)}));
  // Ungrouped, the free cards' pair of "5"s comes first and no 5-10-K is offered.
  for (int i = 0; i < 3; ++i) dynamic_cast<CGameCardView*>(CardAt(i))->group_number = 0;
  PlayUnit out{};
  int32_t ids[CCardGameView::kMaxIds];
  ASSERT_EQ(view_->FindHintPlay(nullptr, 0, ids, CCardGameView::kMaxIds, Reading({Card(kThree, 0), Card(kThree, 1)}), &out, kPlayAllTypes), 1);
  EXPECT_EQ(out.type, kPlayPair);
  EXPECT_EQ(Sorted({ids[0], ids[1]}), Sorted({Card(kFive, 0), Card(kFive, 1)}));
  EXPECT_EQ(view_->FindHintPlay(nullptr, 0, ids, CCardGameView::kMaxIds, out, &out, kPlayAllTypes), 0);
}

TEST_F(TablePlaysTest, TheCycleMovesOnPastABombThatReadsTwoWays) {
  // The finder answers the same two-way bomb above itself; the cycle goes on
  // to the grouped pair of jokers instead of raising the bomb again.
  LastPlay(1, Reading({Card(kThree, 0), Card(kThree, 1), Card(kFour, 0), Card(kFour, 1), Card(kFive, 0), Card(kFive, 1)}));
  const std::vector<int32_t> tens = Copies(kTen, 8);
  std::vector<int32_t> hand = tens;
  hand.insert(hand.end(), {52, 106});
  Hand(hand);
  dynamic_cast<CGameCardView*>(CardAt(8))->group_number = 1;
  dynamic_cast<CGameCardView*>(CardAt(9))->group_number = 1;
  ShowThrowButtons();
  const std::vector<std::vector<int32_t>> presses = {Sorted(tens), {52, 106}, Sorted(tens)};
  for (size_t i = 0; i < presses.size(); ++i) {
    SCOPED_TRACE(i);
    Send(CMD_HINT);
    EXPECT_EQ(Raised(), presses[i]);
  }
}

TEST_F(TablePlaysTest, GroupsOrderedByNumberAndAStableOrderWithinOne) {
  Hand({Card(kFive, 0), Card(kTen, 0), Card(kKing, 0), SmallJoker(), SmallJoker(1), Card(kFive, 1)});
  const int numbers[] = {2, 2, 2, 1, 1, 0};
  for (int i = 0; i < 6; ++i) dynamic_cast<CGameCardView*>(CardAt(i))->group_number = numbers[i];
  int32_t ids[CMainGameView::kHandIds];
  ASSERT_EQ(view_->GetGroupedHandCardIds(ids), 5);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 6), (std::vector<int32_t>{52, 106, 3, 8, 11, -1}));
}

TEST_F(TablePlaysTest, ASuggestionPassesOverOneOfTwoJokers) {
  // A "2" to beat: the jokers alone would split the pair of jokers held.
  LastPlay(1, Reading({Card(kTwo, 0)}));
  Hand({SmallJoker(), BigJoker(), Card(kFive, 0), Card(kTen, 0), Card(kKing, 0)});
  for (int i = 2; i < 5; ++i) dynamic_cast<CGameCardView*>(CardAt(i))->group_number = 1;
  view_->SuggestPlay();
  EXPECT_EQ(Raised(), Sorted({Card(kFive, 0), Card(kTen, 0), Card(kKing, 0)}));
  // Nothing keeps the groups: the smallest beating play, remembered for the next hint.
  Hand({SmallJoker(), BigJoker()});
  view_->SuggestPlay();
  EXPECT_EQ(Raised(), (std::vector<int32_t>{52}));
  // Leading: nothing.
  LastPlay(-1, PlayUnit{});
  Hand({Card(kThree, 0), Card(kFour, 0)});
  view_->SuggestPlay();
  EXPECT_TRUE(Raised().empty());
}

TEST_F(TablePlaysTest, AHintSearchNeverWritesPastItsOutput) {
  LastPlay(1, Reading({Card(kThree, 0), Card(kThree, 1), Card(kThree, 2)}));
  Hand({Card(kFour, 0), Card(kFour, 1), Card(kFour, 2), Card(kFour, 3)});
  int32_t out[6] = {7, 7, 7, 7, 7, 7};
  PlayUnit play{};
  ASSERT_EQ(view_->FindHintPlay(nullptr, 0, out, 2, Reading({Card(kThree, 0), Card(kThree, 1), Card(kThree, 2)}), &play, kPlayAllTypes), 1);
  EXPECT_EQ(play.type, kPlayGroup);
  EXPECT_EQ(play.count, 3);
  EXPECT_NE(out[0], 7);
  EXPECT_NE(out[1], 7);
  EXPECT_EQ(out[2], 7);
  // The card layer's search as well.
  const int32_t ids[] = {1, 14, 27, 2, -1};
  int32_t small[3] = {7, 7, 7};
  ASSERT_EQ(view_->SearchPlayHint(ids, 4, small, 2, PlayUnit{}, &play, kCardTriple, 1), 1);
  EXPECT_EQ(play.count, 3);
  EXPECT_EQ(small[2], 7);
}

TEST_F(TablePlaysTest, TheCardLayersSearchStepsUpThroughItsTypes) {
  // "3", "3", "5": singles first, then the next single; a single admits no pair.
  const int32_t ids[] = {1, 14, 3};
  int32_t out[CCardGameView::kMaxIds];
  PlayUnit play{};
  ASSERT_EQ(view_->SearchPlayHint(ids, 3, out, CCardGameView::kMaxIds, PlayUnit{}, &play, CCardGameView::kCardPlayMask, 1), 1);
  EXPECT_EQ(play.type, kCardSingle);
  EXPECT_TRUE(out[0] == 1 || out[0] == 14);
  EXPECT_EQ(out[1], -1);
  ASSERT_EQ(view_->SearchPlayHint(ids, 3, out, CCardGameView::kMaxIds, play, &play, CCardGameView::kCardPlayMask, 1), 1);
  EXPECT_EQ(out[0], 3);
  const PlayUnit largest = play;
  EXPECT_EQ(view_->SearchPlayHint(ids, 3, out, CCardGameView::kMaxIds, play, &play, CCardGameView::kCardPlayMask, 1), 0);
  EXPECT_EQ(play.value, largest.value);  // the out play still holds the last play
  // Without singles in the mask the pair comes first.
  ASSERT_EQ(view_->SearchPlayHint(ids, 3, out, CCardGameView::kMaxIds, PlayUnit{}, &play, kCardPair, 1), 1);
  EXPECT_EQ(play.type, kCardPair);
  EXPECT_EQ(view_->SearchPlayHint(ids, 0, out, CCardGameView::kMaxIds, PlayUnit{}, &play, kCardPair, 1), 0);
}

// On a long run the hint takes the shortest play that leads, the longest search the whole run.
TEST_F(TablePlaysTest, TheLongestSearchTakesTheWholeRunTheHintTheShortest) {
  struct Case {
    const char* what;
    std::vector<int32_t> ids;
    uint32_t mask;
    int hint_count, longest_count;
  } cases[] = {
      {"a run is five whatever the search", {1, 2, 3, 4, 5, 6, 7, 8}, kCardRunOfFive, 5, 5},
      {"pairs 3 to 6", {1, 14, 2, 15, 3, 16, 4, 17}, kCardPairRun, 4, 8},
      {"triples 3 to 5", {1, 14, 27, 2, 15, 28, 3, 16, 29}, kCardTripleRun, 6, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t out[CCardGameView::kMaxIds];
    PlayUnit play{};
    const int n = static_cast<int>(c.ids.size());
    ASSERT_EQ(view_->SearchPlayHint(c.ids.data(), n, out, CCardGameView::kMaxIds, PlayUnit{}, &play, c.mask, 1), 1);
    EXPECT_EQ(play.type, c.mask);
    EXPECT_EQ(play.count, c.hint_count);
    ASSERT_EQ(view_->SearchPlayHintLongest(c.ids.data(), n, out, CCardGameView::kMaxIds, PlayUnit{}, &play, c.mask, 1),
              1);
    EXPECT_EQ(play.type, c.mask);
    EXPECT_EQ(play.count, c.longest_count);
    int shown = 0;
    while (shown < CCardGameView::kMaxIds && out[shown] != -1) ++shown;
    EXPECT_EQ(shown, c.longest_count);
  }
}

// ---- Against the table's own turn logic

// The server's half of a game, scripted; the view answers for chair 0 and
// every request it sends goes to the table's checks.
class PlaysAgainstTableTest : public TablePlaysTest {
 protected:
  void SetUp() override {
    TablePlaysTest::SetUp();
    rules_test::SeatFour(table_);
    GameStartParams params;
    params.minScore = INT32_MIN;
    int chair = -1;
    ASSERT_EQ(table_.StartGame(&chair, params), 1);
  }
  // What chair 0 sees, in the game data and in the card views.
  void Sync() {
    ASSERT_EQ(table_.FillState(&app_->state, int(sizeof(app_->state)), 0, 0), 1);
    Hand(rules_test::Hand(table_, 0));
    ShowThrowButtons();
    view_->UpdateThrowButton();
  }
  void Play(int chair, uint32_t type, std::initializer_list<int32_t> ids) {
    ThrowRecord r = rules_test::Throw(chair, type, ids);
    ASSERT_EQ(table_.OnThrow(&r), 1);
    ASSERT_EQ(table_.ApplyPlay(&r), 0);
    ASSERT_EQ(table_.AfterPlay(&r), 0);
  }
  void Pass(int chair) {
    PassRecord p = rules_test::Pass(chair);
    ASSERT_EQ(table_.IsThrowAllowed(&p), 1);
    table_.OnPass(&p);
  }
  // The one throw the view sent, checked and applied by the table.
  void TableTakesThrow() {
    ASSERT_EQ(Connect().throws.size(), 1u);
    ThrowRecord r = Connect().throws[0];
    Connect().throws.clear();
    ASSERT_EQ(table_.OnThrow(&r), 1);
    ASSERT_EQ(table_.ApplyPlay(&r), 0);
    ASSERT_EQ(table_.AfterPlay(&r), 0);
  }

  rules_test::SequenceRandom random_{7};
  rules_test::RandomScope random_scope_{&random_};
  rules_test::GameTable table_;
};

TEST_F(PlaysAgainstTableTest, EveryPlayTheViewSendsIsOneTheTableTakes) {
  // Chair 1 leads a run of pairs; chair 0 holds eight "10"s, a "7" and a "K".
  const std::vector<int32_t> tens = Copies(kTen, 8);
  std::vector<int32_t> own = tens;
  own.insert(own.end(), {5, 11});
  rules_test::SetHands(table_, {{own, {2, 15, 3, 16, 4, 17, 9}, {10, 23}, {12, 25}}});
  table_.StartChairTurn(1, 30);
  Play(1, kPlayPairRun, {2, 15, 3, 16, 4, 17});
  ASSERT_EQ(table_.GetCurrentChair(), 0);

  // The hint finds the eight "10"s; the throw asks how to read them.
  Sync();
  Send(CMD_HINT);
  EXPECT_EQ(Raised(), Sorted(tens));
  EXPECT_EQ(view_->GetThrowButton()->IsInputEnabled(), 1);
  Send(CMD_THROW);
  EXPECT_TRUE(Connect().throws.empty());
  ASSERT_TRUE(view_->GetSplitChoiceBoard()->IsShown());
  Send(CMD_SPLIT_CHOICE, 4);
  TableTakesThrow();
  EXPECT_EQ(rules_test::Hand(table_, 0), (std::vector<int32_t>{5, 11}));

  // Nobody beats it; chair 0 leads a single with a click and a right press.
  Pass(3);
  Pass(2);
  Pass(1);
  ASSERT_EQ(table_.GetCurrentChair(), 0);
  Sync();
  EXPECT_EQ(app_->state.lastPlayChair, -1);
  CardCommand(CMD_CARD_LBUTTON_DOWN, view_->FindHandCardView(0, 5));
  CardCommand(CMD_CARD_LBUTTON_UP, view_->FindHandCardView(0, 5));
  EXPECT_EQ(view_->GetThrowButton()->IsInputEnabled(), 1);
  CardCommand(CMD_CARD_RBUTTON_DOWN, view_->FindHandCardView(0, 5));
  TableTakesThrow();

  // An ace over it, and the "K" left beats nothing: the hint passes.
  Play(3, kPlaySingle, {12});
  Pass(2);
  Pass(1);
  ASSERT_EQ(table_.GetCurrentChair(), 0);
  Sync();
  Send(CMD_HINT);
  ASSERT_EQ(Connect().passes.size(), 1u);
  const proto::PassRequest& sent = Connect().passes[0];
  EXPECT_EQ(sent.last_chair, 3);
  // The server's rules take it as they read the request.
  PassRecord p{};
  p.userId = sent.user_id;
  p.roomId = sent.room_id;
  p.chair = sent.chair;
  p.tableNumber = sent.table_number;
  p.nextChair = sent.last_chair;
  ASSERT_EQ(table_.IsThrowAllowed(&p), 1);
  table_.OnPass(&p);
  EXPECT_EQ(table_.GetCurrentChair(), 3);
}

// ---- The card layer's completion of a selection

TEST_F(TablePlaysTest, TheCardLayerCompletesASelectionOnlyWhenOnePlayHoldsIt) {
  PlayUnit pair_of_3{};
  int32_t out[CCardGameView::kMaxIds];
  const int32_t threes[] = {1, 14};
  ASSERT_EQ(view_->SearchPlayHint(threes, 2, out, CCardGameView::kMaxIds, PlayUnit{}, &pair_of_3, kCardPair, 1), 1);
  LastPlay(1, pair_of_3);
  // One of three "4"s raised: the one pair of "4"s, with the very card raised.
  Hand({Card(kFour, 0), Card(kFour, 1), Card(kFour, 2), Card(kSeven, 0)});
  CardAt(2)->raised = 1;
  EXPECT_EQ(view_->AutoCompleteSelection(), 1);
  std::vector<int32_t> got = Raised();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(std::count(got.begin(), got.end(), 28));
  // A "5" of four: the pair and the bomb both hold it, so nothing.
  Hand({Card(kFive, 0), Card(kFive, 1), Card(kFive, 2), Card(kFive, 3), Card(kSeven, 0), Card(kSeven, 1)});
  CardAt(0)->raised = 1;
  EXPECT_EQ(view_->AutoCompleteSelection(), 0);
  EXPECT_EQ(Raised(), (std::vector<int32_t>{3}));
  CardAt(0)->raised = 0;
  EXPECT_EQ(view_->AutoCompleteSelection(), 0);
  // Leading: a hand that is one three-and-two is raised whole; a pair is not.
  LastPlay(-1, PlayUnit{});
  Hand({Card(kThree, 0), Card(kThree, 1), Card(kThree, 2), Card(kFive, 0), Card(kFive, 1)});
  CardAt(3)->raised = 1;
  EXPECT_EQ(view_->AutoCompleteSelection(), 1);
  EXPECT_EQ(Raised(), Sorted({Card(kThree, 0), Card(kThree, 1), Card(kThree, 2), Card(kFive, 0), Card(kFive, 1)}));
  Hand({Card(kThree, 0), Card(kThree, 1)});
  CardAt(0)->raised = 1;
  EXPECT_EQ(view_->AutoCompleteSelection(), 0);
  EXPECT_EQ(Raised(), (std::vector<int32_t>{1}));
}

TEST_F(TablePlaysTest, ACardLayerSweepOverFiveOrMoreCardsKeepsThePlayAmongThem) {
  LastPlay(-1, PlayUnit{});
  // 3 4 5 6 7 10 K; the sweep takes 3 to 10, the run 3 to 7 stays.
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSix, 0), Card(kSeven, 0), Card(kTen, 0), Card(kKing, 0)});
  for (int i = 0; i < 6; ++i) CardAt(i)->press_mark = 1;
  view_->CCardGameView::FinishPressSelection();
  EXPECT_EQ(Raised(), Sorted({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSix, 0), Card(kSeven, 0)}));
  // Four cards are left as they were raised.
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSix, 0), Card(kSeven, 0), Card(kTen, 0), Card(kKing, 0)});
  for (int i = 0; i < 4; ++i) CardAt(i)->press_mark = 1;
  view_->CCardGameView::FinishPressSelection();
  EXPECT_EQ(Raised(), Sorted({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSix, 0)}));
  // The game's own press selection completes nothing.
  Hand({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSix, 0), Card(kSeven, 0), Card(kTen, 0), Card(kKing, 0)});
  for (int i = 0; i < 6; ++i) CardAt(i)->press_mark = 1;
  view_->FinishPressSelection();
  EXPECT_EQ(Raised(), Sorted({Card(kThree, 0), Card(kFour, 0), Card(kFive, 0), Card(kSix, 0), Card(kSeven, 0), Card(kTen, 0)}));
}

// ---- The card layer's throw check and throw

// The card layer's view with a last-play record of its own: the chair word, then the play.
class CardLayerThrowView : public CCardGameView {
 public:
  struct LastPlayRecord {
    int32_t chair = -1;
    PlayUnit play{};
  } last;
  const void* GetLastPlay() override { return &last; }
};

class CardLayerThrowTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    // A recording connection, four seated, the user at chair 0.
    plays_ = UseApp<PlaysApp>();
    plays_->SeatPlayers(4, 0);
    view_ = OpenCardLayer<CardLayerThrowView>(1024, 720);
  }
  // The own hand, the cards at `raised` raised.
  void Hand(const std::vector<int32_t>& ids, const std::vector<int>& raised) {
    for (int i = 0; i < CCardGameView::kMaxCardViews; ++i) view_->GetCardView(i)->Reset();
    for (size_t i = 0; i < ids.size(); ++i) {
      CCardViewBase* c = view_->GetCardView(int(i));
      c->card_id = ids[i];
      c->owner_chair = 0;
      c->seat = 0;
      c->state = CARD_HAND;
      c->index = int(i);
      c->count = int(ids.size());
      c->face_up = 1;
    }
    for (int i : raised) view_->GetCardView(i)->raised = 1;
  }

  PlaysApp* plays_ = nullptr;
  CardLayerThrowView* view_ = nullptr;
};

TEST_F(CardLayerThrowTest, TheThrowButtonFollowsTheReadingAndTheThrowSendsItWhateverTheCheckSaid) {
  ASSERT_NE(view_, nullptr);
  PlayUnit single_5{};
  int32_t out[CCardGameView::kMaxIds];
  const int32_t five[] = {3};
  ASSERT_EQ(view_->SearchPlayHint(five, 1, out, CCardGameView::kMaxIds, PlayUnit{}, &single_5, kCardSingle, 1), 1);
  struct Case {
    const char* what;
    int last_chair;
    PlayUnit last;
    std::vector<int32_t> hand;
    std::vector<int> raised;
    int enabled;
    uint32_t sent_type;  // 0: the cards form no play, nothing is sent
  } cases[] = {
      {"a led pair", -1, PlayUnit{}, {Card(kThree, 0), Card(kThree, 1), Card(kSeven, 0)}, {0, 1}, 1, kCardPair},
      {"two cards that are no play", -1, PlayUnit{}, {Card(kThree, 0), Card(kFour, 0), Card(kSeven, 0)}, {0, 1}, 0, 0},
      {"a single below the last", 2, single_5, {Card(kFour, 0), Card(kSeven, 0)}, {0}, 0, kCardSingle},
      {"a single above the last", 2, single_5, {Card(kFour, 0), Card(kSeven, 0)}, {1}, 1, kCardSingle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plays_->connect.throws.clear();
    view_->last.chair = c.last_chair;
    view_->last.play = c.last;
    Hand(c.hand, c.raised);
    view_->GetThrowButton()->Show();
    view_->UpdateThrowButton();
    EXPECT_EQ(view_->GetThrowButton()->IsInputEnabled(), c.enabled);
    int32_t ids[CCardGameView::kMaxIds];
    int n = 0;
    for (int i : c.raised) ids[n++] = c.hand[size_t(i)];
    const uint32_t answer = view_->ThrowCards(ids, n);
    if (c.sent_type == 0) {
      EXPECT_EQ(answer, kReplyCardRequestFailed);
      EXPECT_TRUE(plays_->connect.throws.empty());
      continue;
    }
    ASSERT_EQ(plays_->connect.throws.size(), 1u);
    const ThrowRecord& r = plays_->connect.throws[0];
    EXPECT_EQ(r.play.type, c.sent_type);
    EXPECT_EQ(r.play.count, n);
    EXPECT_EQ(r.chair, 0);
    EXPECT_EQ(r.nextChair, 3);
  }
}

TEST_F(TablePlaysTest, TheNoBeatNoticeShowsOnceAndGoes) {
  Picture* notice = view_->GetPassHint();
  ASSERT_NE(notice, nullptr);
  view_->ShowNoBeatNotice();
  EXPECT_TRUE(notice->IsShown());
  Run(3000);
  EXPECT_FALSE(notice->IsShown());
}

}  // namespace
