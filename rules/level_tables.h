#pragma once
// The level table (twenty levels by score, each with a base score), the silver
// stake rule, level names and the elapsed-time rule the table base shares.
#include <cstdint>

#include "rules/result_records.h"

constexpr int kLevelCount = 20;

// 0 for a value below 1; else the highest level whose threshold x unit the
// value reaches.
int LevelIndexOf(int64_t value, int32_t unit);
int32_t LevelThreshold(int index);  // 0 outside the table
int32_t LevelBaseScore(int index);  // 0 outside the table
// The base score of the level of the lowest of n values (n < 1: level 0).
int32_t LevelValueOfLowest(const int32_t* values, int n, int32_t unit);
// 2 to the power floor(log2(m / 100)) x (x / 10 + 1), m the lowest of n
// values with values below 101 counting as 100; saturated.
int32_t StakeFromLowest(const int32_t* values, int n, int32_t x);

// Copies at most 15 bytes of text and a NUL into a 16-byte slot, never
// splitting a two-byte character; an empty slot for a null text.
void CopyLevelName(char* slot, const char* text);
// The text of map entry index, or null.
const char* NameFromMap(const LevelNameEntry* map, int count, int index);

// Whole seconds since startTick and their whole minutes; 0 and 0 with no
// start tick or past the limit (below 1: 60000 ms).
void ElapsedSeconds(uint32_t startTick, uint32_t now, int32_t limitMs, int32_t* seconds,
                    int32_t* minutes);
