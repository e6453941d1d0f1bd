#pragma once
// Cards by name: the id the game gives a card is pack * 54 + suit * 13 + rank,
// the two jokers 52 and 53 of each pack.
#include <cstdint>
#include <vector>

namespace qp_test::cards {

// Rank index: 0 the two, 1 the three .. 8 the ten, 9 jack, 10 queen, 11 king, 12 ace.
enum Rank { kTwo, kThree, kFour, kFive, kSix, kSeven, kEight, kNine, kTen, kJack, kQueen, kKing, kAce };

constexpr int32_t Card(int rank, int suit, int pack = 0) { return pack * 54 + suit * 13 + rank; }
constexpr int32_t SmallJoker(int pack = 0) { return pack * 54 + 52; }
constexpr int32_t BigJoker(int pack = 0) { return pack * 54 + 53; }
constexpr int32_t kSmallJoker = SmallJoker();
constexpr int32_t kBigJoker = BigJoker();

// The first `n` cards of one rank: suits 0..3 of the first pack, then of the next.
inline std::vector<int32_t> Copies(int rank, int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(Card(rank, i % 4, i / 4));
  return out;
}

}  // namespace qp_test::cards
