// What the client holds in memory as a user sees it: in a real window (an X
// server of the bench's own, Xvfb) seated at a table, and after a whole game
// against the robots with its result box shown, no page view open. The
// resident figure is VmRSS; where it goes comes from /proc/PID/smaps, each
// mapping put under what it holds (the heap, the window's shared picture,
// the program, each library, fonts, the sound font, the rest). The browser
// engine is kept out (GTK gets no backend it can open), so the advert bar
// shows its notice: what an open page adds is a goal of the pages' own.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "bench/program_run.h"
#include "tests/common/private_x_server.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr double kWaitSeconds = 30;
constexpr double kGameSeconds = 600;
constexpr int kRuns = 3;
constexpr double kGoalMB = 64;

// Resident kB by what the mapping holds.
using Breakdown = std::map<std::string, long>;

std::string KindOf(const std::string& path, const std::string& program) {
  if (path.empty()) return "anonymous (heap arenas, big buffers, stacks)";
  if (path == "[heap]") return "heap";
  if (path.rfind("[stack", 0) == 0) return "main stack";
  if (path.rfind("/SYSV", 0) == 0) return "X shared pictures (the window's)";
  if (path.rfind("/memfd:", 0) == 0 || path.rfind("/dev/shm", 0) == 0) return "shared memory";
  if (path[0] == '[') return "kernel " + path;
  if (path == program) return "the program";
  if (path.find("/fonts/") != std::string::npos) return "fonts";
  if (path.find(".sf2") != std::string::npos || path.find(".sf3") != std::string::npos) return "sound font";
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  if (name.find(".so") != std::string::npos) return "lib " + name.substr(0, name.find(".so"));
  return "file " + name;
}

Breakdown BreakdownOf(pid_t pid, const std::string& program) {
  Breakdown b;
  std::istringstream smaps(ReadFile("/proc/" + std::to_string(pid) + "/smaps"));
  std::string line, kind;
  while (std::getline(smaps, line)) {
    if (line.empty()) continue;
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16 && line.find(':') != 8) {
      // address perms offset dev inode [path]
      std::istringstream head(line);
      std::string range, perms, offset, dev, inode, path;
      head >> range >> perms >> offset >> dev >> inode;
      std::getline(head, path);
      path.erase(0, path.find_first_not_of(' '));
      if (const size_t deleted = path.find(" (deleted)"); deleted != std::string::npos) path.erase(deleted);
      kind = KindOf(path, program);
    } else if (line.rfind("Rss:", 0) == 0) {
      b[kind] += std::atol(line.c_str() + 4);
    }
  }
  return b;
}

std::string RollupOf(pid_t pid) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  std::string line, out;
  while (std::getline(in, line))
    for (const char* key : {"Rss:", "Pss:", "Private_Dirty:", "Anonymous:", "Shared_Clean:", "Private_Clean:"})
      if (line.rfind(key, 0) == 0) {
        std::istringstream v(line.substr(std::string(key).size()));
        long kb = 0;
        v >> kb;
        char part[64];
        std::snprintf(part, sizeof part, "%s %.1f MB  ", key, kb / 1000.0);
        out += part;
      }
  return out;
}

void PrintBreakdown(const char* when, pid_t pid, const std::string& program) {
  const Breakdown b = BreakdownOf(pid, program);
  std::vector<std::pair<long, std::string>> rows;
  for (const auto& [kind, kb] : b) rows.emplace_back(kb, kind);
  std::sort(rows.rbegin(), rows.rend());
  std::printf("  %s: resident %.1f MB; %s\n", when, ResidentMB(pid), RollupOf(pid).c_str());
  // Libraries together, the largest of them by name.
  long libraries = 0, rest = 0;
  int libs = 0, shown_libs = 0;
  for (const auto& [kb, kind] : rows)
    if (kind.rfind("lib ", 0) == 0) {
      libraries += kb;
      ++libs;
    }
  for (const auto& [kb, kind] : rows) {
    if (kind.rfind("lib ", 0) == 0) continue;
    if (kb >= 500) std::printf("    %-52s %7.1f MB\n", kind.c_str(), kb / 1000.0);
    else rest += kb;
  }
  std::printf("    %-52s %7.1f MB\n", ("libraries (" + std::to_string(libs) + ")").c_str(), libraries / 1000.0);
  for (const auto& [kb, kind] : rows)
    if (kind.rfind("lib ", 0) == 0 && shown_libs < 8 && kb >= 500) {
      std::printf("      %-50s %7.1f MB\n", kind.c_str() + 4, kb / 1000.0);
      ++shown_libs;
    }
  std::printf("    %-52s %7.1f MB\n", "the rest", rest / 1000.0);
  std::fflush(stdout);
}

struct Run {
  std::unique_ptr<Child> server, hall;
  pid_t client = 0;
};

bool StartSeated(const fs::path& work, const std::string& display, Run& run, std::vector<std::string> server_args,
                 std::vector<std::string> env) {
  if (!PrepareFolder(work, "client_memory")) return false;
  const std::string port = StartServer(work, run.server, std::move(server_args));
  if (port.empty()) {
    std::fprintf(stderr, "client_memory: the server did not start\n");
    return false;
  }
  env.insert(env.end(), {"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=x11", "DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                         "GDK_BACKEND=none", "QP_HALL_LINK_DIR=" + (work / "link").string()});
  run.hall = std::make_unique<Child>(
      std::vector<std::string>{kHallBin, "--client", (work / "wvbn").string(), "--port", port, "--hall-folder",
                               (work / "hall").string() + "/", "--secrets", (work / "secrets.ini").string()},
      env, (work / "hall.out").string());
  const int64_t start = NowNs();
  if (!WaitSeated(work, "client_memory", kWaitSeconds, start, std::chrono::milliseconds(10))) return false;
  run.client = ChildOf(run.hall->pid());
  return run.client != 0;
}

// Seated alone, the table drawn and its first timers run.
std::optional<double> AtTable(const fs::path& work, const std::string& display, bool show) {
  Run run;
  if (!StartSeated(work, display, run, {"--no-robots"}, {})) return std::nullopt;
  sleep(3);
  const double mb = ResidentMB(run.client);
  if (show)
    PrintBreakdown("at the table", run.client, (work / "wvbn").string());
  return mb > 0 ? std::optional<double>(mb) : std::nullopt;
}

// A whole game on auto-play; read while the result box is shown, before the
// client closes itself.
std::optional<double> AfterGame(const fs::path& work, const std::string& display, bool show) {
  Run run;
  if (!StartSeated(work, display, run, {"--robot-delay", "0"}, {"QP_AUTO_GAME=" + (work / "end.jpg").string()}))
    return std::nullopt;
  const int64_t start = NowNs();
  size_t over = std::string::npos;
  while (over == std::string::npos) {
    over = ReadFile(work / "hall.out").find("wvbn: game over");
    if (NowNs() - start > int64_t(kGameSeconds * 1e9)) {
      std::fprintf(stderr, "client_memory: the game did not end within %.0f s\n", kGameSeconds);
      return std::nullopt;
    }
    usleep(20000);
  }
  // The result box is up and drawn; the client closes 1.5 s after the end.
  usleep(700000);
  const double mb = ResidentMB(run.client);
  if (show)
    PrintBreakdown("after a game, its result shown", run.client, (work / "wvbn").string());
  return mb > 0 ? std::optional<double>(mb) : std::nullopt;
}

}  // namespace

int main() {
  bench::WorkFolder folder("qp-client-memory");
  std::error_code ec;
  fs::create_directories(folder.path, ec);
  bench::PrintMachine();
  const fs::path x_work = folder.path / "x";
  fs::create_directories(x_work, ec);
  PrivateXServer x((x_work / "xvfb.txt").string(), "1280x1024x24");
  bench::Verdicts verdicts;
  if (x.display().empty()) {
    std::printf("client_memory: no X server (Xvfb) could be started\n");
    verdicts.AtMostAmount("resident memory at the table, X window (MB)", bench::Stat{}, kGoalMB, "MB");
    verdicts.AtMostAmount("resident memory after a game with its result (MB)", bench::Stat{}, kGoalMB, "MB");
    return verdicts.ExitCode();
  }
  const fs::path work = folder.path / "program";
  std::vector<double> table, game;
  int failed = 0;
  for (int i = 0; i < kRuns; ++i) {
    const bool show = i == kRuns - 1;
    if (auto mb = AtTable(work, x.display(), show)) {
      std::printf("run %d: at the table %.1f MB\n", i + 1, *mb);
      table.push_back(*mb);
    } else {
      std::printf("run %d: the run at the table failed\n", i + 1);
      ++failed;
    }
    if (auto mb = AfterGame(work, x.display(), show)) {
      std::printf("run %d: after a game %.1f MB\n", i + 1, *mb);
      game.push_back(*mb);
    } else {
      std::printf("run %d: the game run failed\n", i + 1);
      ++failed;
    }
  }
  std::printf("\n");
  bench::PrintMachine();
  // A run that failed is no figure, whatever the others gave.
  auto stat = [&](const std::vector<double>& v) { return failed ? bench::Stat{} : bench::StatOf(v); };
  if (failed) std::printf("%d run(s) failed: no figure holds\n", failed);
  verdicts.AtMostAmount("resident memory at the table, X window (MB)", stat(table), kGoalMB, "MB");
  verdicts.AtMostAmount("resident memory after a game with its result (MB)", stat(game), kGoalMB, "MB");
  std::printf("  the page's share: bench_page_cost_bench, the engine loaded here is kept out\n");
  return verdicts.ExitCode();
}
