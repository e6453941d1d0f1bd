// The game's notification handlers driving the real table view in the
// engine: a game start's record taken by the game data and dealt, the turn
// moved by the server and a relayed game message, as they arrive from the
// connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/widgets/image_number_object.h"
#include "game/app/card_game_notify.h"
#include "game/view/view_commands.h"
#include "rules/play_types.h"
#include "rules/table_records.h"
#include "table_view_notices_env.h"

namespace {

using notices_test::NoticesTest;

class TableViewNotifyTest : public NoticesTest {
 protected:
  // Four players, the user 1001 at chair 0.
  void SetUp() override {
    NoticesTest::SetUp();
    SeatPlayers({{1001, "P0"}, {1002, "P1"}, {1003, "P2"}, {1004, "P3"}}, 1001, 0, 0);
  }
};

// The first game of a table, with its first card among the start chair's of the first round.
CardStartInfo FirstGame(int32_t start_chair) {
  CardStartInfo start{};
  start.gameNumber = 1;
  start.stakeA = 2;
  start.startChair = start_chair;
  start.currentChair = 1;
  start.tableState = 1;
  start.turnSeconds = 40;
  start.ownHandCount = 27;
  start.startCardPosition = 1;  // chair 1's card of the first round
  for (int i = 0; i < 27; ++i) start.ownHand[i] = 2 * i;
  return start;
}

TEST_F(TableViewNotifyTest, AGameStartIsDealtAndTheTurnsFollowTheServer) {
  CMainGameView* view = OpenView();
  ASSERT_NE(view, nullptr);

  const CardStartInfo start = FirstGame(1);
  Dispatch(211040, &start, sizeof(start));
  EXPECT_EQ(view->IsDealing(), 1);
  ASSERT_EQ(game_->chat.lines.size(), 1u);
  EXPECT_NE(game_->chat.lines[0].find("【第1局】基础分：<c=255>2<>分"), std::string::npos);

  CGameInfoBase* info = game_->GetGameInfo();
  ASSERT_TRUE(RunUntil([&] { return (info->GetStateWord() & 0x101) == 0x101; }, 60 * 27 + 1200));
  ASSERT_EQ(game_->chat.lines.size(), 2u);
  EXPECT_EQ(game_->chat.lines[1], "<c=16711680>P1<>第一个摸到<z=牌角,27>先出\r\n");
  for (int r = 0; r < 27; ++r) {
    CCardViewBase* own = view->GetCardView(4 * r);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->owner_chair, 0);
    EXPECT_EQ(own->face_up, 1);
    EXPECT_EQ(own->card_id, 2 * r);
    EXPECT_EQ(view->GetCardView(4 * r + 1)->face_up, 0);
  }
  EXPECT_EQ(view->GetClock()->GetNumber(), 40);

  // The server moves the turn on after chair 1 (to the chair before it in turn order).
  const int32_t next[2] = {0, 1};
  ASSERT_TRUE(RunUntil([&] { return view->GetClock()->GetNumber() == 39; }, 1100));
  Dispatch(221165, next, sizeof(next));
  EXPECT_EQ(view->GetClock()->GetNumber(), 40);

  // A relayed auto-play message for another chair leaves the user's own
  // auto-play alone; one that claims the own chair from someone else is
  // dropped; the user's own switches it on.
  auto message = [](int32_t sender, int32_t id, int32_t chair) {
    std::vector<int32_t> words = {7, sender, id, 0, 4, chair};
    return words;
  };
  const std::vector<int32_t> other = message(1003, 19840329, 2);
  Dispatch(229500, other.data(), other.size() * 4);
  EXPECT_EQ(view->IsAutoPlay(), 0);
  const std::vector<int32_t> forged = message(1003, 19840329, 0);
  Dispatch(229500, forged.data(), forged.size() * 4);
  EXPECT_EQ(view->IsAutoPlay(), 0);
  const std::vector<int32_t> own = message(1001, 19840329, 0);
  Dispatch(229500, own.data(), own.size() * 4);
  EXPECT_EQ(view->IsAutoPlay(), 1);
}

TEST_F(TableViewNotifyTest, AFirstCardOfAChairOutsideTheTableIsNeitherMarkedNorAnnounced) {
  CMainGameView* view = OpenView();
  ASSERT_NE(view, nullptr);
  for (const int32_t bad : {4, -1}) {
    SCOPED_TRACE(bad);
    game_->chat.lines.clear();
    const CardStartInfo start = FirstGame(bad);
    Dispatch(211040, &start, sizeof(start));
    bool marked = false;
    CGameInfoBase* info = game_->GetGameInfo();
    ASSERT_TRUE(RunUntil(
        [&] {
          CCardViewBase* mark = view->GetSingleCardView();
          marked = marked || (mark && mark->state == CARD_TABLE);
          return (info->GetStateWord() & 0x101) == 0x101;
        },
        60 * 27 + 1200));
    EXPECT_FALSE(marked);
    ASSERT_EQ(game_->chat.lines.size(), 1u) << "the base score line alone";
  }
}

TEST_F(TableViewNotifyTest, TheServersGameEndShowsTheScoresAndTheResultBoxAndKeepsTheSortMode) {
  CMainGameView* view = OpenView();
  game_->SetGamePlaying();
  game_->settings().sort_type = 4;
  CardPlayInfo end{};
  end.chairCount = 4;
  end.scoreChange[0] = 12;
  end.scoreChange[1] = -12;
  for (auto& hand : end.handLeft)
    for (int32_t& id : hand) id = -1;
  // Only the part of the record that arrived counts; the rest stays zero.
  Dispatch(211080, &end, sizeof(end));
  EXPECT_EQ(game_->IsGamePlaying(), 0);
  EXPECT_EQ(game_->settings().sort_type, view->GetSortMode());
  ASSERT_EQ(game_->chat.lines.size(), 6u);
  EXPECT_EQ(game_->chat.lines[0], " <c=0><size=14>===本局得分===\r\n");
  EXPECT_EQ(game_->chat.lines[1], " <c=255>[P0]" + std::string(17, ' ') + "<c=255>+12分\r\n");
  EXPECT_EQ(game_->chat.lines[2], " <c=2302755>[P1]" + std::string(17, ' ') + "<c=2302755>-12分\r\n");
  ASSERT_NE(view->GetResultBox(), nullptr);
  EXPECT_TRUE(view->GetResultBox()->IsShown());
}

TEST_F(TableViewNotifyTest, ATrickClosedForAChairOutsideTheTableCreditsNobody) {
  CMainGameView* view = OpenView();
  ASSERT_NE(view, nullptr);
  CardTableState* state = game_->game_info().GetState();
  auto play_five = [&] {
    ThrowRecord play{};
    play.chair = 1;
    play.nextChair = 0;
    play.play.type = kPlaySingle;
    play.play.count = 1;
    for (int32_t& id : play.play.ids) id = -1;
    play.play.ids[0] = 3;  // a five: 5 points
    Dispatch(221170, &play, sizeof(play));
    ASSERT_EQ(state->trickPoints, 5);
  };
  auto close_trick = [&](int32_t winner) {
    PassRecord pass{};
    pass.chair = 0;
    pass.nextChair = 3;
    pass.trickEnded = 1;
    pass.trickWinner = winner;
    Dispatch(223100, &pass, sizeof(pass));
  };
  for (const int32_t bad : {4, -1, 99}) {
    SCOPED_TRACE(bad);
    play_five();
    close_trick(bad);
    EXPECT_EQ(state->trickPoints, 0) << "the trick's points leave the table";
    for (int c = 0; c < 4; ++c) EXPECT_EQ(state->time[c].pointsWon, 0) << c;
    EXPECT_EQ(state->start.wonPointCount, 0);
    GameObject* gain = view->GetScoreGainCanvas();
    EXPECT_TRUE(!gain || !gain->IsShown()) << "no gain shown over no seat";
  }
  // The same trick closed for chair 2 goes to chair 2.
  play_five();
  close_trick(2);
  EXPECT_EQ(state->trickPoints, 0);
  EXPECT_EQ(state->time[2].pointsWon, 5);
  EXPECT_EQ(state->start.wonPointCount, 1);
  ASSERT_NE(view->GetScoreGainCanvas(), nullptr);
  EXPECT_TRUE(view->GetScoreGainCanvas()->IsShown());
}

}  // namespace
