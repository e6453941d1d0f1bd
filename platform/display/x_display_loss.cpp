#include "platform/display/x_display_loss.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/display/display_service.h"
#include "platform/messages/application.h"
#include "platform/messages/message_queue.h"

namespace plat {

namespace {

std::atomic<bool> g_lost{false};

std::mutex& ActionLock() {
  static std::mutex lock;
  return lock;
}

std::function<void()>& Action() {
  static std::function<void()> action;
  return action;
}

[[noreturn]] int OnIoError(::Display* display) {
  if (!g_lost.exchange(true)) {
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
  // The display thread keeps answering the UI thread (every call refused)
  // while the program's work ends, and then ends the process itself: it
  // cannot unwind through Xlib to where it would have returned.
  DisplayService* service = GetDisplayService();
  if (service && service->thread_id() == GetCurrentThreadId()) {
    // A call the UI thread is waiting for may be what met the loss: it never
    // returns, so its sender is answered now, as refused.
    MessageQueue::Current().ReplyToRunningSends();
    service->ServeLost();
    EndAfterLostDisplay();
  }
  // Any other thread that spoke to the server waits for the end.
  for (;;) pause();
}

}  // namespace

void WatchForDisplayLoss() {
  XSetIOErrorHandler(OnIoError);
  // Blocked, the signal only stays pending for this thread; the write fails.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

void SetDisplayLostAction(std::function<void()> action) {
  std::lock_guard<std::mutex> hold(ActionLock());
  Action() = std::move(action);
}

bool DisplayLost() { return g_lost.load(); }

}  // namespace plat
