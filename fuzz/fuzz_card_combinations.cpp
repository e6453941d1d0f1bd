// Throws that peers send are read by the card layer too: any ids, any claimed
// play, any mask, any histogram handed to a finder.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rules/card_functions.h"
#include "rules/card_game_table.h"

namespace {
bool Contains(const int32_t* ids, int n, int32_t id) {
  for (int i = 0; i < n; ++i)
    if (ids[i] == id) return true;
  return false;
}

void CheckUnit(const PlayUnit& u, const int32_t* ids, int n) {
  if (u.count < 0 || u.count > kPlayUnitIds) std::abort();
  for (int i = 0; i < u.count; ++i)
    if (u.ids[i] != -1 && !Contains(ids, n, u.ids[i])) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Header: mask (4), length knob (1), the play to beat (16), 16 histogram bytes.
  if (size < 37) return 0;
  uint32_t mask;
  std::memcpy(&mask, data, 4);
  const int knob = data[4];
  PlayUnit last;
  std::memset(&last, 0xff, sizeof last);
  std::memcpy(&last, data + 5, 16);
  int32_t hist[16];
  for (int i = 0; i < 16; ++i) hist[i] = static_cast<int8_t>(data[21 + i]);
  data += 37;
  size -= 37;

  int32_t ids[kPlayUnitIds];
  const int n = static_cast<int>(size / 2 < kPlayUnitIds ? size / 2 : kPlayUnitIds);
  for (int i = 0; i < n; ++i) ids[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);

  // A fresh table for every input, so that a crash replays from its input alone.
  CCardGameTable table(-1, -1, 1, 8, 0, 0, 3, 216, 4, 64, 0, 0, 0, 0, nullptr, 30, 4, 2, 400, 0, 100,
                       CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder);
  CandidateList list{};
  table.FindCardCombinations(0, ids, n, &list, mask);
  if (list.count < 0 || list.count > kCandidateMax) std::abort();
  for (int i = 0; i < list.count; ++i) CheckUnit(list.units[i], ids, n);
  table.PickBestPlay(last, &list);
  table.PickLargestCandidate(&list);

  const int wild = knob & 3;
  const int len = knob >> 2;
  PlayUnit u = last;
  table.FindBeatingSingle(ids, n, &u);
  table.FindBeatingPair(ids, n, hist, 16, wild, &u);
  table.FindBeatingBomb(ids, n, hist, 16, wild, &u, len);
  table.FindBeatingType8000(ids, n, hist, 16, wild, &u, len);
  table.FindBeatingType20(ids, n, hist, 16, wild, &u);
  table.FindBeatingType40(ids, n, hist, 16, wild, &u, len);
  table.FindBeatingType100(ids, n, hist, 16, wild, &u, len);
  table.FindBeatingType200(ids, n, hist, 16, wild, &u, len);
  table.FindBeatingType400(ids, n, hist, 16, wild, &u, len);
  table.FindBeatingType4000(ids, n, hist, 16, wild, &u, len);
  table.FindBeatingType80000(ids, n, hist, 16, wild, &u);
  // Once a finder has written the unit it holds cards of the input only.
  if (std::memcmp(&u, &last, sizeof u) != 0) CheckUnit(u, ids, n);
  return 0;
}
