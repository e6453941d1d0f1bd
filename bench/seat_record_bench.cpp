// What one seat record costs the client's screen thread: the real program
// (the hall and the client it starts, offscreen) at a table of a server of
// the bench's own, which sends a batch of records for the chair opposite and
// then a drop notice for the user's own chair; the batch is taken when the
// client answers that notice (it answers in order, on the same thread). Each
// record either changes the player (another name each time: the table, the
// user list and the chat show it) or is the same record again (nothing to
// show). Before the runs the bench checks that a changed record is shown.
// Figures are milliseconds per record (the probe's own round trip taken
// off), the median of the runs.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "bench/hostile_program_run.h"
#include "bench/program_run.h"
#include "hostile_server.h"

namespace {

using namespace bench;
using hostile_test::Bytes;
using hostile_test::HostileServer;
using hostile_test::Request;
using hostile_test::WirePlayer;
using hostile_test::Words;

constexpr int kBatch = 300, kSameBatch = 3000;
constexpr int kRuns = 7;
constexpr auto kWait = std::chrono::seconds(60);

const char* Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Table {
  WorkFolder folder{"qp-seat-record"};
  std::unique_ptr<HostileServer> server;
  std::unique_ptr<Child> hall;

  std::string Out() { return ReadFile(folder.path / "hall.out"); }

  // The own chair's drop notice, answered once everything before it was taken.
  bool Probe() {
    if (!server->Notify(211240, Words({hostile_test::kUser}, 16))) return false;
    return server->WaitRequest(hostile_test::IsAtTheTable, kWait).has_value();
  }

  bool Seat() {
    server = PrepareFolderAndServer(folder.path, "seat_record");
    if (!server) return false;
    const fs::path& w = folder.path;
    hall = std::make_unique<Child>(
        std::vector<std::string>{kHallBin, "--client", (w / "wvbn").string(), "--port",
                                 std::to_string(server->port()), "--hall-folder", (w / "hall").string() + "/",
                                 "--secrets", (w / "secrets.ini").string()},
        std::vector<std::string>{"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                 "QP_HALL_LINK_DIR=" + (w / "link").string(), "XDG_DATA_HOME=" + (w / "data").string(),
                                 // The lines it shows, for the check; it clicks nothing.
                                 "QP_AUTO_GAME=" + (w / "shot.jpg").string(), "QP_AUTO_GAME_CLICKS=1",
                                 "QP_AUTO_GAME_ACTIONS=observe"},
        (w / "hall.out").string());
    if (!server->WaitRequest([](const Request& r) { return r.id == 200110; }, kWait)) {
      std::fprintf(stderr, "seat_record: the client did not enter\n%s", Out().c_str());
      return false;
    }
    server->Notify(211011, WirePlayer(2002, 1, "对家乙"));
    server->Notify(211011, WirePlayer(2003, 2, "下家丙"));
    server->Notify(211011, WirePlayer(2004, 3, "上家丁"));
    return Probe();
  }

  // The check: a changed record is shown under its new name.
  bool ShowsChanges() {
    server->Notify(211011, WirePlayer(2002, 1, "对家甲"));
    server->Notify(211240, Words({2002}, 16));
    if (!Probe()) return false;
    for (int i = 0; i < 500; ++i) {
      const std::string out = Out();
      if (out.find(Utf8(u8"对家甲进入第1桌")) != std::string::npos && out.find(Utf8(u8"对家甲掉线了!")) != std::string::npos)
        return true;
      usleep(10000);
    }
    std::fprintf(stderr, "seat_record: the changed record was not shown\n%s", Out().c_str());
    return false;
  }

  // Milliseconds the batch and its probe took, or 0 when the client did not answer.
  double Batch(bool changing, int run, int count) {
    const int64_t start = NowNs();
    for (int i = 0; i < count; ++i) {
      const std::string name = changing ? "对家" + std::to_string(run * count + i) : std::string("对家甲");
      if (!server->Notify(211011, WirePlayer(2002, 1, name))) return 0;
    }
    if (!Probe()) return 0;
    return double(NowNs() - start) / 1e6;
  }
};

}  // namespace

int main() {
  bench::PrintMachine();
  Table table;
  if (!table.Seat() || !table.ShowsChanges()) {
    std::printf("seat_record: no table to measure at\n");
    bench::Verdicts verdicts;
    verdicts.AtMostAmount("a seat record that changes the player (ms)", bench::Stat{}, 0.8, "ms", 3);
    return verdicts.ExitCode();
  }
  std::vector<double> changing, same;
  int failed = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Alternating, so that a burst of load on the machine hits both; the
    // probe's own round trip (a batch of none) is taken off each.
    const double alone = table.Batch(false, run, 0);
    const double c = (table.Batch(true, run, kBatch) - alone) / kBatch;
    table.Batch(false, run, 1);  // back to the one name the same records carry
    const double s = (table.Batch(false, run, kSameBatch) - alone) / kSameBatch;
    if (alone <= 0 || c <= 0 || s <= 0) ++failed;
    std::printf("run %d: %.3f ms a changing record, %.3f ms the same record again\n", run + 1, c, s);
    changing.push_back(c);
    same.push_back(s);
  }
  std::printf("\n");
  bench::PrintMachine();
  bench::Verdicts verdicts;
  auto stat = [&](const std::vector<double>& v) { return failed ? bench::Stat{} : bench::StatOf(v); };
  verdicts.AtMostAmount("a seat record that changes the player (ms)", stat(changing), 0.8, "ms", 3);
  verdicts.AtMostAmount("the same seat record again (ms)", stat(same), 0.05, "ms", 3);
  return verdicts.ExitCode();
}
