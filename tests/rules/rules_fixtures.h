#pragma once
// Card ids and tables built the way the game builds them.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "card_names.h"
#include "process_scopes.h"
#include "rules/card_functions.h"
#include "rules/game_table.h"

namespace rules_test {

using namespace qp_test::cards;

// With the preset level the order of a plain rank other than the two is rank + 1.
constexpr int32_t OrderOf(int rank) { return rank == kTwo ? 20 : rank + 1; }

struct GameTable : CGameTable {
  GameTable()
      : CGameTable(-1, -1, 1, 4, 0, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100,
                   CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder) {}
};

inline PlayUnit Unit(uint32_t type, uint32_t mask, uint32_t value, int count,
                     std::initializer_list<int32_t> ids = {}) {
  PlayUnit u{};
  u.type = type;
  u.mask = mask;
  u.value = value;
  u.count = count;
  for (int32_t& id : u.ids) id = -1;
  int i = 0;
  for (int32_t id : ids) u.ids[i++] = id;
  return u;
}

inline PlayUnit NoPlay() { return PlayUnit{}; }

inline std::vector<int32_t> Ids(const PlayUnit& u) {
  std::vector<int32_t> out;
  for (int i = 0; i < u.count && i < kPlayUnitIds; ++i) out.push_back(u.ids[i]);
  return out;
}

}  // namespace rules_test

#include "platform/messages/clock.h"
#include "rules/card_game_table.h"
#include "rules/table_user.h"

namespace rules_test {

// The temporary card table the views search with: 8 chairs, 216 cards,
// 4 packs, 64 cards a chair.
struct WideCardTable : CCardGameTable {
  explicit WideCardTable(int32_t options = 0)
      : CCardGameTable(-1, -1, 1, 8, options, 0, 3, 216, 4, 64, 0, 0, 0, 0, nullptr, 30, 4, 2, 400,
                       0, 100, CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder,
                       ValueOrder) {}
};

// The card layer with the game's own numbers.
struct FourChairCardTable : CCardGameTable {
  explicit FourChairCardTable(int32_t options = 0)
      : CCardGameTable(-1, -1, 1, 4, options, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr, 30, 4, 2,
                       400, 0, 100, CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder,
                       ValueOrder) {}
};

struct FakeUser : CTableUser {
  FakeUser(int32_t id, int32_t seat, int32_t looker = 0, int* deaths = nullptr) : deaths_(deaths) {
    userId = id;
    chair = seat;
    isLooker = looker;
  }
  ~FakeUser() override {
    if (deaths_) ++*deaths_;
  }
  int IsReady() const override { return ready; }
  int ready = 0;
  int* deaths_;
};

// A manual clock for the test's lifetime, well past zero.
struct ManualClockScope : qp_test::ManualClockScope {
  ManualClockScope() : qp_test::ManualClockScope(100000) {}
};

}  // namespace rules_test
