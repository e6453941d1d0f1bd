#pragma once
// Test helpers: a thread with a message loop, and a window that records what
// it handles and on which thread.
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/messages/message_queue.h"
#include "platform/messages/window.h"

namespace plat::test {

class LoopThread {
 public:
  // Runs `setup` on the new thread, then its message loop until WM_QUIT, then `teardown`.
  explicit LoopThread(std::function<void()> setup = {}, std::function<void()> teardown = {}) {
    thread_ = std::thread([this, setup, teardown] {
      MessageQueue::Current();
      if (setup) setup();
      ready_.set_value(GetCurrentThreadId());
      Msg m;
      while (GetMessage(m)) DispatchMessage(m);
      if (teardown) teardown();
    });
    id_ = ready_.get_future().get();
  }
  ~LoopThread() { Quit(); }
  void Quit() {
    if (!thread_.joinable()) return;
    PostThreadMessage(id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  ThreadId id() const { return id_; }

 private:
  std::promise<ThreadId> ready_;
  std::thread thread_;
  ThreadId id_ = 0;
};

class RecordingWindow : public Window {
 public:
  struct Seen {
    UINT message;
    WPARAM wParam;
    ThreadId thread;
  };
  std::function<LRESULT(UINT, WPARAM, LPARAM)> on_message;

  ~RecordingWindow() override { Destroy(); }

  std::vector<Seen> seen() const {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  int count(UINT message) const {
    int n = 0;
    for (const Seen& s : seen())
      if (s.message == message) ++n;
    return n;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      seen_.push_back(Seen{message, wParam, GetCurrentThreadId()});
    }
    return on_message ? on_message(message, wParam, lParam) : 0;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Seen> seen_;
};

}  // namespace plat::test
