// What the client costs a user in CPU: the real program (server, hall and the
// client it starts, offscreen) sitting idle at a table, then playing a whole
// game against the robots on auto-play. The client's utime+stime and context
// switches come from /proc; the share of one core is CPU time over wall time.
// Idle is judged as the goal puts it, with nothing animating: a user who has
// seen the new-player guide (its film plays while it is open, measured once
// beside it). QP_BENCH_IDLE_SECONDS shortens the idle phase (default 30).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "bench/program_run.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr double kWaitSeconds = 20;
constexpr double kGameSeconds = 600;
constexpr int kRuns = 3;

struct Figures {
  double idle_percent = 0, idle_switches = 0, game_percent = 0, game_switches = 0, game_seconds = 0;
};

double IdleSeconds() {
  const char* s = std::getenv("QP_BENCH_IDLE_SECONDS");
  const double v = s ? std::atof(s) : 0;
  return v > 0 ? v : 30;
}

// The settings of a user who has seen the new-player guide, or of a new one.
void SetGuideSeen(const fs::path& work, bool seen) {
  std::string ini = ReadFile(work / "wvbn.ini");
  const std::string from = seen ? "GuideRemind=0" : "GuideRemind=1", to = seen ? "GuideRemind=1" : "GuideRemind=0";
  if (const size_t at = ini.find(from); at != std::string::npos) ini.replace(at, from.size(), to);
  else if (ini.find(to) == std::string::npos) ini += "\n[GAMESET]\n" + to + "\n";
  std::ofstream(work / "wvbn.ini", std::ios::binary | std::ios::trunc) << ini;
}

std::optional<pid_t> StartSeated(const fs::path& work, std::unique_ptr<Child>& server, std::unique_ptr<Child>& hall,
                                 std::vector<std::string> server_args, std::vector<std::string> env,
                                 bool guide_seen = true) {
  if (!PrepareFolder(work, "client_cpu")) return std::nullopt;
  SetGuideSeen(work, guide_seen);
  const std::string port = StartServer(work, server, std::move(server_args));
  if (port.empty()) {
    std::fprintf(stderr, "client_cpu: the server did not start\n");
    return std::nullopt;
  }
  env.insert(env.end(), {"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                         "QP_HALL_LINK_DIR=" + (work / "link").string()});
  hall = std::make_unique<Child>(
      std::vector<std::string>{kHallBin, "--client", (work / "wvbn").string(), "--port", port, "--hall-folder",
                               (work / "hall").string() + "/", "--secrets", (work / "secrets.ini").string()},
      env, (work / "hall.out").string());
  const int64_t start = NowNs();
  if (!WaitSeated(work, "client_cpu", kWaitSeconds, start, std::chrono::milliseconds(10))) return std::nullopt;
  const pid_t client = ChildOf(hall->pid());
  if (client == 0) return std::nullopt;
  return client;
}

// Seated with nobody else at the table: nothing happens until the user acts.
bool MeasureIdle(const fs::path& work, Figures& f, bool guide_seen = true) {
  std::unique_ptr<Child> server, hall;
  std::optional<pid_t> client = StartSeated(work, server, hall, {"--no-robots"}, {}, guide_seen);
  if (!client) return false;
  // The table is drawn and its first timers have run.
  sleep(2);
  const Usage a = UsageOf(*client);
  const int64_t t0 = NowNs();
  usleep(static_cast<useconds_t>(IdleSeconds() * 1e6));
  const Usage b = UsageOf(*client);
  const double wall = (NowNs() - t0) / 1e9;
  if (!a.ok || !b.ok) return false;
  f.idle_percent = 100.0 * b.CpuSecondsSince(a) / wall;
  f.idle_switches = b.SwitchesSince(a) / wall;
  return true;
}

// A whole game on auto-play against three robots, from the moment the user
// sits until the client closes itself at the end. The last reading before the
// client goes is the figure.
bool MeasureGame(const fs::path& work, Figures& f) {
  std::unique_ptr<Child> server, hall;
  std::optional<pid_t> client = StartSeated(work, server, hall, {"--robot-delay", "0"},
                                            {"QP_AUTO_GAME=" + (work / "end.jpg").string()});
  if (!client) return false;
  const Usage a = UsageOf(*client);
  const int64_t t0 = NowNs();
  Usage last = a;
  int64_t last_at = t0;
  for (;;) {
    const Usage u = UsageOf(*client);
    if (!u.ok || ReadFile("/proc/" + std::to_string(*client) + "/stat").find(") Z") != std::string::npos) break;
    last = u;
    last_at = NowNs();
    if (last_at - t0 > int64_t(kGameSeconds * 1e9)) {
      std::fprintf(stderr, "client_cpu: the game did not end within %.0f s\n", kGameSeconds);
      return false;
    }
    usleep(20000);
  }
  if (!fs::exists(work / "end.jpg")) {
    std::fprintf(stderr, "client_cpu: the client ended without finishing the game\n%s",
                 ReadFile(work / "hall.out").c_str());
    return false;
  }
  const double wall = (last_at - t0) / 1e9;
  f.game_seconds = wall;
  f.game_percent = 100.0 * last.CpuSecondsSince(a) / wall;
  f.game_switches = last.SwitchesSince(a) / wall;
  return true;
}

}  // namespace

int main() {
  bench::WorkFolder folder("qp-client-cpu");
  bench::PrintMachine();
  std::vector<double> idle, idle_switches, game, game_switches, guide;
  int failed = 0;
  {
    Figures f;
    if (MeasureIdle(folder.path, f, false)) {
      std::printf("idle with the new-player guide open %.3f%% of a core, %.1f switches/s\n", f.idle_percent,
                  f.idle_switches);
      guide.push_back(f.idle_percent);
    } else {
      std::printf("idle with the new-player guide open: the run failed\n");
      ++failed;
    }
  }
  for (int i = 0; i < kRuns; ++i) {
    Figures f;
    if (MeasureIdle(folder.path, f)) {
      std::printf("run %d: idle at the table %.3f%% of a core, %.1f switches/s\n", i + 1, f.idle_percent,
                  f.idle_switches);
      idle.push_back(f.idle_percent);
      idle_switches.push_back(f.idle_switches);
    } else {
      std::printf("run %d: the idle run failed\n", i + 1);
      ++failed;
    }
    if (MeasureGame(folder.path, f)) {
      std::printf("run %d: robot game %.1f s, %.3f%% of a core, %.1f switches/s\n", i + 1, f.game_seconds,
                  f.game_percent, f.game_switches);
      game.push_back(f.game_percent);
      game_switches.push_back(f.game_switches);
    } else {
      std::printf("run %d: the game run failed\n", i + 1);
      ++failed;
    }
  }
  std::printf("\n");
  bench::PrintMachine();
  bench::Verdicts verdicts;
  // A run that failed is no figure, whatever the others gave.
  auto stat = [&](const std::vector<double>& v) { return failed ? bench::Stat{} : bench::StatOf(v); };
  if (failed) std::printf("%d run(s) failed: no figure holds\n", failed);
  verdicts.AtMostAmount("client idle at a table, offscreen (% of one core)", stat(idle), 0.3, "%", 3);
  verdicts.AtMostAmount("client through a robot game, offscreen (% of one core)", stat(game), 2.0, "%", 3);
  bench::Verdicts::NoteAmount("context switches a second, idle", bench::StatOf(idle_switches), "/s");
  bench::Verdicts::NoteAmount("idle with the new-player guide's film (% of one core)", bench::StatOf(guide), "%");
  bench::Verdicts::NoteAmount("context switches a second, robot game", bench::StatOf(game_switches), "/s");
  return verdicts.ExitCode();
}
