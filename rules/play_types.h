#pragma once
// The game's play types: one bit each in PlayUnit::type.
#include <cstdint>

enum PlayType : uint32_t {
  kPlaySingle = 1,
  kPlayPair = 2,
  kPlaySingleRun = 4,
  kPlayPairRun = 8,
  kPlayBomb = 16,
  kPlayGroup = 32,         // three or more cards of one order
  kPlayMixed510K = 64,
  kPlayJokerPair = 128,
  kPlaySameSuit510K = 256,
  kPlayAllTypes = 0x1ff,
};

// The type bits each play may beat.
enum PlayBeatMask : uint32_t {
  kBeatSingle = 0x1,
  kBeatPair = 0x2,
  kBeatSingleRun = 0x4,
  kBeatPairRun = 0x8,
  kBeatBomb = 0x18,
  kBeatGroup = 0x27,
  kBeatMixed510K = 0x3f,
  kBeatJokerPair = 0xff,
  kBeatSameSuit510K = 0x1ff,
};

constexpr int kOrderCounters = 30;  // order histogram, entries 1..22 used
constexpr int kRunMinLength = 3;
constexpr int kRunMaxLength = 12;
constexpr int kRunTopOrder = 13;    // runs stop at the ace
constexpr int kLevelOrder = 20;
constexpr int kSmallJokerOrder = 21;
constexpr int kBigJokerOrder = 22;
constexpr uint32_t kMixed510KValue = 10000;
// A same-suit 5-10-K's value by its suit: each suit ranks apart, all above a
// mixed one.
constexpr uint32_t SameSuit510KValue(int32_t suit) {
  switch (suit) {
    case 1: return 10001;
    case 3: return 10002;
    case 0: return 10003;
    case 2: return 10004;
    default: return 0;
  }
}
constexpr uint32_t kBombPartScale = 10000;
