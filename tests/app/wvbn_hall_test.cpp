#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/secrets.h"
#include "temp_dir.h"
#include "tests/frame/core/local_server_process.h"
#include "tests/tools/hall_process.h"

namespace {

// The hall starts the program, which connects, opens its window and takes the
// hall's data; the hall goes away and the program follows by itself.
TEST(WvbnProgram, TheHallStartsItAndItEndsWhenTheHallGoesAway) {
  frame_test::LocalServerProcess server("reply 201001 10 0400000000000000\nreply 200110 210200\n");
  ASSERT_NE(server.port(), 0);
  TempDir dir;
  std::filesystem::copy_file(WVBN_BIN, dir.File("wvbn"));
  std::filesystem::permissions(dir.File("wvbn"), std::filesystem::perms::owner_all);
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("secrets.ini"), plat::FormatSecrets(server.secrets())));

  std::string out = dir.File("hall.out");
  int status = RunHall(QP_LOCAL_HALL_BIN,
                       {"--client", dir.File("wvbn"), "--port", std::to_string(server.port()), "--user", "1001",
                        "--table", "3", "--chair", "1", "--quit-after", "data", "--client-wait", "10000"},
                       out, dir.File("link"), dir.path());
  std::string text = plat::ReadWholeFile(out).value_or("");
  EXPECT_EQ(status, 0) << text;
  size_t at = 0;
  for (const char* step : {"hall: client window ", "hall: room data (1620 bytes) delivered, answer 1",
                           "hall: window gone", "hall: client ended with status 0 after the hall went away"}) {
    size_t found = text.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
    at = found;
  }
  // The hall's files are where the program looked for them.
  EXPECT_TRUE(plat::FileExists(dir.File("hall/system/hkmr.ini")));
  EXPECT_TRUE(plat::FileExists(dir.File("hall/users/1001.dat")));
}

}  // namespace
