// The table view's notices per notification (the chat lines byte for byte,
// the board marks), the exchange activity and ticket award, asking to see a
// hand without a server, and the information boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/widgets/image_number_object.h"
#include "frame/ui/board/frame_request_boxes.h"
#include "game/players/player_board_small.h"
#include "game/view/view_commands.h"
#include "table_view_notices_env.h"

namespace notices_test {
namespace {

// Expected lines as GBK bytes, written out so that they do not depend on how
// the compiler converts the sources.
const std::string kStarted = "\xD2\xD1\xBE\xAD\xBF\xAA\xCA\xBC";  // 已经开始
const std::string kDropped =
    "\xB5\xF4\xCF\xDF\xC1\xCB"
    "!";                                                              // 掉线了!
const std::string kSystem = "qp\xCF\xB5\xCD\xB3\xCD\xA8\xD6\xAA";     // qp系统通知
const std::string kAllowed = "\xD4\xCA\xD0\xED";                      // 允许
const std::string kRefused = "\xBD\xFB\xD6\xB9";                      // 禁止
const std::string kSeeCards = "\xBF\xB4\xC5\xC6";                     // 看牌
const std::string kAsk = "\xC7\xEB\xC7\xF3";                          // 请求
const std::string kShowMe = "\xB8\xF8\xCE\xD2\xBF\xB4\xC5\xC6";       // 给我看牌
const std::string kGot = "\xB9\xA7\xCF\xB2\xC4\xFA\xBB\xF1\xB5\xC3";  // 恭喜您获得
const std::string kTickets = "\xD5\xC5\xB6\xD2\xBB\xBB\xC8\xAF";      // 张兑换券

class TableNoticesTest : public NoticesTest {
 protected:
  // Four players 1001 to 1004 named P0 to P3; the user at chair 0.
  CMainGameView* Table(int look_on = 0) {
    // With look_on set the user keeps id 1001, which is also P0's, so chair 0 is then the watched
    // chair and not the user's own seat.
    SeatPlayers({{1001, "P0"}, {1002, "P1"}, {1003, "P2"}, {1004, "P3"}}, 1001, 0, look_on);
    return OpenView();
  }
};

TEST_F(TableNoticesTest, EachNotificationWritesItsLineAndMark) {
  struct Case {
    const char* name;
    // Runs once the view is open and just before the notification, so it changes a table that is
    // already seated. Null means the plain table with the user playing at chair 0.
    std::function<void(ViewGameApp&)> setup;
    uint32_t id;
    // The body as 32-bit words. The position carries the meaning: 201160 has the chair in the
    // fourth word, 211240 the user id in the first, 229570 the answering player, the asker and the
    // yes or no in the first, fifth and sixth, and 400002 the user id in the first and the ticket
    // count in the fifth.
    std::vector<int32_t> body;
    // The whole chat is compared with this list, so an empty one demands that the notification
    // writes nothing.
    std::vector<std::string> lines;
    std::function<void(CMainGameView*)> check;
  } cases[] = {
      {"another player started",
       nullptr,
       201160,
       {0, 0, 0, 2},
       {"<c=8421504> P2 " + kStarted + "\r\n"},
       [](CMainGameView* v) { EXPECT_TRUE(v->GetBoardAtSeat(v->ChairToSeat(2))->GetStatusPicture()->IsShown()); }},
      {"the own start",
       nullptr,
       201160,
       {0, 0, 0, 0},
       {},
       [](CMainGameView* v) { EXPECT_TRUE(v->GetBoardAtSeat(v->ChairToSeat(0))->GetStatusPicture()->IsShown()); }},
      {"a start of a chair outside the table", nullptr, 201160, {0, 0, 0, 4}, {}, nullptr},
      {"a start of a negative chair", nullptr, 201160, {0, 0, 0, -1}, {}, nullptr},
      {"a start in a match room",
       [](ViewGameApp& g) { g.SetMatchRoom(true); },
       201160,
       {0, 0, 0, 2},
       {},
       [](CMainGameView* v) {
         Picture* ready = v->GetBoardAtSeat(v->ChairToSeat(2))->GetStatusPicture();
         // The board may have no status picture at all until a mark is needed, so null passes as
         // well as a hidden one.
         EXPECT_TRUE(!ready || !ready->IsShown());
       }},
      {"a player dropped",
       nullptr,
       211240,
       {1003},
       {" <z=" + kSystem + "> <c=4953725>P2" + kDropped + "\r\n"},
       [](CMainGameView* v) { EXPECT_EQ(v->GetBoardAtSeat(v->ChairToSeat(2))->IsOfflineMarked(), 1); }},
      {"the user reported dropped",
       nullptr,
       211240,
       {1001},
       {},
       [](CMainGameView* v) { EXPECT_EQ(v->GetBoardAtSeat(v->ChairToSeat(0))->IsOfflineMarked(), 0); }},
      {"a looker-on sees the player drop",
       [](ViewGameApp& g) { g.SetOwnPlayer(1001, 0, 1); },
       211240,
       {1001},
       {" <z=" + kSystem + "> <c=4953725>P0" + kDropped + "\r\n"},
       [](CMainGameView* v) { EXPECT_EQ(v->GetBoardAtSeat(v->ChairToSeat(0))->IsOfflineMarked(), 1); }},
      {"somebody not at the table dropped", nullptr, 211240, {999}, {}, nullptr},
      {"a see-cards request allowed",
       nullptr,
       229570,
       {1002, 0, 3, 1, 1003, 1},
       {" <c=2906200>P1" + kAllowed + "P2" + kSeeCards + " \r\n"},
       nullptr},
      {"a see-cards request refused",
       nullptr,
       229570,
       {1002, 0, 3, 1, 1003, 0},
       {" <c=2906200>P1" + kRefused + "P2" + kSeeCards + " \r\n"},
       nullptr},
      {"tickets for the user",
       nullptr,
       400002,
       {1001, 0, 0, 0, 3},
       {" <z=" + kSystem + "> " + kGot + "<c=255> 3 <>" + kTickets + " \r\n"},
       [](CMainGameView* v) {
         // The award's first stage shows the first animation.
         EXPECT_FALSE(v->GetTicketPicture(2)->IsShown());
         // The count is set as soon as the notification is handled, before the clock moves,
         // although the number itself only appears with the second stage.
         EXPECT_EQ(v->GetTicketNumber()->GetNumber(), 3);
       }},
      {"tickets for another user",
       nullptr,
       400002,
       {1002, 0, 0, 0, 3},
       {},
       [](CMainGameView* v) { EXPECT_EQ(v->GetTicketNumber()->GetNumber(), 0); }},
      {"a name that holds mark-up",
       [](ViewGameApp& g) {
         // Mark-up in a name has to reach the chat as plain text: each < and > gets a # in front,
         // while a # already in the name is not doubled. So <c=255># becomes #<c=255#>#.
         std::snprintf(g.FindPlayer(1003)->name, 32,
                       "<c=255>#"
                       "\xE0\xC5\xB9\xFE");  // #嗯哈
       },
       201160,
       {0, 0, 0, 2},
       {"<c=8421504> #<c=255#>#\xE0\xC5\xB9\xFE " + kStarted + "\r\n"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest has already run SetUp before the body and runs TearDown after it, so tearing down
    // first keeps the two in pairs, the log's start and stop included. The second call replaces
    // game_, so the view and any pointer into the application must be fetched again afterwards.
    TearDown();
    SetUp();
    CMainGameView* view = Table();
    ASSERT_NE(view, nullptr);
    // Must follow Table(): the mark-up case writes into the record of player 1003, which exists
    // only once the players are seated.
    if (c.setup) c.setup(*game_);
    Dispatch(c.id, c.body);
    EXPECT_EQ(Lines(), c.lines);
    if (c.check) c.check(view);
  }
}

TEST_F(TableNoticesTest, TheTicketAwardPlaysItsStagesInTurn) {
  CMainGameView* view = Table();
  Dispatch(400002, {1001, 0, 0, 0, 5});
  Picture* a = view->GetTicketPicture(1);
  Picture* b = view->GetTicketPicture(2);
  Picture* c = view->GetTicketPicture(3);
  ASSERT_TRUE(a && b && c);
  std::vector<std::string> seen;
  // Samples which pictures show every 10 ms and keeps a state only when it differs from the last.
  // The first sample is taken before any time passes, hence the leading "----". If a stage never
  // comes, the loop gives up after 3000 ms and the comparison fails instead of hanging.
  for (int t = 0; t < 3000 && seen.size() < 5; t += 10) {
    std::string state = std::string(a->IsShown() ? "1" : "-") + (b->IsShown() ? "2" : "-") +
                        (c->IsShown() ? "3" : "-") + (view->GetTicketNumber()->IsShown() ? "n" : "-");
    if (seen.empty() || seen.back() != state) seen.push_back(state);
    Run(10);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"----", "1---", "-2-n", "--3-", "----"}));
}

TEST_F(TableNoticesTest, AnExchangeActivityShowsItsButtonOnlyForAPositiveId) {
  CMainGameView* view = Table();
  ASSERT_NE(view->GetExchangeButton(), nullptr);
  Dispatch(400001, {0, 0, 0, 0, 0});
  EXPECT_EQ(view->GetExchangeActId(), -1);
  EXPECT_FALSE(view->GetExchangeButton()->IsShown());
  // A negative id must be dropped like 0 and not stored, so the id stays at -1, the value for no
  // activity.
  Dispatch(400001, {0, 0, 0, 0, -4});
  EXPECT_EQ(view->GetExchangeActId(), -1);
  Dispatch(400001, {0, 0, 0, 0, 17});
  EXPECT_EQ(view->GetExchangeActId(), 17);
  EXPECT_TRUE(view->GetExchangeButton()->IsShown());
}

TEST_F(TableNoticesTest, AskingToSeeCardsOnlyForALookerOnDuringAGame) {
  CMainGameView* view = Table(1);
  Button* ask = view->GetAskCardViewButton();
  ASSERT_NE(ask, nullptr);
  // Sends the command straight to the view and not through the button, so the silence below comes
  // from the view's own checks and not from a disabled button.
  auto press = [&] {
    EngineEvent e{view->GetID(), CMD_ASK_CARD_VIEW, 0, 0};
    view->OnEvent(&e);
  };
  press();  // between games
  EXPECT_TRUE(Lines().empty());
  // From here one condition at a time stands in the way: a game is on but the tables are random,
  // then the room is right but the user is a player. Only the last press meets them all.
  game_->game_info().SetStateWord(1);
  HallCommandLine line = game_->GetHallCommandLine();
  line.room_type = kRoomTypeRandomTables;
  game_->SetHallCommandLine(line);
  press();  // tables given at random
  EXPECT_TRUE(Lines().empty());
  line.room_type = 0;
  game_->SetHallCommandLine(line);
  game_->SetOwnPlayer(1001, 0, 0);
  press();  // a player
  EXPECT_TRUE(Lines().empty());

  game_->SetOwnPlayer(1001, 0, 1);
  press();
  ASSERT_EQ(Lines(), std::vector<std::string>{" <c=2906200>" + kAsk + "P0" + kShowMe + "\r\n"});
  EXPECT_FALSE(ask->IsInputEnabled());
  // The two runs straddle the limit: still off at 14900 ms, on again by 15100 ms.
  Run(14900);
  EXPECT_FALSE(ask->IsInputEnabled()) << "once in fifteen seconds";
  Run(200);
  EXPECT_TRUE(ask->IsInputEnabled());
}

TEST_F(TableNoticesTest, ARefusalTurnsTheShownHandDownOnlyForTheAsker) {
  // The user watches chair 1 and has seen its hand.
  SeatPlayers({{1001, "P0"}, {1002, "P1"}, {1003, "P2"}, {1004, "P3"}}, 1009, 1, 1);
  CMainGameView* view = OpenView();
  // A full hand of 27 cards, face up and with ids from 0, so that both the turning down and the
  // reset of the id to -1 can be seen afterwards.
  std::vector<CCardViewBase*> hand;
  for (int i = 0; i < 27; ++i) {
    CCardViewBase* card = view->GetCardView(i);
    card->owner_chair = 1;
    card->state = CARD_HAND;
    card->card_id = i;
    card->face_up = 1;
    hand.push_back(card);
  }
  // The refusal below has something to turn down only if the view itself takes the watched hand as
  // shown.
  ASSERT_EQ(view->IsWatchedHandShown(), 1);
  Dispatch(229570, {1002, 0, 3, 1, 1010, 0});  // another looker-on was refused
  EXPECT_EQ(hand[0]->face_up, 1);
  Dispatch(229570, {1002, 0, 3, 1, 1009, 1});  // allowed
  EXPECT_EQ(hand[0]->face_up, 1);
  Dispatch(229570, {1002, 0, 3, 1, 1009, 0});
  for (CCardViewBase* card : hand) {
    EXPECT_EQ(card->face_up, 0);
    EXPECT_EQ(card->card_id, -1);
  }
  // Each of the three answers writes its chat line, including the one to another looker-on; only
  // the cards depend on who asked.
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(TableNoticesTest, ARequestOpensTheBoxUnlessTheSettingRefusesIt) {
  CMainGameView* view = Table();
  AddLooker(1020, "<c=255>kibitz", 0);
  // The asker is known here, so the setting alone keeps the box away; the next request has the
  // setting off and fails only because nobody has id 1077.
  game_->settings().reject_card_view = 1;
  Dispatch(229550, {1020});
  EXPECT_EQ(view->GetSeeCardsBoxId(), 0u);
  game_->settings().reject_card_view = 0;
  Dispatch(229550, {1077});  // nobody known
  EXPECT_EQ(view->GetSeeCardsBoxId(), 0u);
  Dispatch(229550, {1020});
  auto* box = view->FindObjectAs<CardViewRequestBox>(view->GetSeeCardsBoxId());
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsShown());
  EXPECT_GE(box->GetZ(), 90000);

  // The box's answer comes back as the command; the user's own chat line at once.
  EngineEvent agree{view->GetID(), CMD_SEE_CARDS_ANSWER, 1020, 1};
  // The event carries the asker's id and 1 for yes. The application has no connection in this
  // test, so the line cannot be waiting for a server's reply.
  view->OnEvent(&agree);
  EXPECT_EQ(Lines(), std::vector<std::string>{" <c=2906200>P0" + kAllowed + "#<c=255#>kibitz" + kSeeCards + " \r\n"});
}

// ---- Information boxes

class InfoBoxTest : public TableNoticesTest {
 protected:
  // Null when there is no box yet or it is not a canvas, so callers check it before reading
  // pixels.
  Canvas* Box(CMainGameView* view) { return dynamic_cast<Canvas*>(view->GetInfoBox()); }
  // A table result: the rule and its description in the head, the user's record first.
  void MatchResult(const char* rule, const char* text, bool with_user) {
    // One block as it would arrive: the head, then a single record, matching the result_count of
    // 1.
    std::vector<uint8_t> body(sizeof(TableHead) + sizeof(ResultRecord), 0);
    TableHead head{};
    head.table_number = 3;
    head.result_count = 1;
    // The rule has the 16 bytes from 144 up to the text at 160. Only the characters are copied;
    // the zeroed head supplies the terminator, so a rule may be at most 15 bytes long.
    std::memcpy(reinterpret_cast<char*>(&head) + 144, rule, std::strlen(rule));
    std::memcpy(reinterpret_cast<char*>(&head) + 160, text, std::strlen(text));
    ResultRecord r{};
    // Nobody at this table has id 4444, so the result is accepted but holds no record of the user.
    r.user_id = with_user ? 1001 : 4444;
    std::memcpy(body.data(), &head, sizeof(head));
    std::memcpy(body.data() + sizeof(head), &r, sizeof(r));
    ASSERT_EQ(game_->ApplyTableResult(body.data(), body.size()), 1);
  }
  // Pixels of the canvas that are not the colour key, in the rows [top, bottom).
  int Drawn(Canvas* c, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < c->GetWidth(); ++x) n += c->GetPixelAlpha(x, y) != 0;
    return n;
  }
  // Pixels in the rows [top, bottom) that differ from `before`, taken of the same canvas.
  int Changed(Canvas* c, const std::vector<uint32_t>& before, int top, int bottom) {
    // The snapshot must come from Pixels() at the canvas's present width, since pixel (x, y) is
    // looked up at y * width + x; after a change of size the index would hit other pixels or run
    // past the end.
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < c->GetWidth(); ++x) n += c->GetPixel(x, y) != before[size_t(y) * c->GetWidth() + x];
    return n;
  }
  std::vector<uint32_t> Pixels(Canvas* c) {
    std::vector<uint32_t> out;
    for (int y = 0; y < c->GetHeight(); ++y)
      for (int x = 0; x < c->GetWidth(); ++x) out.push_back(c->GetPixel(x, y));
    return out;
  }
  // Head words of the game data's table state.
  void SetStateWord(size_t index, int32_t v) {
    // The index counts 4-byte words from the start of the state: word 10, the base score, lies at
    // byte 40 and word 8, the round's game, at byte 32.
    std::memcpy(reinterpret_cast<uint8_t*>(game_->game_info().GetState()) + 4 * index, &v, 4);
  }
  void SetBaseScore(int32_t v) { SetStateWord(10, v); }
  void SetRoundGame(int32_t v) { SetStateWord(8, v); }
};

TEST_F(InfoBoxTest, TheGameBoxShowsTheBaseScoreAndFadesInEvenInReplays) {
  CMainGameView* view = Table();
  game_->SetReplayMode(1);
  SetBaseScore(-25);
  view->ShowGameInfoBox();
  Canvas* box = Box(view);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetWidth(), 143);
  EXPECT_EQ(box->GetHeight(), 66);
  EXPECT_TRUE(box->IsShown());
  // Shown but still fully transparent: the fade starts at 0 and has reached 1 within the 400 ms
  // run below.
  EXPECT_EQ(box->GetAlpha(), 0.0);
  EXPECT_EQ(box->GetLeft(), 10);
  EXPECT_EQ(box->GetTop(), 10);
  Run(400);
  EXPECT_NEAR(box->GetAlpha(), 1.0, 1e-9);
  EXPECT_GT(Drawn(box, 10, 30), 0);
  EXPECT_EQ(Drawn(box, 40, 66), 0) << "the game's box has no background and no card corner";
}

TEST_F(InfoBoxTest, TheCardLayersBoxAppearsAtOnceInAReplay) {
  CMainGameView* view = Table();
  game_->SetReplayMode(1);
  // The qualified name bypasses the virtual call, so the card layer's own box is drawn and not the
  // game's.
  view->CCardGameView::ShowGameInfoBox();
  Canvas* box = Box(view);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(box->GetAlpha(), 1.0);
  EXPECT_GT(Drawn(box, 40, box->GetHeight()), 0) << "the card corner";
}

TEST_F(InfoBoxTest, TheMatchBoxNeedsTheUsersResultAndKeepsItsSize) {
  CMainGameView* view = Table();
  game_->SetMatchRoom(true);
  MatchResult("\xB6\xA8\xBE\xD6\xCC\xD4\xCC\xAD", "rule text", false);  // 定局淘汰
  view->ShowMatchInfoBox();
  Canvas* box = Box(view);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsShown()) << "no result record of the user";
  // The box is built but hidden at this point, so these pixels serve as the bare background for
  // the comparisons below.
  const std::vector<uint32_t> background = Pixels(box);

  MatchResult("\xB6\xA8\xBE\xD6\xCC\xD4\xCC\xAD", "rule text", true);
  SetRoundGame(2);
  view->ShowMatchInfoBox();
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(box->GetLeft(), 0);
  EXPECT_EQ(box->GetTop(), 0);
  const int32_t w = box->GetWidth(), h = box->GetHeight();
  ImageDesc back{};
  view->GetImageDesc(&back, "比赛信息框", 0);
  EXPECT_EQ(w, back.width);
  EXPECT_EQ(h, back.height);

  // The title line is there for the elimination rule; another rule draws
  // none and its lines start 10 pixels higher.
  EXPECT_GT(Changed(box, background, 15, 30), 0);
  EXPECT_GT(Changed(box, background, 40, 52), 0);
  MatchResult("\xB1\xC8\xB7\xD6", "rule text", true);  // 比分
  view->ShowMatchInfoBox();
  // No difference from the background also shows that the redraw wiped the title left by the
  // elimination rule.
  EXPECT_EQ(Changed(box, background, 15, 30), 0);
  EXPECT_GT(Changed(box, background, 30, 40), 0);

  // The start of the throwing phase draws the game's box on the same canvas.
  view->ShowGameInfoBox();
  // The canvas made for the match keeps its own size here, where the game's box opened first
  // measures 143 by 66.
  EXPECT_EQ(Box(view), box);
  EXPECT_EQ(box->GetWidth(), w);
  EXPECT_EQ(box->GetHeight(), h);
}

}  // namespace
}  // namespace notices_test
