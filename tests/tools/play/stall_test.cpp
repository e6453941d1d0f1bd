// A link that stands still and moves again: the client plays through a real
// SOCKS5 proxy that is stopped (SIGSTOP) and resumed (SIGCONT) during the
// user's own turn, during the others' and between moves. The waits are the
// client's test settings, so that each stall stands for a longer one: shorter
// than the request wait, shorter than the network-lost notice, or longer than
// the notice and the program's new start.
#include <signal.h>

#include <regex>

#include "play_fixture.h"

namespace {
using namespace play_test;

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Short waits: a game request gives up after 1.5 s, the notice counts 3 s.
constexpr const char* kClientIni = "[Test]\r\nGameRequestWaitMs=1500\r\nNetworkLostSeconds=3\r\n";
// The server logs the user's turn as it writes it: the proxy is given a
// moment to pass it on before it stops, well before auto-play throws, on the
// clock's second tick.
constexpr auto kRelayPause = std::chrono::milliseconds(300);
// Short turns: should the proxy still stop before the turn reached the client,
// the client, told of no turn, throws nothing and finds the link silent only
// once the other's clock has stood at zero for 14 ticks.
constexpr const char* kStallServerIni =
    "[robots]\nJoinMs=200\nMoveMs=60\nDealMs=500\n[throwwait]\nthrowtime=15\nfirstthrowtime=15\n";
// The notice of a stall at the user's turn comes after that long at the most.
constexpr auto kNoticeWait = std::chrono::seconds(60);

class StallTest : public PlayTest {
 protected:
  std::string ServerIni() const override { return kStallServerIni; }
  void SetUp() override {
    PlayTest::SetUp();
    if (testing::Test::IsSkipped() || HasFatalFailure()) return;
    if (access(kProxy, X_OK) != 0) GTEST_SKIP() << "microsocks is not installed";
    ASSERT_TRUE(plat::WriteWholeFile(work_.File("dist/wvbn.ini"), kClientIni));
    uint16_t port = 0;
    proxy_ = StartListener(
        [](uint16_t p) { return std::vector<std::string>{kProxy, "-i", "127.0.0.1", "-p", std::to_string(p)}; },
        work_.File("proxy.txt"), Left(kStepWait), &port);
    ASSERT_TRUE(proxy_) << Read(work_.File("proxy.txt"));
    proxy_port_ = std::to_string(port);
  }
  void TearDown() override {
    // A stopped proxy takes no SIGTERM: it runs again before it is stopped.
    if (proxy_) kill(proxy_->pid(), SIGCONT);
  }

  std::unique_ptr<Child> StartThroughProxy() {
    return StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"),
                      "QP_AUTO_GAME_ACTIONS=observe"},
                     {"--proxy", "127.0.0.1:" + proxy_port_});
  }
  // Waits for the `n`th time the server's log holds `what`.
  bool WaitForCount(const std::string& path, const std::string& what, size_t n) {
    std::string text;
    return qp_test::PumpUntil([&] { return CountOf(Read(path), what) >= n; },
                              qp_test::SleepStep(qp_test::milliseconds(20)), Left(kGameWait));
  }
  void Stop() { ASSERT_EQ(kill(proxy_->pid(), SIGSTOP), 0); }
  void Resume() { ASSERT_EQ(kill(proxy_->pid(), SIGCONT), 0); }

  // What every stall leaves: the game played to its end and settled as the
  // server's rules say, no walk-out and no fine, nobody told of a forced exit.
  void ExpectTheGameWentOn(const std::string& client) {
    const std::string server = Read(server_log_);
    const std::string computed = Scores(server, "game 1 ends, scores");
    ASSERT_NE(computed, "(none)") << server;
    EXPECT_EQ(Scores(client, "wvbn: game over, scores by chair"), computed) << client;
    // The client leaves once the game is over; none before.
    const std::string game = server.substr(0, server.find("game 1 ends"));
    EXPECT_EQ(game.find("leaves table"), std::string::npos) << server;
    EXPECT_EQ(server.find("left a running game"), std::string::npos) << server;
    EXPECT_EQ(client.find(Utf8(u8"强行退出")), std::string::npos) << client;
    const std::optional<Settlement> settled = SettlementOf(server);
    ASSERT_TRUE(settled) << server;
    EXPECT_EQ(StoredSilver(Read(work_.File("server/users.txt")), 1001), settled->purse[0]);
  }

  static constexpr const char* kProxy = "/usr/bin/microsocks";
  const std::string lost_ = Utf8(u8"wvbn: notice: 您的网络出现了异常，请重新登录大厅。");
  const std::string taken_back_ = "wvbn: notice taken back";
  const std::string turn_ = "the turn goes to user 1001";
  std::string proxy_port_;
  std::unique_ptr<Child> proxy_;
};

// A short stall between moves goes by unseen; one during the user's turn
// that outlasts the throw's wait is told, and taken back as the link moves:
// the game goes on where it stands and the program is not started again.
TEST_F(StallTest, StallsShorterThanTheNoticeLeaveTheGameWhereItStands) {
  auto hall = StartThroughProxy();
  ASSERT_TRUE(WaitForCount(server_log_, turn_, 1)) << Read(server_log_) << Read(hall_log_);
  // Another's turn: the user's throw has gone, the robots play meanwhile.
  ASSERT_TRUE(WaitForCount(server_log_, "user 1001 plays", 1)) << Read(server_log_);
  Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Resume();
  // The user's turn: its throw leaves into the stall and waits in vain.
  const size_t turns = CountOf(Read(server_log_), turn_);
  ASSERT_TRUE(WaitForCount(server_log_, turn_, turns + 1)) << Read(server_log_);
  std::this_thread::sleep_for(kRelayPause);
  Stop();
  std::string text;
  ASSERT_TRUE(WaitFor(hall_log_, lost_, Left(kNoticeWait), &text)) << text << Read(server_log_);
  Resume();
  ASSERT_TRUE(WaitFor(hall_log_, taken_back_, Left(kStepWait), &text)) << text;

  const std::optional<int> status = hall->Wait(Left(kGameWait));
  ASSERT_TRUE(status) << Read(hall_log_);
  EXPECT_EQ(*status, 0) << Read(hall_log_);
  const std::string client = Read(hall_log_);
  ExpectTheGameWentOn(client);
  EXPECT_EQ(CountOf(client, lost_), 1u) << client;
  EXPECT_EQ(CountOf(client, taken_back_), 1u) << client;
  EXPECT_EQ(client.find("client started again"), std::string::npos) << client;
  EXPECT_EQ(Read(server_log_).find("dropped out"), std::string::npos) << Read(server_log_);
}

// A stall longer than the notice: its end closes the connection without a
// leave, the program starts again, reaches the server once the proxy moves,
// and the user is back at the table for the rest of the game.
TEST_F(StallTest, AStallLongerThanTheNoticeLeavesAsADropAndTheUserComesBack) {
  auto hall = StartThroughProxy();
  std::string text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 sits", Left(kStepWait), &text)) << text << Read(hall_log_);
  // Someone else at the table, straight to the server: a looker-on, with a
  // hall folder of its own, as the first hall's ini names the proxy.
  const std::string looker_log = work_.File("hall2.txt");
  auto looker = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("b.jpg"),
                           "QP_AUTO_GAME_ACTIONS=observe"},
                          {"--user", "1003", "--look-on", "--name", Utf8(u8"旁观者"), "--hall-folder",
                           work_.File("hall2/"), "--no-proxy"},
                          looker_log);
  ASSERT_TRUE(WaitForCount(server_log_, turn_, 1)) << Read(server_log_) << Read(hall_log_);
  std::this_thread::sleep_for(kRelayPause);
  Stop();
  ASSERT_TRUE(WaitFor(hall_log_, lost_, Left(kNoticeWait), &text)) << text << Read(server_log_);
  ASSERT_TRUE(WaitFor(hall_log_, "client started again", Left(kStepWait), &text)) << text << Read(server_log_);
  Resume();
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 returns to table 0 chair 0", Left(kStepWait), &text))
      << text << Read(hall_log_);

  const std::optional<int> status = hall->Wait(Left(kGameWait));
  ASSERT_TRUE(status) << Read(hall_log_);
  EXPECT_EQ(*status, 0) << Read(hall_log_);
  const std::string client = Read(hall_log_);
  ExpectTheGameWentOn(client);
  EXPECT_EQ(CountOf(client, lost_), 1u) << client;
  EXPECT_EQ(CountOf(client, "client started again"), 1u) << client;
  EXPECT_NE(client.find("wvbn: game restored"), std::string::npos) << client;
  // The looker-on saw the game to its end, and nobody walk out.
  const std::optional<int> watched = looker->Wait(Left(kGameWait));
  ASSERT_TRUE(watched) << Read(looker_log);
  EXPECT_EQ(*watched, 0) << Read(looker_log);
  const std::string seen = Read(looker_log);
  EXPECT_EQ(Scores(seen, "wvbn: game over, scores by chair"), Scores(Read(server_log_), "game 1 ends, scores")) << seen;
  // The user leaves once the game is over, which the looker-on may see.
  const std::string watching = seen.substr(0, seen.find("wvbn: game over"));
  EXPECT_EQ(watching.find(Utf8(u8"强行退出")), std::string::npos) << seen;
  EXPECT_EQ(watching.find(Utf8(u8"已经离开")), std::string::npos) << seen;
  // The program that gave the link up asked the server nothing; only the
  // one that came back leaves, once the game is over.
  std::string logs;
  for (const auto& e : std::filesystem::directory_iterator(work_.File("dist")))
    if (e.path().filename().string().rfind("Game2", 0) == 0) logs += Read(e.path().string());
  const size_t dropped = logs.find("closed without a leave");
  ASSERT_NE(dropped, std::string::npos) << logs;
  EXPECT_GT(logs.find("The leave of user 1001 is asked of the server"), dropped) << logs;
}

}  // namespace
