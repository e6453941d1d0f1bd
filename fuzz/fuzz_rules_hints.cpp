// Plays that peers send are classified and compared by the rules: any ids, any
// claimed play on the table, any mask.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rules/card_functions.h"
#include "rules/game_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Header: mask (4 bytes), level (1), the play on the table (16: type, mask, value, count).
  if (size < 21) return 0;
  uint32_t typeMask;
  std::memcpy(&typeMask, data, 4);
  // A fresh table for every input, so that a crash replays from its input alone.
  CGameTable table(-1, -1, 1, 4, 0, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100,
                   CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder);
  const uint8_t knob = data[4];
  table.SetHighValue(knob % 16);
  PlayUnit last;
  std::memset(&last, 0xff, sizeof last);
  std::memcpy(&last, data + 5, 16);
  data += 21;
  size -= 21;

  int32_t ids[kPlayUnitIds];
  const int n = static_cast<int>(size / 4 < kPlayUnitIds ? size / 4 : kPlayUnitIds);
  for (int i = 0; i < n; ++i) {
    std::memcpy(&ids[i], data + 4 * i, 4);
    // Mostly real cards, with empty slots and foreign ids now and then.
    if (ids[i] >= 0) ids[i] %= 120;
  }

  CandidateList list{};
  table.FindHintPlays(0, ids, n, &list, last, typeMask);
  if (list.count < 0 || list.count > kCandidateMax) std::abort();
  for (int i = 0; i < list.count; ++i) {
    const PlayUnit& u = list.units[i];
    if (u.count < 1 || u.count > kPlayUnitIds) std::abort();
    for (int k = 0; k < u.count; ++k)
      if (!IsValidCardId(u.ids[k])) std::abort();
    table.CanBeat(last, u);
  }
  table.PickBestPlay(last, &list);

  int32_t hist[kOrderCounters] = {};
  table.CountCardOrders(ids, n, hist, kOrderCounters);
  PlayUnit unit = last;
  table.FindBombAbove(ids, n, hist, kOrderCounters, &unit);
  unit = last;
  table.FindPairRunAbove(ids, n, hist, kOrderCounters, &unit, 3 + knob % 10);
  unit = last;
  table.FindSameSuit510KAbove(ids, n, hist, kOrderCounters, &unit);
  table.SetHighValue(1);
  return 0;
}
