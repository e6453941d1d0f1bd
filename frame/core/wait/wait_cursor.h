#pragma once
// The wait cursor for as long as the object lives, as the frame shows it
// around every blocking request; the cursor before it comes back.
#include "platform/input/cursor.h"

class WaitCursor {
 public:
  WaitCursor() : previous_(plat::SetCursor(plat::LoadCursor(plat::SystemCursor::kWait))) {}
  ~WaitCursor() { plat::SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  plat::HCURSOR previous_;
};
