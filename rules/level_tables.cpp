/*
 * Ranks scores into levels, derives base scores and stakes from the lowest of several values, and
 * copies level names and measures elapsed time. Thresholds and base scores are parallel arrays
 * sharing one index. Lookup by value yields an index inside both, so its result needs no check,
 * while lookups by index test the range first. Nothing is kept between calls.
 */
#include "rules/level_tables.h"

#include <cstring>

#include "net/system_helpers.h"
#include "rules/rules_helpers.h"

namespace {
constexpr int32_t kThresholds[kLevelCount] = {0,    10,   30,    60,    100,   200,   400,
                                              640,  920,  1240,  2140,  4640,  7390,  10390,
                                              13640, 20640, 35640, 51640, 68640, 86640};
constexpr int32_t kBaseScores[kLevelCount] = {1,  2,  3,  4,  5,  10,  12,  14,  16,  18,
                                              50, 55, 60, 65, 70, 150, 160, 170, 180, 190};
}  // namespace

int LevelIndexOf(int64_t value, int32_t unit) {
  if (value < 1) return 0;
  // Going down from the top makes the first hit the highest level. With unit 2, a value of 100
  // misses 60 x 2 = 120 but reaches 30 x 2 = 60, giving index 2.
  for (int i = kLevelCount - 1; i > 0; --i)
    if (value >= int64_t(kThresholds[i]) * unit) return i;
  return 0;
}

int32_t LevelThreshold(int index) {
  return index >= 0 && index < kLevelCount ? kThresholds[index] : 0;
}

int32_t LevelBaseScore(int index) {
  return index >= 0 && index < kLevelCount ? kBaseScores[index] : 0;
}

int32_t LevelValueOfLowest(const int32_t* values, int n, int32_t unit) {
  int64_t lowest = 0;
  if (values && n > 0) {
    lowest = values[0];
    for (int i = 1; i < n; ++i)
      if (values[i] < lowest) lowest = values[i];
  }
  return kBaseScores[LevelIndexOf(lowest, unit)];
}

int32_t StakeFromLowest(const int32_t* values, int n, int32_t x) {
  int64_t lowest = 100;
  if (values && n > 0) {
    lowest = INT64_MAX;
    for (int i = 0; i < n; ++i) {
      // The floor of 100 keeps the quotient below at 1 or more, so its logarithm exists.
      const int64_t v = values[i] < 101 ? 100 : values[i];
      if (v < lowest) lowest = v;
    }
  }
  // A lowest value of 850 gives 8 and so a power of 8; with x = 50 the stake is 8 x 6 = 48.
  const int64_t power = PowerOfTwo(FloorLog2(lowest / 100));
  return SaturateInt32(power * (int64_t(x) / 10 + 1));
}

void CopyLevelName(char* slot, const char* text) {
  std::memset(slot, 0, 16);
  if (!text) return;
  size_t n = 0;
  while (n < 15 && text[n]) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    if (c >= 0x81 && c <= 0xFE) {
      // A two-byte character that would pass byte 15, or lacks its second byte, is dropped whole.
      if (n + 2 > 15 || !text[n + 1]) break;
      n += 2;
    } else {
      ++n;
    }
  }
  std::memcpy(slot, text, n);
}

const char* NameFromMap(const LevelNameEntry* map, int count, int index) {
  if (!map || index < 0 || index >= count) return nullptr;
  return map[index].text;
}

void ElapsedSeconds(uint32_t startTick, uint32_t now, int32_t limitMs, int32_t* seconds,
                    int32_t* minutes) {
  int32_t s = 0;
  if (startTick != 0) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms.
    const uint32_t passed = now - startTick;
    const uint32_t limit = limitMs < 1 ? 60000u : static_cast<uint32_t>(limitMs);
    s = passed > limit ? 0 : static_cast<int32_t>(passed / 1000u);
  }
  if (seconds) *seconds = s;
  if (minutes) *minutes = s / 60;
}
