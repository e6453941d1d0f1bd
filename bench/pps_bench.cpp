// Decoding a 1024x768 four-frame colour + alpha pps beside zlib's own
// uncompress of the same coded planes, the floor any decoder of the format
// pays. Goal: within 2x of the floor.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_verdict.h"
#include "engine/core/resources/pps_picture.h"

namespace {

// Builds one synthetic animated picture, encodes it once, and times two ways of unpacking it.
// GetSample keeps the encoded file, the source pixels and a list of the compressed parts inside
// that file; both benchmarks read this shared sample, so they work on the same coded bytes. Each
// benchmark first proves its output outside the timed loop and skips with an error on a mismatch.
// Judge then compares the two times by benchmark name.
constexpr uint16_t kWidth = 1024, kHeight = 768, kFrames = 4;

struct Sample {
  std::vector<uint8_t> file;
  // The pictures' pixels as encoded, which the decoder must give back.
  std::vector<uint8_t> pixels;
  struct Part {
    const uint8_t* data;
    size_t size;
    size_t plane;  // decoded size
  };
  // Each part points into the buffer of file, so file must not be resized or reassigned once the
  // list is filled. Moving the Sample out of the lambda keeps that buffer, and with it the
  // pointers.
  std::vector<Part> parts;
};

// A skin-like picture: smooth gradients with a little noise, a soft alpha
// shape, and a block that moves from frame to frame.
const Sample& GetSample() {
  static Sample sample = [] {
    ImageData image;
    image.width = kWidth;
    image.height = kHeight;
    image.frame_count = kFrames;
    image.flags = IMAGE_TRANSPARENT | IMAGE_ALPHA | IMAGE_DELAYS;
    image.byte_size = uint32_t(kWidth) * kHeight * 4 * kFrames;
    image.pixels = new uint8_t[image.byte_size];
    image.delays = new uint32_t[kFrames]{80, 80, 80, 80};
    uint32_t seed = 7;
    for (uint32_t f = 0; f < kFrames; ++f) {
      for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
          // The fixed seed and unsigned wrap-around give the same noise, 0 to 7, on every run.
          seed = seed * 1103515245 + 12345;
          uint8_t noise = (seed >> 16) & 7;
          uint8_t* p = image.pixels + ((size_t(f) * kHeight + y) * kWidth + x) * 4;
          bool block = x >= 100 + 150 * f && x < 300 + 150 * f && y >= 200 && y < 400;
          p[0] = uint8_t(x / 4 + noise);
          p[1] = uint8_t(y / 3 + noise);
          p[2] = block ? 200 : uint8_t((x + y) / 8 + noise);
          int dx = int(x) - 512, dy = int(y) - 384;
          // Squared distance from the centre, scaled so that alpha falls from 255 at the centre to
          // 0 about 512 pixels out; a corner gives 409600 / 1024 = 400 and takes the clamp.
          int d = (dx * dx + dy * dy) / 1024;
          p[3] = d > 255 ? 0 : uint8_t(255 - d);
        }
      }
    }
    Sample s;
    s.file = PpsPicture::Encode(image, nullptr, PPS_MODE_SMALLER);
    s.pixels.assign(image.pixels, image.pixels + image.byte_size);
    FreeImageData(&image);
    // After the header, each frame is a record followed by its two parts, so every step relies on
    // the sizes read from the record before it.
    size_t at = sizeof(PpsHeader);
    for (int f = 0; f < kFrames; ++f) {
      PpsFrameRecord r;
      std::memcpy(&r, s.file.data() + at, sizeof r);
      at += sizeof r;
      if (!(r.flags & PPS_FRAME_ZLIB)) std::fprintf(stderr, "pps_bench: frame %d is not zlib-coded\n", f);
      size_t pixels = size_t(kWidth) * kHeight;
      // The first part unpacks to three bytes a pixel, 2,359,296 here, and the second to one,
      // 786,432.
      s.parts.push_back({s.file.data() + at, r.part1_size, 3 * pixels});
      s.parts.push_back({s.file.data() + at + r.part1_size, r.part2_size, pixels});
      at += r.part1_size + r.part2_size;
    }
    return s;
  }();
  return sample;
}

void BM_PpsDecode(benchmark::State& state) {
  const Sample& s = GetSample();
  {
    ImageData image;
    const uint32_t n = PpsPicture::Decode(s.file.data(), s.file.size(), &image);
    // The sizes are compared before memcmp, which would otherwise read past a shorter image.
    const bool same = n > 0 && image.width == kWidth && image.height == kHeight && image.frame_count == kFrames &&
                      image.byte_size == s.pixels.size() &&
                      std::memcmp(image.pixels, s.pixels.data(), s.pixels.size()) == 0;
    FreeImageData(&image);
    if (!same) return state.SkipWithError("the decoded picture is not the one encoded");
  }
  for (auto _ : state) {
    ImageData image;
    uint32_t n = PpsPicture::Decode(s.file.data(), s.file.size(), &image);
    benchmark::DoNotOptimize(n);
    FreeImageData(&image);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4 * kFrames);
}
BENCHMARK(BM_PpsDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibFloor(benchmark::State& state) {
  const Sample& s = GetSample();
  // Sized for the larger, three-byte plane and reused for both kinds of part.
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
  for (const Sample::Part& p : s.parts) {
    uLongf n = p.plane;
    if (uncompress(out.data(), &n, p.data, p.size) != Z_OK || n != p.plane)
      return state.SkipWithError("zlib did not give back a whole plane");
  }
  for (auto _ : state) {
    for (const Sample::Part& p : s.parts) {
      // uncompress takes the capacity in n and overwrites it with the length written, so n is set
      // again before each call.
      uLongf n = p.plane;
      uncompress(out.data(), &n, p.data, p.size);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Counts the same decoded bytes per iteration as BM_PpsDecode, so the two throughputs compare
  // directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4 * kFrames);
}
BENCHMARK(BM_ZlibFloor)->Unit(benchmark::kMillisecond);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  verdicts.AtMost("pps decode / zlib floor", times.RatioStat("BM_PpsDecode", "BM_ZlibFloor"), 2);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
