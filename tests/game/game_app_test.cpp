#include "process_scopes.h"
#include "game/app/game_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "game/app/auto_game.h"
#include "game/app/game_info.h"
#include "rules/table_records.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "platform/files/ini_file.h"
#include "platform/display/message_box.h"
#include "platform/files/user_folders.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

constexpr const char* kProgram = "/opt/qp/wvbn/wvbn";

// The game's application with what it reaches outside the process recorded.
class StartUpApp : public CGameApp {
 public:
  std::string command_line;
  std::vector<std::string> log;
  int sounds = 0;

  using CGameApp::WriteGameSettings;

 protected:
  bool WriteFileAssociation(const std::string& extension, const std::string& type_name,
                            const std::string& description, const std::string& icon_path) override {
    const std::string hall = GetHallPath();
    log.push_back("register " + extension + " " + type_name + " " + description + " " +
                  (icon_path.rfind(hall, 0) == 0 ? "<hall>" + icon_path.substr(hall.size()) : icon_path));
    return true;
  }
  std::string GetProgramPath() override { return kProgram; }
  std::string GetCommandLineText() override {
    // Asked once by the replay check and once by the hall's command line.
    log.push_back("command line, sound effects " + std::to_string(settings().sound_effect));
    return command_line;
  }
  int ShowStartupMessageBox(const std::string& text, uint32_t) override {
    log.push_back("box " + text.substr(0, 12));
    return plat::IDNO;
  }
  void StartGameHall() override { log.push_back("start hall"); }
  bool MakeConnection() override {
    log.push_back("connection");
    return false;
  }
  int CreateMainWindow() override {
    log.push_back("main window, offline " + std::to_string(IsOffline()));
    return 1;
  }
  void PostStartMessage() override { log.push_back("start message, players " + std::to_string(GetPlayerCount())); }
  void PlaySoundResourceNow(int id, uint32_t) override { sounds += id; }
};

class GameAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace(dir_.path());
    writable_.emplace(1);
    QrxLogInit("Test", 0);
  }
  void TearDown() override {
    QrxLogTerm();
    writable_.reset();
    folder_.reset();
  }
  std::string Ini() const { return dir_.File("wvbn.ini"); }

  TempDir dir_;

  std::optional<qp_test::ProgramFolderScope> folder_;

  std::optional<qp_test::ProgramFolderWritableScope> writable_;
};

TEST_F(GameAppTest, ReplayStartRunsTheStepsInOrder) {
  std::string replay = dir_.File("old game.qprep");
  (void)plat::WriteWholeFile(replay, "x");
  (void)plat::WriteWholeFile(Ini(), "[GAMESET]\r\nSoundEffect=2\r\n");
  StartUpApp app;
  app.command_line = "\"" + replay + "\"";
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.log, (std::vector<std::string>{
                         "register .qprep QpReplay 琪坪栈存盘文件 <hall>share\\Image\\common\\replayico.ico",
                         "command line, sound effects 2",
                         "main window, offline 1",
                         "start message, players 4",
                     }));
  EXPECT_EQ(app.GetReplayPath(), replay);
  EXPECT_TRUE(app.IsReplayMode());
  // The hall fields a hall would have given.
  EXPECT_EQ(app.GetMyUserId(), 0);
  EXPECT_EQ(app.GetMyChairNo(), 0);
  EXPECT_EQ(app.GetGameId(), 30);
  EXPECT_EQ(app.GetHallCommandLine().host, "127.0.0.1");
  EXPECT_EQ(app.GetAppTitle(), CGameApp::kReplayTitle);
  app.ExitInstance();
}

TEST_F(GameAppTest, ANormalStartMakesItsConnectionAfterTheReplayCheck) {
  StartUpApp app;
  app.command_line = "\"7|127.0.0.1|12|0|0|1001|3|1|0|0|九鸦翎|1|4|0|0\"";
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.log, (std::vector<std::string>{
                         "register .qprep QpReplay 琪坪栈存盘文件 <hall>share\\Image\\common\\replayico.ico",
                         "command line, sound effects 0",
                         "connection",
                     }));
  EXPECT_FALSE(app.IsOffline());
}

TEST_F(GameAppTest, ReplayCommandLines) {
  (void)plat::WriteWholeFile(dir_.File("a.qprep"), "x");
  (void)plat::WriteWholeFile(dir_.File("b.QPREP"), "x");
  (void)plat::WriteWholeFile(dir_.File("c.txt"), "x");
  // The names the recorder gives: the game's title and the date, in GBK here
  // and in UTF-8 on disk and as a desktop or a shell hands them over.
  const std::string named = dir_.File("九鸦翎_12月18日.qprep");
  (void)plat::WriteWholeFile(named, "x");
  struct Case {
    std::string line;
    bool replay;
    std::string path;
  };
  const std::vector<Case> cases = {
      {dir_.File("a.qprep"), true, dir_.File("a.qprep")},
      {"  \"" + dir_.File("a.qprep") + "\"  ", true, dir_.File("a.qprep")},
      {dir_.File("b.QPREP"), false, dir_.File("b.QPREP")},  // the ending is case-sensitive
      {dir_.File("c.txt"), false, dir_.File("c.txt")},      // kept, but no replay
      {dir_.File("missing.qprep"), false, ""},
      {named, true, named},
      // A desktop's UTF-8 name, as the platform hands the command line over.
      {"\"" + plat::FromNativePath(plat::GbkToUtf8(named)) + "\"", true, named},
      {"\"7|127.0.0.1|12|0|0|1001|3|1|0|0|t|1|4|0|0\"", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StartUpApp app;
    app.command_line = c.line;
    app.DetectReplayCommandLine();
    EXPECT_EQ(app.IsReplayMode() != 0, c.replay);
    EXPECT_EQ(app.IsOffline() != 0, c.replay);
    EXPECT_EQ(app.GetReplayPath(), c.path);
    // Only a replay's name that names no file is told as missing.
    EXPECT_EQ(app.MissingReplayFile(), c.line == dir_.File("missing.qprep") ? c.line : "");
  }
}

TEST_F(GameAppTest, AMissingReplayIsToldAsSuchNotAsAStartOutsideTheHall) {
  StartUpApp app;
  app.command_line = dir_.File("gone.QPrep");
  EXPECT_FALSE(app.InitInstance());
  ASSERT_FALSE(app.log.empty());
  // The one box says the file is not there; no connection, no hall.
  EXPECT_EQ(app.log.back(),
            std::string("box ") + std::string("录像文件不存在：\r\n" + dir_.File("gone.QPrep")).substr(0, 12));
  for (const std::string& line : app.log) {
    EXPECT_NE(line, "connection");
    EXPECT_NE(line, "start hall");
  }
  EXPECT_FALSE(app.IsReplayMode());
}

TEST_F(GameAppTest, SettingsDefaultsAndTheirWriteOrder) {
  // A fresh installation: no ini at all.
  {
    StartUpApp app;
    app.ReadGameSettings();
    const GameSettings& s = app.settings();
    EXPECT_EQ((std::vector<int>{s.sound_effect, s.music, s.reject_card_view, s.reject_pass_sound, s.sort_type,
                                s.dialect, s.guide_remind}),
              (std::vector<int>{0, 0, 0, 0, 1, 1, 0}));
    EXPECT_FALSE(app.IsSoundEffectOn());
    EXPECT_TRUE(app.IsDialectOn());
    app.settings().sort_type = 3;
    app.WriteGameSettings();
  }
  auto text = plat::ReadWholeFile(Ini());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[GAMESET]\r\nSoundEffect=0\r\nMusic=0\r\nRejectKanPaiAsk=0\r\nRejectPassSound=0\r\nSortType=3\r\n"
            "FangYan=1\r\nGuideRemind=0\r\n");

  // Values kept as they are; the advert bar's keys of the section stay.
  (void)plat::WriteWholeFile(Ini(), "[GAMESET]\r\nAdvertACSencond=30\r\nSoundEffect=2\r\nMusic=x1\r\n");
  StartUpApp app;
  app.ReadGameSettings();
  EXPECT_EQ(app.settings().sound_effect, 2);
  EXPECT_EQ(app.settings().music, 0);  // not a number
  app.WriteGameSettings();
  EXPECT_EQ(plat::GetPrivateProfileInt("GAMESET", "AdvertACSencond", 0, Ini()), 30);
  EXPECT_EQ(plat::GetPrivateProfileInt("GAMESET", "SoundEffect", 0, Ini()), 2);
  EXPECT_EQ(plat::GetPrivateProfileInt("GAMESET", "GuideRemind", -1, Ini()), 0);
}

// Settings that cannot be written are lost with a word to the user, never
// silently; a session that is ending is not held up by a box.
TEST_F(GameAppTest, SettingsThatCannotBeWrittenAreToldWithTheFileAndWhy) {
  // The ini's place is taken by a folder.
  ASSERT_TRUE(plat::CreateDirectoryTree(Ini() + "/inside"));
  StartUpApp app;
  app.settings().sort_type = 3;
  app.WriteGameSettings();
  ASSERT_EQ(app.log.size(), 1u);
  EXPECT_EQ(app.log[0], "box 游戏设置没有");
  app.log.clear();
  app.EndOnSignal();
  app.WriteGameSettings();
  EXPECT_TRUE(app.log.empty());
  (void)plat::RemoveDirectoryTree(Ini());
}

// Settings lost at exit, when the window is gone, are told at the next start;
// a run that saved them, or ended without a word (killed), leaves nothing to tell.
TEST_F(GameAppTest, SettingsLostAtExitAreToldAtTheNextStart) {
  const std::string note = Ini() + ".unsaved";
  {
    StartUpApp app;
    app.TellUnsavedSettings();
    EXPECT_TRUE(app.log.empty());
    ASSERT_TRUE(plat::FileExists(note)) << "its room is taken at the start";
    ASSERT_TRUE(plat::CreateDirectoryTree(Ini() + "/inside"));  // a disk that takes nothing more
    app.EndOnSignal();
    app.WriteGameSettings();
    EXPECT_TRUE(app.log.empty()) << "no box while the session ends";
  }
  (void)plat::RemoveDirectoryTree(Ini());
  {
    StartUpApp app;
    app.TellUnsavedSettings();
    ASSERT_EQ(app.log.size(), 1u);
    EXPECT_EQ(app.log[0], "box " + std::string("上次退出时游戏设置没有保存到" + Ini()).substr(0, 12));
    app.log.clear();
    app.TellUnsavedSettings();  // a run killed before its exit: blank
    EXPECT_TRUE(app.log.empty());
    app.WriteGameSettings();
    EXPECT_FALSE(plat::FileExists(note)) << "saved: nothing to tell";
  }
  StartUpApp app;
  app.TellUnsavedSettings();
  EXPECT_TRUE(app.log.empty());
}

TEST_F(GameAppTest, TheGamesAnswersWhateverTheRoom) {
  ScopedEnv no_auto_game("QP_AUTO_GAME", std::nullopt);
  StartUpApp app;
  EXPECT_EQ(app.GetChairCount(), 4);
  EXPECT_EQ(app.GetMaxHandCards(), 27);
  EXPECT_EQ(app.GetHighValue(), 1);
  EXPECT_EQ(app.IsRecordingEnabled(), 0);
  EXPECT_EQ(app.GetGameInfo(), &app.game_info());
  EXPECT_EQ(app.GetStateBufferSize(), sizeof(CardTableState));
  EXPECT_EQ(app.GetTableInfoBufferSize(), sizeof(CardTableInfo));
  // No sound while sound effects are off.
  app.PlayResourceSound(5, 0);
  EXPECT_EQ(app.sounds, 0);
  app.settings().sound_effect = 1;
  app.PlayResourceSound(5, 0);
  EXPECT_EQ(app.sounds, 5);
  // Without a table board there is no view to call.
  EXPECT_EQ(app.GetGameView(), nullptr);
  app.ArrangeTable();
}

TEST_F(GameAppTest, TheAutomaticGameIsReadFromTheEnvironment) {
  // A folder name as a shell gives it (UTF-8) and as the program names files (GBK).
  const std::string gbk = dir_.File("截图.jpg");
  const std::string utf8 = plat::GbkToUtf8(gbk);
  ASSERT_NE(gbk, utf8);
  struct Case {
    std::optional<std::string> shot, clicks;
    bool on;
    std::string path;
    bool wait_for_clicks;
  } cases[] = {
      {std::nullopt, "1", false, "", false},
      {"", "1", false, "", false},
      {"/tmp/shot.jpg", std::nullopt, true, "/tmp/shot.jpg", false},
      {"/tmp/shot.jpg", "1", true, "/tmp/shot.jpg", true},
      {"/tmp/shot.jpg", "0", true, "/tmp/shot.jpg", false},
      {"/tmp/shot.jpg", "10", true, "/tmp/shot.jpg", false},
      {utf8, std::nullopt, true, gbk, false},
  };
  for (const Case& c : cases) {
    ScopedEnv shot("QP_AUTO_GAME", c.shot);
    ScopedEnv clicks("QP_AUTO_GAME_CLICKS", c.clicks);
    const AutoGameSetting s = ReadAutoGameSetting();
    const std::string what = c.shot.value_or("(unset)") + " / " + c.clicks.value_or("(unset)");
    EXPECT_EQ(s.on, c.on) << what;
    EXPECT_EQ(s.shot_path, c.path) << what;
    EXPECT_EQ(s.wait_for_clicks, c.wait_for_clicks) << what;
  }
  // The picture lands under the name the environment gave.
  ScopedEnv shot("QP_AUTO_GAME", utf8);
  ASSERT_TRUE(plat::WriteWholeFile(ReadAutoGameSetting().shot_path, "x"));
  EXPECT_TRUE(std::filesystem::exists(utf8)) << "on disk the name is UTF-8 again";

  // Replays are recorded only in the automatic game, as the hall's option says.
  auto recording = [](bool hall_option) {
    StartUpApp app;
    HallCommandLine line = app.GetHallCommandLine();
    line.extra_options = hall_option ? 0x20000 : 0;
    app.SetHallCommandLine(line);
    return app.IsRecordingEnabled();
  };
  EXPECT_EQ(recording(true), 1);
  EXPECT_EQ(recording(false), 0);
  ScopedEnv off("QP_AUTO_GAME", std::nullopt);
  EXPECT_EQ(recording(true), 0);
}

}  // namespace

namespace {

// The start record fills the head of the game's table state and nothing after it.
TEST(GameInfoTest, TheStartRecordFillsItsOwn524BytesOfTheState) {
  static_assert(sizeof(CardStartInfo) == 524);
  CGameInfo info;
  auto* state = reinterpret_cast<uint8_t*>(info.GetState());
  std::memset(state, 0x5A, sizeof(CardTableState));
  std::vector<uint8_t> body(600, 0x11);
  info.OnStartInfo(body.data(), body.size());
  EXPECT_EQ(state[0], 0x11);
  EXPECT_EQ(state[523], 0x11) << "the last byte of the start record";
  EXPECT_EQ(state[524], 0x5A) << "the first byte after it stays";
  // A short record fills what it has.
  std::memset(state, 0x5A, sizeof(CardTableState));
  info.OnStartInfo(body.data(), 100);
  EXPECT_EQ(state[99], 0x11);
  EXPECT_EQ(state[100], 0x5A);
}

}  // namespace
