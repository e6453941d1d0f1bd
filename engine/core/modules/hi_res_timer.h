#pragma once
// The engine's millisecond clock: the high-resolution counter, with the tick
// count taking over whenever the counter is seen to go backwards.
#include <cstdint>

class HiResTimer {
 public:
  HiResTimer();
  virtual ~HiResTimer() = default;

  // Milliseconds since the last Reset (plus its offset).
  virtual int64_t Elapsed();
  // Starts counting again as if `offset_ms` had already passed.
  void Reset(int64_t offset_ms);

 private:
  int64_t CounterToMs(int64_t counts) const;

  int64_t start_count_ = 0;
  int64_t frequency_ = 0;
  int64_t current_count_ = 0;
  int64_t last_reading_ = 0;
  bool has_reading_ = false;
  uint32_t start_tick_ = 0;
  uint32_t current_tick_ = 0;
};
