#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/core/blit/blit_pixels.h"
#include "engine/core/blit/soft_blitter.h"
#include "tests/engine/core/blit_fixtures.h"

namespace {

// Runs the body with the scalar rows, then restores the best ones.
struct ScalarRows {
  ScalarRows() { SetBlitVectorLevel(0); }
  ~ScalarRows() { SetBlitVectorLevel(99); }
};

// ---- the pixel rules, pinned ----

TEST(BlitRules, KeyedBlendAtHalfAlpha) {
  // a = 127: (200, 100, 0) over (0, 0, 200) gives (99, 49, 100), opaque.
  TestImage im;
  Make32(&im, 3, 1, IMAGE_TRANSPARENT, [](int, int) { return Bgra(200, 100, 0, 255); });
  TestTarget t(3, 1, Bgra(0, 0, 200, 10));
  BlitWhole(&t, Corner(3, 1), im.image, 0.5);
  EXPECT_EQ(t.At(0, 0), Bgra(99, 49, 100, 255));
  EXPECT_EQ(t.At(2, 0), Bgra(99, 49, 100, 255));
}

TEST(BlitRules, AlphaBlendOntoEmptyAndFilledPixels) {
  TestImage im;
  Make32(&im, 2, 1, IMAGE_ALPHA | IMAGE_TRANSPARENT,
         [](int x, int) { return x == 0 ? Bgra(10, 20, 30, 255) : Bgra(200, 0, 100, 128); });
  {
    TestTarget t(2, 1, 0);  // empty: the source is copied, alpha included
    BlitWhole(&t, Corner(2, 1), im.image);
    EXPECT_EQ(t.At(0, 0), Bgra(10, 20, 30, 255));
    EXPECT_EQ(t.At(1, 0), Bgra(200, 0, 100, 128));
  }
  {
    TestTarget t(2, 1, Bgra(100, 100, 100, 200));
    BlitWhole(&t, Corner(2, 1), im.image);
    EXPECT_EQ(t.At(0, 0), Bgra(9, 19, 29, 255));  // (s * 255) >> 8
    // (200 * 128 + 100 * 127) >> 8 = 149; A = max(200, 128).
    EXPECT_EQ(t.At(1, 0), Bgra(149, 49, 99, 200));
  }
  {
    TestTarget t(2, 1, Bgra(100, 100, 100, 200));
    BlitWhole(&t, Corner(2, 1), im.image, 0.5);  // c = 128 * 127 >> 8 = 63
    EXPECT_EQ(t.At(1, 0), Bgra((200 * 63 + 100 * 192) >> 8, (100 * 192) >> 8, (100 * 63 + 100 * 192) >> 8, 200));
  }
  {
    TestTarget t(2, 1, Bgra(100, 100, 100, 200));
    BlitWhole(&t, Corner(2, 1), im.image, 0.0);
    EXPECT_EQ(t.At(1, 0), Bgra(100, 100, 100, 200));
  }
}

TEST(BlitRules, OntoOpaqueChangesOnlyTheColourOfOpaquePixels) {
  TestImage im;
  Make32(&im, 2, 1, IMAGE_ALPHA, [](int, int) { return Bgra(200, 0, 0, 255); });
  TestTarget t(2, 1);
  t.At(0, 0) = Bgra(0, 0, 0, 255);
  t.At(1, 0) = Bgra(0, 0, 0, 254);
  BlitWhole(&t, Corner(2, 1, 0, BLIT_ONTO_OPAQUE), im.image);
  EXPECT_EQ(t.At(0, 0), Bgra(199, 0, 0, 255));
  EXPECT_EQ(t.At(1, 0), Bgra(0, 0, 0, 254));
}

TEST(BlitRules, MatteThresholdIsExceededBy32BitPixelsAndReachedByPalettePixels) {
  const uint32_t matte = 0x40FFFFFF;  // white, threshold 64
  TestImage im;
  Make32(&im, 2, 1, IMAGE_ALPHA, [](int x, int) { return Bgra(0, 0, 0, x == 0 ? 64 : 65); });
  TestTarget t(2, 1, Bgra(1, 1, 1, 255));
  BlitWhole(&t, Corner(2, 1), im.image, 1.0, matte);
  EXPECT_EQ(t.At(0, 0), Bgra(1, 1, 1, 255));
  EXPECT_EQ(t.At(1, 0), Bgra(189, 189, 189, 255));  // 255 * 190 >> 8

  TestImage pal;
  MakeIndexed(&pal, 2, 1, true, 0, [](int, int) { return uint8_t(1); }, [](int x, int) { return uint8_t(x ? 63 : 64); });
  TestTarget u(2, 1, Bgra(1, 1, 1, 255));
  BlitWhole(&u, Corner(2, 1), pal.image, 1.0, matte);
  // (30 * 64 + 255 * 191) >> 8, (20 * 64 + 255 * 191) >> 8, (10 * 64 + 255 * 191) >> 8
  EXPECT_EQ(u.At(0, 0), Bgra(197, 195, 192, 255));
  EXPECT_EQ(u.At(1, 0), Bgra(1, 1, 1, 255));
}

TEST(BlitRules, BlendPixelKeepsTheLargerOfCoverageAndItsRest) {
  // c = 255 * 128 >> 8 = 127: colour (100 * 128 + 200 * 127) >> 8, A = 128.
  EXPECT_EQ(BlendPixel(Bgra(100, 100, 100, 255), Bgra(200, 0, 0, 128), 255), Bgra(149, 50, 50, 128));
  // c = 254: (100 * 1 + 200 * 254) >> 8 = 198, A = 254.
  EXPECT_EQ(BlendPixel(Bgra(100, 100, 100, 30), Bgra(200, 0, 0, 255), 255), Bgra(198, 0, 0, 254));
  EXPECT_EQ(BlendPixel(0, Bgra(200, 0, 0, 255), 128), Bgra(200, 0, 0, 127));  // empty target: source at c
}

TEST(BlitRules, InvertingTwiceRestoresTheColours) {
  // 5 x 5 (radius 3 holds it); the pixel at column 1 is transparent.
  TestImage im;
  Make32(&im, 5, 5, IMAGE_TRANSPARENT, [](int x, int) { return Bgra(1, 1, 1, x == 1 ? 0 : 255); });
  TestTarget t(5, 5, Bgra(10, 20, 30, 40));
  BlitWhole(&t, Place(3, 3, 5, 5, 0, BLIT_INVERT), im.image);
  EXPECT_EQ(t.At(0, 0), Bgra(245, 235, 225, 255));
  EXPECT_EQ(t.At(1, 4), Bgra(10, 20, 30, 40));  // not covered
  BlitWhole(&t, Place(3, 3, 5, 5, 0, BLIT_INVERT), im.image);
  EXPECT_EQ(t.At(0, 0), Bgra(10, 20, 30, 255));
  EXPECT_EQ(t.At(4, 2), Bgra(10, 20, 30, 255));

  TestImage pal;  // one-byte palette pixels: coverage is the index
  MakeIndexed(&pal, 5, 5, false, 2, [](int x, int) { return uint8_t(x); });
  TestTarget u(5, 5, Bgra(10, 20, 30, 40));
  BlitWhole(&u, Place(3, 3, 5, 5, 0, BLIT_INVERT), pal.image);
  EXPECT_EQ(u.At(0, 0), Bgra(245, 235, 225, 255));
  BlitWhole(&u, Place(3, 3, 5, 5, 0, BLIT_INVERT), pal.image);
  EXPECT_EQ(u.At(0, 0), Bgra(10, 20, 30, 255));
  EXPECT_EQ(u.At(2, 3), Bgra(10, 20, 30, 40));
}

TEST(BlitRules, SmoothRotationLeavesTheColourKeyOfPaletteImagesOut) {
  // 5 x 5, index 1 except the key 0 in the middle column.
  TestImage pal;
  MakeIndexed(&pal, 5, 5, false, 0, [](int x, int) { return uint8_t(x == 2 ? 0 : 1); });
  TestTarget t(20, 20, Bgra(9, 9, 9, 255));
  BlitWhole(&t, Place(10, 10, 5, 5, 90, BLIT_SMOOTH_ROTATE), pal.image);
  std::set<uint32_t> seen(t.pixels.begin(), t.pixels.end());
  EXPECT_EQ(seen, (std::set<uint32_t>{Bgra(9, 9, 9, 255), Bgra(29, 19, 9, 254), Bgra(8, 8, 8, 255)}));
  // entry 1 at c = 254 over the grey; the key (black) leaves the grey at c = 0
}

// ---- mappings ----

// Clipping on each side: a 5 x 4 image at (10, 10) cut by clip rectangles.
TEST(BlitMapping, ClippingOnAllFourSides) {
  TestImage im;
  Make32(&im, 5, 4, 0, [](int x, int y) { return Bgra(uint8_t(x), uint8_t(y), 1, 255); });
  struct Case {
    Rect clip;
    int drawn;  // pixels drawn
  } cases[] = {
      {{10, 0, 100, 100}, 2 * 4},  // left: columns 7, 8, 9 cut
      {{0, 10, 100, 100}, 5 * 2},  // top
      {{0, 0, 9, 100}, 2 * 4},     // right
      {{0, 0, 100, 9}, 5 * 1},     // bottom
      {{0, 0, 7, 100}, 0},         // everything left of the clip
      {{9, 9, 11, 11}, 2 * 2},
  };
  for (const Case& c : cases) {
    for (double angle : {0.0, 90.0}) {
      TestTarget t(20, 20);
      BlitPlacement p = Place(10, 10, 5, 4, angle, BLIT_CLIP);
      p.clip = c.clip;
      BlitWhole(&t, p, im.image);
      int drawn = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          if (!t.At(x, y)) continue;
          ++drawn;
          EXPECT_TRUE(x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom);
          if (angle == 0) {
            EXPECT_EQ(t.At(x, y), Bgra(uint8_t(x - 7), uint8_t(y - 8), 1, 255));
          }
        }
      if (angle == 0) {
        EXPECT_EQ(drawn, c.drawn) << c.clip.left << "," << c.clip.top;
      }
    }
  }
}

// An 11 x 9 image has a rotation square (radius 7) that holds it at every
// right angle; each pixel must land exactly where the quarter turns put it.
TEST(BlitMapping, RightAnglesAreExact) {
  const int w = 11, h = 9, r = 7, hw = 6, hh = 5;
  TestImage im;
  Make32(&im, w, h, IMAGE_ALPHA, [](int x, int y) { return Bgra(uint8_t(x), uint8_t(y), 50, 255); });
  for (uint32_t flags : {0u, uint32_t(BLIT_SMOOTH_ROTATE)}) {
    for (int quarter = 1; quarter <= 3; ++quarter) {
      TestTarget t(30, 30);
      BlitWhole(&t, Place(15, 15, w, h, 90.0 * quarter, flags), im.image);
      int drawn = 0;
      for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
          int u = sx - hw, v = sy - hh, du = 0, dv = 0;  // offset from the centre, y down
          if (quarter == 1) du = v, dv = -u;             // counter-clockwise on screen
          if (quarter == 2) du = -u, dv = -v;
          if (quarter == 3) du = -v, dv = u;
          uint32_t got = t.At(15 - r + r + du, 15 - r + r + dv);
          uint32_t want = Bgra(uint8_t(sx), uint8_t(sy), 50, flags ? 254 : 255);  // smooth: c = 254
          EXPECT_EQ(got, want) << quarter << " " << sx << "," << sy;
          ++drawn;
        }
      int nonzero = 0;
      for (uint32_t p : t.pixels) nonzero += p != 0;
      EXPECT_EQ(nonzero, drawn);
    }
  }
}

TEST(BlitMapping, NinetyDegreesPutsTheRightOfTheCentreAboveIt) {
  TestImage im;
  Make32(&im, 11, 9, 0, [](int x, int) { return Bgra(x > 6 ? 255 : 1, 0, 0, 255); });
  TestTarget t(30, 30);
  BlitWhole(&t, Place(15, 15, 11, 9, 90), im.image);
  EXPECT_EQ(t.At(15, 12), Bgra(255, 0, 0, 255));
  EXPECT_EQ(t.At(15, 18), Bgra(1, 0, 0, 255));
}

// ---- the parameter table ----

enum Kind { kKeyed32, kOpaque32, kAlpha32, kIndexed, kIndexedAlpha };

uint8_t Cycle(int i) {
  static const uint8_t alphas[] = {0, 64, 65, 128, 255, 200, 1};
  return alphas[i % 7];
}

void MakeKind(TestImage* t, Kind kind) {
  switch (kind) {
    case kKeyed32:  // 3 x 1, the middle pixel keyed out
      Make32(t, 3, 1, IMAGE_TRANSPARENT, [](int x, int) { return x == 1 ? Bgra(255, 0, 255, 0) : Bgra(200, 100, x, 255); });
      break;
    case kOpaque32:
      Make32(t, 5, 4, 0, [](int x, int y) { return Bgra(uint8_t(40 * x), uint8_t(50 * y), 77, 255); });
      break;
    case kAlpha32:  // 4 x 4 with alpha
      Make32(t, 4, 4, IMAGE_ALPHA | IMAGE_TRANSPARENT,
             [](int x, int y) { return Bgra(uint8_t(60 * x), uint8_t(60 * y), 33, Cycle(x + 4 * y)); });
      break;
    case kIndexed:
      MakeIndexed(t, 5, 4, false, 0, [](int x, int y) { return uint8_t((x + y) % 4); });
      break;
    case kIndexedAlpha:
      MakeIndexed(t, 4, 4, true, 3, [](int x, int y) { return uint8_t((x + 2 * y) % 5); },
                  [](int x, int y) { return Cycle(x + 4 * y + 1); });
      break;
  }
}

// The source pixel as the routines see it: colour and coverage (alpha 0 = not covered).
uint32_t SourcePixel(const ImageData& im, int x, int y) {
  if (!(im.flags & IMAGE_PALETTE)) {
    uint32_t p;
    std::memcpy(&p, im.pixels + (y * im.width + x) * 4, 4);
    return p;
  }
  int bpp = (im.flags & IMAGE_ALPHA) ? 2 : 1;
  const uint8_t* p = im.pixels + (y * im.width + x) * bpp;
  uint32_t a = p[0] == im.color_key ? 0 : bpp == 2 ? p[1] : 255;
  return (PaletteColour(p[0]) & 0xFFFFFF) | a << 24;
}

uint32_t Background(int x, int y) { return (x + y) % 3 == 0 ? 0 : Bgra(uint8_t(9 * x), uint8_t(9 * y), 90, (x * y) % 2 ? 255 : 180); }

// Every kind x angle x flags x alpha x matte x scale, drawn with a clip
// rectangle that cuts the picture; the vector and scalar rows must agree.
void CheckCase(Kind kind, double angle, uint32_t flags, double alpha, uint32_t matte, int scale) {
  TestImage im;
  MakeKind(&im, kind);
  const ImageData& image = im.image;
  const int W = image.width * scale, H = image.height * scale, cx = 12, cy = 12;
  const Rect clip{10, 9, 40, 40};  // cuts the picture on the left and the top

  auto draw = [&](TestTarget* t) {
    BlitPlacement p = Place(cx, cy, W, H, angle, flags | BLIT_CLIP);
    p.clip = clip;
    BlitWhole(t, p, image, alpha, matte);
  };
  TestTarget before(24, 24), fast(24, 24), scalar(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) before.At(x, y) = fast.At(x, y) = scalar.At(x, y) = Background(x, y);
  draw(&fast);
  {
    ScalarRows rows;
    draw(&scalar);
  }
  EXPECT_EQ(fast.pixels, scalar.pixels);

  const int r = BlitRadius(W, H);
  const int left = cx - (W + 1) / 2, top = cy - (H + 1) / 2;
  const bool transparent = image.flags & IMAGE_TRANSPARENT;
  const bool inverts = (flags & BLIT_INVERT) && transparent;
  const bool keyed = !(image.flags & IMAGE_ALPHA);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint32_t was = before.At(x, y), now = fast.At(x, y);
      const bool in_rect = x >= left && x < left + W && y >= top && y < top + H;
      const bool in_square = x >= cx - r && x < cx + r && y >= cy - r && y < cy + r;
      const bool in_clip = x >= clip.left && y >= clip.top;
      if (!in_clip || !(in_rect || in_square)) {
        ASSERT_EQ(now, was) << "outside at " << x << "," << y;
        continue;
      }
      if (alpha == 0 && (keyed || inverts)) {
        ASSERT_EQ(now, was) << "alpha 0 at " << x << "," << y;
      }
      if (inverts && now != was) {
        ASSERT_EQ(now, InvertPixel(was)) << x << "," << y;
      }
      // Whole coverage, unturned, at its own size, onto an empty pixel: the source itself.
      if (angle == 0 && alpha == 1.0 && matte == kNoColor && scale == 1 && !inverts && !(flags & BLIT_ONTO_OPAQUE) &&
          was == 0 && in_rect) {
        uint32_t s = SourcePixel(image, x - left, y - top);
        if (PixelAlpha(s) == 0) {
          ASSERT_EQ(now, was) << x << "," << y;
        } else {
          ASSERT_EQ(now & 0xFFFFFF, s & 0xFFFFFF) << x << "," << y;
        }
      }
    }
}

TEST(BlitTable, EveryCaseStaysInsideAndFollowsTheRules) {
  for (Kind kind : {kKeyed32, kOpaque32, kAlpha32, kIndexed, kIndexedAlpha})
    for (double angle : {0.0, 0.5, 30.0, 90.0, 180.0, 270.0, -45.0})
      for (uint32_t flags : {0u, uint32_t(BLIT_SMOOTH_ROTATE), uint32_t(BLIT_ONTO_OPAQUE), uint32_t(BLIT_INVERT),
                             uint32_t(BLIT_SMOOTH_SCALE)})
        for (double alpha : {0.0, 0.5, 1.0})
          for (uint32_t matte : {kNoColor, 0x40FFFFFFu})
            for (int scale : {1, 2}) {
              SCOPED_TRACE(::testing::Message() << "kind " << kind << " angle " << angle << " flags " << flags
                                                << " alpha " << alpha << " matte " << matte << " scale " << scale);
              CheckCase(kind, angle, flags, alpha, matte, scale);
              if (::testing::Test::HasFatalFailure()) return;
            }
}

// ---- the vector rows against the scalar ones ----

// Clear, opaque and part-covered pixels in equal measure with the rest.
uint32_t MixedPixel(std::mt19937& rng) {
  const uint32_t p = rng();
  switch (rng() % 4) {
    case 0: return p & 0x00FFFFFFu;
    case 1: return p | 0xFF000000u;
    default: return p;
  }
}

TEST(BlitRows, VectorRowsGiveTheScalarBytes) {
  std::mt19937 rng(7);
  auto pixel = [&]() { return MixedPixel(rng); };
  for (int level : {1, 2}) {
    SetBlitVectorLevel(level);
    if (BlitVectorLevel() != level) continue;  // the processor lacks it
    for (int n = 0; n < 40; ++n) {
      for (uint32_t a : {0u, 1u, 127u, 254u, 255u, 256u}) {
        // Guard pixels past the row: the tails must leave them alone.
        std::vector<uint32_t> s(n + 8), d(n + 8);
        const bool opaque_run = rng() % 3 == 0;  // the opaque fast path
        for (auto& p : s) p = opaque_run ? rng() | 0xFF000000u : pixel();
        for (auto& p : d) p = pixel();
        for (int which = 0; which < 3; ++which) {
          std::vector<uint32_t> want = d, got = d;
          auto* w8 = reinterpret_cast<uint8_t*>(want.data());
          auto* g8 = reinterpret_cast<uint8_t*>(got.data());
          auto* s8 = reinterpret_cast<const uint8_t*>(s.data());
          if (which == 0) RowKeyedCopyScalar(w8, s8, n), RowKeyedCopy(g8, s8, n);
          if (which == 1) RowKeyedBlendScalar(w8, s8, n, a & 255), RowKeyedBlend(g8, s8, n, a & 255);
          if (which == 2) RowAlphaScalar(w8, s8, n, a), RowAlpha(g8, s8, n, a);
          ASSERT_EQ(got, want) << "level " << level << " row " << which << " n " << n << " a " << a;
        }
        // The loop without the coverage tests gives the same bytes.
        std::vector<uint32_t> want = d, got = d;
        RowAlphaScalar(reinterpret_cast<uint8_t*>(want.data()), reinterpret_cast<const uint8_t*>(s.data()), n, a);
        RowAlpha(reinterpret_cast<uint8_t*>(got.data()), reinterpret_cast<const uint8_t*>(s.data()), n, a, false);
        ASSERT_EQ(got, want) << "level " << level << " mixed loop n " << n << " a " << a;
      }
    }
  }
  SetBlitVectorLevel(99);
}

// Blocks of rows with room between them, as a piece of a picture is drawn
// onto a wider target: each row ends where it should (the last vector of a
// row overlaps the one before it) and the room between rows stays untouched.
// Onto a target known to be filled (no pixel of alpha 0) the alpha loops
// give the same bytes as the rule that looks.
TEST(BlitRows, BlocksOfRowsGiveTheScalarBytesRowByRow) {
  struct Loop {
    const char* name;
    int kind;  // 0 keyed copy, 1 keyed blend, 2 alpha
    uint32_t a;
    bool runs;
    bool filled = false;
  };
  const Loop kLoops[] = {{"keyed copy", 0, 0, false},
                         {"keyed blend runs", 1, 127, true},
                         {"keyed blend mixed", 1, 127, false},
                         {"alpha full runs", 2, 256, true},
                         {"alpha full mixed", 2, 256, false},
                         {"alpha half runs", 2, 127, true},
                         {"alpha half mixed", 2, 127, false},
                         {"alpha full runs onto filled", 2, 256, true, true},
                         {"alpha full mixed onto filled", 2, 256, false, true},
                         {"alpha half runs onto filled", 2, 127, true, true}};
  const int kWidths[] = {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 24, 25, 31, 40, 67};
  constexpr int kRows = 5, kSourceRoom = 3, kTargetRoom = 6;
  std::mt19937 rng(11);
  auto pixel = [&]() { return MixedPixel(rng); };
  for (int level : {1, 2}) {
    SetBlitVectorLevel(level);
    if (BlitVectorLevel() != level) continue;
    for (const Loop& loop : kLoops)
      for (int n : kWidths) {
        const size_t ss = size_t(n + kSourceRoom), ds = size_t(n + kTargetRoom);
        std::vector<uint32_t> s(ss * kRows), d(ds * kRows);
        for (auto& p : s) p = pixel();
        for (auto& p : d) {
          p = pixel();
          if (loop.filled && (p >> 24) == 0) p |= 1u << 24;
        }
        std::vector<uint32_t> want = d, got = d;
        for (int r = 0; r < kRows; ++r) {
          auto* w8 = reinterpret_cast<uint8_t*>(want.data() + size_t(r) * ds);
          auto* s8 = reinterpret_cast<const uint8_t*>(s.data() + size_t(r) * ss);
          if (loop.kind == 0) RowKeyedCopyScalar(w8, s8, n);
          if (loop.kind == 1) RowKeyedBlendScalar(w8, s8, n, loop.a);
          if (loop.kind == 2) RowAlphaScalar(w8, s8, n, loop.a);
        }
        auto* g8 = reinterpret_cast<uint8_t*>(got.data());
        auto* s8 = reinterpret_cast<const uint8_t*>(s.data());
        if (loop.kind == 0) RowsKeyedCopy(g8, ds * 4, s8, ss * 4, n, kRows);
        if (loop.kind == 1) RowsKeyedBlend(g8, ds * 4, s8, ss * 4, n, kRows, loop.a, loop.runs);
        if (loop.kind == 2) RowsAlpha(g8, ds * 4, s8, ss * 4, n, kRows, loop.a, loop.runs, loop.filled);
        ASSERT_EQ(got, want) << "level " << level << " " << loop.name << " width " << n;
      }
  }
  SetBlitVectorLevel(99);
}

// Every source alpha against every kind of destination alpha, for every
// opacity the rows are handed, in both alpha loops and the keyed blend:
// each source alpha fills a whole vector (the uniform bodies) and is also
// mixed with its neighbours (the general body).
TEST(BlitRows, EveryAlphaAndOpacityGivesTheScalarBytes) {
  struct Row {
    const char* name;
    bool uniform;  // one source alpha per row, else all alphas in a row
  };
  const Row kRows[] = {{"uniform", true}, {"mixed", false}};
  const uint32_t kDestAlphas[] = {0, 1, 127, 254, 255};
  std::vector<uint32_t> opacities;
  for (uint32_t a = 0; a <= 256; ++a) opacities.push_back(a);
  for (int level : {1, 2}) {
    SetBlitVectorLevel(level);
    if (BlitVectorLevel() != level) continue;
    for (const Row& row : kRows) {
      for (uint32_t da : kDestAlphas) {
        for (uint32_t sa0 = 0; sa0 < 256; sa0 += row.uniform ? 1 : 256) {
          const int n = row.uniform ? 19 : 256 + 5;
          std::vector<uint32_t> s(static_cast<size_t>(n)), d(static_cast<size_t>(n));
          for (int i = 0; i < n; ++i) {
            const uint32_t sa = row.uniform ? sa0 : uint32_t(i * 37) & 255;
            // Channels from 0 to 255 and back, so the extremes are met.
            const uint32_t c = uint32_t(i * 53 + sa * 7) & 255;
            s[size_t(i)] = c | (255 - c) << 8 | (c ^ 0x5A) << 16 | sa << 24;
            d[size_t(i)] = (255 - c) | (c * 3 & 255) << 8 | c << 16 | da << 24;
          }
          const auto* s8 = reinterpret_cast<const uint8_t*>(s.data());
          for (uint32_t a : opacities) {
            for (bool runs : {true, false}) {
              std::vector<uint32_t> want = d, got = d;
              RowAlphaScalar(reinterpret_cast<uint8_t*>(want.data()), s8, n, a);
              RowAlpha(reinterpret_cast<uint8_t*>(got.data()), s8, n, a, runs);
              ASSERT_EQ(got, want) << "level " << level << " " << row.name << " alpha row, source alpha " << sa0
                                   << " destination alpha " << da << " opacity " << a << " runs " << runs;
              if (da == 0) continue;
              got = d;
              RowsAlpha(reinterpret_cast<uint8_t*>(got.data()), 0, s8, 0, n, 1, a, runs, true);
              ASSERT_EQ(got, want) << "level " << level << " " << row.name << " alpha row onto filled, source alpha "
                                   << sa0 << " destination alpha " << da << " opacity " << a << " runs " << runs;
            }
            if (a > 255) continue;
            for (bool runs : {true, false}) {
              std::vector<uint32_t> want = d, got = d;
              RowKeyedBlendScalar(reinterpret_cast<uint8_t*>(want.data()), s8, n, a);
              RowKeyedBlend(reinterpret_cast<uint8_t*>(got.data()), s8, n, a, runs);
              ASSERT_EQ(got, want) << "level " << level << " " << row.name << " keyed blend, source alpha " << sa0
                                   << " destination alpha " << da << " opacity " << a << " runs " << runs;
            }
          }
        }
      }
    }
  }
  SetBlitVectorLevel(99);
}

}  // namespace
