// What the local hall and the local server share: the user store and the
// room's roster, across instances (as across the two processes), and the
// server's bound on what waits for a client that never reads.
#include <gtest/gtest.h>

#include <cstdint>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/messages/clock.h"
#include "platform/sockets/sockets.h"
#include "process_scopes.h"
#include "pump_until.h"
#include "tests/net/connection_util.h"
#include "tests/net/packet_fixtures.h"
#include "tests/common/temp_dir.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/request_script.h"
#include "tools/qp-local-server/server_session.h"
#include "tools/qp-local-store/room_roster.h"
#include "tools/qp-local-store/store_characters.h"
#include "tools/qp-local-store/user_store.h"

namespace {

TEST(UserStore, WhatOneInstanceWritesTheNextReadsAndNamesStayWhole) {
  TempDir dir;
  StoredUser fresh;
  fresh.user_id = 1002;
  fresh.name = "小明";
  {
    UserStore a(dir.path());
    EXPECT_FALSE(a.Find(1002));
    const StoredUser u = a.FindOrAdd(fresh);
    EXPECT_EQ(u.silver, kStoreStartSilver);
    EXPECT_EQ(u.score, kStoreStartScore);
    ASSERT_TRUE(a.Update(fresh, [](StoredUser& s) {
      s.silver = 1104;
      s.score = 513;
      s.character = 5;
      s.safe_box = 4300;
      return true;
    }));
  }
  UserStore b(dir.path());
  auto got = b.Find(1002);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "小明");
  EXPECT_EQ(got->silver, 1104);
  EXPECT_EQ(got->score, 513);
  EXPECT_EQ(got->character, 5);
  EXPECT_EQ(got->safe_box, 4300);
  // The columns are those the header names, for whoever edits the file by hand.
  const std::string text = plat::ReadWholeFile(b.path()).value_or("");
  EXPECT_NE(text.find("# id\tsilver\tscore\tcharacter\tsafe box\tmachine\tname\n1002\t1104\t513\t5\t4300\t\t"),
            std::string::npos)
      << text;
  // FindOrAdd of a known user keeps what is stored.
  fresh.silver = 7;
  EXPECT_EQ(b.FindOrAdd(fresh).silver, 1104);
  // The file is for people too: UTF-8 names.
  EXPECT_NE(plat::ReadWholeFile(b.path()).value_or("").find(reinterpret_cast<const char*>(u8"小明")),
            std::string::npos);
}

TEST(UserStore, EveryUserHasALookTheSkinDrawsAFigureFor) {
  TempDir dir;
  // An older store's looks: none, a figureless one, and ids the skin never had.
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("users.txt"), "21\t1\t2\t0\t0\ta\n22\t1\t2\t119\t0\tb\n"
                                                          "23\t1\t2\t-4\t0\tc\n24\t1\t2\t5\t0\td\n"));
  UserStore store(dir.path());
  for (int32_t id : {21, 22, 23}) {
    auto u = store.Find(id);
    ASSERT_TRUE(u) << id;
    EXPECT_EQ(u->character, StoreCharacterFor(id)) << id;
  }
  EXPECT_EQ(store.Find(24)->character, 5) << "a look it has stays";
  StoredUser fresh;
  for (int32_t id = 1001; id < 1001 + 2 * kStoreCharacters; ++id) {
    fresh.user_id = id;
    const int32_t look = store.FindOrAdd(fresh).character;
    EXPECT_GE(look, kStoreFirstFigure) << id;
    EXPECT_LT(look, kStoreCharacters) << id;
  }
  EXPECT_NE(store.Find(1001)->character, store.Find(1002)->character) << "neighbours look apart";
}

TEST(UserStore, ARefusedChangeAndBadLinesChangeNothing) {
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("users.txt"),
                                   "# header\n7\t100\t5\t0\t50\tseven\nx\t1\t2\t3\t4\tbad\n8\t-1\t0\t0\t0\tneg\n"
                                   "9\t1\t2\t3\n"));
  UserStore store(dir.path());
  auto seven = store.Find(7);
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->safe_box, 50);
  EXPECT_FALSE(store.Find(8)) << "a negative purse is not a user";
  EXPECT_FALSE(store.Find(9)) << "a short line is not a user";
  StoredUser fresh;
  fresh.user_id = 7;
  EXPECT_FALSE(store.Update(fresh, [](StoredUser& u) {
    u.safe_box = -1;
    return false;
  }));
  EXPECT_EQ(store.Find(7)->safe_box, 50);
}

TEST(UserStore, TheMachineColumnRoundTripsAndFilesWithoutItStillRead) {
  TempDir dir;
  // A file from before the machine column: five fields, then the name.
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("users.txt"), "7\t100\t5\t0\t50\tseven eleven\n"));
  UserStore store(dir.path());
  auto seven = store.Find(7);
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->name, "seven eleven");
  EXPECT_EQ(seven->machine_id, "");
  StoredUser fresh;
  fresh.user_id = 7;
  ASSERT_TRUE(store.Update(fresh, [](StoredUser& u) {
    u.machine_id = "AB\tCD";  // a tab would shift the name
    return true;
  }));
  seven = UserStore(dir.path()).Find(7);
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->machine_id, "AB CD");
  EXPECT_EQ(seven->name, "seven eleven");
  EXPECT_EQ(seven->safe_box, 50);
}

TEST(RoomRoster, ReadsWhatWasWrittenAndSkipsWhatIsNotAnEntry) {
  TempDir dir;
  RoomRoster roster(dir.path());
  const std::vector<RosterEntry> entries = {{0, 0, 1001, false}, {0, 1, 1900000001, false}, {0, 2, 1003, true}};
  ASSERT_TRUE(roster.Write(entries));
  EXPECT_EQ(RoomRoster(dir.path()).Read(), entries);
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("room.txt"), "seat 0 9 5\nwatch 0 1 6\nlooker 1 3 7\nseat 0 0 -1\n"));
  const std::vector<RosterEntry> kept = {{1, 3, 7, true}};
  EXPECT_EQ(roster.Read(), kept);
  EXPECT_TRUE(RoomRoster("").Read().empty());
}

TEST(LocalServerQueue, AClientThatNeverReadsIsClosedOnceItsRepliesPassTheBound) {
  RequestScript script;
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  config.max_queued_bytes = 256 * 1024;
  ASSERT_TRUE(server.Start(config));
  // A client with a tiny receive buffer that greets and then reads nothing.
  plat::SOCKET s = plat::SocketCreate();
  ASSERT_NE(s, plat::kInvalidSocket);
  plat::SocketSetBufferSizes(s, 4096, 4096);
  ASSERT_TRUE(plat::SocketConnectWait(s, plat::LoopbackAddress(server.port()), 5000));
  std::string greeting(4, '\0');
  greeting[0] = 21;
  greeting += config.secrets.greeting;
  greeting.push_back('\0');
  ASSERT_EQ(plat::SocketSend(s, greeting.data(), static_cast<int>(greeting.size())), static_cast<int>(greeting.size()));
  ASSERT_TRUE(server.WaitForSessions(1, 10000));
  size_t sessions = 1;
  // Forty times the bound in all, so that a missing bound fails, not swells.
  for (int round = 0; round < 40 && sessions > 0; ++round) {
    for (int i = 0; i < 64; ++i) server.Push(211040, std::string(4000, 'p'));
    server.RunOnServer([&] { sessions = server.Sessions().size(); });
  }
  EXPECT_EQ(sessions, 0u) << "the unread replies grew without a bound";
  plat::SocketClose(s);
  server.Stop();
}

// A raw client of the local server: connected, and greeted when asked.
plat::SOCKET RawClient(const LocalServer& server, const plat::Secrets& secrets, bool greet) {
  plat::SOCKET s = plat::SocketCreate();
  if (s == plat::kInvalidSocket) return s;
  if (!plat::SocketConnectWait(s, plat::LoopbackAddress(server.port()), 5000)) {
    plat::SocketClose(s);
    return plat::kInvalidSocket;
  }
  if (greet) {
    std::string greeting(4, '\0');
    greeting[0] = 21;
    greeting += secrets.greeting;
    greeting.push_back('\0');
    plat::SocketSend(s, greeting.data(), static_cast<int>(greeting.size()));
  }
  return s;
}

// True once the server has closed `s` (a receive sees its end or a reset).
bool ClosedByServer(plat::SOCKET s, uint32_t timeout_ms) {
  const uint32_t start = plat::GetTickCount();
  char c;
  while (plat::GetTickCount() - start < timeout_ms) {
    if (!plat::SocketWait(s, false, 100)) continue;
    if (plat::SocketRecv(s, &c, 1) <= 0 && plat::GetLastSocketError() != plat::WSAEWOULDBLOCK) return true;
  }
  return false;
}

TEST(LocalServerLimits, ConnectionsPastTheCapAndSilentOnesAreClosed) {
  RequestScript script;
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  config.max_sessions = 3;
  config.greeting_timeout_ms = 400;
  config.idle_timeout_ms = 800;
  ASSERT_TRUE(server.Start(config));
  std::vector<plat::SOCKET> held;
  for (int i = 0; i < 3; ++i) held.push_back(RawClient(server, config.secrets, true));
  ASSERT_TRUE(server.WaitForSessions(3, 10000));
  // Two more than the cap: closed at once, the first three kept.
  plat::SOCKET over[2] = {RawClient(server, config.secrets, true), RawClient(server, config.secrets, true)};
  for (plat::SOCKET s : over) EXPECT_TRUE(ClosedByServer(s, 5000)) << "a connection past the cap was kept";
  EXPECT_EQ(server.SessionsOverCap(), 2u);
  size_t sessions = 0;
  server.RunOnServer([&] { sessions = server.Sessions().size(); });
  EXPECT_EQ(sessions, 3u);
  // The three greeted and then fell silent: closed after the idle time-out,
  // which makes room for a connection that never greets; that one goes after
  // the greeting time-out.
  for (plat::SOCKET s : held) EXPECT_TRUE(ClosedByServer(s, 10000)) << "a silent session was kept";
  plat::SOCKET mute = RawClient(server, config.secrets, false);
  ASSERT_TRUE(server.WaitForSessions(4, 10000));
  EXPECT_TRUE(ClosedByServer(mute, 10000)) << "a connection that never greeted was kept";
  for (plat::SOCKET s : held) plat::SocketClose(s);
  for (plat::SOCKET s : over) plat::SocketClose(s);
  plat::SocketClose(mute);
  server.Stop();
}

// Connections that greet and then take no place: one address keeps only a
// share of them (a new one sends its oldest away), and none stays past the
// short time a player takes to sit.
TEST(LocalServerLimits, ConnectionsWithoutAPlaceKeepAShareOfTheirAddressAndGoSoon) {
  RequestScript script;
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  config.max_sessions = 8;
  config.max_placeless_per_address = 4;
  config.placeless_timeout_ms = 1000;
  ASSERT_TRUE(server.Start(config));
  std::vector<plat::SOCKET> silent;
  for (size_t i = 0; i < 12; ++i) {
    silent.push_back(RawClient(server, config.secrets, true));
    ASSERT_TRUE(server.WaitForSessions(i + 1, 10000));
  }
  EXPECT_EQ(server.SessionsOverCap(), 0u) << "a newcomer was shut out";
  EXPECT_EQ(server.SessionsMadeRoomFor(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(ClosedByServer(silent[i], 5000)) << i;
  for (size_t i = 8; i < 12; ++i) EXPECT_TRUE(ClosedByServer(silent[i], 5000)) << "kept without a place " << i;
  for (plat::SOCKET s : silent) plat::SocketClose(s);
  server.Stop();
}

// The idle time-out counts from what the client last sent, not from when it
// came: one that reports every few minutes stays for as long as it talks,
// and goes ten minutes after it fell silent. On a clock of the test's own,
// moved on the server's thread, so that the server sees each step whole.
TEST(LocalServerLimits, ATalkingClientStaysAndGoesTenMinutesAfterItFellSilent) {
  qp_test::ManualClockScope time(1000);
  // A seated client: it holds its place for as long as it is there.
  struct SeatedScript : RequestScript {
    bool HoldsPlace(const ServerSession&) override { return true; }
  } script;
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  config.cipher_flags = 0;
  config.record_requests = true;
  ASSERT_EQ(config.idle_timeout_ms, 10u * 60u * 1000u);
  ASSERT_TRUE(server.Start(config));
  plat::SOCKET client = RawClient(server, config.secrets, true);
  ASSERT_NE(client, plat::kInvalidSocket);
  ASSERT_TRUE(server.WaitForSessions(1, 10000));
  // Greeted, then heard of by the server once the session is made.
  qp_test::WaitUntil([&] {
    bool greeted = false;
    server.RunOnServer([&] { greeted = !server.Sessions().empty() && server.Sessions()[0]->greeted(); });
    return greeted;
  }, qp_test::milliseconds(10000), qp_test::milliseconds(5));
  // Minutes on the server's clock, then its silence check: the sessions left.
  auto later = [&](uint32_t minutes) {
    size_t sessions = 0;
    server.RunOnServer([&] {
      time.clock.Advance(minutes * 60u * 1000u);
      server.CloseSilentSessions();
      sessions = server.Sessions().size();
    });
    return sessions;
  };
  uint32_t sent = 0;
  auto report = [&] {
    HandPacket h;
    h.serial = h.id = ++sent;
    h.fragment = PlainEncoded(201001, {});
    const Bytes p = h.Build();
    ASSERT_EQ(plat::SocketSend(client, p.data(), static_cast<int>(p.size())), static_cast<int>(p.size()));
    ASSERT_TRUE(server.WaitForRequests(sent, 10000)) << "report " << sent << " was not heard";
  };
  // Four reports four minutes apart: sixteen minutes in all, never silent for ten.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(later(4), 1u) << "closed " << 4 * (i + 1) << " minutes after it came, though it talks";
    report();
  }
  EXPECT_EQ(later(9), 1u) << "closed after nine minutes of silence";
  EXPECT_EQ(later(1), 0u) << "kept after ten minutes of silence";
  plat::SocketClose(client);
  server.Stop();
}

TEST(LocalServerLimits, AnAcceptWithoutDescriptorsRestsAndTakesTheConnectionLater) {
  RequestScript script;
  LocalServer server(&script);
  ServerConfig config;
  config.secrets = qp_test::TestSecrets();
  config.accept_backoff_ms = 200;
  ASSERT_TRUE(server.Start(config));
  // Every accept fails as with no descriptor free; the connection stays
  // queued, so the listener stays readable.
  server.FailAccepts(SIZE_MAX);
  plat::SOCKET client = RawClient(server, config.secrets, true);
  ASSERT_NE(client, plat::kInvalidSocket);
  qp_test::WaitUntil([&] { return server.AcceptFailures() > 0; }, qp_test::milliseconds(10000),
                     qp_test::milliseconds(5));
  ASSERT_GE(server.AcceptFailures(), 1u);
  const size_t woken = server.ListenerWakeUps();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Resting 200 ms between tries: about five wake-ups a second, not thousands.
  EXPECT_LE(server.ListenerWakeUps() - woken, 20u) << "the accept loop spins while no descriptor is free";
  EXPECT_EQ(server.SessionsAccepted(), 0u);
  server.FailAccepts(0);
  EXPECT_TRUE(server.WaitForSessions(1, 10000)) << "the waiting connection was never taken";
  plat::SocketClose(client);
  server.Stop();
}

}  // namespace
