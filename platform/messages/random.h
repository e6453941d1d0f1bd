#pragma once
// Seeded randomness. Deals, ids and animations draw from an injectable source so
// that tests can replay them.
#include <cstddef>
#include <cstdint>

namespace plat {

class Random {
 public:
  explicit Random(uint64_t seed = 0x9e3779b97f4a7c15ull) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t Next32();
  uint64_t Next64();
  // Uniform in [0, bound); 0 when bound is 0.
  uint32_t Below(uint32_t bound);
  void Fill(void* dst, size_t n);

 private:
  uint64_t s_[4];
};

// The process-wide source, seeded from the OS at first use unless a test
// installs another.
Random& GetRandom();
void SetRandom(Random* r);  // nullptr restores the default source. Not owned.

// Bytes from the OS's entropy source (for ids and keys); false when unavailable.
bool SystemRandomBytes(void* dst, size_t n);

}  // namespace plat
