#include "platform/sync.h"

#include <chrono>

namespace plat {

// All events share one lock and condition so that a wait on several events
// sees every change without lost wake-ups. Contention is low: events mark rare
// moments (a reply, a quit, a buffer done).
class WaitHub {
 public:
  std::mutex m;
  std::condition_variable cv;
};

namespace {
std::shared_ptr<WaitHub> SharedHub() {
  static std::shared_ptr<WaitHub> hub = std::make_shared<WaitHub>();
  return hub;
}

template <class Pred>
bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, uint32_t timeout_ms,
               Pred pred) {
  if (timeout_ms == kInfinite) {
    cv.wait(lk, pred);
    return true;
  }
  return cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), pred);
}
}  // namespace

Event::Event(bool manual_reset, bool initially_set)
    : hub_(SharedHub()), manual_(manual_reset), set_(initially_set), posted_(initially_set) {}

Event::~Event() = default;

void Event::Set() {
  {
    std::lock_guard<std::mutex> lk(hub_->m);
    set_ = true;
    posted_.store(true, std::memory_order_release);
  }
  // Outside the lock, so that a waiter it wakes does not block on it at once.
  // The hub outlives every event.
  hub_->cv.notify_all();
}

bool Event::Poll() const { return posted_.load(std::memory_order_acquire); }

void Event::Reset() {
  std::lock_guard<std::mutex> lk(hub_->m);
  set_ = false;
  posted_.store(false, std::memory_order_relaxed);
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lk(hub_->m);
  return set_;
}

bool Event::TakeLocked() {
  if (!set_) return false;
  if (!manual_) {
    set_ = false;
    posted_.store(false, std::memory_order_relaxed);
  }
  return true;
}

WaitResult Event::Wait(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lk(hub_->m);
  bool ok = WaitUntil(lk, hub_->cv, timeout_ms, [&] { return set_; });
  if (!ok) return WaitResult::kTimeout;
  TakeLocked();
  return WaitResult::kSignaled;
}

int WaitForEvents(Event* const* events, size_t count, bool wait_all, uint32_t timeout_ms) {
  if (count == 0) return -1;
  auto hub = SharedHub();
  std::unique_lock<std::mutex> lk(hub->m);
  int found = -1;
  auto ready = [&] {
    if (wait_all) {
      for (size_t i = 0; i < count; ++i)
        if (!events[i]->set_) return false;
      found = 0;
      return true;
    }
    for (size_t i = 0; i < count; ++i)
      if (events[i]->set_) {
        found = static_cast<int>(i);
        return true;
      }
    return false;
  };
  if (!WaitUntil(lk, hub->cv, timeout_ms, ready)) return -1;
  if (wait_all) {
    for (size_t i = 0; i < count; ++i) events[i]->TakeLocked();
  } else {
    events[found]->TakeLocked();
  }
  return found;
}

Semaphore::Semaphore(int32_t initial, int32_t maximum) : count_(initial), max_(maximum) {}

bool Semaphore::Release(int32_t n, int32_t* previous) {
  std::lock_guard<std::mutex> lk(m_);
  if (n <= 0 || count_ > max_ - n) return false;
  if (previous) *previous = count_;
  count_ += n;
  cv_.notify_all();
  return true;
}

WaitResult Semaphore::Wait(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lk(m_);
  if (!WaitUntil(lk, cv_, timeout_ms, [&] { return count_ > 0; })) return WaitResult::kTimeout;
  --count_;
  return WaitResult::kSignaled;
}

}  // namespace plat
