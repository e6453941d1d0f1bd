// The match display on the frame board, the player detail board and the
// match list bar with its standings rows, over the default skin, a room
// model filled from wire records and a manual clock.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/richtext/rich_text_view.h"
#include "engine/objects/widgets/image_number_object.h"
#include "engine/objects/widgets/menu_item_object.h"
#include "frame/core/app/table_state_model.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/match/match_list_bar.h"
#include "frame/ui/match/match_list_view.h"
#include "frame/ui/match/match_services.h"
#include "frame/ui/side_panel/side_panel_commands.h"
#include "frame/ui/user_list/user_list_services.h"
#include "platform/input/clipboard.h"
#include "tests/frame/core/record_bytes.h"
#include "tests/frame/ui/recording_table_board.h"
#include "tests/frame/ui/side_panel_test_env.h"

namespace {

constexpr int kMe = 7;

class FakeMatch : public MatchServices {
 public:
  CTableStateModel* GetModel() override { return &model; }
  int SignUp() override { return Call("201231"); }
  int GiveUp() override { return Call("201232"); }
  int EnterMatch() override { return Call("201220"); }
  void BringMainWindowToFront() override { Call("Front"); }
  int Call(const std::string& what) {
    calls.push_back(what);
    return 1;
  }
  int Count(const std::string& what) const { return static_cast<int>(std::count(calls.begin(), calls.end(), what)); }

  CTableStateModel model;
  std::vector<std::string> calls;
};

class FakeUserList : public UserListServices {
 public:
  explicit FakeUserList(CTableStateModel* m) : model(m) {}
  const CTableStateModel* GetTable() override { return model; }
  int CallPlayer(int user) override {
    calls.push_back("Call " + std::to_string(user));
    return 1;
  }
  void ShowOwnCall(const void* record, size_t size) override {
    own_call.assign(static_cast<const char*>(record), size);
  }
  CTableStateModel* model;
  std::vector<std::string> calls;
  std::string own_call;
};

class MatchFrame : public SidePanelFrame {
 public:
  void CreateChildBoards() override {
    SidePanelFrame::CreateChildBoards();
    table = new RecordingTable;
    SetMainGameBoard(table);
  }
  RecordingTable* table = nullptr;
};

// A result record of the table's result notification (288 bytes).
std::string Result(int user, const std::string& name, int level, int points, int next, int won, int lost,
                   int drawn, int match_won = 0, int played = 0) {
  return RecordBytes(288)
      .Word(0, user)
      .Word(16, 3)
      .Text(20, name)
      .Word(96, level)
      .Word(100, points)
      .Word(108, won)
      .Word(112, lost)
      .Word(116, drawn)
      .Word(196, match_won)
      .Word(208, played)
      .Word(264, next)
      .Str();
}

std::string Standing(int user, int score, int rank, int state, int eliminated, const std::string& name) {
  return RecordBytes(64).Word(0, user).Word(4, score).Word(12, rank).Word(16, state).Word(20, eliminated).Text(
      32, name).Str();
}

class MatchDisplayTest : public SidePanelTest {
 protected:
  MatchDisplayTest() : users_(&match_.model) {
    services_.match_room = 1;
    match_.model.SetMatchRoom(true);
    match_.model.SetOwnPlayer(kMe, 0, 0);
    SetMatchServices(&match_);
    SetUserListServices(&users_);
  }
  ~MatchDisplayTest() override {
    core_.reset();
    SetMatchServices(nullptr);
    SetUserListServices(nullptr);
  }
  void SetUp() override {
    services_.work_area = plat::RECT{0, 0, 1100, 700};
    StartEngine(1100, 700);
    frame_ = StartBoard<MatchFrame>();
    board_ = static_cast<MatchFrame*>(frame_);
  }
  void SeatTable(const std::string& own = Result(kMe, "自己", 2, 40, 100, 1, 2, 0, 1, 3)) {
    RecordBytes head(244);
    head.Word(0, 301).Word(8, 2).Word(12, 4);
    std::string body = head.Str();
    body += own;
    body += Result(8, "老王", 0, 0, 0, 0, 0, 0);
    body += Result(9, "阿三", 0, 0, 0, 0, 0, 0);
    body += Result(10, "小李", 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(match_.model.ApplyTableResult(body.data(), body.size()));
  }
  void SetSeconds(int32_t seconds, int32_t state = 0) {
    MatchStateBlock block = match_.model.GetMatchStateBlock();
    block.state = state;
    block.seconds_left = seconds;
    match_.model.SetMatchStateBlock(block);
  }
  // The picture's image is the named one.
  bool Shows(Picture* p, const char* name) {
    if (!p || !p->IsShown()) return false;
    ImageDesc want, have;
    board_->GetImageDesc(&want, name, 0);
    p->GetImage()->GetDesc(&have);
    return want.image && want.image == have.image;
  }
  MatchListBar* Bar() { return dynamic_cast<MatchListBar*>(Layer()->FindObjectByName(MatchListBar::kObjectName)); }

  FakeMatch match_;
  FakeUserList users_;
  MatchFrame* board_ = nullptr;
};

// ---- The countdown

TEST_F(MatchDisplayTest, CountdownTextsForDaysHoursMinutesAndTheLastMinute) {
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {
      {90060, "比赛倒计时:1天1小时1分0秒"}, {86400, "比赛倒计时:1天0小时0分0秒"}, {3599, "比赛倒计时:59分59秒"},
      {3600, "比赛倒计时:1小时0分0秒"},     {60, "比赛倒计时:1分0秒"},           {59, "比赛倒计时:59秒"},
      {0, "比赛倒计时:0秒"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameFrameBoard::CountdownText(c.seconds), c.text) << c.seconds;
}

TEST_F(MatchDisplayTest, TheCountdownTicksOnTheClockAndHidesGivingUpInTheLastMinute) {
  SeatTable();
  SetSeconds(90061);
  board_->OnMatchSignedUp();
  EXPECT_EQ(board_->GetCountdownShown(), "比赛倒计时:1天1小时1分0秒");
  EXPECT_EQ(match_.model.GetMatchSecondsLeft(), 90060);
  ASSERT_NE(board_->GetGiveUpButton(), nullptr);
  EXPECT_TRUE(board_->GetGiveUpButton()->IsShown());
  Pass(1100);
  EXPECT_EQ(board_->GetCountdownShown(), "比赛倒计时:1天1小时0分59秒");

  SetSeconds(3600);
  board_->OnMatchSignedUp();
  EXPECT_EQ(board_->GetCountdownShown(), "比赛倒计时:59分59秒");

  // A second sign-up answer leaves one clock running.
  SetSeconds(62);
  board_->OnMatchSignedUp();
  EXPECT_EQ(match_.model.GetMatchSecondsLeft(), 61);
  EXPECT_TRUE(board_->GetGiveUpButton()->IsShown());
  Pass(1100);
  EXPECT_EQ(match_.model.GetMatchSecondsLeft(), 60);
  EXPECT_EQ(board_->GetCountdownShown(), "比赛倒计时:1分0秒");
  EXPECT_FALSE(board_->GetGiveUpButton()->IsShown());
  Pass(60000);
  EXPECT_EQ(match_.model.GetMatchSecondsLeft(), 0);
  EXPECT_EQ(board_->GetCountdownShown(), "比赛倒计时:0秒");
  Pass(3000);
  EXPECT_EQ(match_.model.GetMatchSecondsLeft(), 0) << "never below zero";
}

TEST_F(MatchDisplayTest, NoSecondsLeftShowsZeroAndStartsNoClockAStartedMatchStopsIt) {
  SetSeconds(0);
  board_->OnMatchSignedUp();
  EXPECT_EQ(board_->GetCountdownShown(), "比赛倒计时:0时0分0秒");
  EXPECT_EQ(board_->GetCountdownAction(), 0u);

  SetSeconds(100);
  board_->OnMatchSignedUp();
  EXPECT_NE(board_->GetCountdownAction(), 0u);
  SetSeconds(98, 500);
  Pass(1100);
  EXPECT_EQ(board_->GetCountdownAction(), 0u);
  EXPECT_FALSE(board_->GetCountdownText()->IsShown());
  EXPECT_EQ(match_.model.GetMatchSecondsLeft(), 98);
}

TEST_F(MatchDisplayTest, FiguresAtTheEndsOfTheirRangesAreShownWithoutWrapping) {
  // The server's words as they come: level and points at the ends of 32 bits.
  SeatTable(Result(kMe, "自己", INT32_MAX, 1, 0, 0, 0, 0, 0, INT32_MAX));
  MatchStateBlock block{};
  block.next_level_points = INT32_MIN;
  match_.model.SetMatchStateBlock(block);
  board_->ShowMatchWelcome();
  ASSERT_FALSE(services_.chat.empty());
  EXPECT_EQ(services_.chat.back(), " <z=qp系统通知><c=527845> 欢迎加入比赛,您还需要获得:\r\n<c=16711680>-2147483649段位分"
                                   "<c=527845>升入<z=bit_Duan,2147483648><m=qzf加油>\r\n");
  // A match running since the earliest time the word holds: the clock and
  // the round stop at the top.
  SetSeconds(INT32_MIN, 500);
  Layer()->ResumeMatchClock();
  EXPECT_EQ(Bar()->GetClockSeconds(), INT32_MAX);
  Bar()->TickClock();
  EXPECT_EQ(Bar()->GetClockSeconds(), INT32_MAX);
  EXPECT_EQ(Bar()->GetStatusShown(), MatchListBar::ClockText(INT32_MAX, INT32_MAX));
}

// ---- Match states

TEST_F(MatchDisplayTest, EachMatchStateShowsItsPictureAndTheEndingOnesCloseTheWindow) {
  struct Case {
    void (GameFrameBoard::*hook)();
    const char* image;
    bool sign_up;
    bool closes;
  } cases[] = {
      {&GameFrameBoard::OnMatchNotSignedUp, "animation_NoSignUp", true, false},
      {&GameFrameBoard::OnMatchSelfCancel, "bit_SelfCancel", true, false},
      {&GameFrameBoard::OnMatchWashout, "bit_Washout", false, true},
      {&GameFrameBoard::OnMatchEnded, "bit_MatchEnd", false, true},
      {&GameFrameBoard::OnMatchLate, "bit_MatchLate", false, true},
      {&GameFrameBoard::OnMatchSystemCancel, "bit_SystemCancel", false, true},
      {&GameFrameBoard::OnMatchWaitSignUpCheck, "bit_WaitSignUpCheck", false, true},
      {&GameFrameBoard::OnMatchSystemRejected, "bit_SystemRejected", false, true},
      {&GameFrameBoard::OnMatchAlreadyStarted, "bit_MatchStarted", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    board_->HideMatchWaiting();
    services_.calls.clear();
    (board_->*c.hook)();
    EXPECT_TRUE(Shows(board_->GetWaitingPicture(), c.image));
    EXPECT_EQ(board_->GetSignUpButton()->IsShown() != 0, c.sign_up);
    Pass(14900);
    EXPECT_FALSE(services_.Has("Close"));
    Pass(200);
    EXPECT_EQ(services_.Has("Close"), c.closes);
  }
}

TEST_F(MatchDisplayTest, TheFeeTextFollowsTheMatchRecord) {
  struct Case {
    int32_t type, amount;
    const char* text;
  } cases[] = {{1, 500, "报名费500两\r\n"}, {2, 3, "报名费3通宝\r\n"}, {3, 9, ""}, {1, 0, ""}};
  for (const Case& c : cases) {
    MatchRecord record{};
    std::string bytes = RecordBytes(sizeof record).Word(1232, c.type).Word(1236, c.amount).Str();
    std::memcpy(&record, bytes.data(), sizeof record);
    match_.model.SetMatchRecord(record);
    board_->OnMatchNotSignedUp();
    // A fee of 0 leaves the text as it was: empty from the case before.
    EXPECT_EQ(board_->GetFeeShown(), c.text) << c.type << " " << c.amount;
  }
}

TEST_F(MatchDisplayTest, SignUpDisablesTheButtonForFiveSecondsAndTheConfirmationEntersAgain) {
  board_->OnMatchNotSignedUp();
  Button* button = board_->GetSignUpButton();
  ASSERT_TRUE(button->IsShown());
  EngineEvent click{board_->GetID(), CMD_MATCH_SIGN_UP, 0, 0};
  board_->OnEvent(&click);
  EXPECT_EQ(match_.Count("201231"), 1);
  EXPECT_FALSE(button->IsInputEnabled());
  Pass(4900);
  EXPECT_FALSE(button->IsInputEnabled());
  Pass(200);
  EXPECT_TRUE(button->IsInputEnabled());

  board_->OnSignUpConfirmed();
  EXPECT_FALSE(button->IsShown());
  EXPECT_FALSE(board_->GetWaitingPicture()->IsShown());
  EXPECT_EQ(match_.Count("201220"), 1);
  ASSERT_NE(board_->GetSystemBoardCanvas(), nullptr);
  EXPECT_TRUE(board_->GetSystemBoardCanvas()->IsShown());
}

TEST_F(MatchDisplayTest, SignedUpSendsTheCommandsAndTheWelcomeLine) {
  SeatTable();
  MatchStateBlock block{};
  block.seconds_left = 30;
  block.next_level_points = 100;
  block.sign_up_count = 12;
  match_.model.SetMatchStateBlock(block);
  board_->OnMatchSignedUp();
  EXPECT_EQ(board_->table->Count(CMD_MATCH_RESERVED), 1);
  EXPECT_EQ(board_->table->Count(CMD_MATCH_SIGN_UP_COUNT), 1);
  ASSERT_FALSE(services_.chat.empty());
  EXPECT_EQ(services_.chat.back(),
            " <z=qp系统通知><c=527845> 欢迎加入比赛,您还需要获得:\r\n<c=16711680>60段位分<c=527845>升入<z=bit_Duan,3><m=qzf加油>\r\n");
  EXPECT_EQ(Bar()->GetStatusShown(),
            "    <rgb=115,226,149>本场比赛当前<rgb=255,255,255> 12 <rgb=115,226,149>人报名。");
}

TEST_F(MatchDisplayTest, TheBeginShowAsksForTheTableAndAGameStartHidesThePanel) {
  SetSeconds(5);
  board_->OnMatchSignedUp();
  match_.model.SetMatchState(500);
  board_->OnMatchBegin(nullptr, 0);
  EXPECT_EQ(match_.Count("Front"), 1);
  EXPECT_EQ(board_->GetCountdownAction(), 0u);
  EXPECT_NE(Bar()->GetClockAction(), 0u);
  ASSERT_NE(board_->GetMatchAnimation(), nullptr);
  EXPECT_TRUE(board_->GetMatchAnimation()->IsShown());
  Pass(6000);
  EXPECT_TRUE(services_.Has("201221"));
  EXPECT_TRUE(Shows(board_->GetWaitingPicture(), "animation_WaitArrangeTable"));

  // The turn number comes from byte 40 of the match state block.
  MatchStateBlock block = match_.model.GetMatchStateBlock();
  block.turn_number = 2;
  match_.model.SetMatchStateBlock(block);
  board_->OnEliminationTurnStart();
  EXPECT_FALSE(board_->GetWaitingPicture()->IsShown());
  EXPECT_EQ(board_->GetWashTurnShown(), "定局淘汰第2轮");
  EXPECT_TRUE(board_->GetWashTurnText()->IsShown());
  EXPECT_EQ(board_->table->Count(CMD_TABLE_GAME_START), 1);
  Pass(2100);
  EXPECT_FALSE(board_->GetWashTurnText()->IsShown());
  services_.playing = 1;
  Pass(13000);
  EXPECT_TRUE(services_.Has("201161"));
}

TEST_F(MatchDisplayTest, AnEndBeforeTheBeginShowIsOverCancelsIt) {
  match_.model.SetMatchState(500);
  board_->OnMatchBegin(nullptr, 0);
  ASSERT_NE(board_->GetMatchActionGroup(), 0u);
  const std::string end(40, '\0');
  board_->QueueMatchEnd(end.data(), end.size());
  EXPECT_EQ(board_->GetMatchActionGroup(), 0u);
  Pass(8000);
  EXPECT_FALSE(services_.Has("201221"));
  EXPECT_EQ(Played("Snd_GameWin"), 1);
}

TEST_F(MatchDisplayTest, TablesLeftNoticesAndShortRecordsDropped) {
  auto record = [](int picture, int tables, int promoted, const std::string& text) {
    return RecordBytes(28).Word(16, picture).Word(20, tables).Word(24, promoted).Append(text + '\0').Str();
  };
  std::string r = record(0, 3, 0, "");
  board_->ShowTablesLeft(r.data(), r.size());
  EXPECT_EQ(board_->GetRestTablesShown(), "还有3桌游戏中");
  r = record(0, 2, 4, "请稍候");
  board_->ShowTablesLeft(r.data(), r.size());
  EXPECT_EQ(board_->GetRestTablesShown(), " 还有2桌游戏中，前4名晋级");
  EXPECT_EQ(services_.chat.back(), " <z=qp系统通知><c=255> 请稍候");
  r = record(0, 0, 0, "");
  board_->ShowTablesLeft(r.data(), r.size());
  EXPECT_EQ(board_->GetRestTablesShown(), " 还有2桌游戏中，前4名晋级") << "no tables: unchanged";
  r = record(1, 0, 0, "animation_WaitCaclRank");
  board_->ShowTablesLeft(r.data(), r.size());
  EXPECT_TRUE(Shows(board_->GetWaitingPicture(), "animation_WaitCaclRank"));
  // A text without its zero ends with the record.
  r = RecordBytes(28).Word(20, 1).Append("abc").Str();
  const size_t chat = services_.chat.size();
  board_->ShowTablesLeft(r.data(), r.size());
  EXPECT_EQ(services_.chat.back(), " <z=qp系统通知><c=255> abc");
  board_->ShowTablesLeft(r.data(), 27);
  EXPECT_EQ(services_.chat.size(), chat + 1);
  match_.model.SetMatchState(600);
  r = record(0, 9, 0, "");
  board_->ShowTablesLeft(r.data(), r.size());
  EXPECT_EQ(board_->GetRestTablesShown(), "还有1桌游戏中");
}

TEST_F(MatchDisplayTest, TheResultDialogShowsOnceUntilClosed) {
  SeatTable();
  std::string standings = RecordBytes(24).Word(4, 2).Word(12, 2).Str() + Standing(8, 5, 1, 0, 0, "老王") +
                          Standing(kMe, 3, 2, 0, 0, "自己");
  ASSERT_TRUE(match_.model.ApplyMatchStandings(standings.data(), standings.size()));
  match_.model.SortMatchStandings();
  std::string result = RecordBytes(224)
                           .Word(12, kMe)
                           .Word(16, -2)
                           .Word(20, 1)
                           .Word(24, 30)
                           .Word(32, 800)
                           .Word(36, 1)
                           .Text(44, "<url=http://x>冠军奖")
                           .Word(180, 3)
                           .Word(184, 70)
                           .Word(188, 200)
                           .Str();
  board_->ShowMatchResult(result.data(), result.size());
  ASSERT_NE(board_->GetMatchResultDialog(), nullptr);
  EXPECT_TRUE(board_->GetMatchResultDialog()->IsShown());
  EXPECT_TRUE(board_->GetMatchResultShade()->IsShown());
  EXPECT_EQ(match_.model.GetStandings()[0].rank, 1);
  EXPECT_EQ(match_.model.GetStandings()[0].state, -2);
  EXPECT_EQ(match_.model.FindResult(kMe)->result_value, 3);
  EXPECT_EQ(match_.model.FindResult(kMe)->value264, 200);
  EXPECT_EQ(board_->table->Count(CMD_MATCH_RESULT_SHOWN), 1);
  EXPECT_TRUE(board_->FindObjectByName("MatchResultAward")->IsShown());
  EXPECT_FALSE(board_->FindObjectByName("MatchResultExchange")->IsShown());
  // The award's text shows as the server sent it, never as a link.
  RichTextView* text = board_->GetMatchResultText();
  ASSERT_NE(text, nullptr);
  text->SelectAll();
  EXPECT_NE(text->SelectedText().find("<url=http://x>冠军奖"), std::string::npos) << text->SelectedText();
  // Its light lines stand on the dialog's picture, not on a white box of their own.
  Draw();
  int white = 0, all = 0;
  for (int y = static_cast<int>(text->GetTop()); y < static_cast<int>(text->GetBottom()); ++y)
    for (int x = static_cast<int>(text->GetLeft()); x < static_cast<int>(text->GetRight()); ++x, ++all)
      white += (Pixel(x, y) & 0xF0F0F0) == 0xF0F0F0;
  EXPECT_LT(white, all / 10) << "of " << all;

  // A later result while it is open: only the copy and the stop.
  result = RecordBytes(224).Word(12, kMe).Word(20, 4).Str();
  board_->ShowMatchResult(result.data(), result.size());
  EXPECT_EQ(match_.model.GetStandings()[0].rank, 1);
  EXPECT_EQ(board_->table->Count(CMD_MATCH_RESULT_SHOWN), 1);
  EXPECT_EQ(board_->table->Count(CMD_MATCH_RESULT_STOP), 2);
  EXPECT_EQ(board_->MatchResultRecord()[20], 4);

  board_->CloseMatchResult();
  EXPECT_FALSE(board_->GetMatchResultDialog()->IsShown());
  EXPECT_FALSE(board_->GetMatchResultShade()->IsShown());
  board_->ShowMatchResult(result.data(), result.size());
  EXPECT_TRUE(board_->FindObjectByName("MatchResultExchange")->IsShown());

  // Its X, clicked: the player's match is over, so the main window is asked to close.
  Draw();
  auto* close = dynamic_cast<Button*>(board_->FindObjectByName("MatchResultClose"));
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(close->IsShown());
  const size_t calls = services_.calls.size();
  Click(static_cast<int>(close->GetX()), static_cast<int>(close->GetY()));
  EXPECT_EQ(std::count(services_.calls.begin() + static_cast<std::ptrdiff_t>(calls), services_.calls.end(), "Close"), 1);
  board_->ShowMatchResult(result.data(), result.size());
  EXPECT_FALSE(board_->FindObjectByName("MatchResultAward")->IsShown());

  // Through the queue: a short result never gets there.
  const size_t before = services_.calls.size();
  board_->QueueMatchResult(result.data(), 100);
  Pass(50);
  EXPECT_EQ(services_.calls.size(), before);
}

// ---- Player details

std::string Detail(int user, int character, const std::string& name, int won, int lost, int drawn) {
  return RecordBytes(160)
      .Word(0, user)
      .Word(16, character)
      .Text(20, name)
      .Word(68, 2)
      .Word(72, 40)
      .Word(76, 100)
      .Word(80, won)
      .Word(84, lost)
      .Word(88, drawn)
      .Word(116, 1)
      .Str();
}

TEST_F(MatchDisplayTest, DetailRecordsPinTheBoardBesideTheListAndShortOnesAreRefused) {
  const std::string d = Detail(8, 2, std::string(32, 'N'), 1, 2, 0);
  board_->OnNotify211241(d.data(), d.size() - 1);
  EXPECT_EQ(board_->GetPlayerDetailBoard(), nullptr);
  board_->OnNotify211241(d.data(), d.size());
  Canvas* detail = board_->GetPlayerDetailBoard();
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(detail->IsShown());
  EXPECT_EQ(board_->GetDetailUserId(), 8);
  EXPECT_EQ(board_->GetDetailCharacterId(), 2);
  EXPECT_EQ(board_->IsDetailPinned(), 1);
  const Rect t = board_->GetTableRect();
  EXPECT_DOUBLE_EQ(detail->GetRight(), t.right);

  // Pinned, it stays when the pointer leaves; another user's hide does nothing.
  EngineEvent leave{board_->GetID(), CMD_DETAIL_POINTER_CHECK, 0, 0};
  board_->OnEvent(&leave);
  board_->HidePlayerDetail(9);
  Pass(500);
  EXPECT_TRUE(detail->IsShown());
  board_->HidePlayerDetail(8);
  Pass(500);
  EXPECT_FALSE(detail->IsShown());

  // From a result of the table: the figures of the match; none hides it.
  SeatTable();
  board_->ShowPlayerDetail(kMe, 0, 0);
  EXPECT_EQ(board_->GetDetailUserId(), kMe);
  board_->ShowPlayerDetail(99, 0, 0);
  EXPECT_EQ(board_->GetDetailUserId(), -1);
  EXPECT_FALSE(detail->IsShown());
}

TEST_F(MatchDisplayTest, RatesWithAndWithoutGames) {
  EXPECT_EQ(GameFrameBoard::WinRateText(0, 0, 0), "100%");
  EXPECT_EQ(GameFrameBoard::WinRateText(1, 1, 1), "33.33%");
  EXPECT_EQ(GameFrameBoard::WinRateText(3, 1, 0), "75.00%");
  EXPECT_EQ(GameFrameBoard::LossRateText(5, 0), "0.00%");
  EXPECT_EQ(GameFrameBoard::LossRateText(1, 8), "12.50%");
  EXPECT_EQ(GameFrameBoard::LossRateText(1, int64_t{INT32_MAX} * 2), "0.00%");
}

// Counts whose sum does not fit an int give the rates of their shares: a
// third each, as one game of each does. The lines of the two details are
// compared as drawn (18 pixels a line from y 70, the text from x 145).
TEST_F(MatchDisplayTest, AHallsPlayerDetailWithCountsBeyondAnIntIsDrawn) {
  services_.match_room = 0;
  auto lines = [&](int32_t each) {
    PlayerRecord p{};
    p.user_id = 8;
    std::memcpy(p.name, "老王", 4);
    p.games_won = p.games_lost = p.games_drawn = each;
    p.value112 = each;  // the lost connections
    board_->DrawPlayerDetail(p);
    std::vector<std::vector<uint32_t>> out;
    Canvas* c = board_->GetPlayerDetailBoard();
    if (!c) return out;
    for (int line = 0; line < 11; ++line) {
      out.emplace_back();
      for (int y = 70 + 18 * line; y < 70 + 18 * (line + 1) && y < c->GetHeight(); ++y)
        for (int x = 145; x < c->GetWidth(); ++x) out.back().push_back(c->GetPixel(x, y));
    }
    return out;
  };
  const auto huge = lines(INT32_MAX), one = lines(1);
  ASSERT_EQ(huge.size(), 11u);
  ASSERT_EQ(one.size(), 11u);
  // Score, level, silver, wealth, experience; the lost-connection rate; speed;
  // won, lost, drawn; the win rate.
  for (int line : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(huge[size_t(line)], one[size_t(line)]) << "line " << line;
  EXPECT_EQ(huge[5], one[5]) << "the lost-connection rate is not 33.33%";
  EXPECT_EQ(huge[10], one[10]) << "the win rate is not 33.33%";
  for (int line : {7, 8, 9}) EXPECT_NE(huge[size_t(line)], one[size_t(line)]) << "line " << line << " shows no count";
}

TEST_F(MatchDisplayTest, TheBoardOpensAwayFromTheTablesCentreAndKeepsOffItsEdges) {
  services_.match_room = 0;
  PlayerRecord p{};
  p.user_id = 8;
  std::memcpy(p.name, "老王", 4);
  board_->DrawPlayerDetail(p);
  Canvas* detail = board_->GetPlayerDetailBoard();
  ASSERT_NE(detail, nullptr);
  const Rect t = board_->GetTableRect();
  const double W = detail->GameObject::GetWidth();
  ImageDesc small;
  board_->GetImageDesc(&small, "PlayerBoardSmall", 0);
  const double m = small.height;
  const int cx = (t.left + t.right) / 2, cy = (t.top + t.bottom) / 2;
  board_->PlaceDetailNearPoint(8, cx + 100, cy);
  EXPECT_DOUBLE_EQ(detail->GetX(), cx + 100 - W / 2);
  board_->PlaceDetailNearPoint(8, cx - 100, t.bottom - 10);
  EXPECT_DOUBLE_EQ(detail->GetX(), cx - 100 + W / 2);
  EXPECT_DOUBLE_EQ(detail->GetBottom(), t.bottom - m);
  board_->PlaceDetailNearPoint(8, t.left, t.top);
  EXPECT_DOUBLE_EQ(detail->GetLeft(), t.left + m);
  EXPECT_DOUBLE_EQ(detail->GetTop(), t.top + m);
}

TEST_F(MatchDisplayTest, RandomTableSeatsSeeOnlyTheirOwnDetails) {
  services_.room_type = kRoomTypeRandomTables;
  SeatTable();
  board_->ShowPlayerDetail(8, 0, 0);
  EXPECT_EQ(board_->GetPlayerDetailBoard(), nullptr);
  services_.look_on = 1;
  board_->ShowPlayerDetail(8, 0, 0);
  EXPECT_EQ(board_->GetDetailUserId(), 8);
}

// ---- The match list bar and its rows

TEST_F(MatchDisplayTest, StandingRowsTheirStylesAndTheirTexts) {
  ASSERT_NE(Bar(), nullptr);
  std::string body = RecordBytes(24).Word(4, 6).Word(8, 3).Word(12, 12).Word(20, 1).Str();
  body += Standing(8, 50, 1, 0, 0, "老王");
  body += Standing(9, 40, 2, 0, 0, "阿三");
  body += Standing(kMe, 30, 3, 0, 0, "自己");
  body += Standing(10, 20, 4, 0, 0, "小李");
  body += Standing(11, 10, 5, -4, 1, "出局但看分");
  body += Standing(12, 5, 6, -1, 1, std::string(32, 'X'));
  ASSERT_TRUE(match_.model.ApplyMatchStandings(body.data(), body.size()));
  match_.model.SortMatchStandings();
  Send(CMD_STANDINGS_CHANGED);
  std::vector<MatchListBlock*> rows;
  for (MatchListBlock* b : All<MatchListBlock>()) rows.push_back(b);
  std::sort(rows.begin(), rows.end(), [](MatchListBlock* a, MatchListBlock* b) { return a->GetID() < b->GetID(); });
  ASSERT_EQ(rows.size(), 6u);
  struct Want {
    int user, style, frame, weight;
    const char* score;
  } want[] = {{kMe, 5, 1, 700, "30"}, {8, 2, 2, 400, "50"},  {9, 1, 1, 400, "40"},
              {10, 4, 4, 400, "20"},  {11, 3, 3, 400, "10"}, {12, 4, 4, 400, "出局"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->GetUserId(), want[i].user);
    EXPECT_EQ(rows[i]->GetStyle(), want[i].style);
    EXPECT_EQ(rows[i]->GetDrawnFrame(), want[i].frame);
    EXPECT_EQ(rows[i]->GetDrawnWeight(), want[i].weight);
    EXPECT_EQ(rows[i]->GetDrawnScore(), want[i].score);
  }
  EXPECT_EQ(rows[5]->GetPlayerName(), std::string(32, 'X')) << "the name ends with its field";
  EXPECT_TRUE(Bar()->GetRankDigits()->IsShown());
  EXPECT_TRUE(Bar()->GetRestDigits()->IsShown());
  // Where the number stands (its face aligns itself to that point).
  EXPECT_DOUBLE_EQ(Bar()->GetRestDigits()->GameObject::GetX(), Bar()->GetLeft() + 185);
  Pass(500);
  EXPECT_EQ(Bar()->GetRankDigits()->GetNumber(), 3);
  EXPECT_EQ(Bar()->GetRestDigits()->GetNumber(), 12);
}

TEST_F(MatchDisplayTest, RowPressesSelectAskAndTheMenuCopiesAndCalls) {
  SeatTable();
  std::string body = RecordBytes(24).Word(4, 2).Word(12, 2).Str();
  body += Standing(kMe, 30, 1, 0, 0, "自己");
  body += Standing(8, 20, 2, 0, 0, std::string(32, 'W'));
  ASSERT_TRUE(match_.model.ApplyMatchStandings(body.data(), body.size()));
  Send(CMD_STANDINGS_CHANGED);
  MatchListView* view = Bar()->GetListView();
  std::vector<MatchListBlock*> rows = All<MatchListBlock>();
  ASSERT_EQ(rows.size(), 2u);
  MatchListBlock* other = rows[0]->GetUserId() == 8 ? rows[0] : rows[1];
  auto send = [&](uint32_t code, uintptr_t p1 = 0) {
    EngineEvent e{view->GetID(), code, p1, 0};
    view->OnEvent(&e);
  };
  send(MatchListView::kRowLeftPress, other->GetID());
  EXPECT_EQ(view->GetSelected(), other);
  EXPECT_TRUE(other->IsHighlighted());
  EXPECT_TRUE(services_.Has("201230 8"));
  EXPECT_EQ(Played("SndSelectBlock"), 1);
  send(MatchListView::kRowRightPress, other->GetID());
  EXPECT_EQ(Played("SndSelectBlock"), 1) << "the same row again plays nothing";
  EXPECT_TRUE(view->GetMenu()->IsShown());
  EXPECT_TRUE(view->GetMenuItem(1)->IsInputEnabled()) << "he sits at the own table";

  plat::SetClipboardText("old");
  send(MatchListView::kCopyName);
  EXPECT_EQ(plat::GetClipboardText(), std::optional<std::string>(std::string(32, 'W')));
  EXPECT_FALSE(view->GetMenu()->IsShown());

  send(MatchListView::kCallPlayer);
  ASSERT_EQ(users_.calls.size(), 1u);
  EXPECT_EQ(users_.calls[0], "Call 8");
  ASSERT_EQ(users_.own_call.size(), 40u);
  int32_t record[10];
  std::memcpy(record, users_.own_call.data(), sizeof record);
  EXPECT_EQ(record[0], kMe);
  EXPECT_EQ(record[4], 8);
  EXPECT_EQ(record[5], 1);

  // A player of another table: no call, the item disabled.
  body = RecordBytes(24).Word(4, 1).Word(12, 1).Str() + Standing(55, 1, 1, 0, 0, "远方");
  ASSERT_TRUE(match_.model.ApplyMatchStandings(body.data(), body.size()));
  Send(CMD_STANDINGS_CHANGED);
  EXPECT_EQ(view->GetSelected(), nullptr) << "the selection goes with the rows";
  Pass(50);
  rows = All<MatchListBlock>();
  ASSERT_EQ(rows.size(), 1u);
  send(MatchListView::kRowRightPress, rows[0]->GetID());
  EXPECT_FALSE(view->GetMenuItem(1)->IsInputEnabled());
  send(MatchListView::kCallPlayer);
  EXPECT_EQ(users_.calls.size(), 1u);
  EXPECT_TRUE(view->GetMenu()->IsShown()) << "the menu stays open";
}

TEST_F(MatchDisplayTest, TheMatchTitleShowsItsTagsAsTheHallSentThem) {
  // As mark-up the title is one tag and draws nothing.
  MatchRecord record{};
  const std::string bytes = RecordBytes(sizeof record).Text(72, "<pitch=3>").Str();
  std::memcpy(&record, bytes.data(), sizeof record);
  match_.model.SetMatchRecord(record);
  ASSERT_EQ(match_.model.GetMatchTitle(), "<pitch=3>");
  Bar()->DrawTitle();
  Canvas* title = Bar()->GetTitleCanvas();
  ASSERT_NE(title, nullptr);
  int ink = 0;
  for (int32_t y = 0; y < title->GetHeight(); ++y)
    for (int32_t x = 0; x < title->GetWidth(); ++x) ink += title->GetPixelAlpha(x, y) != 0;
  EXPECT_GT(ink, 10);
}

TEST_F(MatchDisplayTest, TheClockTitleAndRankPlaces) {
  EXPECT_EQ(MatchListBar::ClockText(3600, 0),
            "           <rgb=115,226,149>比赛进行:<rgb=198,255,10>01小时00分00秒");
  EXPECT_EQ(MatchListBar::ClockText(61, 3),
            " <rgb=115,226,149>总第<rgb=198,255,10> 03 <rgb=115,226,149>局   比赛进行:<rgb=198,255,10>00小时01分01秒");
  EXPECT_EQ(MatchListBar::TitleFontSize(250, 20), 22);
  EXPECT_EQ(MatchListBar::TitleFontSize(250, 5), 32);
  EXPECT_EQ(MatchListBar::TitleFontSize(250, 0), 32) << "an empty title divides nothing";
  EXPECT_LE(MatchListBar::TitleFontSize(20, 4), 0);

  Send(CMD_MATCH_CLOCK_START);
  Pass(3100);
  EXPECT_EQ(Bar()->GetClockSeconds(), 3);
  for (int i = 3; i < 3600; ++i) Bar()->TickClock();
  EXPECT_EQ(Bar()->GetClockSeconds(), 3600);
  EXPECT_EQ(Bar()->GetStatusShown(), MatchListBar::ClockText(3600, 0));
  Send(CMD_MATCH_CLOCK_STOP);
  Pass(5000);
  EXPECT_EQ(Bar()->GetClockSeconds(), 3600);
  // A countdown still running: nothing to resume; one that ran out resumes.
  SetSeconds(10);
  Layer()->ResumeMatchClock();
  EXPECT_EQ(Bar()->GetClockAction(), 0u);
  SetSeconds(-100, 500);
  Layer()->ResumeMatchClock();
  EXPECT_EQ(Bar()->GetClockSeconds(), 100);
  Pass(1100);
  EXPECT_EQ(Bar()->GetClockSeconds(), 101);

  std::string body = RecordBytes(24).Word(4, 1).Word(12, 12).Str() + Standing(kMe, 1, 1, -2, 1, "自己");
  ASSERT_TRUE(match_.model.ApplyMatchStandings(body.data(), body.size()));
  Send(CMD_STANDINGS_CHANGED);
  EXPECT_DOUBLE_EQ(Bar()->GetRankDigits()->GameObject::GetX(), Bar()->GetLeft() + 180);
  EXPECT_FALSE(Bar()->GetRestDigits()->IsShown());
  EXPECT_FALSE(Bar()->GetDivider()->IsShown());
}

}  // namespace
