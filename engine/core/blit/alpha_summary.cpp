#include "engine/core/blit/alpha_summary.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

using Box = AlphaSummary::Box;

int64_t Overlap(const Box& a, int64_t l, int64_t t, int64_t r, int64_t b) {
  const int64_t w = std::min<int64_t>(r, a.right) - std::max<int64_t>(l, a.left);
  const int64_t h = std::min<int64_t>(b, a.bottom) - std::max<int64_t>(t, a.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// The rectangle of covering pixels with most area outside `taken`, by the
// column heights of covering pixels ending at each row and a stack of rising
// heights: every rectangle that cannot grow is met once.
Box LargestCover(const uint8_t* pixels, int32_t width, int32_t rows, bool alpha_channel, const Box& taken) {
  std::vector<int32_t> height(size_t(width) + 1, 0), stack;
  stack.reserve(size_t(width) + 1);
  int64_t best = 0;
  Box out;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = pixels + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t a = row[size_t(x) * 4 + 3];
      const bool covers = alpha_channel ? a == 255 : a != 0;
      height[size_t(x)] = covers ? height[size_t(x)] + 1 : 0;
    }
    // height[width] stays 0 and empties the stack.
    stack.clear();
    for (int32_t x = 0; x <= width; ++x) {
      while (!stack.empty() && height[size_t(stack.back())] >= height[size_t(x)]) {
        const int32_t h = height[size_t(stack.back())];
        stack.pop_back();
        const int32_t left = stack.empty() ? 0 : stack.back() + 1;
        const int64_t gain = int64_t(h) * (x - left) - Overlap(taken, left, y + 1 - h, x, y + 1);
        if (gain > best) {
          best = gain;
          out = Box{uint16_t(left), uint16_t(y + 1 - h), uint16_t(x), uint16_t(y + 1)};
        }
      }
      stack.push_back(x);
    }
  }
  return out;
}

}  // namespace

AlphaSummary ComputeAlphaSummary(const uint8_t* pixels, int32_t width, int32_t rows, bool alpha_channel,
                                 bool single_frame) {
  AlphaSummary s;
  s.state = AlphaSummary::kKnown;
  if (!pixels || width <= 0 || rows <= 0) return s;
  // Stretches of 8 along each row, as the vector loop meets them.
  int64_t groups = 0, uniform = 0;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = pixels + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x + 8 <= width; x += 8) {
      bool clear = true, opaque = true;
      for (int32_t i = 0; i < 8; ++i) {
        const uint8_t a = row[size_t(x + i) * 4 + 3];
        clear &= a == 0;
        opaque &= a == 255;
      }
      ++groups;
      uniform += clear || opaque;
    }
  }
  // Below about a third the tests cost more than they save.
  s.runs = uniform * 3 >= groups ? 1 : 0;
  s.no_clear = 1;
  for (size_t i = 0, n = size_t(width) * size_t(rows); i < n && s.no_clear; ++i) s.no_clear = pixels[i * 4 + 3] != 0;
  if (single_frame && width <= UINT16_MAX && rows <= UINT16_MAX) {
    s.opaque[0] = LargestCover(pixels, width, rows, alpha_channel, Box{});
    if (s.opaque[0].right > s.opaque[0].left)
      s.opaque[1] = LargestCover(pixels, width, rows, alpha_channel, s.opaque[0]);
  }
  return s;
}

const AlphaSummary& SummariseAlpha(const ImageData& image) {
  static const AlphaSummary kAssumeNothing;
  AlphaSummary& s = image.alpha_summary;
  // A canvas on another thread may draw the same cached picture: the first
  // to come works the summary out, and publishes it by its state.
  std::atomic_ref<uint8_t> state(s.state);
  const uint8_t now = state.load(std::memory_order_acquire);
  if (now == AlphaSummary::kKnown) return s;
  if (now == AlphaSummary::kNever) return kAssumeNothing;
  static std::mutex working;
  std::lock_guard<std::mutex> hold(working);
  if (state.load(std::memory_order_acquire) == AlphaSummary::kKnown) return s;
  if (state.load(std::memory_order_relaxed) != AlphaSummary::kPending ||
      (image.flags & (IMAGE_PALETTE | IMAGE_PPS_BLOCK)) || !image.pixels || image.width == 0)
    return kAssumeNothing;
  const int64_t row_bytes = int64_t(image.width) * 4;
  const bool single = image.frame_count <= 1 && image.frames_per_row <= 1;
  int64_t rows = int64_t(image.byte_size) / row_bytes;
  if (single) rows = std::min<int64_t>(rows, image.height);
  const bool copied = !(image.flags & (IMAGE_TRANSPARENT | IMAGE_ALPHA));
  AlphaSummary done = ComputeAlphaSummary(image.pixels, image.width, int32_t(std::min<int64_t>(rows, INT32_MAX)),
                                          (image.flags & IMAGE_ALPHA) != 0, single && !copied);
  if (copied && single && rows > 0) {
    // Drawn by plain copy: every pixel replaces what is below.
    done.opaque[0] = Box{0, 0, image.width, uint16_t(std::min<int64_t>(rows, UINT16_MAX))};
    done.opaque[1] = Box{};
  }
  s.runs = done.runs;
  s.no_clear = done.no_clear;
  s.opaque[0] = done.opaque[0];
  s.opaque[1] = done.opaque[1];
  state.store(AlphaSummary::kKnown, std::memory_order_release);
  return s;
}
