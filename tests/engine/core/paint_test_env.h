#pragma once
// A core with ResourceModule and a GdiPaintModule whose window is a block of
// memory of a chosen depth, on the test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/modules/game_core.h"
#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/core/resources/resource_module.h"
#include "engine/core/paint/window_presenter.h"
#include "tests/engine/core/engine_test_env.h"

// Records paint requests and keeps what was presented, as a window would.
class FakePresenter : public WindowPresenter {
 public:
  explicit FakePresenter(int depth = 32) : depth(depth) {}
  int GetDepth() override { return depth; }
  void RequestPaint(plat::HWND window) override { paints.push_back(window); }
  bool Present(plat::HWND window, const uint32_t* pixels, int width, int height, const Rect* rects,
               size_t count) override {
    if (surface.size() != size_t(width) * height) surface.assign(size_t(width) * height, 0);
    surface_width = width;
    presents.push_back({window, std::vector<Rect>(rects, rects + count)});
    for (size_t i = 0; i < count; ++i)
      for (int y = rects[i].top; y < rects[i].bottom; ++y)
        std::memcpy(&surface[size_t(y) * width + rects[i].left], &pixels[size_t(y) * width + rects[i].left],
                    size_t(rects[i].right - rects[i].left) * 4);
    return true;
  }
  uint32_t At(int x, int y) const { return surface[size_t(y) * surface_width + x]; }

  struct Shown {
    plat::HWND window;
    std::vector<Rect> rects;
  };
  int depth;
  std::vector<plat::HWND> paints;
  std::vector<Shown> presents;
  std::vector<uint32_t> surface;
  int surface_width = 0;
};

class PaintTest : public EngineTestEnv {
 protected:
  void SetUp() override {
    EngineTestEnv::SetUp();
    resources_ = new ResourceModule;
    ASSERT_EQ(core_.LoadModule(resources_, 1, 1), QUILLMOSS_RETURN_OK);
  }

  GdiPaintModule* LoadPainter(int depth = 32, int width = 0, int height = 0) {
    auto presenter = std::make_unique<FakePresenter>(depth);
    presenter_ = presenter.get();
    painter_ = new GdiPaintModule(std::move(presenter));
    EXPECT_EQ(core_.LoadModule(painter_, 1, 1), QUILLMOSS_RETURN_OK);
    if (width) painter_->SetScreenSize(width, height);
    return painter_;
  }

  // The painter's last tick becomes `now` (it runs once).
  void TickPainter(uint32_t now) { core_.RunModule(painter_, now); }

  void Register(const std::string& name, const std::vector<uint8_t>& bytes) {
    resources_->RegisterMemory(name, bytes);
  }

  GameCore core_;
  ResourceModule* resources_ = nullptr;  // owned by the core
  GdiPaintModule* painter_ = nullptr;
  FakePresenter* presenter_ = nullptr;  // owned by the painter
};
