// Whole games the server's robots play at every chair, each step folded into
// one digest: the moves chosen, every record the rules write, every chair's
// view of the table and the card records. The digest was recorded from the
// rules before their searches and scans were made cheaper; any change in
// what they answer changes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "tests/rules/game_driver.h"
#include "tools/qp-local-server/robot_player.h"

namespace {
using namespace rules_test;

struct Digest {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
};

// Every chair's view, each hand as the table lists it, and where each id
// (valid or not) is found.
void AddTable(GameTable& t, Digest* d) {
  static CardTableState view;
  for (int viewer = -1; viewer < 4; ++viewer) {
    ASSERT_EQ(t.FillState(&view, sizeof view, viewer, 0), 1);
    // A game's id is drawn from the system's random source.
    std::memset(view.start.gameId, 0, sizeof view.start.gameId);
    d->Add(view);
  }
  for (int c = -1; c <= 4; ++c) {
    int32_t ids[kHandMax];
    const int n = t.GetChairHand(c, ids);
    d->Add(n);
    d->Add(ids, sizeof(int32_t) * static_cast<size_t>(n));
    d->Add(t.CountChairCards(c));
  }
  const CardRecord* first = t.GetStateRecord()->cards;
  for (int32_t id = -2; id < kCardRecordCount + 2; ++id) {
    const CardRecord* r = t.FindCardRecord(id);
    d->Add(r ? r - first : -1);
  }
}

// A player who leads and follows with any play its hand holds, picked at
// random: so that the robots meet runs, pair runs, groups and bombs.
bool PickedMove(GameTable& t, int chair, std::mt19937& rng, ThrowRecord* record) {
  const CardTableState* s = t.GetStateRecord();
  int32_t ids[kHandMax];
  const int n = t.GetChairHand(chair, ids);
  int32_t hist[kOrderCounters] = {};
  t.CountCardOrders(ids, n, hist, kOrderCounters);
  const PlayUnit last = s->lastPlayChair == -1 ? PlayUnit{} : s->lastPlay;
  std::vector<PlayUnit> offers;
  auto keep = [&](auto find) {
    PlayUnit u = last;
    if (find(&u)) offers.push_back(u);
  };
  keep([&](PlayUnit* u) { return t.FindSingleAbove(ids, n, hist, kOrderCounters, u); });
  keep([&](PlayUnit* u) { return t.FindPairAbove(ids, n, hist, kOrderCounters, u); });
  for (int length = 3; length <= 12; ++length) {
    keep([&](PlayUnit* u) { return t.FindSingleRunAbove(ids, n, hist, kOrderCounters, u, length); });
    keep([&](PlayUnit* u) { return t.FindPairRunAbove(ids, n, hist, kOrderCounters, u, length); });
  }
  for (int cards = 3; cards <= 8; ++cards)
    keep([&](PlayUnit* u) { return t.FindSameValueGroupAbove(ids, n, hist, kOrderCounters, u, cards); });
  keep([&](PlayUnit* u) { return t.FindMixed510K(ids, n, hist, kOrderCounters, u); });
  keep([&](PlayUnit* u) { return t.FindSameSuit510KAbove(ids, n, hist, kOrderCounters, u); });
  keep([&](PlayUnit* u) { return t.FindJokerPairAbove(ids, n, hist, kOrderCounters, u); });
  keep([&](PlayUnit* u) { return t.FindBombAbove(ids, n, hist, kOrderCounters, u); });
  // Pair runs and bombs first: the robots answer them least often otherwise.
  std::shuffle(offers.begin(), offers.end(), rng);
  std::stable_partition(offers.begin(), offers.end(),
                        [](const PlayUnit& u) { return u.type == kPlayPairRun || u.type == kPlayBomb; });
  for (const PlayUnit& u : offers) {
    ThrowRecord r{};
    r.chair = chair;
    r.play = u;
    if (!t.OnThrow(&r)) continue;
    *record = r;
    return true;
  }
  return false;
}

// Games as the server runs them: the robot's move, else a pass; now and then
// a hand is dealt anew from the table's own cards to vary what the searches meet.
struct Tally {
  int games = 0, plays = 0, passes = 0, dealtAnew = 0;
  int met[10] = {};  // robot turns by the type bit of the play to beat
};

void PlayTable(uint64_t seed, int games, Digest* d, Tally* tally, plat::ManualClock* clock) {
  SequenceRandom deal(seed);
  RandomScope randomScope(&deal);
  std::mt19937 shuffle(static_cast<uint32_t>(seed));
  GameTable t;
  SeatFour(t);
  d->Add(t.FindCardRecord(0) != nullptr);
  for (int g = 0; g < games; ++g) {
    int chairOut = -1;
    GameStartParams params;
    params.minScore = INT32_MIN;
    ASSERT_EQ(t.StartGame(&chairOut, params), 1);
    t.SetHighValue(1 + static_cast<int32_t>(shuffle() % 13));
    CardTableState* s = t.GetStateRecord();
    if (shuffle() % 3 == 0) {
      // Four hands of 5 to 27 cards from the deck, the rest out of play.
      std::array<std::vector<int32_t>, 4> hands;
      std::vector<int32_t> deck(kCardRecordCount);
      for (int i = 0; i < kCardRecordCount; ++i) deck[i] = s->cards[i].id;
      std::shuffle(deck.begin(), deck.end(), shuffle);
      // Now and then hands of neighbouring ranks, rich in pair runs and bombs.
      if (shuffle() % 2)
        std::stable_sort(deck.begin(), deck.end(),
                         [](int32_t a, int32_t b) { return CardValue(a, 0) < CardValue(b, 0); });
      size_t sizes[4], dealt = 0;
      for (size_t& n : sizes) dealt += n = 5 + shuffle() % 23;
      size_t at = shuffle() % (kCardRecordCount - dealt + 1);
      for (int c = 0; c < 4; ++c) {
        hands[c].assign(deck.begin() + long(at), deck.begin() + long(at + sizes[c]));
        at += sizes[c];
      }
      SetHands(t, hands);
      ++tally->dealtAnew;
    }
    AddTable(t, d);
    bool over = false;
    for (int step = 0; step < 3000 && !over; ++step) {
      clock->Advance(700 + shuffle() % 3000);
      const int chair = t.GetCurrentChair();
      ASSERT_TRUE(chair >= 0 && chair < 4);
      ThrowRecord r{};
      // Chairs 0 and 1 play as a person would half the time, the robots otherwise.
      const bool picked = chair < 2 && shuffle() % 2 == 0;
      if (!picked && s->lastPlayChair != -1)
        for (int bit = 0; bit < 10; ++bit) tally->met[bit] += (s->lastPlay.type >> bit) & 1;
      if (picked ? PickedMove(t, chair, shuffle, &r) : ChooseRobotMove(t, chair, &r)) {
        d->Add(r);
        t.ApplyPlay(&r);
        over = t.AfterPlay(&r) == 1;
        d->Add(r);
        d->Add(over);
        ++tally->plays;
      } else {
        PassRecord p = Pass(chair);
        d->Add(t.IsThrowAllowed(&p));
        t.OnPass(&p);
        d->Add(p);
        ++tally->passes;
      }
      AddTable(t, d);
    }
    ASSERT_TRUE(over) << "game did not end";
    CardPlayInfo result{};
    ASSERT_EQ(t.FinishGame(&result, sizeof result, 0, 0, nullptr, 0), 1);
    d->Add(result);
    ++tally->games;
    t.EndPlay();
    t.PrepareNextGame(nullptr, 0);
  }
}

TEST(RobotGames, PlayAsTheyWereRecorded) {
  ProgramFolderScope folder;
  ManualClockScope clock;
  Digest d;
  Tally tally;
  for (uint64_t seed = 1; seed <= 48 && !HasFatalFailure(); ++seed) PlayTable(seed, 3, &d, &tally, &clock.clock);
  EXPECT_EQ(tally.games, 144);
  EXPECT_GT(tally.dealtAnew, 20);
  EXPECT_GT(tally.passes, 1000);
  // Runs, pair runs, bombs, groups, both kinds of 510K and the joker pair.
  for (int bit : {2, 3, 4, 5, 6, 7, 8}) EXPECT_GT(tally.met[bit], 30) << "type bit " << bit;
  EXPECT_EQ(d.h, 5076605099407107174ull) << tally.plays << " plays, " << tally.passes << " passes";
}

}  // namespace
