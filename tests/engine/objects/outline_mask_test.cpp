/*
 * Checks the mask built from an image's opaque pixels: one pixel wider on each side, black, with
 * an alpha averaged over the 3 x 3 box around each pixel and over fewer pixels at the mask's edge.
 */
#include "engine/objects/outline_mask.h"

#include <gtest/gtest.h>

#include "tests/engine/objects/scene_test_env.h"

namespace {

uint32_t AlphaAt(const OutlineMask& m, int x, int y) { return m.pixels[size_t(y) * m.width + x] >> 24; }

TEST(OutlineMask, OpaqueSquareGetsASoftBorderInAOnePixelMargin) {
  TestImage square(10, 10, [](int, int) { return true; });
  OutlineMask m;
  ASSERT_TRUE(BuildOutlineMask(square.frame(), &m));
  EXPECT_EQ(m.width, 12);
  EXPECT_EQ(m.height, 12);
  EXPECT_EQ(AlphaAt(m, 6, 6), 255u);
  EXPECT_EQ(AlphaAt(m, 2, 2), 255u);
  EXPECT_EQ(AlphaAt(m, 0, 0), 255u / 4);      // one opaque pixel in a clipped 2 x 2 box
  EXPECT_EQ(AlphaAt(m, 1, 1), 255u * 4 / 9);  // four of nine
  EXPECT_EQ(AlphaAt(m, 0, 6), 255u * 3 / 6);  // three of a clipped 2 x 3 box
  EXPECT_EQ(AlphaAt(m, 11, 11), 255u / 4);
  for (uint32_t p : m.pixels) EXPECT_EQ(p & 0xFFFFFF, 0u);  // black
}

TEST(OutlineMask, TransparentPixelsStayOutOfTheSilhouette) {
  TestImage ring(3, 3, [](int x, int y) { return !(x == 1 && y == 1); });
  OutlineMask m;
  ASSERT_TRUE(BuildOutlineMask(ring.frame(), &m));
  // The margin shifts the image's centre to 2, 2. Its box holds the whole ring, eight opaque
  // pixels of nine, giving 226.
  EXPECT_EQ(AlphaAt(m, 2, 2), 255u * 8 / 9);
  EXPECT_FALSE(BuildOutlineMask(nullptr, &m));
}

}  // namespace
