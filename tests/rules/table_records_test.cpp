#include "rules/table_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Reads the word at a byte offset, as a peer that only knows the layout would.
int32_t WordAt(const void* record, size_t offset) {
  int32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(record) + offset, sizeof w);
  return w;
}

TEST(TableRecords, PresetStateByOffset) {
  auto state = std::make_unique<CardTableState>();
  std::memset(state.get(), 0x5a, sizeof *state);
  InitCardTableState(state.get());
  const void* s = state.get();

  EXPECT_EQ(WordAt(s, 524), -1);  // no last play
  EXPECT_EQ(WordAt(s, 804), 1);   // level
  EXPECT_EQ(WordAt(s, 5768), 1);  // the next collection clears all trick arrays
  for (int i = 0; i < 27; ++i) EXPECT_EQ(WordAt(s, 84 + 4 * i), -1) << i;
  for (int i = 0; i < 24; ++i) EXPECT_EQ(WordAt(s, 5776 + 4 * i), -1) << i;
  for (int i = 0; i < 4 * 27; ++i) EXPECT_EQ(WordAt(s, 5320 + 4 * i), -1) << i;
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(WordAt(s, 5892 + 40 * c), 0);       // word 0 is the game's to preset
    EXPECT_EQ(WordAt(s, 5892 + 40 * c + 4), 30);  // allowance
    EXPECT_EQ(WordAt(s, 5752 + 4 * c), 0);        // passes
  }

  // Everything else is zero: the card records (id 0, state 0), history, totals.
  CardTableState expected;
  std::memset(&expected, 0, sizeof expected);
  expected.lastPlayChair = -1;
  expected.highValue = 1;
  expected.clearAllTricks = 1;
  for (int32_t& id : expected.start.ownHand) id = -1;
  for (int32_t& id : expected.trickPointCards) id = -1;
  for (auto& trick : expected.trickCards)
    for (int32_t& id : trick) id = -1;
  for (ChairTimeBlock& t : expected.time) t.allowance = 30;
  EXPECT_EQ(std::memcmp(state.get(), &expected, sizeof expected), 0);
}

TEST(TableRecords, HistorySlotsRepeatEveryThirtyGames) {
  // [chair][(game - 1) mod 30]: game 31 shares game 1's slot.
  CardTableState state{};
  state.history[2][(31 - 1) % kHistoryGames] = 77;
  EXPECT_EQ(WordAt(&state, 4328 + (2 * 30 + 0) * 4), 77);
}

}  // namespace
