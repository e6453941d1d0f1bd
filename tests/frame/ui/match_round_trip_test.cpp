// The match display against the local server's match room: a frame
// application with its main window, the frame board over the default skin
// with the real side panel, and the real connection. The player signs up,
// gives up, signs up again, the countdown runs, the match begins, the board
// asks for the match table, the game's start reaches the table board and a
// player's details come back as the detail board.
#include <gtest/gtest.h>

#include <optional>
#include <algorithm>
#include <memory>

#include "process_scopes.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "engine/objects/game_object_factory.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/connect/game_frame_wnd.h"
#include "frame/ui/board/game_frame_board.h"
#include "frame/ui/match/match_list_bar.h"
#include "frame/ui/side_panel/system_bar_layer.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "socket_pump.h"
#include "tests/frame/core/local_server_app.h"
#include "tests/frame/core/local_server_process.h"
#include "tests/frame/core/record_bytes.h"
#include "tests/frame/ui/recording_table_board.h"
#include "tests/tools/skin_test_env.h"
#include "tools/qp-skin-builder/skin_viewer.h"

namespace {

constexpr int kUser = 531;
constexpr int kRoom = 301;
constexpr int kWaitMs = 30000;
// The frame board's commands (its command header and the frame window's
// both name the leave command).
constexpr uint32_t kSignUp = 80000039, kGiveUp = 80000040, kTableGameStart = 80000002;

class RoundTripFrame : public GameFrameBoard {
 public:
  void LoadResourcePacks() override {
    for (const std::string& pack : skin::PackLoadOrder())
      LoadResourcePack(plat::JoinPath(plat::JoinPath(SkinFolder(), "skins"), pack).c_str());
  }
  void CreateChildBoards() override {
    layer = new SystemBarLayer;
    SetSubSystemBoard(layer);
    table = new RecordingTable;
    SetMainGameBoard(table);
  }
  SystemBarLayer* layer = nullptr;
  RecordingTable* table = nullptr;
};

class MatchApp : public frame_test::LocalServerApp<> {
 public:
  using LocalServerApp::LocalServerApp;
  RoundTripFrame* board = nullptr;

  SceneObject* CreateFrameBoard() override {
    board = new RoundTripFrame;
    return board;
  }

 protected:
  std::unique_ptr<CGameFrameWnd> NewMainWindow() override {
    auto window = std::make_unique<CGameFrameWnd>(this);
    window->SetObjectFactory(std::make_unique<GameObjectFactory>());
    return window;
  }
};

TEST(MatchRoundTrip, SignUpGiveUpCountdownBeginAndDetails) {
  TempDir dir;
  qp_test::ProgramFolderScope folder(dir.path());
  plat::SetSystemFolder(dir.path());
  (void)plat::WritePrivateProfileString("Test", "IsMatch", "1", dir.path() + "wvbn.ini");
  {
    frame_test::LocalServerProcess server(frame_test::LocalServerProcess::Playing{
        "[room]\nKind=match\n[match]\nGames=1\nStartSeconds=3\n[robots]\nJoinMs=0\nMoveMs=60000\nDealMs=0\n"});
    ASSERT_NE(server.port(), 0);
    MatchApp app(server.secrets(), kUser, server.port());
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(app.IsMatchRoom());
    // The hall's match data: room, table, the own player and the match record.
    RecordBytes room(572);
    room.Word(0, kRoom).Text(20, "比赛房").Text(212, "本机");
    RecordBytes match(1480);
    match.Text(72, "九鸦翎周末赛").Word(1232, 1).Word(1236, 500);
    const std::string data = room.Str() + RecordBytes(176).Str() +
                             RecordBytes(320).Word(0, kUser).Text(20, "测试者").Str() + match.Str();
    ASSERT_EQ(app.InitMatchFromHallData(data.data(), data.size()), 1);
    ASSERT_EQ(app.CreateMainWindow(), 1);
    RoundTripFrame* board = app.board;
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->GetSignUpButton(), nullptr);
    auto* bar = dynamic_cast<MatchListBar*>(board->layer->FindObjectByName(MatchListBar::kObjectName));
    ASSERT_NE(bar, nullptr);

    // Not signed up: the picture, the button and the fee.
    ASSERT_EQ(app.EnterMatch(), 1);
    EXPECT_TRUE(board->GetSignUpButton()->IsShown());
    EXPECT_EQ(board->GetFeeShown(), "报名费500两\r\n");

    auto click = [&](uint32_t code) {
      EngineEvent e{board->GetID(), code, 0, 0};
      board->OnEvent(&e);
    };
    click(kSignUp);
    EXPECT_FALSE(board->GetSignUpButton()->IsInputEnabled());
    ASSERT_TRUE(plat::test::PumpUntil([&] { return board->GetCountdownAction() != 0; }, kWaitMs))
        << "confirmed, entered again, counting down";
    EXPECT_TRUE(board->GetGiveUpButton()->IsShown());
    EXPECT_NE(board->GetCountdownShown().find("比赛倒计时:"), std::string::npos);
    ASSERT_TRUE(plat::test::PumpUntil(
        [&] { return bar->GetStatusShown().find(" 1 ") != std::string::npos; }, kWaitMs))
        << bar->GetStatusShown();

    // Giving up: the server confirms, the panel asks for sign-up again.
    click(kGiveUp);
    ASSERT_TRUE(plat::test::PumpUntil([&] { return board->GetSignUpButton()->IsShown() != 0; }, kWaitMs));
    EXPECT_EQ(board->GetCountdownAction(), 0u);

    // Signed up again, the match begins after its seconds.
    ASSERT_TRUE(plat::test::PumpUntil([&] { return board->GetSignUpButton()->IsInputEnabled() != 0; }, kWaitMs));
    click(kSignUp);
    ASSERT_TRUE(plat::test::PumpUntil([&] { return app.IsMatchStarted(); }, kWaitMs));
    EXPECT_NE(bar->GetClockAction(), 0u) << "the match clock runs";
    // After the start show the board asks for the match table; the table's
    // players come and the game's start reaches the table board.
    ASSERT_TRUE(plat::test::PumpUntil([&] { return board->table->Count(kTableGameStart) == 1; }, kWaitMs));
    EXPECT_EQ(app.GetChairUserId(0), kUser);
    EXPECT_FALSE(board->GetWaitingPicture()->IsShown());

    // A robot's details come back as the pinned detail board.
    const int robot = app.GetChairUserId(1);
    ASSERT_GT(robot, 0);
    ASSERT_EQ(app.GetConnect()->Request201230(robot), 1);
    ASSERT_TRUE(plat::test::PumpUntil([&] { return board->GetDetailUserId() == robot; }, kWaitMs));
    ASSERT_NE(board->GetPlayerDetailBoard(), nullptr);
    EXPECT_TRUE(board->GetPlayerDetailBoard()->IsShown());
    EXPECT_EQ(board->IsDetailPinned(), 1);
    app.ExitInstance();
  }
  plat::SetSystemFolder("");
}

}  // namespace
