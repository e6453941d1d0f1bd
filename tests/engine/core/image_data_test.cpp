/*
 * Checks reading, hit testing and frame stepping through ImageFrame, and copying, extracting and
 * freeing ImageData. The helpers build tiny images from known bytes, so expected colours can be
 * worked out from coordinates alone. FrameOn then points an ImageFrame at such an image, and both
 * work on the same data: a change of frame sets a flag that the tests read on the image itself.
 * The image therefore has to stay in place while the frame is in use.
 */
#include "engine/core/resources/image_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 32-bit image of `frames` frames of w x h, stacked; pixel (x, y) of frame f
// has B = x, G = y, R = f, A = 10 * f + 1 (A = 0 where x == y == 0).
ImageData MakeColourImage(uint16_t w, uint16_t h, uint16_t frames, int32_t per_row = 1) {
  ImageData image;
  image.width = w;
  image.height = h;
  image.frame_count = frames;
  image.frames_per_row = per_row;
  image.flags = IMAGE_TRANSPARENT | IMAGE_ALPHA;
  size_t n = per_row > 1 ? per_row : 1;
  // Rounds up to full rows: 6 frames at 4 per row give (6 + 3) / 4 * 4 = 8 cells, and the spare
  // ones stay zero.
  size_t cells = (frames + n - 1) / n * n;  // a grid keeps whole rows
  image.byte_size = uint32_t(w * h * 4 * cells);
  image.pixels = new uint8_t[image.byte_size]();
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        // In a grid one pixel row runs across all n cells. Pixel (2, 1) of frame 5 in a 3 x 2 grid
        // with 4 per row is at (1 * 2 + 1) * 12 + 1 * 3 + 2 = 41.
        size_t index = per_row > 1 ? ((f / n) * h + y) * (w * n) + (f % n) * w + x : (size_t(f) * h + y) * w + x;
        uint8_t* p = image.pixels + index * 4;
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = uint8_t(f);
        p[3] = (x == 0 && y == 0) ? 0 : uint8_t(10 * f + 1);
      }
    }
  }
  return image;
}

// The alpha form stores an index byte and an alpha byte per pixel, the plain form just the index.
// Both use the same four indices, so the colour checks fit either.
ImageData MakePaletteImage(bool alpha, uint32_t key) {
  ImageData image;
  image.width = 2;
  image.height = 2;
  image.frame_count = 1;
  image.flags = alpha ? IMAGE_PALETTE | IMAGE_ALPHA : IMAGE_PALETTE;
  image.color_key = key;
  image.palette_count = 3;
  image.palette = new uint8_t[9]{10, 20, 30, 40, 50, 60, 70, 80, 90};
  const uint8_t indexed[4] = {0, 1, 2, 7};  // 7 lies outside the palette
  const uint8_t pairs[8] = {0, 255, 1, 0, 2, 128, 7, 9};
  image.byte_size = alpha ? 8 : 4;
  image.pixels = new uint8_t[image.byte_size];
  std::memcpy(image.pixels, alpha ? pairs : indexed, image.byte_size);
  return image;
}

ImageFrame FrameOn(ImageData* image, int32_t frame = 0) {
  ImageFrame f;
  ImageDesc d;
  d.image = image;
  d.width = image->width;
  d.height = image->height;
  d.frame = frame;
  d.serial = image->serial;
  f.SetDesc(d);
  return f;
}

void SetDelays(ImageData* image, std::vector<uint32_t> delays) {
  image->flags |= IMAGE_DELAYS;
  image->delays = new uint32_t[delays.size()];
  std::memcpy(image->delays, delays.data(), delays.size() * 4);
}

TEST(ImageFrame, WithoutImage) {
  ImageFrame f;
  EXPECT_EQ(f.GetColorKey(), 0xff00ffu);
  EXPECT_EQ(f.GetFrameCount(), 0u);
  EXPECT_FALSE(f.HitTest(0, 0));
  EXPECT_FALSE(f.SkipDraw());
  EXPECT_FALSE(f.IsCurrent());
  EXPECT_EQ(f.GetColorAt(0, 0), 0u);
  EXPECT_EQ(f.GetAlphaAt(0, 0), 0);
  EXPECT_EQ(f.SetFrame(3), 0u);
  EXPECT_EQ(f.NextFrame(), 0u);
  EXPECT_EQ(f.AdvanceByTime(50, 7), 7u);
  EXPECT_EQ(f.GetFrameDelay(0), 0u);
  EXPECT_EQ(f.GetSliceX(), 0);
  f.MarkChanged();  // nothing to mark
}

TEST(ImageFrame, ColourReadsAndHits) {
  ImageData image = MakeColourImage(4, 3, 2);
  ImageFrame f = FrameOn(&image, 1);
  EXPECT_EQ(f.GetColorAt(2, 1), 1u | 1u << 8 | 2u << 16);  // R = frame, G = y, B = x
  EXPECT_EQ(f.GetAlphaAt(2, 1), 11);
  EXPECT_EQ(f.GetAlphaAt(0, 0), 0);
  // Outside the frame every read answers 0 rather than reaching another frame.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {100000, 100000}}) {
    EXPECT_EQ(f.GetColorAt(x, y), 0u) << x << "," << y;
    EXPECT_EQ(f.GetAlphaAt(x, y), 0) << x << "," << y;
  }
  EXPECT_FALSE(f.HitTest(0, 0));
  EXPECT_TRUE(f.HitTest(1, 0));
  EXPECT_FALSE(f.HitTest(4, 0));
  // Sub-rectangle: hits are relative to its corner and bounded by its size.
  ImageDesc d;
  f.GetDesc(&d);
  d.left = 1;
  d.top = 1;
  d.width = 2;
  d.height = 2;
  f.SetDesc(d);
  // Local (0, 0) is now image pixel (1, 1) with alpha 11. Local x = 2 equals the width and misses.
  EXPECT_TRUE(f.HitTest(0, 0));
  EXPECT_FALSE(f.HitTest(2, 0));
  // A sub-rectangle reaching past the frame never hits outside it.
  d.left = 3;
  d.width = 5;
  f.SetDesc(d);
  // Local x = 0 is column 3, the last one. Local x = 1 is within the width of 5 but would be
  // column 4.
  EXPECT_TRUE(f.HitTest(0, 0));
  EXPECT_FALSE(f.HitTest(1, 0));
  FreeImageData(&image);
}

TEST(ImageFrame, GridLayout) {
  ImageData image = MakeColourImage(3, 2, 6, 4);
  // Frame 5 sits in the second row and second column, as 5 / 4 = 1 and 5 % 4 = 1. Its alpha is 10
  // * 5 + 1 = 51.
  ImageFrame f = FrameOn(&image, 5);
  EXPECT_EQ(f.GetColorAt(2, 1), 5u | 1u << 8 | 2u << 16);
  EXPECT_EQ(f.GetAlphaAt(1, 1), 51);
  EXPECT_TRUE(f.HitTest(1, 0));
  EXPECT_FALSE(f.HitTest(0, 0));
  FreeImageData(&image);
}

TEST(ImageFrame, PaletteReadsAndHits) {
  struct Case {
    bool alpha;
    uint32_t key;
    std::vector<bool> hits;
    std::vector<uint8_t> alphas;
  };
  // Key 256 matches no index byte, so nothing is keyed out. In the plain form a keyed pixel reads
  // alpha 0. In the alpha form a hit needs a nonzero alpha and an unkeyed index, yet the alpha
  // read ignores the key: with key 2, the third pixel misses but still reads 128.
  const Case cases[] = {
      {false, 256, {true, true, true, true}, {255, 255, 255, 255}},
      {false, 1, {true, false, true, true}, {255, 0, 255, 255}},
      {true, 256, {true, false, true, true}, {255, 0, 128, 9}},
      {true, 2, {true, false, false, true}, {255, 0, 128, 9}},
  };
  for (const Case& c : cases) {
    ImageData image = MakePaletteImage(c.alpha, c.key);
    ImageFrame f = FrameOn(&image);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(f.HitTest(i % 2, i / 2), c.hits[i]) << c.alpha << " " << c.key << " " << i;
      EXPECT_EQ(f.GetAlphaAt(i % 2, i / 2), c.alphas[i]) << c.alpha << " " << c.key << " " << i;
    }
    EXPECT_EQ(f.GetColorAt(1, 0), 40u | 50u << 8 | 60u << 16);
    EXPECT_EQ(f.GetColorAt(1, 1), 0u);  // index past the palette
    FreeImageData(&image);
  }
}

TEST(ImageFrame, SetFrameAndNextFrame) {
  ImageData image = MakeColourImage(2, 2, 3);
  SetDelays(&image, {100, 200, 300});
  ImageFrame f = FrameOn(&image);
  // 7 % 3 = 1, so frame 1 is selected and its delay returned. Selecting a different frame marks
  // the image as changed; selecting the current one again does not.
  EXPECT_EQ(f.SetFrame(7), 200u);
  EXPECT_EQ(f.GetFrameIndex(), 1);
  EXPECT_TRUE(image.flags & IMAGE_CHANGED);
  f.ClearChanged();
  EXPECT_EQ(f.SetFrame(1), 200u);
  EXPECT_FALSE(image.flags & IMAGE_CHANGED);
  // Unlike SetFrame, NextFrame moves on without setting the changed flag.
  EXPECT_EQ(f.NextFrame(), 300u);
  EXPECT_FALSE(image.flags & IMAGE_CHANGED);
  EXPECT_EQ(f.NextFrame(), 100u);
  EXPECT_EQ(f.GetTotalDelay(), 600u);
  // A negative frame keeps its signed remainder, but every read wraps it into range.
  EXPECT_EQ(f.SetFrame(-1), 300u);
  EXPECT_EQ(f.GetFrameIndex(), -1);
  EXPECT_EQ(f.GetColorAt(1, 1), 2u | 1u << 8 | 1u << 16);
  EXPECT_EQ(f.GetFrameDelay(-4), 300u);
  EXPECT_EQ(f.NextFrame(), 100u);
  EXPECT_EQ(f.GetFrameIndex(), 0);
  FreeImageData(&image);

  ImageData single = MakeColourImage(2, 2, 1);
  ImageFrame g = FrameOn(&single);
  EXPECT_EQ(g.SetFrame(5), 0u);
  EXPECT_EQ(g.GetFrameIndex(), 0);
  FreeImageData(&single);
}

TEST(ImageFrame, AdvanceByTime) {
  ImageData image = MakeColourImage(2, 2, 3);
  SetDelays(&image, {100, 100, 100});
  struct Case {
    uint32_t t;
    int32_t start;
    int32_t expect_frame;
  };
  // Time is used up frame by frame from the start frame: 250 passes frames 0 and 1 and ends 50
  // into frame 2, while 300 is one full loop. A start of -1 counts as frame 2.
  for (Case c : {Case{250, 0, 2}, Case{300, 0, 0}, Case{50, 0, 0}, Case{150, 2, 0}, Case{150, -1, 0}}) {
    // No case expects frame 1, so starting there makes every case cause a real change of frame.
    ImageFrame f = FrameOn(&image, 1);
    f.AdvanceByTime(c.t, c.start);
    EXPECT_EQ(f.GetFrameIndex(), c.expect_frame) << c.t << " " << c.start;
  }
  ImageFrame f = FrameOn(&image, 2);
  EXPECT_EQ(f.AdvanceByTime(250, 0), 0u);  // already on frame 2: answers start
  FreeImageData(&image);
}

TEST(ImageDataFunctions, ExtractGridFrame) {
  ImageData grid = MakeColourImage(3, 2, 6, 4);
  grid.slice_x = -2;
  SetDelays(&grid, {1, 2, 3, 4, 5, 6});
  ImageData one;
  // Only the chosen cell is taken, which leaves a single-frame image of 24 bytes. The delays are
  // dropped together with their flag, while slice_x is kept.
  ExtractImageFrame(&one, &grid, 5);
  EXPECT_EQ(one.frame_count, 1);
  EXPECT_EQ(one.frames_per_row, 1);
  EXPECT_EQ(one.byte_size, 3u * 2 * 4);
  EXPECT_EQ(one.delays, nullptr);
  EXPECT_FALSE(one.flags & IMAGE_DELAYS);
  EXPECT_EQ(one.slice_x, -2);
  ImageFrame f = FrameOn(&one);
  EXPECT_EQ(f.GetColorAt(2, 1), 5u | 1u << 8 | 2u << 16);
  FreeImageData(&one);
  FreeImageData(&grid);
}

TEST(ImageDataFunctions, CopyAndFree) {
  ImageData image = MakePaletteImage(true, 1);
  SetDelays(&image, {40});
  image.frames_per_row = 3;
  image.cache_time = 99;
  image.serial = 7;
  ImageData copy;
  // Without pixels, the palette and delays are still duplicated into arrays of the copy's own, and
  // byte_size drops to 0 to match the null pixels. The layout returns to one frame per row and
  // cache_time to 0, but the serial carries over.
  CopyImageData(&image, &copy, false);
  EXPECT_EQ(copy.pixels, nullptr);
  EXPECT_EQ(copy.byte_size, 0u);
  ASSERT_NE(copy.palette, nullptr);
  EXPECT_NE(copy.palette, image.palette);
  EXPECT_EQ(std::memcmp(copy.palette, image.palette, 9), 0);
  ASSERT_NE(copy.delays, nullptr);
  EXPECT_EQ(copy.delays[0], 40u);
  EXPECT_EQ(copy.frames_per_row, 1);
  EXPECT_EQ(copy.cache_time, 0u);
  EXPECT_EQ(copy.serial, 7u);
  CopyImageData(&image, &copy, true);  // frees the earlier copy first
  ASSERT_NE(copy.pixels, nullptr);
  EXPECT_EQ(std::memcmp(copy.pixels, image.pixels, image.byte_size), 0);
  CopyImageData(&copy, &copy, true);  // onto itself: unchanged
  EXPECT_NE(copy.pixels, nullptr);
  FreeImageData(&copy);
  EXPECT_EQ(copy.pixels, nullptr);
  EXPECT_EQ(copy.flags, 0u);
  FreeImageData(&image);
  FreeImageData(nullptr);
}

TEST(ImageDataFunctions, PpsBlockIsCopiedAndFreedOnce) {
  ImageData image;
  image.flags = IMAGE_PPS_BLOCK | IMAGE_PALETTE;
  image.palette_count = 200;  // the field holds the 32-byte block, not 200 entries
  image.palette = new uint8_t[32];
  for (int i = 0; i < 32; ++i) image.palette[i] = uint8_t(i);
  ImageData copy;
  // 200 palette entries would take 600 bytes, far more than the 32 allocated, so the block flag
  // has to decide the size instead of palette_count.
  CopyImageData(&image, &copy, true);
  ASSERT_NE(copy.palette, nullptr);
  EXPECT_EQ(std::memcmp(copy.palette, image.palette, 32), 0);
  FreeImageData(&copy);
  FreeImageData(&image);

  ImageData block_only;
  block_only.flags = IMAGE_PPS_BLOCK;
  block_only.palette = new uint8_t[32]();
  ImageData copy2;
  CopyImageData(&block_only, &copy2, false);
  EXPECT_NE(copy2.palette, nullptr);
  FreeImageData(&copy2);
  FreeImageData(&block_only);  // ASan reports the leak if this were skipped
}

}  // namespace
