// The host window on SDL's offscreen driver: the window opens, the engine
// ticks and draws, and input pushed into SDL's queue (presses and wheel
// turns) reaches the object under the pointer through its routes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "process_scopes.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/paint/paint_module.h"
#include "engine/core/modules/quill_moss_wnd.h"
#include "engine/objects/game_object.h"
#include "engine/objects/game_object_factory.h"
#include "platform/messages/application.h"
#include "platform/files/files.h"
#include "platform/messages/message_queue.h"
#include "platform/display/screen_surface.h"
#include "platform/input/sdl_input_router.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

// Notes every event code before the base class handles it, so the test sees an event whatever the
// base class does with it.
class ClickTarget : public GameObject {
 public:
  int OnEvent(const EngineEvent* e) override {
    codes.push_back(e->code);
    return GameObject::OnEvent(e);
  }
  std::vector<uint32_t> codes;
};

class SmokeApp : public plat::Application {
 public:
  bool InitInstance() override {
    window_ = std::make_unique<CQuillMossWnd>();
    if (!window_->Create("smoke", 0, 0, plat::RECT{0, 0, 320, 240}, 0)) return false;
    window_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    // The engine has to start before the modules are looked up, since starting it is what loads
    // them.
    window_->StartEngine(new GameObject);
    auto* painter = dynamic_cast<PaintModule*>(window_->GetCore().FindModule(kPaintModuleId));
    auto* objects = dynamic_cast<ObjectModule*>(window_->GetCore().FindModule(kObjectModuleId));
    if (!painter || !objects) return false;
    // The fill colour has red in its low byte, while the surface read back in Step has red in the
    // third byte, so the same red is compared there as 0xFF0000.
    painter->FillBackground(0x0000FF);  // red
    target_ = new ClickTarget;
    target_->MoveTo(100, 100);
    target_->Resize(40, 40);
    target_->Show();
    objects->AddObject(target_, nullptr);
    target_->RouteToSelf(EVENT_LBUTTON_CLICK);
    target_->RouteToSelf(EVENT_WHEEL_UP);
    target_->RouteToSelf(EVENT_WHEEL_DOWN);
    objects->RedrawAll();
    plat::SetTimer(0, 0, 20, [this](plat::HWND, plat::UINT, uintptr_t, uint32_t) { Step(); });
    return true;
  }
  int ExitInstance() override {
    // The window goes before the application object does; target_ must not be used after this.
    window_.reset();
    return result_;
  }

  int ticks_seen = 0;
  bool clicked = false;
  bool wheeled_down = false, wheeled_up = false;
  uint32_t pixel = 0;

 private:
  void Step() {
    ++step_;
    plat::HWND hwnd = window_->handle();
    using In = plat::InjectedInput;
    // One input per 20 ms step gives the engine time to handle each before the next. The release
    // is one pixel from the press and still inside the 40 x 40 target at (100, 100).
    if (step_ == 3) plat::InjectInput(hwnd, In{In::kMove, 100, 100});
    if (step_ == 4) plat::InjectInput(hwnd, In{In::kLeftDown, 100, 100});
    if (step_ == 5) plat::InjectInput(hwnd, In{In::kLeftUp, 101, 100});
    // The wheel over the object, which holds no focus.
    if (step_ == 6) plat::InjectInput(hwnd, In{In::kWheel, 101, 100, -1});
    if (step_ == 7) plat::InjectInput(hwnd, In{In::kWheel, 101, 100, 1});
    // The whole list is scanned again at each step; the flags only ever turn true, so repeats do
    // no harm.
    for (uint32_t c : target_->codes) {
      clicked |= c == EVENT_LBUTTON_CLICK;
      wheeled_down |= c == EVENT_WHEEL_DOWN;
      wheeled_up |= c == EVENT_WHEEL_UP;
    }
    plat::MemorySurface surface;
    // The width check makes the index 10 * 320 + 10 valid. Point (10, 10) lies outside the target
    // and so shows the bare background.
    if (plat::ReadScreenSurface(hwnd, surface) && surface.width == 320 && !surface.pixels.empty())
      pixel = surface.pixels[size_t(10) * 320 + 10];
    if (clicked && wheeled_down && wheeled_up && (pixel & 0xFFFFFF) == 0xFF0000) Finish(0);
    if (step_ > 250) Finish(2);  // 5 s
  }
  void Finish(int code) {
    // Success and timeout can both be reached in one step, and the first result must stand.
    if (done_) return;
    done_ = true;
    result_ = code;
    plat::PostQuitMessage(code);
  }

  std::unique_ptr<CQuillMossWnd> window_;
  ClickTarget* target_ = nullptr;
  int step_ = 0;
  // Stays 1 if the loop ends without Finish; 0 means all was seen and 2 means time ran out.
  int result_ = 1;
  bool done_ = false;
};

TEST(HostWindowSmoke, OpensTicksDrawsAndTakesInjectedInput) {
  // A driver already set in the environment is kept, otherwise offscreen is used. This must be in
  // place before the window is created.
  ScopedEnv driver("SDL_VIDEODRIVER", EnvOr("SDL_VIDEODRIVER", "offscreen"));
  std::optional<ScopedEnv> display(std::in_place, "QP_DISPLAY", "sdl");
  TempDir dir;
  qp_test::ProgramFolderScope folder(dir.path());
  int code = 0;
  bool clicked = false, wheeled_down = false, wheeled_up = false;
  uint32_t pixel = 0;
  {
    SmokeApp app;
    // The application is not passed in, so it has to be constructed before this call. Its results
    // are copied out before the block destroys it.
    code = plat::RunApplication(0, nullptr);
    clicked = app.clicked;
    wheeled_down = app.wheeled_down;
    wheeled_up = app.wheeled_up;
    pixel = app.pixel;
  }
  display.reset();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(wheeled_down);
  EXPECT_TRUE(wheeled_up);
  EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u) << std::hex << pixel;
  EXPECT_EQ(code, 0);
}

}  // namespace
