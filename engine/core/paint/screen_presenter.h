#pragma once
// The presenter of the running program: windows on screen through the
// display service, which always shows 32-bit pixels.
#include "engine/core/paint/window_presenter.h"

class ScreenPresenter final : public WindowPresenter {
 public:
  int GetDepth() override { return 32; }
  // Posts WM_PAINT to the window's thread.
  void RequestPaint(plat::HWND window) override;
  bool Present(plat::HWND window, const uint32_t* pixels, int width, int height, const Rect* rects,
               size_t count) override;

 private:
  bool shown_ = false;
};
