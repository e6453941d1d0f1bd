#include "platform/messages/sync.h"

#include <algorithm>
#include <chrono>

namespace plat {

// One wait on one or several events. A set marks it woken under its own lock
// while holding the event's lock, so the waiter (which leaves every event's
// list before it returns) is alive whenever a set reaches it.
struct EventWaiter {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
};

namespace {

template <class Pred>
bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, uint32_t timeout_ms,
               Pred pred) {
  if (timeout_ms == kInfinite) {
    cv.wait(lk, pred);
    return true;
  }
  return cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), pred);
}

// Takes what ends the wait, if it is there: one set event (wait_all false) or
// all of them at once, their locks taken in address order.
int TryTake(Event* const* events, size_t count, bool wait_all,
            const std::vector<std::mutex*>& ordered, bool (*take)(Event*), bool (*is_set)(Event*)) {
  if (!wait_all) {
    for (size_t i = 0; i < count; ++i)
      if (take(events[i])) return static_cast<int>(i);
    return -1;
  }
  for (std::mutex* m : ordered) m->lock();
  bool all = true;
  for (size_t i = 0; i < count && all; ++i) all = is_set(events[i]);
  if (all)
    for (size_t i = 0; i < count; ++i) take(events[i]);
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) (*it)->unlock();
  return all ? 0 : -1;
}

}  // namespace

Event::Event(bool manual_reset, bool initially_set)
    : manual_(manual_reset), set_(initially_set), posted_(initially_set) {}

Event::~Event() = default;

void Event::Set() {
  std::lock_guard<std::mutex> lk(m_);
  set_ = true;
  posted_.store(true, std::memory_order_release);
  for (EventWaiter* w : waiters_) {
    {
      std::lock_guard<std::mutex> wl(w->m);
      w->woken = true;
    }
    // Outside the waiter's lock, so that it does not block on it at once.
    w->cv.notify_one();
  }
}

bool Event::Poll() const { return posted_.load(std::memory_order_acquire); }

void Event::Reset() {
  std::lock_guard<std::mutex> lk(m_);
  set_ = false;
  posted_.store(false, std::memory_order_relaxed);
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lk(m_);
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
  Event* self[] = {this};
  return WaitForEvents(self, 1, false, timeout_ms) == 0 ? WaitResult::kSignaled : WaitResult::kTimeout;
}

int WaitForEvents(Event* const* events, size_t count, bool wait_all, uint32_t timeout_ms) {
  if (count == 0) return -1;
  // Events by address, each once: the order in which wait_all locks them.
  std::vector<std::mutex*> ordered;
  if (wait_all) {
    for (size_t i = 0; i < count; ++i) ordered.push_back(&events[i]->m_);
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
  }
  // Under the event's lock (wait_all holds it already).
  auto take_locked = [](Event* e) { return e->TakeLocked(); };
  auto is_set = [](Event* e) { return e->set_; };
  auto take_one = [](Event* e) {
    std::lock_guard<std::mutex> lk(e->m_);
    return e->TakeLocked();
  };
  auto try_take = [&] {
    return wait_all ? TryTake(events, count, true, ordered, take_locked, is_set)
                    : TryTake(events, count, false, ordered, take_one, is_set);
  };
  int found = try_take();
  if (found >= 0 || timeout_ms == 0) return found;

  EventWaiter waiter;
  for (size_t i = 0; i < count; ++i) {
    std::lock_guard<std::mutex> lk(events[i]->m_);
    events[i]->waiters_.push_back(&waiter);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Registered first, then looked at: a set in between marks the waiter woken.
  while ((found = try_take()) < 0) {
    std::unique_lock<std::mutex> lk(waiter.m);
    if (timeout_ms == kInfinite) {
      waiter.cv.wait(lk, [&] { return waiter.woken; });
    } else if (!waiter.cv.wait_until(lk, deadline, [&] { return waiter.woken; })) {
      lk.unlock();
      found = try_take();  // a set that came with the time-out still counts
      break;
    }
    waiter.woken = false;
  }
  for (size_t i = 0; i < count; ++i) {
    std::lock_guard<std::mutex> lk(events[i]->m_);
    auto& list = events[i]->waiters_;
    list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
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
