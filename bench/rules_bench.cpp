// The hint search on whole hands against a floor that is none of the
// project's code (the standard library sorting a copy of the hand, so that a
// slower rules library cannot loosen the goal): random deals, and hands built
// to hold plays (a long run, a pair run, bombs), where the search has the
// most to find. Each search's result is checked once before it is timed.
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
    for (auto& hand : formed) hand = FormedHand(rng);
  }

  // A run of 5 to 10 singles, a run of 3 or 4 pairs and one or two bombs of
  // four to six cards, the rest dealt at random from what is left.
  static std::array<int32_t, kHandMax> FormedHand(std::mt19937& rng) {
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
    const int run = 5 + int(rng() % 6), run_from = 1 + int(rng() % (13 - run + 1));
    for (int v = run_from; v < run_from + run; ++v) take(v, 1);
    const int pairs = 3 + int(rng() % 2), pairs_from = 1 + int(rng() % (13 - pairs + 1));
    for (int v = pairs_from; v < pairs_from + pairs; ++v) take(v, 2);
    for (int b = 0, bombs = 1 + int(rng() % 2); b < bombs; ++b) take(1 + int(rng() % 13), 4 + int(rng() % 3));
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

// A full classification of the hand over every type, no play on the table.
void FindHints(benchmark::State& state, const std::vector<std::array<int32_t, kHandMax>>& hands) {
  CGameTable& table = TheTable();
  const PlayUnit none{};
  // A search that finds nothing would be quick: every hand of 27 cards holds
  // at least its singles.
  long found = 0;
  for (const auto& hand : hands) {
    CandidateList list{};
    if (table.FindHintPlays(0, hand.data(), kHandMax, &list, none, kPlayAllTypes) > 0) ++found;
  }
  if (found != long(hands.size())) return state.SkipWithError("the hint search found nothing in a hand");
  size_t i = 0;
  for (auto _ : state) {
    CandidateList list{};
    benchmark::DoNotOptimize(
        table.FindHintPlays(0, hands[i].data(), kHandMax, &list, none, kPlayAllTypes));
    benchmark::DoNotOptimize(list);
    if (++i == hands.size()) i = 0;
  }
}
void BM_FindHintPlays(benchmark::State& state) { FindHints(state, TheHands().hands); }
void BM_FindHintPlaysFormed(benchmark::State& state) { FindHints(state, TheHands().formed); }
BENCHMARK(BM_FindHintPlays);
BENCHMARK(BM_FindHintPlaysFormed);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  std::printf("Hint search per hand as a multiple of sorting the hand (%.1f ns)\n", times.Time("BM_SortHand"));
  verdicts.AtMost("FindHintPlays, random hands", times.RatioStat("BM_FindHintPlays", "BM_SortHand"), 20);
  verdicts.AtMost("FindHintPlays, hands holding plays", times.RatioStat("BM_FindHintPlaysFormed", "BM_SortHand"), 20);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
