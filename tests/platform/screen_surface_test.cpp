/*
 * Drives the screen surface calls from a UI thread while the main thread serves the display, on
 * the null backend, SDL's or both. RunOnUiThread opens a display service, registers it for the
 * whole process, runs the scenario and takes the service away again, so each test starts without
 * one. Effects are checked by reading back pixels, rectangles and states, and by the WM_SIZE
 * messages a SizeWindow has recorded. Code that needs the backend or SDL itself goes through the
 * service's Call, which runs it on the display thread.
 */
#include "platform/display/screen_surface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/display/display_service.h"
#include "platform/display/null_display_backend.h"
#include "platform/input/cursor_clip.h"
#include "platform/input/window_input.h"
#include "platform/messages/window.h"
#include "scoped_env.h"

namespace plat {
namespace {

// Keeps every WM_SIZE it is sent, in order, and then lets the base class handle it. The list is
// never cleared, so HearsSize also finds a message that came before it was called.
class SizeWindow : public Window {
 public:
  struct Seen {
    WPARAM kind;
    LPARAM size;
  };
  // Destroyed here and not left to the base class: once this body has ended, `sizes` is gone and
  // virtual calls no longer reach this class.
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
    // Looked at after the queue is emptied and before the deadline, so a message that came in the
    // last round still counts.
    for (const auto& s : w.sizes)
      if (s.kind == kind && s.size == size) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    WaitMessage(20);
  }
}

// Drops the top byte, so that comparisons do not depend on what a backend keeps there.
std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFF; }

// The display service on this (the main) thread, `scenario` on a UI thread.
void RunOnUiThread(const char* backend, const std::function<void()>& scenario) {
  // An ASSERT that fails inside `scenario` returns from the scenario alone, so Stop still runs and
  // Serve below still comes back.
  DisplayService display(MakeDisplayBackend(backend));
  ASSERT_TRUE(display.Open()) << backend;
  SetDisplayService(&display);
  std::thread ui([&] {
    scenario();
    display.Stop();
  });
  // Blocks the main thread until the UI thread calls Stop.
  display.Serve();
  ui.join();
  // `display` is a local of this function; the registered pointer must not outlive it.
  SetDisplayService(nullptr);
}

// The parameter is the backend's name, as MakeDisplayBackend takes it; each TEST_P here runs once
// for each name.
class ScreenSurface : public testing::TestWithParam<const char*> {};

TEST_P(ScreenSurface, PresentsDirtyRectanglesAndFollowsStateAndSize) {
  ScopedEnv driver("SDL_VIDEODRIVER", EnvOr("SDL_VIDEODRIVER", "offscreen"));  // ctest sets it too; this is for runs by hand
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
    // Each pixel has a colour of its own, so a shifted copy shows: (7,5) is red 7*16 = 0x70, green
    // 5*32 = 0xA0, blue 0x40. The constant blue keeps every pixel different from the black of an
    // untouched surface.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) frame[y * 8 + x] = 0xFF000000u | std::uint32_t(x * 16) << 16 | std::uint32_t(y * 32) << 8 | 0x40;
    // Right and bottom are exclusive: the first rectangle covers x 1 to 3 and y 1 to 2; the
    // second, cut to 8 x 6, leaves x 6 to 7 and y 4 to 5.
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
    // The window itself lives on after this, but its surface is gone: reading and presenting fail,
    // and the show state is empty, not kNormal.
    DestroyScreenSurface(hwnd);
    EXPECT_FALSE(ReadScreenSurface(hwnd, s));
    EXPECT_FALSE(PresentToScreen(hwnd, big.data(), 12, 10, all, 1));
    EXPECT_EQ(GetScreenShowState(hwnd), std::nullopt);
  });
}

TEST_P(ScreenSurface, MovedWindowsKeepTheirTitleBarOnTheDisplay) {
  ScopedEnv driver("SDL_VIDEODRIVER", EnvOr("SDL_VIDEODRIVER", "offscreen"));
  RunOnUiThread(GetParam(), [] {
    SizeWindow w;
    ASSERT_TRUE(w.CreateMessageOnly());
    const HWND hwnd = w.handle();
    SurfaceOptions options;
    options.own_frame = true;
    // With this set, `x` and `y` give the window's place on the display, as the first rectangle
    // read back shows.
    options.placed = true;
    options.x = 30;
    options.y = 20;
    ASSERT_TRUE(CreateScreenSurface(hwnd, 200, 100, options));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 20);
    ASSERT_TRUE(MoveScreenSurface(hwnd, 300, 200));
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 200);
    // Dragged far off the top-left: a strip of the title bar stays on the display.
    ASSERT_TRUE(MoveScreenSurface(hwnd, -5000, -5000));
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    // The window is 200 wide, so its right edge ends at kKeepVisibleWidth. The top stops at 0
    // because the title bar is the window's uppermost part.
    EXPECT_EQ(r.left, kKeepVisibleWidth - 200);
    EXPECT_EQ(r.top, 0);
    const std::vector<std::uint32_t> icon(16 * 16, 0xFF2080C0u);
    EXPECT_TRUE(SetScreenIcon(hwnd, icon.data(), 16, 16));
    EXPECT_FALSE(SetScreenIcon(hwnd, icon.data(), 0, 16));
    DestroyScreenSurface(hwnd);
    EXPECT_FALSE(MoveScreenSurface(hwnd, 0, 0));
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, ScreenSurface, testing::Values("null", "sdl"));

// The engine asks for the window's rectangle every tenth of a second and for
// its show state before each frame: the answers come from what the display
// thread last saw, without waking it, and follow each change made through it.
TEST(SdlScreenSurface, TheWindowsRectangleAndStateAreAnsweredWhileTheDisplayThreadIsBusy) {
  ScopedEnv driver("SDL_VIDEODRIVER", EnvOr("SDL_VIDEODRIVER", "offscreen"));
  RunOnUiThread("sdl", [] {
    SizeWindow w;
    ASSERT_TRUE(w.CreateMessageOnly());
    const HWND hwnd = w.handle();
    SurfaceOptions options;
    options.placed = true;
    options.x = 40;
    options.y = 30;
    ASSERT_TRUE(CreateScreenSurface(hwnd, 200, 100, options));
    // Moved after creation, so that an answer still holding the first place (40, 30) would fail
    // below.
    ASSERT_TRUE(MoveScreenSurface(hwnd, 60, 50));
    std::mutex mu;
    std::condition_variable cv;
    // All three are guarded by `mu`.
    bool held = false, answered = false, gave_up = false;
    // Another thread's call holds the display thread until the rectangle came, at most 10 s.
    std::thread busy([&] {
      RunOnDisplayThread([&] {
        std::unique_lock<std::mutex> lock(mu);
        held = true;
        cv.notify_all();
        // Waiting releases `mu`, so the UI thread can take it. The result is the value of
        // `answered`; false after ten seconds means that no answer came.
        gave_up = !cv.wait_for(lock, std::chrono::seconds(10), [&] { return answered; });
      });
    });
    {
      std::unique_lock<std::mutex> lock(mu);
      // Goes on only when the display thread is inside the call, so the two questions below are
      // really asked while it is busy.
      cv.wait(lock, [&] { return held; });
    }
    RECT r{};
    // Asked without holding `mu`. A question that had to go through the display thread would wait
    // until that thread gave up, and `in_time` would be false.
    const bool got = GetWindowRect(hwnd, &r);
    const std::optional<ShowState> state = GetScreenShowState(hwnd);
    bool in_time = false;
    {
      std::lock_guard<std::mutex> lock(mu);
      // Read under the same lock that sets `answered`, so it tells for certain whether the ten
      // seconds ran out first.
      in_time = !gave_up;
      answered = true;
    }
    cv.notify_all();
    // Joined before any ASSERT below can return: destroying a thread that is still joinable ends
    // the process.
    busy.join();
    EXPECT_TRUE(got);
    EXPECT_TRUE(in_time) << "the rectangle waited for the display thread";
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(state, ShowState::kNormal);
    ASSERT_TRUE(SetScreenShowState(hwnd, ShowState::kMinimized));
    EXPECT_EQ(GetScreenShowState(hwnd), ShowState::kMinimized);
    DestroyScreenSurface(hwnd);
    EXPECT_FALSE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(GetScreenShowState(hwnd), std::nullopt);
  });
}

TEST(ScreenSurfaceOptions, TheNullDisplayKeepsTheWindowsStandingAndIcon) {
  RunOnUiThread("null", [] {
    SizeWindow main, tip;
    ASSERT_TRUE(main.CreateMessageOnly());
    ASSERT_TRUE(tip.CreateMessageOnly());
    SurfaceOptions own;
    own.own_frame = true;
    ASSERT_TRUE(CreateScreenSurface(main.handle(), 100, 80, own));
    SurfaceOptions box;
    box.box = true;
    ASSERT_TRUE(CreateScreenSurface(tip.handle(), 40, 20, box));
    ASSERT_TRUE(SetScreenOwner(tip.handle(), main.handle()));
    const std::vector<std::uint32_t> icon(20 * 20, 0xFF112233u);
    ASSERT_TRUE(SetScreenIcon(main.handle(), icon.data(), 20, 20));
    // The cast holds because the service was made with the "null" backend. An ASSERT in here
    // leaves only this lambda.
    GetDisplayService()->Call([&](DisplayBackend& b) {
      auto& null = static_cast<NullDisplayBackend&>(b);
      ASSERT_NE(null.FindOptions(main.handle()), nullptr);
      EXPECT_TRUE(null.FindOptions(main.handle())->own_frame);
      EXPECT_TRUE(null.FindOptions(tip.handle())->box);
      // The owner was given after creation, through SetScreenOwner, and is found in the same
      // options.
      EXPECT_EQ(null.FindOptions(tip.handle())->owner, main.handle());
      ASSERT_NE(null.FindIcon(main.handle()), nullptr);
      EXPECT_EQ(null.FindIcon(main.handle())->pixels, icon);
      // The null backend keeps an icon for the window it was set on; the owned box gets none of
      // its own.
      EXPECT_EQ(null.FindIcon(tip.handle()), nullptr);
    });
  });
}

TEST(ScreenSurfaceOptions, TheTopStripOfAMovedWindowStaysInTheArea) {
  // Plain arithmetic, with no display needed. At x = -790 a window 800 wide has its right edge at
  // 10, so it moves to -700, where the edge is at 100. One 50 wide cannot show 100, so its whole
  // width must fit and x becomes 0.
  const PixelRect area{0, 0, 1280, 1024};
  struct Case {
    int x, y, width;
    int want_x, want_y;
  } cases[] = {
      {100, 100, 800, 100, 100},                   // inside: unchanged
      {-790, 5, 800, -700, 5},                     // all but 10 px off the left: 100 px stay
      {1270, 5, 800, 1280 - kKeepVisibleWidth, 5}, // off the right
      {10, -40, 800, 10, 0},                       // the title bar above the screen
      {10, 1020, 800, 10, 1024 - kKeepVisibleHeight},
      {-500, 0, 50, 0, 0},                         // narrower than the strip: wholly on
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    KeepTopStripVisible(&x, &y, c.width, area);
    EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
  }
}

// SDL's only window of this process (the test makes one).
SDL_Window* OnlySdlWindow() {
  // SDL numbers its windows from 1 and returns null for an id not in use, so the first hit is the
  // window; past 63 the search gives up.
  for (Uint32 id = 1; id < 64; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

TEST(ScreenSurfaceClip, TheCursorIsConfinedWithinTheWindowAndLetGoWhenItLosesTheFocus) {
  ScopedEnv driver("SDL_VIDEODRIVER", EnvOr("SDL_VIDEODRIVER", "offscreen"));
  RunOnUiThread("sdl", [] {
    SizeWindow w;
    ASSERT_TRUE(w.CreateMessageOnly());
    SurfaceOptions options;
    options.placed = true;
    options.x = 50;
    options.y = 40;
    ASSERT_TRUE(CreateScreenSurface(w.handle(), 200, 100, options));
    SDL_Window* window = nullptr;
    // Looked up inside Call because SDL's windows belong to the display thread.
    GetDisplayService()->Call([&](DisplayBackend&) { window = OnlySdlWindow(); });
    ASSERT_NE(window, nullptr);
    // Copies the rectangle while on the display thread, since SDL returns a pointer to its own
    // data. An empty result means that the cursor is not confined.
    auto mouse_rect = [&] {
      std::optional<SDL_Rect> r;
      GetDisplayService()->Call([&](DisplayBackend&) {
        if (const SDL_Rect* m = SDL_GetWindowMouseRect(window)) r = *m;
      });
      return r;
    };
    // The numbers expected below rest on the client area starting at exactly (50, 40).
    POINT origin{};
    ASSERT_TRUE(ClientToScreen(w.handle(), &origin));
    EXPECT_EQ(origin.x, 50);
    EXPECT_EQ(origin.y, 40);
    // The clip is in screen coordinates, SDL's rectangle in the window's: 60 - 50 = 10 and 50 - 40
    // = 10 for the corner, 110 - 60 = 50 wide, 90 - 50 = 40 high.
    const RECT clip{60, 50, 110, 90};
    ASSERT_TRUE(ClipCursor(&clip));
    auto r = mouse_rect();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x, 10);
    EXPECT_EQ(r->y, 10);
    EXPECT_EQ(r->w, 50);
    EXPECT_EQ(r->h, 40);
    RECT now{};
    ASSERT_TRUE(GetClipCursor(&now));
    EXPECT_EQ(now.left, 60);
    EXPECT_EQ(now.bottom, 90);
    // Given back the free clip (larger than the window), the cursor is free.
    const RECT far{-32767, -32767, 32767, 32767};
    ASSERT_TRUE(ClipCursor(&far));
    EXPECT_FALSE(mouse_rect());

    // A drag cut short by another window: the focus goes, the clip with it.
    ASSERT_TRUE(ClipCursor(&clip));
    ASSERT_TRUE(mouse_rect());
    // The loss of focus is made by hand, as no other window is there to take it. SDL copies the
    // event and lets any thread push it; the display thread then handles it.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    lost.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&lost);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The UI thread's messages are handled while it waits, in case letting go of the clip depends
    // on them.
    while (mouse_rect() && std::chrono::steady_clock::now() < until) {
      Msg m;
      while (PeekMessage(m, PeekMode::kRemove)) DispatchMessage(m);
      WaitMessage(10);
    }
    EXPECT_FALSE(mouse_rect());
    ASSERT_TRUE(GetClipCursor(&now));
    // The clip the program reads back is wide open again too, not just SDL's rectangle.
    EXPECT_LT(now.left, -30000);
    DestroyScreenSurface(w.handle());
  });
}

TEST(ScreenSurface, RequestsFailWithoutAService) {
  // Holds only if the tests before this one took their service away, as RunOnUiThread does.
  ASSERT_EQ(GetDisplayService(), nullptr);
  MemorySurface s;
  // 0x10 is a made-up handle: with no service the requests return a failure at once and do not
  // wait for a display thread.
  EXPECT_FALSE(CreateScreenSurface(0x10, 4, 4));
  EXPECT_FALSE(ReadScreenSurface(0x10, s));
  EXPECT_EQ(GetScreenShowState(0x10), std::nullopt);
}

}  // namespace
}  // namespace plat
