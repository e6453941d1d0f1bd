// The drawing routines: three mappings from target to source pixels
// (unrotated, rotated in 10-bit fixed point, smooth rotated in 16.16) and the
// pixel rules of blit_pixels.h, for 32-bit and palette sources.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/blit/blit_pixels.h"
#include "engine/core/blit/blit_sampling.h"
#include "engine/core/blit/soft_blitter.h"

namespace {

// Partial alpha as a byte.
uint32_t AlphaByte(double alpha) {
  if (!(alpha > 0)) return 0;
  if (alpha >= 1.0) return 255;
  return uint32_t(alpha * 255);
}

bool HasMatte(const BlitArgs& a) { return a.matte != kNoColor; }

// The clip rectangle cut to the target; false when nothing remains.
bool TargetClip(const BlitArgs& a, Rect* clip) {
  if (!a.target || a.target_width <= 0 || a.target_height <= 0) return false;
  *clip = IntersectRects(a.clip, Rect{0, 0, a.target_width, a.target_height});
  return clip->right > clip->left && clip->bottom > clip->top;
}

// The source rectangle must lie inside the source buffer.
bool SourceInside(const BlitArgs& a, int32_t bytes_per_pixel) {
  return a.source && a.bytes_per_pixel == bytes_per_pixel && a.source_x >= 0 && a.source_y >= 0 &&
         a.source_width > 0 && a.source_height > 0 && int64_t(a.source_x) + a.source_width <= a.row_length &&
         int64_t(a.source_y) + a.source_height <= a.buffer_height;
}

uint8_t* TargetAt(const BlitArgs& a, int32_t x, int32_t y) {
  return a.target + (size_t(y) * size_t(a.target_width) + size_t(x)) * 4;
}

// 32-bit source pixels, relative to the source rectangle.
struct Source32 {
  static constexpr bool kPalette = false;
  explicit Source32(const BlitArgs& a)
      : origin(a.source + (size_t(a.source_y) * a.row_length + a.source_x) * 4),
        row(size_t(a.row_length) * 4),
        width(a.source_width),
        height(a.source_height) {}
  uint32_t At(int32_t x, int32_t y) const { return LoadPixel(origin + size_t(y) * row + size_t(x) * 4); }
  const uint8_t* origin;
  size_t row;
  int32_t width, height;
};

// The source rectangle seen at its scaled size, each pixel as the resampling
// of blit_sampling.h gives it.
struct Scaled32 {
  static constexpr bool kPalette = false;
  explicit Scaled32(const BlitArgs& a)
      : base(a),
        whole{a.source, a.row_length, a.buffer_height, 4},
        x(a.source_x),
        y(a.source_y),
        width(a.scaled_width),
        height(a.scaled_height),
        ax(a.source_width, a.scaled_width),
        ay(a.source_height, a.scaled_height),
        smooth(a.smooth_scale) {}
  uint32_t At(int32_t X, int32_t Y) const {
    if (smooth) return SmoothScaledPixel(whole, x, y, base.width, base.height, ax.Smooth(X), ay.Smooth(Y));
    return base.At(ax.Nearest(X), ay.Nearest(Y));
  }
  Source32 base;
  BlitSource whole;
  int32_t x, y, width, height;
  ScaleAxis ax, ay;
  bool smooth;
};

bool Scaled(const BlitArgs& a) { return a.scaled_width > 0 && a.scaled_height > 0; }

// The body with the source as the routine reads it: its own pixels, or scaled.
template <class Body>
void With32(const BlitArgs& a, Body body) {
  if (Scaled(a)) return body(Scaled32(a));
  body(Source32(a));
}

// Palette pixels through a table of B, G, R, A; the colour key and a zero
// alpha byte both give alpha 0, so "covered" is alpha != 0 for every source.
struct SourceIndexed {
  static constexpr bool kPalette = true;
  explicit SourceIndexed(const BlitArgs& a)
      : origin(a.source + (size_t(a.source_y) * a.row_length + a.source_x) * a.bytes_per_pixel),
        row(size_t(a.row_length) * a.bytes_per_pixel),
        bpp(a.bytes_per_pixel),
        width(a.source_width),
        height(a.source_height) {
    // Indices past the palette read as opaque black rather than past its end.
    int32_t count = a.palette ? (a.palette_count < 256 ? a.palette_count : 256) : 0;
    for (int32_t i = 0; i < 256; ++i) table[i] = 0xFF000000u;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = a.palette + i * 3;
      table[i] = e[2] | e[1] << 8 | uint32_t(e[0]) << 16 | 0xFF000000u;
    }
    if (a.color_key < 256) table[a.color_key] &= 0x00FFFFFFu;
  }
  uint32_t At(int32_t x, int32_t y) const {
    const uint8_t* p = origin + size_t(y) * row + size_t(x) * bpp;
    uint32_t pixel = table[p[0]];
    if (bpp == 2 && p[1] != 255) pixel = (pixel & 0x00FFFFFFu) | (PixelAlpha(pixel) ? uint32_t(p[1]) << 24 : 0);
    return pixel;
  }
  const uint8_t* origin;
  size_t row;
  int32_t bpp;
  int32_t width = 0, height = 0;
  uint32_t table[256];
};

// Palette pixels of the source rectangle seen at its scaled size.
struct ScaledIndexed {
  static constexpr bool kPalette = true;
  explicit ScaledIndexed(const BlitArgs& a)
      : base(a),
        width(a.scaled_width),
        height(a.scaled_height),
        ax(a.source_width, a.scaled_width),
        ay(a.source_height, a.scaled_height) {}
  uint32_t At(int32_t X, int32_t Y) const { return base.At(ax.Indexed(X), ay.Indexed(Y)); }
  SourceIndexed base;
  int32_t width, height;
  ScaleAxis ax, ay;
};

template <class Body>
void WithIndexed(const BlitArgs& a, Body body) {
  if (Scaled(a)) return body(ScaledIndexed(a));
  body(SourceIndexed(a));
}

// Whether a source pixel takes the matte: 32-bit pixels above the threshold,
// palette pixels from it on.
template <class S>
bool TakesMatte(uint32_t s, uint32_t threshold) {
  uint32_t sa = PixelAlpha(s);
  return S::kPalette ? (sa != 0 && sa >= threshold) : sa > threshold;
}

// --- pixel rules as functors: operator()(target pixel, source pixel) ---

// Keyed blend for alpha > 0; the caller skips alpha <= 0.
template <class S>
struct KeyedRule {
  KeyedRule(const BlitArgs& a) : full(a.alpha >= 1.0), alpha(AlphaByte(a.alpha)), matte(HasMatte(a)) {
    matte_pixel = MattePixel(a.matte);
    threshold = MatteThreshold(a.matte);
  }
  void operator()(uint8_t* dp, uint32_t s) const {
    if (PixelAlpha(s) == 0) return;
    if (full) {
      StorePixel(dp, S::kPalette ? s | 0xFF000000u : s);
    } else if (!matte) {
      StorePixel(dp, KeyedBlend(LoadPixel(dp), s, alpha));
    } else if (S::kPalette || PixelAlpha(s) > threshold) {
      // Palette pixels carry no alpha of their own: every covered one takes the matte.
      StorePixel(dp, MatteBlend(s, matte_pixel, alpha));
    }
  }
  bool full;
  uint32_t alpha;
  bool matte;
  uint32_t matte_pixel, threshold;
};

// Alpha blend; `full` decides between the source alpha and its share at alpha.
template <class S, bool kOntoOpaque>
struct AlphaRule {
  AlphaRule(const BlitArgs& a, bool full_coverage)
      : full(full_coverage), alpha(AlphaByte(a.alpha)), matte(HasMatte(a)) {
    matte_pixel = MattePixel(a.matte);
    threshold = MatteThreshold(a.matte);
  }
  void operator()(uint8_t* dp, uint32_t s) const {
    uint32_t sa = PixelAlpha(s);
    uint32_t c = full ? sa : (sa * alpha) >> 8;
    if (matte) {
      if (!TakesMatte<S>(s, threshold)) return;
      if (kOntoOpaque && PixelAlpha(LoadPixel(dp)) != 255) return;
      StorePixel(dp, MatteBlend(s, matte_pixel, c));
      return;
    }
    if (sa == 0) return;
    uint32_t d = LoadPixel(dp);
    StorePixel(dp, kOntoOpaque ? AlphaOntoOpaque(d, s, c) : AlphaOver(d, s, c));
  }
  bool full;
  uint32_t alpha;
  bool matte;
  uint32_t matte_pixel, threshold;
};

struct InvertRule {
  void operator()(uint8_t* dp, uint32_t s) const {
    if (PixelAlpha(s) != 0) StorePixel(dp, InvertPixel(LoadPixel(dp)));
  }
};

// --- mappings ---

// The source rectangle placed at (x0, y0) and cut to the clip rectangle.
struct UnrotatedSpan {
  int32_t x0, y0, w, h, sx, sy;  // sx, sy relative to the source rectangle
};

bool ClipUnrotated(const BlitArgs& a, UnrotatedSpan* span) {
  Rect clip;
  if (!TargetClip(a, &clip)) return false;
  int64_t x0 = a.x0, y0 = a.y0, w = a.source_width, h = a.source_height, sx = 0, sy = 0;
  if (x0 < clip.left) w -= clip.left - x0, sx += clip.left - x0, x0 = clip.left;
  if (x0 + w >= clip.right) w = clip.right - x0;
  if (y0 < clip.top) h -= clip.top - y0, sy += clip.top - y0, y0 = clip.top;
  if (y0 + h >= clip.bottom) h = clip.bottom - y0;
  if (w <= 0 || h <= 0) return false;
  *span = UnrotatedSpan{int32_t(x0), int32_t(y0), int32_t(w), int32_t(h), int32_t(sx), int32_t(sy)};
  return true;
}

template <class S, class Rule>
void DrawUnrotated(const BlitArgs& a, const S& source, const Rule& rule) {
  UnrotatedSpan span;
  if (!ClipUnrotated(a, &span)) return;
  for (int32_t j = 0; j < span.h; ++j) {
    uint8_t* dp = TargetAt(a, span.x0, span.y0 + j);
    for (int32_t i = 0; i < span.w; ++i, dp += 4) rule(dp, source.At(span.sx + i, span.sy + j));
  }
}

// One of the four 32-bit row loops over the clipped span.
template <class Row>
void DrawRows32(const BlitArgs& a, Row row) {
  UnrotatedSpan span;
  if (!SourceInside(a, 4) || !ClipUnrotated(a, &span)) return;
  Source32 source(a);
  for (int32_t j = 0; j < span.h; ++j)
    row(TargetAt(a, span.x0, span.y0 + j), source.origin + size_t(span.sy + j) * source.row + size_t(span.sx) * 4,
        span.w);
}

// The same with a loop that takes all the rows in one call.
template <class Rows>
void DrawRowBlock32(const BlitArgs& a, Rows rows) {
  UnrotatedSpan span;
  if (!SourceInside(a, 4) || !ClipUnrotated(a, &span)) return;
  Source32 source(a);
  rows(TargetAt(a, span.x0, span.y0), size_t(a.target_width) * 4,
       source.origin + size_t(span.sy) * source.row + size_t(span.sx) * 4, size_t(source.row), span.w, span.h);
}

// Cosine and sine of the angle times `one`, exact at the right angles.
void Turn(double angle, int64_t one, int64_t* c, int64_t* s) {
  if (angle == 0 || !std::isfinite(angle)) {
    *c = one, *s = 0;
  } else if (angle == 90) {
    *c = 0, *s = one;
  } else if (angle == 180) {
    *c = -one, *s = 0;
  } else if (angle == 270) {
    *c = 0, *s = -one;
  } else {
    double rad = angle * 3.14159 / 180;
    *c = int64_t(std::cos(rad) * double(one));
    *s = int64_t(std::sin(rad) * double(one));
  }
}

// The part of the 2r square at (x0, y0) that lies in the clip rectangle, as
// offsets i, j into the square; false when empty.
bool SquareInClip(const BlitArgs& a, int32_t r, int32_t* i0, int32_t* i1, int32_t* j0, int32_t* j1) {
  Rect clip;
  if (r <= 0 || !TargetClip(a, &clip)) return false;
  int64_t side = 2 * int64_t(r);
  *i0 = int32_t(std::max<int64_t>(0, int64_t(clip.left) - a.x0));
  *i1 = int32_t(std::min<int64_t>(side, int64_t(clip.right) - a.x0));
  *j0 = int32_t(std::max<int64_t>(0, int64_t(clip.top) - a.y0));
  *j1 = int32_t(std::min<int64_t>(side, int64_t(clip.bottom) - a.y0));
  return *i0 < *i1 && *j0 < *j1;
}

template <class S, class Rule>
void DrawRotated(const BlitArgs& a, const S& source, const Rule& rule) {
  const int32_t w = source.width, h = source.height;
  const int32_t r = BlitRadius(w, h);
  int32_t i0, i1, j0, j1;
  if (!SquareInClip(a, r, &i0, &i1, &j0, &j1)) return;
  int64_t c, s;
  Turn(a.angle, 1024, &c, &s);
  const int64_t hw = (int64_t(w) + 1) / 2, hh = (int64_t(h) + 1) / 2;
  for (int32_t j = j0; j < j1; ++j) {
    const int64_t dy = int64_t(r) - j;
    uint8_t* dp = TargetAt(a, a.x0 + i0, a.y0 + j);
    for (int32_t i = i0; i < i1; ++i, dp += 4) {
      const int64_t dx = int64_t(i) - r;
      const int64_t sx = hw + ((dx * c + dy * s) >> 10);
      const int64_t sy = hh - ((dy * c - dx * s) >> 10);
      if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
      rule(dp, source.At(int32_t(sx), int32_t(sy)));
    }
  }
}

// Nothing at alpha 0, as with the keyed routines: BlendPixel would still
// darken and re-alpha what lies under an invisible picture.
template <class S>
void DrawSmoothRotated(const BlitArgs& a, const S& source) {
  if (!(a.alpha > 0)) return;
  const int32_t w = source.width, h = source.height;
  const int32_t r = BlitRadius(w, h);
  int32_t i0, i1, j0, j1;
  if (!SquareInClip(a, r, &i0, &i1, &j0, &j1)) return;
  int64_t c, s;
  Turn(a.angle, 65536, &c, &s);
  const uint32_t alpha = AlphaByte(a.alpha);
  const int64_t cx = (int64_t(w) + 1) << 15, cy = (int64_t(h) + 1) << 15;
  for (int32_t j = j0; j < j1; ++j) {
    const int64_t dy = int64_t(r) - j;
    uint8_t* dp = TargetAt(a, a.x0 + i0, a.y0 + j);
    for (int32_t i = i0; i < i1; ++i, dp += 4) {
      const int64_t dx = int64_t(i) - r;
      const int64_t fx = cx + dx * c + dy * s;
      const int64_t fy = cy - (dy * c - dx * s);
      const int64_t px = fx >> 16, py = fy >> 16;
      if (px < 0 || px >= w || py < 0 || py >= h) continue;
      const int32_t x = int32_t(px), y = int32_t(py);
      uint32_t sample;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        sample = source.At(x, y);
      } else {
        sample = MixBilinear(source.At(x, y), source.At(x + 1, y), source.At(x, y + 1), source.At(x + 1, y + 1),
                             uint32_t(fx >> 8) & 255, uint32_t(fy >> 8) & 255);
      }
      StorePixel(dp, BlendPixel(LoadPixel(dp), sample, alpha));
    }
  }
}

int32_t IndexedBytes(const BlitArgs& a) { return a.bytes_per_pixel == 2 ? 2 : 1; }

}  // namespace

// --- 32-bit sources ---

void SoftBlitter::BlitOpaqueCopy32(const BlitArgs& a) {
  DrawRows32(a, [](uint8_t* d, const uint8_t* s, int32_t n) { std::memcpy(d, s, size_t(n) * 4); });
}

void SoftBlitter::BlitKeyed32(const BlitArgs& a) {
  if (!(a.alpha > 0) || !SourceInside(a, 4)) return;
  if (a.alpha >= 1.0) return DrawRowBlock32(a, RowsKeyedCopy);
  const uint32_t alpha = AlphaByte(a.alpha);
  const bool runs = a.alpha_runs;
  if (!HasMatte(a))
    return DrawRowBlock32(a, [alpha, runs](uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t h) {
      RowsKeyedBlend(d, ds, s, ss, n, h, alpha, runs);
    });
  DrawUnrotated(a, Source32(a), KeyedRule<Source32>(a));
}

void SoftBlitter::BlitRotatedKeyed32(const BlitArgs& a) {
  if (!(a.alpha > 0) || !SourceInside(a, 4)) return;
  With32(a, [&](const auto& s) { DrawRotated(a, s, KeyedRule<Source32>(a)); });
}

// Unrotated alpha: partial alpha strictly between 0 and 1, full coverage
// otherwise, except that without matte an alpha of 0 draws nothing.
void SoftBlitter::BlitAlpha32(const BlitArgs& a) {
  if (!SourceInside(a, 4)) return;
  const bool full = !(a.alpha > 0 && a.alpha < 1.0);
  if (!HasMatte(a)) {
    if (!(a.alpha > 0)) return;
    const uint32_t alpha = full ? 256 : AlphaByte(a.alpha);
    const bool runs = a.alpha_runs, filled = a.target_filled;
    return DrawRowBlock32(a, [alpha, runs, filled](uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n,
                                                   int32_t h) { RowsAlpha(d, ds, s, ss, n, h, alpha, runs, filled); });
  }
  DrawUnrotated(a, Source32(a), AlphaRule<Source32, false>(a, full));
}

void SoftBlitter::BlitAlphaOntoOpaque32(const BlitArgs& a) {
  if (!SourceInside(a, 4)) return;
  const bool full = !(a.alpha > 0 && a.alpha < 1.0);
  if (!HasMatte(a) && !(a.alpha > 0)) return;
  DrawUnrotated(a, Source32(a), AlphaRule<Source32, true>(a, full));
}

// Rotated alpha: partial alpha from 0 up to 1.
void SoftBlitter::BlitRotatedAlpha32(const BlitArgs& a) {
  if (!SourceInside(a, 4)) return;
  With32(a, [&](const auto& s) { DrawRotated(a, s, AlphaRule<Source32, false>(a, a.alpha >= 1.0)); });
}

void SoftBlitter::BlitSmoothRotated32(const BlitArgs& a) {
  if (!SourceInside(a, 4)) return;
  With32(a, [&](const auto& s) { DrawSmoothRotated(a, s); });
}

void SoftBlitter::BlitInvert32(const BlitArgs& a) {
  if (!(a.alpha > 0) || !SourceInside(a, 4)) return;
  With32(a, [&](const auto& s) { DrawRotated(a, s, InvertRule{}); });
}

// --- palette sources ---

void SoftBlitter::BlitKeyedIndexed(const BlitArgs& a) {
  if (!(a.alpha > 0) || !SourceInside(a, 1)) return;
  DrawUnrotated(a, SourceIndexed(a), KeyedRule<SourceIndexed>(a));
}

void SoftBlitter::BlitRotatedKeyedIndexed(const BlitArgs& a) {
  if (!(a.alpha > 0) || !SourceInside(a, 1)) return;
  WithIndexed(a, [&](const auto& s) { DrawRotated(a, s, KeyedRule<SourceIndexed>(a)); });
}

void SoftBlitter::BlitSmoothRotatedKeyedIndexed(const BlitArgs& a) {
  if (!SourceInside(a, 1)) return;
  WithIndexed(a, [&](const auto& s) { DrawSmoothRotated(a, s); });
}

void SoftBlitter::BlitAlphaIndexed(const BlitArgs& a) {
  if (!SourceInside(a, 2)) return;
  if (!HasMatte(a) && !(a.alpha > 0)) return;
  DrawUnrotated(a, SourceIndexed(a), AlphaRule<SourceIndexed, false>(a, !(a.alpha > 0 && a.alpha < 1.0)));
}

void SoftBlitter::BlitAlphaOntoOpaqueIndexed(const BlitArgs& a) {
  if (!SourceInside(a, 2)) return;
  if (!HasMatte(a) && !(a.alpha > 0)) return;
  DrawUnrotated(a, SourceIndexed(a), AlphaRule<SourceIndexed, true>(a, !(a.alpha > 0 && a.alpha < 1.0)));
}

void SoftBlitter::BlitRotatedAlphaIndexed(const BlitArgs& a) {
  if (!SourceInside(a, 2)) return;
  WithIndexed(a, [&](const auto& s) { DrawRotated(a, s, AlphaRule<SourceIndexed, false>(a, a.alpha >= 1.0)); });
}

void SoftBlitter::BlitSmoothRotatedAlphaIndexed(const BlitArgs& a) {
  if (!SourceInside(a, 2)) return;
  WithIndexed(a, [&](const auto& s) { DrawSmoothRotated(a, s); });
}

// One-byte palette pixels are read as they are stored; coverage is then the
// index alone.
void SoftBlitter::BlitInvertIndexed(const BlitArgs& a) {
  if (!(a.alpha > 0) || !SourceInside(a, IndexedBytes(a))) return;
  WithIndexed(a, [&](const auto& s) { DrawRotated(a, s, InvertRule{}); });
}
