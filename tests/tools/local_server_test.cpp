/*
 * Checks the local server's request scripts in memory and its program as a child process. The
 * parser test feeds texts straight to RequestScript, while the program tests write their input
 * files into a temporary directory, start the binary with those paths and judge it by its replies
 * and exit status. Files must be written before the program starts, since it gets only their
 * paths.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/system/process.h"
#include "local_server_run.h"
#include "tests/net/connection_util.h"
#include "temp_dir.h"
#include "tools/qp-local-server/request_script.h"

namespace {

TEST(RequestScript, LoadsEntriesAndRefusesBadLinesWhole) {
  struct Row {
    const char* text;
    bool ok;
  };
  const Row rows[] = {
      {"reply 201001 10 0400000000000000\n", true},
      {"# only a comment\n\n   \n", true},
      {"reply 201130 210030 delay=250 always  # trailing comment\n", true},
      {"push 200110 211040 41424344\npush 200110 211041\n", true},
      {"reply 201001\n", false},
      {"reply 201001 10 0g\n", false},
      {"reply 201001 10 abc\n", false},
      {"reply 201001 10 00 delay=x\n", false},
      {"reply 99999999999 10\n", false},
      {"push 1 2 00 extra\n", false},
      {"answer 1 2\n", false},
      {"reply 1 10\nbogus\n", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // A new script and error string for each row, so nothing from an earlier row can satisfy a
    // later check.
    RequestScript s;
    std::string error;
    EXPECT_EQ(s.Load(r.text, &error), r.ok);
    // The error text must be filled exactly when loading fails: a refusal gives a reason, and a
    // success leaves the string untouched or empty.
    EXPECT_EQ(error.empty(), r.ok);
  }
}

TEST(LocalServerProgram, ServesItsScriptOnThePortItWritesAndStopsOnTerm) {
  TempDir dir;
  plat::Secrets secrets = qp_test::TestSecrets();
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("secrets.ini"), plat::FormatSecrets(secrets)));
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("script.txt"), "reply 201001 10 0400000000000000\n"));
  qp_test::LocalServerRun server(QP_LOCAL_SERVER_BIN, dir.File("port"),
                                 {"--secrets", dir.File("secrets.ini"), "--script", dir.File("script.txt")});
  ASSERT_TRUE(server.started());
  auto loaded = plat::LoadSecrets(dir.File("secrets.ini"));
  ASSERT_TRUE(loaded);
  // Declared before the channel that uses its thread, so it is destroyed after the channel.
  conn_test::Inbox inbox;
  conn_test::TestChannel channel(*loaded);
  ASSERT_EQ(channel.ConnectTo(static_cast<uint16_t>(server.port()), inbox.thread()), 1);
  conn_test::Outcome o = conn_test::Request(channel, 201001, "", 1, 5000);
  EXPECT_EQ(o.reply_id, 10u);
  // The script's hex 0400000000000000 is eight bytes, read as two little-endian 32-bit words:
  // 04000000 gives 4 and 00000000 gives 0.
  EXPECT_EQ(o.body, conn_test::Words({4, 0}));
  channel.Close();
  EXPECT_EQ(server.Stop(), 0);
}

TEST(LocalServerProgram, RefusesBadArgumentsAndFiles) {
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("bad.txt"), "nonsense\n"));
  plat::Secrets secrets = qp_test::TestSecrets();
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("secrets.ini"), plat::FormatSecrets(secrets)));
  // Shows that the secrets file loads, so the later row that pairs it with badini cannot owe its
  // status 1 to unreadable secrets.
  ASSERT_TRUE(plat::LoadSecrets(dir.File("secrets.ini")));
  ASSERT_TRUE(plat::CreateDirectoryTree(dir.File("badini")));
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("badini/WvBnSvr.ini"), "[room]\nChairs=6\n"));
  struct Row {
    std::vector<std::string> args;
    int status;
  };
  // Status 2 is expected for refused arguments, such as port 70000, above the 16-bit limit of
  // 65535; status 1 is for files that cannot be used.
  const Row rows[] = {
      {{"--bogus", "1"}, 2},
      {{"--port"}, 2},
      {{"--port", "70000"}, 2},
      {{"--key-index", "6"}, 2},
      {{"--secrets", dir.File("missing.ini")}, 1},
      {{"--robot-delay", "-5"}, 2},
      {{"--secrets", dir.File("secrets.ini"), "--dir", dir.File("badini")}, 1},
      {{"--help"}, 0},
  };
  for (const Row& r : rows) {
    std::vector<std::string> argv{plat::ToNativePath(QP_LOCAL_SERVER_BIN)};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    auto pid = plat::SpawnProcess(argv);
    ASSERT_TRUE(pid);
    // Each row has at least one argument, so args[0] can label a failure.
    EXPECT_EQ(plat::WaitProcess(*pid), r.status) << r.args[0];
  }
}

}  // namespace
