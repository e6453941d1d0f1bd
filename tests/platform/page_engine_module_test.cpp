// The browser engine's module: never in the program, but in the page host
// the first page view starts; not at all when GTK is told to open no backend
// it has; a module that cannot be used is told in the log and turned down;
// and opened in the program for a box, it leaves the program's handling of a
// lost X server as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/display/x_display_loss.h"
#include "platform/system/page_engine.h"
#include "platform/system/page_engine_files.h"
#include "platform/system/page_engine_state.h"
#include "private_x_server.h"

#include "mapped_library.h"
#include "own_process.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

TEST(PageEngineModule, TheEngineIsLoadedWithTheFirstViewInItsHostOnly) {
  if (qp_test::RanInOwnProcess(plat::PageEngineTried() || Mapped("qp_page_engine"))) return;
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_FALSE(SharedXDisplay().empty());
  const char* const engine[] = {"libwebkit2gtk", "libjavascriptcoregtk", "libgtk-3", "libLLVM", "qp_page_engine"};
  for (const char* library : engine) EXPECT_FALSE(Mapped(library)) << library;
  EXPECT_EQ(plat::PageEngineProcess(), 0);
  ASSERT_TRUE(plat::StartPageEngine(SharedXDisplay()));
  auto view = plat::CreatePageView();
  EXPECT_TRUE(view->ShowsPages());
  const int host = plat::PageEngineProcess();
  ASSERT_GT(host, 0);
  EXPECT_TRUE(Mapped("libwebkit2gtk", host));
  EXPECT_TRUE(Mapped("qp_page_engine", host));
  for (const char* library : engine) EXPECT_FALSE(Mapped(library)) << library << " is in the program";
}

TEST(PageEngineModule, ABackendGtkCannotOpenKeepsTheEngineOut) {
  if (qp_test::RanInOwnProcess(plat::PageEngineTried() || Mapped("qp_page_engine"))) return;
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_FALSE(SharedXDisplay().empty());
  std::optional<ScopedEnv> backend(std::in_place, "GDK_BACKEND", "none");
  testing::internal::CaptureStderr();
  const bool started = plat::StartPageEngine(SharedXDisplay());
  auto view = plat::CreatePageView();
  const std::string log = testing::internal::GetCapturedStderr();
  backend.reset();
  EXPECT_FALSE(started);
  EXPECT_FALSE(view->ShowsPages());
  EXPECT_NE(log.find("GDK_BACKEND names no backend"), std::string::npos) << log;
  for (const char* library : {"libwebkit2gtk", "libgtk-3", "qp_page_engine"}) EXPECT_FALSE(Mapped(library)) << library;
}

TEST(PageEngineModule, OnlyAModuleOfThisVersionIsTaken) {
  struct Case {
    std::string path;
    bool taken;
    const char* said;
  };
  const Case cases[] = {
      {plat::page_engine::ModulePath(), true, ""},
      {"/nonexistent/" QP_PAGE_ENGINE_FILE, false, "cannot be opened"},
      // A library, but not the engine's.
      {"libm.so.6", false, "holds no engine of this program's version"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const QpPageEngineApi* api = plat::page_engine::OpenModule(c.path);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(api != nullptr, c.taken) << c.path;
    if (c.taken) {
      ASSERT_NE(api, nullptr);
      EXPECT_EQ(api->version, QP_PAGE_ENGINE_VERSION);
      EXPECT_TRUE(log.empty()) << log;
    } else {
      EXPECT_NE(log.find(c.said), std::string::npos) << c.path << ": " << log;
    }
  }
}

// A toolkit box shown before the engine runs opens the module (and GTK) in
// the program. The X server goes away under it: the program is told, as
// without the box, instead of GTK's handler ending the process from the
// box's thread. Bound to the dead server, the scene runs in a process of its own.
void LoseTheXServerUnderABox(const std::string& dir) {
  auto xvfb = std::make_unique<PrivateXServer>(dir + "xvfb-box.txt");
  if (xvfb->display().empty()) std::_Exit(2);
  setenv("DISPLAY", xvfb->display().c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  setenv("NO_AT_BRIDGE", "1", 1);
  std::atomic<int> told{0};
  plat::SetDisplayLostAction([&told] { ++told; });
  plat::WatchForDisplayLoss();
  std::thread([] {
    plat::ShowToolkitMessageBox("box-before-the-engine", "x", plat::ToolkitBoxIcon::kInfo, {"OK"});
    std::fprintf(stderr, "the box came back\n");
  }).detach();
  const bool shown = qp_test::WaitUntil([&] {
    std::istringstream found(RunOnDisplay(xvfb->display(), {"/usr/bin/xdotool", "search", "--name", "box-before-the-engine"},
                                          dir + "search.txt"));
    std::string box;
    std::getline(found, box);
    return !box.empty();
  }, qp_test::milliseconds(30000), qp_test::milliseconds(100));
  xvfb.reset();
  const bool heard = qp_test::WaitUntil([&] { return told.load() > 0; }, qp_test::milliseconds(10000));
  std::fprintf(stderr, "shown %d, heard %d, told %d\n", shown, heard, told.load());
  std::_Exit(3);
}

TEST(PageEngineModule, AnXServerLostUnderABoxBeforeTheEngineIsTheProgramsToTell) {
  if (!PrivateXServer::Installed() || access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempDir tmp;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoseTheXServerUnderABox(tmp.File("")), ::testing::ExitedWithCode(3),
              "the connection to the X display :[0-9]+ was lost(.|\n)*shown 1, heard 1, told 1\n$");
}

}  // namespace
