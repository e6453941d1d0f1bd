// Throws and passes as peers send them reach the table's turn logic: any
// records, in any order, through whole games. The table must refuse what is
// not a legal move and keep its books whatever it is sent.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/untraced.h"
#include "rules/card_functions.h"
#include "rules/game_table.h"
#include "rules/rules_random.h"

namespace {
class InputRandom : public RulesRandom {
 public:
  explicit InputRandom(uint32_t s) : state_(s) {}
  void Seed(uint32_t) override {}
  int32_t Next() override {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int32_t>((state_ >> 1) & 0x7fffffff);
  }

 private:
  uint32_t state_;
};

struct Robot : CTableUser {};

void Check(bool ok) {
  if (!ok) std::abort();
}

// The points of each card id, as the rules count them.
struct PointsTable {
  int points[kCardTotal];
  PointsTable() {
    for (int id = 0; id < kCardTotal; ++id) points[id] = GetCardPoints(id);
  }
};

// Books that hold after every step: 108 cards, 200 points, a valid turn
// whose chair holds cards. The check's own branches are not the table's:
// traced, each of them cost a call into the fuzzer on every step and told it
// nothing.
QP_UNTRACED void CheckBooks(CGameTable& t) {
  static const PointsTable table;
  const CardTableState* s = t.GetStateRecord();
  int points = s->trickPoints;
  int seen[kCardRecordCount] = {};
  int held[kChairMax] = {};
  for (const CardRecord& r : s->cards) {
    Check(r.id >= 0 && r.id < kCardTotal);
    ++seen[r.id];
    if (r.state == kCardInHand) {
      Check(r.owner >= 0 && r.owner < kChairMax);
      ++held[r.owner];
      points += table.points[r.id];
    }
  }
  for (int n : seen) Check(n == 1);
  for (int c = 0; c < 4; ++c) points += s->time[c].pointsWon;
  Check(points == 200);
  Check(s->trickPointCount >= 0 && s->trickPointCount <= kPointCardMax);
  const int current = t.GetCurrentChair();
  Check(current >= 0 && current < kChairMax);
  Check(held[current] > 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t seed;
  std::memcpy(&seed, data, 4);
  data += 4;
  size -= 4;
  InputRandom random(seed);
  SetRulesRandom(&random);
  {
    CGameTable t(-1, -1, 1, 4, 0, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr, 30, 4, 2, 400, 0, 100,
                 CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder, ValueOrder);
    for (int c = 0; c < 4; ++c) {
      auto* u = new Robot;
      u->userId = 100 + c;
      u->chair = c;
      u->score = 100;
      u->silver = 1000;
      t.AddUser(u);
    }
    GameStartParams params;
    params.minScore = INT32_MIN;
    int chair = -1;
    Check(t.StartGame(&chair, params) == 1);
    CardTableState* s = t.GetStateRecord();
    while (size >= 2) {
      const uint8_t op = data[0];
      const uint8_t arg = data[1];
      data += 2;
      size -= 2;
      const int current = t.GetCurrentChair();
      if (op % 3 == 0) {
        PassRecord p{};
        p.chair = arg % 2 ? current : static_cast<int8_t>(arg);
        if (t.IsThrowAllowed(&p)) t.OnPass(&p);
      } else {
        // A throw: the header from the input, the ids picked from the
        // thrower's hand (or raw ids now and then).
        ThrowRecord r{};
        r.chair = op % 3 == 1 ? current : static_cast<int8_t>(arg);
        const size_t take = size < 8 ? size : 8;
        uint8_t header[8] = {};
        std::memcpy(header, data, take);
        data += take;
        size -= take;
        r.play.type = 1u << (header[0] % 10);
        r.play.value = header[1];
        r.play.mask = header[2];
        r.play.count = header[3] % 30;
        for (int32_t& id : r.play.ids) id = -1;
        int32_t hand[kHandMax];
        const int n = t.GetChairHand(IsValidChair(r.chair) ? r.chair : 0, hand);
        for (int i = 0; i < r.play.count && i < 4 + header[4] % 24; ++i) {
          const uint8_t pick = i < 3 ? header[5 + i] : static_cast<uint8_t>(header[5] + 7 * i);
          r.play.ids[i] = (header[4] & 0x80) ? pick % 120 - 6 : (n ? hand[(pick + i) % n] : pick);
        }
        const PlayUnit last = s->lastPlay;
        const bool open = s->lastPlayChair == -1;
        if (t.OnThrow(&r)) {
          Check(r.chair == current);
          if (!open) Check(t.CanBeat(last, r.play) == 1);
          else Check(r.play.type != kPlayBomb);
          t.ApplyPlay(&r);
          if (t.AfterPlay(&r) == 1) {
            CardPlayInfo result{};
            Check(t.FinishGame(&result, sizeof result, 0, 0, nullptr, 0) == 1);
            int sum = 0;
            for (int c = 0; c < 4; ++c) sum += result.resultScores[c];
            Check(sum == 0);
            t.EndPlay();
            t.PrepareNextGame(nullptr, 0);
            Check(t.StartGame(&chair, params) == 1);
            s = t.GetStateRecord();
          }
        }
      }
      CheckBooks(t);
    }
    CardTableState view;
    t.FillState(&view, sizeof view, static_cast<int>(seed % 6) - 1, 0);
  }
  SetRulesRandom(nullptr);
  return 0;
}
