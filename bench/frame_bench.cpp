// What one frame of the painter costs: 150 card-sized pictures (every third
// one with an alpha channel, the others keyed) laid out in five overlapping
// rows on a back buffer of the window's size (1280 x 752), composed, uploaded at 32 bits and shown
// on a window held in memory. A full redraw, and a typical frame in which one
// card moves by a few pixels (its old and new places are dirty, and every
// card touching them is drawn again, as the render pass picks them), beside a
// memcpy of the whole frame buffer, beside the least bytes a full redraw
// must move (the goal's floor), and beside the copies it makes when it hides
// nothing. Each drawing is checked once before it is timed. The ratios are
// printed after the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "bench/memory_window.h"
#include "engine/core/paint/dirty_rect_list.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/core/resources/resource_module.h"
#include "engine/core/paint/window_presenter.h"

namespace {

constexpr int kWidth = 1280, kHeight = 752, kCardWidth = 118, kCardHeight = 160;
constexpr int kCards = 150, kPerRow = 30;

using bench::MemoryWindow;

// A card face: opaque inside rounded corners, which are clear (keyed) or
// fade out over two pixels (alpha).
struct Card {
  explicit Card(bool alpha) : pixels(size_t(kCardWidth) * kCardHeight) {
    for (int y = 0; y < kCardHeight; ++y)
      for (int x = 0; x < kCardWidth; ++x) {
        int dx = std::max({8 - x, x - (kCardWidth - 9), 0}), dy = std::max({8 - y, y - (kCardHeight - 9), 0});
        int d2 = dx * dx + dy * dy;
        uint32_t a = d2 <= 49 ? 255 : (alpha && d2 <= 64 ? 128 : 0);
        uint32_t colour = ((x * 7) & 0xFF) | ((y * 3) & 0xFF) << 8 | 0xC00000;
        pixels[size_t(y) * kCardWidth + x] = colour | a << 24;
      }
    image.width = kCardWidth;
    image.height = kCardHeight;
    image.frame_count = 1;
    image.frames_per_row = 1;
    image.flags = alpha ? IMAGE_ALPHA | IMAGE_TRANSPARENT : IMAGE_TRANSPARENT;
    image.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    image.byte_size = uint32_t(pixels.size() * 4);
    image.serial = 5;
    // As the painter's cache holds decoded pictures: summarised on first use.
    image.alpha_summary.state = AlphaSummary::kPending;
    ImageDesc d;
    d.serial = 5;
    d.image = &image;
    d.width = kCardWidth;
    d.height = kCardHeight;
    d.matte_color = kNoColor;
    frame.SetDesc(d);
  }
  std::vector<uint32_t> pixels;
  ImageData image;
  ImageFrame frame;
};

class Scene {
 public:
  Scene() : alpha_card_(true), keyed_card_(false) {
    core_.LoadModule(new ResourceModule, 1, 1);
    auto window = std::make_unique<MemoryWindow>();
    window_ = window.get();
    painter_ = new GdiPaintModule(std::move(window));
    core_.LoadModule(painter_, 1, 1);
    painter_->SetScreenSize(kWidth, kHeight);
    painter_->FillBackground(0x00306020);
    pool_.Init(sizeof(DrawRecord), 256);
    for (int i = 0; i < kCards; ++i) {
      ObjectTransform t;
      t.x = kCardWidth / 2 + (i % kPerRow) * (kWidth - kCardWidth) / (kPerRow - 1);
      t.y = kCardHeight / 2 + (i / kPerRow) * (kHeight - kCardHeight) / (kCards / kPerRow - 1);
      t.width = kCardWidth;
      t.height = kCardHeight;
      t.alpha = 1.0;
      t.shown = 1;
      cards_.push_back({t, i % 3 == 0 ? &alpha_card_.frame : &keyed_card_.frame});
    }
  }

  // Every card, the whole screen dirty.
  void FullFrame() {
    Send({Rect{0, 0, kWidth, kHeight}}, true);
  }
  // The card in the middle of the third row moves 4 pixels right and back.
  void OneCardFrame() {
    Placed& moving = cards_[2 * kPerRow + kPerRow / 2];
    const Rect view{0, 0, kWidth, kHeight};
    DirtyRectList dirty;  // merged as the render pass merges them
    dirty.Add(RotatedBounds(moving.transform), view);
    moving.transform.x += step_;
    step_ = -step_;
    dirty.Add(RotatedBounds(moving.transform), view);
    Send(dirty.Rects(), false);
  }
  void Paint() { painter_->OnMessage(module_msg::kPresent, 0, 0); }

  // What the window shows after a full redraw (the cards cover all of it):
  // the top card's face at its centre, cards over most of the frame. Empty
  // when right, else what is wrong.
  std::string Wrong() const {
    const std::vector<uint32_t>& shown = window_->surface();
    if (shown.size() != size_t(kWidth) * kHeight) return "the window was never shown a frame";
    auto at = [&](int x, int y) { return shown[size_t(y) * kWidth + x] & 0xFFFFFFu; };
    // The top card's centre pixel, as its face has it.
    const Placed& top = cards_.back();
    const int cx = kCardWidth / 2, cy = kCardHeight / 2;
    const uint32_t face = ((cx * 7) & 0xFF) | ((cy * 3) & 0xFF) << 8 | 0xC00000;
    if (at(int(top.transform.x) - kCardWidth / 2 + cx, int(top.transform.y) - kCardHeight / 2 + cy) != face)
      return "the top card is not drawn";
    long card_pixels = 0;
    for (uint32_t p : shown) card_pixels += (p & 0xFF0000u) == 0xC00000u;
    if (card_pixels < long(shown.size()) / 2) return "less than half the frame shows cards";
    return {};
  }

 private:
  struct Placed {
    ObjectTransform transform;
    ImageFrame* frame;
  };

  // A render list as the render pass makes it: the cards touching the dirty
  // rectangles, bottom first.
  void Send(const std::vector<Rect>& dirty, bool all) {
    auto* list = new RenderList;
    list->view_centre_x = kWidth / 2;
    list->view_centre_y = kHeight / 2;
    list->pool = &pool_;
    list->rect_count = int32_t(dirty.size());
    list->rects = new Rect[dirty.size()];
    std::copy(dirty.begin(), dirty.end(), list->rects);
    DrawRecord** tail = &list->first;
    for (const Placed& c : cards_) {
      bool touched = all;
      for (size_t i = 0; !touched && i < dirty.size(); ++i) touched = RotatedRectIntersects(dirty[i], c.transform);
      if (!touched) continue;
      auto* r = new (pool_.Alloc(sizeof(DrawRecord))) DrawRecord;
      r->transform = c.transform;
      r->image = c.frame;
      *tail = r;
      tail = &r->next;
    }
    painter_->OnMessage(module_msg::kRender, reinterpret_cast<uintptr_t>(list), 0);
  }

  GameCore core_;
  MemoryWindow* window_ = nullptr;
  GdiPaintModule* painter_ = nullptr;
  MemoryPool pool_;
  Card alpha_card_, keyed_card_;
  std::vector<Placed> cards_;
  double step_ = 4;
};

void BM_MemcpyFrameBuffer(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 7), to(from.size());
  std::memcpy(to.data(), from.data(), from.size() * 4);
  if (std::count(to.begin(), to.end(), 7u) != long(to.size())) return state.SkipWithError("the copy is wrong");
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void BM_FullRedraw(benchmark::State& state) {
  Scene scene;
  scene.FullFrame();
  scene.Paint();
  if (const std::string wrong = scene.Wrong(); !wrong.empty()) return state.SkipWithError(wrong.c_str());
  for (auto _ : state) {
    scene.FullFrame();
    scene.Paint();
    benchmark::ClobberMemory();
  }
}

void BM_OneCardMoving(benchmark::State& state) {
  Scene scene;
  scene.FullFrame();
  scene.Paint();
  if (const std::string wrong = scene.Wrong(); !wrong.empty()) return state.SkipWithError(wrong.c_str());
  for (auto _ : state) {
    scene.OneCardFrame();
    scene.Paint();
    benchmark::ClobberMemory();
  }
}

// The copies a full redraw makes when it hides nothing, done with memcpy: the
// background into the back buffer, every card's rows at its place (clipped
// to the buffer), the back buffer into the compose buffer and that to the
// window. What the painter adds over this is its own cost, less what it
// saves by leaving hidden pixels out.
void BM_SameBytesFloor(benchmark::State& state) {
  const size_t frame = size_t(kWidth) * kHeight;
  std::vector<uint32_t> background(frame, 0xFF306020u), back(frame), compose(frame), window(frame);
  const Card card(false);
  for (auto _ : state) {
    std::memcpy(back.data(), background.data(), frame * 4);
    for (int i = 0; i < kCards; ++i) {
      const int left = (i % kPerRow) * (kWidth - kCardWidth) / (kPerRow - 1);
      const int top = (i / kPerRow) * (kHeight - kCardHeight) / (kCards / kPerRow - 1);
      const int w = std::min(kCardWidth, kWidth - left), h = std::min(kCardHeight, kHeight - top);
      for (int y = 0; y < h; ++y)
        std::memcpy(&back[size_t(top + y) * kWidth + left], &card.pixels[size_t(y) * kCardWidth], size_t(w) * 4);
    }
    std::memcpy(compose.data(), back.data(), frame * 4);
    std::memcpy(window.data(), compose.data(), frame * 4);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

// The least a full redraw can copy, done with memcpy: every pixel of the
// frame written once, from the topmost card over it (the background where
// there is none) in runs along the rows, and the frame copied to the window.
// The painter blends where this copies, so it cannot reach it; the goal is
// within 1.8 times of it.
void BM_LeastBytesFloor(benchmark::State& state) {
  const size_t frame = size_t(kWidth) * kHeight;
  std::vector<uint32_t> background(frame, 0xFF306020u), back(frame), window(frame);
  const Card card(false);
  auto left_of = [](int i) { return (i % kPerRow) * (kWidth - kCardWidth) / (kPerRow - 1); };
  auto top_of = [](int i) { return (i / kPerRow) * (kHeight - kCardHeight) / (kCards / kPerRow - 1); };
  std::vector<int> top_card(frame, -1);
  for (int i = 0; i < kCards; ++i)
    for (int y = top_of(i); y < std::min(top_of(i) + kCardHeight, kHeight); ++y)
      for (int x = left_of(i); x < std::min(left_of(i) + kCardWidth, kWidth); ++x) top_card[size_t(y) * kWidth + x] = i;
  struct Run {
    uint32_t* to;
    const uint32_t* from;
    size_t pixels;
  };
  std::vector<Run> runs;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth;) {
      const size_t at = size_t(y) * kWidth + x;
      const int owner = top_card[at];
      int end = x + 1;
      while (end < kWidth && top_card[size_t(y) * kWidth + end] == owner) ++end;
      const uint32_t* from =
          owner < 0 ? &background[at] : &card.pixels[size_t(y - top_of(owner)) * kCardWidth + (x - left_of(owner))];
      runs.push_back({&back[at], from, size_t(end - x)});
      x = end;
    }
  size_t covered = 0;
  for (const Run& r : runs) covered += r.pixels;
  if (covered != frame) return state.SkipWithError("the runs do not cover the frame once");
  for (auto _ : state) {
    for (const Run& r : runs) std::memcpy(r.to, r.from, r.pixels * 4);
    std::memcpy(window.data(), back.data(), frame * 4);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_MemcpyFrameBuffer);
BENCHMARK(BM_SameBytesFloor);
BENCHMARK(BM_LeastBytesFloor);
BENCHMARK(BM_FullRedraw);
BENCHMARK(BM_OneCardMoving);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  std::printf("The full redraw at %d x %d against the least bytes it must move, and as a multiple of one frame's memcpy\n",
              kWidth, kHeight);
  verdicts.AtMost("BM_FullRedraw / the least bytes' floor", times.RatioStat("BM_FullRedraw", "BM_LeastBytesFloor"), 1.8);
  verdicts.AtMost("BM_FullRedraw / frame memcpy", times.RatioStat("BM_FullRedraw", "BM_MemcpyFrameBuffer"), 8);
  bench::Verdicts::Note("BM_FullRedraw / the copies when nothing is hidden",
                        times.RatioStat("BM_FullRedraw", "BM_SameBytesFloor"));
  bench::Verdicts::Note("BM_LeastBytesFloor / frame memcpy", times.RatioStat("BM_LeastBytesFloor", "BM_MemcpyFrameBuffer"));
  verdicts.AtMost("BM_OneCardMoving / frame memcpy", times.RatioStat("BM_OneCardMoving", "BM_MemcpyFrameBuffer"), 2);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
