// A user's journeys end to end, each with real processes: the local server,
// a local hall for every client and the clients they start, offscreen, all
// sharing one user store as the real platform's hall and server share theirs.
#include <signal.h>

#include <sstream>

#include "play_fixture.h"
#include "platform/sockets/sockets.h"

namespace {
using namespace play_test;

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// What a user the store has never seen starts with.
constexpr long long kStartSilver = 100000;

// Two players at a table need both before the robots come.
class TwoPlayersTest : public PlayTest {
 protected:
  std::string ServerIni() const override {
    return "[robots]\nJoinMs=200\nMoveMs=60\nDealMs=500\nPlayers=2\n[throwwait]\nthrowtime=60\nfirstthrowtime=60\n";
  }
};

TEST_F(TwoPlayersTest, TwoClientsPlayAWholeGameSeeEachOthersNamesAndAgreeWithTheServer) {
  const std::string other_log = work_.File("hall2.txt");
  auto first = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg")});
  ASSERT_TRUE(first->started());
  std::string text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 sits", Left(kStepWait), &text)) << text << Read(hall_log_);
  auto second = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("b.jpg")},
                          {"--user", "1002", "--chair", "1", "--name", Utf8(u8"小明")}, other_log);
  ASSERT_TRUE(second->started());
  const std::optional<int> a = first->Wait(Left(kGameWait)), b = second->Wait(Left(kGameWait));
  ASSERT_TRUE(a && b) << Read(hall_log_) << Read(other_log) << Read(server_log_);
  EXPECT_EQ(*a, 0) << Read(hall_log_);
  EXPECT_EQ(*b, 0) << Read(other_log);
  const std::string server = Read(server_log_), one = Read(hall_log_), two = Read(other_log);
  const std::string computed = Scores(server, "game 1 ends, scores");
  ASSERT_NE(computed, "(none)") << server;
  EXPECT_EQ(Scores(one, "wvbn: game over, scores by chair"), computed) << one;
  EXPECT_EQ(Scores(two, "wvbn: game over, scores by chair"), computed) << two;
  // Each screen names both players and never a player without a name.
  for (const std::string* log : {&one, &two}) {
    EXPECT_NE(log->find(Utf8(u8"[本机玩家]")), std::string::npos) << *log;
    EXPECT_NE(log->find(Utf8(u8"[小明]")), std::string::npos) << *log;
    EXPECT_EQ(log->find("wvbn:  []"), std::string::npos) << *log;
  }
  // Both screens give every chair, the robots' too, the same name.
  const std::vector<std::string> names = ChairNames(one);
  EXPECT_EQ(names.size(), 4u) << one;
  EXPECT_EQ(ChairNames(two), names) << two;

  // The silver after the game as the server settled it: on both screens, in
  // the store, and from the purses the users started with.
  const std::optional<Settlement> settled = SettlementOf(server);
  ASSERT_TRUE(settled) << server;
  // A drawn game (every score 0) moves no silver; any other moves some, to the winners.
  const long long score0 = std::stoll(computed);
  EXPECT_EQ(settled->change[0] > 0, score0 > 0) << "silver follows the score\n" << server;
  EXPECT_EQ(settled->change[0] == 0, score0 == 0) << "a game of a silver room moves silver unless drawn\n" << server;
  EXPECT_EQ(settled->change[0] + settled->change[1], 0) << "one side's gain is the other's loss\n" << server;
  std::string purses;
  for (long long p : settled->purse) purses += (purses.empty() ? "" : " ") + std::to_string(p);
  EXPECT_EQ(ShownSilver(one), purses) << one;
  EXPECT_EQ(ShownSilver(two), purses) << two;
  const std::string users = Read(work_.File("server/users.txt"));
  EXPECT_NE(users.find(Utf8(u8"\t小明")), std::string::npos) << users;
  for (int chair : {0, 1}) {
    SCOPED_TRACE(chair);
    EXPECT_EQ(settled->purse[size_t(chair)], kStartSilver + settled->change[size_t(chair)]) << server;
    EXPECT_EQ(StoredSilver(users, 1001 + chair), settled->purse[size_t(chair)]) << users;
  }
}

TEST_F(TwoPlayersTest, ChatCrossesBothWaysWithItsMarkUpShownAsText) {
  const std::string other_log = work_.File("hall2.txt");
  auto first = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"), "QP_AUTO_GAME_ACTIONS=chat"});
  std::string text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 sits", Left(kStepWait), &text)) << text << Read(hall_log_);
  auto second = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("b.jpg"),
                           "QP_AUTO_GAME_ACTIONS=chat"},
                          {"--user", "1002", "--chair", "1", "--name", Utf8(u8"小明")}, other_log);
  // The tags the users typed reach the chat box escaped: shown, never obeyed.
  const std::string said = Utf8(u8"看#<c=255#>红字#<#>了");
  ASSERT_TRUE(WaitFor(hall_log_, Utf8(u8"wvbn: chat: .*小明说: .*") + said, Left(kGameWait), &text)) << text;
  ASSERT_TRUE(WaitFor(other_log, Utf8(u8"wvbn: chat: .*本机玩家说: .*") + said, Left(kGameWait), &text)) << text;
  EXPECT_EQ(text.find(Utf8(u8"<c=255>红字")), std::string::npos) << text;
  const std::optional<int> a = first->Wait(Left(kGameWait)), b = second->Wait(Left(kGameWait));
  ASSERT_TRUE(a && b) << Read(hall_log_) << Read(other_log);
  EXPECT_EQ(*a, 0);
  EXPECT_EQ(*b, 0);
}

TEST_F(TwoPlayersTest, ALeaveMidGameWithTheOthersConsentEndsBothSidesCleanly) {
  const std::string other_log = work_.File("hall2.txt");
  auto asker = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"),
                          "QP_AUTO_GAME_ACTIONS=leave"});
  std::string text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 sits", Left(kStepWait), &text)) << text << Read(hall_log_);
  auto partner = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("b.jpg"),
                            "QP_AUTO_GAME_ACTIONS=agree"},
                           {"--user", "1002", "--chair", "1", "--name", Utf8(u8"小明")}, other_log);
  // The asker's window goes by itself once the others agreed.
  const std::optional<int> gone = asker->Wait(Left(kGameWait));
  ASSERT_TRUE(gone) << Read(hall_log_) << Read(other_log) << Read(server_log_);
  EXPECT_EQ(*gone, 0) << Read(hall_log_);
  const std::string one = Read(hall_log_);
  EXPECT_NE(one.find("wvbn: leave asked of the others"), std::string::npos) << one;
  EXPECT_NE(one.find(Utf8(u8"wvbn: notice: 其他玩家同意您退出游戏！")), std::string::npos) << one;
  EXPECT_NE(one.find("hall: status "), std::string::npos) << "the leave is reported to the hall\n" << one;
  const std::string server = Read(server_log_);
  EXPECT_NE(server.find("the others let user 1001 leave; the game ends"), std::string::npos) << server;
  EXPECT_NE(server.find("user 1001 leaves table 0"), std::string::npos) << server;
  // The partner agreed and was told the game is over.
  ASSERT_TRUE(WaitFor(other_log, Utf8(u8"wvbn: notice: 本机玩家 已经离开，游戏结束。"), Left(kStepWait), &text)) << text;
  EXPECT_NE(text.find(Utf8(u8"asked to let 本机玩家 leave; agreeing")), std::string::npos) << text;
  kill(partner->pid(), SIGTERM);
  const std::optional<int> after = partner->Wait(Left(kStepWait));
  ASSERT_TRUE(after) << Read(other_log);
  EXPECT_EQ(*after, 0) << Read(other_log);
}

TEST_F(PlayTest, ALookerOnAsksToSeeAHandAndThePlayerAllowsIt) {
  const std::string looker_log = work_.File("hall2.txt");
  auto player = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"),
                           "QP_AUTO_GAME_ACTIONS=agree"});
  std::string text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 sits", Left(kStepWait), &text)) << text << Read(hall_log_);
  auto looker = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("b.jpg"),
                           "QP_AUTO_GAME_ACTIONS=ask-cards,observe"},
                          {"--user", "1003", "--look-on", "--name", Utf8(u8"旁观者")}, looker_log);
  // The player's hall announces the looker-on; the player's client then knows who asks.
  ASSERT_TRUE(WaitFor(hall_log_, "looker-on 1003 at chair 0 announced", Left(kStepWait), &text)) << text;
  // A second looker-on, later: the first one's hall tells him of it as the player's does.
  const std::string second_log = work_.File("hall3.txt");
  auto second = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("c.jpg"),
                           "QP_AUTO_GAME_ACTIONS=ask-cards"},
                          {"--user", "1004", "--look-on", "--name", Utf8(u8"后来者")}, second_log);
  ASSERT_TRUE(WaitFor(hall_log_, "looker-on 1004 at chair 0 announced", Left(kStepWait), &text)) << text;
  ASSERT_TRUE(WaitFor(looker_log, "looker-on 1004 at chair 0 announced", Left(kStepWait), &text)) << text;
  const auto shown = WaitFor(looker_log, "wvbn: hand of chair 0 shown: (\\d+) cards", Left(kGameWait), &text);
  ASSERT_TRUE(shown) << text << Read(hall_log_) << Read(server_log_);
  EXPECT_NE(Read(hall_log_).find(Utf8(u8"wvbn: asked to show the hand by 旁观者; allowing")), std::string::npos)
      << Read(hall_log_);
  // The cards the looker-on sees are the player's hand as it was then.
  const auto held = WaitFor(server_log_, "the hand of chair 0 shown to a looker-on: (\\d+) cards", Left(kStepWait), &text);
  ASSERT_TRUE(held) << text;
  EXPECT_EQ((*shown)[1], (*held)[1]);
  EXPECT_GT(std::stoi((*shown)[1]), 0);
  // The first looker-on reads who the player let see the hand, the later one too.
  EXPECT_TRUE(WaitFor(looker_log, Utf8(u8"wvbn: line: .*本机玩家允许后来者看牌"), Left(kGameWait), &text)) << text;
  const std::optional<int> a = player->Wait(Left(kGameWait)), b = looker->Wait(Left(kGameWait)),
                           c = second->Wait(Left(kGameWait));
  ASSERT_TRUE(a && b && c) << Read(hall_log_) << Read(looker_log) << Read(second_log);
  EXPECT_EQ(*a, 0) << Read(hall_log_);
  EXPECT_EQ(*b, 0) << Read(looker_log);
  EXPECT_EQ(*c, 0) << Read(second_log);
}

// A match room of two games that begins two seconds after the sign-up.
// Two games, each under a minute, and the sign-up before them.
constexpr auto kMatchWait = std::chrono::seconds(200);

class MatchTest : public PlayTest {
 protected:
  std::string ServerIni() const override {
    return std::string(kServerIni) + "[match]\nGames=2\nStartSeconds=2\n";
  }
  std::vector<std::string> ServerArgs() const override { return {"--match"}; }
};

TEST_F(MatchTest, AMatchAgainstRobotsRunsFromTheSignUpToItsResultDialog) {
  auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"),
                         "QP_AUTO_GAME_ACTIONS=observe"},
                        {"--match"});
  ASSERT_TRUE(hall->started());
  std::string text;
  auto result = WaitFor(hall_log_, Utf8(u8"wvbn: match result: 第(\\d+)名"), Left(kMatchWait), &text);
  ASSERT_TRUE(result) << text << Read(server_log_);
  EXPECT_NE(text.find("wvbn: match sign-up pressed"), std::string::npos) << text;
  const std::string server = Read(server_log_);
  EXPECT_NE(server.find("user 1001 signs up for the match"), std::string::npos) << server;
  EXPECT_NE(server.find("the match of user 1001 begins"), std::string::npos) << server;
  EXPECT_NE(server.find("the match of user 1001 ends at rank " + (*result)[1]), std::string::npos) << server;
  const std::regex game_over("wvbn: game over, scores by chair");
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), game_over), std::sregex_iterator()), 2)
      << text;
  EXPECT_EQ(text.find(Utf8(u8"比赛程序初始化失败")), std::string::npos) << text;
  // Each game of the match opens its chat with the elimination turn it belongs to.
  const std::regex heading(Utf8(u8"wvbn: line: .*淘汰赛第一轮"));
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), heading), std::sregex_iterator()), 2)
      << text;
  kill(hall->pid(), SIGTERM);
  const std::optional<int> status = hall->Wait(Left(kStepWait));
  ASSERT_TRUE(status) << Read(hall_log_);
  EXPECT_EQ(*status, 0) << Read(hall_log_);
}

TEST_F(PlayTest, TypedAmountsGoIntoTheSafeBoxAndComeBackOut) {
  auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"),
                         "QP_AUTO_GAME_ACTIONS=safe-box"},
                        {"--room-type", "0x1000000"});
  const std::optional<int> status = hall->Wait(Left(kGameWait));
  ASSERT_TRUE(status) << Read(hall_log_) << Read(server_log_);
  EXPECT_EQ(*status, 0) << Read(hall_log_);
  const std::string text = Read(hall_log_), server = Read(server_log_);
  EXPECT_NE(text.find("wvbn: safe box opened: 10000"), std::string::npos) << text;
  EXPECT_NE(text.find("wvbn: deposit typed: 309"), std::string::npos) << text;
  EXPECT_NE(text.find("wvbn: safe box after the deposit: 10309"), std::string::npos) << text;
  EXPECT_NE(text.find("wvbn: take-out typed: 209"), std::string::npos) << text;
  EXPECT_NE(text.find("wvbn: safe box after the take-out: 10100"), std::string::npos) << text;
  EXPECT_NE(server.find("user 1001 puts away 309 silver"), std::string::npos) << server;
  EXPECT_NE(server.find("user 1001 takes out 209 silver"), std::string::npos) << server;
  EXPECT_NE(server.find("game 1 ends"), std::string::npos) << server;
  // The balance is the store's, for the next run and for the hall.
  EXPECT_NE(Read(work_.File("server/users.txt")).find("\t10100\t"), std::string::npos)
      << Read(work_.File("server/users.txt"));
}

// Robots slow enough that a game outlasts a client's restart.
class RejoinTest : public PlayTest {
 protected:
  std::string ServerIni() const override {
    return "[robots]\nJoinMs=200\nMoveMs=400\nDealMs=500\n[throwwait]\nthrowtime=15\nfirstthrowtime=15\n";
  }
};

// A logout or a shutdown sends SIGTERM: the client leaves the table as a
// drop, asks nothing, writes its settings and is gone.
TEST_F(RejoinTest, SigtermMidGameEndsTheClientAsADropWithItsSettingsSaved) {
  // Settings the client has not written yet.
  ASSERT_TRUE(plat::WriteWholeFile(work_.File("dist/wvbn.ini"), "[Test]\r\nIsMatch=0\r\n"));
  auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg")});
  ASSERT_TRUE(hall->started());
  std::string text;
  auto pid = WaitFor(hall_log_, "started .* \\(pid (\\d+)\\)", kStepWait, &text);
  ASSERT_TRUE(pid) << text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 plays", kGameWait, &text)) << text << Read(hall_log_);
  ASSERT_EQ(kill(std::stoi((*pid)[1]), SIGTERM), 0);
  const std::optional<int> ended = hall->Wait(kStepWait);
  ASSERT_TRUE(ended) << "the client is still there after SIGTERM\n" << Read(hall_log_);
  EXPECT_EQ(*ended, 0) << Read(hall_log_);
  EXPECT_NE(Read(hall_log_).find("client ended with status 0"), std::string::npos) << Read(hall_log_);
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 dropped out of the game", kStepWait, &text)) << text;
  EXPECT_EQ(text.find("user 1001 leaves table"), std::string::npos) << text;
  const std::string ini = Read(work_.File("dist/wvbn.ini"));
  EXPECT_NE(ini.find("[GAMESET]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("SortType="), std::string::npos) << ini;
}

TEST_F(RejoinTest, AClientKilledMidGameRejoinsWithItsHandAndEveryName) {
  auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg")});
  ASSERT_TRUE(hall->started());
  std::string text;
  auto pid = WaitFor(hall_log_, "started .* \\(pid (\\d+)\\)", Left(kStepWait), &text);
  ASSERT_TRUE(pid) << text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 plays", Left(kGameWait), &text)) << text << Read(hall_log_);
  ASSERT_EQ(kill(std::stoi((*pid)[1]), SIGKILL), 0);
  const std::optional<int> killed = hall->Wait(Left(kStepWait));
  ASSERT_TRUE(killed) << Read(hall_log_);
  EXPECT_EQ(*killed, 128 + SIGKILL) << "the hall ends with its client's status";
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 dropped out of the game", Left(kStepWait), &text)) << text;

  const std::string again_log = work_.File("hall2.txt");
  auto again = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("b.jpg")}, {}, again_log);
  ASSERT_TRUE(again->started());
  auto restored = WaitFor(again_log, "game restored: (\\d+) cards in hand; chairs \\[([^\\]]*)\\] \\[([^\\]]*)\\] "
                                     "\\[([^\\]]*)\\] \\[([^\\]]*)\\]",
                          Left(kGameWait), &text);
  ASSERT_TRUE(restored) << text << Read(server_log_);
  const int cards = std::stoi((*restored)[1]);
  EXPECT_GT(cards, 0);
  EXPECT_LT(cards, 27) << "the hand as it was, less what was played";
  for (int c = 2; c <= 5; ++c) EXPECT_FALSE((*restored)[static_cast<size_t>(c)].empty()) << "chair " << c - 2 << "\n" << text;
  EXPECT_EQ((*restored)[2], Utf8(u8"本机玩家"));
  const std::optional<int> status = again->Wait(Left(kGameWait));
  ASSERT_TRUE(status) << Read(again_log) << Read(server_log_);
  EXPECT_EQ(*status, 0) << Read(again_log);
  EXPECT_NE(Read(server_log_).find("user 1001 returns to table 0 chair 0"), std::string::npos);
  EXPECT_EQ(Scores(Read(again_log), "wvbn: game over, scores by chair"), Scores(Read(server_log_), "game 1 ends, scores"));
}

// Two players at a table; one's client dies in the second game and comes
// back. Both score history tabs follow one rule: each counts the games its
// client saw (the one back, as one that sat down fresh, starts empty), and
// both show the game they both saw with the same figures.
TEST_F(TwoPlayersTest, AfterARejoinBothScoreHistoriesCountTheGamesTheirClientsSaw) {
  const std::string other_log = work_.File("hall2.txt");
  auto first = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"),
                          "QP_AUTO_GAME_ACTIONS=play-on"});
  ASSERT_TRUE(first->started());
  std::string text;
  auto pid = WaitFor(hall_log_, "started .* \\(pid (\\d+)\\)", Left(kStepWait), &text);
  ASSERT_TRUE(pid) << text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 sits", Left(kStepWait), &text)) << text << Read(hall_log_);
  auto second = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("b.jpg"),
                           "QP_AUTO_GAME_ACTIONS=play-on"},
                          {"--user", "1002", "--chair", "1", "--name", Utf8(u8"小明")}, other_log);
  ASSERT_TRUE(second->started());
  auto with = [](const char* when, const char* games) {
    return std::string("score history ") + when + ": (" + games +
           ") games; totals by chair (-?\\d+ -?\\d+ -?\\d+ -?\\d+); newest game (-?\\d+ -?\\d+ -?\\d+ -?\\d+)";
  };
  auto a1 = WaitFor(hall_log_, with("after the game", "\\d+"), Left(kGameWait), &text);
  ASSERT_TRUE(a1) << text << Read(server_log_);
  auto b1 = WaitFor(other_log, with("after the game", "\\d+"), Left(kGameWait), &text);
  ASSERT_TRUE(b1) << text << Read(server_log_);
  EXPECT_EQ((*a1)[1], "1");
  EXPECT_EQ((*b1)[1], "1");
  EXPECT_EQ((*a1)[2], (*b1)[2]) << "one game seen by both";
  ASSERT_TRUE(WaitFor(server_log_, "table 0: game 2 starts", Left(kGameWait), &text)) << text << Read(hall_log_);
  ASSERT_EQ(kill(std::stoi((*pid)[1]), SIGKILL), 0);
  ASSERT_TRUE(first->Wait(Left(kStepWait))) << Read(hall_log_);
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 dropped out of the game", Left(kStepWait), &text)) << text;

  const std::string again_log = work_.File("hall3.txt");
  auto again = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("c.jpg")}, {}, again_log);
  ASSERT_TRUE(again->started());
  auto back = WaitFor(again_log, with("on return", "\\d+"), Left(kGameWait), &text);
  ASSERT_TRUE(back) << text << Read(server_log_);
  EXPECT_EQ((*back)[1], "0") << "the table's earlier games are not taken over";
  EXPECT_EQ((*back)[2], "0 0 0 0");
  auto a2 = WaitFor(again_log, with("after the game", "\\d+"), Left(kGameWait), &text);
  ASSERT_TRUE(a2) << text << Read(server_log_);
  auto b2 = WaitFor(other_log, with("after the game", "2"), Left(kGameWait), &text);
  ASSERT_TRUE(b2) << text << Read(server_log_);
  EXPECT_EQ((*a2)[1], "1");
  EXPECT_EQ((*a2)[2], (*a2)[3]) << "its one game: its figures are the totals";
  EXPECT_EQ((*a2)[3], (*b2)[3]) << "the second game, seen by both";
  std::istringstream before((*b1)[2]), newest((*b2)[3]), after((*b2)[2]);
  for (int c = 0; c < 4; ++c) {
    long long a = 0, b = 0, t = 0;
    before >> a;
    newest >> b;
    after >> t;
    EXPECT_EQ(t, a + b) << "chair " << c;
  }
  const std::optional<int> status = again->Wait(Left(kGameWait)), other = second->Wait(Left(kGameWait));
  ASSERT_TRUE(status && other) << Read(again_log) << Read(other_log);
  EXPECT_EQ(*status, 0) << Read(again_log);
  EXPECT_EQ(*other, 0) << Read(other_log);
}

// A real SOCKS5 proxy from the system between the client and the server.
TEST_F(RejoinTest, AGameThroughASocksProxyThatStopsGivesTheDisconnectNoticeAndARejoin) {
  const char* kProxy = "/usr/bin/microsocks";
  if (access(kProxy, X_OK) != 0) GTEST_SKIP() << "microsocks is not installed";
  const auto proxy_argv_for = [&](uint16_t p) {
    return std::vector<std::string>{kProxy, "-i", "127.0.0.1", "-p", std::to_string(p)};
  };
  uint16_t port = 0;
  auto proxy = StartListener(proxy_argv_for, work_.File("proxy.txt"), Left(kStepWait), &port);
  ASSERT_TRUE(proxy) << Read(work_.File("proxy.txt"));
  const std::vector<std::string> proxy_argv = proxy_argv_for(port);
  const std::vector<std::string> through{"--proxy", "127.0.0.1:" + std::to_string(port)};
  // What the proxy says once it joined a client to the server.
  const std::string joined = "connected to 127.0.0.1:" + port_;
  auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"), "QP_AUTO_GAME_ACTIONS=observe"},
                        through);
  std::string text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 plays", Left(kGameWait), &text)) << text << Read(hall_log_);
  EXPECT_NE(Read(work_.File("dist/hall/VeroVuri.ini")).find("Need=1"), std::string::npos);
  EXPECT_NE(Read(work_.File("proxy.txt")).find(joined), std::string::npos) << Read(work_.File("proxy.txt"));

  // The proxy goes away mid-game: the user is told where to come back to.
  proxy.reset();
  ASSERT_TRUE(WaitFor(hall_log_, Utf8(u8"wvbn: notice: 断线了！请尽快重入房间续玩。\\s+您的位置【练习房_本机】。"),
                      Left(kStepWait), &text))
      << text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 dropped out of the game", Left(kStepWait), &text)) << text;
  kill(hall->pid(), SIGTERM);
  ASSERT_TRUE(hall->Wait(Left(kStepWait))) << Read(hall_log_);

  // Back through the proxy, started again: the game goes on to its end.
  proxy = std::make_unique<Child>(proxy_argv, std::vector<std::string>{}, work_.File("proxy2.txt"));
  ASSERT_TRUE(proxy->started());
  ASSERT_TRUE(qp_test::PumpUntil([&] { return ListensOn(proxy->pid(), port); },
                                 qp_test::SleepStep(qp_test::milliseconds(20)), Left(kStepWait)))
      << Read(work_.File("proxy2.txt"));
  const std::string again_log = work_.File("hall2.txt");
  auto again = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("b.jpg")}, through, again_log);
  ASSERT_TRUE(WaitFor(again_log, "wvbn: game restored: \\d+ cards in hand", Left(kGameWait), &text))
      << text << Read(server_log_);
  // The way back went through the second proxy.
  EXPECT_NE(Read(work_.File("proxy2.txt")).find(joined), std::string::npos) << Read(work_.File("proxy2.txt"));
  const std::optional<int> status = again->Wait(Left(kGameWait));
  ASSERT_TRUE(status) << Read(again_log);
  EXPECT_EQ(*status, 0) << Read(again_log);
  EXPECT_EQ(Scores(Read(again_log), "wvbn: game over, scores by chair"), Scores(Read(server_log_), "game 1 ends, scores"));
}

// The same proxy, stopped (not gone) mid-game and resumed: the user is told
// the network fails while it says nothing, and the game goes on once it answers.
TEST_F(RejoinTest, AProxyThatStopsAnsweringIsToldAndTheGameGoesOnWhenItAnswersAgain) {
  const char* kProxy = "/usr/bin/microsocks";
  if (access(kProxy, X_OK) != 0) GTEST_SKIP() << "microsocks is not installed";
  uint16_t port = 0;
  const std::unique_ptr<Child> started = StartListener(
      [&](uint16_t p) { return std::vector<std::string>{kProxy, "-i", "127.0.0.1", "-p", std::to_string(p)}; },
      work_.File("proxy.txt"), Left(kStepWait), &port);
  ASSERT_TRUE(started) << Read(work_.File("proxy.txt"));
  Child& proxy = *started;
  // A stopped proxy takes no SIGTERM: whatever happens, it runs again before it is stopped.
  struct Resume {
    pid_t pid;
    ~Resume() { kill(pid, SIGCONT); }
  } resume{proxy.pid()};
  auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("a.jpg"), "QP_AUTO_GAME_ACTIONS=observe"},
                        {"--proxy", "127.0.0.1:" + std::to_string(port)});
  std::string text;
  ASSERT_TRUE(WaitFor(server_log_, "user 1001 plays", Left(kGameWait), &text)) << text << Read(hall_log_);

  ASSERT_EQ(kill(proxy.pid(), SIGSTOP), 0);
  const std::string lost = Utf8(u8"wvbn: notice: 您的网络出现了异常，请重新登录大厅。");
  ASSERT_TRUE(WaitFor(hall_log_, lost, Left(kStepWait * 2), &text)) << text;
  ASSERT_EQ(kill(proxy.pid(), SIGCONT), 0);

  const std::optional<int> status = hall->Wait(Left(kGameWait));
  ASSERT_TRUE(status) << Read(hall_log_);
  EXPECT_EQ(*status, 0) << Read(hall_log_);
  const std::string shown = Read(hall_log_);
  EXPECT_EQ(Scores(shown, "wvbn: game over, scores by chair"), Scores(Read(server_log_), "game 1 ends, scores"))
      << shown << Read(server_log_);
  // Told once, and the program did not start itself again at its end.
  EXPECT_EQ(shown.find(lost), shown.rfind(lost)) << shown;
  std::string logs;
  for (const auto& e : std::filesystem::directory_iterator(work_.File("dist")))
    if (e.path().extension() == ".log") logs += Read(e.path().string());
  EXPECT_NE(logs.find("The server answers again"), std::string::npos) << logs;
  EXPECT_EQ(Read(server_log_).find("user 1001 dropped out"), std::string::npos) << Read(server_log_);
}

}  // namespace
