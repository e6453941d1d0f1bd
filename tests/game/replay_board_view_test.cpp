// The table view's replay board with the default skin: made hidden when the
// room records, filled by the view's record hook and saved under the hall's
// folder; made shown in replay mode, where it plays the saved file back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/progress_bar_object.h"
#include "frame/core/replay/replay_board_a.h"
#include "frame/core/replay/replay_board_b.h"
#include "game/app/game_app.h"
#include "game/cards/game_card_view.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/text/text_codec.h"
#include "tests/game/table_view_test_env.h"

namespace {

class ReplayViewTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    saved_system_ = plat::SystemFolder();
    plat::SetSystemFolder(system_.path() + "/");
    hall_ = hall_dir_.path() + "/";
    ASSERT_TRUE(plat::WritePrivateProfileString("SYSTEM", "ExePath", (hall_ + "QPHall.exe").c_str(),
                                                plat::JoinPath(plat::SystemFolder(), "hkmr.ini")));
  }
  void TearDown() override {
    plat::SetSystemFolder(saved_system_);
    TableViewTest::TearDown();
  }

  TempDir system_, hall_dir_;
  // Four players in a room that records, the user 1001 at chair 0.
  CMainGameView* OpenRecordingTable() {
    HallCommandLine line;
    line.user_id = 1001;
    line.chair = 0;
    line.title = "九鸦翎";
    app_->SetHallCommandLine(line);
    app_->SeatPlayers(4, 0);
    app_->recording_enabled = 1;
    return Open(1050, 600);
  }

  std::string saved_system_, hall_;
};

TEST_F(ReplayViewTest, ARecordingRoomKeepsTheGameAndReplayModePlaysItBack) {
  CMainGameView* view = OpenRecordingTable();
  view->CreateReplayBoard();
  auto* recorder = dynamic_cast<ReplayBoardA*>(view->GetReplayBoard());
  ASSERT_NE(recorder, nullptr);
  EXPECT_FALSE(recorder->IsShown());  // only a recorder
  EXPECT_EQ(recorder->GetStepGapCap(), 5000u);
  for (uint32_t id : {211040u, 221170u, 223100u, 211080u}) {
    clock_.Advance(100);
    view->RecordNotification(id, "body", 4);
  }
  EXPECT_EQ(recorder->IsRecording(), 0);
  std::string folder = hall_ + "replays\\1001\\九鸦翎";
  std::vector<plat::FoundFile> files = plat::FindFiles(folder + "\\*.qprep");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(plat::ReadWholeFile(hall_ + "replays\\1001\\user.text").value_or("?"), "P0");
  EXPECT_TRUE(plat::FileExists(hall_ + "replays\\skins\\ico_九鸦翎.pps"));

  // Replay mode: a board of its own, shown, playing the file from its start.
  app_->recording_enabled = 0;
  app_->SetReplayMode(1);
  CMainGameView* player_view = Open(1050, 600);
  player_view->CreateReplayBoard();
  auto* player = dynamic_cast<ReplayBoardA*>(player_view->GetReplayBoard());
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->IsShown());
  ASSERT_EQ(player->LoadReplayFile(folder + "\\" + files[0].name), 1);
  EXPECT_EQ(player->GetStepCount(), 4u);
  EXPECT_EQ(player->GetStepIndex(), 1);
  EXPECT_TRUE(player->GetPlayButton()->IsInputEnabled());
  EXPECT_EQ(player->GetTimeText(), "00:00/00:00");
  player->StepForward();
  EXPECT_EQ(player->GetTimeText(), "00:00/00:00");  // 100 ms of 300
  Render();
}

TEST_F(ReplayViewTest, DraggingTheKnobAlongTheBarSeeksThere) {
  CMainGameView* view = OpenRecordingTable();
  for (uint32_t id : {211040u, 221170u, 223100u, 221170u, 223100u, 211080u}) {
    clock_.Advance(1000);
    view->RecordNotification(id, "body", 4);
  }
  std::vector<plat::FoundFile> files = plat::FindFiles(hall_ + "replays\\1001\\九鸦翎\\*.qprep");
  ASSERT_EQ(files.size(), 1u);
  app_->recording_enabled = 0;
  app_->SetReplayMode(1);
  CMainGameView* player_view = Open(1050, 600);
  auto* player = dynamic_cast<ReplayBoardA*>(player_view->GetReplayBoard());
  ASSERT_NE(player, nullptr);
  player->MoveTo(525, 300);
  ASSERT_EQ(player->LoadReplayFile(hall_ + "replays\\1001\\九鸦翎\\" + files[0].name), 1);
  ProgressBarObject* bar = player->GetProgressBar();
  ASSERT_NE(bar, nullptr);
  Picture* knob = bar->GetKnob();
  ASSERT_NE(knob, nullptr) << "the default skin has the knob";
  EXPECT_TRUE(knob->IsShown());
  EXPECT_EQ(player->GetStepIndex(), 1);
  Render();
  uint32_t tick = 300000;
  auto deliver = [&] { core_->RunModule(objects_, tick += 11); };
  const int x = static_cast<int>(knob->GetX()), y = static_cast<int>(knob->GetY());
  input_->OnMouseMove(x, y);
  deliver();
  input_->OnLButtonDown(x, y);
  deliver();
  const int to = static_cast<int>(bar->GetBarCanvas()->GetLeft() + bar->GetBarCanvas()->GetWidth() * 0.9);
  for (int at = x + 10; at < to; at += 10) {
    input_->OnMouseMove(at, y);
    deliver();
  }
  input_->OnMouseMove(to, y);
  deliver();
  input_->OnLButtonUp(to, y);
  deliver();
  EXPECT_FALSE(bar->IsDragging());
  // Nine tenths of 5 s: every step before 4.5 s has played.
  EXPECT_EQ(player->GetStepIndex(), 5);
  EXPECT_EQ(player->GetCurrentTime(), 4000u);
}

// The game's application started with a replay file on its command line.
class CommandLineReplayApp : public CGameApp {
 public:
  std::string arguments;
  std::string GetCommandLineText() override { return arguments; }
};

TEST_F(ReplayViewTest, AReplayOnTheCommandLinePlaysWhenTheFrameStarts) {
  CMainGameView* recorder_view = OpenRecordingTable();
  ASSERT_NE(recorder_view->GetReplayBoard(), nullptr);  // made with the table board
  for (uint32_t id : {211040u, 221170u, 223100u, 211080u}) {  // saved at the game's end
    clock_.Advance(100);
    recorder_view->RecordNotification(id, "body", 4);
  }
  std::vector<plat::FoundFile> files = plat::FindFiles(hall_ + "replays\\1001\\九鸦翎\\*.qprep");
  ASSERT_EQ(files.size(), 1u);
  const std::string path = hall_ + "replays\\1001\\九鸦翎\\" + files[0].name;

  app_.reset();
  CommandLineReplayApp game;
  game.arguments = path;
  game.DetectReplayCommandLine();
  ASSERT_EQ(game.IsReplayMode(), 1);
  CMainGameView* view = Open(1000, 600);
  auto* player = dynamic_cast<ReplayBoardA*>(view->GetReplayBoard());
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->IsLoaded());
  view->OnBoardHook();
  EXPECT_TRUE(player->IsLoaded());
  EXPECT_EQ(player->GetStepCount(), 4u);
  // The strip stands in the band between the top hand (small cards, 44
  // pixels down) and the top seat's plays, above the side seats' plays at
  // the middle: it covers no card the replay shows.
  auto* card = dynamic_cast<CGameCardView*>(view->GetCardView(0));
  ASSERT_NE(card, nullptr);
  const int32_t hand_bottom = card->small_height + 44;
  const int32_t plays_top = card->small_height + card->main_height / 2 + 45 + 48 - card->table_height / 2;
  EXPECT_DOUBLE_EQ(player->GetX(), 500.0);
  EXPECT_GE(player->GetTop(), hand_bottom);
  EXPECT_LE(player->GetBottom(), plays_top);
  // And there it stays when the table is laid out again.
  Resize(1000, 600);
  EXPECT_GE(player->GetTop(), hand_bottom);
  EXPECT_LE(player->GetBottom(), plays_top);
}

// What the table offers the user at the start, live or in a replay.
struct Offered {
  bool guide, auto_play, arrange, turn;
  // Of the play buttons beside the hand: voice, point cards, auto-play and the sorts.
  int play_buttons, play_buttons_shown;
};

Offered OfferedAtTheStart(CommandLineReplayApp* game, CMainGameView* view) {
  game->SetOwnPlayer(1001, 0, 0);
  Offered o{};
  auto* guide = view->FindObjectByName("GameGuideBoard");
  o.guide = guide && guide->IsShown();
  view->ShowPlayButtons(1);
  o.auto_play = view->GetAutoPlayButton()->IsShown();
  for (Button* b : {view->GetVoiceButton(), view->GetKanFenButton(), view->GetAutoPlayButton(),
                    view->GetSortButton(1), view->GetSortButton(2), view->GetSortButton(4), view->GetSortButton(5),
                    view->GetSortButton(6)}) {
    ++o.play_buttons;
    if (b && b->IsShown()) ++o.play_buttons_shown;
  }
  view->ShowPlayButtons(0);
  view->UpdateArrangeButtons();
  o.arrange = view->GetArrangeButton()->IsShown();
  game->GetGameInfo()->SetCurrentChair(0);
  view->OnMyTurn();
  o.turn = view->GetThrowButton()->IsShown();
  return o;
}

TEST_F(ReplayViewTest, LivePlayOpensTheGuideAndOffersTheTurnAndPlayButtons) {
  auto* game = UseGameApp<CommandLineReplayApp>();
  game->DetectReplayCommandLine();
  ASSERT_EQ(game->IsReplayMode(), 0);
  const Offered o = OfferedAtTheStart(game, Open(1000, 600));
  EXPECT_TRUE(o.guide);
  EXPECT_TRUE(o.auto_play);
  EXPECT_EQ(o.play_buttons_shown, o.play_buttons);
  EXPECT_TRUE(o.arrange);
  EXPECT_TRUE(o.turn);
}

TEST_F(ReplayViewTest, AReplayOpensNoGuideAndOffersNoTurnOrPlayButtons) {
  auto* game = UseGameApp<CommandLineReplayApp>();
  game->SetReplayMode(1);
  const Offered o = OfferedAtTheStart(game, Open(1000, 600));
  EXPECT_FALSE(o.guide);
  EXPECT_FALSE(o.auto_play);
  EXPECT_EQ(o.play_buttons_shown, 0);
  EXPECT_FALSE(o.arrange);
  EXPECT_FALSE(o.turn);
}

TEST_F(ReplayViewTest, AMatchRoomGetsTheMatchVariant) {
  app_->SetMatchRoom(true);
  app_->recording_enabled = 1;
  CMainGameView* view = Open(1050, 600);
  view->CreateReplayBoard();
  EXPECT_NE(dynamic_cast<ReplayBoardB*>(view->GetReplayBoard()), nullptr);
}

}  // namespace
