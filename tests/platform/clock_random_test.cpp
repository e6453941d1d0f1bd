/*
 * Checks that elapsed time holds up when the 32-bit tick wraps, and that random numbers repeat for
 * a seed and stay in range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "platform/messages/clock.h"
#include "platform/messages/random.h"

namespace {

TEST(Clock, ManualClockIsInstalledAndWraps) {
  plat::ManualClock m;
  // Sixteen ticks before the wrap: advancing by 0x20 leaves the tick at 0x10, and the unsigned
  // difference is still 0x20.
  m.SetTick(0xFFFFFFF0u);
  plat::SetClock(&m);
  uint32_t start = plat::GetTickCount();
  m.Advance(0x20);
  EXPECT_EQ(plat::GetTickCount() - start, 0x20u);  // elapsed survives the wrap
  // Takes the local clock out again; the checks below read the default one.
  plat::SetClock(nullptr);
  EXPECT_GT(plat::GetClock().HighResFrequency(), 0);
  plat::LocalTime t = plat::GetClock().Now();
  EXPECT_GE(t.year, 2020);
}

TEST(Random, SeededAndBounded) {
  plat::Random a(42), b(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Next32(), b.Next32());
  std::set<uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    uint32_t v = a.Below(7);
    ASSERT_LT(v, 7u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(a.Below(0), 0u);
  unsigned char buf[32] = {};
  EXPECT_TRUE(plat::SystemRandomBytes(buf, sizeof buf));
  EXPECT_NE(std::count(std::begin(buf), std::end(buf), 0), 32) << "the bytes were filled";
}

}  // namespace
