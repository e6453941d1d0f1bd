/*
 * Stores a rectangle and lays out again, even for null.
 */
#include "engine/objects/board.h"

void Board::SetRect(const Rect* rect) {
  if (rect) rect_ = *rect;
  OnLayout();
}

Rect* Board::GetRect(Rect* out) const {
  if (out) *out = rect_;
  return out;
}
