#pragma once
// A left-button drag as a hand makes it: onto the point, down, `steps` even
// moves to (x + dx, y + dy), up there; each event delivered before the next.
#include "engine/core/input/input_module.h"

template <class Deliver>
void DragPointer(InputModule* input, int x, int y, int dx, int dy, int steps, Deliver deliver) {
  input->OnMouseMove(x, y);
  deliver();
  input->OnLButtonDown(x, y);
  deliver();
  for (int step = 1; step <= steps; ++step) {
    input->OnMouseMove(x + dx * step / steps, y + dy * step / steps);
    deliver();
  }
  input->OnLButtonUp(x + dx, y + dy);
  deliver();
}
