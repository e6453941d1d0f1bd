#include "platform/display/sdl_display_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display_service.h"
#include "platform/display/screen_surface.h"
#include "platform/display/x_display_loss.h"
#include "platform/messages/window.h"
#include "platform/text/text_codec.h"
#include "file_text.h"
#include "pump_until.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "child_process.h"
#include "private_x_server.h"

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

// `body` on a UI thread of its own, with SDL's display on X display
// `display`, while this thread serves the display; the display is stopped
// when `body` ends however it ends.
void OnXDisplay(const std::string& display, const std::function<void(SdlDisplayBackend&)>& body) {
  ScopedEnv on_x("DISPLAY", display), driver("SDL_VIDEODRIVER", "x11");
  DisplayService service(MakeDisplayBackend("sdl"));
  ASSERT_TRUE(service.Open());
  SetDisplayService(&service);
  std::thread ui([&] {
    struct StopAtEnd {
      DisplayService& service;
      ~StopAtEnd() { service.Stop(); }
    } stop{service};
    body(static_cast<SdlDisplayBackend&>(service.backend()));
  });
  service.Serve();
  ui.join();
  SetDisplayService(nullptr);
}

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
  OnXDisplay(display, [&](SdlDisplayBackend& backend) {
    SizeWindow w;
    ASSERT_TRUE(w.CreateMessageOnly());
    ASSERT_TRUE(CreateScreenSurface(w.handle(), 200, 100));
    auto period = [&] {
      std::uint32_t ms = 0;
      GetDisplayService()->Call([&](DisplayBackend&) { ms = backend.PumpPeriodMs(); });
      return ms;
    };
    EXPECT_TRUE(qp_test::WaitUntil([&] { return period() >= 1000; }, qp_test::milliseconds(10000)))
        << "the pump still runs every " << period() << " ms";
    // Another client resizes the window: its event wakes the sleeping thread.
    const std::string ids =
        RunOnDisplay(display, {"/usr/bin/xdotool", "search", "--sync", "--pid", std::to_string(getpid())}, tmp.File("ids.txt"));
    const std::string id = ids.substr(0, ids.find('\n'));
    ASSERT_FALSE(id.empty());
    w.want = SizeLParam(300, 150);
    RunOnDisplay(display, {"/usr/bin/xdotool", "windowsize", id, "300", "150"}, tmp.File("resize.txt"));
    // Shorter than the slow pump: only the connection can bring it this soon.
    qp_test::PumpUntil([&] { return w.heard; }, [](qp_test::milliseconds) {
      Msg m;
      while (PeekMessage(m, PeekMode::kRemove)) DispatchMessage(m);
      WaitMessage(20);
      return true;
    }, qp_test::milliseconds(2500));
    EXPECT_TRUE(w.heard) << "the resize did not come back";
    DestroyScreenSurface(w.handle());
  });
}

// What xprop says of a property of X11 window `id`.
std::string Property(const std::string& display, unsigned long id, const std::string& name, const TempDir& tmp) {
  return RunOnDisplay(display, {"/usr/bin/xprop", "-id", std::to_string(id), "-notype", name}, tmp.File("xprop.txt"))
      .substr(0, 300);
}

// A private X server for a scene in a process of its own, which ends the
// process with 2 when the server does not start.
std::unique_ptr<PrivateXServer> StartXOrEnd(const std::string& dir, const std::string& log) {
  auto xvfb = std::make_unique<PrivateXServer>(dir + log, "800x600x24");
  if (xvfb->display().empty()) {
    std::fprintf(stderr, "Xvfb did not start: %s\n", Read(dir + log).c_str());
    std::_Exit(2);
  }
  return xvfb;
}

// Runs an X-loss scene in a process of its own: the loss is told, and what
// the scene printed last is `tail`.
void ExpectAnXLoss(void (*scene)(const std::string&), const std::string& tail) {
  TempDir tmp;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scene(tmp.File("")), ::testing::ExitedWithCode(1),
              "the connection to the X display :[0-9]+ was lost(.|\n)*" + tail + "\n$");
}

// The X server going away is told once, and the program goes on to end as it
// chooses: Xlib's own handler would exit() from the display thread while the
// UI thread still runs. The dead connection is no longer waited on nor asked
// anything, and the display thread ends the process once the UI's work is
// done (here with 1: no program gave its exit status). SDL stays bound to the
// dead server, so the scene runs in a process of its own.
void LoseTheXServer(const std::string& dir) {
  auto xvfb = StartXOrEnd(dir, "xvfb-lost.txt");
  std::atomic<int> told{0};
  SetDisplayLostAction([&told] { ++told; });
  OnXDisplay(xvfb->display(), [&](SdlDisplayBackend& backend) {
    SizeWindow w;
    if (!w.CreateMessageOnly() || !CreateScreenSurface(w.handle(), 200, 100)) return;
    const bool waited = qp_test::WaitUntil([&] { return backend.WaitsOnConnection(); }, qp_test::milliseconds(5000));
    xvfb.reset();
    const bool heard = qp_test::WaitUntil([&] { return told.load() > 0; }, qp_test::milliseconds(10000));
    const bool let_go = qp_test::WaitUntil([&] { return !backend.WaitsOnConnection(); }, qp_test::milliseconds(5000));
    // What the program does on its way out returns, refused.
    SizeWindow other;
    const bool refused = other.CreateMessageOnly() && !CreateScreenSurface(other.handle(), 100, 100);
    DestroyScreenSurface(w.handle());
    std::fprintf(stderr, "told %d, waited %d, heard %d, let go %d, refused %d\n", told.load(), waited, heard, let_go,
                 refused);
  });
  std::fprintf(stderr, "the display thread came back\n");
  std::_Exit(3);
}

TEST(SdlDisplayOnX, AnXServerThatGoesAwayIsToldOnceAndTheProgramGoesOn) {
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ExpectAnXLoss(LoseTheXServer, "told 1, waited 1, heard 1, let go 1, refused 1");
}

// The loss met inside a call the UI thread waits for (its settings to write,
// its windows to close): the call never returns, so the UI thread is answered
// at once, as refused, and goes on to end as it chooses; without the answer it
// would wait until the hang-up's grace ran out and nothing were written.
void LoseTheXServerInACall(const std::string& dir) {
  auto xvfb = StartXOrEnd(dir, "xvfb-lost-call.txt");
  std::atomic<int> told{0};
  SetDisplayLostAction([&told] { ++told; });
  OnXDisplay(xvfb->display(), [&](SdlDisplayBackend&) {
    SizeWindow w;
    if (!w.CreateMessageOnly() || !CreateScreenSurface(w.handle(), 200, 100)) return;
    // Bounded only so that a call never answered fails instead of hanging.
    std::atomic<bool> answered{false};
    std::thread watchdog([&answered] {
      for (int i = 0; i < 2000 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!answered) {
        std::fprintf(stderr, "the call was never answered\n");
        std::_Exit(4);
      }
    });
    // The server goes while the display thread is inside the call, which then
    // speaks to it.
    const bool ran = GetDisplayService()->Call([&](DisplayBackend&) {
      xvfb.reset();
      SDL_PumpEvents();
    });
    answered = true;
    watchdog.join();
    std::fprintf(stderr, "told %d, call refused %d\n", told.load(), !ran);
    DestroyScreenSurface(w.handle());
  });
  std::_Exit(3);
}

TEST(SdlDisplayOnX, AnXServerLostInsideACallAnswersTheCallAsRefused) {
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ExpectAnXLoss(LoseTheXServerInACall, "told 1, call refused 1");
}

// The program's boxes (the wait tip while it connects, a dialog over the
// main window) are no windows of their own to the desktop, and show the main
// window's icon, not a generic one.
TEST(SdlDisplayOnX, BoxesAreASplashOrADialogWithTheProgramsIcon) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xprop", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or xprop is not installed";
  TempDir tmp;
  PrivateXServer xvfb(tmp.File("xvfb.txt"), "800x600x24");
  const std::string display = xvfb.display();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  OnXDisplay(display, [&](SdlDisplayBackend&) {
    SizeWindow tip, main, dialog;
    ASSERT_TRUE(tip.CreateMessageOnly() && main.CreateMessageOnly() && dialog.CreateMessageOnly());
    SurfaceOptions box;
    box.box = true;
    ASSERT_TRUE(CreateScreenSurface(tip.handle(), 200, 60, box));
    SurfaceOptions own;
    own.own_frame = true;
    ASSERT_TRUE(CreateScreenSurface(main.handle(), 400, 300, own));
    box.owner = main.handle();
    ASSERT_TRUE(CreateScreenSurface(dialog.handle(), 200, 100, box));
    const std::vector<std::uint32_t> icon(16 * 16, 0xFF3060C0u);
    ASSERT_TRUE(SetScreenIcon(main.handle(), icon.data(), 16, 16));
    const unsigned long tip_id = GetScreenX11Window(tip.handle()).value_or(0);
    const unsigned long dialog_id = GetScreenX11Window(dialog.handle()).value_or(0);
    const unsigned long main_id = GetScreenX11Window(main.handle()).value_or(0);
    ASSERT_NE(tip_id, 0u);
    ASSERT_NE(dialog_id, 0u);
    EXPECT_NE(Property(display, tip_id, "_NET_WM_WINDOW_TYPE", tmp).find("_NET_WM_WINDOW_TYPE_SPLASH"), std::string::npos)
        << Property(display, tip_id, "_NET_WM_WINDOW_TYPE", tmp);
    EXPECT_NE(Property(display, dialog_id, "_NET_WM_WINDOW_TYPE", tmp).find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    EXPECT_NE(Property(display, main_id, "_NET_WM_WINDOW_TYPE", tmp).find("_NET_WM_WINDOW_TYPE_NORMAL"),
              std::string::npos);
    // The tip, made before the main window had its icon, has it now too.
    for (unsigned long id : {tip_id, dialog_id}) {
      const std::string shown = Property(display, id, "_NET_WM_ICON", tmp);
      EXPECT_NE(shown.find("Icon (16 x 16)"), std::string::npos) << shown;
    }
    DestroyScreenSurface(dialog.handle());
    DestroyScreenSurface(main.handle());
    DestroyScreenSurface(tip.handle());
  });
}

// The desktop's panels take part of the screen: the usable area is what the
// desktop names (_NET_WORKAREA), and a window made maximised without a
// manager to do it is given that area.
TEST(SdlDisplayOnX, TheUsableAreaIsTheScreenLessThePanels) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xprop", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or xprop is not installed";
  TempDir tmp;
  PrivateXServer xvfb(tmp.File("xvfb.txt"), "800x600x24");
  const std::string display = xvfb.display();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  {
    ChildProcess set({"/usr/bin/xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 24, 800, 550"},
                     {"DISPLAY=" + display}, tmp.File("xprop.txt"));
    ASSERT_TRUE(set.Wait(std::chrono::seconds(20)));
  }
  OnXDisplay(display, [&](SdlDisplayBackend&) {
    const std::optional<PixelRect> area = GetScreenUsableArea(0);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->left, 0);
    EXPECT_EQ(area->top, 24);
    EXPECT_EQ(area->right, 800);
    EXPECT_EQ(area->bottom, 574);
    SizeWindow w;
    ASSERT_TRUE(w.CreateMessageOnly());
    SurfaceOptions own;
    own.own_frame = true;
    ASSERT_TRUE(CreateScreenSurface(w.handle(), 300, 200, own));
    const std::optional<PixelRect> there = GetScreenUsableArea(w.handle());
    ASSERT_TRUE(there);
    EXPECT_EQ(there->bottom, 574);
    DestroyScreenSurface(w.handle());
  });
}

// The title reaches the desktop in both of its forms: UTF-8 in _NET_WM_NAME,
// and WM_NAME, which older managers and task bars read, in its own encoding (a
// STRING where Latin-1 holds the title, else compound text), never UTF-8
// bytes posing as Latin-1.
TEST(SdlDisplayOnX, TheTitleIsInEachPropertysOwnEncoding) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xprop", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or xprop is not installed";
  TempDir tmp;
  PrivateXServer xvfb(tmp.File("xvfb.txt"), "800x600x24");
  const std::string display = xvfb.display();
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  OnXDisplay(display, [&](SdlDisplayBackend&) {
    SizeWindow w;
    ASSERT_TRUE(w.CreateMessageOnly());
    ASSERT_TRUE(CreateScreenSurface(w.handle(), 200, 100));
    const unsigned long id = GetScreenX11Window(w.handle()).value_or(0);
    ASSERT_NE(id, 0u);
    const struct {
      const char* title;  // GBK, as the program gives it
      const char* legacy_type;
    } cases[] = {{"wvbn 2.0", "STRING"}, {"九鸦翎 · 新手房", "COMPOUND_TEXT"}};
    for (const auto& c : cases) {
      ASSERT_TRUE(SetScreenTitle(w.handle(), c.title));
      const std::string utf8 = GbkToUtf8(c.title);
      // xprop in a UTF-8 locale shows each property decoded by its type.
      const std::string out = tmp.File("xprop.txt");
      ChildProcess xprop({"/usr/bin/xprop", "-id", std::to_string(id), "WM_NAME", "_NET_WM_NAME"},
                         {"DISPLAY=" + display, "LC_ALL=C.UTF-8"}, out);
      ASSERT_TRUE(xprop.Wait(std::chrono::seconds(20)));
      const std::string shown = Read(out);
      EXPECT_NE(shown.find("WM_NAME(" + std::string(c.legacy_type) + ") = \"" + utf8 + "\""), std::string::npos)
          << shown;
      EXPECT_NE(shown.find("_NET_WM_NAME(UTF8_STRING) = \"" + utf8 + "\""), std::string::npos) << shown;
    }
    DestroyScreenSurface(w.handle());
  });
}

}  // namespace
}  // namespace plat
