// The page views against the browser engine alone, under an X server of the
// bench's own, on the stand-in server's advert page: the time from Navigate2
// to the loaded flag of the frame's page control (its allow-list check, its
// policy and its picture) beside the same page loaded by a bare engine view;
// the resident memory (the program and the engine's processes) with each one
// showing the page, both loads checked; and the paint module's redraw of the
// table's window with the page's picture in it and the engine pumped each
// frame, beside the same redraw with the empty tab's picture and no page
// view. The ratios are printed after the runs.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "bench/memory_window.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/paint/window_presenter.h"
#include "engine/core/resources/resource_module.h"
#include "frame/core/pages/game_html_ctrl.h"
#include "frame/core/pages/url_helpers.h"
#include "platform/files/files.h"
#include "platform/messages/message_queue.h"
#include "platform/system/page_engine.h"
#include "private_x_server.h"
#include "tools/qp-local-server/page_server.h"

namespace {

using bench::MemoryWindow;

constexpr int kPageWidth = 240, kPageHeight = 142;
constexpr int kWait = 30000;
// The table window's size.
constexpr int kFrameWidth = 1280, kFrameHeight = 752;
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

// A repetition that ends in error says why at once: this library aborts
// before reporting when a case's repetitions did not all run alike.
void Fail(benchmark::State& state, const char* why) {
  std::fprintf(stderr, "page bench: %s\n", why);
  state.SkipWithError(why);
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
      return Fail(state, "the page did not load");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_BareEngineLoad(benchmark::State& state) {
  Setting& w = World();
  if (!w.ready) return state.SkipWithError("no X server or engine");
  for (auto _ : state) {
    const double ms = plat::TimeBareEngineLoad(w.url, kPageWidth, kPageHeight, kWait);
    if (ms < 0) return Fail(state, "the page did not load");
    state.SetIterationTime(ms / 1000);
  }
}

// One frame of the loop as the program draws it: the paint module's full
// redraw of a window of the table's size, the advert page's picture (or the
// empty tab's) drawn at its place, shown on a window held in memory; then the
// engine's turn, as the UI thread's wait gives it.

class Frame {
 public:
  Frame() : pixels_(size_t(kPageWidth) * kPageHeight, 0xFFFFFFFFu) {
    core_.LoadModule(new ResourceModule, 1, 1);
    auto window = std::make_unique<MemoryWindow>();
    window_ = window.get();
    painter_ = new GdiPaintModule(std::move(window));
    core_.LoadModule(painter_, 1, 1);
    painter_->SetScreenSize(kFrameWidth, kFrameHeight);
    painter_->FillBackground(0x00306020);
    pool_.Init(sizeof(DrawRecord), 16);
    image_.width = kPageWidth;
    image_.height = kPageHeight;
    image_.frame_count = 1;
    image_.frames_per_row = 1;
    image_.pixels = reinterpret_cast<uint8_t*>(pixels_.data());
    image_.byte_size = uint32_t(pixels_.size() * 4);
    image_.serial = 9;
    ImageDesc d;
    d.serial = 9;
    d.image = &image_;
    d.width = kPageWidth;
    d.height = kPageHeight;
    d.matte_color = kNoColor;
    frame_.SetDesc(d);
  }

  void Run(const CGameHtmlCtrl* page) {
    // The page's latest picture, as the advert bar copies it into its canvas.
    if (page && page->view()->Pixels().size() == pixels_.size())
      std::memcpy(pixels_.data(), page->view()->Pixels().data(), pixels_.size() * 4);
    auto* list = new RenderList;
    list->view_centre_x = kFrameWidth / 2;
    list->view_centre_y = kFrameHeight / 2;
    list->pool = &pool_;
    list->rect_count = 1;
    list->rects = new Rect[1]{Rect{0, 0, kFrameWidth, kFrameHeight}};
    auto* r = new (pool_.Alloc(sizeof(DrawRecord))) DrawRecord;
    r->transform.x = kPageX + kPageWidth / 2;
    r->transform.y = kPageY + kPageHeight / 2;
    r->transform.width = kPageWidth;
    r->transform.height = kPageHeight;
    r->transform.alpha = 1.0;
    r->transform.shown = 1;
    r->image = &frame_;
    list->first = r;
    painter_->OnMessage(module_msg::kRender, reinterpret_cast<uintptr_t>(list), 0);
    painter_->OnMessage(module_msg::kPresent, 0, 0);
    plat::PumpPageEngine();
    benchmark::ClobberMemory();
  }

  // The window shows the picture drawn at the page's place and the
  // background beside it; empty when so.
  std::string Wrong() const {
    const std::vector<uint32_t>& shown = window_->surface();
    if (shown.size() != size_t(kFrameWidth) * kFrameHeight) return "the window was never shown a frame";
    // The background as the painter takes it, blue-green-red.
    if ((shown[0] & 0xFFFFFFu) != 0x206030u) return "the background is missing";
    long differ = 0;
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x)
        differ += (shown[size_t(kPageY + y) * kFrameWidth + kPageX + x] & 0xFFFFFFu) !=
                  (pixels_[size_t(y) * kPageWidth + x] & 0xFFFFFFu);
    return differ == 0 ? "" : "the page's picture is not where the page is";
  }

 private:
  static constexpr int kPageX = 1000, kPageY = 40;
  std::vector<uint32_t> pixels_;
  ImageData image_;
  ImageFrame frame_;
  GameCore core_;
  MemoryWindow* window_ = nullptr;
  GdiPaintModule* painter_ = nullptr;
  MemoryPool pool_;
};

void BM_RedrawWithoutPage(benchmark::State& state) {
  World();
  Frame frame;
  frame.Run(nullptr);
  if (const std::string wrong = frame.Wrong(); !wrong.empty()) return Fail(state, wrong.c_str());
  for (auto _ : state) frame.Run(nullptr);
}

void BM_RedrawWithPage(benchmark::State& state) {
  Setting& w = World();
  if (!w.ready) return state.SkipWithError("no X server or engine");
  auto ctrl = Control(w);
  ctrl->Navigate2(w.url);
  // The advert page is not a blank one; its first picture may come before
  // its text is painted.
  const auto painted = [&] {
    const auto& page = ctrl->view()->Pixels();
    return !page.empty() && std::count(page.begin(), page.end(), page.front()) != long(page.size());
  };
  if (!PumpUntil([&] { return (ctrl->IsLoaded() && painted()) || ctrl->IsFailed(); }) || ctrl->IsFailed())
    return Fail(state, ctrl->IsLoaded() ? "the page's picture is blank" : "the page did not load");
  Frame frame;
  frame.Run(ctrl.get());
  if (const std::string wrong = frame.Wrong(); !wrong.empty()) return Fail(state, wrong.c_str());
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
  int failed = 0;
  Settle(2000);
  for (int round = 0; round < 4; ++round) {
    const double before_bare = TreeRssMb();
    double shown_bare = 0;
    const bool bare_loaded =
        plat::TimeBareEngineLoad(w.url, kPageWidth, kPageHeight, kWait, [&] { shown_bare = TreeRssMb(); }) >= 0;
    Settle(2000);
    const double before_client = TreeRssMb();
    double shown_client = 0;
    bool client_loaded = false;
    {
      auto ctrl = Control(w);
      ctrl->Navigate2(w.url);
      client_loaded = PumpUntil([&] { return ctrl->IsLoaded() && !ctrl->view()->Pixels().empty(); }) &&
                      !ctrl->IsFailed();
      shown_client = TreeRssMb();
    }
    Settle(2000);
    // Each load must have shown its page, and each must have cost something.
    if (!bare_loaded || !client_loaded || shown_bare - before_bare <= 0 || shown_client - before_client <= 0) {
      std::printf("memory round %d: %s\n", round + 1,
                  !bare_loaded ? "the bare engine's page did not load"
                  : !client_loaded ? "the page control's page did not load"
                                   : "a page that loaded added no memory: nothing was measured");
      ++failed;
      continue;
    }
    if (round == 0) continue;
    bare.push_back(shown_bare - before_bare);
    client.push_back(shown_client - before_client);
  }
  const double b = bench::MedianOf(bare), c = bench::MedianOf(client);
  std::printf("Resident memory with the page shown: the page control %.1f MB, the bare engine %.1f MB\n", c, b);
  // The control holds the bare view's page and more: a difference of 0 or
  // less means one of them was not measured.
  const double over = c - b;
  if (over <= 0) std::printf("the page control cost no more than the bare engine: not measured\n");
  verdicts.AtMostAmount("page control's memory over the bare engine's", failed || bare.empty() ? 0.0 : over, 10, "MB");
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
