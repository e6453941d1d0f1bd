#pragma once
// The blitter's pixel rules on 32-bit pixels held as B | G << 8 | R << 16 |
// A << 24, and the row loops of the unrotated routines. The scalar rules are
// the reference; the vector rows must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StorePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline uint32_t PixelAlpha(uint32_t p) { return p >> 24; }

// Each of B, G, R: (x * wx + y * wy) >> 8; A left 0.
inline uint32_t MixColour(uint32_t x, uint32_t wx, uint32_t y, uint32_t wy) {
  uint32_t b = ((x & 0xFF) * wx + (y & 0xFF) * wy) >> 8;
  uint32_t g = (((x >> 8) & 0xFF) * wx + ((y >> 8) & 0xFF) * wy) >> 8;
  uint32_t r = (((x >> 16) & 0xFF) * wx + ((y >> 16) & 0xFF) * wy) >> 8;
  return b | g << 8 | r << 16;
}

// Keyed blend at partial alpha a: source over destination, made opaque.
inline uint32_t KeyedBlend(uint32_t d, uint32_t s, uint32_t a) { return MixColour(s, a, d, 255 - a) | 0xFF000000u; }

// Matte colour m (0xTTBBGGRR) as a pixel: B, G, R in pixel order.
inline uint32_t MattePixel(uint32_t m) { return (m >> 16 & 0xFF) | (m & 0xFF00) | (m & 0xFF) << 16; }
inline uint32_t MatteThreshold(uint32_t m) { return m >> 24; }
// The source against the matte colour at coverage c, opaque.
inline uint32_t MatteBlend(uint32_t s, uint32_t matte_pixel, uint32_t c) {
  return MixColour(s, c, matte_pixel, 255 - c) | 0xFF000000u;
}

// Alpha blend at coverage c onto a destination pixel; an empty destination
// takes the source colour with alpha c.
inline uint32_t AlphaOver(uint32_t d, uint32_t s, uint32_t c) {
  uint32_t da = PixelAlpha(d);
  if (da == 0) return (s & 0xFFFFFFu) | c << 24;
  return MixColour(s, c, d, 255 - c) | (da > c ? da : c) << 24;
}

// Alpha blend that changes only the colour of opaque destination pixels.
inline uint32_t AlphaOntoOpaque(uint32_t d, uint32_t s, uint32_t c) {
  if (PixelAlpha(d) != 255) return d;
  return MixColour(s, c, d, 255 - c) | 0xFF000000u;
}

// The smooth-rotation rule at partial alpha a. Unlike AlphaOver it sets the
// alpha of a non-empty destination to max(c, 255 - c).
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t a) {
  uint32_t c = (a * PixelAlpha(s)) >> 8;
  if (PixelAlpha(d) == 0) return (s & 0xFFFFFFu) | c << 24;
  uint32_t na = 255 - c;
  return MixColour(d, na, s, c) | (c > na ? c : na) << 24;
}

inline uint32_t InvertPixel(uint32_t d) { return (~d & 0xFFFFFFu) | 0xFF000000u; }

// Row loops of the unrotated 32-bit routines over n pixels; `*Scalar` are the
// reference loops, the others use the best vector unit the processor has.
// Covered source pixels are those with alpha not 0.
void RowKeyedCopyScalar(uint8_t* d, const uint8_t* s, int32_t n);
void RowKeyedBlendScalar(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a);
// c = source alpha when a is 256 (full coverage), else source alpha * a >> 8.
void RowAlphaScalar(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a);

void RowKeyedCopy(uint8_t* d, const uint8_t* s, int32_t n);
// `runs`: the source is mostly wholly clear or wholly opaque stretches (see
// AlphaSummary); either way gives the same bytes, only the speed differs.
void RowKeyedBlend(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a, bool runs = true);
void RowAlpha(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a, bool runs = true);

// The same over `rows` rows, each `ds` (destination) and `ss` (source)
// bytes after the last.
void RowsKeyedCopy(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows);
void RowsKeyedBlend(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a,
                    bool runs);
// `filled`: no destination pixel has alpha 0; the same bytes as without,
// sooner, and only true where the caller knows it.
void RowsAlpha(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a, bool runs,
               bool filled = false);

// Which row loops run: 0 scalar, 1 SSE2, 2 AVX2. Tests may lower it.
int BlitVectorLevel();
void SetBlitVectorLevel(int level);
