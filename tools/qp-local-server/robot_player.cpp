#include "tools/qp-local-server/robot_player.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "rules/game_table.h"
#include "rules/play_types.h"
#include "tools/qp-local-store/store_characters.h"

std::string MakeRobotWireRecord(CGameTable& table, int chair, int32_t user_id) {
  TablePlayerRecord r{};
  r.chair = chair;
  table.MakeRobotPlayer(chair, &r);
  r.word0 = user_id;
  // A look the skin has pictures of, the same one the store keeps for this robot.
  r.word32 = StoreCharacterFor(user_id);
  r.word12 = table.GetTableNumber();
  r.chair = chair;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

namespace {

// Whether the table takes `unit` from the chair; the record then holds it.
bool Accepts(CGameTable& table, int chair, const PlayUnit& unit, ThrowRecord* record) {
  ThrowRecord r{};
  r.chair = chair;
  r.play = unit;
  for (int i = std::max(0, unit.count); i < kPlayUnitIds; ++i) r.play.ids[i] = -1;
  if (!table.OnThrow(&r)) return false;
  *record = r;
  return true;
}

bool IsStrongKind(uint32_t type) {
  return type == kPlayBomb || type == kPlayGroup || type == kPlayMixed510K || type == kPlayJokerPair ||
         type == kPlaySameSuit510K;
}

}  // namespace

bool ChooseRobotMove(CGameTable& table, int chair, ThrowRecord* record) {
  CardTableState* state = table.GetStateRecord();
  if (!state) return false;
  int32_t ids[kHandMax];
  const int n = table.GetChairHand(chair, ids);
  if (n <= 0) return false;
  int32_t hist[kOrderCounters] = {};
  table.CountCardOrders(ids, n, hist, kOrderCounters);
  const bool open = state->lastPlayChair == -1;

  if (open) {
    PlayUnit whole{};
    whole.count = n;
    std::memcpy(whole.ids, ids, sizeof(int32_t) * static_cast<size_t>(n));
    whole.type = kPlayAllTypes & ~kPlayBomb;
    if (Accepts(table, chair, whole, record)) return true;
    PlayUnit single{};
    return table.FindSingleAbove(ids, n, hist, kOrderCounters, &single) && Accepts(table, chair, single, record);
  }

  const PlayUnit last = state->lastPlay;
  if (state->lastPlayChair == table.GetPartnerChair(chair)) return false;
  const int opponent_left = table.CountChairCards(state->lastPlayChair);
  const bool worth_it = state->trickPoints >= 10 || opponent_left <= 6 || n <= 8;
  // A strong kind is spent on a plain play only when the trick is worth it:
  // otherwise its searches would find offers never tried.
  const bool strong = worth_it || IsStrongKind(last.type);
  // At most one offer a search below, each searched for in place: kept on
  // the stack, a robot moves every turn. The last entry is only ever searched in.
  constexpr size_t kOffersMax = 16;
  std::array<PlayUnit, kOffersMax + 1> found;
  size_t offered = 0;
  // beats: the types the search's plays may beat. A play that may not beat
  // the last one is never offered, so its search is not made.
  auto offer = [&](uint32_t beats, auto find) {
    if ((beats & last.type) == 0) return;
    PlayUnit& u = found[offered];
    u = last;
    if (find(&u) && table.CanBeat(last, u) && offered < kOffersMax) ++offered;
  };
  // The cheapest first: fewer cards, lower value. Sorted by place in the
  // list, so that no offer is copied about.
  auto play_cheapest = [&]() {
    std::array<uint8_t, kOffersMax> order;
    for (size_t i = 0; i < offered; ++i) order[i] = static_cast<uint8_t>(i);
    std::stable_sort(order.begin(), order.begin() + offered, [&](uint8_t ia, uint8_t ib) {
      const PlayUnit& a = found[ia];
      const PlayUnit& b = found[ib];
      if (a.count != b.count) return a.count < b.count;
      return a.value < b.value;
    });
    for (size_t i = 0; i < offered; ++i)
      if (Accepts(table, chair, found[order[i]], record)) return true;
    offered = 0;
    return false;
  };
  // Plain kinds before strong ones: the strong are searched for only when no
  // plain play was taken.
  offer(kBeatSingle, [&](PlayUnit* u) { return table.FindSingleAbove(ids, n, hist, kOrderCounters, u); });
  offer(kBeatPair, [&](PlayUnit* u) { return table.FindPairAbove(ids, n, hist, kOrderCounters, u); });
  if (last.type == kPlaySingleRun)
    offer(kBeatSingleRun,
          [&](PlayUnit* u) { return table.FindSingleRunAbove(ids, n, hist, kOrderCounters, u, last.count); });
  if (last.type == kPlayPairRun)
    offer(kBeatPairRun,
          [&](PlayUnit* u) { return table.FindPairRunAbove(ids, n, hist, kOrderCounters, u, last.count / 2); });
  if (play_cheapest()) return true;
  if (!strong) return false;
  // No group larger than the most cards of one order is there to find.
  const int most = *std::max_element(std::begin(hist), std::end(hist));
  for (int cards = 3; cards <= std::min(8, most); ++cards)
    offer(kBeatGroup,
          [&](PlayUnit* u) { return table.FindSameValueGroupAbove(ids, n, hist, kOrderCounters, u, cards); });
  offer(kBeatMixed510K, [&](PlayUnit* u) { return table.FindMixed510K(ids, n, hist, kOrderCounters, u); });
  offer(kBeatSameSuit510K,
        [&](PlayUnit* u) { return table.FindSameSuit510KAbove(ids, n, hist, kOrderCounters, u); });
  offer(kBeatJokerPair, [&](PlayUnit* u) { return table.FindJokerPairAbove(ids, n, hist, kOrderCounters, u); });
  offer(kBeatBomb, [&](PlayUnit* u) { return table.FindBombAbove(ids, n, hist, kOrderCounters, u); });
  return play_cheapest();
}
