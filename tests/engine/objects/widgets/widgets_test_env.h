#pragma once
// The widget fixture with a resource module and a painter drawing into
// memory over an 800 x 600 screen, so widgets can take their images from
// resources by name and be placed against the screen's edges.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/resources/pps_picture.h"
#include "engine/core/resources/resource_module.h"
#include "tests/engine/core/paint_test_env.h"
#include "tests/engine/objects/widget_test_env.h"

class WidgetsTest : public WidgetTest {
 protected:
  static constexpr int kScreenW = 800, kScreenH = 600;

  void SetUp() override {
    WidgetTest::SetUp();
    resources_ = new ResourceModule;
    ASSERT_EQ(core_->LoadModule(resources_, 1, 1), QUILLMOSS_RETURN_OK);
    painter_ = new GdiPaintModule(std::make_unique<FakePresenter>(32));
    ASSERT_EQ(core_->LoadModule(painter_, 1, 1), QUILLMOSS_RETURN_OK);
    painter_->SetScreenSize(kScreenW, kScreenH);
  }

  // Registers `name` as a pps picture of frames w x h stacked, frame n
  // filled with argb[n] (0xAARRGGBB); its first `marks` columns of each
  // frame are transparent when given.
  void AddStrip(const std::string& name, int w, int h, const std::vector<uint32_t>& argb, int clear_columns = 0) {
    std::vector<uint32_t> pixels;
    for (uint32_t colour : argb) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(x < clear_columns ? 0u : colour);
    }
    ImageData image;
    image.width = uint16_t(w);
    image.height = uint16_t(h);
    image.frame_count = uint16_t(argb.size());
    image.flags = IMAGE_ALPHA;
    image.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    image.byte_size = uint32_t(pixels.size() * 4);
    std::vector<uint8_t> bytes = PpsPicture::Encode(image, nullptr, PPS_MODE_SMALLER);
    ASSERT_FALSE(bytes.empty());
    resources_->RegisterMemory(name + ".pps", std::move(bytes));
  }

  ResourceModule* resources_ = nullptr;  // owned by the core
  GdiPaintModule* painter_ = nullptr;
};
