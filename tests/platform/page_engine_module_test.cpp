// The browser engine's module: never in the program, but in the page host
// the first page view starts; not at all when GTK is told to open no backend
// it has; and a module that cannot be used is told in the log and turned down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/system/page_engine.h"
#include "platform/system/page_engine_files.h"
#include "platform/system/page_engine_state.h"
#include "private_x_server.h"

#include "mapped_library.h"
#include "scoped_env.h"

namespace {

TEST(PageEngineModule, TheEngineIsLoadedWithTheFirstViewInItsHostOnly) {
  if (plat::PageEngineRunning() || Mapped("qp_page_engine")) GTEST_SKIP() << "the engine was opened before";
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
  if (plat::PageEngineRunning() || Mapped("qp_page_engine")) GTEST_SKIP() << "the engine was opened before";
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

}  // namespace
