#pragma once
// Locks and wait objects with the semantics the table, engine and network code
// were written against: a recursive critical section, manual- or auto-reset
// events with timed waits (also on several at once) and a counting semaphore.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class CriticalSection {
 public:
  void Enter() { m_.lock(); }
  bool TryEnter() { return m_.try_lock(); }
  void Leave() { m_.unlock(); }
  // For std::lock_guard / std::unique_lock.
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }
  bool try_lock() { return m_.try_lock(); }

 private:
  std::recursive_mutex m_;
};

class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~ScopedLock() { cs_.Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection& cs_;
};

enum class WaitResult { kSignaled, kTimeout };

struct EventWaiter;

class Event {
 public:
  explicit Event(bool manual_reset = false, bool initially_set = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // Waits up to `timeout_ms` (kInfinite: for ever). An auto-reset event is
  // cleared by the wait that takes it.
  WaitResult Wait(uint32_t timeout_ms = kInfinite);
  bool IsSet() const;
  // IsSet without the lock, for a short spin before a wait; a true may be
  // taken by another waiter before this one gets to it.
  bool Poll() const;

 private:
  friend int WaitForEvents(Event* const*, size_t, bool, uint32_t);
  bool TakeLocked();  // under m_
  // Each event has its own lock; a wait registers with the events it waits
  // on, so a set wakes only those that wait on it.
  mutable std::mutex m_;
  std::vector<EventWaiter*> waiters_;  // under m_
  bool manual_;
  bool set_;
  std::atomic<bool> posted_;  // set_, readable without the lock
};

// Waits for one (wait_all false) or all of `events`. Returns the index of the
// event that ended the wait (0 when wait_all), or -1 on time-out. Auto-reset
// events that end the wait are cleared.
int WaitForEvents(Event* const* events, size_t count, bool wait_all, uint32_t timeout_ms);

class Semaphore {
 public:
  Semaphore(int32_t initial, int32_t maximum);
  // False when the release would pass the maximum (the count is unchanged).
  bool Release(int32_t n = 1, int32_t* previous = nullptr);
  WaitResult Wait(uint32_t timeout_ms = kInfinite);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int32_t count_;
  int32_t max_;
};

}  // namespace plat
