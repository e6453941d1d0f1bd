// What the local hall and the local server share: the user store and the
// room's roster, across instances (as across the two processes), and the
// server's bound on what waits for a client that never reads.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/files.h"
#include "platform/sockets/sockets.h"
#include "tests/net/connection_util.h"
#include "tests/common/temp_dir.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/request_script.h"
#include "tools/qp-local-store/room_roster.h"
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
      s.character = 9;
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
  EXPECT_EQ(got->character, 9);
  EXPECT_EQ(got->safe_box, 4300);
  // The columns are those the header names, for whoever edits the file by hand.
  const std::string text = plat::ReadWholeFile(b.path()).value_or("");
  EXPECT_NE(text.find("# id\tsilver\tscore\tcharacter\tsafe box\tname\n1002\t1104\t513\t9\t4300\t"),
            std::string::npos)
      << text;
  // FindOrAdd of a known user keeps what is stored.
  fresh.silver = 7;
  EXPECT_EQ(b.FindOrAdd(fresh).silver, 1104);
  // The file is for people too: UTF-8 names.
  EXPECT_NE(plat::ReadWholeFile(b.path()).value_or("").find(reinterpret_cast<const char*>(u8"小明")),
            std::string::npos);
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
  config.secrets = conn_test::TestSecrets();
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

}  // namespace
