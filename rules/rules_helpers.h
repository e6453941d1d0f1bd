#pragma once
// Small id-array helpers shared by the rules and the game's views.
#include <cstdint>

// Sets n entries to -1; nothing for n < 1.
void FillMinusOne(int32_t* array, int n);

// 1 when id >= 0 occurs among the first n entries.
int ContainsCardId(const int32_t* ids, int n, int32_t id);

// 1 when have[i] >= need[i] for every i in 1..n-1 with a non-zero need.
int CoversCounts(const int32_t* have, const int32_t* need, int n);

constexpr int kValueCounters = 16;  // indexed by card value 1..15

// Counts the ids up to the first negative one (at most n) into
// counters[GetCardValue(id, level)]; returns how many it counted.
int CountIdValues(const int32_t* ids, int n, int32_t* counters, int32_t level);

// Sum of n entries, in 64 bits.
int64_t SumInts(const int32_t* array, int n);
// An empty array gives 1 for AllHaveBits and 0 for AnyHasBits.
int AllHaveBits(const int32_t* array, int n, int32_t bits);
int AnyHasBits(const int32_t* array, int n, int32_t bits);
inline int AllHaveBit2(const int32_t* a, int n) { return AllHaveBits(a, n, 2); }
inline int AllHaveBit4(const int32_t* a, int n) { return AllHaveBits(a, n, 4); }
inline int AllHaveBit4000(const int32_t* a, int n) { return AllHaveBits(a, n, 0x4000); }

// The nearest 32-bit value.
int32_t SaturateInt32(int64_t v);
