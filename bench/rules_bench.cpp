// The hint search on whole hands against a floor that is none of the
// project's code (the standard library sorting a copy of the hand, so that a
// slower rules library cannot loosen the goal): random deals, and hands built
// to hold plays (a long run, a pair run, bombs), where the search has the
// most to find, and plays those hands hold (singles, pairs, bombs), which it
// must read as plays. Each search's result is checked once before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "bench/bench_verdict.h"
#include "rules/card_functions.h"
#include "rules/game_table.h"

namespace {

constexpr int kHands = 10000;

struct Hands {
  std::vector<std::array<int32_t, kHandMax>> hands;
  std::vector<std::array<int32_t, kHandMax>> formed;
  // Plays of every rule set that each formed hand holds (a single, a pair,
  // its bombs), each a selection the search must read as a play.
  std::vector<std::vector<int32_t>> plays;
  Hands() {
    std::mt19937 rng(20261218);
    std::vector<int32_t> deck(kCardTotal);
    std::iota(deck.begin(), deck.end(), 0);
    hands.resize(kHands);
    for (auto& hand : hands) {
      std::shuffle(deck.begin(), deck.end(), rng);
      std::copy(deck.begin(), deck.begin() + kHandMax, hand.begin());
    }
    formed.resize(kHands);
    for (auto& hand : formed) hand = FormedHand(rng, &plays);
  }

  // A run of 5 to 10 singles, a run of 3 or 4 pairs and one or two bombs of
  // four to six cards, the rest dealt at random from what is left.
  static std::array<int32_t, kHandMax> FormedHand(std::mt19937& rng, std::vector<std::vector<int32_t>>* plays) {
    std::vector<int32_t> by_value[16];
    std::vector<int32_t> deck(kCardTotal);
    std::iota(deck.begin(), deck.end(), 0);
    std::shuffle(deck.begin(), deck.end(), rng);
    for (int32_t id : deck) by_value[CardValue(id, 0)].push_back(id);
    std::vector<int32_t> hand;
    auto take = [&](int value, int count) {
      for (int k = 0; k < count && !by_value[value].empty() && hand.size() < size_t(kHandMax); ++k) {
        hand.push_back(by_value[value].back());
        by_value[value].pop_back();
      }
    };
    // Only what was taken whole: a full hand cuts a play short.
    auto played = [&](size_t from, size_t count) {
      if (count > 0 && from + count <= hand.size())
        plays->emplace_back(hand.begin() + long(from), hand.begin() + long(from + count));
    };
    const int run = 5 + int(rng() % 6), run_from = 1 + int(rng() % (13 - run + 1));
    for (int v = run_from; v < run_from + run; ++v) take(v, 1);
    played(0, 1);
    const size_t pairs_at = hand.size();
    const int pairs = 3 + int(rng() % 2), pairs_from = 1 + int(rng() % (13 - pairs + 1));
    for (int v = pairs_from; v < pairs_from + pairs; ++v) take(v, 2);
    played(pairs_at, 2);
    for (int b = 0, bombs = 1 + int(rng() % 2); b < bombs; ++b) {
      const size_t bomb_at = hand.size();
      take(1 + int(rng() % 13), 4 + int(rng() % 3));
      played(bomb_at, hand.size() - bomb_at);
    }
    std::vector<int32_t> rest;
    for (auto& ids : by_value) rest.insert(rest.end(), ids.begin(), ids.end());
    std::shuffle(rest.begin(), rest.end(), rng);
    for (size_t k = 0; hand.size() < size_t(kHandMax); ++k) hand.push_back(rest[k]);
    std::shuffle(hand.begin(), hand.end(), rng);
    std::array<int32_t, kHandMax> out{};
    std::copy(hand.begin(), hand.end(), out.begin());
    return out;
  }
};

const Hands& TheHands() {
  static const Hands h;
  return h;
}

CGameTable& TheTable() {
  static CGameTable table(-1, -1, 1, 4, 0, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr, 30, 4, 2, 400,
                          0, 100, CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder,
                          ValueOrder);
  return table;
}

// The floor: a sorted copy of each hand.
void BM_SortHand(benchmark::State& state) {
  const auto& hands = TheHands().hands;
  size_t i = 0;
  for (auto _ : state) {
    std::array<int32_t, kHandMax> copy = hands[i];
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy);
    if (++i == hands.size()) i = 0;
  }
}
BENCHMARK(BM_SortHand);

// A full classification of the cards over every type, no play on the table.
// Checked once before it is timed: `expect_plays` says whether every
// selection must be read as a play (the plays the hands were built from) or
// none may be (a whole hand of 27 cards is no one play).
template <class Selections>
void FindHints(benchmark::State& state, const Selections& selections, bool expect_plays) {
  CGameTable& table = TheTable();
  const PlayUnit none{};
  long read = 0;
  for (const auto& cards : selections) {
    CandidateList list{};
    read += table.FindHintPlays(0, cards.data(), int(cards.size()), &list, none, kPlayAllTypes) > 0 && list.count > 0;
  }
  if (read != (expect_plays ? long(selections.size()) : 0))
    return state.SkipWithError(expect_plays ? "a play the hand holds was not read as one" : "a whole hand was read as one play");
  size_t i = 0;
  for (auto _ : state) {
    CandidateList list{};
    benchmark::DoNotOptimize(
        table.FindHintPlays(0, selections[i].data(), int(selections[i].size()), &list, none, kPlayAllTypes));
    benchmark::DoNotOptimize(list);
    if (++i == selections.size()) i = 0;
  }
}
void BM_FindHintPlays(benchmark::State& state) { FindHints(state, TheHands().hands, false); }
void BM_FindHintPlaysFormed(benchmark::State& state) { FindHints(state, TheHands().formed, false); }
void BM_FindHintPlaysOnPlays(benchmark::State& state) { FindHints(state, TheHands().plays, true); }
BENCHMARK(BM_FindHintPlays);
BENCHMARK(BM_FindHintPlaysFormed);
BENCHMARK(BM_FindHintPlaysOnPlays);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  std::printf("Hint search per hand as a multiple of sorting the hand (%.1f ns)\n", times.Time("BM_SortHand"));
  verdicts.AtMost("FindHintPlays, random hands", times.RatioStat("BM_FindHintPlays", "BM_SortHand"), 20);
  verdicts.AtMost("FindHintPlays, hands holding plays", times.RatioStat("BM_FindHintPlaysFormed", "BM_SortHand"), 20);
  verdicts.AtMost("FindHintPlays, the plays themselves", times.RatioStat("BM_FindHintPlaysOnPlays", "BM_SortHand"), 20);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
