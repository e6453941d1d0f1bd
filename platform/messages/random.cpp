/*
 * Produces pseudo-random numbers from a four-word state, and bytes from the OS. Seed fills the
 * state, Next64 advances it, and the other draws are cut from Next64, so equal seeds and an equal
 * order of calls give equal results. GetRandom prefers the source set by SetRandom over its own.
 */
#include "platform/messages/random.h"

#include <sys/random.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace plat {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
inline uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::atomic<Random*> g_random{nullptr};
}  // namespace

void Random::Seed(uint64_t seed) {
  // Each call advances the local seed, so the four words differ and the state is never all zero,
  // which Next64 could not leave.
  for (auto& w : s_) w = SplitMix(seed);
}

uint64_t Random::Next64() {  // xoshiro256**
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

uint32_t Random::Next32() { return static_cast<uint32_t>(Next64() >> 32); }

uint32_t Random::Below(uint32_t bound) {
  if (bound == 0) return 0;
  // Lemire's multiply-shift with rejection keeps the result unbiased.
  uint64_t m = uint64_t(Next32()) * bound;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < bound) {
    // This is 2^32 mod bound: for bound 6 it is 4, so low values 0 to 3 are drawn again. It is
    // below bound, hence the cheaper test first.
    uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      m = uint64_t(Next32()) * bound;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

void Random::Fill(void* dst, size_t n) {
  auto* p = static_cast<unsigned char*>(dst);
  while (n > 0) {
    uint64_t v = Next64();
    size_t k = n < 8 ? n : 8;
    std::memcpy(p, &v, k);
    p += k;
    n -= k;
  }
}

bool SystemRandomBytes(void* dst, size_t n) {
  auto* p = static_cast<unsigned char*>(dst);
  while (n > 0) {
    // May deliver fewer bytes than asked, so the loop continues after them.
    ssize_t got = getrandom(p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

Random& GetRandom() {
  Random* r = g_random.load(std::memory_order_acquire);
  if (r) return *r;
  static Random* fallback = [] {
    uint64_t seed = 0;
    if (!SystemRandomBytes(&seed, sizeof seed)) seed = 0x1234567u;
    return new Random(seed);
  }();
  return *fallback;
}

void SetRandom(Random* r) { g_random.store(r, std::memory_order_release); }

}  // namespace plat
