#pragma once
// The card layer's own play types (one bit each in PlayUnit::type), with wild
// cards in mind. The game's turn logic uses the game's types instead; the views
// use these through a short-lived card table for hints.
#include <cstdint>

enum CardPlayType : uint32_t {
  kCardSingle = 0x1,
  kCardPair = 0x2,
  kCardTriple = 0x4,
  kCardThreeTwo = 0x20,       // three of one value and two of another
  kCardRunOfFive = 0x40,
  kCardPairRun = 0x100,
  kCardTripleRun = 0x200,
  kCardTriplesPairs = 0x400,  // k consecutive triples and k consecutive pairs
  kCardBomb = 0x1000,
  kCardSuitedRun = 0x4000,
  kCardLongGroup = 0x8000,    // six to ten of one value
  kCardFourJokers = 0x80000,
  kCardAnyCards = 0x10000000,
};

constexpr uint32_t kCardBombMask = 0x1767;
constexpr uint32_t kCardTopMask = 0x81767;  // four jokers and the catch-all
constexpr int kCardRunLength = 5;
