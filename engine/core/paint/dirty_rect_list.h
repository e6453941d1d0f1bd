#pragma once
// The areas of the scene to redraw at the next render pass. Rectangles that
// share their columns or rows, or that hold one another, are merged as they
// come; a merged one is not compared again, so the list may overlap.
#include <cstdint>
#include <vector>

#include "engine/core/util/make_rect.h"

class DirtyRectList {
 public:
  // Adds the part of `rect` inside `view` (scene coordinates).
  void Add(const Rect& rect, const Rect& view);
  void Clear() {
    if (rects_.empty()) return;
    rects_.clear();
    ++changes_;
  }
  bool Empty() const { return rects_.empty(); }
  const std::vector<Rect>& Rects() const { return rects_; }
  // Counts the changes to the list; never 0. A rectangle added again, with
  // the same view and this count unchanged since, would change nothing.
  uint64_t Changes() const { return changes_; }

 private:
  std::vector<Rect> rects_;
  uint64_t changes_ = 1;
};
