#pragma once
// A window in memory for the drawing benches: the rectangles shown are
// copied, as the null display does, so that presenting costs what it would.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/paint/window_presenter.h"

namespace bench {

class MemoryWindow final : public WindowPresenter {
 public:
  int GetDepth() override { return 32; }
  void RequestPaint(plat::HWND) override {}
  bool Present(plat::HWND, const uint32_t* pixels, int width, int height, const Rect* rects, size_t count) override {
    surface_.resize(size_t(width) * height);
    for (size_t i = 0; i < count; ++i)
      for (int y = rects[i].top; y < rects[i].bottom; ++y)
        std::memcpy(&surface_[size_t(y) * width + rects[i].left], &pixels[size_t(y) * width + rects[i].left],
                    size_t(rects[i].right - rects[i].left) * 4);
    return true;
  }
  const std::vector<uint32_t>& surface() const { return surface_; }

 private:
  std::vector<uint32_t> surface_;
};

}  // namespace bench
