// What the advert page costs a user at the table: the real program (server
// with its pages, hall, client) in a real X window (an X server of the
// bench's own with openbox managing it), the advert tab's page showing. Every
// process counts: the client and all it started (the page host the engine
// runs in, the engine's web and network processes and their sandbox), read
// from /proc; "the program alone" is the client's process only. Measured: the moment the
// table is on screen and the page's first picture after it; CPU and wake-ups
// (context switches of every thread) idle at the table; PSS of the program
// alone and of all its processes; CPU through a robot game. Each figure is
// taken once more with the engine kept out (GDK_BACKEND names no backend), and
// the page's share, the difference, is printed beside each goal. Any run that
// failed is a miss. QP_BENCH_IDLE_SECONDS shortens the idle phase (default 20);
// QP_BENCH_IDLE_ONLY leaves the robot games out (the game's goal is then a
// miss, not measured); QP_BENCH_SMAPS_DIR names a folder that gets every
// process's smaps as each idle run measures it, to tell where memory goes.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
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
// QP_BENCH_RUNS lowers the runs (default 3).
int Runs() {
  const char* s = std::getenv("QP_BENCH_RUNS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 && n < 3 ? n : 3;
}

std::vector<std::string> PidsOf(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) out.push_back(name);
  }
  return out;
}

long ParentOf(const std::string& pid) {
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  char state = 0;
  long ppid = 0;
  rest >> state >> ppid;
  return state == 'Z' ? -1 : ppid;
}

// The process and every live descendant of it.
std::vector<pid_t> TreeOf(pid_t root) {
  std::map<long, std::vector<long>> children;
  for (const std::string& p : PidsOf("/proc")) {
    const long parent = ParentOf(p);
    if (parent > 0) children[parent].push_back(std::stol(p));
  }
  std::vector<pid_t> out{root};
  for (size_t i = 0; i < out.size(); ++i)
    for (long c : children[out[i]]) out.push_back(static_cast<pid_t>(c));
  return out;
}

// Each process of the tree by pid, so that one that came or went between two
// readings counts only for what it did while both saw it.
std::map<pid_t, Usage> UsageOfTree(pid_t root) {
  std::map<pid_t, Usage> out;
  for (pid_t p : TreeOf(root))
    if (Usage u = UsageOf(p); u.ok) out[p] = u;
  return out;
}

Usage Between(const std::map<pid_t, Usage>& a, const std::map<pid_t, Usage>& b) {
  Usage d;
  d.ok = !a.empty() && !b.empty();
  for (const auto& [pid, later] : b) {
    auto it = a.find(pid);
    const Usage earlier = it == a.end() ? Usage{} : it->second;
    d.cpu_s += later.CpuSecondsSince(earlier);
    d.switches += later.SwitchesSince(earlier);
  }
  return d;
}

// Proportional set size in MB (10^6 bytes), 0 when unknown.
double PssMB(pid_t pid) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Pss:", 0) == 0) return std::strtod(line.c_str() + 4, nullptr) * 1000.0 / 1e6;
  return 0;
}

std::string NameOf(pid_t pid) {
  std::string comm = ReadFile("/proc/" + std::to_string(pid) + "/comm");
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

// An X server of the bench's own at the size a user's desktop has, and a
// window manager on it.
class Desktop {
 public:
  explicit Desktop(const fs::path& work) {
    if (!PrivateXServer::Installed() || access("/usr/bin/openbox", X_OK) != 0) return;
    x_ = std::make_unique<PrivateXServer>((work / "xvfb.txt").string(), "1280x800x24");
    const std::string display = x_->display();
    if (display.empty()) return;
    wm_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                  std::vector<std::string>{"DISPLAY=" + display}, (work / "openbox.txt").string());
    // The manager has taken the screen once it owns its selection; a short wait is enough for openbox.
    usleep(500000);
    display_ = display;
  }
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<PrivateXServer> x_;
  std::unique_ptr<Child> wm_;
  std::string display_;
};

void SetIni(const fs::path& ini_path, const std::string& key, const std::string& value) {
  std::string ini = ReadFile(ini_path);
  const std::regex line("(^|\n)" + key + "=[^\n]*");
  if (std::regex_search(ini, line)) ini = std::regex_replace(ini, line, "$1" + key + "=" + value);
  else ini += "\n[GAMESET]\n" + key + "=" + value + "\n";
  std::ofstream(ini_path, std::ios::binary | std::ios::trunc) << ini;
}

struct Run {
  std::unique_ptr<Child> server, hall;
  pid_t client = 0;
  int64_t start = 0;
};

// The table and the page's moments in the client's start-up trace, in ms
// after `start`; 0 when not there.
double TraceMs(const fs::path& trace, const char* what, int64_t start) {
  std::istringstream in(ReadFile(trace));
  std::string key;
  long long at = 0;
  while (in >> key >> at)
    if (key == what) return (at - start) / 1e6;
  return 0;
}

bool StartSeated(const fs::path& work, const std::string& display, bool page, Run& run,
                 std::vector<std::string> server_args, std::vector<std::string> env) {
  if (!PrepareFolder(work, "page_cost")) return false;
  SetIni(work / "wvbn.ini", "GuideRemind", "1");
  // The advert tab comes back a second after the table, not ten.
  SetIni(work / "wvbn.ini", "AdvertACSencond", "1");
  server_args.insert(server_args.end(), {"--page-host-file", (work / "pages").string()});
  const std::string port = StartServer(work, run.server, std::move(server_args));
  std::string pages;
  for (int i = 0; i < 500 && pages.empty(); ++i) {
    pages = ReadFile(work / "pages");
    if (pages.empty()) usleep(10000);
  }
  while (!pages.empty() && (pages.back() == '\n' || pages.back() == ' ')) pages.pop_back();
  if (port.empty() || pages.empty()) {
    std::fprintf(stderr, "page_cost: the server did not start\n");
    return false;
  }
  env.insert(env.end(), {"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=x11", "DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                         "QP_STARTUP_TRACE=" + (work / "trace").string(),
                         "QP_HALL_LINK_DIR=" + (work / "link").string()});
  if (!page) env.push_back("GDK_BACKEND=none");
  run.start = NowNs();
  run.hall = std::make_unique<Child>(
      std::vector<std::string>{kHallBin, "--client", (work / "wvbn").string(), "--port", port, "--hall-folder",
                               (work / "hall").string() + "/", "--secrets", (work / "secrets.ini").string(),
                               "--advert-host", pages},
      env, (work / "hall.out").string());
  if (!WaitSeated(work, "page_cost", kWaitSeconds, run.start, std::chrono::milliseconds(5))) return false;
  run.client = ChildOf(run.hall->pid());
  return run.client != 0;
}

struct Figures {
  double table_ms = 0, page_after_table_ms = 0;
  double idle_percent = 0, idle_wakeups = 0;
  double program_pss = 0, all_pss = 0;
  double game_percent = 0;
};

// Seated alone: the table and the page appear, then nothing happens.
bool MeasureIdle(const fs::path& work, const std::string& display, bool page, Figures& f, bool show) {
  Run run;
  if (!StartSeated(work, display, page, run, {"--no-robots"}, {})) return false;
  const fs::path trace = work / "trace";
  const int64_t wait_from = NowNs();
  while (TraceMs(trace, "table_frame", run.start) == 0 || (page && TraceMs(trace, "page_drawn", run.start) == 0)) {
    if (NowNs() - wait_from > int64_t(kWaitSeconds * 1e9)) {
      std::fprintf(stderr, "page_cost: %s was not drawn within %.0f s\n%s",
                   TraceMs(trace, "table_frame", run.start) == 0 ? "the table" : "the advert page", kWaitSeconds,
                   ReadFile(work / "hall.out").c_str());
      return false;
    }
    usleep(10000);
  }
  f.table_ms = TraceMs(trace, "table_frame", run.start);
  if (page) f.page_after_table_ms = TraceMs(trace, "page_drawn", run.start) - f.table_ms;
  // The advert tab is back and drawn, the first timers have run.
  sleep(3);
  const auto a = UsageOfTree(run.client);
  const int64_t t0 = NowNs();
  const char* s = std::getenv("QP_BENCH_IDLE_SECONDS");
  const double seconds = s && std::atof(s) > 0 ? std::atof(s) : 20;
  usleep(static_cast<useconds_t>(seconds * 1e6));
  const auto b = UsageOfTree(run.client);
  const double wall = (NowNs() - t0) / 1e9;
  if (a.empty() || b.empty() || !b.count(run.client)) return false;
  const Usage d = Between(a, b);
  f.idle_percent = 100.0 * d.cpu_s / wall;
  f.idle_wakeups = d.switches / wall;
  f.program_pss = PssMB(run.client);
  for (pid_t p : TreeOf(run.client)) {
    const double mb = PssMB(p);
    f.all_pss += mb;
    if (show) std::printf("    %-24s pid %-7d PSS %6.1f MB\n", NameOf(p).c_str(), p, mb);
    if (const char* dir = std::getenv("QP_BENCH_SMAPS_DIR"); dir && *dir)
      std::ofstream(fs::path(dir) / ((page ? "" : "noengine-") + NameOf(p) + "." + std::to_string(p) + ".smaps"))
          << ReadFile("/proc/" + std::to_string(p) + "/smaps");
  }
  if (page && f.all_pss <= f.program_pss) {
    std::fprintf(stderr, "page_cost: no page process was running beside the client\n");
    return false;
  }
  return f.program_pss > 0;
}

// A whole game on auto-play against three robots, the page showing, from the
// moment the user sits until the client closes itself at the end.
bool MeasureGame(const fs::path& work, const std::string& display, bool page, Figures& f) {
  Run run;
  if (!StartSeated(work, display, page, run, {"--robot-delay", "0"},
                   {"QP_AUTO_GAME=" + (work / "end.jpg").string()}))
    return false;
  const auto a = UsageOfTree(run.client);
  const int64_t t0 = NowNs();
  std::map<pid_t, Usage> last = a;
  int64_t last_at = t0;
  for (;;) {
    if (ReadFile("/proc/" + std::to_string(run.client) + "/stat").find(") Z") != std::string::npos) break;
    auto u = UsageOfTree(run.client);
    if (!u.count(run.client)) break;
    last = std::move(u);
    last_at = NowNs();
    if (last_at - t0 > int64_t(kGameSeconds * 1e9)) {
      std::fprintf(stderr, "page_cost: the game did not end within %.0f s\n", kGameSeconds);
      return false;
    }
    usleep(20000);
  }
  if (!fs::exists(work / "end.jpg")) {
    std::fprintf(stderr, "page_cost: the client ended without finishing the game\n%s",
                 ReadFile(work / "hall.out").c_str());
    return false;
  }
  f.game_percent = 100.0 * Between(a, last).cpu_s / ((last_at - t0) / 1e9);
  return true;
}

struct Series {
  std::vector<double> table, page, idle, wakeups, program, all, game;
  int failed = 0;
};

// A goal on the figures with the page, the page's share (with minus without) beside it.
void Judge(Verdicts& verdicts, const char* what, const std::vector<double>& with, const std::vector<double>& without,
           int failed, double goal, const char* unit, int decimals) {
  const Stat s = failed ? Stat{} : StatOf(with);
  if (failed) std::printf("  %d run(s) failed: %s is not measured\n", failed, what);
  verdicts.AtMostAmount(what, s, goal, unit, decimals);
  if (!without.empty() && !with.empty())
    std::printf("  [page's share] %-44s %7.*f %s  (without the engine %.*f %s)\n", what, decimals,
                MedianOf(with) - MedianOf(without), unit, decimals, MedianOf(without), unit);
}

}  // namespace

int main() {
  bench::WorkFolder folder("qp-page-cost");
  std::error_code ec;
  fs::create_directories(folder.path, ec);
  bench::PrintMachine();
  Desktop desktop(folder.path);
  bench::Verdicts verdicts;
  Series with, without;
  if (desktop.display().empty()) {
    std::printf("page_cost: no X server (Xvfb) or window manager (openbox) could be started\n");
    with.failed = 1;
  } else {
    const fs::path work = folder.path / "program";
    const int runs = Runs();
    for (int i = 0; i < runs; ++i) {
      for (bool page : {true, false}) {
        Series& into = page ? with : without;
        const char* how = page ? "page" : "no engine";
        Figures f;
        if (MeasureIdle(work, desktop.display(), page, f, i == runs - 1)) {
          std::printf("run %d, %s: table %.0f ms, page %.0f ms after it; idle %.3f%% of a core, %.1f wake-ups/s; "
                      "PSS program %.1f MB, all %.1f MB\n",
                      i + 1, how, f.table_ms, f.page_after_table_ms, f.idle_percent, f.idle_wakeups, f.program_pss,
                      f.all_pss);
          into.table.push_back(f.table_ms);
          if (page) into.page.push_back(f.page_after_table_ms);
          into.idle.push_back(f.idle_percent);
          into.wakeups.push_back(f.idle_wakeups);
          into.program.push_back(f.program_pss);
          into.all.push_back(f.all_pss);
        } else {
          std::printf("run %d, %s: the idle run failed\n", i + 1, how);
          ++into.failed;
        }
        // The game once each way: it is the long part.
        if (i != 0 || std::getenv("QP_BENCH_IDLE_ONLY")) continue;
        if (MeasureGame(work, desktop.display(), page, f)) {
          std::printf("run %d, %s: robot game %.3f%% of a core\n", i + 1, how, f.game_percent);
          into.game.push_back(f.game_percent);
        } else {
          std::printf("run %d, %s: the game run failed\n", i + 1, how);
          ++into.failed;
        }
      }
    }
  }
  std::printf("\n");
  bench::PrintMachine();
  const int failed = with.failed + without.failed;
  Judge(verdicts, "table on screen after start, page engine (ms)", with.table, without.table, failed, 500, "ms", 0);
  Judge(verdicts, "advert page drawn after the table (ms)", with.page, {}, failed, 2000, "ms", 0);
  Judge(verdicts, "idle at the table with the page, all processes (% core)", with.idle, without.idle, failed, 0.3, "%",
        3);
  Judge(verdicts, "wake-ups a second idle with the page, all processes", with.wakeups, without.wakeups, failed, 30,
        "/s", 1);
  Judge(verdicts, "robot game with the page, all processes (% core)", with.game, without.game, failed, 2.0, "%", 3);
  Judge(verdicts, "PSS of the program alone with the page (MB)", with.program, without.program, failed, 64, "MB", 1);
  Judge(verdicts, "PSS of the program and the page's processes (MB)", with.all, without.all, failed, 120, "MB", 1);
  return verdicts.ExitCode();
}
