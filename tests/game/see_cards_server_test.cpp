// Asking to see a hand, both ways, against the local server: the table view
// of a looker-on asks and the player answers, or the table view of the player
// answers a looker-on; requests go out on the view's own connection and what
// the server sends back goes through the game's notification handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "frame/ui/board/frame_request_boxes.h"
#include "game/app/game_connect.h"
#include "game/cards/card_view_base.h"
#include "game/players/player_board_small.h"
#include "game/view/view_commands.h"
#include "net/qrx_socket.h"
#include "table_view_notices_env.h"
#include "tests/tools/game_client.h"

namespace notices_test {
namespace {

using server_test::kRoom;
using server_test::Player;
using server_test::Word;
using server_test::Words;

constexpr int kWait = 20000;
constexpr int32_t kPlayer = 721, kLooker = 722;
const std::string kAllowed = "\xD4\xCA\xD0\xED";   // 允许
const std::string kRefused = "\xBD\xFB\xD6\xB9";   // 禁止
const std::string kSeeCards = "\xBF\xB4\xC5\xC6";  // 看牌

// The entry record of a room that sends the own player record: identity, then the 136-byte record.
std::string EnterBody(int32_t user, int table, int chair, int looker, const char* name) {
  std::string body = Words({user, 0, 7, kRoom, table, chair}, 108);
  std::memcpy(&body[56], &looker, 4);
  std::string wire = Words({user, 0, 0, table, chair}, 136);
  std::memcpy(&wire[36], name, std::strlen(name));
  const int32_t silver = 1000, score = 100;
  std::memcpy(&wire[84], &silver, 4);
  std::memcpy(&wire[92], &score, 4);
  return body + wire;
}

class SeeCardsServerTest : public NoticesTest {
 protected:
  void SetUp() override {
    NoticesTest::SetUp();
    server_ = std::make_unique<server_test::ServerProcess>(ServerIni());
  }
  virtual std::string ServerIni() { return ""; }
  void TearDown() override {
    if (connect_) connect_->Disconnect();
    if (game_) game_->connect = nullptr;
    connect_.reset();
    NoticesTest::TearDown();
  }
  // The view's application seated as the server will seat it: the player at
  // chair 0 of table 0, the looker-on known from the hall.
  CMainGameView* Table(int32_t me, int look_on) {
    SeatPlayers({{kPlayer, "A0"}, {9001, "R1"}, {9002, "R2"}, {9003, "R3"}}, me, 0, look_on, 0);
    AddLooker(kLooker, "<K>", 0);
    return OpenView();
  }
  void ConnectView(int32_t user, int looker) {
    connect_ = std::make_unique<QrxConnection<CGameConnect>>(server_->secrets());
    connect_->SetThreadId(inbox_.thread());
    connect_->SelectChannelKey();
    int proxy_failed = -1;
    ASSERT_EQ(connect_->ConnectServer("", "127.0.0.1", server_->port(), &proxy_failed), 1);
    game_->connect = connect_.get();
    const conn_test::Outcome o =
        conn_test::Request(*connect_, 200110, EnterBody(user, 0, 0, looker, looker ? "K" : "A0"), 1, 10000);
    ASSERT_EQ(o.reply_id, 210200u);
  }
  // What the server sent the view's connection, handed to the game's
  // handler in order: the game's start and the see-cards exchange.
  void Deliver() {
    for (; seen_ < inbox_.got.size(); ++seen_) {
      const conn_test::Received r = inbox_.got[seen_];
      if (!connect_ || r.connection_id != connect_->GetConnectionId()) continue;
      heard_.push_back(r.id);
      if (r.id == 211040 || r.id == 211200 || r.id == 229550 || r.id == 229570 || r.id == 229580)
        Dispatch(r.id, r.body.data(), r.body.size());
    }
  }
  bool Until(const std::function<bool()>& done) {
    return inbox_.Pump(
        [&] {
          Deliver();
          return done();
        },
        kWait);
  }
  // A round trip on the view's connection: whatever the server wrote to it
  // before has reached the handler when it returns.
  void SyncView() {
    ASSERT_EQ(conn_test::Request(*connect_, 201001, "", 1, kWait).reply_id, 10u);
    inbox_.Pump([] { return false; }, 0);
    Deliver();
  }
  int Heard(uint32_t id) { return static_cast<int>(std::count(heard_.begin(), heard_.end(), id)); }
  bool Playing() { return game_->game_info().IsPlaying() != 0; }
  void Press(CMainGameView* view, uint32_t code, uintptr_t a = 0, uintptr_t b = 0) {
    EngineEvent e{view->GetID(), code, a, b};
    view->OnEvent(&e);
  }

  std::unique_ptr<server_test::ServerProcess> server_;
  conn_test::Inbox inbox_;
  std::unique_ptr<QrxConnection<CGameConnect>> connect_;
  size_t seen_ = 0;
  std::vector<uint32_t> heard_;
};

TEST_F(SeeCardsServerTest, ALookerOnAsksIsRefusedAndAsksAgainAfterFifteenSeconds) {
  Player a(*server_, inbox_, kPlayer);
  ASSERT_EQ(a.Enter(0, 0).reply_id, 210200u);
  CMainGameView* view = Table(kLooker, 1);
  ConnectView(kLooker, 1);
  a.Ready();
  ASSERT_TRUE(Until([&] {
    a.Take();
    return Playing() && a.start;
  }));
  Button* ask = view->GetAskCardViewButton();
  ASSERT_NE(ask, nullptr);

  Press(view, CMD_ASK_CARD_VIEW);
  EXPECT_FALSE(ask->IsInputEnabled());
  ASSERT_TRUE(a.Until([&] { return a.Count(229550) == 1; }, kWait));
  EXPECT_EQ(Word(a.Last(229550)->body, 0), kLooker);

  // The hand the looker-on had been shown goes face down on a refusal.
  for (int i = 0; i < 27; ++i) {
    CCardViewBase* card = view->GetCardView(4 * i);
    card->owner_chair = 0;
    card->state = CARD_HAND;
    card->card_id = a.hand[size_t(i)];
    card->face_up = 1;
  }
  a.Ask(229560, Words({kPlayer, kRoom, 0, 0, kLooker, 0}, 40), 0);
  ASSERT_TRUE(Until([&] { return Heard(229570) == 1; }));
  EXPECT_EQ(Lines().back(), " <c=2906200>A0" + kRefused + "#<K#>" + kSeeCards + " \r\n");
  EXPECT_EQ(view->GetCardView(0)->face_up, 0);
  EXPECT_EQ(view->GetCardView(0)->card_id, -1);
  SyncView();
  EXPECT_EQ(Heard(229580), 0);

  Run(CCardGameView::kAskAgainMs + 100);
  EXPECT_TRUE(ask->IsInputEnabled());
  Press(view, CMD_ASK_CARD_VIEW);
  ASSERT_TRUE(a.Until([&] { return a.Count(229550) == 2; }, kWait));
  a.Ask(229560, Words({kPlayer, kRoom, 0, 0, kLooker, 1}, 40), 0);
  ASSERT_TRUE(Until([&] { return Heard(229570) == 2 && Heard(229580) == 1; }));
  EXPECT_EQ(Lines().back(), " <c=2906200>A0" + kAllowed + "#<K#>" + kSeeCards + " \r\n");
  EXPECT_FALSE(ask->IsShown()) << "the hand is shown: nothing left to ask";
}

TEST_F(SeeCardsServerTest, ThePlayerRefusesThenAllowsAndTheLookerOnIsShownTheHand) {
  CMainGameView* view = Table(kPlayer, 0);
  ConnectView(kPlayer, 0);
  Player looker(*server_, inbox_, kLooker);
  ASSERT_EQ(looker.Enter(0, 0, 1).reply_id, 210200u);
  conn_test::Request(*connect_, 201160, Words({kPlayer, kRoom, 0, 0}, 32), 0, 0);
  ASSERT_TRUE(Until([&] { return Playing() && looker.Count(211040) == 1; }));

  looker.Ask(229550, looker.Seat(), 0);
  ASSERT_TRUE(Until([&] { return view->GetSeeCardsBoxId() != 0; }));
  const uint32_t first_box = view->GetSeeCardsBoxId();
  EXPECT_NE(view->FindObjectAs<CardViewRequestBox>(first_box), nullptr);
  // The box's refuse button raises this; the user's own line comes at once.
  Press(view, CMD_SEE_CARDS_ANSWER, kLooker, 0);
  EXPECT_EQ(Lines().back(), " <c=2906200>A0" + kRefused + "#<K#>" + kSeeCards + " \r\n");
  ASSERT_TRUE(looker.Until([&] { return looker.Count(229570) == 1; }, kWait));
  EXPECT_EQ(Word(looker.Last(229570)->body, 0), kPlayer);
  EXPECT_EQ(Word(looker.Last(229570)->body, 4), kLooker);
  EXPECT_EQ(Word(looker.Last(229570)->body, 5), 0);
  looker.Sync();
  EXPECT_EQ(looker.Count(229580), 0);
  SyncView();
  EXPECT_EQ(Heard(229570), 0) << "the server tells the others";

  // With the setting on, a request opens no box.
  game_->settings().reject_card_view = 1;
  looker.Ask(229550, looker.Seat(), 0);
  ASSERT_TRUE(Until([&] { return Heard(229550) == 2; }));
  EXPECT_EQ(view->GetSeeCardsBoxId(), first_box);
  game_->settings().reject_card_view = 0;

  looker.Ask(229550, looker.Seat(), 0);
  ASSERT_TRUE(Until([&] { return view->GetSeeCardsBoxId() != first_box; }));
  Press(view, CMD_SEE_CARDS_ANSWER, kLooker, 1);
  EXPECT_EQ(Lines().back(), " <c=2906200>A0" + kAllowed + "#<K#>" + kSeeCards + " \r\n");
  ASSERT_TRUE(looker.Until([&] { return looker.Count(229570) == 2 && looker.Count(229580) == 1; }, kWait));
  EXPECT_EQ(Word(looker.Last(229570)->body, 5), 1);
  const std::string& shown = looker.Last(229580)->body;
  EXPECT_EQ(Word(shown, 1), 0);
  const CardStartInfo& start = game_->game_info().GetState()->start;
  ASSERT_EQ(Word(shown, 2), start.ownHandCount);
  std::vector<int32_t> ids, held(start.ownHand, start.ownHand + start.ownHandCount);
  for (int i = 0; i < start.ownHandCount; ++i) ids.push_back(Word(shown, 3 + size_t(i)));
  std::sort(ids.begin(), ids.end());
  std::sort(held.begin(), held.end());
  EXPECT_EQ(ids, held);
}

class ChatBubbleServerTest : public SeeCardsServerTest {
 protected:
  std::string ServerIni() override { return "[robots]\nJoinMs=0\nMoveMs=0\nDealMs=0\n[chat]\nBubbles=1\n"; }
};

TEST_F(ChatBubbleServerTest, APlayersChatComesAsABubbleWithItsMarkupShownAsText) {
  CMainGameView* view = Table(kPlayer, 0);
  ConnectView(kPlayer, 0);
  Player b(*server_, inbox_, 9001);  // the model's player at chair 1
  ASSERT_EQ(b.Enter(0, 1).reply_id, 210200u);
  const std::string said = "<c=255>#\xCE\xA2\xD0\xA6!";  // #微笑
  std::string chat = b.Seat().substr(0, 16) + std::string(32, '\0') + said;
  chat.resize(128, '\0');
  b.Ask(201211, chat, 0);
  ASSERT_TRUE(Until([&] { return Heard(211200) == 1; }));
  EXPECT_EQ(Heard(201210), 0) << "a seated player's chat comes once, as the notice";
  const conn_test::Received* notice = nullptr;
  for (const conn_test::Received& r : inbox_.got)
    if (r.id == 211200 && r.connection_id == connect_->GetConnectionId()) notice = &r;
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(Word(notice->body, 0), 9001);
  EXPECT_EQ(Word(notice->body, 2), 8);
  EXPECT_EQ(std::string(notice->body.c_str() + 36), "<c=4210752>" + said + "\r\n");

  PlayerBoardSmall* board = view->GetGameBoardAtSeat(view->ChairToSeat(1));
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->GetBubble()->IsShown());
  ASSERT_EQ(board->GetEmoticons().size(), 1u);
  // "<c=255>" is seven characters of text before the emoticon.
  EXPECT_EQ(board->GetEmoticons()[0]->GetX(), static_cast<int32_t>(board->GetBubbleText()->GetLeft() + 7 * 8 + 24));
}

}  // namespace
}  // namespace notices_test
