/*
 * Supplies random numbers through a replaceable source. An installed source is shared by all
 * threads, while the fallback is one generator per thread and so needs no lock.
 */
#include "rules/rules_random.h"

#include <atomic>
#include <ctime>

namespace {

// A small linear congruential generator with a 31-bit output, as rand() gives.
class DefaultRulesRandom final : public RulesRandom {
 public:
  void Seed(uint32_t seed) override { state_ = seed; }
  int32_t Next() override {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps the top 31 of 64 bits, so the result is never negative.
    return static_cast<int32_t>(state_ >> 33);
  }

 private:
  uint64_t state_ = 1;
};

std::atomic<RulesRandom*> g_installed{nullptr};

}  // namespace

RulesRandom& GetRulesRandom() {
  if (RulesRandom* r = g_installed.load(std::memory_order_acquire)) return *r;
  thread_local DefaultRulesRandom fallback;
  return fallback;
}

// The caller keeps the source alive while it is installed.
void SetRulesRandom(RulesRandom* source) { g_installed.store(source, std::memory_order_release); }

int RandomBelow(int n) {
  if (n < 1) return 0;
  RulesRandom& random = GetRulesRandom();
  random.Seed(static_cast<uint32_t>(std::time(nullptr)));
  return (random.Next() & 0x7fffffff) % n;
}
