/*
 * Runs whole applications through RunApplication and checks which thread each step lands on, what
 * exit code comes back and which display backend is chosen. An Application object registers itself
 * as it is constructed, so a test builds one on its stack and RunApplication then works on it
 * without being passed a pointer. TestApp notes thread ids, a backend name and a surface size in
 * its overrides, and the test compares them once the run is over. KeptApp plants a thread-exit
 * handler instead, whose flag shows whether the UI thread has ended.
 */
#include "platform/messages/application.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display_service.h"
#include "platform/display/null_display_backend.h"
#include "scoped_env.h"

namespace plat {
namespace {

class TestApp : public Application {
 public:
  bool start_ok = true;
  bool was_registered = false;
  ThreadId init_thread = 0, run_thread = 0, exit_thread = 0, display_thread = 0;
  std::string backend_name;
  size_t surface_pixels = 0;

  bool InitInstance() override {
    init_thread = GetCurrentThreadId();
    was_registered = GetApplication() == this;
    if (DisplayService* d = GetDisplayService()) {
      d->Call([this](DisplayBackend& b) {
        display_thread = GetCurrentThreadId();
        backend_name = b.name();
        // A surface of 4 by 3 must come out as 12 pixels, the number the first test expects.
        b.CreateSurface(0x10, 4, 3, {});
        if (const MemorySurface* s = static_cast<NullDisplayBackend&>(b).FindSurface(0x10))
          surface_pixels = s->pixels.size();
      });
    }
    // Posted before Run is entered, so the quit message is already waiting and the inherited loop
    // ends with 7 instead of running on.
    PostQuitMessage(7);
    return start_ok;
  }
  int Run() override {
    run_thread = GetCurrentThreadId();
    return Application::Run();
  }
  int ExitInstance() override {
    exit_thread = GetCurrentThreadId();
    // The added 100 shows that RunApplication returns this method's result: 7 from the quit
    // message becomes 107, and 1 after a failed start becomes 101.
    return exit_code() + 100;
  }
};

// Writable arrays, because argv holds plain char pointers and a string literal does not convert to
// one.
char kName[] = "wvbn";
char kFlag[] = "-x";
// A replay in a folder named in Chinese with a space, as the system (UTF-8) gives it.
char kReplay[] = "/tmp/\xE4\xB9\x9D\xE9\xB8\xA6\xE7\xBF\x8E \xE7\xA8\x8B\xE5\xBA\x8F/a.qprep";

TEST(Application, RunsOnTheUiThreadWhileTheMainThreadServesTheDisplay) {
  // Outside a desktop session, whatever session runs the tests.
  ScopedEnv no_x("DISPLAY", std::nullopt), no_wayland("WAYLAND_DISPLAY", std::nullopt);
  TestApp app;
  char* argv[] = {kName, kFlag, kReplay, nullptr};
  EXPECT_EQ(RunApplication(3, argv), 107);
  EXPECT_TRUE(app.was_registered);
  EXPECT_NE(app.init_thread, GetCurrentThreadId());
  EXPECT_EQ(app.run_thread, app.init_thread);
  EXPECT_EQ(app.exit_thread, app.init_thread);
  EXPECT_EQ(app.ui_thread_id(), app.init_thread);
  EXPECT_EQ(app.display_thread, GetCurrentThreadId());
  EXPECT_EQ(app.backend_name, "null");
  EXPECT_EQ(app.surface_pixels, 12u);
  // kReplay is spelt out as UTF-8 bytes while this literal is in the program's own encoding, so
  // they match only if the arguments were converted on the way in.
  EXPECT_EQ(app.args(), (std::vector<std::string>{"wvbn", "-x", "/tmp/九鸦翎 程序/a.qprep"})) << "GBK, as every text";
  EXPECT_EQ(GetDisplayService(), nullptr);
}

// Atomic because the handler sets it on the UI thread while the test reads it here, and global
// because a kept thread can outlive the test that started it.
std::atomic<bool> g_exit_handler_ran{false};

// A library that made the UI thread its main thread (the page engine) leaves
// a thread-exit handler there, as this one does; the engine's can deadlock.
class KeptApp : public Application {
 public:
  bool keep = true;
  bool InitInstance() override {
    // The key is made once and shared by both rounds of the test; the lambda's handler captures
    // nothing, as pthreads takes a plain function pointer.
    static pthread_key_t key = [] {
      pthread_key_t k;
      pthread_key_create(&k, [](void* ran) { static_cast<std::atomic<bool>*>(ran)->store(true); });
      return k;
    }();
    // pthreads runs the handler only in a thread whose own value for the key is not null, so each
    // new UI thread has to set it.
    pthread_setspecific(key, &g_exit_handler_ran);
    if (keep) KeepUiThreadToTheEnd();
    PostQuitMessage(3);
    return true;
  }
};

TEST(Application, AUiThreadKeptToTheEndRunsNoThreadExitHandlersBeforeTheProgramEnds) {
  ScopedEnv no_x("DISPLAY", std::nullopt), no_wayland("WAYLAND_DISPLAY", std::nullopt);
  char* argv[] = {kName, nullptr};
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    g_exit_handler_ran = false;
    // Built anew in each round and destroyed at its end, which frees the place of the one
    // registered application for the next round.
    KeptApp app;
    app.keep = keep;
    EXPECT_EQ(RunApplication(1, argv), 3);
    EXPECT_EQ(GetDisplayService(), nullptr);
    // Not kept, the thread has ended when RunApplication returns.
    EXPECT_EQ(g_exit_handler_ran.load(), !keep);
  }
}

TEST(Application, ADesktopSessionGetsAWindowUnlessTheBackendIsNamed) {
  // A non-empty wanted name wins over the session. Otherwise a non-empty x or wayland value gives
  // "sdl", and empty strings count the same as unset ones.
  struct Case {
    const char* wanted;
    const char* x;
    const char* wayland;
    const char* backend;
  } cases[] = {
      {nullptr, nullptr, nullptr, "null"}, {"", "", "", "null"},      {nullptr, ":0", nullptr, "sdl"},
      {nullptr, nullptr, "wayland-0", "sdl"}, {"memory", ":0", nullptr, "memory"}, {"null", ":0", "w", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x ? c.x : "-") + " " + (c.wayland ? c.wayland : "-"));
    EXPECT_EQ(ChooseDisplayBackend(c.wanted, c.x, c.wayland), c.backend);
  }
}

TEST(Application, FailedStartSkipsRunButExits) {
  TestApp app;
  app.start_ok = false;
  char* argv[] = {kName, nullptr};
  EXPECT_EQ(RunApplication(1, argv), 101);
  // Zero is the initial value, so it proves that Run was not entered, although InitInstance had
  // already posted a quit message.
  EXPECT_EQ(app.run_thread, 0u);
  EXPECT_NE(app.exit_thread, 0u);
}

TEST(Application, OnlyTheFirstObjectIsTheApplication) {
  EXPECT_EQ(GetApplication(), nullptr);
  char* argv[] = {kName, nullptr};
  EXPECT_EQ(RunApplication(1, argv), 1) << "nothing to run";
  {
    TestApp first;
    TestApp second;
    EXPECT_EQ(GetApplication(), &first);
  }
  // Destroying the registered object clears the registration, which later tests in the same
  // process depend on.
  EXPECT_EQ(GetApplication(), nullptr);
}

}  // namespace
}  // namespace plat
