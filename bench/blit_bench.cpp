// The blitter's common cases beside memcpy of the same number of bytes: an
// unturned copy, a keyed and an alpha blit of a 1050 x 600 picture onto a
// surface of that size, and a smooth 30-degree turn of a 118 x 160 card.
// After the runs, each case's time is printed as a multiple of its memcpy;
// keyed and alpha blits are held to 3x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "engine/core/blit/blit_pixels.h"
#include "engine/core/blit/soft_blitter.h"

namespace {

constexpr int kWidth = 1050, kHeight = 600, kCardWidth = 118, kCardHeight = 160;

// kShaped: discs on a transparent ground, as faces and cards are, with a soft
// rim of partial alpha (alpha pictures). kNoise: every pixel drawn at random,
// the worst case for runs.
enum Shape { kShaped, kNoise };

uint32_t ShapedAlpha(int x, int y, bool soft) {
  int dx = x % 128 - 64, dy = y % 128 - 64, d2 = dx * dx + dy * dy;
  if (d2 <= 50 * 50) return 255;
  if (soft && d2 <= 53 * 53) return uint32_t(255 - (d2 - 2500) * 255 / 309);
  return 0;
}

struct Picture {
  Picture(int w, int h, uint32_t flags, Shape shape = kShaped) : bytes(size_t(w) * h * 4) {
    image.width = uint16_t(w);
    image.height = uint16_t(h);
    image.frame_count = 1;
    image.frames_per_row = 1;
    image.flags = flags;
    image.byte_size = uint32_t(bytes.size());
    image.pixels = bytes.data();
    // As the painter's cache holds decoded pictures: summarised on first use.
    image.alpha_summary.state = AlphaSummary::kPending;
    // Colours vary; the keyed picture is a tenth transparent and the alpha
    // one has every kind of coverage, as faces and cards have.
    uint32_t seed = 12345;
    for (size_t i = 0; i < bytes.size(); i += 4) {
      seed = seed * 1664525 + 1013904223;
      const bool soft = (flags & IMAGE_ALPHA) != 0;
      uint32_t a = soft ? ((seed >> 24) < 40 ? 0 : (seed >> 24) < 200 ? 255 : seed >> 24)
                        : ((seed >> 24) < 26 ? 0 : 255);
      if (shape == kShaped) a = ShapedAlpha(int(i / 4 % size_t(w)), int(i / 4 / size_t(w)), soft);
      uint32_t p = (seed & 0xFFFFFF) | a << 24;
      std::memcpy(&bytes[i], &p, 4);
    }
  }
  std::vector<uint8_t> bytes;
  ImageData image;
};

struct Surface {
  Surface() : pixels(size_t(kWidth) * kHeight, 0xFF336699u) {
    target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    target.width = kWidth;
    target.height = kHeight;
  }
  std::vector<uint32_t> pixels;
  BlitTarget target;
};

// Pixels of the surface a blit changed must be those the picture covers:
// every pixel the picture holds at half cover or more, none it leaves clear
// (a turned picture: at least a quarter of its area). Empty when so.
std::string WrongBlit(const Surface& surface, const Picture& picture, int w, int h, double angle) {
  long changed = 0;
  for (uint32_t px : surface.pixels) changed += px != 0xFF336699u;
  long must = 0, may = 0;
  for (size_t i = 0; i < picture.bytes.size(); i += 4) {
    const uint8_t a = (picture.image.flags & (IMAGE_ALPHA | IMAGE_TRANSPARENT)) ? picture.bytes[i + 3] : 255;
    must += a >= 128;
    may += a > 0;
  }
  if (angle != 0) return changed >= long(w) * h / 4 ? "" : "the turned blit drew almost nothing";
  if (changed < must) return "the blit left pixels of the picture out";
  if (changed > may) return "the blit drew where the picture is clear";
  return {};
}

void Draw(benchmark::State& state, uint32_t image_flags, int w, int h, double angle, uint32_t flags, double alpha,
          Shape shape = kShaped) {
  Picture picture(w, h, image_flags, shape);
  Surface surface;
  const auto blit = [&] {
    BlitPlacement p;
    p.angle = angle;
    p.centre_x = p.object_x = kWidth / 2;
    p.centre_y = p.object_y = kHeight / 2;
    p.width = w;
    p.height = h;
    p.flags = flags;
    SoftBlitter::Blit(surface.target, &p, picture.image, 0, 0, w, h, alpha, kNoColor);
  };
  blit();
  if (const std::string wrong = WrongBlit(surface, picture, w, h, angle); !wrong.empty())
    return state.SkipWithError(wrong.c_str());
  for (auto _ : state) {
    blit();
    benchmark::DoNotOptimize(surface.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
}

void Memcpy(benchmark::State& state, int w, int h) {
  std::vector<uint8_t> from(size_t(w) * h * 4, 7), to(from.size());
  std::memcpy(to.data(), from.data(), from.size());
  if (to != from) return state.SkipWithError("the copy is wrong");
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

void BM_MemcpyScreen(benchmark::State& s) { Memcpy(s, kWidth, kHeight); }
void BM_CopyScreen(benchmark::State& s) { Draw(s, 0, kWidth, kHeight, 0, 0, 1.0); }
void BM_KeyedScreen(benchmark::State& s) { Draw(s, IMAGE_TRANSPARENT, kWidth, kHeight, 0, 0, 1.0); }
void BM_KeyedHalfScreen(benchmark::State& s) { Draw(s, IMAGE_TRANSPARENT, kWidth, kHeight, 0, 0, 0.5); }
void BM_AlphaScreen(benchmark::State& s) { Draw(s, IMAGE_TRANSPARENT | IMAGE_ALPHA, kWidth, kHeight, 0, 0, 1.0); }
void BM_AlphaHalfScreen(benchmark::State& s) {
  Draw(s, IMAGE_TRANSPARENT | IMAGE_ALPHA, kWidth, kHeight, 0, 0, 0.5);
}
void BM_MemcpyCard(benchmark::State& s) { Memcpy(s, kCardWidth, kCardHeight); }
void BM_SmoothTurnCard(benchmark::State& s) {
  Draw(s, IMAGE_TRANSPARENT | IMAGE_ALPHA, kCardWidth, kCardHeight, 30, BLIT_SMOOTH_ROTATE, 1.0);
}

void BM_KeyedNoiseScreen(benchmark::State& s) { Draw(s, IMAGE_TRANSPARENT, kWidth, kHeight, 0, 0, 1.0, kNoise); }
void BM_AlphaNoiseScreen(benchmark::State& s) {
  Draw(s, IMAGE_TRANSPARENT | IMAGE_ALPHA, kWidth, kHeight, 0, 0, 1.0, kNoise);
}

// The keyed and alpha screens once more with the scalar rows, for reference.
void BM_KeyedScreenScalar(benchmark::State& s) {
  SetBlitVectorLevel(0);
  Draw(s, IMAGE_TRANSPARENT, kWidth, kHeight, 0, 0, 1.0);
  SetBlitVectorLevel(99);
}
void BM_AlphaScreenScalar(benchmark::State& s) {
  SetBlitVectorLevel(0);
  Draw(s, IMAGE_TRANSPARENT | IMAGE_ALPHA, kWidth, kHeight, 0, 0, 1.0);
  SetBlitVectorLevel(99);
}

BENCHMARK(BM_MemcpyScreen);
BENCHMARK(BM_CopyScreen);
BENCHMARK(BM_KeyedScreen);
BENCHMARK(BM_KeyedHalfScreen);
BENCHMARK(BM_AlphaScreen);
BENCHMARK(BM_AlphaHalfScreen);
BENCHMARK(BM_KeyedNoiseScreen);
BENCHMARK(BM_AlphaNoiseScreen);
BENCHMARK(BM_KeyedScreenScalar);
BENCHMARK(BM_AlphaScreenScalar);
BENCHMARK(BM_MemcpyCard);
BENCHMARK(BM_SmoothTurnCard);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  std::printf("Time as a multiple of memcpy of the same bytes\n");
  const char* kGoals[] = {"BM_KeyedScreen",     "BM_KeyedHalfScreen",  "BM_AlphaScreen",
                          "BM_AlphaHalfScreen", "BM_KeyedNoiseScreen", "BM_AlphaNoiseScreen"};
  for (const char* name : kGoals) verdicts.AtMost(name, times.RatioStat(name, "BM_MemcpyScreen"), 3.0);
  for (const char* name : {"BM_CopyScreen", "BM_KeyedScreenScalar", "BM_AlphaScreenScalar"})
    bench::Verdicts::Note(name, times.RatioStat(name, "BM_MemcpyScreen"));
  bench::Verdicts::Note("BM_SmoothTurnCard", times.RatioStat("BM_SmoothTurnCard", "BM_MemcpyCard"));
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
