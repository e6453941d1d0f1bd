/*
 * Measures milliseconds from a start point kept in both the high-resolution counter and the tick
 * count, so that Elapsed can change from one to the other.
 */
#include "engine/core/modules/hi_res_timer.h"

#include "platform/messages/clock.h"

HiResTimer::HiResTimer() : frequency_(plat::GetClock().HighResFrequency()) { Reset(0); }

// At 10,000,000 counts a second, 25,000,000 counts give 2 * 1000 + 500 = 2500 ms.
int64_t HiResTimer::CounterToMs(int64_t counts) const {
  if (frequency_ <= 0) return 0;
  // Split so that counts * 1000 cannot overflow on fast counters.
  return counts / frequency_ * 1000 + counts % frequency_ * 1000 / frequency_;
}

void HiResTimer::Reset(int64_t offset_ms) {
  plat::Clock& clock = plat::GetClock();
  start_count_ = clock.HighResCounter() - offset_ms * frequency_ / 1000;
  start_tick_ = clock.TickCount() - static_cast<uint32_t>(offset_ms);
  has_reading_ = false;
  last_reading_ = 0;
}

int64_t HiResTimer::Elapsed() {
  plat::Clock& clock = plat::GetClock();
  int64_t ms = -1;
  if (frequency_ > 0) {
    current_count_ = clock.HighResCounter();
    ms = CounterToMs(current_count_ - start_count_);
  }
  // An equal reading is accepted; a negative or smaller one falls through to the tick count, and
  // the counter is tried again next call.
  if (ms >= 0 && (!has_reading_ || ms >= last_reading_)) {
    last_reading_ = ms;
    has_reading_ = true;
    return ms;
  }
  current_tick_ = clock.TickCount();
  last_reading_ = static_cast<uint32_t>(current_tick_ - start_tick_);
  has_reading_ = true;
  return last_reading_;
}
