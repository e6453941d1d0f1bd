// Whole games played out by robots at every chair, checking the table after
// every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <vector>

#include "game_driver.h"
#include "rules/card_functions.h"
#include "rules/game_table.h"

namespace {
using namespace rules_test;

// Every play the finders offer a hand against the last play (or for a lead).
std::vector<PlayUnit> Offers(GameTable& t, const std::vector<int32_t>& hand, const PlayUnit& last,
                             bool open, std::mt19937& robot) {
  // A lead tries a few run lengths and group sizes, a follow only the last play's.
  const int runLength = 3 + static_cast<int>(robot() % 4);
  const int groupSize = 3 + static_cast<int>(robot() % 3);
  // The copy below has no bound of its own, so the hand must fit in kHandMax cards. Dealt hands
  // hold 27 and only shrink.
  int32_t ids[kHandMax];
  const int n = static_cast<int>(hand.size());
  std::copy(hand.begin(), hand.end(), ids);
  // Counted once for the hand and shared by the finders below, which all search the same unchanged
  // ids.
  int32_t hist[kOrderCounters] = {};
  t.CountCardOrders(ids, n, hist, kOrderCounters);
  std::vector<PlayUnit> out;
  // Only types that may beat the last play are searched.
  auto keep = [&](uint32_t beats, int steps, auto find) {
    // beats is a mask of the play types this kind may beat; a follow skips the search when the
    // last play's type bit is not in it.
    if (!open && !(beats & last.type)) return;
    // A follow searches upward from the last play, a lead from an empty one. Each find overwrites
    // u and so becomes the floor of the next step: three steps for singles give up to three rising
    // offers.
    PlayUnit u = open ? PlayUnit{} : last;
    // The smallest and the next ones above it.
    for (int step = 0; step < steps && find(&u); ++step)
      if (open || t.CanBeat(last, u)) out.push_back(u);
  };
  keep(kBeatSingle, 3,
       [&](PlayUnit* u) { return t.FindSingleAbove(ids, n, hist, kOrderCounters, u); });
  keep(kBeatPair, 2, [&](PlayUnit* u) { return t.FindPairAbove(ids, n, hist, kOrderCounters, u); });
  for (int len = 3; len <= 12; ++len) {
    // With runLength 4 a lead tries lengths 4 and 7. A follow to a single run keeps that run's
    // length; for another last type no length is ruled out here and the mask in keep decides.
    if (open ? len != runLength && len != runLength + 3 : last.type == kPlaySingleRun && last.count != len)
      continue;
    keep(kBeatSingleRun, 1, [&](PlayUnit* u) {
      return t.FindSingleRunAbove(ids, n, hist, kOrderCounters, u, len);
    });
  }
  for (int len = 3; len <= 12; ++len) {
    // count is in cards and len in pairs, so a last play of 8 cards leaves only len 4.
    if (open ? len != runLength : last.type == kPlayPairRun && last.count != 2 * len) continue;
    keep(kBeatPairRun, 1, [&](PlayUnit* u) {
      return t.FindPairRunAbove(ids, n, hist, kOrderCounters, u, len);
    });
  }
  for (int cards = 3; cards <= 8; ++cards)
    if (!open || cards == groupSize || cards == groupSize + 3) keep(kBeatGroup, 1, [&](PlayUnit* u) {
      return t.FindSameValueGroupAbove(ids, n, hist, kOrderCounters, u, cards);
    });
  keep(kBeatJokerPair, 1,
       [&](PlayUnit* u) { return t.FindJokerPairAbove(ids, n, hist, kOrderCounters, u); });
  keep(kBeatMixed510K, 1,
       [&](PlayUnit* u) { return t.FindMixed510K(ids, n, hist, kOrderCounters, u); });
  keep(kBeatSameSuit510K, 1,
       [&](PlayUnit* u) { return t.FindSameSuit510KAbove(ids, n, hist, kOrderCounters, u); });
  // Only a follow asks for a bomb this way; a lead takes its offers from the finders above.
  if (!open)
    keep(kBeatBomb, 1,
         [&](PlayUnit* u) { return t.FindBombAbove(ids, n, hist, kOrderCounters, u); });
  return out;
}

// Worked out once for each card id, so the check after each step can add up the points in hand by
// lookup.
const std::array<int8_t, kCardRecordCount> kPoints = [] {
  std::array<int8_t, kCardRecordCount> p{};
  for (int id = 0; id < kCardRecordCount; ++id) p[id] = static_cast<int8_t>(CardPoints(id, 0));
  return p;
}();

struct PlayoutStats {
  int games = 0;
  int plays = 0;
  int passes = 0;
  int refusedOffers = 0;
};

// One table, several games in a row as the server runs them.
void PlayTable(uint64_t seed, int games, PlayoutStats* stats, plat::ManualClock* clock) {
  // One seed feeds two generators: deal answers the table's draws, robot makes the players'
  // choices and the clock steps, so a failing seed replays the same games. deal is declared before
  // the scope that installs it and therefore outlives it.
  SequenceRandom deal(seed);
  RandomScope randomScope(&deal);
  std::mt19937 robot(static_cast<uint32_t>(seed));
  GameTable t;
  SeatFour(t);
  int previousFirst = -1;
  for (int g = 0; g < games; ++g) {
    int chairOut = -1;
    GameStartParams params;
    // Scores carry over from game to game and can sink, so the lowest possible minimum keeps
    // StartGame from refusing a losing chair.
    params.minScore = INT32_MIN;
    ASSERT_EQ(t.StartGame(&chairOut, params), 1);
    ASSERT_EQ(t.CheckDeck(), 1);
    if (previousFirst >= 0) {
      ASSERT_EQ(t.GetCurrentChair(), previousFirst);
    }
    // The test's own record of the hands, taken from the deal and reduced only by accepted plays,
    // to compare with the table's card records.
    std::array<std::vector<int32_t>, 4> held;
    for (int c = 0; c < 4; ++c) {
      held[c] = Hand(t, c);
      ASSERT_EQ(held[c].size(), 27u);
    }
    CardTableState* s = t.GetStateRecord();
    bool over = false;
    // The step limit turns a game that never ends into a failed check on over instead of an
    // endless loop.
    for (int step = 0; step < 2000 && !over; ++step) {
      clock->Advance(500 + robot() % 4000);
      const int chair = t.GetCurrentChair();
      ASSERT_TRUE(chair >= 0 && chair < 4);
      ASSERT_FALSE(held[chair].empty()) << "turn given to a chair with no cards";
      const bool open = s->lastPlayChair == -1;
      // Copied before the table is touched, so the CanBeat check after OnThrow still uses the play
      // this turn had to beat.
      const PlayUnit last = s->lastPlay;
      std::vector<PlayUnit> offers = Offers(t, held[chair], last, open, robot);
      if (open) {
        ASSERT_FALSE(offers.empty());
      }
      // A lead may not pass. A follow passes when it has no offer, and otherwise about one time in
      // four.
      const bool pass = !open && (offers.empty() || robot() % 4 == 0);
      if (pass) {
        PassRecord p = Pass(chair);
        ASSERT_EQ(t.IsThrowAllowed(&p), 1);
        t.OnPass(&p);
        ++stats->passes;
      } else {
        std::shuffle(offers.begin(), offers.end(), robot);
        bool played = false;
        for (const PlayUnit& offer : offers) {
          ThrowRecord r{};
          r.chair = chair;
          r.play = offer;
          r.play.mask = 0;       // claims count for nothing
          r.play.value = 0;
          // OnThrow judges the play before ApplyPlay carries it out. The checks that follow read
          // r.play rather than offer, because the table may have filled it in anew.
          if (!t.OnThrow(&r)) {
            ++stats->refusedOffers;
            continue;
          }
          if (!open) {
            ASSERT_EQ(t.CanBeat(last, r.play), 1);
          }
          ASSERT_EQ(r.play.type, offer.type);
          t.ApplyPlay(&r);
          for (int i = 0; i < r.play.count; ++i) {
            auto it = std::find(held[chair].begin(), held[chair].end(), r.play.ids[i]);
            ASSERT_NE(it, held[chair].end());
            held[chair].erase(it);
          }
          over = t.AfterPlay(&r) == 1;
          played = true;
          ++stats->plays;
          break;
        }
        if (!played) {
          ASSERT_FALSE(open) << "a lead the table would not take";
          PassRecord p = Pass(chair);
          t.OnPass(&p);
          ++stats->passes;
        }
      }
      // What every chair holds is what it was dealt less what it played.
      int8_t owner[kCardRecordCount];
      std::fill(std::begin(owner), std::end(owner), -1);
      // A card's points lie in a hand, in the current trick or in a chair's pointsWon. Summing the
      // three must give 200 after each step, or points were lost or counted twice.
      int points = s->trickPoints;
      for (const CardRecord& r : s->cards) {
        if (r.state != kCardInHand) continue;
        owner[r.id] = static_cast<int8_t>(r.owner);
        points += kPoints[r.id];
      }
      int inHand = 0;
      bool owned = true;
      for (int c = 0; c < 4; ++c) {
        points += s->time[c].pointsWon;
        inHand += static_cast<int>(held[c].size());
        // This finds expected cards that are missing or with the wrong chair; the count below
        // finds cards the table holds beyond the expected ones.
        for (int32_t id : held[c]) owned = owned && owner[id] == c;
      }
      ASSERT_TRUE(owned);
      ASSERT_EQ(std::count_if(std::begin(owner), std::end(owner), [](int8_t o) { return o >= 0; }),
                inHand);
      ASSERT_EQ(points, 200);
    }
    ASSERT_TRUE(over) << "game did not end";

    // Places: finishers numbered 1.. in order, holders 0, one side out.
    std::vector<int> places;
    for (int c = 0; c < 4; ++c) {
      const int place = s->finishPlace[c];
      ASSERT_EQ(place == 0, !held[c].empty());
      if (place) places.push_back(place);
    }
    std::sort(places.begin(), places.end());
    for (size_t i = 0; i < places.size(); ++i) ASSERT_EQ(places[i], static_cast<int>(i) + 1);
    ASSERT_TRUE((held[0].empty() && held[2].empty()) || (held[1].empty() && held[3].empty()));

    CardPlayInfo result{};
    ASSERT_EQ(t.FinishGame(&result, sizeof result, 0, 0, nullptr, 0), 1);
    const int teams = result.teamPoints[0] + result.teamPoints[1];
    // Doubling turns the 200 points of a deal into 400, as in 400 to 0.
    ASSERT_EQ(teams, result.doubled ? 400 : 200);
    int sum = 0;
    for (int c = 0; c < 4; ++c) sum += result.resultScores[c];
    ASSERT_EQ(sum, 0);
    // Read before EndPlay and PrepareNextGame reset the table, then compared with the chair that
    // leads after the next StartGame.
    previousFirst = t.FindChairByStateWord(1);
    ASSERT_EQ(t.GetNextStartChair(), previousFirst);
    ++stats->games;
    t.EndPlay();
    t.PrepareNextGame(nullptr, 0);
  }
}

// 2000 games in four shards of 125 tables, four games a table; ctest runs
// the shards side by side.
class GamePlayout : public ::testing::TestWithParam<int> {};

TEST_P(GamePlayout, RobotsAtEveryChairPlayWholeGames) {
  ProgramFolderScope folder;
  ManualClockScope clock;
  PlayoutStats stats;
  const uint64_t first = 1 + 125 * static_cast<uint64_t>(GetParam());
  // Shard 0 runs seeds 1 to 125 and shard 3 runs 376 to 500. A failed ASSERT only leaves
  // PlayTable, so the loop has to look for it itself; 125 tables of 4 games make the 500 expected
  // below.
  for (uint64_t seed = first; seed < first + 125 && !HasFatalFailure(); ++seed)
    PlayTable(seed, 4, &stats, &clock.clock);
  EXPECT_EQ(stats.games, 500);
  EXPECT_EQ(stats.refusedOffers, 0);
  EXPECT_GT(stats.passes, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, GamePlayout, ::testing::Range(0, 4));

}  // namespace
