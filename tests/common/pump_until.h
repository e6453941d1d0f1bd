#pragma once
// The one bounded wait of the tests: runs a step (pump messages, move a manual
// clock, let another thread work) until a condition holds, and gives up once
// the real-time limit has passed or the step says there is no more to do. A
// wait only bounds a check; what a test asserts is the condition.
#include <chrono>
#include <cstdint>
#include <thread>

namespace qp_test {

using std::chrono::milliseconds;

// For waits bounded by a count of their own; only keeps a broken step from
// hanging the run past the test timeout.
inline constexpr milliseconds kNoRealLimit{240000};

// `step(left)` gets the real time left and returns false to give up early.
// True once `done()` holds; otherwise what `done()` says at the end.
template <class Done, class Step>
bool PumpUntil(Done&& done, Step&& step, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !step(left)) return done();
  }
  return true;
}

// The step of a wait on another process or thread bounded by real time: lets
// `every` pass between looks.
inline auto SleepStep(milliseconds every) {
  return [every](milliseconds) {
    std::this_thread::sleep_for(every);
    return true;
  };
}

// Waits for a state another thread brings about, looking every `every` until
// `limit` of such looks have passed (a loaded machine waits longer, never less).
template <class Done>
bool WaitUntil(Done&& done, milliseconds limit, milliseconds every = milliseconds(1)) {
  const long looks = static_cast<long>(limit / every);
  long looked = 0;
  return PumpUntil(done, [&](milliseconds) {
    if (looked++ >= looks) return false;
    std::this_thread::sleep_for(every);
    return true;
  }, kNoRealLimit);
}

// Runs `step` once per `tick` of virtual time, up to `virtual_limit` of it,
// until `done()`: for engines driven by a manual clock. The real-time bound
// only keeps a broken step from hanging the run.
template <class Done, class Step>
bool PumpVirtualUntil(Done&& done, Step&& step, uint32_t virtual_limit, uint32_t tick = 10,
                      milliseconds real_limit = kNoRealLimit) {
  uint32_t t = 0;
  return PumpUntil(done, [&](milliseconds) {
    if (t >= virtual_limit) return false;
    step();
    t += tick;
    return true;
  }, real_limit);
}

}  // namespace qp_test
