// The hint search on whole hands against the cost of counting a hand's orders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "rules/card_functions.h"
#include "rules/game_table.h"

namespace {

constexpr int kHands = 10000;

struct Hands {
  std::vector<std::array<int32_t, kHandMax>> hands;
  Hands() {
    std::mt19937 rng(20261218);
    std::vector<int32_t> deck(kCardTotal);
    std::iota(deck.begin(), deck.end(), 0);
    hands.resize(kHands);
    for (auto& hand : hands) {
      std::shuffle(deck.begin(), deck.end(), rng);
      std::copy(deck.begin(), deck.begin() + kHandMax, hand.begin());
    }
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

// The floor: one order histogram per hand.
void BM_OrderHistogram(benchmark::State& state) {
  const auto& hands = TheHands().hands;
  CGameTable& table = TheTable();
  size_t i = 0;
  for (auto _ : state) {
    int32_t hist[kOrderCounters] = {};
    benchmark::DoNotOptimize(table.CountCardOrders(hands[i].data(), kHandMax, hist, kOrderCounters));
    benchmark::DoNotOptimize(hist);
    if (++i == hands.size()) i = 0;
  }
}
BENCHMARK(BM_OrderHistogram);

// A full classification of the hand over every type, no play on the table.
void BM_FindHintPlays(benchmark::State& state) {
  const auto& hands = TheHands().hands;
  CGameTable& table = TheTable();
  const PlayUnit none{};
  size_t i = 0;
  for (auto _ : state) {
    CandidateList list{};
    benchmark::DoNotOptimize(
        table.FindHintPlays(0, hands[i].data(), kHandMax, &list, none, kPlayAllTypes));
    benchmark::DoNotOptimize(list);
    if (++i == hands.size()) i = 0;
  }
}
BENCHMARK(BM_FindHintPlays);

// Prints the hint search's cost as a multiple of the floor after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) perHand_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto floor = perHand_.find("BM_OrderHistogram");
    const auto hints = perHand_.find("BM_FindHintPlays");
    if (floor == perHand_.end() || hints == perHand_.end() || floor->second <= 0) return;
    std::printf("FindHintPlays per hand: %.1f ns, order histogram: %.1f ns, ratio %.2fx (goal: within 20x)\n",
                hints->second, floor->second, hints->second / floor->second);
  }

 private:
  std::map<std::string, double> perHand_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
