#pragma once
// Rectangle arithmetic with the Windows meaning (right and bottom exclusive,
// empty when right <= left or bottom <= top) and the geometry that decides
// what part of the window an object covers.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/util/make_rect.h"
#include "engine/core/paint/object_transform.h"

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

struct PointF {
  double x = 0;
  double y = 0;
};

// Degrees to radians the way the engine has always done it.
inline constexpr double kEnginePi = 3.14159;

inline bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsRectEmpty(const Rect& r);
// All zero when the two do not meet.
Rect IntersectRect(const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty side is ignored.
Rect UnionRect(const Rect& a, const Rect& b);
bool PtInRect(const Rect& r, int32_t x, int32_t y);
Rect OffsetRect(const Rect& r, int32_t dx, int32_t dy);

// Toward zero, clamped to the 32-bit range (NaN gives 0). Inline: every
// record placed in a frame takes six.
inline int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  if (v <= lo) return std::numeric_limits<int32_t>::min();
  if (v >= hi) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}
// Halves away from zero, clamped like TruncToInt.
int32_t RoundAway(double v);

// The area an object covers: its box unrotated, else the square enclosing the
// circle through its corners.
Rect RotatedBounds(const ObjectTransform& t);
// Whether the rectangle meets the object's bounds turned by its angle.
bool RotatedRectIntersects(const Rect& rect, const ObjectTransform& t);
// Same centre, size and angle.
bool SameGeometry(const ObjectTransform& a, const ObjectTransform& b);
// Turns (x, y) about (cx, cy); direction 1 turns counter-clockwise on screen.
Point RotatePoint(int32_t x, int32_t y, int32_t cx, int32_t cy, double angle, int direction);
double CrossProduct(PointF p0, PointF p1, PointF p2);
double DotProduct(PointF p0, PointF p1, PointF p2);
// -1, 0 or +1 with a tolerance of 1e-7.
int SignWithTolerance(double v);
