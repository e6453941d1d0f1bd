#pragma once
// The program's one application object and the start-up around it.
//
// main() calls RunApplication(argc, argv). The calling (main) thread keeps
// the display service; InitInstance, Run and ExitInstance run on a second,
// UI thread. The application object is a global whose constructor registers
// it, so RunApplication finds it.
#include <string>
#include <vector>

#include "platform/messages/message_queue.h"

namespace plat {

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // False ends the program (ExitInstance still runs).
  [[nodiscard]] virtual bool InitInstance() { return true; }
  // The message loop until WM_QUIT; the result is WM_QUIT's exit code.
  virtual int Run();
  // The process's exit code; by default the one Run returned (1 after a failed start).
  virtual int ExitInstance() { return exit_code_; }

  // The command line in the program's text (GBK).
  const std::vector<std::string>& args() const { return args_; }
  ThreadId ui_thread_id() const { return ui_thread_; }
  int exit_code() const { return exit_code_; }

 private:
  friend int RunApplication(int argc, char** argv);
  int RunUiThread();

  std::vector<std::string> args_;
  ThreadId ui_thread_ = 0;
  int exit_code_ = 0;
};

// The registered application object, or null.
Application* GetApplication();

// The display backend to open: the one QP_DISPLAY names, else "sdl" inside a
// desktop session (DISPLAY or WAYLAND_DISPLAY set), else "null".
std::string ChooseDisplayBackend(const char* wanted, const char* x_display, const char* wayland_display);

// Called on the UI thread by a library that made it its own main thread (the
// page engine's): that thread then never ends. Once it has stopped the
// display it sleeps while the program ends from the main thread, as such a
// library expects of its main thread; run through its thread-exit handlers,
// the engine can deadlock against its own message threads.
void KeepUiThreadToTheEnd();

// Ends the process from the display thread after its connection was lost:
// with the UI thread's exit status once its work has ended, else 1. Neither
// returns to its caller nor runs the program's exit handlers.
[[noreturn]] void EndAfterLostDisplay();

// Runs the registered application: the display service on this thread (the
// backend ChooseDisplayBackend names from the environment), the application
// on the UI thread. Returns the process's exit code.
int RunApplication(int argc, char** argv);

}  // namespace plat
