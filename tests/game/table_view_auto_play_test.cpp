// The turn played for the user, on the test clock: time-outs, auto-play and
// its ticks, the clock-stop messages, the card layer's re-enable wait; and
// the end of a game: score lines, revealed hands, the result box and the
// match's held messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "card_names.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/deferred_message_object.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "game/app/game_info.h"
#include "game/app/game_rules.h"
#include "game/view/view_commands.h"
#include "table_view_test_env.h"

using namespace qp_test::cards;

namespace {

// The game data with the play record; the turn words are the test's.
class PlayInfo : public CGameInfo {
 public:
  int IsPlaying() override { return playing; }
  int GetCurrentChair() override { return current_chair; }
  void SetCurrentChair(int chair) override { current_chair = chair; }
  int GetStateWord() override { return state_word; }
  void SetStateWord(int value) override { state_word = value; }
  int playing = 0;
  int current_chair = 0;
  int state_word = 0;
};

class PlayApp : public TestGameApp {
 public:
  ChatLines bar;
  PlayInfo play;
  EngineObject* GetSystemBarLayer() override { return &bar; }
  CGameInfoBase* GetGameInfo() override { return &play; }
  int network_lost = 0;
  void ShowNetworkLost() override { ++network_lost; }
};

// Records what the turn asks of the play operations, which are not this view's.
class TurnProbe : public CMainGameView {
 public:
  std::vector<std::string> calls;
  std::vector<uint32_t> sent;
  std::vector<int32_t> suggestion;
  std::vector<std::string> revealed;

  void OnThrow() override { calls.push_back("throw" + Raised()); }
  void OnPass() override { calls.push_back("pass"); }
  void SuggestPlay() override {
    calls.push_back("suggest");
    SelectCards(suggestion.data(), static_cast<int>(suggestion.size()));
  }
  uint32_t SendGameMessage(uint32_t id, const void*, size_t, int) override {
    sent.push_back(id);
    return 0;
  }
  void RevealChairHand(int chair, const int32_t* ids, int count) override {
    revealed.push_back(std::to_string(chair) + ":" + std::to_string(count) + ":" + std::to_string(ids[0]));
  }
  std::string Raised() {
    int32_t ids[kMaxIds];
    const int n = GetSelectedCardIds(ids);
    std::sort(ids, ids + n);
    std::string text;
    for (int i = 0; i < n; ++i) text += " " + std::to_string(ids[i]);
    return text;
  }
  void CardLayerToggle() { CCardGameView::ToggleAutoPlay(); }
  void CardLayerTurn() { CCardGameView::OnMyTurn(); }
  void CardLayerEnded(int chair) { CCardGameView::OnAutoPlayEnded(chair); }
  Canvas* Portrait(int row) { return m_apResultPortraits[row]; }
};

// The single as the rules read it.
PlayUnit Single(int32_t id) {
  int32_t ids[kHandMax];
  std::fill(ids, ids + kHandMax, -1);
  ids[0] = id;
  CandidateList read{};
  NewGameRules()->FindHintPlays(0, ids, kHandMax, &read, PlayUnit{}, 1);
  return read.units[0];
}

class AutoPlayTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    play_ = UseApp<PlayApp>();
  }
  template <class Probe = TurnProbe>
  Probe* OpenProbe() {
    Probe* probe = OpenProbeView<Probe>(1024, 720);
    view_ = probe;
    return probe;
  }
  // The user's turn at chair 0 in a running game: the hand, the last play
  // (chair -1: the user leads) and the clock at `seconds`.
  void BeginTurn(const std::vector<int32_t>& hand, int32_t last_chair, int seconds = 3) {
    CardTableState& s = app_->state;
    DealIntoState(s, 0, static_cast<int>(hand.size()), 20);
    for (size_t i = 0; i < hand.size(); ++i) s.cards[i].id = hand[i];
    s.lastPlayChair = last_chair;
    s.lastPlay = Single(60);
    s.start.turnSeconds = seconds;
    s.start.turnElapsed = 0;
    play_->play.state_word = 0x100;
    play_->play.current_chair = 0;
    view_->RestoreTable();
    view_->calls.clear();
    view_->sent.clear();
  }
  bool ZeroTicks(int n) {
    return RunUntil([&] { return view_->GetClockZeroTicks() == n; }, 15000);
  }
  PlayApp* play_ = nullptr;
  TurnProbe* view_ = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(AutoPlayTest, TheClockRunsOutThenPlaysOnceAndItsStopTicksOnlySwitchAutoPlayOn) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  BeginTurn({3, 57, 10}, 1);
  ImageNumberObject* clock = view_->GetClock();
  ASSERT_EQ(clock->GetNumber(), 3);
  for (int left : {2, 1, 0}) ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == left; }, 1100)) << left;
  EXPECT_TRUE(view_->calls.empty());
  // The first tick at 0: the time-out passes the turn, auto-play stays off.
  ASSERT_TRUE(ZeroTicks(1));
  EXPECT_EQ(view_->calls, Calls{"pass"});
  EXPECT_EQ(view_->IsAutoPlay(), 0);
  ASSERT_TRUE(ZeroTicks(3));
  EXPECT_TRUE(view_->sent.empty());
  // The fourth: the clock stands, the server hears of it and the user is put on auto-play.
  ASSERT_TRUE(ZeroTicks(4));
  EXPECT_EQ(view_->sent, std::vector<uint32_t>{GAME_MSG_CLOCK_RAN_OUT});
  EXPECT_EQ(view_->IsAutoPlay(), 1);
  EXPECT_EQ(view_->calls, Calls{"pass"});
  // Ten ticks later it is said again; a user on auto-play stays on it.
  ASSERT_TRUE(ZeroTicks(13));
  EXPECT_EQ(view_->sent.size(), 1u);
  ASSERT_TRUE(ZeroTicks(14));
  EXPECT_EQ(view_->sent.size(), 2u);
  EXPECT_EQ(view_->IsAutoPlay(), 1);
  EXPECT_EQ(view_->calls, Calls{"pass"});
}

TEST_F(AutoPlayTest, TheSecondTimeOutOfAGamePutsTheUserOnAutoPlayAndANewGameCountsAfresh) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  BeginTurn({3, 57, 10}, 1, 1);
  ASSERT_TRUE(ZeroTicks(1));
  EXPECT_EQ(view_->calls, Calls{"pass"});
  EXPECT_EQ(view_->GetTimeoutPlays(), 1);
  EXPECT_EQ(view_->IsAutoPlay(), 0);
  // The turn comes round again and runs out too.
  view_->ShowTurn(0, 1);
  ASSERT_TRUE(ZeroTicks(0));
  ASSERT_TRUE(ZeroTicks(1));
  EXPECT_EQ(view_->calls, (Calls{"pass", "pass"}));
  EXPECT_EQ(view_->IsAutoPlay(), 1);
  view_->ToggleAutoPlay();
  EXPECT_EQ(view_->IsAutoPlay(), 0);

  app_->state.start.gameNumber = 2;
  view_->OnGameStart();
  EXPECT_EQ(view_->GetTimeoutPlays(), 0);
  view_->ResetGameView();
  view_->calls.clear();
  BeginTurn({3, 57, 10}, 1, 1);
  ASSERT_TRUE(ZeroTicks(0));
  ASSERT_TRUE(ZeroTicks(1));
  EXPECT_EQ(view_->calls, Calls{"pass"});
  EXPECT_EQ(view_->IsAutoPlay(), 0);
}

TEST_F(AutoPlayTest, AutoPlayPlaysOnTheSecondCountedTickAndALeftOverTickCounts) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  BeginTurn({3, 57, 10}, 1, 30);
  view_->ToggleAutoPlay();
  ASSERT_EQ(view_->IsAutoPlay(), 1);
  ImageNumberObject* clock = view_->GetClock();
  ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == 29; }, 1100));
  EXPECT_TRUE(view_->calls.empty());
  EXPECT_EQ(view_->GetAutoPlayTicks(), 1);
  ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == 28; }, 1100));
  EXPECT_EQ(view_->calls, (Calls{"suggest", "pass"}));
  EXPECT_EQ(view_->GetAutoPlayTicks(), 0);
  // One tick counted, then the turn moves on: other chairs' ticks count nothing.
  ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == 27; }, 1100));
  play_->play.current_chair = 1;
  view_->ShowTurn(1, 30);
  ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == 28; }, 2100));
  EXPECT_EQ(view_->GetAutoPlayTicks(), 1);
  view_->calls.clear();
  play_->play.current_chair = 0;
  view_->ShowTurn(0, 30);
  ASSERT_TRUE(RunUntil([&] { return clock->GetNumber() == 29; }, 1100));
  EXPECT_EQ(view_->calls, (Calls{"suggest", "pass"}));
}

TEST_F(AutoPlayTest, AutoPlayFollowsWithTheSuggestionUnlessItsOwnSideLeads) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  struct Case {
    const char* what;
    std::vector<int32_t> suggestion;
    int32_t last_chair;
    Calls calls;
  };
  const Case cases[] = {
      {"nothing beats", {}, 1, {"suggest", "pass"}},
      {"the whole hand", {3, 57, 10}, 2, {"suggest", "throw 3 10 57"}},
      {"over an opponent", {3, 57}, 1, {"suggest", "throw 3 57"}},
      {"over an opponent on the other side", {10}, 3, {"suggest", "throw 10"}},
      {"over the partner", {3, 57}, 2, {"suggest", "pass"}},
  };
  for (const Case& c : cases) {
    BeginTurn({3, 57, 10}, c.last_chair, 30);
    view_->ToggleAutoPlay();
    view_->suggestion = c.suggestion;
    view_->AutoPlayTurn();
    EXPECT_EQ(view_->calls, c.calls) << c.what;
    view_->ToggleAutoPlay();
  }
}

TEST_F(AutoPlayTest, LeadingOnATimeOutThrowsAHandThatIsOnePlayWholeButNeverABomb) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  struct Case {
    const char* what;
    std::vector<int32_t> hand;
    const char* thrown;
  };
  // Ids 3, 16, 29 and 57 are "5"s, 4, 17 and 30 "6"s, 2 a "4".
  const std::vector<int32_t> bomb = {Card(kFive, 0), Card(kFive, 1), Card(kFive, 2), Card(kSix, 0), Card(kSix, 1), Card(kSix, 2)};
  std::vector<int32_t> ids = bomb;
  ids.resize(kHandMax, -1);
  CandidateList read{};
  ASSERT_EQ(NewGameRules()->FindHintPlays(0, ids.data(), kHandMax, &read, Single(60), 0x1FF), 1);
  ASSERT_EQ(read.units[0].type, 16u);  // the rules read the two triples as a bomb
  const Case cases[] = {
      {"a pair as the last two cards", {3, 57}, "throw 3 57"},
      {"a run as the last cards", {2, 3, 4}, "throw 2 3 4"},
      {"two triples read as a bomb", bomb, "throw 3 16 29"},
      {"no single play: the lowest card", {2, 3, 57}, "throw 2"},
  };
  for (const Case& c : cases) {
    BeginTurn(c.hand, -1, 30);
    view_->AutoPlayTurn();
    EXPECT_EQ(view_->calls, Calls{c.thrown}) << c.what;
  }
  // Nothing is played without the throw button.
  BeginTurn({3, 57}, -1, 30);
  view_->GetThrowButton()->Hide();
  view_->AutoPlayTurn();
  EXPECT_TRUE(view_->calls.empty());
}

// The real hint search and play check: only the request is caught.
class ThrowCatcher : public TurnProbe {
 public:
  std::vector<std::vector<int32_t>> thrown;
  void OnThrow() override { CMainGameView::OnThrow(); }
  void OnPass() override {
    calls.push_back("pass");
    CMainGameView::OnPass();
  }
  void SuggestPlay() override { CMainGameView::SuggestPlay(); }
  uint32_t ThrowCards(const int32_t* ids, int count) override {
    thrown.emplace_back(ids, ids + count);
    return 0;
  }
};

TEST_F(AutoPlayTest, AutomaticTurnsGoThroughTheRealSuggestionAndPlayCheck) {
  app_->SeatPlayers(4, 0);
  ThrowCatcher* view = OpenProbe<ThrowCatcher>();
  using Thrown = std::vector<std::vector<int32_t>>;
  // Leading on a time-out: the lowest card goes.
  BeginTurn({2, 3, 57}, -1, 30);
  view->AutoPlayTurn();
  EXPECT_EQ(view->thrown, (Thrown{{2}}));
  // Following on auto-play over a single "4" from an opponent: the queen, which
  // keeps the pair of "5"s whole.
  BeginTurn({3, 57, 10}, 1, 30);
  app_->state.lastPlay = Single(2);
  view->ToggleAutoPlay();
  view->AutoPlayTurn();
  EXPECT_EQ(view->thrown, (Thrown{{2}, {10}}));
  // Nothing beats a big joker: the turn is passed and its buttons go.
  BeginTurn({3, 57, 10}, 1, 30);
  app_->state.lastPlay = Single(53);
  view->AutoPlayTurn();
  EXPECT_EQ(view->calls, Calls{"pass"});
  EXPECT_FALSE(view->GetThrowButton()->IsShown());
  EXPECT_EQ(view->thrown.size(), 2u);
}

TEST_F(AutoPlayTest, TheUsersTurnShowsThrowPassAndHintAsTheTrickStands) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  Button* throw_button = view_->GetThrowButton();
  Button* pass = view_->GetPassButton();
  Button* hint = view_->GetHintButton();
  BeginTurn({2, 3, 57}, -1, 30);
  EXPECT_TRUE(throw_button->IsShown());
  EXPECT_FALSE(throw_button->IsInputEnabled());  // nothing raised yet
  EXPECT_FALSE(pass->IsShown());
  EXPECT_FALSE(hint->IsShown());
  EXPECT_FALSE(pass->IsInputEnabled());
  BeginTurn({2, 3, 57}, 1, 30);
  EXPECT_TRUE(pass->IsShown() && pass->IsInputEnabled());
  EXPECT_TRUE(hint->IsShown() && hint->IsInputEnabled());
  view_->HideTurnButtons();
  EXPECT_FALSE(throw_button->IsShown() || pass->IsShown() || hint->IsShown());
  // Another chair's turn shows nothing.
  play_->play.current_chair = 1;
  view_->OnMyTurn();
  EXPECT_FALSE(throw_button->IsShown());
}

TEST_F(AutoPlayTest, FollowingPutsPassHintAndThrowLeftToRightEightyApartAndALeadCentresTheThrow) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  Rect r{};
  view_->GetRect(&r);
  const double cx = r.left + (r.right - r.left) / 2;
  BeginTurn({2, 3, 57}, 1, 30);
  EXPECT_EQ(view_->GetPassButton()->GetX(), cx - 80);
  EXPECT_EQ(view_->GetHintButton()->GetX(), cx);
  EXPECT_EQ(view_->GetThrowButton()->GetX(), cx + 80);
  const double y = view_->GetThrowButton()->GetY();
  EXPECT_EQ(view_->GetPassButton()->GetY(), y);
  EXPECT_EQ(view_->GetHintButton()->GetY(), y);
  BeginTurn({2, 3, 57}, -1, 30);
  EXPECT_EQ(view_->GetThrowButton()->GetX(), cx);
}

TEST_F(AutoPlayTest, HidingTheTurnButtonsLetsTheNoPassNoticeRunItsCourse) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  BeginTurn({2, 3, 57}, 1, 30);
  Picture* notice = view_->GetPassHint();
  ASSERT_NE(notice, nullptr);
  view_->ShowNoBeatNotice();
  ASSERT_TRUE(notice->IsShown());
  view_->HideTurnButtons();
  EXPECT_TRUE(notice->IsShown());
  EXPECT_FALSE(view_->GetPassButton()->IsShown());
}

TEST_F(AutoPlayTest, TheCardLayerPassesAHopelessHandASecondLaterAndOnlyThen) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  PlayUnit four = Single(60);
  four.type = 0x20;
  four.count = 4;
  four.value = 90;
  struct Case {
    const char* what;
    std::vector<int32_t> hand;
    PlayUnit last;
    bool passes;
  };
  const Case cases[] = {
      {"three cards against four", {2, 16, 30}, four, true},
      {"two cards against the big joker", {2, 16}, Single(53), true},
      {"four cards against four", {2, 16, 30, 44}, four, false},
  };
  for (const Case& c : cases) {
    BeginTurn(c.hand, 1, 30);
    app_->state.lastPlay = c.last;
    view_->GetPassHint()->Hide();
    view_->CardLayerTurn();
    // A hand that might yet beat it is left to the user, with the notice.
    EXPECT_EQ(view_->GetPassHint()->IsShown(), c.passes ? 0u : 1u) << c.what;
    Run(900);
    EXPECT_TRUE(view_->calls.empty()) << c.what;
    RunUntil([&] { return !view_->calls.empty(); }, 600);
    EXPECT_EQ(view_->calls, c.passes ? Calls{"pass"} : Calls{}) << c.what;
  }
}

// The clock standing at 0 is reported every ten ticks; when nothing at all came
// from the server between two reports, the server is not answering.
TEST_F(AutoPlayTest, AClockStandingTenTicksWithNothingFromTheServerFindsItNotAnswering) {
  struct Case {
    const char* name;
    int look_on;
    int offline;
    bool heard;  // a packet between the two reports
    bool silent;
  } cases[] = {
      {"nothing heard", 0, 0, false, true},
      {"nothing heard, looking on", 1, 0, false, true},
      {"a packet came", 0, 0, true, false},
      {"offline: no server to hear", 0, 1, false, false},
  };
  app_->SeatPlayers(4, 0);
  OpenProbe();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app_->SeatPlayers(4, 0, k.look_on);
    app_->SetOffline(k.offline);
    BeginTurn({3, 57, 10}, 1, 1);
    view_->OnClockTick();  // 1 to 0: the count starts afresh
    ASSERT_EQ(view_->GetClockZeroTicks(), 0);
    while (view_->GetClockZeroTicks() < 4) view_->OnClockTick();
    if (k.heard) app_->OnServerHeard();
    while (view_->GetClockZeroTicks() < 14) view_->OnClockTick();
    EXPECT_EQ(app_->IsServerSilent(), k.silent);
    EXPECT_TRUE(RunUntil([&] { return play_->network_lost == (k.silent ? 1 : 0); }, 5000)) << play_->network_lost;
    app_->OnServerHeard();
    play_->network_lost = 0;
    app_->SetOffline(0);
    app_->SetRelaunchOnExit(0);
  }
}

// The table held while the link stands still comes back as it stood, not as
// the deal's state has it: a card played since stays on the table, and the
// turn keeps the time it had less what passed; nothing is played meanwhile.
TEST_F(AutoPlayTest, ATableHeldForASilentLinkComesBackAsItStood) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  BeginTurn({3, 57, 10}, 1, 20);
  CCardViewBase* played = view_->GetCardView(0);
  ASSERT_NE(played, nullptr);
  ASSERT_EQ(played->state, CARD_HAND);
  played->state = CARD_TABLE;
  played->UpdateView();
  view_->HoldTable();
  EXPECT_EQ(view_->GetCardView(0)->state, CARD_HAND) << "held: rebuilt from the deal's state";
  clock_.Advance(5000);
  view_->ReleaseTable();
  EXPECT_EQ(view_->GetCardView(0)->state, CARD_TABLE);
  EXPECT_EQ(view_->GetCardView(1)->state, CARD_HAND);
  EXPECT_EQ(view_->GetClock()->GetNumber(), 15);
  EXPECT_TRUE(view_->calls.empty());
  EXPECT_TRUE(view_->sent.empty() || view_->sent == std::vector<uint32_t>{GAME_MSG_CLIENT_AT_TABLE});
}

TEST_F(AutoPlayTest, ALookerOnsViewNeverPlaysNorSwitchesNorReports) {
  app_->SeatPlayers(4, 0, 1);
  OpenProbe();
  BeginTurn({}, 1, 1);
  ASSERT_TRUE(RunUntil([&] { return view_->GetClockZeroTicks() == 5; }, 7000));
  view_->OnTurnTick();
  view_->AutoPlayTurn();
  EXPECT_TRUE(view_->calls.empty());
  EXPECT_TRUE(view_->sent.empty());
  EXPECT_EQ(view_->IsAutoPlay(), 0);
}

TEST_F(AutoPlayTest, TheCardLayerAsksTheServerAndWaitsFiveSecondsBeforeAskingAgain) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  Run(500);
  view_->CardLayerToggle();
  EXPECT_EQ(view_->sent, std::vector<uint32_t>{GAME_MSG_AUTO_PLAY_ON});
  view_->SetAutoPlay(1);
  view_->CardLayerToggle();
  EXPECT_EQ(view_->sent, (std::vector<uint32_t>{GAME_MSG_AUTO_PLAY_ON, GAME_MSG_AUTO_PLAY_OFF}));
  view_->CardLayerEnded(0);
  ASSERT_EQ(play_->bar.lines.size(), 1u);
  EXPECT_EQ(play_->bar.lines[0], " <z=qp系统通知> #b游戏托管已解除!\r\n");
  view_->sent.clear();
  const std::pair<uint32_t, const char*> waits[] = {{1200, "4"}, {3700, "1"}};
  for (const auto& [ms, seconds] : waits) {
    clock_.Advance(ms);
    view_->CardLayerToggle();
    EXPECT_TRUE(view_->sent.empty()) << ms;
    EXPECT_EQ(play_->bar.lines.back(),
              std::string(" <z=qp系统通知> #b您还需要") + seconds + "秒才能再次开启托管功能!\r\n");
  }
  clock_.Advance(100);  // 5000 ms after the end
  view_->CardLayerToggle();
  EXPECT_EQ(view_->sent, std::vector<uint32_t>{GAME_MSG_AUTO_PLAY_ON});
}

const void* FaceImage(Button* button) {
  ImageDesc d{};
  Picture* face = button->GetFaceAs<Picture>();
  return face ? face->GetFrameInfo(&d)->image : nullptr;
}

TEST_F(AutoPlayTest, TheGamesSwitchIsLocalAndShowsOnTheButtonAndTheFrame) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  Button* button = view_->GetAutoPlayButton();
  ASSERT_NE(button, nullptr);
  ImageDesc on{}, off{};
  view_->GetImageDesc(&on, "btn_CancelAutoPlay", 0);
  view_->GetImageDesc(&off, "btn_AutoPlay", 0);
  ASSERT_NE(on.image, off.image);
  EXPECT_EQ(FaceImage(button), off.image);
  view_->ToggleAutoPlay();
  EXPECT_EQ(view_->IsAutoPlay(), 1);
  EXPECT_EQ(FaceImage(button), on.image);
  ASSERT_NE(frame_->GetAutoPlayMarker(), nullptr);
  EXPECT_TRUE(frame_->GetAutoPlayMarker()->IsShown());
  view_->ToggleAutoPlay();
  EXPECT_EQ(view_->IsAutoPlay(), 0);
  EXPECT_EQ(FaceImage(button), off.image);
  EXPECT_FALSE(frame_->GetAutoPlayMarker()->IsShown());
  EXPECT_TRUE(view_->sent.empty());
  EXPECT_TRUE(play_->bar.lines.empty());
  // A replay changes the button, never the frame's marker.
  app_->SetReplayMode(1);
  view_->SetAutoPlay(1);
  EXPECT_EQ(FaceImage(button), on.image);
  EXPECT_FALSE(frame_->GetAutoPlayMarker()->IsShown());
}

// ---- The end of a game

void FillRecord(CardPlayInfo& p) {
  p = CardPlayInfo{};
  const int32_t score[4] = {10, -15, 0, 7}, points[4] = {25, 30, 0, 50};
  for (int c = 0; c < 4; ++c) {
    p.scoreChange[c] = score[c];
    p.pointsWon[c] = points[c];
    p.finishPlace[c] = c + 1;
    for (int i = 0; i < kHandMax; ++i) p.handLeft[c][i] = i == 0 ? 40 + c : -1;
  }
  p.constant5 = 5;
  p.baseScore = 6;
}

TEST_F(AutoPlayTest, AGameEndsWithScoreLinesRevealedHandsAndTheResultBoxFlownIn) {
  app_->SeatPlayers(4, 1);
  OpenProbe();
  FillRecord(*play_->play.GetPlayInfo());
  app_->state.trickPoints = 15;
  view_->OnGameOver();
  const std::string pad(17, ' ');
  const std::vector<std::string> lines = {
      " <c=0><size=14>===本局得分===\r\n",
      " <c=2302755>[P0]" + pad + "<c=2302755>+10分\r\n",
      " <c=255>[P1]" + pad + "<c=255>-15分\r\n",
      " <c=2302755>[P2]" + pad + "<c=2302755>+0分\r\n",
      " <c=2302755>[P3]" + pad + "<c=2302755>+7分\r\n",
      "\r\n",
  };
  EXPECT_EQ(play_->bar.lines, lines);
  // The user's own hand stays as it is.
  EXPECT_EQ(view_->revealed, (std::vector<std::string>{"0:27:40", "2:27:42", "3:27:43"}));
  const int32_t points[4] = {25, 30, 0, 50};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(app_->state.time[c].pointsWon, points[c]) << c;
    EXPECT_EQ(view_->GetGameBoardAtSeat(view_->GetSeat(c))->GetScoreNumber()->GetNumber(), points[c]) << c;
  }
  EXPECT_EQ(app_->state.trickPoints, 0);
  EXPECT_FALSE(view_->GetScoreNumber()->IsShown());
  EXPECT_EQ(view_->GetClockTickAction(), 0u);
  EXPECT_EQ(view_->GetWatchdogAction(), 0u);

  GameObject* box = view_->GetResultBox();
  ASSERT_NE(box, nullptr);
  ImageDesc frame{};
  view_->GetImageDesc(&frame, "结算框", 0);
  EXPECT_EQ(box->GetWidth(), frame.width);
  EXPECT_EQ(box->GetHeight(), frame.height);
  EXPECT_EQ(box->GetZ(), 60000);
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(box->GetX(), 512);
  EXPECT_EQ(box->GetY(), -frame.height);
  ASSERT_TRUE(RunUntil([&] { return box->GetY() == 360; }, 3000));
  EXPECT_EQ(box->GetX(), 512);
  Button* close = view_->GetResultButton(0);
  Button* ok = view_->GetResultButton(1);
  Button* share = view_->GetResultButton(2);
  ASSERT_TRUE(close && ok && share);
  for (Button* b : {close, ok, share}) EXPECT_EQ(box->GetChildLinkFlags(b->GetID()), uint32_t(LINK_FACE_DEFAULT));
  EXPECT_NEAR(close->GetX(), box->GetRight() - 27, 0.5);
  EXPECT_NEAR(close->GetY(), box->GetTop() + 21, 0.5);
  EXPECT_NEAR(ok->GetX(), box->GetX(), 0.5);
  EXPECT_NEAR(share->GetX(), box->GetX() + 210, 0.5);
  EXPECT_EQ(close->GetClickEvent().code, CMD_CLOSE_RESULT);
  EXPECT_EQ(share->GetClickEvent().code, CMD_SHARE_PICTURE);
  // Row 0 is the user's chair: its portrait's route names the user's character.
  Canvas* portrait = view_->Portrait(0);
  ASSERT_NE(portrait, nullptr);
  EXPECT_NEAR(portrait->GetX(), box->GetLeft() + 55, 0.5);
  EXPECT_NEAR(portrait->GetY(), box->GetTop() + 87 + 7, 0.5);
  ASSERT_NE(portrait->FindEventRoute(EVENT_MOUSE_ENTER), nullptr);
  EXPECT_EQ(portrait->FindEventRoute(EVENT_MOUSE_ENTER)->param1, 3u);
  EXPECT_EQ(view_->Portrait(1)->FindEventRoute(EVENT_MOUSE_ENTER)->param1, 5u);  // the partner, chair 3
  const size_t routes = portrait->GetRouteCount();

  // The next game's end draws into the same box with the same buttons.
  view_->GetResultBox()->Hide();
  play_->bar.lines.clear();
  view_->OnGameOver();
  EXPECT_EQ(view_->GetResultBox(), box);
  EXPECT_EQ(view_->GetResultButton(0), close);
  EXPECT_EQ(portrait->GetRouteCount(), routes);
  EXPECT_EQ(play_->bar.lines.size(), 6u);
  // Outside a match nothing is held and nothing follows.
  EXPECT_EQ(view_->IsHoldingDeferred(), 0);

  // With a ranking text the advert page is asked to fetch the ranking, and
  // the page itself stays.
  EXPECT_TRUE(app_->advert_commands.empty());
  app_->SetAdvertText("rank");
  const int refreshes = app_->advert_refreshes;
  view_->OnGameOver();
  EXPECT_EQ(app_->advert_commands, std::vector<std::string>{"刷新排名"});
  EXPECT_EQ(app_->advert_refreshes, refreshes);
}

// Players who start the next game while the result box is up get their
// ready mark once the box closes and the last plays are cleared, not over
// those plays; the chat tells of them at once.
TEST_F(AutoPlayTest, ReadyMarksWaitForTheResultBoxToCloseAndThenShow) {
  app_->SeatPlayers(4, 1);
  OpenProbe();
  FillRecord(*play_->play.GetPlayInfo());
  view_->OnGameOver();
  app_->ClearGamePlaying();
  ASSERT_NE(view_->GetResultBox(), nullptr);
  ASSERT_TRUE(view_->GetResultBox()->IsShown());
  auto mark_shown = [&](int chair) {
    Picture* mark = view_->GetGameBoardAtSeat(view_->GetSeat(chair))->GetStatusPicture();
    return mark && mark->IsShown();
  };
  for (int chair : {0, 2}) {
    play_->play.SetChairReady(chair, 1);
    play_->bar.lines.clear();
    view_->OnPlayerStarted(chair);
    EXPECT_FALSE(mark_shown(chair)) << chair;
    ASSERT_EQ(play_->bar.lines.size(), 1u) << chair;
    EXPECT_NE(play_->bar.lines[0].find("已经开始"), std::string::npos) << play_->bar.lines[0];
  }
  EngineEvent close{view_->GetID(), CMD_CLOSE_RESULT, 0, 0};
  view_->OnEvent(&close);
  EXPECT_FALSE(view_->GetResultBox()->IsShown());
  for (int chair : {0, 2}) EXPECT_TRUE(mark_shown(chair)) << chair;
  EXPECT_FALSE(mark_shown(3));
  // With the box closed a start shows its mark at once.
  play_->play.SetChairReady(3, 1);
  view_->OnPlayerStarted(3);
  EXPECT_TRUE(mark_shown(3));
}

TEST_F(AutoPlayTest, TheResultBoxDrawsTheOutcomeAndTheSweepMarkFromTheRecord) {
  app_->SeatPlayers(4, 0);
  OpenProbe();
  CardPlayInfo& record = *play_->play.GetPlayInfo();
  // Box pixels inside the outcome icon and on the sweep mark's ring.
  struct Drawn {
    uint32_t outcome, sweep;
  };
  auto draw = [&](int32_t own_score, int32_t sweep) {
    FillRecord(record);
    record.scoreChange[0] = own_score;
    record.doubled = sweep;
    view_->ShowResultBox();
    auto* box = dynamic_cast<Canvas*>(view_->GetResultBox());
    EXPECT_NE(box, nullptr);
    return box ? Drawn{box->GetPixel(456 + 4, 238 + 18), box->GetPixel(395 + 61, 105 + 32)} : Drawn{};
  };
  const Drawn won = draw(10, 0), lost = draw(0, 0), swept = draw(10, 1);
  EXPECT_NE(won.outcome, lost.outcome);  // a score of 0 is no win
  EXPECT_EQ(won.outcome, swept.outcome);
  EXPECT_NE(won.sweep, swept.sweep);
  EXPECT_EQ(won.sweep, lost.sweep);
}

TEST_F(AutoPlayTest, AMatchGameEndHoldsTheNextMessagesUntilTheMatchGoesOnEvenIntoANewGame) {
  app_->SetMatchRoom(true);
  app_->SeatPlayers(4, 0);
  OpenProbe();
  DeferredMessageObject* deferred = frame_->GetDeferredMessages();
  ASSERT_NE(deferred, nullptr);
  FillRecord(*play_->play.GetPlayInfo());
  view_->OnGameOver();
  EXPECT_EQ(view_->IsHoldingDeferred(), 1);
  EXPECT_EQ(deferred->IsBusy(), 1);
  ASSERT_EQ(deferred->Enqueue(view_->GetID(), 80000300, nullptr, 0), 1);
  EXPECT_EQ(deferred->GetQueuedCount(), 1u);
  // The next game starts before the delay is over: the messages go on all the same.
  play_->play.playing = 1;
  Run(4900);
  EXPECT_EQ(deferred->GetQueuedCount(), 1u);
  ASSERT_TRUE(RunUntil([&] { return view_->IsHoldingDeferred() == 0; }, 200));
  EXPECT_EQ(deferred->GetQueuedCount(), 0u);

  // A replay never holds them.
  deferred->PostNext();
  app_->SetReplayMode(1);
  view_->OnGameOver();
  EXPECT_EQ(view_->IsHoldingDeferred(), 0);
  EXPECT_EQ(deferred->IsBusy(), 0);
}

}  // namespace
