/*
 * Works out, in whole target pixels, the area an object covers and whether a rectangle touches it.
 * Sizes and centres pass through the clamping truncation to become bounds, which the overlap test
 * compares directly at angle 0. For any other angle it turns the corners of the bounds, looks for
 * meeting edges, and then checks whether one shape lies inside the other. The functions keep no
 * state, so the order of calls does not matter.
 */
#include "engine/core/blit/render_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool IsRectEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

Rect IntersectRect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that merely share an edge end up here too: spans 0..10 and 10..20 give left 10 and
  // right 10, which is empty.
  if (IsRectEmpty(r)) return Rect{};
  return r;
}

Rect UnionRect(const Rect& a, const Rect& b) {
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) return Rect{};
  // Without this an empty rectangle's leftover coordinates, such as the zeros from IntersectRect,
  // would stretch the union to the origin.
  if (ea) return b;
  if (eb) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool PtInRect(const Rect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

Rect OffsetRect(const Rect& r, int32_t dx, int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The half is added away from zero before truncation, so 2.5 gives 3 and -2.5 gives -3.
int32_t RoundAway(double v) { return TruncToInt(v >= 0 ? v + 0.5 : v - 0.5); }

Rect RotatedBounds(const ObjectTransform& t) {
  Rect b;
  if (t.angle == 0) {
    // Widened: a width clamped to the largest int must not overflow when rounded up.
    int64_t hw = (static_cast<int64_t>(TruncToInt(t.width)) + 1) / 2;
    int64_t hh = (static_cast<int64_t>(TruncToInt(t.height)) + 1) / 2;
    b.left = TruncToInt(t.x - static_cast<double>(hw));
    b.top = TruncToInt(t.y - static_cast<double>(hh));
    // Measured from the truncated left edge, not from the centre, so an odd size is kept: width 5
    // at x 10 gives left 7 and right 12.
    b.right = TruncToInt(b.left + t.width);
    b.bottom = TruncToInt(b.top + t.height);
    return b;
  }
  double r = 0;
  // A size that is not positive leaves the radius at 0, and the square collapses to an empty one
  // at the centre.
  if (t.width > 0 && t.height > 0) r = std::sqrt((t.width / 2) * (t.width / 2) + (t.height / 2) * (t.height / 2));
  b.left = TruncToInt(t.x - r);
  b.top = TruncToInt(t.y - r);
  b.right = TruncToInt(t.x + r);
  b.bottom = TruncToInt(t.y + r);
  return b;
}

bool SameGeometry(const ObjectTransform& a, const ObjectTransform& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.angle == b.angle;
}

Point RotatePoint(int32_t x, int32_t y, int32_t cx, int32_t cy, double angle, int direction) {
  if (angle == 0) return Point{x, y};
  double a = angle * kEnginePi / 180;
  double c = std::cos(a), s = std::sin(a);
  double dx = static_cast<double>(x) - cx;
  // Screen y grows downward, so it is flipped here and flipped back in the result. With angle 90
  // and direction 1, (10, 0) about the origin becomes (0, -10), which is straight up.
  double dy = static_cast<double>(cy) - y;
  double nx, ny;
  if (direction == 0) {
    nx = dx * c + dy * s;
    ny = dy * c - dx * s;
  } else {
    nx = dx * c - dy * s;
    ny = dy * c + dx * s;
  }
  // The offset is rounded, not the final coordinate, so points opposite each other about the
  // centre stay symmetrical.
  return Point{TruncToInt(static_cast<double>(cx) + RoundAway(nx)), TruncToInt(static_cast<double>(cy) - RoundAway(ny))};
}

double CrossProduct(PointF p0, PointF p1, PointF p2) {
  return (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
}

double DotProduct(PointF p0, PointF p1, PointF p2) {
  return (p1.x - p0.x) * (p2.x - p0.x) + (p1.y - p0.y) * (p2.y - p0.y);
}

int SignWithTolerance(double v) {
  if (std::fabs(v) < 1e-7) return 0;
  return v > 0 ? 1 : -1;
}

namespace {

PointF ToF(Point p) { return PointF{static_cast<double>(p.x), static_cast<double>(p.y)}; }

// Corners in the order (left, top), (left, bottom), (right, bottom), (right, top).
void Corners(const Rect& r, Point out[4]) {
  out[0] = {r.left, r.top};
  out[1] = {r.left, r.bottom};
  out[2] = {r.right, r.bottom};
  out[3] = {r.right, r.top};
}

bool Opposite(int a, int b) { return (a == 1 && b == -1) || (a == -1 && b == 1); }

// An endpoint on the other edge's line touches when it lies between its ends.
bool Between(PointF p, PointF end1, PointF end2) { return SignWithTolerance(DotProduct(p, end1, end2)) <= 0; }

bool EdgesMeet(PointF p, PointF q, PointF a, PointF b) {
  int d1 = SignWithTolerance(CrossProduct(p, q, a));
  int d2 = SignWithTolerance(CrossProduct(p, q, b));
  int d3 = SignWithTolerance(CrossProduct(a, b, p));
  int d4 = SignWithTolerance(CrossProduct(a, b, q));
  // Each edge has its ends strictly on opposite sides of the other, a true crossing. The checks
  // below catch an end lying on the other edge, including edges on one line.
  if (Opposite(d1, d2) && Opposite(d3, d4)) return true;
  if (d1 == 0 && Between(a, p, q)) return true;
  if (d2 == 0 && Between(b, p, q)) return true;
  if (d3 == 0 && Between(p, a, b)) return true;
  if (d4 == 0 && Between(q, a, b)) return true;
  return false;
}

}  // namespace

bool RotatedRectIntersects(const Rect& rect, const ObjectTransform& t) {
  Rect b = RotatedBounds(t);
  if (t.angle == 0) return !IsRectEmpty(IntersectRect(rect, b));

  int32_t cx = TruncToInt(t.x), cy = TruncToInt(t.y);
  Point bc[4], rc[4];
  Corners(b, bc);
  Corners(rect, rc);
  PointF q[4], r[4];
  for (int i = 0; i < 4; ++i) {
    q[i] = ToF(RotatePoint(bc[i].x, bc[i].y, cx, cy, t.angle, 1));
    r[i] = ToF(rc[i]);
  }
  // Touching counts as meeting here, unlike at angle 0, where a shared edge is an empty overlap.
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) {
      if (EdgesMeet(q[k], q[(k + 1) % 4], r[j], r[(j + 1) % 4])) return true;
    }
  }
  // With no edges meeting, the shapes are apart or one holds the other, so testing one centre each
  // way settles it.
  if (PtInRect(rect, cx, cy)) return true;
  int32_t mx = static_cast<int32_t>((int64_t{rect.left} + rect.right + 1) / 2);
  int32_t my = static_cast<int32_t>((int64_t{rect.top} + rect.bottom + 1) / 2);
  // Direction 0 undoes the turn given to the corners, so the rectangle's centre can be tested
  // against the unturned bounds.
  Point centre = RotatePoint(mx, my, cx, cy, t.angle, 0);
  return PtInRect(b, centre.x, centre.y);
}
