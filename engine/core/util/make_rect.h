#pragma once
// Fills any four-word record (a rectangle, an engine event) in one call that
// can be used inline, e.g. SendEvent(MakeRect(&ev, id, code, 0, 0)).
#include <cstdint>
#include <cstring>
#include <type_traits>

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
static_assert(sizeof(Rect) == 16);
inline int32_t RectWidth(const Rect& r) { return r.right - r.left; }
inline int32_t RectHeight(const Rect& r) { return r.bottom - r.top; }

// Records whose words carry pointers (EngineEvent) are wider on 64-bit and
// have an overload of their own.
template <class Record>
  requires(sizeof(Record) == 4 * sizeof(uint32_t) && std::is_trivially_copyable_v<Record>)
Record* MakeRect(Record* record, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t words[4] = {a, b, c, d};
  std::memcpy(static_cast<void*>(record), words, sizeof words);
  return record;
}
