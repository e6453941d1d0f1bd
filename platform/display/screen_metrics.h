#pragma once
// The size of the user's screen in pixels, as the system-metrics call gave it.
// With real windows it is the desktop's; with memory surfaces, and when the
// display cannot say, it is $QP_SCREEN_SIZE ("1024x768") or 1280 x 1024.

namespace plat {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

ScreenSize GetScreenSize();

}  // namespace plat
