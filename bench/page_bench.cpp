// The page views against the browser engine alone, under an X server of the
// bench's own, on the stand-in server's advert page: the time from Navigate2
// to the loaded flag of the frame's page control (its allow-list check, its
// policy and its picture) beside the same page loaded by a bare engine view;
// the resident memory (the program and the engine's processes) with each one
// showing the page; and the redraw loop of a frame (the back buffer's copies)
// with a page view open and pumped each frame, as the UI thread's loop does,
// beside the same loop without one. The ratios are printed after the runs.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "frame/core/pages/game_html_ctrl.h"
#include "frame/core/pages/url_helpers.h"
#include "platform/files/files.h"
#include "platform/messages/message_queue.h"
#include "platform/system/page_engine.h"
#include "private_x_server.h"
#include "tools/qp-local-server/page_server.h"

namespace {

constexpr int kPageWidth = 240, kPageHeight = 142;
constexpr int kWait = 30000;
constexpr int kFrameWidth = 1050, kFrameHeight = 600;
const std::array<uint8_t, 16> kKey = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

class Host : public WebPageHost {
 public:
  std::string MakeSignedUrl(const std::string& url, int) override { return url; }
  void OpenUrlInBrowser(const std::string&, int) override {}
  int IsOffline() override { return 0; }
  int GetMyUserId() override { return 1001; }
  int PostToGameHall(plat::UINT, plat::WPARAM, plat::LPARAM) override { return 1; }
  std::array<uint8_t, 16> GetAllowListKey() override { return kKey; }
};

struct Setting {
  std::string display;
  std::unique_ptr<PageServer> pages;
  std::string url, allow_list;
  Host host;
  bool ready = false;
  ~Setting() {
    if (!allow_list.empty()) std::remove(allow_list.c_str());
  }
};

Setting& World() {
  static Setting s;
  if (s.ready || !s.display.empty()) return s;
  s.display = SharedXDisplay();
  if (s.display.empty() || !plat::StartPageEngine(s.display)) return s;
  s.pages = std::make_unique<PageServer>();
  if (!s.pages->Start()) return s;
  s.url = "http://" + s.pages->Host() + "/advert/window/77/qz.htm";
  s.allow_list = "/tmp/qp-page-bench-" + std::to_string(getpid()) + ".dat";
  s.ready = plat::WriteWholeFile(s.allow_list, EncodeAllowListRecord("127.0.0.1", kKey));
  return s;
}

// Lets the engine run for `ms` (views that went take their processes along).
void Settle(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    plat::PumpPageEngine();
    plat::WaitMessage(10);
  }
}

// Runs the engine (the loop's pump) until `done`.
template <class Done>
bool PumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    plat::PumpPageEngine();
    plat::Msg m;
    while (plat::PeekMessage(m, plat::PeekMode::kRemove)) plat::DispatchMessage(m);
  }
  return true;
}

std::unique_ptr<CGameHtmlCtrl> Control(Setting& w) {
  auto ctrl = std::make_unique<CGameHtmlCtrl>(nullptr, &w.host);
  (void)ctrl->Create(0);
  ctrl->MoveWindow({0, 0, kPageWidth, kPageHeight});
  ctrl->ShowWindow(true);
  ctrl->EnableUrlCheck(1);
  ctrl->SetAllowListFile(w.allow_list);
  return ctrl;
}

void BM_NavigateToLoaded(benchmark::State& state) {
  Setting& w = World();
  if (!w.ready) return state.SkipWithError("no X server or engine");
  for (auto _ : state) {
    auto ctrl = Control(w);
    const auto start = std::chrono::steady_clock::now();
    ctrl->Navigate2(w.url);
    if (!PumpUntil([&] { return ctrl->IsLoaded() || ctrl->IsFailed(); }) || ctrl->IsFailed())
      return state.SkipWithError("the page did not load");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_BareEngineLoad(benchmark::State& state) {
  Setting& w = World();
  if (!w.ready) return state.SkipWithError("no X server or engine");
  for (auto _ : state) {
    const double ms = plat::TimeBareEngineLoad(w.url, kPageWidth, kPageHeight, kWait);
    if (ms < 0) return state.SkipWithError("the page did not load");
    state.SetIterationTime(ms / 1000);
  }
}

// One frame of the loop: the back buffer's copies of a full redraw, then the
// engine's turn, as the UI thread's loop gives it.
struct Frame {
  std::vector<uint32_t> background = std::vector<uint32_t>(size_t(kFrameWidth) * kFrameHeight, 0xFF306020u);
  std::vector<uint32_t> back = std::vector<uint32_t>(size_t(kFrameWidth) * kFrameHeight);
  std::vector<uint32_t> window = std::vector<uint32_t>(size_t(kFrameWidth) * kFrameHeight);
  // The empty tab's picture, drawn where the page would be.
  std::vector<uint32_t> empty_tab = std::vector<uint32_t>(size_t(kPageWidth) * kPageHeight, 0xFFFFFFFFu);
  void Run(const CGameHtmlCtrl* page) {
    std::memcpy(back.data(), background.data(), back.size() * 4);
    const uint32_t* tab = page && !page->view()->Pixels().empty() ? page->view()->Pixels().data() : empty_tab.data();
    for (int y = 0; y < kPageHeight; ++y)
      std::memcpy(&back[size_t(40 + y) * kFrameWidth + 800], &tab[size_t(y) * kPageWidth], size_t(kPageWidth) * 4);
    std::memcpy(window.data(), back.data(), back.size() * 4);
    plat::PumpPageEngine();
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
};

void BM_RedrawWithoutPage(benchmark::State& state) {
  World();
  Frame frame;
  for (auto _ : state) frame.Run(nullptr);
}

void BM_RedrawWithPage(benchmark::State& state) {
  Setting& w = World();
  if (!w.ready) return state.SkipWithError("no X server or engine");
  auto ctrl = Control(w);
  ctrl->Navigate2(w.url);
  if (!PumpUntil([&] { return ctrl->IsLoaded() && !ctrl->view()->Pixels().empty(); }))
    return state.SkipWithError("the page did not load");
  Frame frame;
  for (auto _ : state) frame.Run(ctrl.get());
}

BENCHMARK(BM_NavigateToLoaded)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEngineLoad)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawWithoutPage);
BENCHMARK(BM_RedrawWithPage);

// The resident memory of the program and of its descendants (the engine's
// processes), in MB.
long RssKb(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

long TreeRssKb(const std::string& pid) {
  long kb = RssKb(pid);
  const std::string tasks = "/proc/" + pid + "/task";
  if (DIR* d = opendir(tasks.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream children(tasks + "/" + e->d_name + "/children");
      std::string child;
      while (children >> child) kb += TreeRssKb(child);
    }
    closedir(d);
  }
  return kb;
}

double TreeRssMb() { return TreeRssKb(std::to_string(getpid())) / 1024.0; }

void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  Setting& w = World();
  if (!w.ready) {
    std::printf("[MISSED] page views: no X server (Xvfb) or browser engine to measure with\n");
    verdicts.AtMost("page views measured", 0.0, 1);
    return;
  }
  std::printf("Navigate2 to the loaded flag against the bare engine's load of the advert page\n");
  verdicts.AtMost("BM_NavigateToLoaded / BM_BareEngineLoad", times.RatioStat("BM_NavigateToLoaded", "BM_BareEngineLoad"),
                  1.2);
  std::printf("A redraw loop with a page view open against the same loop without\n");
  verdicts.AtMost("BM_RedrawWithPage / BM_RedrawWithoutPage",
                  times.RatioStat("BM_RedrawWithPage", "BM_RedrawWithoutPage"), 1.1);

  // Memory: each one showing the page, after a first of each (fonts, caches).
  std::vector<double> bare, client;
  Settle(2000);
  for (int round = 0; round < 4; ++round) {
    const double before_bare = TreeRssMb();
    double shown_bare = 0;
    plat::TimeBareEngineLoad(w.url, kPageWidth, kPageHeight, kWait, [&] { shown_bare = TreeRssMb(); });
    Settle(2000);
    const double before_client = TreeRssMb();
    double shown_client = 0;
    {
      auto ctrl = Control(w);
      ctrl->Navigate2(w.url);
      PumpUntil([&] { return ctrl->IsLoaded() && !ctrl->view()->Pixels().empty(); });
      shown_client = TreeRssMb();
    }
    Settle(2000);
    if (round == 0) continue;
    bare.push_back(shown_bare - before_bare);
    client.push_back(shown_client - before_client);
  }
  const double b = bench::MedianOf(bare), c = bench::MedianOf(client);
  std::printf("Resident memory with the page shown: the page control %.1f MB, the bare engine %.1f MB\n", c, b);
  verdicts.AtMostAmount("page control's memory over the bare engine's", std::max(c - b, 0.1), 10, "MB");
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
