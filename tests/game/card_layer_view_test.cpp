// The card layer's own bodies, on a card-layer table view (the game derives
// from them and overrides some): the match scores of the boards, a player's
// start and drop, the sound settings, the waiting picture and the start
// button, the replay's hands at the end of the deal and the table cleared in
// a match room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/audio/music_module.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_text_object.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/replay/replay_board.h"
#include "platform/files/secrets.h"
#include "game/app/card_game_app.h"
#include "game/app/card_game_connect.h"
#include "game/cards/card_view_base.h"
#include "game/players/card_player_board.h"
#include "game/view/card_game_view.h"
#include "game/view/view_commands.h"
#include "table_view_test_env.h"

namespace {

// A board that writes down what the view asks of it.
class NotedBoard : public CCardPlayerBoard {
 public:
  // The pairs hold the score first and the match word second. Tests clear the list after opening a
  // view, so that only the calls of the step under test are compared.
  std::vector<std::pair<int, int>> scores;
  int ready = 0, offline = 0;
  // Each override takes its note and then runs the base body, so the board behaves as it does in
  // the game.
  void SetMatchScore(int score, int match_word) override {
    scores.push_back({score, match_word});
    CCardPlayerBoard::SetMatchScore(score, match_word);
  }
  // A count, not a flag: showing the ready mark twice gives 2 and fails a test that expects 1. The
  // offline mark keeps the last value instead.
  void ShowReady() override {
    ++ready;
    CCardPlayerBoard::ShowReady();
  }
  void SetOfflineMark(int on) override {
    offline = on;
    CCardPlayerBoard::SetOfflineMark(on);
  }
};

class CardLayerView : public CCardGameView {
 public:
  std::vector<uint32_t> sent;
  std::vector<std::string> steps;
  // Board() casts without a check and relies on this: a view of this class must make no other kind
  // of board.
  CCardPlayerBoard* NewPlayerBoard() override { return new NotedBoard; }
  // Keeps the message id and stops there: the base is not called, so nothing reaches the
  // connection, and the 0 stands for no reply. A test of the real sending has to open a plain
  // CCardGameView.
  uint32_t SendGameMessage(uint32_t id, const void*, size_t, int) override {
    sent.push_back(id);
    return 0;
  }
  // The note is taken before the base body runs, so it tells whether the button was already on
  // show when the placing began.
  void PlaceStartButton() override {
    steps.push_back(std::string("place ") + (GetStartButton() && GetStartButton()->IsShown() ? "shown" : "hidden"));
    CCardGameView::PlaceStartButton();
  }
  void StartIdleTimer() override {
    steps.push_back("idle timer");
    CCardGameView::StartIdleTimer();
  }
  NotedBoard* Board(int seat) { return static_cast<NotedBoard*>(GetBoardAtSeat(seat)); }
  using CCardGameView::ImageHeight;
  Button* GetStartButton() { return m_pBtnStart; }
};

// Which information box a view draws.
template <class Base>
class InfoBoxProbe : public Base {
 public:
  std::vector<std::string> boxes;
  // The name is noted before the base draws, so the list gives the order of the calls as well as
  // their kind.
  void ShowGameInfoBox() override {
    boxes.push_back("game");
    Base::ShowGameInfoBox();
  }
  void ShowMatchInfoBox() override {
    boxes.push_back("match");
    Base::ShowMatchInfoBox();
  }
};

// A connection that answers a game message waited for with a game message of its own.
class ReplyingConnect : public CCardGameConnect {
 public:
  using CCardGameConnect::CCardGameConnect;
  // Notes the request and always succeeds. A reply is given out only if the caller waits, passes a
  // place for it and the test has set one; otherwise reply_data and length stay untouched. The
  // buffer comes from new[] and is not released here: it passes to the caller.
  int SyncRequest(std::string*, uint32_t request_id, int32_t* length, const void*, uint32_t* reply_id,
                  uint8_t** reply_data, uint32_t wait) override {
    requests.push_back({request_id, wait});
    // Set whether or not the caller waits; this 10 is what SendGameMessage is expected to return
    // in both cases.
    if (reply_id) *reply_id = 10;
    if (wait && reply_data && !reply.empty()) {
      *reply_data = new uint8_t[reply.size()];
      std::memcpy(*reply_data, reply.data(), reply.size());
      *length = static_cast<int32_t>(reply.size());
    }
    return 1;
  }
  std::vector<std::pair<uint32_t, uint32_t>> requests;
  std::string reply;
};

// The notifications the application is handed.
class HeardNotify : public CGameFrameNotify {
 public:
  using CGameFrameNotify::CGameFrameNotify;
  void DispatchNotification(NotificationId id, const void* body, size_t size) override {
    // The body is copied, since the sender's buffer may be gone by the time the test looks.
    // Nothing is passed to the base, so the notification has no further effect.
    heard.push_back({id, std::string(static_cast<const char*>(body), size)});
  }
  std::vector<std::pair<NotificationId, std::string>> heard;
};

// The card layer's application with the fixture's game data, table state and chat.
class CardLayerApp : public CCardGameApp {
 public:
  CGameFrameConnect* GetConnect() override { return &connect; }
  CGameFrameNotify* GetNotify() override { return &notify; }
  EngineObject* GetTableBoard() override { return table ? table : CCardGameApp::GetTableBoard(); }
  // Null leaves the choice to the base. The lost network test puts its own view here, so that the
  // application's calls land on it.
  EngineObject* table = nullptr;
  QrxConnection<ReplyingConnect> connect{plat::Secrets{}};
  HeardNotify notify{this};
  // The table state is a raw buffer handed out by GetStateBuffer, so it is zeroed here to start
  // each test from an empty table.
  CardLayerApp() { std::memset(&state, 0, sizeof(state)); }
  int GetChairCount() override { return 4; }
  CGameInfoBase* GetGameInfo() override { return &info; }
  void* GetStateBuffer() override { return &state; }
  size_t GetStateBufferSize() override { return sizeof(state); }
  EngineObject* GetSystemBarLayer() override { return &bar; }
  int IsSoundEffectOn() override { return sound_effect; }
  int GetMaxHandCards() override { return 27; }

  TestGameInfo info;
  CardTableState state;
  ChatLines bar;
  int sound_effect = 1;
};

// Module 1004 with nothing but its mute switch.
class MuteOnly : public MusicModule {
 public:
  // Starting, running and releasing do nothing, so the module loads without any sound work, while
  // the mute state is still the one MusicModule keeps.
  int Initial() override { return 1; }
  void Release() override {}
  int Run() override { return 1; }
};

class CardLayerTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    // The fixture's own application is released before the card layer's is made, so the two do not
    // live side by side.
    app_.reset();
    card_app_ = std::make_unique<CardLayerApp>();
    // The tests count on this seating: user 1001 is at seat 0, 1002 at seat 1 and 1004 at seat 3,
    // with the user's own place at the bottom.
    SeatTablePlayers(*card_app_, 4, 0);
  }
  void TearDown() override {
    // The core goes first, while the application still exists, so that whatever it takes down can
    // still reach the application.
    core_.reset();
    card_app_.reset();
    TableViewTest::TearDown();
  }
  CardLayerView* Open(int32_t w = 1024, int32_t h = 720) {
    // view_ follows the latest view opened here. A test that opens several must keep its own
    // pointer to the earlier ones.
    view_ = OpenCardLayer<CardLayerView>(w, h);
    return view_;
  }
  // The standings as notification 211170 brings them: the head, then {user id, score} entries.
  void Standings(int32_t flag, int32_t shared, const std::vector<std::pair<int32_t, int32_t>>& entries) {
    // The head takes 24 bytes and each entry 64, so two entries make 152 bytes. What is not
    // written below stays zero.
    std::vector<uint8_t> body(24 + 64 * entries.size(), 0);
    auto word = [&](size_t at, int32_t v) { std::memcpy(&body[at], &v, 4); };
    word(4, static_cast<int32_t>(entries.size()));
    word(8, shared);
    word(20, flag);
    for (size_t i = 0; i < entries.size(); ++i) {
      word(24 + 64 * i, entries[i].first);
      word(24 + 64 * i + 4, entries[i].second);
    }
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
    // the old standings.
    ASSERT_EQ(card_app_->LoadMatchStandings(body.data(), body.size()), 1);
  }
  // A reference to the application's own list, so clearing it through here really empties the
  // chat.
  std::vector<std::string>& Chat() { return card_app_->bar.lines; }
  void Command(uint32_t code) {
    // The event goes straight into OnEvent, without a queue, so its effect can be checked on the
    // next line. view_ must have been set by Open().
    EngineEvent e{view_->GetID(), code, 0, 0};
    view_->OnEvent(&e);
  }

  std::unique_ptr<CardLayerApp> card_app_;
  CardLayerView* view_ = nullptr;
};

TEST_F(CardLayerTest, TheStandingsGiveTheSeatedPlayersBoardsTheirScores) {
  card_app_->SetMatchRoom(true);
  ASSERT_NE(Open(), nullptr);
  // Opening the view may already have given the boards scores; these must not mix with those of
  // the standings.
  for (int seat = 0; seat < 4; ++seat) view_->Board(seat)->scores.clear();
  // With the flag: every seated player's entry until the first without a seat here.
  Standings(1, 7, {{1002, 30}, {1001, 20}, {5555, 10}, {1003, 5}});
  // The entries come in score order, not seat order: 1002 gives seat 1 its 30 and 1001 gives seat
  // 0 its 20. Then 5555 ends the walk, so the 5 of 1003 reaches no board.
  view_->OnMatchRankingChanged();
  EXPECT_EQ(view_->Board(1)->scores, (std::vector<std::pair<int, int>>{{30, 7}}));
  EXPECT_EQ(view_->Board(0)->scores, (std::vector<std::pair<int, int>>{{20, 7}}));
  EXPECT_TRUE(view_->Board(3)->scores.empty()) << "after the entry of a player of another table";
  EXPECT_TRUE(view_->Board(2)->scores.empty());
  // Without it: the own board alone, with the first (the own) entry.
  for (int seat = 0; seat < 4; ++seat) view_->Board(seat)->scores.clear();
  Standings(0, 3, {{1001, 44}, {1002, 30}});
  // User 1002 sits at this table and has an entry, yet without the flag his 30 is passed over.
  view_->OnMatchRankingChanged();
  EXPECT_EQ(view_->Board(0)->scores, (std::vector<std::pair<int, int>>{{44, 3}}));
  EXPECT_TRUE(view_->Board(1)->scores.empty());
  // The command from the application reaches it.
  view_->Board(0)->scores.clear();
  // The standings loaded last are still in the application, so the command alone brings one more
  // score to the own board.
  Command(CMD_STANDINGS_CHANGED);
  EXPECT_EQ(view_->Board(0)->scores.size(), 1u);
}

TEST_F(CardLayerTest, APlayersStartAndDropAreToldAndMarked) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    const char* what;
    bool match;
    int look_on;
    int started;  // chair, or -1
    int32_t dropped;  // user id, or 0
    std::vector<std::string> chat;
    std::vector<uint32_t> sent;
    int ready_seat, offline_seat;  // -1: none
  };
  // A start gives a chat line and the ready mark for another player, the mark alone for the user,
  // and neither in a match room. The own id dropping sends a message while the user plays; when he
  // looks on, the same id is the watched player and is told and marked like another's.
  const Case cases[] = {
      {"another player starts", false, 0, 2, 0, {"<c=8421504> P2 已经开始\r\n"}, {}, 2, -1},
      {"the user starts", false, 0, 0, 0, {}, {}, 0, -1},
      {"a start in a match room", true, 0, 2, 0, {}, {}, -1, -1},
      {"another player drops", false, 0, -1, 1004, {" <z=qp系统通知> <c=4953725>P3掉线了!\r\n"}, {}, -1, 3},
      {"the server drops the user", false, 0, -1, 1001, {}, {GAME_MSG_CLIENT_AT_TABLE}, -1, -1},
      {"the watched player drops", false, 1, -1, 1001, {" <z=qp系统通知> <c=4953725>P0掉线了!\r\n"}, {}, -1, 0},
      {"a user not at the table drops", false, 0, -1, 4444, {}, {}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card_app_->SetMatchRoom(c.match);
    // Set anew for each row, so that looking on in one case does not carry over to the next.
    card_app_->SetOwnPlayer(1001, 0, c.look_on);
    Chat().clear();
    view_->sent.clear();
    // One view serves all the rows, and ready only counts up, so the marks go back to 0 first.
    for (int seat = 0; seat < 4; ++seat) view_->Board(seat)->ready = view_->Board(seat)->offline = 0;
    // The case gives a chair and expects a seat; the numbers agree because the user sits at chair
    // 0.
    if (c.started >= 0) view_->OnPlayerStarted(c.started);
    if (c.dropped) view_->OnPlayerDropped(c.dropped);
    EXPECT_EQ(Chat(), c.chat);
    EXPECT_EQ(view_->sent, c.sent);
    // All four seats are looked at, so a mark on the wrong board fails as surely as a missing one.
    for (int seat = 0; seat < 4; ++seat) {
      EXPECT_EQ(view_->Board(seat)->ready, seat == c.ready_seat ? 1 : 0) << seat;
      EXPECT_EQ(view_->Board(seat)->offline, seat == c.offline_seat ? 1 : 0) << seat;
    }
  }
}

TEST_F(CardLayerTest, TheSoundEffectsSettingMutesTheSoundModule) {
  auto* sounds = new MuteOnly;
  ASSERT_EQ(core_->LoadModule(sounds, 1, 1), QUILLMOSS_RETURN_OK);
  ASSERT_NE(Open(), nullptr);
  // The second 0 shows that the sound can be muted again after it was let through.
  for (int on : {0, 1, 0}) {
    // The setting has to change before the command, which carries no value: the view must ask the
    // application for it.
    card_app_->sound_effect = on;
    Command(CMD_SOUND_SETTINGS_CHANGED);
    EXPECT_EQ(sounds->IsMuted(), on ? 0u : 1u) << on;
  }
}

TEST_F(CardLayerTest, TheWaitingPicturePlaysUntilTheGameAndStandsAboveAShownFigure) {
  // Tall enough that the picture stands above the own board's figure; short enough for the middle.
  CardLayerView* first_view = Open(1024, 1400);
  ASSERT_NE(first_view, nullptr);
  // The request to show is refused before a picture is made, which is why the pointer is still
  // null here.
  card_app_->SetGamePlaying();
  view_->ShowWaitPicture();
  EXPECT_EQ(view_->GetWaitPicture(), nullptr) << "not while a game runs";
  card_app_->ClearGamePlaying();
  // With the figure hidden the picture takes its plain place: half of 1024 across and three
  // quarters of 1400 down, which is 512 and 1050.
  view_->GetBoardAtSeat(0)->HideFigure();
  view_->ShowWaitPicture();
  Picture* p = view_->GetWaitPicture();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->IsShown());
  EXPECT_DOUBLE_EQ(p->GetZ(), CCardGameView::kWaitPictureZ);
  EXPECT_DOUBLE_EQ(p->GetX(), 512.0);
  EXPECT_DOUBLE_EQ(p->GetY(), 1050.0);
  // With a single frame the index could never change, and the wait below would fail for the wrong
  // reason.
  ASSERT_GT(p->GetFrameCount(), 1u);
  const int32_t first = p->GetFrameIndex();
  ASSERT_TRUE(RunUntil([&] { return p->GetFrameIndex() != first; }, 3000)) << "the picture plays";

  // With the own board's figure shown: above the board, but never below the middle of the view.
  for (int32_t h : {1400, 600, 900}) {
    SCOPED_TRACE(h);
    CardLayerView* view = h == 1400 ? view_ : Open(1024, h);
    view->GetBoardAtSeat(0)->SetPlayer(0);
    ASSERT_TRUE(view->GetBoardAtSeat(0)->IsFigureShown());
    view->ShowWaitPicture();
    Picture* q = view->GetWaitPicture();
    ASSERT_NE(q, nullptr);
    // Counted up from the lower edge: the board image, 270 more and half the picture, as the
    // position is that of its centre. Y grows downwards, so the smaller of this and the middle,
    // say 300 on a view 600 high, is the higher place.
    const double offset = h - view->ImageHeight(CCardPlayerBoard::kBoardImage) - 270 - q->GetHeight() / 2;
    EXPECT_DOUBLE_EQ(q->GetY(), offset <= h / 2 ? offset : h / 2);
  }
  // view_ is by now the view 900 high, while p belongs to the first one, so the first one has to
  // hide it.
  first_view->HideWaitPicture();
  EXPECT_FALSE(p->IsShown());
  const int32_t stopped = p->GetFrameIndex();
  // As long as the first frame change was given above, so an animation still running would show
  // itself.
  Run(3000);
  EXPECT_EQ(p->GetFrameIndex(), stopped) << "the animation ends with the picture";
}

TEST_F(CardLayerTest, TheStartButtonIsPlacedBeforeItShowsAndArmsTheIdleTimer) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(view_->GetStartButton(), nullptr);
  // Hidden by hand, since the order can only be told from a button that is not yet on show.
  view_->GetStartButton()->Hide();
  // Opening the view may have placed the button already; those steps are dropped.
  view_->steps.clear();
  view_->ShowStartButton();
  // "place hidden" is the proof of the order: had the button been shown first, the note would read
  // "place shown".
  EXPECT_EQ(view_->steps, (std::vector<std::string>{"place hidden", "idle timer"}));
  EXPECT_TRUE(view_->GetStartButton()->IsShown());
}

TEST_F(CardLayerTest, AReplaysHandsAreShownWhenTheDealIsDone) {
  // The mode is set before the view opens, so the view is built as one of a replay.
  card_app_->SetReplayMode(1);
  ASSERT_NE(Open(), nullptr);
  view_->CreateReplayBoard();
  auto* replay = dynamic_cast<ReplayBoard*>(view_->GetReplayBoard());
  ASSERT_NE(replay, nullptr);
  // Chairs 0 and 2 hold three face-down cards each; the replay knows chair 2's and chair 0's hands.
  for (int i = 0; i < 6; ++i) {
    CCardViewBase* v = view_->GetCardView(i);
    v->Reset();
    // Views 0 to 2 go to chair 0 and 3 to 5 to chair 2; view 4, for example, is the card with
    // index 1 of chair 2.
    v->owner_chair = i < 3 ? 0 : 2;
    v->seat = view_->ChairToSeat(v->owner_chair);
    v->state = CARD_HAND;
    v->index = i % 3;
    v->count = 3;
    // Starting from 0, the face_up of 1 checked below can only come from the end of the deal.
    v->face_up = 0;
  }
  // The ids are out of order on purpose; the lists are sorted before comparing, so which card view
  // gets which id is left open.
  const int32_t own[] = {40, 3, 17};
  const int32_t other[] = {9, 60, 22};
  replay->SetChairHand(0, own, 3);
  replay->SetChairHand(2, other, 3);
  view_->OnDealDone();
  std::vector<int32_t> shown[4];
  for (int i = 0; i < 6; ++i) {
    CCardViewBase* v = view_->GetCardView(i);
    EXPECT_EQ(v->face_up, 1) << i;
    // Grouped by owner, so that a hand given to the wrong chair is noticed.
    shown[v->owner_chair].push_back(v->card_id);
  }
  std::sort(shown[0].begin(), shown[0].end());
  std::sort(shown[2].begin(), shown[2].end());
  EXPECT_EQ(shown[0], (std::vector<int32_t>{3, 17, 40}));
  EXPECT_EQ(shown[2], (std::vector<int32_t>{9, 22, 60}));
}

// The frame's whole waiting panel shown, then the table cleared by the view.
void ExpectClearTableHidesTheWaitingPanel(CCardGameView* view, const std::function<void(uint32_t)>& run) {
  ASSERT_NE(view, nullptr);
  GameFrameBoard* frame = view->GetFrameBoard();
  ASSERT_NE(frame, nullptr);
  Picture* waiting = frame->GetWaitingPicture();
  ASSERT_NE(waiting, nullptr);
  // These three are shown by hand below, so that their hiding can be seen whatever
  // ShowMatchWaiting does with them.
  const std::vector<GameObject*> others{frame->GetRestTableText(), frame->GetSignUpButton(), frame->GetGiveUpButton()};
  for (GameObject* o : others) {
    ASSERT_NE(o, nullptr);
    o->Show();
  }
  frame->ShowMatchWaiting(1, 0);
  ASSERT_TRUE(waiting->IsShown());
  // Needed for the last check: a picture of one frame would stand still even with its animation
  // running.
  ASSERT_GT(waiting->GetFrameCount(), 1u);
  view->ClearTable();
  EXPECT_FALSE(waiting->IsShown());
  for (GameObject* o : others) EXPECT_FALSE(o->IsShown());
  // Read after the clearing, so a frame change up to that moment does not count against it.
  const int32_t stopped = waiting->GetFrameIndex();
  run(3000);
  EXPECT_EQ(waiting->GetFrameIndex(), stopped) << "the waiting animation is cancelled";
}

TEST_F(CardLayerTest, ClearingTheTableInAMatchRoomTakesTheWholeWaitingPanelAway) {
  card_app_->SetMatchRoom(true);
  // Run belongs to the fixture, which the shared function cannot reach, so it is handed over as a
  // callable.
  ExpectClearTableHidesTheWaitingPanel(Open(), [&](uint32_t ms) { Run(ms); });
}

TEST_F(CardLayerTest, TheGameLayerClearsTheWholeWaitingPanelToo) {
  card_app_->SetMatchRoom(true);
  // The qualified name opens the fixture's own game view instead of CardLayerView, so the same
  // demands are made of the derived layer.
  ExpectClearTableHidesTheWaitingPanel(TableViewTest::Open(1024, 720), [&](uint32_t ms) { Run(ms); });
}

TEST_F(CardLayerTest, TheThrowingPhaseDrawsTheGameBoxInAMatchRoomToo) {
  card_app_->SetMatchRoom(true);
  auto* card = OpenCardLayer<InfoBoxProbe<CCardGameView>>(1024, 720);
  auto* game = OpenCardLayer<InfoBoxProbe<CMainGameView>>(1024, 720);
  ASSERT_NE(card, nullptr);
  ASSERT_NE(game, nullptr);
  card->OnBeginPlay();
  game->OnBeginPlay();
  // The lists were not cleared after opening, so the one entry also says that no box was noted
  // before OnBeginPlay.
  EXPECT_EQ(card->boxes, std::vector<std::string>{"game"});
  EXPECT_EQ(game->boxes, std::vector<std::string>{"game"});
}

TEST_F(CardLayerTest, AGameMessageWaitedForHandsItsReplyOnAsAReceivedOne) {
  // Not CardLayerView, whose SendGameMessage would swallow the message before it reached the
  // connection.
  auto* view = OpenCardLayer<CCardGameView>(1024, 720);
  ASSERT_NE(view, nullptr);
  const int32_t chair = 2;
  // The reply is a head of 20 bytes with the message id at byte 8 and, at byte 16, a 4 that
  // matches the size of the chair appended after it.
  std::string body(20, '\0');
  const uint32_t id = GAME_MSG_AUTO_PLAY_ON;
  std::memcpy(&body[8], &id, 4);
  body[16] = 4;
  body.append(reinterpret_cast<const char*>(&chair), 4);
  card_app_->connect.reply = body;
  // The last argument asks to wait. The result is the reply id set by the connection, not the id
  // of the message.
  EXPECT_EQ(view->SendGameMessage(GAME_MSG_AUTO_PLAY_ON, &chair, sizeof(chair), 1), 10u);
  EXPECT_EQ(card_app_->connect.requests, (std::vector<std::pair<uint32_t, uint32_t>>{{kRequestGameMessage, 1}}));
  ASSERT_EQ(card_app_->notify.heard.size(), 1u);
  EXPECT_EQ(card_app_->notify.heard[0].first, NOTIFY_GAME_MESSAGE);
  // The body is handed on whole, with its head, as a received message would be.
  EXPECT_EQ(card_app_->notify.heard[0].second, body);
  // Not waited for: sent, nothing handed on.
  card_app_->connect.requests.clear();
  // The last argument is left to its default, which the connection sees as a wait of 0. Its reply
  // is still set but not given out, so the count of notifications stays at 1.
  EXPECT_EQ(view->SendGameMessage(GAME_MSG_AUTO_PLAY_ON, &chair, sizeof(chair)), 10u);
  EXPECT_EQ(card_app_->connect.requests, (std::vector<std::pair<uint32_t, uint32_t>>{{kRequestGameMessage, 0}}));
  EXPECT_EQ(card_app_->notify.heard.size(), 1u);
}

// The table view's rebuilding, as the lost network asks for it.
class RebuiltView : public CMainGameView {
 public:
  std::vector<std::string> steps;
  // Neither override calls the base, so the table itself is left alone and just the order of the
  // two calls is noted.
  void ClearTable() override { steps.push_back("clear"); }
  void RestoreTable() override { steps.push_back("restore"); }
};

TEST_F(CardLayerTest, ALostNetworkRebuildsTheTableAndRelaunchesOnExit) {
  auto* view = OpenCardLayer<RebuiltView>(1024, 720);
  ASSERT_NE(view, nullptr);
  // The application finds the view through GetTableBoard, so this must be set before the network
  // is lost.
  card_app_->table = view;
  card_app_->SetOffline(1);
  card_app_->ShowNetworkLost();
  EXPECT_TRUE(view->steps.empty()) << "offline: nothing";
  EXPECT_EQ(card_app_->IsRelaunchOnExit(), 0);
  card_app_->SetOffline(0);
  card_app_->ShowNetworkLost();
  EXPECT_EQ(view->steps, (std::vector<std::string>{"clear", "restore"}));
  EXPECT_EQ(card_app_->IsRelaunchOnExit(), 1);
  // Taken back, so that the application is not torn down with the relaunch still asked for.
  card_app_->SetRelaunchOnExit(0);
}

// A match table's results: users 1001 to 1004 at chairs 0 to 3 with the given
// characters and grades (-1: no grade).
void LoadMatchTable(CGameFrameApp& app, const int32_t (&characters)[4], const int32_t (&grades)[4]) {
  TableHead head{};
  head.room_id = 31;
  head.table_number = 3;
  // Must equal the number of records appended below, which follow the head as raw bytes.
  head.result_count = 4;
  std::string body(reinterpret_cast<const char*>(&head), sizeof head);
  for (int c = 0; c < 4; ++c) {
    ResultRecord r{};
    r.user_id = 1001 + c;
    r.value16 = characters[c];
    std::snprintf(r.name, sizeof r.name, "P%d", c);
    // Grade 0 is a real grade, so having none is told by the flag and not by the value: 0 gives
    // flag 1 and value 0, -1 gives flag 0 and value 0.
    r.result_flag = grades[c] >= 0 ? 1 : 0;
    r.result_value = grades[c] >= 0 ? grades[c] : 0;
    body.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  ASSERT_EQ(app.ApplyTableResult(body.data(), body.size()), 1);
}

// A 24-bit bmp of w x h: red on the left third, blue elsewhere, so that a mirrored copy differs.
std::vector<uint8_t> LopsidedBmp(int w, int h) {
  // Rows of a bmp are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in
  // 16.
  const int row = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> b(54 + size_t(row) * size_t(h), 0);
  // Writes the low byte first, as the format wants it, whatever the byte order of the machine.
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  // The pixels begin after the file header of 14 bytes and the info header of 40, hence 54 here
  // and in the size above.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(w), 4);
  put(22, uint32_t(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The rows are all alike, so it does not matter that a bmp stores them from the bottom up.
      uint8_t* px = &b[54 + size_t(y) * size_t(row) + size_t(x) * 3];
      const bool left = x < w / 3;
      px[0] = left ? 0 : 255;  // blue
      px[2] = left ? 255 : 0;  // red
    }
  return b;
}

// Characters 0 and 1 have no figure; the right-hand and top seats show it mirrored.
TEST_F(CardLayerTest, FiguresFollowTheCharacterAndFaceTheTable) {
  // Registered before the view opens, so the picture is there when the boards draw character 2.
  resources_->RegisterMemory("Character2Type3.bmp",
                             LopsidedBmp(CCardPlayerBoard::kFigureWidth, CCardPlayerBoard::kFigureHeight));
  card_app_->SetMatchRoom(true);
  LoadMatchTable(*card_app_, {0, 1, 2, 2}, {-1, -1, -1, -1});
  ASSERT_NE(Open(), nullptr);
  for (int c = 0; c < 4; ++c) view_->GetBoardAtSeat(view_->ChairToSeat(c))->SetPlayer(c);
  CCardPlayerBoard* none0 = view_->GetBoardAtSeat(view_->ChairToSeat(0));
  CCardPlayerBoard* none1 = view_->GetBoardAtSeat(view_->ChairToSeat(1));
  EXPECT_FALSE(none0->IsFigureShown()) << "character 0";
  EXPECT_FALSE(none1->IsFigureShown()) << "character 1";
  // Chairs 2 and 3 (seats 2 and 3) both show character 2, mirrored; seat 1 shows it as drawn.
  CCardPlayerBoard* plain = none1;
  // This board has just shown no figure. It is given a seat that does not mirror and the same
  // character as chairs 2 and 3, then drawn again, which gives the unmirrored copy to compare
  // with.
  plain->SetSeat(1);
  auto* record = card_app_->MutableChairPlayer(1);
  record->character_id = 2;
  plain->DrawFigure();
  ASSERT_TRUE(plain->IsFigureShown());
  CCardPlayerBoard* mirrored = view_->GetBoardAtSeat(2);
  ASSERT_TRUE(mirrored->IsFigureShown());
  Canvas* a = plain->GetFigure();
  Canvas* b = mirrored->GetFigure();
  int differ = 0, compared = 0;
  // Steps of 7 and 5 pixels keep the number of comparisons down and still cover the whole figure.
  for (int y = 0; y < CCardPlayerBoard::kFigureHeight; y += 7)
    for (int x = 0; x < CCardPlayerBoard::kFigureWidth; x += 5) {
      // Column 0 pairs with the last column, width - 1.
      const int other = CCardPlayerBoard::kFigureWidth - 1 - x;
      EXPECT_EQ(b->GetPixel(other, y), a->GetPixel(x, y)) << x << "," << y;
      EXPECT_EQ(b->GetPixelAlpha(other, y), a->GetPixelAlpha(x, y)) << x << "," << y;
      // Counts the points where the plain figure differs from its own mirror image. More than a
      // twentieth must, say over 50 of 1000; a symmetric picture would pass the checks above
      // without any mirroring.
      differ += a->GetPixel(x, y) != a->GetPixel(other, y);
      ++compared;
    }
  EXPECT_GT(differ, compared / 20) << "the picture must not be symmetric for the test to mean anything";
}

// The grade of a match player is frame (grade) of "bit_Duan" on the state picture; no grade, no badge.
TEST_F(CardLayerTest, AMatchPlayersGradeShowsAsItsBadge) {
  card_app_->SetMatchRoom(true);
  LoadMatchTable(*card_app_, {2, 3, 4, 5}, {0, 3, -1, 7});
  ASSERT_NE(Open(), nullptr);
  ImageDesc duan{};
  // Must stay the same as the grades loaded above, as the loop checks against this copy.
  const int32_t grades[4] = {0, 3, -1, 7};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    CCardPlayerBoard* board = view_->GetBoardAtSeat(view_->ChairToSeat(c));
    board->SetPlayer(c);
    Picture* badge = board->GetStatePicture();
    ASSERT_NE(badge, nullptr);
    // Grade 0 must show a badge too; only chair 2, with -1, goes without.
    EXPECT_EQ(badge->IsShown() != 0, grades[c] >= 0);
    if (grades[c] >= 0) {
      view_->GetImageDesc(&duan, "bit_Duan", grades[c]);
      ASSERT_NE(duan.image, nullptr);
      EXPECT_EQ(badge->GetFrameIndex(), grades[c]);
      EXPECT_EQ(badge->GetWidth(), duan.width);
    }
  }
  // Outside a match room nobody has a grade.
  card_app_->SetMatchRoom(false);
  // Chair 1 still has grade 3 in the loaded results, so the badge can only be missing because of
  // the room. SetPlayer is called again to make the board decide anew.
  CCardPlayerBoard* board = view_->GetBoardAtSeat(view_->ChairToSeat(1));
  board->SetPlayer(1);
  EXPECT_FALSE(board->GetStatePicture()->IsShown());
}

}  // namespace
