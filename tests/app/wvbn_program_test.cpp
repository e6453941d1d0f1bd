#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/files/files.h"
#include "platform/system/process.h"
#include "platform/files/secrets.h"
#include "pump_until.h"
#include "sanitizer_options.h"
#include "temp_dir.h"
#include "tests/frame/core/local_server_process.h"

namespace {

// The program in a folder of its own (its secrets beside it, its logs there).
class ProgramFolder {
 public:
  explicit ProgramFolder(const plat::Secrets& secrets) {
    std::filesystem::copy_file(plat::ToNativePath(WVBN_BIN), dir_.File("wvbn"));
    std::filesystem::permissions(dir_.File("wvbn"), std::filesystem::perms::owner_all);
    (void)plat::WriteWholeFile(dir_.File("secrets.ini"), plat::FormatSecrets(secrets));
  }
  std::string Exe() const { return dir_.File("wvbn"); }
  // The user's data folder the program registers its file type in.
  std::string DataHome() const { return dir_.File("data"); }
  // The day's frame log and the engine's run log together, whatever the
  // date and whichever the folder lists first.
  std::string FrameLog() const {
    std::string all;
    for (const plat::FoundFile& f : plat::FindFiles(dir_.File("Game*.log")))
      if (auto text = plat::ReadWholeFile(dir_.File(f.name))) all += *text;
    return all;
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

// What the system libraries leave at exit (with an X display the session
// bus's), as the play tests take it: never the program's own.
const std::string kLeftovers = qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS);

std::vector<std::string> Argv(const ProgramFolder& folder, int port) {
  // env(1) so the child gets the drivers it is to use, whatever the test's own are.
  return {"/usr/bin/env", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "QP_DISPLAY=sdl", kLeftovers,
          "XDG_DATA_HOME=" + folder.DataHome(), folder.Exe(),
          "\"7|127.0.0.1|12|0|0|1001|3|1|0|0|wvbn test|" + std::to_string(port) + "|4|0|0\""};
}

TEST(WvbnProgram, StartsConnectsOpensItsWindowAndClosesCleanly) {
  frame_test::LocalServerProcess server("reply 201001 10 0400000000000000\n");
  ASSERT_NE(server.port(), 0);
  ProgramFolder folder(server.secrets());
  auto pid = plat::SpawnProcess(Argv(folder, server.port()));
  ASSERT_TRUE(pid);
  // The engine starts once the version was taken and the main window exists.
  const bool open = qp_test::WaitUntil([&] { return folder.FrameLog().find("GameCore Start") != std::string::npos; },
                                       qp_test::milliseconds(30000), qp_test::milliseconds(10));
  EXPECT_TRUE(open);
  kill(*pid, SIGTERM);
  EXPECT_EQ(plat::WaitProcess(*pid), 0);
  // The replay file type was registered on the way, in the user's data folder.
  auto entry = plat::ReadWholeFile(folder.DataHome() + "/applications/wvbn-qpreplay.desktop");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->find("MimeType=application/x-qpreplay;"), std::string::npos) << *entry;
  EXPECT_TRUE(plat::FileExists(folder.DataHome() + "/mime/packages/wvbn-qpreplay.xml"));

  // And it goes again on request.
  auto remove = plat::SpawnProcess({"/usr/bin/env", "XDG_DATA_HOME=" + folder.DataHome(), folder.Exe(),
                                    "--unregister-replay-type"});
  ASSERT_TRUE(remove);
  EXPECT_EQ(plat::WaitProcess(*remove), 0);
  EXPECT_FALSE(plat::FileExists(folder.DataHome() + "/applications/wvbn-qpreplay.desktop"));
}

TEST(WvbnProgram, AReplayFileOnTheCommandLineStartsOfflineWithoutAServer) {
  ProgramFolder folder(qp_test::TestSecrets());
  std::string replay = folder.dir().File("game one.qprep");
  (void)plat::WriteWholeFile(replay, "replay");
  auto pid = plat::SpawnProcess({"/usr/bin/env", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", kLeftovers,
                                 "QP_DISPLAY=sdl", "XDG_DATA_HOME=" + folder.DataHome(), folder.Exe(), replay});
  ASSERT_TRUE(pid);
  const bool open = qp_test::WaitUntil([&] { return folder.FrameLog().find("GameCore Start") != std::string::npos; },
                                       qp_test::milliseconds(30000), qp_test::milliseconds(10));
  EXPECT_TRUE(open) << folder.FrameLog();
  kill(*pid, SIGTERM);
  EXPECT_EQ(plat::WaitProcess(*pid), 0);
  EXPECT_EQ(folder.FrameLog().find("无法连接游戏服务器"), std::string::npos);
}

TEST(WvbnProgram, EndsWithAFailureWhenTheServerRefusesTheVersion) {
  frame_test::LocalServerProcess server("reply 201001 10 0500000000000000\n");
  ASSERT_NE(server.port(), 0);
  ProgramFolder folder(server.secrets());
  auto pid = plat::SpawnProcess(Argv(folder, server.port()));
  ASSERT_TRUE(pid);
  EXPECT_EQ(plat::WaitProcess(*pid), 1);
  EXPECT_EQ(folder.FrameLog().find("GameCore Start"), std::string::npos) << "no window";
  EXPECT_NE(folder.FrameLog().find("您的游戏程序太旧了"), std::string::npos);
}

// The hall stand-in starts the program; what the hall saw, as it prints it.
std::string RunUnderHall(const ProgramFolder& folder, int port, const char* quit_after) {
  std::string out = folder.dir().File("hall.txt");
  std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy QP_DISPLAY=sdl "
                        "LSAN_OPTIONS=\"suppressions='" + plat::ToNativePath(QP_LSAN_SUPPRESSIONS) +
                        "'\" XDG_DATA_HOME='" + folder.DataHome() + "' '" + plat::ToNativePath(QP_LOCAL_HALL_BIN) +
                        "' --client '" + folder.Exe() + "' --port " +
                        std::to_string(port) + " --quit-after " + quit_after + " > '" + out + "' 2>&1";
  auto pid = plat::SpawnProcess({"/bin/sh", "-c", command});
  if (!pid || plat::WaitProcess(*pid) != 0) return "hall failed";
  return plat::ReadWholeFile(out).value_or("");
}

TEST(WvbnProgram, UnderTheHallReportsAFailedConnectAsStatusZero) {
  ProgramFolder folder(qp_test::TestSecrets());
  std::string hall = RunUnderHall(folder, frame_test::kClosedPort, "status");
  EXPECT_NE(hall.find("hall: status 0 (wParam 0): user 1001"), std::string::npos) << hall;
  EXPECT_NE(hall.find("client ended with status 1"), std::string::npos) << hall;
}

TEST(WvbnProgram, UnderTheHallConnectsTakesTheRoomDataAndEndsWithTheHall) {
  frame_test::LocalServerProcess server("reply 201001 10 0400000000000000\n");
  ASSERT_NE(server.port(), 0);
  ProgramFolder folder(server.secrets());
  std::string hall = RunUnderHall(folder, server.port(), "data");
  EXPECT_NE(hall.find("hall: client window"), std::string::npos) << hall;
  EXPECT_NE(hall.find("delivered, answer 1"), std::string::npos) << hall;
  EXPECT_NE(hall.find("client ended with status 0"), std::string::npos) << hall;
}

}  // namespace
