#pragma once
// The widget fixture with time that moves for the timed actions as well as
// for the engine clock, and a painter that only knows the screen's size.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/paint/paint_module.h"
#include "engine/core/paint/render_list.h"
#include "tests/engine/objects/widget_test_env.h"

// Module 1003 with a screen and nothing behind it.
class ScreenStub : public PaintModule {
 public:
  int Initial() override { return 1; }
  void Release() override {}
  int Run() override { return 1; }
  void SetScreenSize(int32_t width, int32_t height) override {
    width_ = width;
    height_ = height;
  }
  void Render(RenderList* list) override { FreeRenderList(list); }
  void DrawRecord(::DrawRecord*, ImageFrame*) override {}
  bool LoadImage(const NameHashKey&) override { return false; }
  void DrawToBackground(const ImageDesc&, int32_t, int32_t, int32_t, int32_t, double) override {}
  PaintModule* FillBackground(uint32_t) override { return this; }
  void GetTarget(BlitTarget*) override {}
  void CopyImage(ImageData*, const ImageData*) override {}
  void FreeImage(ImageData* record) override { FreeImageData(record); }
};

class ClockedWidgetTest : public WidgetTest {
 protected:
  // The parameters a started engine has: the boards' colours among them.
  void SetUp() override {
    WidgetTest::SetUp();
    core_->SetDefaultParameters();
  }
  // Runs ObjectModule every 11 ms of both clocks for about `ms` milliseconds.
  void Pass(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 11) {
      clock_.Advance(11);
      step_ += 11;
      core_->RunModule(objects_, step_);
    }
  }
  ScreenStub* LoadScreen(int32_t width, int32_t height) {
    auto* screen = new ScreenStub;
    EXPECT_EQ(core_->LoadModule(screen, 1, 1), QUILLMOSS_RETURN_OK);
    screen->SetScreenSize(width, height);
    return screen;
  }
  int Count(uint32_t code) const {
    int n = 0;
    for (const EngineEvent& e : owner_->events) n += e.code == code;
    return n;
  }
};
