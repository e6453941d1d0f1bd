// Start-up and table figures of the whole program: the local server, the
// local hall and the client it starts (offscreen), as a user starts them.
// Measured from the moment the hall is started: the table's first frame
// shown (not the wait tip's before it), the server seating the user at a
// table, and the client's resident memory once it sits there. Each figure is
// the median of a few starts; a start that failed is a miss.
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
#include "bench/program_run.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr int kStarts = 5;
constexpr double kWaitSeconds = 20;

struct Figures {
  double first_frame_ms = 0, seated_ms = 0, resident_mb = 0;
};

// One start in a fresh program folder; nothing when a step did not happen.
std::optional<Figures> StartOnce(const fs::path& work) {
  if (!PrepareFolder(work, "startup")) return std::nullopt;
  const fs::path program = work / "wvbn";
  std::unique_ptr<Child> server;
  const std::string port = StartServer(work, server);
  if (port.empty()) {
    std::fprintf(stderr, "startup: the server did not start\n");
    return std::nullopt;
  }

  const int64_t start = NowNs();
  Child hall({kHallBin, "--client", program.string(), "--port", port, "--hall-folder", (work / "hall").string() + "/",
              "--secrets", (work / "secrets.ini").string()},
             {"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
              "QP_STARTUP_TRACE=" + (work / "trace").string(), "QP_HALL_LINK_DIR=" + (work / "link").string()},
             (work / "hall.out").string());
  Figures f;
  if (!WaitSeated(work, "startup", kWaitSeconds, start, std::chrono::milliseconds(1))) return std::nullopt;
  f.seated_ms = (NowNs() - start) / 1e6;
  // The table is drawn right after: give it a moment before reading the memory.
  while (f.first_frame_ms == 0 && NowNs() - start < int64_t(kWaitSeconds * 1e9)) {
    std::istringstream trace(ReadFile(work / "trace"));
    std::string key;
    long long at = 0;
    while (trace >> key >> at)
      if (key == "table_frame") f.first_frame_ms = (at - start) / 1e6;
    if (f.first_frame_ms == 0) usleep(1000);
  }
  usleep(500000);
  if (pid_t client = ChildOf(hall.pid())) f.resident_mb = ResidentMB(client);
  if (f.first_frame_ms == 0 || f.resident_mb == 0) {
    std::fprintf(stderr, "startup: the table was never drawn or the client was gone\n%s",
                 ReadFile(work / "hall.out").c_str());
    return std::nullopt;
  }
  return f;
}

}  // namespace

int main() {
  bench::WorkFolder folder("qp-startup");
  const fs::path& work = folder.path;
  bench::PrintMachine();
  std::vector<double> first, seated, resident;
  int failed = 0;
  for (int i = 0; i < kStarts; ++i) {
    std::optional<Figures> f = StartOnce(work);
    if (!f) {
      std::printf("start %d failed\n", i + 1);
      ++failed;
      continue;
    }
    std::printf("start %d: first frame %.1f ms, seated %.1f ms, resident %.1f MB\n", i + 1, f->first_frame_ms,
                f->seated_ms, f->resident_mb);
    first.push_back(f->first_frame_ms);
    seated.push_back(f->seated_ms);
    resident.push_back(f->resident_mb);
  }
  std::printf("\n");
  bench::PrintMachine();
  bench::Verdicts verdicts;
  // One failed start of five is no figure.
  auto stat = [&](const std::vector<double>& v) { return failed ? bench::Stat{} : bench::StatOf(v); };
  if (failed) std::printf("%d start(s) failed: no figure holds\n", failed);
  verdicts.AtMostAmount("table's first frame after start (ms)", stat(first), 300, "ms");
  verdicts.AtMostAmount("seated at a table after start (ms)", stat(seated), 1000, "ms");
  verdicts.AtMostAmount("resident memory at the table, offscreen (MB)", stat(resident), 64, "MB");
  return verdicts.ExitCode();
}
