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

// Keys of the bench's own, random, as ./run.sh setup makes them.
bool WriteSecrets(const fs::path& path) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  auto hex = [&](int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
      char b = 0;
      random.read(&b, 1);
      char two[3];
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(b));
      out += two;
    }
    return out;
  };
  std::ofstream out(path);
  out << "[channel]\n";
  for (int i = 0; i < 6; ++i) out << "Key" << i << "=" << hex(128) << "\n";
  out << "Greeting=" << hex(10) << "\n[hall]\nKey=" << hex(128) << "\n[allowlist]\nKey=" << hex(16) << "\n";
  out.close();
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ec);
  return random && out && !ec;
}

struct Figures {
  double first_frame_ms = 0, seated_ms = 0, resident_mb = 0;
};

// One start in a fresh program folder; nothing when a step did not happen.
std::optional<Figures> StartOnce(const fs::path& work) {
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work / "hall", ec);
  const fs::path program = work / "wvbn";
  fs::copy_file(QP_WVBN_BIN, program, ec);
  if (ec) {
    std::fprintf(stderr, "startup: %s\n", ec.message().c_str());
    return std::nullopt;
  }
  if (!WriteSecrets(work / "secrets.ini")) {
    std::fprintf(stderr, "startup: no keys file could be written in %s\n", work.c_str());
    return std::nullopt;
  }
  fs::create_directory_symlink(fs::path(QP_SKIN_DIST) / "skins", work / "skins", ec);
  if (fs::exists(fs::path(QP_SKIN_DIST) / "wvbn.ini", ec))
    fs::copy_file(fs::path(QP_SKIN_DIST) / "wvbn.ini", work / "wvbn.ini", ec);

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

}  // namespace

// The bench's own folder, gone when the bench ends however it ends.
struct WorkFolder {
  fs::path path = fs::temp_directory_path() / ("qp-startup-" + std::to_string(getpid()));
  ~WorkFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

int main() {
  WorkFolder folder;
  const fs::path& work = folder.path;
  bench::PrintMachine();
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
  std::printf("\n");
  bench::PrintMachine();
  bench::Verdicts verdicts;
  verdicts.AtMostAmount("first frame after start (ms)", bench::StatOf(first), 300, "ms");
  verdicts.AtMostAmount("seated at a table after start (ms)", bench::StatOf(seated), 1000, "ms");
  verdicts.AtMostAmount("resident memory at the table, offscreen (MB)", bench::StatOf(resident), 64, "MB");
  return verdicts.ExitCode();
}
