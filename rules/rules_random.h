#pragma once
// The rules draw from a seeded source in the manner of the C library's
// srand/rand: seed, then draw. Tests install their own source.
#include <cstdint>

class RulesRandom {
 public:
  virtual ~RulesRandom() = default;
  virtual void Seed(uint32_t seed) = 0;
  virtual int32_t Next() = 0;  // 0 .. 0x7fffffff
};

// The source in use on this thread: the installed one, else a default one.
RulesRandom& GetRulesRandom();
// Not owned; nullptr restores the default source.
void SetRulesRandom(RulesRandom* source);

// Seeds the source with the current time in seconds and draws one number
// below n; 0 when n < 1.
int RandomBelow(int n);
