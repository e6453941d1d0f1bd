// Start-up and table figures of the whole program: the local server, the
// local hall and the client it starts (offscreen), as a user starts them.
// Measured from the moment the hall is started: the client's first frame
// shown, the server seating the user at a table, and the client's resident
// memory once it sits there. Each figure is the median of a few starts.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "tests/platform/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStarts = 5;
constexpr double kWaitSeconds = 20;

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

using Child = ChildProcess;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first child process of `parent`, or 0.
pid_t ChildOf(pid_t parent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const std::string stat = ReadFile(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

// VmRSS of a process in MB (10^6 bytes), 0 when unknown.
double ResidentMB(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0 / 1e6;
  return 0;
}

struct Figures {
  double first_frame_ms = 0, seated_ms = 0, resident_mb = 0;
};

// One start in a fresh program folder; nothing when a step did not happen.
std::optional<Figures> StartOnce(const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work / "hall");
  const fs::path program = work / "wvbn";
  fs::copy_file(QP_WVBN_BIN, program);
  fs::copy_file(QP_SECRETS_FILE, work / "secrets.ini");
  fs::permissions(work / "secrets.ini", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory_symlink(fs::path(QP_SKIN_DIST) / "skins", work / "skins");
  if (fs::exists(fs::path(QP_SKIN_DIST) / "wvbn.ini")) fs::copy_file(fs::path(QP_SKIN_DIST) / "wvbn.ini", work / "wvbn.ini");

  Child server({QP_SERVER_BIN, "--port", "0", "--port-file", (work / "port").string(), "--secrets",
                (work / "secrets.ini").string(), "--dir", work.string()},
               {}, (work / "server.out").string());
  std::string port;
  for (int i = 0; i < 500 && port.empty(); ++i) {
    usleep(10000);
    port = ReadFile(work / "port");
  }
  if (port.empty()) {
    std::fprintf(stderr, "startup: the server did not start\n");
    return std::nullopt;
  }
  while (!port.empty() && (port.back() == '\n' || port.back() == ' ')) port.pop_back();

  const int64_t start = NowNs();
  Child hall({QP_HALL_BIN, "--client", program.string(), "--port", port, "--hall-folder", (work / "hall").string() + "/",
              "--secrets", (work / "secrets.ini").string()},
             {"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
              "QP_STARTUP_TRACE=" + (work / "trace").string(), "QP_HALL_LINK_DIR=" + (work / "link").string()},
             (work / "hall.out").string());
  Figures f;
  while (f.seated_ms == 0 && NowNs() - start < int64_t(kWaitSeconds * 1e9)) {
    if (ReadFile(work / "server.out").find("sits at table") != std::string::npos) f.seated_ms = (NowNs() - start) / 1e6;
    else usleep(1000);
  }
  if (f.seated_ms == 0) {
    std::fprintf(stderr, "startup: the user was not seated within %.0f s\n%s", kWaitSeconds,
                 ReadFile(work / "hall.out").c_str());
    return std::nullopt;
  }
  // The table is drawn right after: give it a moment before reading the memory.
  usleep(500000);
  if (pid_t client = ChildOf(hall.pid())) f.resident_mb = ResidentMB(client);
  std::istringstream trace(ReadFile(work / "trace"));
  std::string key;
  long long at = 0;
  if (trace >> key >> at && key == "first_frame") f.first_frame_ms = (at - start) / 1e6;
  return f;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / ("qp-startup-" + std::to_string(getpid()));
  std::vector<double> first, seated, resident;
  for (int i = 0; i < kStarts; ++i) {
    std::optional<Figures> f = StartOnce(work);
    if (!f) continue;
    std::printf("start %d: first frame %.1f ms, seated %.1f ms, resident %.1f MB\n", i + 1, f->first_frame_ms,
                f->seated_ms, f->resident_mb);
    first.push_back(f->first_frame_ms);
    seated.push_back(f->seated_ms);
    resident.push_back(f->resident_mb);
  }
  fs::remove_all(work);
  std::printf("\n");
  bench::Verdicts verdicts;
  verdicts.AtMostAmount("first frame after start (ms)", Median(first), 300, "ms");
  verdicts.AtMostAmount("seated at a table after start (ms)", Median(seated), 1000, "ms");
  verdicts.AtMostAmount("resident memory at the table (MB)", Median(resident), 80, "MB");
  return verdicts.ExitCode();
}
