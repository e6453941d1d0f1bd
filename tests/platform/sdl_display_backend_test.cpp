#include "platform/display/sdl_display_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/display/display_service.h"
#include "platform/display/screen_surface.h"
#include "platform/messages/window.h"
#include "file_text.h"
#include "pump_until.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "tests/platform/child_process.h"
#include "tests/platform/private_x_server.h"

namespace plat {
namespace {

using qp_test::Read;

class SizeWindow : public Window {
 public:
  ~SizeWindow() override { Destroy(); }
  bool heard = false;
  LPARAM want = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZE && wParam == SIZE_RESTORED && lParam == want) heard = true;
    return Window::WindowProc(message, wParam, lParam);
  }
};

// On a real X server the display thread sleeps on the connection: once the
// window has settled no pump timer runs faster than a second, and what
// another X client does to the window still comes back at once.
TEST(SdlOwnFrame, EachEdgeAndCornerResizesFromItsOwnSide) {
  // A 200 x 100 window; the band that resizes is five pixels deep.
  const struct {
    int x, y;
    int hit;
  } cases[] = {
      {100, 50, SDL_HITTEST_NORMAL},           {5, 5, SDL_HITTEST_NORMAL},
      {194, 94, SDL_HITTEST_NORMAL},           {0, 50, SDL_HITTEST_RESIZE_LEFT},
      {4, 50, SDL_HITTEST_RESIZE_LEFT},        {199, 50, SDL_HITTEST_RESIZE_RIGHT},
      {195, 50, SDL_HITTEST_RESIZE_RIGHT},     {100, 0, SDL_HITTEST_RESIZE_TOP},
      {100, 99, SDL_HITTEST_RESIZE_BOTTOM},    {0, 0, SDL_HITTEST_RESIZE_TOPLEFT},
      {199, 0, SDL_HITTEST_RESIZE_TOPRIGHT},   {0, 99, SDL_HITTEST_RESIZE_BOTTOMLEFT},
      {199, 99, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
  };
  for (const auto& c : cases) EXPECT_EQ(OwnFrameHit(c.x, c.y, 200, 100), c.hit) << c.x << "," << c.y;
}

TEST(SdlDisplayOnX, AnIdleDisplayThreadWakesForTheConnection) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempDir tmp;
  PrivateXServer xvfb(tmp.File("xvfb.txt"), "800x600x24");
  const std::string display = xvfb.display();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  ScopedEnv on_x("DISPLAY", display), driver("SDL_VIDEODRIVER", "x11");

  DisplayService service(MakeDisplayBackend("sdl"));
  ASSERT_TRUE(service.Open());
  SetDisplayService(&service);
  auto& backend = static_cast<SdlDisplayBackend&>(service.backend());
  std::thread ui([&] {
    struct StopAtEnd {
      DisplayService& service;
      ~StopAtEnd() { service.Stop(); }
    } stop{service};
    SizeWindow w;
    ASSERT_TRUE(w.CreateMessageOnly());
    ASSERT_TRUE(CreateScreenSurface(w.handle(), 200, 100));
    auto period = [&] {
      std::uint32_t ms = 0;
      service.Call([&](DisplayBackend&) { ms = backend.PumpPeriodMs(); });
      return ms;
    };
    EXPECT_TRUE(qp_test::WaitUntil([&] { return period() >= 1000; }, qp_test::milliseconds(10000)))
        << "the pump still runs every " << period() << " ms";
    // Another client resizes the window: its event wakes the sleeping thread.
    const std::string ids = tmp.File("ids.txt");
    {
      ChildProcess search({"/usr/bin/xdotool", "search", "--sync", "--pid", std::to_string(getpid())},
                          {"DISPLAY=" + display}, ids);
      search.Wait(std::chrono::seconds(20));
    }
    const std::string id = Read(ids).substr(0, Read(ids).find('\n'));
    ASSERT_FALSE(id.empty());
    w.want = SizeLParam(300, 150);
    ChildProcess resize({"/usr/bin/xdotool", "windowsize", id, "300", "150"}, {"DISPLAY=" + display},
                        tmp.File("resize.txt"));
    resize.Wait(std::chrono::seconds(20));
    // Shorter than the slow pump: only the connection can bring it this soon.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (!w.heard && std::chrono::steady_clock::now() < until) {
      Msg m;
      while (PeekMessage(m, PeekMode::kRemove)) DispatchMessage(m);
      WaitMessage(20);
    }
    EXPECT_TRUE(w.heard) << "the resize did not come back";
    DestroyScreenSurface(w.handle());
  });
  service.Serve();
  ui.join();
  SetDisplayService(nullptr);
}

}  // namespace
}  // namespace plat
