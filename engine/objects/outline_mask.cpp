/*
 * Pads the image's alpha into a larger grid, sums that grid into a table, then takes four table
 * reads per output pixel, so the cost of a pixel does not depend on the size of the blur box. The
 * output is written only after the checks have passed; a refusal leaves it untouched.
 */
#include "engine/objects/outline_mask.h"

#include <algorithm>

bool BuildOutlineMask(ImageFrame* image, OutlineMask* out) {
  if (!image || !out || image->SkipDraw()) return false;
  const int32_t w = image->GetWidth();
  const int32_t h = image->GetHeight();
  if (w < 0 || h < 0) return false;
  const int64_t W = int64_t(w) + 2;
  const int64_t H = int64_t(h) + 2;
  // Sides and product are 64-bit, so even the largest int32_t sides cannot overflow before the
  // limit is tested.
  if (W * H > kMaxOutlinePixels) return false;

  // Only the alpha channel is ever non-zero, so it is the only one blurred.
  std::vector<uint32_t> alpha(size_t(W * H), 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) alpha[size_t((y + 1) * W + x + 1)] = image->GetAlphaAt(x, y);
  }
  // Summed-area table with a zero row and column in front: sum(x, y) is at
  // (x + 1, y + 1).
  const int64_t SW = W + 1;
  std::vector<uint64_t> sum(size_t(SW * (H + 1)), 0);
  for (int64_t y = 0; y < H; ++y) {
    uint64_t row = 0;
    for (int64_t x = 0; x < W; ++x) {
      row += alpha[size_t(y * W + x)];
      sum[size_t((y + 1) * SW + x + 1)] = sum[size_t(y * SW + x + 1)] + row;
    }
  }
  auto S = [&](int64_t x, int64_t y) { return sum[size_t((y + 1) * SW + x + 1)]; };

  out->width = int32_t(W);
  out->height = int32_t(H);
  out->pixels.assign(size_t(W * H), 0);
  for (int64_t y = 0; y < H; ++y) {
    for (int64_t x = 0; x < W; ++x) {
      // The box is clipped at the grid's edge and divided by the cells it really covers. One pixel
      // of alpha 255 gives a 3 x 3 grid with 255 / 4 = 63 in the corners, 255 / 6 = 42 on the
      // sides and 255 / 9 = 28 in the middle.
      const int64_t left = std::max<int64_t>(x - 1, 0), top = std::max<int64_t>(y - 1, 0);
      const int64_t right = std::min<int64_t>(x + 1, W - 1), bottom = std::min<int64_t>(y + 1, H - 1);
      const uint64_t total = S(right, bottom) + S(left - 1, top - 1) - S(left - 1, bottom) - S(right, top - 1);
      const uint64_t mean = total / uint64_t((right - left + 1) * (bottom - top + 1));
      out->pixels[size_t(y * W + x)] = uint32_t(mean) << 24;
    }
  }
  return true;
}
