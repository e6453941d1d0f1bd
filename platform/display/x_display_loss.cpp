#include "platform/display/x_display_loss.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

namespace plat {

namespace {

std::atomic<bool> g_told{false};

// A lost connection is never closed (closing asks the server), so its address is not reused.
std::mutex& LostLock() {
  static std::mutex lock;
  return lock;
}

std::set<::Display*>& LostDisplays() {
  static std::set<::Display*> lost;
  return lost;
}

std::mutex& ActionLock() {
  static std::mutex lock;
  return lock;
}

std::function<void()>& Action() {
  static std::function<void()> action;
  return action;
}

// Returning tells Xlib not to exit; the connection stays marked as dead.
void OnLost(::Display* display, void*) {
  {
    std::lock_guard<std::mutex> hold(LostLock());
    LostDisplays().insert(display);
  }
  if (g_told.exchange(true)) return;
  const char* name = display ? DisplayString(display) : nullptr;
  std::fprintf(stderr, "plat: the connection to the X display %s was lost; the program ends\n", name ? name : "");
  std::function<void()> action;
  {
    std::lock_guard<std::mutex> hold(ActionLock());
    action = Action();
  }
  if (action) action();
  else kill(getpid(), SIGHUP);
}

std::set<::Display*>& Watched() {
  static std::set<::Display*> watched;
  return watched;
}

// Called first for every connection. Xlib's default exits by itself; a
// watched connection's exit handler decides instead. A connection of a
// library's own that is not watched (SDL keeps a second one) would exit when
// this returns, so the thread stays here while the program ends.
int OnIoError(::Display* display) {
  bool watched = false;
  {
    std::lock_guard<std::mutex> hold(LostLock());
    watched = Watched().count(display) != 0;
  }
  if (watched) return 0;
  OnLost(display, nullptr);
  for (;;) pause();
}

}  // namespace

void WatchForDisplayLoss(::Display* display) {
  if (!display) return;
  {
    std::lock_guard<std::mutex> hold(LostLock());
    Watched().insert(display);
  }
  XSetIOErrorHandler(OnIoError);
  XSetIOErrorExitHandler(display, OnLost, nullptr);
}

void SetDisplayLostAction(std::function<void()> action) {
  std::lock_guard<std::mutex> hold(ActionLock());
  Action() = std::move(action);
}

bool DisplayLost(::Display* display) {
  std::lock_guard<std::mutex> hold(LostLock());
  return LostDisplays().count(display) != 0;
}

}  // namespace plat
