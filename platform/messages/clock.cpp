/*
 * Reads the system's clocks behind the Clock interface and keeps the process-wide choice of clock.
 * Steady time feeds the tick and the high-resolution counter, so setting the wall time does not
 * move them; Now and UnixTime read the wall clock. GetClock falls back to the built-in instance
 * while no other is installed.
 */
#include "platform/messages/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace plat {

namespace {
SystemClock g_system_clock;
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

uint32_t SystemClock::TickCount() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Keeps the low 32 bits: 4294967297 ms becomes 1, so compare ticks by unsigned difference.
  return static_cast<uint32_t>(ms);
}

int64_t SystemClock::HighResCounter() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::HighResFrequency() { return 1000000000; }

LocalTime SystemClock::Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.weekday = tm.tm_wday;
  lt.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return lt;
}

int64_t SystemClock::UnixTime() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Clock& GetClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : g_system_clock;
}

void SetClock(Clock* c) { g_clock.store(c, std::memory_order_release); }

}  // namespace plat
