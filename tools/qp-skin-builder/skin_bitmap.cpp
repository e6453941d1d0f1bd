/*
 * A small software rasteriser for pixels with straight (not premultiplied) alpha in the top byte.
 * Shapes work out how much of each pixel they cover, from a grid of samples or directly where the
 * answer is plain, and hand colour and coverage to Blend, which clips and composes. Fill,
 * ClearRect and Crop bypass Blend and set pixels outright. Larger pieces build on smaller ones:
 * Line is a polygon, and Panel joins a rounded rectangle, a gradient and a mask. AvoidColourKey
 * belongs after all drawing, since later blending could produce the key colour again.
 */
#include "tools/qp-skin-builder/skin_bitmap.h"

#include <algorithm>
#include <cmath>

namespace skin {
namespace {

constexpr int kGrid = 4;  // samples per pixel side
constexpr uint32_t kColourKey = 0xFF00FF;

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

}  // namespace

// Positive amounts move each channel towards 255 and negative ones scale it towards 0; alpha is
// kept. A channel of 100 becomes 185 at 0.55 and 80 at -0.2. The clamp makes amounts beyond 1 or
// -1 saturate.
uint32_t Shade(uint32_t c, double amount) {
  auto move = [&](int shift) {
    double v = Channel(c, shift);
    v = amount >= 0 ? v + (255 - v) * amount : v * (1 + amount);
    return uint32_t(std::clamp(std::lround(v), 0l, 255l)) << shift;
  };
  return (c & 0xFF000000u) | move(16) | move(8) | move(0);
}

uint32_t Greyed(uint32_t c) {
  // Weighted brightness, with weights that add up to 100. After the next step black ends at 80 and
  // white at 207, so the disabled look has little contrast.
  uint32_t g = (Channel(c, 16) * 30 + Channel(c, 8) * 59 + Channel(c, 0) * 11) / 100;
  g = (g + 160) / 2;  // washed out, as disabled controls look
  return (c & 0xFF000000u) | g << 16 | g << 8 | g;
}

// Interpolates all four bytes, alpha included, from a at t = 0 to b at t = 1. The channels are
// mixed independently, so the colour bytes of a clear end still tint the result.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double v = Channel(a, shift) * (1 - t) + Channel(b, shift) * t;
    out |= uint32_t(std::clamp(std::lround(v), 0l, 255l)) << shift;
  }
  return out;
}

// Negative sizes become 0, which Panel relies on for very small boxes. The pixel store is sized
// from width_ and height_, so both must be declared before it in the class.
Bitmap::Bitmap(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(size_t(width_) * height_, fill) {}

void Bitmap::Fill(uint32_t c) { std::fill(pixels_.begin(), pixels_.end(), c); }

// Points outside the bitmap are ignored, so callers may pass shapes that hang over the edge.
// Coverage scales the colour's own alpha, and values of 1 or more count as full.
void Bitmap::Blend(int x, int y, uint32_t c, double coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  uint32_t& d = At(x, y);
  const uint32_t sa = coverage >= 1 ? Channel(c, 24) : uint32_t(Channel(c, 24) * coverage + 0.5);
  if (sa == 0) return;
  const uint32_t da = Channel(d, 24);
  // Shortcut for a source that hides the old pixel or has nothing under it; the formula below
  // would give the same result.
  if (sa == 255 || da == 0) {
    d = sa << 24 | (c & 0xFFFFFF);
    return;
  }
  // Straight alpha "over", in integers scaled by 255 * 255.
  const uint32_t keep = da * (255 - sa);
  // Example: colour 200 at alpha 128 over an opaque 100 gives keep = 32385 and oa = 65025, so the
  // alpha stays 255 and the channel becomes 150. As sa is not 0 here, oa cannot be 0 in the
  // division below.
  const uint32_t oa = sa * 255 + keep;
  uint32_t out = ((oa + 127) / 255) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t v = (Channel(c, shift) * sa * 255 + Channel(d, shift) * keep + oa / 2) / oa;
    out |= std::min(v, 255u) << shift;
  }
  d = out;
}

// Composes with what is there, so a translucent colour tints it; ClearRect replaces the pixels
// instead.
void Bitmap::FillRect(int x, int y, int w, int h, uint32_t c) {
  for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j)
    for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i) Blend(i, j, c);
}

// Overwrites alpha too, so a clear colour cuts a hole, which blending cannot do.
void Bitmap::ClearRect(int x, int y, int w, int h, uint32_t c) {
  for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j)
    for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i) At(i, j) = c;
}

void Bitmap::FrameRect(int x, int y, int w, int h, uint32_t c, int thickness) {
  FillRect(x, y, w, thickness, c);
  FillRect(x, y + h - thickness, w, thickness, c);
  // The sides run only between the top and bottom bars. Otherwise a translucent colour would be
  // blended twice in the corners.
  FillRect(x, y + thickness, thickness, h - 2 * thickness, c);
  FillRect(x + w - thickness, y + thickness, thickness, h - 2 * thickness, c);
}

void Bitmap::VerticalGradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
  // Dividing by h - 1 makes the last row exactly `bottom`; five rows use 0, 0.25, 0.5, 0.75 and 1.
  // A single row takes `top`.
  for (int j = 0; j < h; ++j) FillRect(x, y + j, w, 1, Mix(top, bottom, h > 1 ? double(j) / (h - 1) : 0));
}

void Bitmap::HorizontalGradient(int x, int y, int w, int h, uint32_t left, uint32_t right) {
  for (int i = 0; i < w; ++i) FillRect(x + i, y, 1, h, Mix(left, right, w > 1 ? double(i) / (w - 1) : 0));
}

// The box must enclose the whole shape, since nothing outside it is tested. It is widened to whole
// pixels and clipped to the bitmap.
void Bitmap::FillShape(double x0, double y0, double x1, double y1, uint32_t c, const Inside& inside) {
  const int px0 = std::max(0, int(std::floor(x0))), py0 = std::max(0, int(std::floor(y0)));
  const int px1 = std::min(width_, int(std::ceil(x1))), py1 = std::min(height_, int(std::ceil(y1)));
  for (int y = py0; y < py1; ++y)
    for (int x = px0; x < px1; ++x) {
      int hits = 0;
      // Samples sit at 0.125, 0.375, 0.625 and 0.875 along each side; 4 hits out of 16 give a
      // coverage of 0.25.
      for (int sy = 0; sy < kGrid; ++sy)
        for (int sx = 0; sx < kGrid; ++sx) hits += inside(x + (sx + 0.5) / kGrid, y + (sy + 0.5) / kGrid) ? 1 : 0;
      if (hits) Blend(x, y, c, double(hits) / (kGrid * kGrid));
    }
}

void Bitmap::FillRoundRect(double x, double y, double w, double h, double r, uint32_t c) {
  // The radius is limited to half the shorter side, so a large one gives a capsule or a circle.
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  const double x1 = x + w, y1 = y + h;
  auto inside = [=](double px, double py) {
    if (px < x || py < y || px > x1 || py > y1) return false;
    // The nearest point of the inner box, the one spanned by the corner centres, decides: it must
    // lie within r. Along the straight sides this always holds for points inside the outer box.
    double cx = std::clamp(px, x + r, x1 - r), cy = std::clamp(py, y + r, y1 - r);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
  };
  const int px0 = std::max(0, int(std::floor(x))), py0 = std::max(0, int(std::floor(y)));
  const int px1 = std::min(width_, int(std::ceil(x1))), py1 = std::min(height_, int(std::ceil(y1)));
  for (int py = py0; py < py1; ++py)
    for (int px = px0; px < px1; ++px) {
      // Away from the corners the coverage is the pixel's overlap with the box.
      const bool corner_x = px < x + r || px + 1 > x1 - r, corner_y = py < y + r || py + 1 > y1 - r;
      double cover;
      if (corner_x && corner_y) {
        int hits = 0;
        for (int sy = 0; sy < kGrid; ++sy)
          for (int sx = 0; sx < kGrid; ++sx) hits += inside(px + (sx + 0.5) / kGrid, py + (sy + 0.5) / kGrid);
        cover = double(hits) / (kGrid * kGrid);
      } else {
        // The product of the overlaps on both axes is exact for straight edges: a box starting at
        // x = 0.5 covers half of its first pixel column.
        cover = std::clamp(std::min(px + 1.0, x1) - std::max(double(px), x), 0.0, 1.0) *
                std::clamp(std::min(py + 1.0, y1) - std::max(double(py), y), 0.0, 1.0);
      }
      if (cover > 0) Blend(px, py, c, cover);
    }
}

void Bitmap::FillEllipse(double cx, double cy, double rx, double ry, uint32_t c) {
  // The radii are divisors below, so an empty ellipse must stop here.
  if (rx <= 0 || ry <= 0) return;
  const double r = std::min(rx, ry);
  auto inside = [=](double px, double py) {
    double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1;
  };
  const int px0 = std::max(0, int(std::floor(cx - rx))), py0 = std::max(0, int(std::floor(cy - ry)));
  const int px1 = std::min(width_, int(std::ceil(cx + rx))), py1 = std::min(height_, int(std::ceil(cy + ry)));
  for (int py = py0; py < py1; ++py)
    for (int px = px0; px < px1; ++px) {
      // Sampled only near the edge; elsewhere the centre decides.
      const double dx = (px + 0.5 - cx) / rx, dy = (py + 0.5 - cy) / ry;
      // Roughly the signed distance to the edge in pixels, negative inside. Using the smaller
      // radius never overstates the real distance, and a pixel's corner lies only about 0.71 from
      // its centre, so beyond 1.0 either way no sample can fall on the other side. With radii 10
      // and 5, a centre 6 to the right gives -2 and is filled outright.
      const double edge = (std::sqrt(dx * dx + dy * dy) - 1) * r;
      if (edge > 1.0) continue;
      if (edge < -1.0) {
        Blend(px, py, c);
        continue;
      }
      int hits = 0;
      for (int sy = 0; sy < kGrid; ++sy)
        for (int sx = 0; sx < kGrid; ++sx) hits += inside(px + (sx + 0.5) / kGrid, py + (sy + 0.5) / kGrid);
      if (hits) Blend(px, py, c, double(hits) / (kGrid * kGrid));
    }
}

void Bitmap::Ring(double cx, double cy, double r, double thickness, uint32_t c) {
  // The thickness grows inwards from r, so the outer box stays the same; a thickness of r or more
  // fills the disc.
  FillShape(cx - r, cy - r, cx + r, cy + r, c, [=](double px, double py) {
    double d = std::hypot(px - cx, py - cy);
    return d <= r && d >= r - thickness;
  });
}

void Bitmap::FillPolygon(const std::vector<std::pair<double, double>>& points, uint32_t c) {
  if (points.size() < 3) return;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (auto [px, py] : points) {
    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
  }
  const size_t n = points.size();
  // Even-odd rule: a point is inside if a ray to the right crosses an odd number of edges, so
  // overlapping parts of a polygon cancel out.
  auto inside = [&](double px, double py) {
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      auto [xi, yi] = points[i];
      auto [xj, yj] = points[j];
      // Comparing both ends with the same strict test counts a shared corner once. It also skips
      // horizontal edges, for which the division would be by zero.
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
  // Squared distance from a point to the nearest edge.
  auto edge_distance = [&](double px, double py) {
    // The distance stays squared, so the limit of 0.5 used below is the square of half a pixel's
    // diagonal (about 0.707).
    double best = 1e18;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      auto [xi, yi] = points[i];
      auto [xj, yj] = points[j];
      const double ex = xj - xi, ey = yj - yi, len = ex * ex + ey * ey;
      // The clamp keeps the nearest point between the two ends; an edge of no length is treated as
      // a point.
      const double t = len > 0 ? std::clamp(((px - xi) * ex + (py - yi) * ey) / len, 0.0, 1.0) : 0.0;
      const double dx = px - (xi + t * ex), dy = py - (yi + t * ey);
      best = std::min(best, dx * dx + dy * dy);
    }
    return best;
  };
  const int px0 = std::max(0, int(std::floor(x0))), py0 = std::max(0, int(std::floor(y0)));
  const int px1 = std::min(width_, int(std::ceil(x1))), py1 = std::min(height_, int(std::ceil(y1)));
  for (int py = py0; py < py1; ++py)
    for (int px = px0; px < px1; ++px) {
      // A pixel whose centre lies more than half a diagonal from every edge
      // is wholly in or out.
      if (edge_distance(px + 0.5, py + 0.5) > 0.5) {
        if (inside(px + 0.5, py + 0.5)) Blend(px, py, c);
        continue;
      }
      int hits = 0;
      for (int sy = 0; sy < kGrid; ++sy)
        for (int sx = 0; sx < kGrid; ++sx) hits += inside(px + (sx + 0.5) / kGrid, py + (sy + 0.5) / kGrid);
      if (hits) Blend(px, py, c, double(hits) / (kGrid * kGrid));
    }
}

void Bitmap::Line(double x0, double y0, double x1, double y1, double thickness, uint32_t c) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  if (length <= 0) return;
  // Half the thickness at right angles to the line. From (0, 0) to (10, 0) with thickness 2 this
  // is (0, 1), giving a rectangle from y = -1 to 1. The ends are cut flat at the given points.
  const double nx = -(y1 - y0) / length * thickness / 2, ny = (x1 - x0) / length * thickness / 2;
  FillPolygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
}

void Bitmap::Panel(int x, int y, int w, int h, int radius, uint32_t border, uint32_t top, uint32_t bottom) {
  // The border is a full shape that the body then covers, all but its outer pixel, so a
  // translucent body lets the border colour show through.
  FillRoundRect(x, y, w, h, radius, border);
  Bitmap body(w - 2, h - 2);
  body.VerticalGradient(0, 0, w - 2, h - 2, top, bottom);
  // The highlight stays clear of the rounded corners: radius 8 and w = 100 start it at 4 and make
  // it 90 wide.
  body.FillRect(std::max(radius / 2, 1), 0, w - 2 - 2 * std::max(radius / 2, 1), 1, Shade(top, 0.35));
  // Clip the body to the inner rounded shape.
  Bitmap mask(w - 2, h - 2);
  // One less than the outer radius keeps the border about equally wide around the corners.
  mask.FillRoundRect(0, 0, w - 2, h - 2, std::max(radius - 1, 0), 0xFFFFFFFF);
  for (int j = 0; j < h - 2; ++j)
    for (int i = 0; i < w - 2; ++i) {
      uint32_t p = body.At(i, j);
      // The mask's alpha serves as coverage, which carries its smooth edge over to the gradient.
      double a = Channel(mask.At(i, j), 24) / 255.0;
      Blend(x + 1 + i, y + 1 + j, p, a);
    }
}

void Bitmap::Draw(const Bitmap& source, int x, int y) {
  for (int j = 0; j < source.height_; ++j)
    for (int i = 0; i < source.width_; ++i) Blend(x + i, y + j, source.At(i, j));
}

// Composes like Draw. Shrinking averages blocks of source pixels; enlarging repeats single pixels
// without smoothing.
void Bitmap::DrawScaled(const Bitmap& source, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0 || source.width_ == 0 || source.height_ == 0) return;
  const double sx = double(source.width_) / w, sy = double(source.height_) / h;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Average the source pixels this one covers, weighted by alpha.
      int ax = int(i * sx), bx = std::max(ax + 1, int((i + 1) * sx));
      // At least one source row is taken even when enlarging. From 10 rows to 4 the step is 2.5,
      // so target row 1 averages source rows 2 to 4.
      int ay = int(j * sy), by = std::max(ay + 1, int((j + 1) * sy));
      double a = 0, r = 0, g = 0, b = 0;
      int n = 0;
      for (int v = ay; v < std::min(by, source.height_); ++v)
        for (int u = ax; u < std::min(bx, source.width_); ++u) {
          uint32_t p = source.At(u, v);
          double pa = Channel(p, 24);
          a += pa, r += Channel(p, 16) * pa, g += Channel(p, 8) * pa, b += Channel(p, 0) * pa;
          ++n;
        }
      if (n == 0 || a <= 0) continue;
      // Alpha is averaged over all pixels but colour only by its alpha weight, so clear pixels do
      // not darken the edges: an opaque 200 beside a clear 0 gives alpha 128 and still colour 200.
      uint32_t c = uint32_t(std::lround(a / n)) << 24 | uint32_t(std::lround(r / a)) << 16 |
                   uint32_t(std::lround(g / a)) << 8 | uint32_t(std::lround(b / a));
      Blend(x + i, y + j, c);
    }
}

// Copies pixels unblended, alpha included. The area may reach past the source; those pixels keep
// the new bitmap's initial fill.
Bitmap Bitmap::Crop(int x, int y, int w, int h) const {
  Bitmap out(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (x + i >= 0 && y + j >= 0 && x + i < width_ && y + j < height_) out.At(i, j) = At(x + i, y + j);
  return out;
}

void Bitmap::AvoidColourKey() {
  for (uint32_t& p : pixels_) {
    // Clear pixels lose their leftover colour bytes, which might equal the key. Visible pixels of
    // the key colour, translucent ones too, move by one step in red and blue and keep their alpha.
    if ((p >> 24) == 0) {
      p = 0;
    } else if ((p & 0xFFFFFF) == kColourKey) {
      p = (p & 0xFF000000u) | 0xFE00FE;
    }
  }
}

}  // namespace skin
