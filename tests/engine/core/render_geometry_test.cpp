/*
 * Checks the rectangle arithmetic and the dirty list that decides which screen areas are
 * repainted. Rectangles are written left, top, right, bottom. The merge and intersection tests run
 * tables of named cases, so a failure prints the case it came from. The other tests pin single
 * results, above all how fractions are cut and which edges count as inside, because a one-pixel
 * difference changes what overlaps.
 */
#include "engine/core/blit/render_geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/paint/dirty_rect_list.h"

namespace {

// x and y are the centre of the object, not its corner: Box(50, 50, 20, 20) covers 40 to 60 on
// both axes. Fields that are not set here keep the defaults of ObjectTransform.
ObjectTransform Box(double x, double y, double w, double h, double angle = 0) {
  ObjectTransform t;
  t.x = x;
  t.y = y;
  t.width = w;
  t.height = h;
  t.angle = angle;
  return t;
}

struct MergeCase {
  const char* name;
  std::vector<Rect> stored;
  Rect add;
  std::vector<Rect> expected;
  bool changed;  // counted as a change of the list
};

// Stored rectangles are tried in order, and the first one that can absorb the new one decides. In
// "the first match wins", {0, 20, 10, 30} shares columns 0 to 10 with the first rectangle and rows
// 20 to 30 with the second. It joins the first, giving {0, 0, 10, 30}, and the second stays as it
// was.
TEST(DirtyRectList, MergeTable) {
  const Rect view{0, 0, 800, 600};
  const MergeCase cases[] = {
      {"outside the view", {}, {900, 10, 950, 50}, {}, false},
      {"partly outside is clipped", {}, {-10, 590, 30, 700}, {{0, 590, 30, 600}}, true},
      {"empty adds nothing", {}, {50, 50, 50, 60}, {}, false},
      {"same columns merge across a gap", {{10, 10, 50, 20}}, {10, 120, 50, 130}, {{10, 10, 50, 130}}, true},
      {"same rows merge across a gap", {{10, 10, 50, 20}}, {300, 10, 310, 20}, {{10, 10, 310, 20}}, true},
      {"inside a stored one changes nothing", {{10, 10, 50, 50}}, {20, 20, 30, 30}, {{10, 10, 50, 50}}, false},
      {"the same one again changes nothing", {{10, 10, 50, 50}}, {10, 10, 50, 50}, {{10, 10, 50, 50}}, false},
      {"covering replaces the first covered only",
       {{10, 10, 20, 20}, {30, 30, 40, 40}},
       {0, 0, 50, 50},
       {{0, 0, 50, 50}, {30, 30, 40, 40}},
       true},
      {"overlap without a shared side is appended",
       {{10, 10, 50, 50}},
       {40, 40, 80, 80},
       {{10, 10, 50, 50}, {40, 40, 80, 80}},
       true},
      {"the first match wins",
       {{0, 0, 10, 10}, {20, 20, 30, 30}},
       {0, 20, 10, 30},
       {{0, 0, 10, 30}, {20, 20, 30, 30}},
       true},
  };
  for (const MergeCase& c : cases) {
    DirtyRectList list;
    // The stored rectangles go through Add too, with a view so large that none is clipped. A case
    // that stores two must pick ones that do not merge with each other, or the list starts out
    // different from the table.
    for (const Rect& r : c.stored) list.Add(r, Rect{-10000, -10000, 10000, 10000});
    // Read after the list is filled, so that only the Add under test can move the counter.
    const uint64_t before = list.Changes();
    list.Add(c.add, view);
    EXPECT_EQ(list.Rects(), c.expected) << c.name;
    EXPECT_EQ(list.Changes() != before, c.changed) << c.name;
  }
  // Emptied, the list has changed; emptied again, it has not.
  DirtyRectList list;
  list.Add(Rect{1, 1, 2, 2}, view);
  const uint64_t full = list.Changes();
  list.Clear();
  EXPECT_NE(list.Changes(), full);
  const uint64_t empty = list.Changes();
  list.Clear();
  EXPECT_EQ(list.Changes(), empty);
}

// The right and bottom edges lie outside a rectangle, so x = 10 is not in 0 to 10 while y = 9 is.
// Rectangles that only touch intersect in the default Rect, not in {10, 0, 10, 10}, and an empty
// operand leaves a union unchanged. TruncToInt cuts toward zero and stops at the int limits, while
// RoundAway moves halves away from zero.
TEST(RenderGeometry, RectOperationsHaveTheWindowsMeaning) {
  EXPECT_TRUE(IsRectEmpty(Rect{5, 5, 5, 10}));
  EXPECT_EQ(IntersectRect(Rect{0, 0, 10, 10}, Rect{10, 0, 20, 10}), (Rect{}));
  EXPECT_EQ(UnionRect(Rect{}, Rect{1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
  EXPECT_TRUE(PtInRect(Rect{0, 0, 10, 10}, 0, 9));
  EXPECT_FALSE(PtInRect(Rect{0, 0, 10, 10}, 10, 5));
  EXPECT_EQ(TruncToInt(-2.7), -2);
  EXPECT_EQ(TruncToInt(1e12), INT32_MAX);
  EXPECT_EQ(RoundAway(-2.5), -3);
  EXPECT_EQ(RoundAway(2.5), 3);
}

// Without an angle the left edge is cut to an int and the right edge lies a full side further: for
// side 21, 50 - 10.5 = 39.5 gives 39, and 39 + 21 = 60. With an angle the bounds use half the
// diagonal, 14.14 for a 20 x 20 box, so 35.86 and 64.14 become 35 and 64. A side of zero gives an
// empty rectangle at the centre.
TEST(RenderGeometry, RotatedBounds) {
  EXPECT_EQ(RotatedBounds(Box(50, 50, 20, 20)), (Rect{40, 40, 60, 60}));
  EXPECT_EQ(RotatedBounds(Box(50, 50, 21, 21)), (Rect{39, 39, 60, 60}));
  EXPECT_EQ(RotatedBounds(Box(50.7, 50, 10, 4)), (Rect{45, 48, 55, 52}));
  EXPECT_EQ(RotatedBounds(Box(50, 50, 20, 20, 45)), (Rect{35, 35, 64, 64}));
  EXPECT_EQ(RotatedBounds(Box(50, 50, 20, 20, 10)), (Rect{35, 35, 64, 64}));  // whatever the angle
  EXPECT_EQ(RotatedBounds(Box(50, 50, 0, 20, 45)), (Rect{50, 50, 50, 50}));
  // A side past the largest int (chat markup can ask for one) is clamped, not overflowed.
  EXPECT_EQ(RotatedBounds(Box(0, 0, 3e9, 3e9)), (Rect{-1073741824, -1073741824, 1926258176, 1926258176}));
}

// The last argument picks the sense of the turn: at 90 degrees (10, 0) goes to y = -10 with 1 and
// to y = 10 with 0. At 45 degrees both coordinates have the size 7.07, which comes back as 7.
TEST(RenderGeometry, RotatePointAndGeometryCompare) {
  EXPECT_EQ(RotatePoint(10, 0, 0, 0, 90, 1).x, 0);
  EXPECT_EQ(RotatePoint(10, 0, 0, 0, 90, 1).y, -10);
  EXPECT_EQ(RotatePoint(10, 0, 0, 0, 90, 0).y, 10);
  EXPECT_EQ(RotatePoint(10, 0, 0, 0, 45, 1).x, 7);
  EXPECT_EQ(RotatePoint(10, 0, 0, 0, 45, 1).y, -7);
  EXPECT_EQ(RotatePoint(3, 4, 0, 0, 0, 1).x, 3);

  // Depth, alpha, flags and visibility may differ without changing the geometry, but a different
  // angle must be noticed.
  ObjectTransform a = Box(1, 2, 3, 4, 5), b = a;
  b.z = 9;
  b.alpha = 0.5;
  b.flags = 0x1000;
  b.shown = 1;
  EXPECT_TRUE(SameGeometry(a, b));
  b.angle = 6;
  EXPECT_FALSE(SameGeometry(a, b));
}

struct IntersectCase {
  const char* name;
  Rect rect;
  double angle;
  bool expected;
};

// Without an angle, touching edges do not intersect; with one they do, even at 360 degrees. The
// shape tested is then the 35..64 bounding square, itself turned by the angle. At 45 degrees its
// upper tip is near y = 29, so {48, 27, 52, 31} hits it, although the object's own corner only
// reaches about 35.86.
TEST(RenderGeometry, RotatedRectIntersects) {
  // A 20 x 20 object at (50, 50); turned, its bounding square is 35..64.
  const IntersectCase cases[] = {
      {"unrotated overlap", {55, 55, 70, 70}, 0, true},
      {"unrotated touching is apart", {60, 40, 70, 60}, 0, false},
      {"turned, touching a side", {64, 40, 70, 50}, 360, true},
      {"turned, touching a corner", {64, 64, 70, 70}, 360, true},
      {"turned, one pixel apart", {65, 40, 70, 50}, 360, false},
      {"turned 45, the square's tip", {48, 27, 52, 31}, 45, true},
      {"turned 45, centre inside", {48, 48, 52, 52}, 45, true},
      {"turned 45, containing the object", {0, 0, 200, 200}, 45, true},
      {"turned 45, inside the square off centre", {55, 55, 58, 58}, 45, true},
      {"turned 45, far away", {100, 100, 110, 110}, 45, false},
  };
  for (const IntersectCase& c : cases) {
    EXPECT_EQ(RotatedRectIntersects(c.rect, Box(50, 50, 20, 20, c.angle)), c.expected) << c.name;
  }
}

// With o as the common origin, the cross product of x and y is 1 * 1 - 0 * 0 = 1, and swapping
// them flips the sign. Perpendicular vectors have a zero dot product. A value as small as 5e-8
// must count as zero.
TEST(RenderGeometry, CrossAndDotSigns) {
  PointF o{0, 0}, x{1, 0}, y{0, 1};
  EXPECT_EQ(SignWithTolerance(CrossProduct(o, x, y)), 1);
  EXPECT_EQ(SignWithTolerance(CrossProduct(o, y, x)), -1);
  EXPECT_EQ(SignWithTolerance(DotProduct(o, x, y)), 0);
  EXPECT_EQ(SignWithTolerance(5e-8), 0);
}

}  // namespace
