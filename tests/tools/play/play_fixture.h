#pragma once
// The program folder as play.sh assembles it, the local server in a folder
// of its own, and halls that start clients: real processes, as a user runs
// them, for the end-to-end tests.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sanitizer_options.h"
#include "platform/files/files.h"
#include "platform/files/secrets.h"
#include "platform/sockets/sockets.h"
#include "child_process.h"
#include "file_text.h"
#include "local_server_run.h"
#include "program_folder.h"
#include "pump_until.h"
#include "temp_dir.h"
#include "tests/frame/core/local_server_process.h"
#include "tools/qp-skin-builder/image_files.h"
#include "tools/qp-skin-builder/skin_bitmap.h"

namespace fs = std::filesystem;

namespace play_test {

// A port nobody listens on just now.
inline uint16_t FreePort() {
  plat::SOCKET s = plat::SocketCreate();
  plat::SocketAddress a = plat::LoopbackAddress(0);
  uint16_t port = 0;
  if (s != plat::kInvalidSocket && plat::SocketBind(s, a) && plat::SocketGetName(s, &a)) port = a.port;
  if (s != plat::kInvalidSocket) plat::SocketClose(s);
  return port;
}


// Waits that end a stuck run well inside ctest's own time limit, so that the
// processes are still stopped by the test (a game takes under a minute).
constexpr auto kGameWait = std::chrono::seconds(150);
constexpr auto kReplayWait = std::chrono::seconds(90);
constexpr auto kStepWait = std::chrono::seconds(30);
// How long a picture may take to come to rest before it is shot as it is.
constexpr auto kRestWait = std::chrono::seconds(5);
// What all the waits of one test may take together: ctest's limit is 300 s,
// and stopping what the test started takes some seconds of it.
constexpr auto kTestBudget = std::chrono::seconds(240);

// Fast robots and a deal that does not hold the game up; turn times long
// enough that the client's own auto-play, never the server's time-out, plays
// the user's turns, also when the sanitized client shares a busy machine. The
// client acts on its own timers, so a long allowance costs a passing run nothing.
constexpr const char* kServerIni =
    "[robots]\nJoinMs=200\nMoveMs=60\nDealMs=500\n[throwwait]\nthrowtime=60\nfirstthrowtime=60\n";

using Child = ChildProcess;

using qp_test::Read;

// Waits until `path` holds a match of `pattern`; the match and its groups, or nothing.
inline std::optional<std::vector<std::string>> WaitFor(const std::string& path, const std::string& pattern, std::chrono::seconds wait,
                                   std::string* text) {
  const std::regex re(pattern);
  std::optional<std::vector<std::string>> found;
  qp_test::PumpUntil([&] {
    *text = Read(path);
    std::smatch m;
    if (std::regex_search(*text, m, re)) found.emplace(m.begin(), m.end());
    return found.has_value();
  }, qp_test::SleepStep(qp_test::milliseconds(50)), wait);
  return found;
}

// The scores of the first game's end as a line gives them.
inline std::string Scores(const std::string& text, const std::string& pattern) {
  std::smatch m;
  const std::regex re(pattern + " (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
  if (!std::regex_search(text, m, re)) return "(none)";
  return m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str();
}

// Whether something accepts connections on the loopback port, looking until `wait` has passed.
inline bool WaitListening(uint16_t port, std::chrono::seconds wait) {
  return qp_test::PumpUntil([&] {
    plat::SOCKET s = plat::SocketCreate();
    const bool on = s != plat::kInvalidSocket && plat::SocketConnectWait(s, plat::LoopbackAddress(port), 1000);
    if (s != plat::kInvalidSocket) plat::SocketClose(s);
    return on;
  }, qp_test::SleepStep(qp_test::milliseconds(20)), wait);
}

// True while `pid` itself listens on 127.0.0.1:`port`. A port found free may
// be taken by another test's listener before the proxy binds it; that one's
// answer must not pass for the proxy's, or the stalls and the ends of one
// test land on the other's clients.
inline bool ListensOn(pid_t pid, uint16_t port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  char local[32];
  std::vector<std::string> inodes;
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", unsigned(port));
  std::getline(tcp, line);
  while (std::getline(tcp, line)) {
    unsigned state = 0;
    unsigned long inode = 0;
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
    if (std::sscanf(line.c_str(), " %*s %31s %*s %x %*s %*s %*s %*s %*s %lu", local, &state, &inode) != 3) continue;
    if (state == 0x0A && std::string(local) == want) inodes.push_back("socket:[" + std::to_string(inode) + "]");
  }
  if (inodes.empty()) return false;
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (!error && std::find(inodes.begin(), inodes.end(), target.string()) != inodes.end()) return true;
  }
  return false;
}

// A program started as `argv_for(port)` that listens on a port found free,
// tried again on another port while it cannot have the one it was given.
inline std::unique_ptr<ChildProcess> StartListener(const std::function<std::vector<std::string>(uint16_t)>& argv_for,
                                                   const std::string& out, std::chrono::seconds wait,
                                                   uint16_t* port_out) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t port = FreePort();
    if (port == 0) continue;
    auto child = std::make_unique<ChildProcess>(argv_for(port), std::vector<std::string>{}, out);
    if (!child->started()) return nullptr;
    bool listening = false;
    // One that cannot bind ends at once: the next port is tried without waiting.
    qp_test::PumpUntil([&] {
      listening = ListensOn(child->pid(), port);
      return listening || child->Wait(std::chrono::milliseconds(0)).has_value();
    }, qp_test::SleepStep(qp_test::milliseconds(20)), wait);
    if (listening) {
      *port_out = port;
      return child;
    }
  }
  return nullptr;
}

// The settlement the server logged for the first game: silver changes and purses by chair.
struct Settlement {
  std::array<long long, 4> change{}, purse{};
};
inline std::optional<Settlement> SettlementOf(const std::string& server_log) {
  static const std::regex re("game 1 settles silver (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+), purses (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
  std::smatch m;
  if (!std::regex_search(server_log, m, re)) return std::nullopt;
  Settlement s;
  for (size_t c = 0; c < 4; ++c) {
    s.change[c] = std::stoll(m[1 + c]);
    s.purse[c] = std::stoll(m[5 + c]);
  }
  return s;
}

// The purses a client showed after its first game, by chair, as text.
inline std::string ShownSilver(const std::string& client_log) {
  return Scores(client_log, "wvbn: silver shown by chair");
}

// A user's silver in the stand-ins' user store, or -1.
inline long long StoredSilver(const std::string& users, int user_id) {
  std::smatch m;
  const std::regex re("(?:^|\n)" + std::to_string(user_id) + "\t(\\d+)\t");
  return std::regex_search(users, m, re) ? std::stoll(m[1]) : -1;
}

// The names a client shows by chair in its first game's score lines.
inline std::vector<std::string> ChairNames(const std::string& client_log) {
  std::vector<std::string> names;
  const size_t over = client_log.find("wvbn: game over, scores by chair");
  if (over == std::string::npos) return names;
  std::istringstream lines(client_log.substr(over));
  std::string line;
  std::getline(lines, line);
  static const std::regex name("^wvbn:  \\[(.*)\\]");
  while (names.size() < 4 && std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, name)) names.push_back(m[1]);
  }
  return names;
}

inline bool IsJpegFile(const std::string& path) {
  const std::string bytes = Read(path);
  return bytes.size() > 1000 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// What the run keeps for whoever looks at it afterwards: build/<type>/shots/.
inline std::string KeepInShots(const std::string& from, const std::string& name) {
  std::error_code ec;
  const std::string shots = plat::ToNativePath(QP_SHOTS_DIR);
  fs::create_directories(shots, ec);
  const std::string to = shots + "/" + name;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return ec ? std::string() : to;
}

// The program folder as play.sh assembles it, the server's folder, and the
// server running in it.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = work_.File("dist/wvbn");
    secrets_ = work_.File("dist/secrets.ini");
    const std::string laid_out = qp_test::AssembleProgramFolder(work_.File("dist"), WVBN_BIN, QP_SKIN_DIST);
    ASSERT_EQ(laid_out, "");
    fs::create_directories(work_.File("server"));
    // The hall's character pictures, as the skin builder lays them out.
    fs::create_directories(work_.File("dist/hall/Share/Image"));
    fs::create_directory_symlink(plat::ToNativePath(QP_SKIN_DIST) + "/hall/Share/Image/Character",
                                 work_.File("dist/hall/Share/Image/Character"));
    (void)plat::WriteWholeFile(work_.File("server/WvBnSvr.ini"), ServerIni());
    server_log_ = work_.File("server.txt");
    std::vector<std::string> args{"--secrets", secrets_, "--dir", work_.File("server"), "--verbose"};
    for (const std::string& a : ServerArgs()) args.push_back(a);
    server_ = std::make_unique<qp_test::LocalServerRun>(QP_LOCAL_SERVER_BIN, work_.File("port"), args, server_log_,
                                                         kStepWait);
    ASSERT_TRUE(server_->started()) << Read(server_log_);
    port_ = std::to_string(server_->port());
  }

  // At most `wait`, and no more than the test's budget has left.
  std::chrono::seconds Left(std::chrono::seconds wait) const {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(budget_end_ - std::chrono::steady_clock::now());
    return std::max(std::chrono::seconds(1), std::min(wait, left));
  }

  virtual std::string ServerIni() const { return kServerIni; }
  virtual std::vector<std::string> ServerArgs() const { return {}; }

  // The hall starting the client at table 0 (chair 0 unless `args` say
  // otherwise) of a room that records, sharing the server's user store.
  std::unique_ptr<Child> StartHall(const std::vector<std::string>& env, const std::vector<std::string>& args = {},
                                   const std::string& log = std::string()) {
    // The system libraries' leftovers at exit (with an X display the session bus's) are no finding.
    std::vector<std::string> all = {"QP_DISPLAY=sdl", "SDL_AUDIODRIVER=dummy",
                                    "QP_HALL_LINK_DIR=" + work_.File("link"),
                                    "XDG_DATA_HOME=" + work_.File("data"),
                                    qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)};
    all.insert(all.end(), env.begin(), env.end());
    std::vector<std::string> argv{plat::ToNativePath(QP_LOCAL_HALL_BIN), "--client", program_, "--port", port_, "--hall-folder",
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
    EXPECT_EQ(server.find("let the turn time run out"), std::string::npos) << server << hall;
  }

  const std::chrono::steady_clock::time_point budget_end_ = std::chrono::steady_clock::now() + kTestBudget;
  TempDir work_;
  std::string program_, secrets_, port_, server_log_, hall_log_ = work_.File("hall.txt");
  std::unique_ptr<qp_test::LocalServerRun> server_;
};


}  // namespace play_test
