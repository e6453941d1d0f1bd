/*
 * Turns card ids into value, suit, points and order through six process-wide function slots, which
 * start out with the functions defined here. The Get wrappers load a slot at each call, so an
 * install reaches every table, not only the newest one. CardPoints and CardOrder go back through
 * the wrappers, so they follow an installed value function too.
 */
#include "rules/card_functions.h"

#include <atomic>

namespace {
// Tables may be built on several threads (the local server runs one per
// table); the stores race benignly, so relaxed atomics keep that defined.
std::atomic<CardIdFunction> g_valueFn{CardValue};
std::atomic<CardIdFunction> g_suitFn{CardSuit};
std::atomic<CardIdFunction> g_faceValueFn{CardFaceValue};
std::atomic<CardIdFunction> g_pointsFn{CardPoints};
std::atomic<CardLevelFunction> g_orderFn{CardOrder};
std::atomic<CardLevelFunction> g_valueOrderFn{ValueOrder};

template <typename F>
void StoreIfSet(std::atomic<F>& slot, F fn) {
  // Skipping null keeps every slot callable, which is why the wrappers call what they load without
  // a check.
  if (fn) slot.store(fn, std::memory_order_relaxed);
}
}  // namespace

int32_t CardValue(int32_t id, int32_t) {
  // Both packs fold onto the same 54 faces: id 57 gives face 3 and value 4, id 107 gives face 53
  // and value 15. The id must not be negative, since % keeps the sign.
  const int32_t face = id % kFacesPerPack;
  if (face == kSmallJokerFace) return 14;
  if (face == kBigJokerFace) return 15;
  return face % 13 + 1;
}

int32_t CardSuit(int32_t id, int32_t) {
  const int32_t face = id % kFacesPerPack;
  if (face == kSmallJokerFace || face == kBigJokerFace) return 5;
  return face / 13;
}

// Jokers have no case of their own here: face 52 gives 1 and face 53 gives 2, like two plain
// cards.
int32_t CardFaceValue(int32_t id, int32_t) { return id % kFacesPerPack % 13 + 1; }

int32_t CardPoints(int32_t id, int32_t extra) {
  switch (GetCardValue(id, extra)) {
    case 4:  // five
      return 5;
    case 9:   // ten
    case 12:  // king
      return 10;
    default:
      return 0;
  }
}

int32_t CardOrder(int32_t id, int32_t level, int32_t extra) {
  return GetValueOrder(GetCardValue(id, extra), level, extra);
}

int32_t ValueOrder(int32_t value, int32_t level, int32_t) {
  if (value == 14) return 21;
  if (value == 15) return 22;
  // The level's value rises above the plain ones but stays below the jokers: at level 5, value 5
  // gives 20 while value 13 stays 13.
  if (value == level) return 20;
  return value;
}

void InstallCardFunctions(const CardFunctions& fns) {
  StoreIfSet(g_valueFn, fns.value);
  StoreIfSet(g_suitFn, fns.suit);
  StoreIfSet(g_faceValueFn, fns.faceValue);
  StoreIfSet(g_pointsFn, fns.points);
  StoreIfSet(g_orderFn, fns.order);
  StoreIfSet(g_valueOrderFn, fns.valueOrder);
}

CardFunctions InstalledCardFunctions() {
  return {g_valueFn.load(std::memory_order_relaxed),     g_suitFn.load(std::memory_order_relaxed),
          g_faceValueFn.load(std::memory_order_relaxed), g_pointsFn.load(std::memory_order_relaxed),
          g_orderFn.load(std::memory_order_relaxed),     g_valueOrderFn.load(std::memory_order_relaxed)};
}

int32_t GetCardValue(int32_t id, int32_t extra) {
  return g_valueFn.load(std::memory_order_relaxed)(id, extra);
}
int32_t GetCardSuit(int32_t id, int32_t extra) {
  return g_suitFn.load(std::memory_order_relaxed)(id, extra);
}
int32_t GetCardFaceValue(int32_t id, int32_t extra) {
  return g_faceValueFn.load(std::memory_order_relaxed)(id, extra);
}
int32_t GetCardPoints(int32_t id, int32_t extra) {
  return g_pointsFn.load(std::memory_order_relaxed)(id, extra);
}
int32_t GetValueOrder(int32_t value, int32_t level, int32_t extra) {
  return g_valueOrderFn.load(std::memory_order_relaxed)(value, level, extra);
}
int32_t GetCardOrder(int32_t id, int32_t level, int32_t extra) {
  return GetValueOrder(GetCardValue(id, extra), level, extra);
}

