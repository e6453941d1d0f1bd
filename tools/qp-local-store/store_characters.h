#pragma once
// The characters (looks) the stand-ins hand out. The skin builder draws the
// hall's pictures of every one of them; characters 0 and 1 never stand on the
// table, so the store gives each user, robots too, one of the others.
#include <cstdint>

inline constexpr int32_t kStoreCharacters = 8;
inline constexpr int32_t kStoreFirstFigure = 2;

// One of the looks the store gives (a figure on the table and pictures in the skin).
inline bool IsStoreCharacter(int32_t character) {
  return character >= kStoreFirstFigure && character < kStoreCharacters;
}

// The character a user gets the first time the stand-ins meet him.
inline int32_t StoreCharacterFor(int32_t user_id) {
  const int32_t figures = kStoreCharacters - kStoreFirstFigure;
  const int32_t at = user_id % figures;
  return kStoreFirstFigure + (at < 0 ? at + figures : at);
}
