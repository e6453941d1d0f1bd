/*
 * Clips a rectangle to the view, then merges it into the first stored one that fits, else appends
 * it.
 */
#include "engine/core/paint/dirty_rect_list.h"

#include "engine/core/blit/render_geometry.h"

void DirtyRectList::Add(const Rect& rect, const Rect& view) {
  Rect c = IntersectRect(rect, view);
  if (IsRectEmpty(c)) return;
  for (Rect& s : rects_) {
    Rect u = UnionRect(c, s);
    if (u == c) {
      if (!(s == c)) {
        s = c;
        ++changes_;
      }
      return;
    }
    if (u == s) return;
    // The two need not touch: with equal columns, rows 0-5 and 20-25 become 0-25, gap included.
    if ((c.left == s.left && c.right == s.right) || (c.top == s.top && c.bottom == s.bottom)) {
      s = u;
      ++changes_;
      return;
    }
  }
  rects_.push_back(c);
  ++changes_;
}
