// The rules on whole hands. The classification of a selection as one play
// (FindHintPlays), against a floor that is none of the project's code (the
// standard library sorting a copy of the hand, so that a slower rules library
// cannot loosen the goal): random deals, and hands built to hold plays (a long
// run, a pair run, bombs), where the search has the most to find, and plays
// those hands hold (singles, pairs, bombs), which it must read as plays. And
// the hint button's search (the first play of the hand that beats the one on
// the table, finder by finder), against a floor that does the same work
// plainly: every play the hand holds generated, each checked with the rules'
// own comparison. Each search's result is checked before it is timed.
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

// Plays to beat, one of each type and strength, cycled over the hands: none
// (a lead), low and high singles and pairs, runs, a pair run, groups, a bomb,
// the 5-10-Ks and a joker pair.
std::vector<PlayUnit> PlaysToBeat() {
  auto play = [](uint32_t type, uint32_t mask, uint32_t value, int count) {
    PlayUnit p{};
    p.type = type;
    p.mask = mask;
    p.value = value;
    p.count = count;
    std::fill(std::begin(p.ids), std::end(p.ids), -1);
    return p;
  };
  return {play(0, 0, 0, 0),
          play(kPlaySingle, kBeatSingle, 6, 1),
          play(kPlaySingle, kBeatSingle, 19, 1),
          play(kPlayPair, kBeatPair, 5, 2),
          play(kPlayPair, kBeatPair, 13, 2),
          play(kPlaySingleRun, kBeatSingleRun, 4, 5),
          play(kPlaySingleRun, kBeatSingleRun, 8, 3),
          play(kPlayPairRun, kBeatPairRun, 3, 6),
          play(kPlayGroup, kBeatGroup, 309, 3),
          play(kPlayGroup, kBeatGroup, 407, 4),
          play(kPlayBomb, kBeatBomb, 3060305, 6),
          play(kPlayMixed510K, kBeatMixed510K, kMixed510KValue, 3),
          play(kPlayJokerPair, kBeatJokerPair, 21, 2),
          play(kPlaySameSuit510K, kBeatSameSuit510K, 10002, 3)};
}

const std::vector<PlayUnit>& TheCompares() {
  static const std::vector<PlayUnit> c = PlaysToBeat();
  return c;
}

// The hint button's search: the whole hand free, and grouped as well, so
// that the 5-10-K and joker steps search all 27 cards too; bombs whenever a
// play is on the table.
int HintSearch(CGameTable& table, const std::array<int32_t, kHandMax>& hand, const PlayUnit& compare, PlayUnit* out) {
  return table.FindBeatingPlay(hand.data(), hand.data(), compare, compare.type != 0, kPlayAllTypes, out);
}

// The floor: every play the hand holds, generated type by type in the
// search's order and within a type from the weakest, as the rules take the
// cards (the first of each order in hand order, each order's cards sorted);
// the first that the rules' own comparison lets beat `compare` is the answer.
// Bombs, whose value depends on the play they are formed against, are each
// read by the rules from exactly their cards.
class PlainHint {
 public:
  explicit PlainHint(CGameTable& table) : table_(table) { plays_.reserve(4096); }

  int Find(const std::array<int32_t, kHandMax>& hand, const PlayUnit& compare, PlayUnit* out) {
    plays_.clear();
    Cards by_order[kOrderCounters];
    Cards fives, tens, kings;
    const int32_t level = table_.GetHighValue();
    for (int32_t id : hand) {
      if (id < 0 || id >= kCardTotal) continue;
      by_order[GetCardOrder(id, level, 0)].Add(id);
      const int32_t face = GetCardFaceValue(id, 0);
      if (face == 4) fives.Add(id);
      else if (face == 9) tens.Add(id);
      else if (face == 12) kings.Add(id);
    }
    for (int o = 0; o < kOrderCounters; ++o)
      if (by_order[o].n >= 1) Take(New(kPlaySingle, kBeatSingle, uint32_t(o)), by_order[o], 1);
    for (int o = 0; o < kOrderCounters; ++o)
      if (by_order[o].n >= 2) Take(New(kPlayPair, kBeatPair, uint32_t(o)), by_order[o], 2);
    for (int per : {1, 2})
      for (int length = kRunMinLength; length <= kRunMaxLength; ++length)
        for (int from = 2; from + length - 1 <= kRunTopOrder; ++from) {
          bool whole = true;
          for (int o = from; o < from + length; ++o) whole = whole && by_order[o].n >= per;
          if (!whole) continue;
          PlayUnit& p = New(per == 1 ? kPlaySingleRun : kPlayPairRun, per == 1 ? kBeatSingleRun : kBeatPairRun,
                            uint32_t(from));
          for (int o = from; o < from + length; ++o) Take(p, by_order[o], per);
        }
    for (int cards = 3; cards <= 12; ++cards)
      for (int o = 0; o < kOrderCounters; ++o)
        if (by_order[o].n >= cards) Take(New(kPlayGroup, kBeatGroup, uint32_t(cards * 100 + o)), by_order[o], cards);
    if (compare.type != 0) {
      // Two groups of three or more, by the higher part and then the lower,
      // before any group of six or more read as two parts.
      int32_t parts[kOrderCounters];  // count x 100 + order
      int k = 0;
      for (int o = 0; o <= kLevelOrder; ++o)
        if (by_order[o].n >= 3) parts[k++] = by_order[o].n * 100 + o;
      std::sort(parts, parts + k);
      for (int hi = 1; hi < k; ++hi)
        for (int lo = 0; lo < hi; ++lo) {
          Cards both = by_order[parts[lo] % 100];
          for (int i = 0; i < by_order[parts[hi] % 100].n; ++i) both.Add(by_order[parts[hi] % 100].ids[i]);
          ReadBomb(both, compare);
        }
      for (int o = 0; o <= kLevelOrder; ++o)
        if (by_order[o].n >= 6) ReadBomb(by_order[o], compare);
    }
    // The grouped cards: the 5-10-Ks in hand order, the joker pairs.
    for (bool same : {false, true}) {
      for (int a = 0; a < fives.n; ++a)
        for (int b = 0; b < tens.n; ++b)
          for (int c = 0; c < kings.n; ++c) {
            const int32_t suit = GetCardSuit(fives.ids[a], 0);
            if ((suit == GetCardSuit(tens.ids[b], 0) && suit == GetCardSuit(kings.ids[c], 0)) != same) continue;
            PlayUnit& p = same ? New(kPlaySameSuit510K, kBeatSameSuit510K, SameSuit510KValue(suit))
                               : New(kPlayMixed510K, kBeatMixed510K, kMixed510KValue);
            p.ids[0] = fives.ids[a];
            p.ids[1] = tens.ids[b];
            p.ids[2] = kings.ids[c];
            p.count = 3;
          }
      if (!same)
        for (int o : {kSmallJokerOrder, kBigJokerOrder})
          if (by_order[o].n == 2) Take(New(kPlayJokerPair, kBeatJokerPair, uint32_t(o)), by_order[o], 2);
    }
    for (const PlayUnit& p : plays_) {
      CandidateList one{};
      one.units[0] = p;
      one.count = 1;
      if (table_.PickBestPlay(compare, &one)) {
        *out = p;
        return 1;
      }
    }
    *out = compare;
    return 0;
  }

 private:
  // Cards in hand order.
  struct Cards {
    int32_t ids[kHandMax];
    int n = 0;
    void Add(int32_t id) {
      if (n < kHandMax) ids[n++] = id;
    }
  };
  PlayUnit& New(uint32_t type, uint32_t mask, uint32_t value) {
    PlayUnit& p = plays_.emplace_back();
    p.type = type;
    p.mask = mask;
    p.value = value;
    p.count = 0;
    std::fill(std::begin(p.ids), std::end(p.ids), -1);
    return p;
  }
  // The first `n` cards of an order onto the play, sorted among themselves.
  static void Take(PlayUnit& p, const Cards& cards, int n) {
    std::copy(cards.ids, cards.ids + n, p.ids + p.count);
    std::sort(p.ids + p.count, p.ids + p.count + n);
    p.count += n;
  }
  void ReadBomb(const Cards& cards, const PlayUnit& compare) {
    CandidateList read{};
    if (table_.FindHintPlays(0, cards.ids, cards.n, &read, compare, kPlayBomb)) plays_.push_back(read.units[0]);
  }

  CGameTable& table_;
  std::vector<PlayUnit> plays_;
};

PlainHint& ThePlainHint() {
  static PlainHint plain(TheTable());
  return plain;
}

bool SameAnswer(int a, const PlayUnit& x, int b, const PlayUnit& y) {
  if (a != b) return false;
  if (!a) return true;
  return x.type == y.type && x.value == y.value && x.count == y.count &&
         std::equal(x.ids, x.ids + std::clamp(x.count, 0, kPlayUnitIds), y.ids);
}

// Every hand against every play to beat, checked once against the floor
// before either is timed.
template <class Search>
void TimeHints(benchmark::State& state, const std::vector<std::array<int32_t, kHandMax>>& hands, Search&& search) {
  CGameTable& table = TheTable();
  const auto& compares = TheCompares();
  PlainHint& plain = ThePlainHint();
  long found = 0;
  for (const auto& hand : hands)
    for (const PlayUnit& compare : compares) {
      PlayUnit a{}, b{};
      const int x = HintSearch(table, hand, compare, &a), y = plain.Find(hand, compare, &b);
      if (!SameAnswer(x, a, y, b)) return state.SkipWithError("the hint search and its floor answer differently");
      found += x;
    }
  if (found == 0 || found == long(hands.size() * compares.size()))
    return state.SkipWithError("every search answered alike: the plays to beat test nothing");
  size_t i = 0, j = 0;
  for (auto _ : state) {
    PlayUnit out{};
    benchmark::DoNotOptimize(search(table, hands[i], compares[j], &out));
    benchmark::DoNotOptimize(out);
    if (++i == hands.size()) i = 0;
    if (++j == compares.size()) j = 0;
  }
}
int PlainSearch(CGameTable&, const std::array<int32_t, kHandMax>& hand, const PlayUnit& compare, PlayUnit* out) {
  return ThePlainHint().Find(hand, compare, out);
}
void BM_HintButton(benchmark::State& state) { TimeHints(state, TheHands().hands, HintSearch); }
void BM_HintButtonFloor(benchmark::State& state) { TimeHints(state, TheHands().hands, PlainSearch); }
void BM_HintButtonFormed(benchmark::State& state) { TimeHints(state, TheHands().formed, HintSearch); }
void BM_HintButtonFormedFloor(benchmark::State& state) { TimeHints(state, TheHands().formed, PlainSearch); }
BENCHMARK(BM_HintButton);
BENCHMARK(BM_HintButtonFloor);
BENCHMARK(BM_HintButtonFormed);
BENCHMARK(BM_HintButtonFormedFloor);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  std::printf("Hint search per hand as a multiple of sorting the hand (%.1f ns)\n", times.Time("BM_SortHand"));
  verdicts.AtMost("FindHintPlays, random hands", times.RatioStat("BM_FindHintPlays", "BM_SortHand"), 20);
  verdicts.AtMost("FindHintPlays, hands holding plays", times.RatioStat("BM_FindHintPlaysFormed", "BM_SortHand"), 20);
  verdicts.AtMost("FindHintPlays, the plays themselves", times.RatioStat("BM_FindHintPlaysOnPlays", "BM_SortHand"), 20);
  std::printf("The hint button's search per hand and play to beat, as a multiple of generating every play of the hand\n");
  verdicts.AtMost("hint search, random hands", times.RatioStat("BM_HintButton", "BM_HintButtonFloor"), 0.5);
  verdicts.AtMost("hint search, hands holding plays", times.RatioStat("BM_HintButtonFormed", "BM_HintButtonFormedFloor"), 0.5);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
