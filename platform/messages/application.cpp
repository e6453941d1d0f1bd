/*
 * Runs the program on two threads and ends them in order. RunApplication opens a display backend,
 * starts the UI thread and serves the display on its own thread. When the application's work is
 * over, the UI thread stops the display and signals its end through a shared UiEnd; RunApplication
 * then joins it, or detaches it if it asked to be kept. The application object must exist before
 * RunApplication is called.
 */
#include "platform/messages/application.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/display/display_service.h"
#include "platform/display/sdl_thread_state.h"
#include "platform/files/files.h"

namespace plat {

namespace {
std::atomic<Application*> g_app{nullptr};
// Stays -1 until the UI thread's work has ended, which EndAfterLostDisplay turns into 1.
std::atomic<int> g_ui_exit_code{-1};
thread_local bool t_keep_to_the_end = false;

// How the UI thread's work ended, shared with it: it may outlive RunApplication.
struct UiEnd {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool kept = false;
};
}  // namespace

void KeepUiThreadToTheEnd() { t_keep_to_the_end = true; }

void EndAfterLostDisplay() {
  const int code = g_ui_exit_code.load();
  // _exit does not flush stdio, so buffered output is written out here first.
  std::fflush(nullptr);
  _exit(code >= 0 ? code : 1);
}

Application::Application() {
  Application* expected = nullptr;
  if (!g_app.compare_exchange_strong(expected, this))
    std::fprintf(stderr, "plat: a second application object is ignored\n");
}

Application::~Application() {
  Application* self = this;
  // Clears the registration only if it is this object's; destroying an ignored second one leaves
  // the first registered.
  g_app.compare_exchange_strong(self, nullptr);
}

int Application::Run() {
  Msg m;
  while (GetMessage(m)) DispatchMessage(m);
  return static_cast<int>(m.wParam);
}

int Application::RunUiThread() {
  ui_thread_ = GetCurrentThreadId();
  MessageQueue::Current();  // so others can post to this thread from the start
  if (InitInstance())
    exit_code_ = Run();
  else
    exit_code_ = 1;
  return ExitInstance();
}

Application* GetApplication() { return g_app.load(); }

std::string ChooseDisplayBackend(const char* wanted, const char* x_display, const char* wayland_display) {
  // An empty value counts as unset: a `wanted` of "" with an x_display of ":0" gives "sdl".
  if (wanted && *wanted) return wanted;
  // A desktop session gets its window whoever started the program.
  if ((x_display && *x_display) || (wayland_display && *wayland_display)) return "sdl";
  return "null";
}

int RunApplication(int argc, char** argv) {
  Application* app = GetApplication();
  if (!app) {
    std::fprintf(stderr, "plat: no application object\n");
    return 1;
  }
  // The system's arguments are UTF-8; the program's texts, paths among them, GBK.
  for (int i = 0; i < argc; ++i) app->args_.push_back(FromNativePath(argv[i]));

  const std::string name =
      ChooseDisplayBackend(std::getenv("QP_DISPLAY"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  auto backend = MakeDisplayBackend(name);
  if (!backend) {
    std::fprintf(stderr, "plat: no display backend \"%s\", using null\n", name.c_str());
    backend = MakeDisplayBackend("null");
  }
  DisplayService display(std::move(backend));
  if (!display.Open()) {
    std::fprintf(stderr, "plat: the display could not be opened\n");
    return 1;
  }
  // Set before the UI thread starts and cleared only after that thread has signalled its end, so
  // the application finds the service throughout its work.
  SetDisplayService(&display);
  int code = 0;
  auto end = std::make_shared<UiEnd>();
  std::thread ui([&code, &display, app, end] {
    code = app->RunUiThread();
    // Stored before the display stops, so the display thread can already end the process with the
    // right status.
    g_ui_exit_code = code;
    ReleaseSdlThreadState();
    display.Stop();
    // The flag is thread-local, so it has to be read here on the UI thread.
    const bool keep = t_keep_to_the_end;
    {
      std::lock_guard<std::mutex> lock(end->mu);
      end->done = true;
      end->kept = keep;
      end->cv.notify_all();
    }
    // Nothing of RunApplication's is touched from here on.
    if (keep)
      for (;;) pause();
  });
  display.Serve();
  bool kept = false;
  {
    std::unique_lock<std::mutex> lock(end->mu);
    // Serve can return before the UI thread is finished with `code` and `display`, which are
    // locals here. Waiting for `done` keeps them alive until its last use of them, even when the
    // thread is then detached.
    end->cv.wait(lock, [&end] { return end->done; });
    kept = end->kept;
  }
  if (kept)
    ui.detach();
  else
    ui.join();
  SetDisplayService(nullptr);
  return code;
}

}  // namespace plat
