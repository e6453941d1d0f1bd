#pragma once
// Time as the program sees it. Everything that waits, times out or stamps a log
// line asks the current clock, so tests can replace it and never sleep.
#include <cstdint>

namespace plat {

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 4;                      // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 2^32 like a tick count.
  virtual uint32_t TickCount() = 0;
  // High-resolution counter and its frequency (counts per second).
  virtual int64_t HighResCounter() = 0;
  virtual int64_t HighResFrequency() = 0;
  virtual LocalTime Now() = 0;
  // Seconds since 1970-01-01 UTC.
  virtual int64_t UnixTime() = 0;
};

class SystemClock final : public Clock {
 public:
  uint32_t TickCount() override;
  int64_t HighResCounter() override;
  int64_t HighResFrequency() override;
  LocalTime Now() override;
  int64_t UnixTime() override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  uint32_t TickCount() override { return tick_; }
  int64_t HighResCounter() override { return int64_t(tick_) * 1000; }
  int64_t HighResFrequency() override { return 1000000; }
  LocalTime Now() override { return now_; }
  int64_t UnixTime() override { return unix_; }

  void SetTick(uint32_t t) { tick_ = t; }
  void Advance(uint32_t ms) { tick_ += ms; }
  void SetNow(const LocalTime& t) { now_ = t; }
  void SetUnixTime(int64_t t) { unix_ = t; }

 private:
  uint32_t tick_ = 0;
  LocalTime now_{};
  int64_t unix_ = 0;
};

// The process-wide clock; the system clock unless a test installs another.
Clock& GetClock();
// Installs `c` (nullptr restores the system clock). Not owned.
void SetClock(Clock* c);

inline uint32_t GetTickCount() { return GetClock().TickCount(); }

}  // namespace plat
