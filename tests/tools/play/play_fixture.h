#pragma once
// The program folder as play.sh assembles it, the local server in a folder
// of its own, and halls that start clients: real processes, as a user runs
// them, for the end-to-end tests.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/secrets.h"
#include "child_process.h"
#include "temp_dir.h"
#include "tests/frame/core/local_server_process.h"
#include "tools/qp-skin-builder/image_files.h"
#include "tools/qp-skin-builder/skin_bitmap.h"

namespace fs = std::filesystem;

namespace play_test {

// Waits that end a stuck run well inside ctest's own time limit, so that the
// processes are still stopped by the test (a game takes under a minute).
constexpr auto kGameWait = std::chrono::seconds(150);
constexpr auto kReplayWait = std::chrono::seconds(90);
constexpr auto kStepWait = std::chrono::seconds(30);

// Fast robots and a deal that does not hold the game up; turn times long
// enough that the client's own auto-play, never the server's time-out, plays
// the user's turns.
constexpr const char* kServerIni =
    "[robots]\nJoinMs=200\nMoveMs=60\nDealMs=500\n[throwwait]\nthrowtime=15\nfirstthrowtime=15\n";

using Child = ChildProcess;

inline std::string Read(const std::string& path) { return plat::ReadWholeFile(path).value_or(""); }

// Waits until `path` holds a match of `pattern`; the match and its groups, or nothing.
inline std::optional<std::vector<std::string>> WaitFor(const std::string& path, const std::string& pattern, std::chrono::seconds wait,
                                   std::string* text) {
  const std::regex re(pattern);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    *text = Read(path);
    std::smatch m;
    if (std::regex_search(*text, m, re)) return std::vector<std::string>(m.begin(), m.end());
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The scores of the first game's end as a line gives them.
inline std::string Scores(const std::string& text, const std::string& pattern) {
  std::smatch m;
  const std::regex re(pattern + " (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
  if (!std::regex_search(text, m, re)) return "(none)";
  return m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str();
}

inline bool IsJpegFile(const std::string& path) {
  const std::string bytes = Read(path);
  return bytes.size() > 1000 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// What the run keeps for whoever looks at it afterwards: build/<type>/shots/.
inline std::string KeepInShots(const std::string& from, const std::string& name) {
  std::error_code ec;
  fs::create_directories(QP_SHOTS_DIR, ec);
  const std::string to = std::string(QP_SHOTS_DIR) + "/" + name;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return ec ? std::string() : to;
}

// The program folder as play.sh assembles it, the server's folder, and the
// server running in it.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = work_.File("dist/wvbn");
    fs::create_directories(work_.File("dist/hall"));
    fs::create_directories(work_.File("server"));
    fs::copy_file(WVBN_BIN, program_);
    fs::permissions(program_, fs::perms::owner_all);
    secrets_ = work_.File("dist/secrets.ini");
    (void)plat::WriteWholeFile(secrets_, plat::FormatSecrets(frame_test::ServerSecrets()));
    fs::create_directory_symlink(std::string(QP_SKIN_DIST) + "/skins", work_.File("dist/skins"));
    // The hall's character pictures, as the skin builder lays them out.
    fs::create_directories(work_.File("dist/hall/Share/Image"));
    fs::create_directory_symlink(std::string(QP_SKIN_DIST) + "/hall/Share/Image/Character",
                                 work_.File("dist/hall/Share/Image/Character"));
    if (fs::exists(std::string(QP_SKIN_DIST) + "/wvbn.ini"))
      fs::copy_file(std::string(QP_SKIN_DIST) + "/wvbn.ini", work_.File("dist/wvbn.ini"));
    (void)plat::WriteWholeFile(work_.File("server/WvBnSvr.ini"), ServerIni());
    server_log_ = work_.File("server.txt");
    std::vector<std::string> argv{QP_LOCAL_SERVER_BIN, "--port",  "0", "--port-file", work_.File("port"), "--secrets",
                                  secrets_, "--dir", work_.File("server"), "--verbose"};
    for (const std::string& a : ServerArgs()) argv.push_back(a);
    server_ = std::make_unique<Child>(argv, std::vector<std::string>{}, server_log_);
    ASSERT_TRUE(server_->started());
    std::string text;
    ASSERT_TRUE(WaitFor(work_.File("port"), "\\d+\n", kStepWait, &text)) << Read(server_log_);
    port_ = text.substr(0, text.find('\n'));
  }

  virtual std::string ServerIni() const { return kServerIni; }
  virtual std::vector<std::string> ServerArgs() const { return {}; }

  // The hall starting the client at table 0 (chair 0 unless `args` say
  // otherwise) of a room that records, sharing the server's user store.
  std::unique_ptr<Child> StartHall(const std::vector<std::string>& env, const std::vector<std::string>& args = {},
                                   const std::string& log = std::string()) {
    std::vector<std::string> all = {"QP_DISPLAY=sdl", "SDL_AUDIODRIVER=dummy",
                                    "QP_HALL_LINK_DIR=" + work_.File("link"),
                                    "XDG_DATA_HOME=" + work_.File("data")};
    all.insert(all.end(), env.begin(), env.end());
    std::vector<std::string> argv{QP_LOCAL_HALL_BIN, "--client", program_, "--port", port_, "--hall-folder",
                                  work_.File("dist/hall/"), "--secrets", secrets_, "--extra-options", "0x20000",
                                  "--store", work_.File("server")};
    for (const std::string& a : args) argv.push_back(a);
    return std::make_unique<Child>(argv, all, log.empty() ? hall_log_ : log);
  }

  // The one replay file written under the program folder, or empty.
  std::string FindReplay() {
    for (const auto& entry : fs::recursive_directory_iterator(work_.File("dist")))
      if (entry.path().extension() == ".qprep") return entry.path().string();
    return {};
  }

  // The game's end as the server's rules computed it and as the client showed it.
  void ExpectSameScores(const std::string& client_line) {
    const std::string server = Read(server_log_), hall = Read(hall_log_);
    const std::string computed = Scores(server, "game 1 ends, scores");
    EXPECT_NE(computed, "(none)") << server;
    EXPECT_EQ(Scores(hall, client_line), computed) << hall;
    // Every turn of the user was the client's own: none ran out on the server.
    EXPECT_NE(server.find("user 1001 plays"), std::string::npos) << server;
    EXPECT_EQ(server.find("let the turn time run out"), std::string::npos) << server;
  }

  TempDir work_;
  std::string program_, secrets_, port_, server_log_, hall_log_ = work_.File("hall.txt");
  std::unique_ptr<Child> server_;
};


}  // namespace play_test
