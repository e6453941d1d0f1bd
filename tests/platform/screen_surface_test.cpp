#include "platform/display/screen_surface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/display_service.h"
#include "platform/messages/window.h"

namespace plat {
namespace {

class SizeWindow : public Window {
 public:
  struct Seen {
    WPARAM kind;
    LPARAM size;
  };
  ~SizeWindow() override { Destroy(); }
  std::vector<Seen> sizes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZE) sizes.push_back({wParam, lParam});
    return Window::WindowProc(message, wParam, lParam);
  }
};

// Handles this thread's messages until `w` has heard WM_SIZE (kind, size), at most two seconds.
bool HearsSize(SizeWindow& w, WPARAM kind, LPARAM size) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    Msg m;
    while (PeekMessage(m, PeekMode::kRemove)) DispatchMessage(m);
    for (const auto& s : w.sizes)
      if (s.kind == kind && s.size == size) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    WaitMessage(20);
  }
}

std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFF; }

// The display service on this (the main) thread, `scenario` on a UI thread.
void RunOnUiThread(const char* backend, const std::function<void()>& scenario) {
  DisplayService display(MakeDisplayBackend(backend));
  ASSERT_TRUE(display.Open()) << backend;
  SetDisplayService(&display);
  std::thread ui([&] {
    scenario();
    display.Stop();
  });
  display.Serve();
  ui.join();
  SetDisplayService(nullptr);
}

class ScreenSurface : public testing::TestWithParam<const char*> {};

TEST_P(ScreenSurface, PresentsDirtyRectanglesAndFollowsStateAndSize) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);  // ctest sets it too; this is for runs by hand
  RunOnUiThread(GetParam(), [] {
    SizeWindow w;
    ASSERT_TRUE(w.CreateMessageOnly());
    const HWND hwnd = w.handle();
    ASSERT_TRUE(CreateScreenSurface(hwnd, 8, 6));
    EXPECT_TRUE(SetScreenTitle(hwnd, "\xBE\xC5\xD1\xBB\xF4\xE1"));  // GBK
    EXPECT_EQ(GetScreenShowState(hwnd), ShowState::kNormal);

    MemorySurface s;
    ASSERT_TRUE(ReadScreenSurface(hwnd, s));
    ASSERT_EQ(s.width, 8);
    ASSERT_EQ(s.height, 6);
    for (std::uint32_t p : s.pixels) ASSERT_EQ(Rgb(p), 0u);

    // Only the dirty rectangles reach the window; the second is cut to the surface.
    std::vector<std::uint32_t> frame(8 * 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) frame[y * 8 + x] = 0xFF000000u | std::uint32_t(x * 16) << 16 | std::uint32_t(y * 32) << 8 | 0x40;
    const PixelRect dirty[] = {{1, 1, 4, 3}, {6, 4, 20, 20}};
    ASSERT_TRUE(PresentToScreen(hwnd, frame.data(), 8, 6, dirty, 2));
    ASSERT_TRUE(ReadScreenSurface(hwnd, s));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        bool inside = (x >= 1 && x < 4 && y >= 1 && y < 3) || (x >= 6 && y >= 4);
        EXPECT_EQ(Rgb(s.pixels[y * 8 + x]), inside ? Rgb(frame[y * 8 + x]) : 0u) << x << "," << y;
      }

    ASSERT_TRUE(SetScreenShowState(hwnd, ShowState::kMinimized));
    EXPECT_EQ(GetScreenShowState(hwnd), ShowState::kMinimized);
    EXPECT_TRUE(HearsSize(w, SIZE_MINIMIZED, 0));
    ASSERT_TRUE(SetScreenShowState(hwnd, ShowState::kNormal));
    EXPECT_EQ(GetScreenShowState(hwnd), ShowState::kNormal);
    EXPECT_TRUE(HearsSize(w, SIZE_RESTORED, SizeLParam(8, 6)));

    ASSERT_TRUE(ResizeScreenSurface(hwnd, 12, 10));
    EXPECT_TRUE(HearsSize(w, SIZE_RESTORED, SizeLParam(12, 10)));
    std::vector<std::uint32_t> big(12 * 10, 0xFF336699u);
    const PixelRect all[] = {{0, 0, 12, 10}};
    ASSERT_TRUE(PresentToScreen(hwnd, big.data(), 12, 10, all, 1));
    ASSERT_TRUE(ReadScreenSurface(hwnd, s));
    ASSERT_EQ(s.width, 12);
    ASSERT_EQ(s.height, 10);
    for (std::uint32_t p : s.pixels) ASSERT_EQ(Rgb(p), 0x336699u);

    EXPECT_FALSE(CreateScreenSurface(hwnd, 0, 10));
    EXPECT_FALSE(ResizeScreenSurface(hwnd, 100000, 10));
    DestroyScreenSurface(hwnd);
    EXPECT_FALSE(ReadScreenSurface(hwnd, s));
    EXPECT_FALSE(PresentToScreen(hwnd, big.data(), 12, 10, all, 1));
    EXPECT_EQ(GetScreenShowState(hwnd), std::nullopt);
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, ScreenSurface, testing::Values("null", "sdl"));

TEST(ScreenSurface, RequestsFailWithoutAService) {
  ASSERT_EQ(GetDisplayService(), nullptr);
  MemorySurface s;
  EXPECT_FALSE(CreateScreenSurface(0x10, 4, 4));
  EXPECT_FALSE(ReadScreenSurface(0x10, s));
  EXPECT_EQ(GetScreenShowState(0x10), std::nullopt);
}

}  // namespace
}  // namespace plat
