/*
 * Resizes a rectangle of a pixel buffer into a newly allocated, tightly packed buffer, and
 * supplies the single-pixel samplers for the smooth case. Each whole-image function forwards to
 * its Part variant with a rectangle covering the full target. The Part variants check their
 * arguments, allocate, then map target coordinates back to source ones through a ScaleAxis per
 * direction. Those coordinates count from the whole target's corner, so a part holds the same
 * pixels as that region of a full resize. Null is returned when the check or the output allocation
 * fails.
 */
#include "engine/core/blit/blit_sampling.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/blit/blit_pixels.h"

namespace {

bool RectInside(int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Widening to 64 bits before adding keeps a large x plus width from overflowing and passing as
  // inside. Empty rectangles are refused too.
  return x >= 0 && y >= 0 && width > 0 && height > 0 && int64_t(x) + width <= buffer_width &&
         int64_t(y) + height <= buffer_height;
}

uint8_t* NewBuffer(int32_t width, int32_t height, int32_t bytes_per_pixel) {
  // Released with delete[] by whoever receives it; the nothrow form yields null, which the callers
  // test for.
  return new (std::nothrow) uint8_t[size_t(width) * size_t(height) * size_t(bytes_per_pixel)];
}

// Fixed-point step from target to source, 0 when either side is a single pixel.
int64_t Step(int32_t from, int32_t to, int shift) {
  if (from < 2 || to < 2) return 0;
  // Dividing the gaps between pixels, not the pixel counts, lines up both ends: 4 to 7 at shift 10
  // gives 3 * 1024 / 6 = 512, half a source pixel per target pixel.
  return (int64_t(from - 1) << shift) / (to - 1);
}

// The comparison happens in 64 bits, so the narrowing cast only sees values between 0 and top.
int32_t Limit(int64_t v, int32_t top) { return v < 0 ? 0 : v > top ? top : int32_t(v); }

}  // namespace

ScaleAxis::ScaleAxis(int32_t from, int32_t to)
    : from(from),
      step10(Step(from, to, 10)),
      step16(Step(from, to, 16)),
      step_indexed(to > 0 ? (int64_t(from) << 10) / to : 0) {}

// Adding 512, half of 1024, rounds to the closest source pixel: with a step of 341 (2 to 4),
// targets 0 to 3 give 0, 0, 1, 1.
int32_t ScaleAxis::Nearest(int32_t at) const { return Limit((at * step10 + 512) >> 10, from - 1); }

// No rounding here, and the step is the plain size ratio: 4 to 8 gives 512, so each source pixel
// serves two targets, and target 7 gives 3584 >> 10 = 3.
int32_t ScaleAxis::Indexed(int32_t at) const { return Limit((at * step_indexed) >> 10, from - 1); }

uint32_t SmoothScaledPixel(const BlitSource& source, int32_t x, int32_t y, int32_t width, int32_t height, int64_t fx,
                           int64_t fy) {
  const int32_t px = Limit(fx >> 16, width - 1), py = Limit(fy >> 16, height - 1);
  const int64_t sx = fx + (int64_t(x) << 16), sy = fy + (int64_t(y) << 16);
  // SampleBilinear also reads the pixels to the right and below without a bounds check, so
  // positions on the rectangle's border, or beyond it, take one pixel instead. A rectangle under 3
  // pixels in either direction has no interior and is never blended.
  const bool inside = px != 0 && py != 0 && px != width - 1 && py != height - 1;
  return inside ? SampleBilinear(source, sx, sy) : SampleNearest(source, sx, sy);
}

namespace {

// What the part functions check before they sample.
bool PartUsable(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                int32_t width, int32_t height, int32_t new_width, int32_t new_height, const Rect& part) {
  if (!pixels || new_width <= 0 || new_height <= 0) return false;
  if (!RectInside(buffer_width, buffer_height, x, y, width, height)) return false;
  // The part is measured against the target size, not the source. Passing also guarantees it is
  // not empty, so the sizes given to NewBuffer are positive.
  return RectInside(new_width, new_height, part.left, part.top, part.right - part.left, part.bottom - part.top);
}

}  // namespace

uint8_t* ResizeImage32(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t new_width, int32_t new_height) {
  return ResizeImage32Part(pixels, buffer_width, buffer_height, x, y, width, height, new_width, new_height,
                           Rect{0, 0, new_width, new_height});
}

uint8_t* ResizeImage32Part(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t new_width, int32_t new_height, const Rect& part) {
  if (!PartUsable(pixels, buffer_width, buffer_height, x, y, width, height, new_width, new_height, part))
    return nullptr;
  const int32_t pw = part.right - part.left, ph = part.bottom - part.top;
  uint8_t* out = NewBuffer(pw, ph, 4);
  if (!out) return nullptr;
  const size_t row = size_t(buffer_width) * 4;
  const uint8_t* origin = pixels + size_t(y) * row + size_t(x) * 4;
  // At equal size the mapping is one to one, so rows are copied whole.
  if (new_width == width && new_height == height) {
    for (int32_t j = 0; j < ph; ++j)
      std::memcpy(out + size_t(j) * pw * 4, origin + size_t(part.top + j) * row + size_t(part.left) * 4,
                  size_t(pw) * 4);
    return out;
  }
  const ScaleAxis ax(width, new_width), ay(height, new_height);
  // The columns are the same on every row, and a row taken from the same
  // source row as the last is the same row again.
  std::vector<uint32_t> column(static_cast<size_t>(pw));
  // Stored as byte offsets from the rectangle's left edge, ready to add to a source row.
  for (int32_t X = part.left; X < part.right; ++X) column[size_t(X - part.left)] = uint32_t(ax.Nearest(X)) * 4;
  const size_t out_row = size_t(pw) * 4;
  // Nearest never returns a negative, so -1 makes the first row be sampled and the copy below
  // always has a row before it.
  int32_t last = -1;
  for (int32_t Y = part.top; Y < part.bottom; ++Y) {
    uint8_t* d = out + size_t(Y - part.top) * out_row;
    const int32_t sy = ay.Nearest(Y);
    if (sy == last) {
      std::memcpy(d, d - out_row, out_row);
      continue;
    }
    last = sy;
    const uint8_t* src_row = origin + size_t(sy) * row;
    for (size_t i = 0; i < column.size(); ++i) std::memcpy(d + i * 4, src_row + column[i], 4);
  }
  return out;
}

uint8_t* ResizeImage32Smooth(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x,
                             int32_t y, int32_t width, int32_t height, int32_t new_width, int32_t new_height) {
  return ResizeImage32SmoothPart(pixels, buffer_width, buffer_height, x, y, width, height, new_width, new_height,
                                 Rect{0, 0, new_width, new_height});
}

uint8_t* ResizeImage32SmoothPart(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x,
                                 int32_t y, int32_t width, int32_t height, int32_t new_width, int32_t new_height,
                                 const Rect& part) {
  if (!PartUsable(pixels, buffer_width, buffer_height, x, y, width, height, new_width, new_height, part))
    return nullptr;
  uint8_t* out = NewBuffer(part.right - part.left, part.bottom - part.top, 4);
  if (!out) return nullptr;
  const BlitSource source{pixels, buffer_width, buffer_height, 4};
  const ScaleAxis ax(width, new_width), ay(height, new_height);
  uint8_t* d = out;
  for (int32_t Y = part.top; Y < part.bottom; ++Y) {
    const int64_t fy = ay.Smooth(Y);
    for (int32_t X = part.left; X < part.right; ++X, d += 4)
      StorePixel(d, SmoothScaledPixel(source, x, y, width, height, ax.Smooth(X), fy));
  }
  return out;
}

uint8_t* ResizeIndexed(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t new_width, int32_t new_height, uint32_t image_flags) {
  return ResizeIndexedPart(pixels, buffer_width, buffer_height, x, y, width, height, new_width, new_height,
                           image_flags, Rect{0, 0, new_width, new_height});
}

uint8_t* ResizeIndexedPart(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t new_width, int32_t new_height,
                           uint32_t image_flags, const Rect& part) {
  if (!PartUsable(pixels, buffer_width, buffer_height, x, y, width, height, new_width, new_height, part))
    return nullptr;
  uint8_t* out = NewBuffer(part.right - part.left, part.bottom - part.top, 2);
  if (!out) return nullptr;
  // This flag bit selects two bytes per pixel. The buffer has room for two either way, but output
  // is packed at bpp, so one-byte pixels fill only its first half.
  const int32_t bpp = (image_flags & 8) ? 2 : 1;
  const ScaleAxis ax(width, new_width), ay(height, new_height);
  uint8_t* d = out;
  for (int32_t Y = part.top; Y < part.bottom; ++Y) {
    const uint8_t* src_row = pixels + (size_t(y + ay.Indexed(Y)) * buffer_width + x) * bpp;
    for (int32_t X = part.left; X < part.right; ++X, d += bpp)
      std::memcpy(d, src_row + size_t(ax.Indexed(X)) * bpp, bpp);
  }
  return out;
}

uint32_t SampleClamped(const BlitSource& source, int32_t x, int32_t y) {
  bool moved = false;
  if (x < 0) x = 0, moved = true;
  if (x >= source.width) x = source.width - 1, moved = true;
  if (y < 0) y = 0, moved = true;
  if (y >= source.height) y = source.height - 1, moved = true;
  uint32_t p = LoadPixel(source.pixels + (size_t(y) * source.width + x) * 4);
  // A position outside the buffer yields the nearest edge pixel's colour with its top byte, the
  // alpha, cleared.
  return moved ? p & 0x00FFFFFFu : p;
}

uint32_t SampleNearest(const BlitSource& source, int64_t fx, int64_t fy) {
  int64_t x = fx >> 16, y = fy >> 16;
  // The shift floors, so 1.75 (0x1C000) reads pixel 1. Clamping here, before narrowing to 32 bits,
  // means SampleClamped finds nothing to move, so the alpha of outside positions is cleared by the
  // mask below instead.
  const int32_t cx = Limit(x, source.width - 1), cy = Limit(y, source.height - 1);
  return SampleClamped(source, cx, cy) & ((cx == x && cy == y) ? 0xFFFFFFFFu : 0x00FFFFFFu);
}

uint32_t MixBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t ax, uint32_t ay) {
  // With ax and ay in 0 to 255 the weights are never negative and always sum to 256; 128 and 128
  // give 64 each. Deriving the others from the truncated w11 is what keeps the sum exact.
  const uint32_t w11 = (ax * ay) >> 8, w10 = ax - w11, w01 = ay - w11, w00 = 256 - ax - ay + w11;
  // Two channels share one 32-bit word. A channel's sum is at most 255 * 256 = 65280, which fits
  // its 16 bits, so nothing carries into its neighbour.
  const uint32_t ag = (((p00 >> 8) & 0x00FF00FF) * w00 + ((p10 >> 8) & 0x00FF00FF) * w10 +
                       ((p01 >> 8) & 0x00FF00FF) * w01 + ((p11 >> 8) & 0x00FF00FF) * w11) &
                      0xFF00FF00u;
  const uint32_t br = ((p00 & 0x00FF00FF) * w00 + (p10 & 0x00FF00FF) * w10 + (p01 & 0x00FF00FF) * w01 +
                       (p11 & 0x00FF00FF) * w11) &
                      0xFF00FF00u;
  // The ag sums already have their high bytes in place; only br moves down.
  return ag | br >> 8;
}

uint32_t SampleBilinear(const BlitSource& source, int64_t fx, int64_t fy) {
  // The caller must ensure x and y are not negative and that x + 1 and y + 1 lie in the buffer.
  const size_t x = size_t(fx >> 16), y = size_t(fy >> 16), w = size_t(source.width);
  const uint8_t* p = source.pixels + (y * w + x) * 4;
  // The top 8 of the 16 fraction bits become the weight: 0x18000 is pixel 1 with weight 128.
  return MixBilinear(LoadPixel(p), LoadPixel(p + 4), LoadPixel(p + w * 4), LoadPixel(p + w * 4 + 4),
                     uint32_t(fx >> 8) & 255, uint32_t(fy >> 8) & 255);
}
