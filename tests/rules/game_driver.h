#pragma once
// Seats, stacked decks and a server-side style driver for whole games.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "rules/game_table.h"
#include "rules/rules_random.h"
#include "rules_fixtures.h"

namespace rules_test {

// Draws its own sequence whatever the table seeds it with.
class SequenceRandom : public RulesRandom {
 public:
  explicit SequenceRandom(uint64_t seed = 1) : state_(seed * 2862933555777941757ull + 3037000493ull) {}
  void Seed(uint32_t) override {}
  int32_t Next() override {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>((state_ >> 33) & 0x7fffffff);
  }

 private:
  uint64_t state_;
};

// Hands the deal keys that sort the deck into the given order (ids by deck
// position), then answers 0.
class StackedDeck : public RulesRandom {
 public:
  explicit StackedDeck(const std::vector<int32_t>& order) {
    for (int p = 0; p < static_cast<int>(order.size()); ++p) keys_[order[p]] = 107999 - p;
  }
  void Seed(uint32_t) override {}
  int32_t Next() override { return next_ < 108 ? keys_[next_++] : 0; }

 private:
  std::array<int32_t, 108> keys_{};
  int next_ = 0;
};

// The deck order in which chair c is dealt hands[c] (27 each; the rest of the
// deck fills the gaps in id order).
inline std::vector<int32_t> DeckFor(const std::array<std::vector<int32_t>, 4>& hands) {
  std::vector<int32_t> order(108, -1);
  std::vector<bool> used(108, false);
  for (int c = 0; c < 4; ++c)
    for (size_t k = 0; k < hands[c].size(); ++k) {
      order[4 * k + c] = hands[c][k];
      used[hands[c][k]] = true;
    }
  int32_t next = 0;
  for (int32_t& id : order) {
    if (id != -1) continue;
    while (used[next]) ++next;
    id = next;
    used[next] = true;
  }
  return order;
}

// An empty program folder for the test, so no stray rules ini is read.
using ProgramFolderScope = qp_test::TempProgramFolder;

struct RandomScope {
  explicit RandomScope(RulesRandom* r) { SetRulesRandom(r); }
  ~RandomScope() { SetRulesRandom(nullptr); }
};

// Four robot players with some score and silver.
inline void SeatFour(CGameTable& table, int32_t score = 100, int32_t silver = 1000) {
  for (int c = 0; c < 4; ++c) {
    auto* u = new FakeUser(1000 + c, c);
    u->flags = kUserRobot;
    u->score = score;
    u->silver = silver;
    u->dealSeedA = c;
    u->dealSeedB = 7 * c;
    table.AddUser(u);
  }
}

// Leaves chair c holding exactly hands[c]; every other card is out of play.
inline void SetHands(CGameTable& table, const std::array<std::vector<int32_t>, 4>& hands) {
  CardTableState* s = table.GetStateRecord();
  for (CardRecord& r : s->cards) {
    r.state = kCardPlayedOld;
    r.owner = -1;
    for (int c = 0; c < 4; ++c)
      if (std::find(hands[c].begin(), hands[c].end(), r.id) != hands[c].end()) {
        r.state = kCardInHand;
        r.owner = c;
      }
  }
}

inline std::vector<int32_t> Hand(CGameTable& table, int chair) {
  int32_t ids[kHandMax];
  const int n = table.GetChairHand(chair, ids);
  std::vector<int32_t> out(ids, ids + n);
  std::sort(out.begin(), out.end());
  return out;
}

inline ThrowRecord Throw(int chair, uint32_t type, std::initializer_list<int32_t> ids) {
  ThrowRecord r{};
  r.chair = chair;
  r.play.type = type;
  r.play.count = static_cast<int32_t>(ids.size());
  for (int32_t& id : r.play.ids) id = -1;
  int i = 0;
  for (int32_t id : ids) r.play.ids[i++] = id;
  return r;
}

inline PassRecord Pass(int chair) {
  PassRecord r{};
  r.chair = chair;
  return r;
}

}  // namespace rules_test
