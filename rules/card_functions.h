#pragma once
// The 108-card id space and the six card functions. The rules and the views
// turn ids into value, suit, points and order only through the wrappers below,
// which call whatever functions the most recently built card table installed.
#include <cstdint>

constexpr int kCardTotal = 108;   // two packs of 54
constexpr int kFacesPerPack = 54;
constexpr int kChairMax = 4;
constexpr int kSmallJokerFace = 52;
constexpr int kBigJokerFace = 53;

using CardIdFunction = int32_t (*)(int32_t id, int32_t extra);
using CardLevelFunction = int32_t (*)(int32_t idOrValue, int32_t level, int32_t extra);

// In the order the game hands them to the card table's constructor.
struct CardFunctions {
  CardIdFunction value;
  CardIdFunction suit;
  CardIdFunction faceValue;
  CardIdFunction points;
  CardLevelFunction order;       // stored, never called by the wrappers
  CardLevelFunction valueOrder;
};

// The game's own six.
int32_t CardValue(int32_t id, int32_t extra);
int32_t CardSuit(int32_t id, int32_t extra);
int32_t CardFaceValue(int32_t id, int32_t extra);
int32_t CardPoints(int32_t id, int32_t extra);
int32_t CardOrder(int32_t id, int32_t level, int32_t extra);
int32_t ValueOrder(int32_t value, int32_t level, int32_t extra);

constexpr CardFunctions kGameCardFunctions{CardValue, CardSuit, CardFaceValue,
                                           CardPoints, CardOrder, ValueOrder};

// Process-wide: every table uses the set installed last. Until a table is
// built the game's own set is in place. A null member keeps the current one.
void InstallCardFunctions(const CardFunctions& fns);
CardFunctions InstalledCardFunctions();

int32_t GetCardValue(int32_t id, int32_t extra = 0);
int32_t GetCardSuit(int32_t id, int32_t extra = 0);
int32_t GetCardFaceValue(int32_t id, int32_t extra = 0);
int32_t GetCardPoints(int32_t id, int32_t extra = 0);
int32_t GetValueOrder(int32_t value, int32_t level, int32_t extra = 0);
// The order of the card's value under the level (value function, then order function).
int32_t GetCardOrder(int32_t id, int32_t level, int32_t extra = 0);

// Fixed bounds, not the table's configured card total or chair count. Inline:
// the rules ask them of every card of a hand in every scan.
inline int IsValidCardId(int32_t id) { return id >= 0 && id < kCardTotal ? 1 : 0; }
inline int IsValidChair(int32_t chair) { return chair >= 0 && chair < kChairMax ? 1 : 0; }
