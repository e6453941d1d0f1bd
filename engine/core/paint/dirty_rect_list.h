#pragma once
// The areas of the scene to redraw at the next render pass. Rectangles that
// share their columns or rows, or that hold one another, are merged as they
// come; a merged one is not compared again, so the list may overlap.
#include <vector>

#include "engine/core/util/make_rect.h"

class DirtyRectList {
 public:
  // Adds the part of `rect` inside `view` (scene coordinates).
  void Add(const Rect& rect, const Rect& view);
  void Clear() { rects_.clear(); }
  bool Empty() const { return rects_.empty(); }
  const std::vector<Rect>& Rects() const { return rects_; }

 private:
  std::vector<Rect> rects_;
};
