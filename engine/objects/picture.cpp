/*
 * Swaps the shown image and adds up frame delays, both through the one ImageFrame member.
 */
#include "engine/objects/picture.h"

void Picture::SetImageDesc(const ImageDesc* desc, int resize) {
  if (!desc) return;
  frame_.SetDesc(*desc);
  if (resize) SetSize(desc->width, desc->height);
  Refresh();
}

// The target frame's own delay is not counted: from 6 to 2 of 8 frames adds frames 6, 7, 0 and 1.
// Equal frames give 0, as does a target still not past the start after one wrap.
uint32_t Picture::GetDelayBetween(int32_t from, int32_t to) {
  uint32_t count = GetFrameCount();
  if (count == 0) return 0;
  int64_t first = from;
  int64_t end = to;
  if (end < first) end += count;
  if (end <= first) return 0;
  // Whole loops are counted at once, so a far target costs no more than one loop.
  uint64_t span = static_cast<uint64_t>(end - first);
  uint32_t sum = 0;
  if (span >= count) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += GetFrameDelay(static_cast<int32_t>(i));
    sum = static_cast<uint32_t>(total * (span / count));
    span %= count;
  }
  for (uint64_t i = 0; i < span; ++i) {
    sum += GetFrameDelay(static_cast<int32_t>(WrapFrameIndex(first + static_cast<int64_t>(i), count)));
  }
  return sum;
}
