#pragma once
// Where the painter's finished frames go. The painter keeps the window's
// bitmap as a 32-bit B, G, R, A surface; a presenter says how deep the
// window's pixels are, asks the window for a paint when part of it became
// invalid, and copies rectangles of the surface onto the window.
#include <cstddef>
#include <cstdint>

#include "engine/core/util/make_rect.h"
#include "platform/messages/win_messages.h"

class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;
  // Bits per pixel of the window (the display depth).
  virtual int GetDepth() = 0;
  // Part of `window` changed: the window should get a WM_PAINT, whose
  // handler sends the painter message 1034.
  virtual void RequestPaint(plat::HWND window) = 0;
  // Copies `rects` (already inside the surface) of the `width` x `height`
  // surface to the same places of `window`.
  virtual bool Present(plat::HWND window, const uint32_t* pixels, int width, int height, const Rect* rects,
                       size_t count) = 0;
};
