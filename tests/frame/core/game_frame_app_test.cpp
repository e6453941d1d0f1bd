/*
 * Drives a CGameFrameApp through start-up, table and match entry, closing and its file handling.
 * The hall, the start-up box, sleeping and the screen size are replaced by overrides in TestApp,
 * which write what happened into one ordered log, while the connection and the comm thread with
 * its wait tip really run. Most start-up tests set the command line or replay mode first, call
 * InitInstance, then CreateMainWindow where a window is needed, and compare the whole log, so an
 * extra call shows up as well as a lost one. StartUpTest points the program and system folders at
 * a temporary directory. Later tests hand replies straight to the application and read what
 * reaches RecordingBoard.
 */
#include "pump_until.h"
#include "process_scopes.h"
#include "frame/core/app/game_frame_app.h"

#include <optional>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <ctime>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <thread>

#include "frame/core/app/frame_board_hooks.h"
#include "frame/core/connect/game_comm_thread.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_wnd.h"
#include "frame/core/wait/wait_tip_dlg.h"
#include "local_server_process.h"
#include "platform/files/files.h"
#include "net/qrx_log.h"
#include "platform/display/message_box.h"
#include "platform/files/user_folders.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

// Waits for a state another thread brings about; fails the test after 10 s.
constexpr qp_test::milliseconds kWait(10000);

using frame_test::LocalServerProcess;

// The tip's text while the connection is being made. SleepMs waits for the tip to differ from it,
// so it must equal the application's own wording; otherwise that wait could end on the connecting
// text.
const char kConnecting[] = "正在连接游戏服务器......";

// Lower-case digits without padding, the form the expected log lines are written in, such as
// "0x9105" and "0x44".
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%x", v);
  return text;
}

// The application with a fake hall and a recorded call log.
class TestApp : public CGameFrameApp {
 public:
  // The connection exists from construction on, before InitInstance asks for it through
  // GetConnect. The secrets have to suit the peer: tests with a LocalServerProcess pass that
  // server's, the others TestSecrets().
  explicit TestApp(const plat::Secrets& secrets) : CGameFrameApp("wvbn", 21264, 4, 0) {
    connect_ = std::make_unique<QrxConnection<CGameFrameConnect>>(secrets, nullptr, 0, 0, 0);
  }
  // Ends the instance here and not in the base destructor, because by then connect_ would be
  // destroyed and virtual calls would no longer reach these overrides. A test that has already
  // called ExitInstance gets a second call from here, so it has to be repeatable.
  ~TestApp() override {
    ExitInstance();
  }

  // Read through GetCommandLineText, so it has to be set before InitInstance.
  std::string command_line;
  // IDNO by default, so an unexpected start-up box does not also log "start hall".
  int box_answer = plat::IDNO;
  int screen_width = 1280;
  // One list for the different kinds of call, in the order they came. Comparing it as a whole
  // checks order and absence together.
  std::vector<std::string> log;
  // The bytes of the latest record sent to the hall. A further record replaces them, and they stay
  // empty if none was sent.
  std::string status_record;
  // Borrowed from the test. While it is null the application has no frame board to call.
  FrameBoardHooks* hooks = nullptr;

  int GetChairCount() override { return 4; }
  CGameFrameConnect* GetConnect() override { return connect_.get(); }
  void StartGameHall() override { log.push_back("start hall"); }
  using CGameFrameApp::GetFrameBoardHooks;
  using CGameFrameApp::ScreenWidth;

 protected:
  std::string GetCommandLineText() override { return command_line; }
  int ShowStartupMessageBox(const std::string& text, uint32_t type) override {
    log.push_back("box " + Hex(type) + " " + text);
    return box_answer;
  }
  // Does not sleep. The tip is changed by another thread, so this waits up to kWait for it to be
  // shown with something other than the connecting text, then logs the duration and that text, for
  // example "sleep 2000 " and the reason. Without the wait the log would depend on which thread
  // was quicker. With no comm thread or tip the entry ends after the space.
  void SleepMs(uint32_t ms) override {
    // What the user reads meanwhile: the tip once it no longer says "connecting".
    const WaitTipDlg* tip = GetCommThread() ? GetCommThread()->tip() : nullptr;
    std::string text;
    if (tip) {
      qp_test::WaitUntil([&] { return tip->IsShown() && tip->Text() != kConnecting; }, kWait, qp_test::milliseconds(5));
      text = tip->Text();
    }
    log.push_back("sleep " + std::to_string(ms) + " " + text);
  }
  int ScreenWidth() override { return screen_width; }
  int ScreenHeight() override { return 800; }
  bool HallWindowExists() override { return true; }
  // The window handle is logged as "main" or "?" because its value is not known when the expected
  // line is written. Returning true reports the post as delivered.
  bool PostToHallWindow(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override {
    log.push_back("post " + Hex(message) + " " + (wParam == GetMainWindowHandle() ? "main" : "?") + " " +
                  std::to_string(lParam));
    return true;
  }
  // Logs kind, wParam, size and timeout in that order: "record 2 0 188 5000" is kind 2, wParam 0,
  // 188 bytes and 5000 ms. The bytes themselves are copied into status_record, so a test can read
  // them after the call has returned.
  bool SendRecordToHall(uint32_t kind, plat::WPARAM wParam, const void* data, size_t size,
                        uint32_t timeout_ms) override {
    log.push_back("record " + std::to_string(kind) + " " + std::to_string(wParam) + " " + std::to_string(size) +
                  " " + std::to_string(timeout_ms));
    status_record.assign(static_cast<const char*>(data), size);
    return true;
  }
  FrameBoardHooks* GetFrameBoardHooks() override { return hooks; }

 private:
  std::unique_ptr<CGameFrameConnect> connect_;
};

// Reads the 32-bit word at a word index, not a byte offset; memcpy avoids any demand on alignment.
// Index 46 needs 4 * 47 = 188 bytes. Past the end the result is 0, so a check for zero does not
// prove that the word was sent; the size in the log does that.
int32_t WordAt(const std::string& bytes, size_t index) {
  int32_t w = 0;
  if (bytes.size() >= 4 * (index + 1)) std::memcpy(&w, bytes.data() + 4 * index, 4);
  return w;
}

// The folders the program reads: its own, the system folder and the hall's.
class StartUpTest : public ::testing::Test {
 protected:
  // Has to run before a TestApp is built, since the application takes its paths from these
  // folders. One directory serves as both program and system folder; hkmr.ini in it names the
  // hall's program, and the hall's own settings are then looked for beside that program.
  void SetUp() override {
    folder_.emplace(dir_.path());
    plat::SetSystemFolder(dir_.path());
    (void)plat::CreateDirectoryTree(dir_.File("hall"));
    (void)plat::WriteWholeFile(dir_.File("hkmr.ini"), "[SYSTEM]\r\nExePath=" + dir_.File("hall/hall.exe") + "\r\n");
  }
  // Puts the folder settings back before dir_ is destroyed, so the next test does not inherit a
  // path to a deleted directory.
  void TearDown() override {
    folder_.reset();
    plat::SetSystemFolder("");
  }
  // Fifteen fields separated by bars, the whole in quotes. The title is the eleventh and the port
  // the twelfth; the port is a parameter because a local server's is known only once it runs.
  static std::string CommandLine(int port) {
    // Game 7, user 1001 at table 3, chair 1.
    return "\"7|127.0.0.1|12|0|0|1001|3|1|0|0|九鸦翎|" + std::to_string(port) + "|4|0|0\"";
  }
  TempDir dir_;
  std::optional<qp_test::ProgramFolderScope> folder_;
};

// The hex at the end of the script line holds two little-endian words, major 4 and minor 0, which
// is the answer the application accepts.
TEST_F(StartUpTest, ConnectsChecksTheVersionOpensTheWindowAndTellsTheHall) {
  LocalServerProcess server("reply 201001 10 0400000000000000\n");
  ASSERT_NE(server.port(), 0);
  TestApp app(server.secrets());
  app.command_line = CommandLine(server.port());
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.GetMyUserId(), 1001);
  EXPECT_EQ(app.GetMyTableNo(), 3);
  EXPECT_EQ(app.GetAppTitle(), "九鸦翎");
  EXPECT_TRUE(app.GetConnect()->IsConnected());
  EXPECT_EQ(app.GetConnect()->thread_id(), app.GetCommThread()->thread_id()) << "packets go to the comm thread";
  EXPECT_EQ(app.GetVersionReplyMajor(), 0);
  // The tip is hidden by another thread, possibly after InitInstance has returned, so this has to
  // wait and not look once. The same holds for target_window below.
  EXPECT_TRUE(qp_test::WaitUntil([&] { return !app.GetCommThread()->tip()->IsShown(); }, kWait, qp_test::milliseconds(5))) << "the tip is hidden";

  ASSERT_EQ(app.CreateMainWindow(), 1);
  plat::HWND main = app.GetMainWindowHandle();
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(qp_test::WaitUntil([&] { return app.GetCommThread()->target_window() == main; }, kWait, qp_test::milliseconds(5)));
  // Comparing the whole log also shows that the successful start logged no sleep, no box and no
  // status record.
  EXPECT_EQ(app.log, (std::vector<std::string>{"post 0x9105 main 3"}));
  app.ExitInstance();
  EXPECT_EQ(app.GetCommThread(), nullptr);
  EXPECT_EQ(app.GetMainWindowHandle(), 0u);
}

// A kill in the middle of writing the settings leaves a temporary file beside
// them; the next start takes it away, but never one another client is writing.
TEST_F(StartUpTest, TheStartRemovesHalfWrittenSettingsOfAKilledRun) {
  // Both files hold an unfinished settings text and differ in age only: one is set back 3600
  // seconds, the other keeps the present time. The clean-up must therefore go by the file's time
  // and not by its name or content.
  const std::string old_one = dir_.File("wvbn.ini.tmpK1lled"), fresh = dir_.File("wvbn.ini.tmpN0wNow");
  ASSERT_TRUE(plat::WriteWholeFile(old_one, "[GAMESET]\r\nSo"));
  ASSERT_TRUE(plat::WriteWholeFile(fresh, "[GAMESET]\r\n"));
  const time_t hour_ago = ::time(nullptr) - 3600;
  const struct timeval times[2] = {{hour_ago, 0}, {hour_ago, 0}};
  ASSERT_EQ(::utimes(old_one.c_str(), times), 0);
  TestApp app(qp_test::TestSecrets());
  app.command_line = CommandLine(frame_test::kClosedPort);
  // The port is closed, so the start itself fails; the old file must be gone even so.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_FALSE(plat::FileExists(old_one));
  EXPECT_TRUE(plat::FileExists(fresh));
}

TEST_F(StartUpTest, ARefusedConnectionShowsItsTextForTwoSecondsAndReportsZero) {
  TestApp app(qp_test::TestSecrets());
  app.command_line = CommandLine(frame_test::kClosedPort);
  EXPECT_FALSE(app.InitInstance());
  // The reason is read from the tip before the record goes to the hall, and the order of the two
  // entries is part of the check.
  EXPECT_EQ(app.log, (std::vector<std::string>{"sleep 2000 无法连接游戏服务器，请稍后再试。", "record 2 0 188 5000"}));
  const std::string& r = app.status_record;
  EXPECT_EQ(WordAt(r, 0), 0);
  EXPECT_EQ(WordAt(r, 1), 1001);
  EXPECT_EQ(WordAt(r, 2), 3);
  EXPECT_EQ(WordAt(r, 3), 1);
  EXPECT_EQ(WordAt(r, 7), 7);
  // The record is 188 bytes, 47 words, so 10 to 46 is its tail. Words 4 and 8 are covered by the
  // version test.
  for (size_t i = 10; i < 47; ++i) EXPECT_EQ(WordAt(r, i), 0) << i;
}

// The proxy settings are read from the hall's folder, found through hkmr.ini. The server's port is
// closed as well, so proxy_in_use and the text naming the host are what show that the proxy was
// tried.
TEST_F(StartUpTest, AFailingProxyNamesItsHost) {
  (void)plat::WriteWholeFile(dir_.File("hall/VeroVuri.ini"),
                       "[PROXY]\r\nNeed=1\r\nHost=127.0.0.1\r\nPort=" + std::to_string(frame_test::kClosedPort) +
                           "\r\nSock=3\r\nUser=u\r\npwd=secret\r\n");
  TestApp app(qp_test::TestSecrets());
  app.command_line = CommandLine(frame_test::kClosedPort);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(app.GetConnect()->proxy_in_use());
  ASSERT_EQ(app.log.size(), 2u);
  EXPECT_EQ(app.log[0], "sleep 2000 无法连接代理服务器【127.0.0.1】，请检查设置是否正确。");
  EXPECT_EQ(app.log[1], "record 2 0 188 5000");
}

TEST_F(StartUpTest, VersionAnswersOfTheServer) {
  // The reply is hex of little-endian words: "0400000002000000" is major 4, minor 2. A higher
  // major, or the same major with a higher minor, leaves the newer number in newer_major or
  // newer_minor. A lower major counts as a server being updated even with minor 9, and leaves both
  // at 0.
  struct Row {
    const char* reply;  // major and minor words
    bool accepted;
    const char* text;
    int32_t newer_major, newer_minor;
  };
  const Row rows[] = {
      {"0400000000000000", true, "", 0, 0},
      {"0500000000000000", false, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 5, 0},
      {"0300000009000000", false, "服务正在更新中，请稍候再试。", 0, 0},
      {"0400000002000000", false, "您的游戏程序需要更新。", 0, 2},
      {"04000000", false, "服务器繁忙，请稍候再试。", 0, 0},  // too short to be read
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    LocalServerProcess server(std::string("reply 201001 10 ") + row.reply + "\n");
    ASSERT_NE(server.port(), 0);
    TestApp app(server.secrets());
    app.command_line = CommandLine(server.port());
    EXPECT_EQ(app.InitInstance(), row.accepted);
    if (row.accepted) {
      EXPECT_TRUE(app.log.empty());
    } else {
      // A refused version is shown for 3000 ms, where a failed connection is shown for 2000.
      EXPECT_EQ(app.log, (std::vector<std::string>{std::string("sleep 3000 ") + row.text, "record 2 0 188 5000"}));
    }
    EXPECT_EQ(app.GetVersionReplyMajor(), row.newer_major);
    EXPECT_EQ(app.GetVersionReplyMinor(), row.newer_minor);
    // Words 4 and 8 of the record carry the same two numbers to the hall. The accepted row sends
    // no record, so WordAt reads an empty string and gives the expected 0.
    EXPECT_EQ(WordAt(app.status_record, 4), row.newer_major);
    EXPECT_EQ(WordAt(app.status_record, 8), row.newer_minor);
  }
}

TEST_F(StartUpTest, OfflineSendsNothingAndEntersAtOnce) {
  TestApp app(qp_test::TestSecrets());
  // Replay mode has to be set before InitInstance: no command line is given here, and without
  // replay mode the start would need one.
  app.SetReplayMode(1);
  EXPECT_TRUE(app.IsOffline());
  ASSERT_TRUE(app.InitInstance());
  EXPECT_FALSE(app.GetConnect()->IsConnected());
  ASSERT_EQ(app.CreateMainWindow(), 1);
  // Both entries report success with no connection at all. The empty log at the end also covers
  // CreateMainWindow, which posts to the hall when online.
  EXPECT_EQ(app.EnterGame(), 1);
  EXPECT_EQ(app.EnterMatch(), 1);
  app.ReportToHall(0);
  EXPECT_TRUE(app.log.empty());
}

// The notice of the agreed leave leaves the table itself: the game is not
// ended here and no timer of the window's closes it first.
TEST_F(StartUpTest, AnAgreedLeaveLeavesTheClosingToItsNotice) {
  TestApp app(qp_test::TestSecrets());
  app.SetReplayMode(1);
  ASSERT_TRUE(app.InitInstance());
  ASSERT_EQ(app.CreateMainWindow(), 1);
  app.SetGamePlaying();
  app.NotifyOwnLeaveAgreed();
  EXPECT_EQ(app.IsGamePlaying(), 1);
  // KillTimer serves as a probe: false means that no timer of this id was pending on the window.
  EXPECT_FALSE(plat::KillTimer(app.GetMainWindowHandle(), CGameFrameWnd::kCloseTimer));
}

TEST_F(StartUpTest, ACommandLineOfTooFewFieldsAsksToStartTheHall) {
  for (int answer : {plat::IDYES, plat::IDNO}) {
    TestApp app(qp_test::TestSecrets());
    // Eight fields where a full line has fifteen. InitInstance returns false for either answer;
    // IDYES only adds the start of the hall.
    app.command_line = "\"7|127.0.0.1|12|0|0|1001|3|1\"";
    app.box_answer = answer;
    EXPECT_FALSE(app.InitInstance());
    std::vector<std::string> expected{"box 0x44 该程序必须从游戏大厅中启动,是否启动游戏大厅？\r\n\r\n(frame2.0)"};
    if (answer == plat::IDYES) expected.push_back("start hall");
    EXPECT_EQ(app.log, expected);
    EXPECT_EQ(app.GetCommThread(), nullptr) << "nothing started";
  }
}

TEST_F(StartUpTest, ATableEntryThatFailsShowsWhyAndClosesTheWindow) {
  LocalServerProcess server("reply 201001 10 0400000000000000\n");
  TestApp app(server.secrets());
  app.command_line = CommandLine(server.port());
  ASSERT_TRUE(app.InitInstance());
  ASSERT_EQ(app.CreateMainWindow(), 1);
  // Drops the post made by CreateMainWindow, so that the log shows only what the entry does.
  app.log.clear();
  // The own player is not in the model yet: nothing goes out.
  EXPECT_EQ(app.EnterTable(), 0);
  // No sleep on the screen thread: the tip shows the reason, a timer closes.
  EXPECT_TRUE(app.log.empty());
  const WaitTipDlg* tip = app.GetCommThread() ? app.GetCommThread()->tip() : nullptr;
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(qp_test::WaitUntil([&] { return tip->IsShown() && tip->Text() == "对象不存在。"; }, kWait,
                                 qp_test::milliseconds(5)));
  EXPECT_EQ(tip->Text(), "对象不存在。");
  // Takes messages off the queue up to the first WM_CLOSE for the main window, or until the queue
  // is empty. They are removed but not dispatched, so the window stays open and the second half of
  // the test can use it again.
  auto close_queued = [&] {
    plat::Msg m;
    bool closed = false;
    while (!closed && plat::PeekMessage(m, plat::PeekMode::kRemove))
      closed = m.message == plat::WM_CLOSE && m.hwnd == app.GetMainWindowHandle();
    return closed;
  };
  EXPECT_FALSE(close_queued()) << "not before its time";
  // Sends the timer message by hand so the test need not wait out the real delay. Its handler is
  // expected to queue the WM_CLOSE.
  plat::SendMessage(app.GetMainWindowHandle(), plat::WM_TIMER, CGameFrameWnd::kLaterCloseTimer, 0);
  EXPECT_TRUE(close_queued());
  EXPECT_TRUE(tip->IsShown()) << "the reason stays while the window closes";

  // The server's own text ending a match entry: shown, then hidden as the window closes.
  const std::string text = "比赛已结束";
  // The length is passed in bytes, without the terminator. Unlike the failed entry above, after
  // which the tip stays up, this path must hide it once the close is queued.
  app.OnCloseWithText(text.c_str(), static_cast<int32_t>(text.size()));
  EXPECT_TRUE(app.log.empty());
  EXPECT_TRUE(qp_test::WaitUntil([&] { return tip->IsShown() && tip->Text() == text; }, kWait,
                                 qp_test::milliseconds(5)));
  EXPECT_FALSE(close_queued());
  plat::SendMessage(app.GetMainWindowHandle(), plat::WM_TIMER, CGameFrameWnd::kLaterCloseTimer, 0);
  EXPECT_TRUE(close_queued());
  EXPECT_TRUE(qp_test::WaitUntil([&] { return !tip->IsShown(); }, kWait, qp_test::milliseconds(5)));
}

TEST_F(StartUpTest, ARelaunchingApplicationReportsNothing) {
  TestApp app(qp_test::TestSecrets());
  app.command_line = CommandLine(frame_test::kClosedPort);
  // The same start as in the refused connection test, but the "record" entry must be missing from
  // the log.
  app.SetRelaunchOnExit(1);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.log, (std::vector<std::string>{"sleep 2000 无法连接游戏服务器，请稍后再试。"}));
  app.SetRelaunchOnExit(0);  // the test starts no second program
}

TEST_F(StartUpTest, ColoursPathsAndTheSmallScreen) {
  (void)plat::CreateDirectoryTree(dir_.File("skins"));
  (void)plat::WriteWholeFile(dir_.File("skins/skin.ini"), "[CommColors]\r\nAdvText=1 2 3\r\nAdvBk=\r\n");
  (void)plat::WriteWholeFile(dir_.File("wvbn.ini"), "[Test]\r\nIsMatch=1\r\n[ADVERT]\r\nPay=  http://pay/x  \r\n");
  {
  // InitInstance is not called: the getters below work from the files as soon as the application
  // is built.
  TestApp app(qp_test::TestSecrets());
  EXPECT_TRUE(app.IsMatchRoom());
  EXPECT_EQ(app.GetSkinIniPath(), dir_.path() + "skins\\skin.ini");
  // "1 2 3" is red, green, blue with red in the lowest byte: 1 + (2 << 8) + (3 << 16) = 0x030201.
  EXPECT_EQ(app.GetAdvTextColor(), 0x030201u);
  EXPECT_EQ(app.GetAdvBkColor(), 0xE5F1E1u) << "an empty key gives the default";
  // This key and the grid's are absent from skin.ini, so they show the default for a missing key,
  // as AdvBk does for an empty one.
  EXPECT_EQ(app.GetAdvHeaderColor(), 0x355808u);
  EXPECT_EQ(app.GetAdvGridColor(), 0xD9E6D8u);
  EXPECT_EQ(app.GetPayUrl(), "http://pay/x");
  EXPECT_EQ(app.GetGameIniPath(), dir_.path() + "wvbn.ini");
  EXPECT_EQ(app.GetHallIniPath(), dir_.File("hall/VeroVuri.ini"));
  EXPECT_EQ(app.GetAdvertUrl(), "http:///advert/window/0/qz.htm");
  EXPECT_TRUE(plat::DirectoryExists(app.GetTempDir()));
  app.StopCommThread();  // none running: nothing happens
  }

  // The two sides of the limit: 800 still counts as small, 801 does not. Replay mode lets
  // InitInstance succeed without a server.
  for (int width : {800, 801}) {
    TestApp screen(qp_test::TestSecrets());
    screen.screen_width = width;
    screen.SetReplayMode(1);
    ASSERT_TRUE(screen.InitInstance());
    EXPECT_EQ(screen.IsSmallScreen(), width == 800 ? 1 : 0) << width;
  }
}

// A signal while the program starts (connecting, the wait tip up), before
// its main window exists: the UI thread's loop is told to end, and ends as
// soon as the start-up is through, instead of the grace of the signal ending
// the process with nothing written.
class StartingApp : public CGameFrameApp {
 public:
  StartingApp() : CGameFrameApp("wvbn", 21264, 4, 0) {}
  bool told = false;
  int GetChairCount() override { return 4; }
  // The thread is joined before the queue is looked at, so the result does not depend on timing.
  // The peek must leave WM_QUIT in place, because the loop that runs after this returns needs it
  // in order to end.
  bool InitInstance() override {
    // From the signal watcher's thread, as the signal comes.
    std::thread([this] { EndOnSignal(); }).join();
    plat::Msg m;
    told = plat::PeekMessage(m, plat::PeekMode::kNoRemove) && m.message == plat::WM_QUIT;
    // Run only on a loop that was told: one that was not would never end.
    return told;
  }
};

TEST(EndOnSignal, BeforeTheMainWindowExistsTheLoopIsToldToEnd) {
  ScopedEnv null_display("QP_DISPLAY", "null");
  StartingApp app;
  // RunApplication is given no application object; it works on the one that construction
  // registered, so that is checked first.
  ASSERT_EQ(plat::GetApplication(), &app);
  char name[] = "wvbn";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(plat::RunApplication(1, argv), 0);
  EXPECT_TRUE(app.told) << "the loop of the UI thread was not told to end";
  EXPECT_TRUE(app.IsEndingOnSignal());
  EXPECT_EQ(app.GetMainWindowHandle(), 0u);
}

TEST(WritableFiles, AProgramFolderThatCannotBeWrittenSendsThemToTheUsersDataFolder) {
  TempDir program, data;
  (void)plat::WriteWholeFile(program.File("wvbn.ini"), "[ADVERT]\r\nPay=http://p\r\n");
  ScopedEnv data_home("XDG_DATA_HOME", data.path());
  plat::SetSystemFolder(program.path());

  qp_test::ProgramFolderScope folder(program.path());
  EXPECT_EQ(plat::WritableFolder(), program.path());
  // Makes the folder count as not writable without touching the disk's permissions. It is held in
  // an optional so that it can be ended before the folder scope around it.
  std::optional<qp_test::ProgramFolderWritableScope> writable(std::in_place, 0);
  EXPECT_EQ(plat::WritableFolder(), data.File("wvbn/"));
  {
    TestApp app(qp_test::TestSecrets());
    EXPECT_EQ(app.GetTempDir(), data.File("wvbn/temp/"));
    QrxLogInit("Game", 0);
    // rfind with position 0 is a test for a prefix; the rest of the log's name is left open.
    EXPECT_EQ(QrxLogFilePath().rfind(data.File("wvbn/Game"), 0), 0u) << QrxLogFilePath();
    QrxLogTerm();
    // The settings: the program's file copied once, then the user's own.
    EXPECT_EQ(app.GetGameIniPath(), data.File("wvbn/wvbn.ini"));
    // The value comes from the copy in the user's folder. The program's file is changed next, and
    // the application must keep giving the old value.
    EXPECT_EQ(app.GetPayUrl(), "http://p");
    (void)plat::WriteWholeFile(program.File("wvbn.ini"), "[ADVERT]\r\nPay=http://changed\r\n");
    EXPECT_EQ(app.GetPayUrl(), "http://p") << "the user's copy stays his";
  }
  writable.reset();
  plat::SetSystemFolder("");
}

// A program folder whose name is Chinese: the program's texts of its paths
// are GBK, the disk's names UTF-8, and each is converted once.
TEST(WritableFiles, AProgramFolderNamedInChineseKeepsItsNameOnDisk) {
  TempDir root;
  const std::string program = root.File("九鸦翎 程序/");  // the program's text
  const std::string native = plat::ToNativePath(program);
  // If the conversion changed nothing, the checks below could not tell a converted name from an
  // unconverted one.
  ASSERT_NE(native, program);
  ASSERT_TRUE(std::filesystem::create_directory(native));
  // The plat functions take the program's text and convert it themselves, while std::filesystem
  // needs the native name. Mixing the two would convert a name twice or not at all.
  ASSERT_TRUE(plat::WriteWholeFile(program + "wvbn.ini", "[ADVERT]\r\nPay=http://p\r\n"));
  qp_test::ProgramFolderScope folder(program);
  ASSERT_EQ(plat::ProgramFolder(), program) << "the program's text";
  qp_test::ProgramFolderWritableScope writable(1);
  {
    TestApp app(qp_test::TestSecrets());
    EXPECT_EQ(app.GetModuleDir(), program);
    EXPECT_EQ(app.GetTempDir(), program + "temp/");
    EXPECT_TRUE(std::filesystem::is_directory(native + "temp"));
    EXPECT_TRUE(plat::WriteWholeFile(app.GetTempDir() + "1_7.txt", "notice"));
    EXPECT_TRUE(std::filesystem::is_regular_file(native + "temp/1_7.txt"));
    EXPECT_EQ(app.GetGameIniPath(), program + "wvbn.ini");
    EXPECT_EQ(app.GetPayUrl(), "http://p");
    QrxLogInit("Game", 0);
    QrxLog("a line in %s", app.GetModuleDir().c_str());
    EXPECT_EQ(QrxLogFilePath().rfind(program + "Game", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(plat::ToNativePath(QrxLogFilePath())));
    // The day log is GBK: the folder's name in it reads back as the disk's.
    const std::string log = plat::ReadWholeFile(QrxLogFilePath()).value_or("");
    EXPECT_NE(log.find("a line in " + program), std::string::npos) << log;
    QrxLogTerm();
  }
  // Nothing went to a folder of a garbled name beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(root.path())) {
    // The iterator gives the path without a closing slash, whereas native ends in one.
    EXPECT_EQ(e.path().string() + "/", native);
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(StartUpTest, TheTableHeadValueIsZeroInReplayMode) {
  TestApp app(qp_test::TestSecrets());
  // A table result head whose word 35 is 77.
  std::string body(244 + 288, '\0');
  int32_t w = 77;
  // Word 35 starts at byte 140 of the 532-byte body.
  std::memcpy(&body[35 * 4], &w, 4);
  app.ApplyTableResult(body.data(), body.size());
  int value = app.GetTableHeadValue();
  EXPECT_EQ(value, 77);
  app.SetReplayMode(1);
  // Replay mode hides the stored value and does not clear it, as switching back shows.
  EXPECT_EQ(app.GetTableHeadValue(), 0);
  app.SetReplayMode(0);
  EXPECT_EQ(app.GetTableHeadValue(), value);
}

// ---- The boxes and hooks, against a frame board that records

class RecordingBoard : public FrameBoardHooks {
 public:
  std::vector<std::string> calls;
  // A copy of the event, since the pointer is only known to be good during the call.
  EngineEvent last_ok{};
  EngineObject* GetTableBoard() override { return nullptr; }
  EngineObject* GetSystemBarLayer() override { return nullptr; }
  // The entry is text, seconds, style and face, with "-" for no face and " cancel" added if there
  // is a cancel event: "message 服务器维护 0 0 -".
  void ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds,
                      int style, const char* face) override {
    if (ok) last_ok = *ok;
    calls.push_back("message " + text + " " + std::to_string(seconds) + " " + std::to_string(style) + " " +
                    (face ? face : "-") + (cancel ? " cancel" : ""));
  }
  void ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) override {
    calls.push_back("notice " + text + " " + std::to_string(seconds) + " " + std::to_string(style) + " " + face);
  }
  // Records nothing, so a text box would not show in calls.
  void ShowTextBox(const std::string&, const std::string&, int, int, int, const char*, const char*,
                   const char*) override {}
  void OnEnterWaiting() override { calls.push_back("waiting"); }
  void OnEnterPlaying() override { calls.push_back("playing"); }
  void OnEnterWithState() override { calls.push_back("state"); }
  void OnMatchSignedUp() override { calls.push_back("signed up"); }
  void OnMatchNotSignedUp() override { calls.push_back("not signed up"); }
  void OnMatchWashout() override { calls.push_back("washout"); }
  void OnMatchEnded() override { calls.push_back("ended"); }
  void OnMatchLate() override { calls.push_back("late"); }
  void OnMatchSystemCancel() override { calls.push_back("system cancel"); }
  void OnMatchSelfCancel() override { calls.push_back("self cancel"); }
  void OnMatchWaitSignUpCheck() override { calls.push_back("wait check"); }
  void OnMatchSystemRejected() override { calls.push_back("rejected"); }
  void OnMatchAlreadyStarted() override { calls.push_back("started"); }
};

TEST_F(StartUpTest, SilverLimitsWithoutTheSafeBoxGiveANotice) {
  TestApp app(qp_test::TestSecrets());
  RecordingBoard board;
  app.hooks = &board;
  std::string body(16, '\0');
  // The notices do not quote the limits 300 and 1000, which is why the empty body below gives the
  // same line as the first.
  int32_t words[4] = {0, 0, 300, 1000};
  std::memcpy(body.data(), words, 16);
  app.OnSilverBelowMinimum(body.data(), 16);
  app.OnSilverAboveMaximum(body.data(), 16);
  app.OnSilverBelowMinimum(nullptr, 0);  // a short body reads as zeros
  EXPECT_EQ(board.calls, (std::vector<std::string>{"notice 对不起，您的银子不够啦！ 10 48 qzf没钱",
                                                   "notice 客官，您的银子也太多了，快去存起来吧！ 10 48 qzf财神",
                                                   "notice 对不起，您的银子不够啦！ 10 48 qzf没钱"}));
  board.calls.clear();
  app.OnAllowanceClaimReply(1, "", 500);
  EXPECT_EQ(board.calls, (std::vector<std::string>{"message 已赠送银子500两到游戏中! 10 52 qzf财神"}));
}

// The server's message box is the engine's own, so that it shows on any
// display, and its text is in the log.
TEST_F(StartUpTest, AServerMessageBoxIsTheEnginesBoxAndALogLine) {
  QrxLogInit("Box", 0);
  TestApp app(qp_test::TestSecrets());
  RecordingBoard board;
  app.hooks = &board;
  app.NotifyPlainMessageBox("服务器维护");
  EXPECT_EQ(board.calls, (std::vector<std::string>{"message 服务器维护 0 0 -"}));
  const std::string log = plat::ReadWholeFile(QrxLogFilePath()).value_or("");
  EXPECT_NE(log.find("server message box: 服务器维护"), std::string::npos) << log;
  QrxLogTerm();
}

TEST_F(StartUpTest, APageThatDidNotOpenIsToldWithItsAddressAndWhy) {
  TestApp app(qp_test::TestSecrets());
  RecordingBoard board;
  app.hooks = &board;
  // An empty reason stands for success. The optional last argument, used further down, changes the
  // wording from a page to a folder.
  app.TellUrlNotOpened("http://qp.example/shop", "");
  EXPECT_TRUE(board.calls.empty()) << "an opened page says nothing";
  app.TellUrlNotOpened("http://qp.example/shop", "没有找到可用的浏览器。");
  EXPECT_EQ(board.calls,
            (std::vector<std::string>{"message 网页没有打开：\r\nhttp://qp.example/shop\r\n没有找到可用的浏览器。 0 48 qzf抱歉"}));
  board.calls.clear();
  app.TellUrlNotOpened("/home/u/replays", "没有找到可用的文件管理器。", true);
  EXPECT_EQ(board.calls, (std::vector<std::string>{
                             "message 文件夹没有打开：\r\n/home/u/replays\r\n没有找到可用的文件管理器。 0 48 qzf抱歉"}));
}

TEST_F(StartUpTest, EntryRepliesReachTheirHooks) {
  TestApp app(qp_test::TestSecrets());
  RecordingBoard board;
  app.hooks = &board;
  EXPECT_EQ(app.GetMyChairNo(), -1);
  app.OnEnterReplyWaiting(nullptr, 0);
  EXPECT_EQ(app.GetMyChairNo(), 0) << "an unseated user takes chair 0";
  EXPECT_FALSE(app.IsGamePlaying());
  app.OnEnterReplyPlaying(nullptr, 0);
  EXPECT_TRUE(app.IsGamePlaying());
  // Cleared so that the next reply has to set the playing state itself.
  app.ClearGamePlaying();
  app.OnEnterReplyState(nullptr, 0);
  EXPECT_TRUE(app.IsGamePlaying());
  // The match replies come without a body here and must still reach their hooks, each exactly once
  // and in this order.
  app.OnMatchReplyNoSignUp(nullptr, 0);
  app.OnMatchReplyWashout(nullptr, 0);
  app.OnMatchReplyEnded(nullptr, 0);
  app.OnMatchReplyLate(nullptr, 0);
  app.OnMatchReplyStarted(nullptr, 0);
  app.OnMatchReplySystemCancel(nullptr, 0);
  app.OnMatchReplySelfCancel(nullptr, 0);
  app.OnMatchReplyWaitCheck(nullptr, 0);
  app.OnMatchReplyRejected(nullptr, 0);
  EXPECT_EQ(board.calls, (std::vector<std::string>{"waiting", "playing", "state", "not signed up", "washout", "ended",
                                                   "late", "started", "system cancel", "self cancel", "wait check",
                                                   "rejected"}));
}

TEST_F(StartUpTest, TheMatchResultReplyFillsTheOwnRecordsAndChairZero) {
  TestApp app(qp_test::TestSecrets());
  RecordingBoard board;
  app.hooks = &board;
  app.SetOwnPlayer(1001, -1, 0);
  // 75 words: the result from word 0 and the state block from word 65 to 74.
  std::string body(75 * 4, '\0');
  auto put = [&](size_t word, int32_t v) { std::memcpy(&body[word * 4], &v, 4); };
  put(0, 1001);                           // result: user id
  std::memcpy(&body[20], "Me", 3);        // result: name
  put(48, 333);                           // result byte 192: match silver
  put(65 + 2, 600);                       // state block word 2: the match state
  // Word 66 of the result is byte 66 * 4 = 264, read back below as value264.
  put(74, 9);                             // into result word 66
  app.OnMatchReplyResult(body.data(), static_cast<int32_t>(body.size()));
  const ResultRecord* own = app.GetResult(0);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->user_id, 1001);
  EXPECT_EQ(own->value264, 9);
  EXPECT_EQ(app.GetMatchState(), 600);
  const PlayerRecord* chair0 = app.GetChairPlayer(0);
  ASSERT_NE(chair0, nullptr);
  EXPECT_EQ(chair0->user_id, 1001);
  EXPECT_STREQ(chair0->name, "Me");
  EXPECT_EQ(chair0->silver, 333);
  EXPECT_EQ(app.GetMyChairNo(), 0);
  EXPECT_EQ(board.calls, (std::vector<std::string>{"signed up"}));

  // A short reply copies what it has and reads no further.
  app.OnMatchReplyResult(body.data(), 8);
  EXPECT_EQ(app.GetMatchState(), 600);
}

}  // namespace
