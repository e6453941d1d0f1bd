#include "engine/core/blit/soft_blitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/blit/blit_sampling.h"
#include "tests/engine/core/blit_fixtures.h"
#include "tests/engine/core/engine_test_env.h"

namespace {

// B = x, G = y, opaque.
uint32_t Coord(int x, int y) { return Bgra(uint8_t(x), uint8_t(y), 7, 255); }

TEST(BlitGeometry, DestinationRectangles) {
  BlitPlacement p = Place(10, 10, 5, 4);
  Rect r = BlitDestRect(&p);
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{7, 8, 12, 12}));
  EXPECT_EQ(p.radius, 0);  // not needed unturned

  p.angle = 30;  // radius 3 (half diagonal 3.2), stored back
  r = BlitDestRect(&p);
  EXPECT_EQ(p.radius, 3);
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{7, 7, 13, 13}));
  p.radius = 9;  // a given radius is kept
  r = BlitDestRect(&p);
  EXPECT_EQ(r.left, 1);

  EXPECT_EQ(BlitRadius(118, 160), 99);
  EXPECT_EQ(BlitRadius(0, 160), 0);
  EXPECT_EQ(BlitRadius(-4, 4), 0);
}

TEST(BlitGeometry, ObjectClipFollowsTheCentreAndIsCutToTheTarget) {
  TestTarget t(100, 50);
  BlitPlacement p = Place(40, 20, 10, 10, 0, BLIT_CLIP);
  p.clip = Rect{30, 10, 45, 60};
  Rect r = BlitObjectClip(t.target, p);
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{30, 10, 45, 50}));
  p.object_x = 45;  // the object sits 5 further right than where it is drawn
  r = BlitObjectClip(t.target, p);
  EXPECT_EQ((std::vector<int>{r.left, r.right}), (std::vector<int>{25, 40}));
  p.clip = Rect{200, 0, 300, 10};  // no overlap: empty
  r = BlitObjectClip(t.target, p);
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(BlitSource, FramesLieBelowEachOtherAndTheRectangleIsCutToTheImage) {
  // 3 frames of 20 x 10; rows of frame f have R = f.
  TestImage im;
  Make32(&im, 20, 10, 0, [](int x, int y) { return Bgra(uint8_t(x), uint8_t(y % 10), uint8_t(y / 10), 255); }, 3);
  {
    TestTarget t(20, 10);
    BlitPlacement p = Place(10, 5, 20, 10);
    SoftBlitter::Blit(t.target, &p, im.image, 0, 20, 20, 10, 1.0, kNoColor);
    EXPECT_EQ(t.At(3, 4), Bgra(3, 4, 2, 255));
    EXPECT_EQ(t.At(19, 9), Bgra(19, 9, 2, 255));
  }
  {
    // 15 + 10 reaches past the 20 columns: 5 are drawn, from the left of the placement.
    TestTarget t(20, 10);
    BlitPlacement p = Place(10, 5, 10, 10);
    SoftBlitter::Blit(t.target, &p, im.image, 15, 0, 10, 10, 1.0, kNoColor);
    EXPECT_EQ(t.At(5, 0), Bgra(15, 0, 0, 255));
    EXPECT_EQ(t.At(9, 0), Bgra(19, 0, 0, 255));
    EXPECT_EQ(t.At(10, 0), 0u);
  }
}

TEST(BlitSource, BadRectanglesAndPlacementsDrawNothing) {
  TestImage im;
  Make32(&im, 4, 4, 0, Coord, 2);
  struct Case {
    int sx, sy, sw, sh, pw, ph;
  } cases[] = {
      {-1, 0, 4, 4, 4, 4},   // before the row
      {0, -4, 4, 4, 4, 4},   // frame -1: before the buffer
      {0, -1, 4, 4, 8, 8},   // the same, scaled
      {4, 0, 4, 4, 4, 4},    // right of the image
      {0, 8, 4, 4, 4, 4},    // below the last frame
      {0, 0, 0, 4, 0, 4},    // no width
      {0, 0, 4, 4, 0, 4},    // placement of no width
      {0, 0, 4, 4, 4, -3},   // negative placement height
      {0, 0, 4, 4, -4, -4},  // both negative
  };
  for (const Case& c : cases) {
    for (double angle : {0.0, 30.0}) {
      TestTarget t(16, 16);
      BlitPlacement p = Place(8, 8, c.pw, c.ph, angle);
      SoftBlitter::Blit(t.target, &p, im.image, c.sx, c.sy, c.sw, c.sh, 1.0, kNoColor);
      EXPECT_EQ(t.pixels, std::vector<uint32_t>(256, 0)) << c.sx << "," << c.sy << " " << c.pw << "x" << c.ph;
    }
  }
}

TEST(BlitSource, TheByteSizeBoundsTheRowsRead) {
  TestImage im;
  Make32(&im, 4, 4, 0, Coord);
  im.image.frame_count = 3;  // claims 12 rows, holds 4
  TestTarget t(4, 12);
  BlitPlacement p = Place(2, 6, 4, 12);
  SoftBlitter::Blit(t.target, &p, im.image, 0, 0, 4, 12, 1.0, kNoColor);
  EXPECT_EQ(t.At(1, 3), Coord(1, 3));  // the 4 rows it has, unscaled
  EXPECT_EQ(t.At(1, 4), 0u);
}

TEST(BlitScaling, NearestPixelSteps) {
  // A 3-pixel row to 5 takes columns 0, 1, 1, 2, 2; to 1 takes column 0.
  TestImage im;
  Make32(&im, 3, 1, 0, Coord);
  std::unique_ptr<uint8_t[]> five(ResizeImage32(im.image.pixels, 3, 1, 0, 0, 3, 1, 5, 1));
  std::unique_ptr<uint8_t[]> one(ResizeImage32(im.image.pixels, 3, 1, 0, 0, 3, 1, 1, 1));
  std::vector<uint32_t> got(5);
  std::memcpy(got.data(), five.get(), 20);
  EXPECT_EQ(got, (std::vector<uint32_t>{Coord(0, 0), Coord(1, 0), Coord(1, 0), Coord(2, 0), Coord(2, 0)}));
  uint32_t single;
  std::memcpy(&single, one.get(), 4);
  EXPECT_EQ(single, Coord(0, 0));

  // The same through Blit, onto a placement of 5 x 2.
  TestTarget t(5, 2);
  BlitWhole(&t, Corner(5, 2), im.image);
  EXPECT_EQ(t.At(2, 1), Coord(1, 0));
  EXPECT_EQ(t.At(4, 1), Coord(2, 0));

  // Sub-rectangles, unchanged sizes and refusals.
  TestImage big;
  Make32(&big, 6, 5, 0, Coord);
  std::unique_ptr<uint8_t[]> same(ResizeImage32(big.image.pixels, 6, 5, 2, 1, 3, 3, 3, 3));
  std::memcpy(&single, same.get() + (1 * 3 + 2) * 4, 4);
  EXPECT_EQ(single, Coord(4, 2));
  EXPECT_EQ(ResizeImage32(big.image.pixels, 6, 5, 0, 0, 6, 5, 0, 3), nullptr);
  EXPECT_EQ(ResizeImage32(big.image.pixels, 6, 5, 4, 0, 3, 5, 6, 5), nullptr);  // past the buffer
  EXPECT_EQ(ResizeImage32(big.image.pixels, 6, 5, -1, 0, 3, 5, 6, 5), nullptr);
}

// Every part of a picture scaled up, down and both ways at once holds the
// nearest source pixel of each of its pixels, rows that repeat their source
// row among them: a part is the scaled picture's own pixels there.
TEST(BlitScaling, PartsHoldTheNearestSourcePixels) {
  TestImage im;
  Make32(&im, 9, 8, 0, Coord);
  struct Case {
    int w, h;
  };
  const Case kSizes[] = {{23, 19}, {4, 3}, {30, 5}, {9, 8}, {1, 17}};
  for (const Case& size : kSizes) {
    const ScaleAxis ax(7, size.w), ay(6, size.h);
    const Rect kParts[] = {{0, 0, size.w, size.h},
                           {size.w / 3, size.h / 2, size.w, size.h},
                           {size.w - 1, 0, size.w, size.h},
                           {0, size.h - 1, size.w, size.h}};
    for (const Rect& part : kParts) {
      std::unique_ptr<uint8_t[]> got(ResizeImage32Part(im.image.pixels, 9, 8, 1, 2, 7, 6, size.w, size.h, part));
      ASSERT_NE(got, nullptr);
      const int pw = part.right - part.left;
      for (int Y = part.top; Y < part.bottom; ++Y)
        for (int X = part.left; X < part.right; ++X) {
          uint32_t pixel;
          std::memcpy(&pixel, got.get() + (size_t(Y - part.top) * pw + (X - part.left)) * 4, 4);
          ASSERT_EQ(pixel, Coord(1 + ax.Nearest(X), 2 + ay.Nearest(Y)))
              << size.w << " x " << size.h << " at " << X << ", " << Y << " of the part from " << part.left << ", "
              << part.top;
        }
    }
  }
}

TEST(BlitScaling, IndexedStepsTruncate) {
  // 6 to 4: step 1536, columns 0, 1, 3, 4. 3 to 5: step 614, columns 0, 0, 1, 1, 2.
  const uint8_t row[6] = {5, 50, 6, 60, 7, 70};
  std::unique_ptr<uint8_t[]> one(ResizeIndexed(row, 6, 1, 0, 0, 6, 1, 4, 1, 0));
  EXPECT_EQ((std::vector<uint8_t>(one.get(), one.get() + 4)), (std::vector<uint8_t>{5, 50, 60, 7}));
  std::unique_ptr<uint8_t[]> pairs(ResizeIndexed(row, 3, 1, 0, 0, 3, 1, 5, 1, IMAGE_ALPHA));
  EXPECT_EQ((std::vector<uint8_t>(pairs.get(), pairs.get() + 10)),
            (std::vector<uint8_t>{5, 50, 5, 50, 6, 60, 6, 60, 7, 70}));
  EXPECT_EQ(ResizeIndexed(row, 3, 1, 0, 0, 3, 1, 5, 0, IMAGE_ALPHA), nullptr);
}

TEST(BlitScaling, SmoothScalingMixesInsideAndTakesTheEdgeAsItIs) {
  // 3 x 3 with B = 100 x, G = 100 y to 5 x 5: step 0.5 per target pixel.
  TestImage im;
  Make32(&im, 3, 3, 0, [](int x, int y) { return Bgra(uint8_t(100 * x), uint8_t(100 * y), 0, 255); });
  std::unique_ptr<uint8_t[]> out(ResizeImage32Smooth(im.image.pixels, 3, 3, 0, 0, 3, 3, 5, 5));
  auto at = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, out.get() + (y * 5 + x) * 4, 4);
    return v;
  };
  EXPECT_EQ(at(0, 0), Bgra(0, 0, 0, 255));
  EXPECT_EQ(at(2, 2), Bgra(100, 100, 0, 255));  // exactly on pixel (1, 1)
  EXPECT_EQ(at(3, 3), Bgra(150, 150, 0, 255));  // between (1, 1) and (2, 2)
  EXPECT_EQ(at(4, 3), Bgra(200, 100, 0, 255));  // edge column: nearest pixel (2, 1)
  // The same through Blit with object flag 0x4000.
  TestTarget t(5, 5);
  BlitWhole(&t, Corner(5, 5, 0, BLIT_SMOOTH_SCALE), im.image);
  EXPECT_EQ(t.At(3, 3), Bgra(150, 150, 0, 255));
}

TEST(BlitSamplers, NearestClearsAlphaWhenLimitedAndBilinearMixesTwoChannelsAtATime) {
  const uint32_t px[4] = {Bgra(0, 0, 0, 0), Bgra(255, 0, 100, 255), Bgra(0, 255, 0, 255), Bgra(255, 255, 200, 255)};
  BlitSource s{reinterpret_cast<const uint8_t*>(px), 2, 2, 4};
  EXPECT_EQ(SampleNearest(s, 1 << 16, 1 << 16), px[3]);
  EXPECT_EQ(SampleNearest(s, 5 << 16, 1 << 16), px[3] & 0xFFFFFF);
  EXPECT_EQ(SampleNearest(s, -1, 0), px[0] & 0xFFFFFF);
  EXPECT_EQ(SampleClamped(s, 1, -3), px[1] & 0xFFFFFF);
  EXPECT_EQ(SampleBilinear(s, 0, 0), px[0]);
  // Halfway in x: weights 128 and 128.
  EXPECT_EQ(SampleBilinear(s, 1 << 15, 0), Bgra(127, 0, 50, 127));
  EXPECT_EQ(SampleBilinear(s, 1 << 15, 1 << 15), Bgra(127, 127, 75, 191));
}

class BlitLogTest : public EngineTestEnv {};

TEST_F(BlitLogTest, PaletteImageWithoutPaletteIsLoggedAndNotDrawn) {
  TestImage im;
  MakeIndexed(&im, 2, 2, false, 256, [](int, int) { return uint8_t(1); });
  delete[] im.image.palette;
  im.image.palette = nullptr;
  TestTarget t(4, 4);
  BlitWhole(&t, Place(2, 2, 2, 2), im.image);
  EXPECT_EQ(t.pixels, std::vector<uint32_t>(16, 0));
  EXPECT_EQ(GameLog(), std::vector<std::string>{"2016/04/19     09:05:07      256color pic without rgbquad!"});
  im.image.flags = IMAGE_PPS_BLOCK;  // the pps block counts as a palette image too
  BlitWhole(&t, Place(2, 2, 2, 2), im.image);
  EXPECT_EQ(GameLog().size(), 2u);
}

TEST(BlitPalette, IndicesPastThePaletteAreBlackAndNotReadBeyondIt) {
  TestImage im;
  MakeIndexed(&im, 2, 1, false, 256, [](int x, int) { return uint8_t(x == 0 ? 2 : 200); }, nullptr, 3);
  TestTarget t(2, 1);
  BlitWhole(&t, Corner(2, 1), im.image);
  EXPECT_EQ(t.At(0, 0), PaletteColour(2));
  EXPECT_EQ(t.At(1, 0), Bgra(0, 0, 0, 255));
}

// Which routine draws shows in what it leaves behind.
TEST(BlitChoice, AlphaImagesCutByTheImageEdgeAreDrawnOnlyWhenTurned) {
  TestImage im;
  Make32(&im, 4, 4, IMAGE_ALPHA | IMAGE_TRANSPARENT, Coord);
  for (double angle : {0.0, 0.5}) {
    TestTarget t(16, 16);
    BlitPlacement p = Place(8, 8, 4, 4, angle);
    SoftBlitter::Blit(t.target, &p, im.image, 2, 0, 4, 4, 1.0, kNoColor);  // only 2 columns exist
    bool drawn = t.pixels != std::vector<uint32_t>(256, 0);
    EXPECT_EQ(drawn, angle != 0) << angle;
  }
  // Without alpha channel the 2 columns are drawn unturned.
  TestImage keyed;
  Make32(&keyed, 4, 4, 0, Coord);
  TestTarget t(16, 16);
  BlitPlacement p = Place(8, 8, 4, 4);
  SoftBlitter::Blit(t.target, &p, keyed.image, 2, 0, 4, 4, 1.0, kNoColor);
  EXPECT_EQ(t.At(6, 6), Coord(2, 0));
  EXPECT_EQ(t.At(8, 6), 0u);
}

TEST(BlitChoice, AnAngleBelowOneDegreeDrawsUnturnedImagesWhereAngleZeroWould) {
  TestImage im;
  Make32(&im, 5, 4, 0, Coord);
  TestTarget at0(20, 20), tiny(20, 20);
  BlitWhole(&at0, Place(10, 10, 5, 4), im.image);
  BlitWhole(&tiny, Place(10, 10, 5, 4, 0.6), im.image);
  EXPECT_EQ(at0.pixels, tiny.pixels);
}

TEST(BlitChoice, OpacityOutsideZeroToOneIsTakenAsItsLimit) {
  TestImage im;
  Make32(&im, 4, 4, IMAGE_ALPHA, Coord);
  TestTarget below(8, 8, Bgra(1, 2, 3, 255)), above(8, 8, Bgra(1, 2, 3, 255)), one(8, 8, Bgra(1, 2, 3, 255));
  BlitWhole(&below, Place(4, 4, 4, 4), im.image, -0.5);
  BlitWhole(&above, Place(4, 4, 4, 4, 30), im.image, 3.0);
  BlitWhole(&one, Place(4, 4, 4, 4, 30), im.image, 1.0);
  EXPECT_EQ(below.pixels, std::vector<uint32_t>(64, Bgra(1, 2, 3, 255)));
  EXPECT_EQ(above.pixels, one.pixels);
}


// A scaled draw against the same draw of the picture scaled whole first and
// placed at its own size: every placement, clipped by the target's edges,
// the object's clip or the painter's rectangles, gives the same bytes.
TEST(BlitScaling, ScaledDrawsClippedAnywhereGiveThePixelsOfThePictureScaledWhole) {
  struct Picture {
    const char* name;
    bool palette;
    uint32_t flags;  // image flags
  } pictures[] = {
      {"opaque", false, 0},
      {"alpha", false, IMAGE_ALPHA},
      {"keyed", false, IMAGE_TRANSPARENT},
      {"palette", true, 0},
      {"palette with alpha", true, IMAGE_ALPHA},
  };
  struct Placed {
    int cx, cy, w, h;
  } placements[] = {
      {0, 15, 50, 37},    // across the left edge
      {40, 15, 50, 37},   // the right edge
      {20, 0, 23, 41},    // the top edge
      {20, 30, 23, 41},   // the bottom edge
      {20, 15, 13, 9},    // inside
      {3, 28, 4, 3},      // smaller than the source, in a corner
      {-40, 15, 50, 37},  // wholly outside
  };
  const uint32_t flag_sets[] = {0, BLIT_SMOOTH_SCALE, BLIT_SMOOTH_ROTATE, BLIT_ONTO_OPAQUE, BLIT_INVERT};
  const double angles[] = {0, 0.5, 30, 90};
  const double alphas[] = {1.0, 0.6};
  enum Cut { kTarget, kObjectClip, kWithin };
  const Rect within[] = {{0, 0, 13, 30}, {13, 0, 40, 11}, {30, 20, 37, 26}};
  const int sx = 1, sy = 1, sw = 6, sh = 4;  // of a 7 x 5 picture

  auto fill = [](int x, int y) { return Bgra(uint8_t(5 * x), uint8_t(7 * y), 100, (x + y) % 3 ? 255 : 0); };
  int compared = 0;
  for (const Picture& pic : pictures) {
    TestImage im;
    if (pic.palette)
      MakeIndexed(&im, 7, 5, (pic.flags & IMAGE_ALPHA) != 0, 3, [](int x, int y) { return uint8_t((x + 2 * y) % 9); },
                  [](int x, int y) { return uint8_t(40 * x + 13 * y); });
    else
      Make32(&im, 7, 5, pic.flags, [](int x, int y) {
        return Bgra(uint8_t(30 * x), uint8_t(40 * y), uint8_t(x * y), (x + y) % 4 ? uint8_t(60 * x + 9 * y) : 0);
      });
    for (const Placed& pl : placements)
      for (uint32_t flags : flag_sets)
        for (double angle : angles)
          for (double alpha : alphas)
            for (Cut cut : {kTarget, kObjectClip, kWithin}) {
              // The picture scaled whole, as one image of the placement's size.
              TestImage whole;
              whole.image = im.image;
              whole.image.width = uint16_t(pl.w);
              whole.image.height = uint16_t(pl.h);
              whole.image.frame_count = 1;
              whole.image.palette = nullptr;
              const int bpp = pic.palette ? ((pic.flags & IMAGE_ALPHA) ? 2 : 1) : 4;
              whole.image.byte_size = uint32_t(pl.w * pl.h * bpp);
              if (pic.palette) {
                whole.image.pixels = ResizeIndexed(im.image.pixels, 7, 5, sx, sy, sw, sh, pl.w, pl.h, im.image.flags);
                whole.image.palette = new uint8_t[im.image.palette_count * 3];
                std::memcpy(whole.image.palette, im.image.palette, im.image.palette_count * 3);
              } else {
                whole.image.pixels = (flags & BLIT_SMOOTH_SCALE)
                                         ? ResizeImage32Smooth(im.image.pixels, 7, 5, sx, sy, sw, sh, pl.w, pl.h)
                                         : ResizeImage32(im.image.pixels, 7, 5, sx, sy, sw, sh, pl.w, pl.h);
              }
              ASSERT_NE(whole.image.pixels, nullptr);
              BlitPlacement p = Place(pl.cx, pl.cy, pl.w, pl.h, angle, flags);
              if (cut == kObjectClip) {
                p.flags |= BLIT_CLIP;
                p.clip = Rect{5, 4, 33, 25};
              }
              const Rect* rects = cut == kWithin ? within : nullptr;
              const size_t rect_count = cut == kWithin ? 3 : 0;
              TestTarget scaled(40, 30), want(40, 30);
              for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) scaled.At(x, y) = want.At(x, y) = fill(x, y);
              BlitPlacement q = p;
              SoftBlitter::Blit(scaled.target, &p, im.image, sx, sy, sw, sh, alpha, kNoColor, rects, rect_count);
              SoftBlitter::Blit(want.target, &q, whole.image, 0, 0, pl.w, pl.h, alpha, kNoColor, rects, rect_count);
              ASSERT_EQ(scaled.pixels, want.pixels)
                  << pic.name << " at (" << pl.cx << ", " << pl.cy << ") " << pl.w << " x " << pl.h << ", flags "
                  << flags << ", angle " << angle << ", alpha " << alpha << ", cut " << cut;
              ++compared;
            }
  }
  EXPECT_EQ(compared, 5 * 7 * 5 * 4 * 2 * 3);
}

// A placement far larger than any buffer draws what shows on a small target:
// the pixels there are those of nearest-pixel scaling.
TEST(BlitScaling, AHugePlacementDrawsItsVisiblePartOnly) {
  TestImage im;
  Make32(&im, 64, 200, 0, Coord);
  // Where scaled pixel `at` of `to` comes from in `from` (10-bit steps, rounded).
  auto nearest = [](int64_t at, int64_t from, int64_t to) {
    const int64_t step = ((from - 1) << 10) / (to - 1);
    return std::min<int64_t>((at * step + 512) >> 10, from - 1);
  };
  struct Case {
    int w, h;  // placed size
    int64_t top;  // the picture's row at the target's first row
    double angle;
  } cases[] = {
      {238, 555134, 0, 0},              // a notice box's text, its top showing
      {238, 555134, 555134 - 60, 0},    // its bottom
      {40000, 2000000, 1000000, 0},     // 320 GB if scaled whole
      {40000, 2000000, 1000000, 90},    // the same turned
      {40000, 2000000, 1000000, 180},
  };
  for (const Case& c : cases) {
    TestTarget t(60, 60);
    // The picture's column 100 (or 0 when narrower) and row `top` at the target's corner.
    const int64_t left = c.w > 100 ? 100 : 0;
    const int64_t x0 = -left, y0 = -c.top;
    BlitPlacement p = Place(int32_t(x0 + (c.w + 1) / 2), int32_t(y0 + (c.h + 1) / 2), c.w, c.h, c.angle);
    SoftBlitter::Blit(t.target, &p, im.image, 0, 0, 64, 200, 1.0, kNoColor);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        // The picture pixel that lands at (x, y): unturned from the rectangle's
        // corner; turned (exact at right angles) from the square's, with
        // dx = i - r, dy = r - j.
        int64_t X = x - x0, Y = y - y0;
        if (c.angle != 0) {
          const int64_t cs = c.angle == 90 ? 0 : -1024, sn = c.angle == 90 ? 1024 : 0;
          const int64_t r = p.radius, dx = x - (p.centre_x - r) - r, dy = r - (y - (p.centre_y - r));
          X = (c.w + 1) / 2 + ((dx * cs + dy * sn) >> 10);
          Y = (c.h + 1) / 2 - ((dy * cs - dx * sn) >> 10);
        }
        uint32_t want = 0;
        if (X >= 0 && X < c.w && Y >= 0 && Y < c.h) want = Coord(int(nearest(X, 64, c.w)), int(nearest(Y, 200, c.h)));
        ASSERT_EQ(t.At(x, y), want) << c.w << " x " << c.h << " at " << c.angle << ": (" << x << ", " << y << ")";
      }
  }
}

}  // namespace
