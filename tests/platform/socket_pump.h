#pragma once
// Test helpers for sockets: pumping the calling thread's messages for a
// bounded time, and a window that records select notifications.
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/messages/message_queue.h"
#include "pump_until.h"
#include "platform/sockets/sockets.h"
#include "platform/messages/window.h"

namespace plat::test {

constexpr UINT kSelectMsg = WM_USER + 77;

// Runs the calling thread's messages until `done` holds or `ms` passed.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
  return qp_test::PumpUntil(done, [](qp_test::milliseconds left) {
    Msg m;
    if (PeekMessage(m, PeekMode::kRemove)) {
      if (m.message == WM_QUIT) return false;
      DispatchMessage(m);
      return true;
    }
    WaitMessage(static_cast<std::uint32_t>(left.count()));
    return true;
  }, qp_test::milliseconds(ms));
}

// Runs the messages for `ms`, for checks that something does not arrive.
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

struct SelectSeen {
  SOCKET socket;
  long event;
  int error;
  ThreadId thread;
  bool operator==(const SelectSeen& o) const {
    return socket == o.socket && event == o.event && error == o.error;
  }
};

class SelectLog : public Window {
 public:
  ~SelectLog() override { Destroy(); }

  std::vector<SelectSeen> seen() const {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  std::vector<SelectSeen> of(SOCKET s) const {
    std::vector<SelectSeen> out;
    for (const SelectSeen& x : seen())
      if (x.socket == s) out.push_back(x);
    return out;
  }
  int count(SOCKET s, long event) const {
    int n = 0;
    for (const SelectSeen& x : seen())
      if (x.socket == s && x.event == event) ++n;
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    seen_.clear();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kSelectMsg) {
      std::lock_guard<std::mutex> lock(mu_);
      seen_.push_back(SelectSeen{static_cast<SOCKET>(wParam), SelectEvent(lParam), SelectError(lParam),
                                 GetCurrentThreadId()});
    }
    return 0;
  }

 private:
  mutable std::mutex mu_;
  std::vector<SelectSeen> seen_;
};

}  // namespace plat::test
