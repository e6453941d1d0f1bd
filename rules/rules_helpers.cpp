/*
 * Stateless loops over plain int arrays, with card ids and counters among them, plus a clamp to 32
 * bits. Each array function accepts a null pointer and then does nothing or returns a fixed
 * answer. Lengths are taken on trust, so n must not exceed the real array.
 */
#include "rules/rules_helpers.h"

#include <cstring>

#include "rules/card_functions.h"

void FillMinusOne(int32_t* array, int n) {
  // -1 has every bit set: one fill of bytes, not a store (and its checks) per entry.
  if (!array || n < 1) return;
  std::memset(array, 0xff, sizeof(int32_t) * static_cast<size_t>(n));
}

int ContainsCardId(const int32_t* ids, int n, int32_t id) {
  // Negative ids mark empty slots, so looking for -1 must not match the padding.
  if (!ids || id < 0) return 0;
  for (int i = 0; i < n; ++i)
    if (ids[i] == id) return 1;
  return 0;
}

int CoversCounts(const int32_t* have, const int32_t* need, int n) {
  if (!have || !need) return 0;
  // Entry 0 is never compared.
  for (int i = 1; i < n; ++i)
    if (need[i] != 0 && have[i] < need[i]) return 0;
  return 1;
}

int CountIdValues(const int32_t* ids, int n, int32_t* counters, int32_t level) {
  if (!ids || !counters) return 0;
  int counted = 0;
  // Counts are added to what counters already holds, so the caller clears it first when it wants a
  // fresh histogram.
  for (int i = 0; i < n && ids[i] >= 0; ++i) {
    const int32_t value = GetCardValue(ids[i], level);
    // The installed value function is not ours to trust with an index.
    if (value < 0 || value >= kValueCounters) continue;
    ++counters[value];
    ++counted;
  }
  return counted;
}

int64_t SumInts(const int32_t* array, int n) {
  int64_t sum = 0;
  if (array)
    for (int i = 0; i < n; ++i) sum += array[i];
  return sum;
}

int AllHaveBits(const int32_t* array, int n, int32_t bits) {
  if (!array) return 1;
  for (int i = 0; i < n; ++i)
    if ((array[i] & bits) != bits) return 0;
  return 1;
}

int AnyHasBits(const int32_t* array, int n, int32_t bits) {
  if (!array) return 0;
  // One shared bit is enough here: for bits 6, an entry of 2 passes this test but fails
  // AllHaveBits.
  for (int i = 0; i < n; ++i)
    if (array[i] & bits) return 1;
  return 0;
}

int32_t SaturateInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}
