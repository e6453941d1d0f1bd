/*
 * Checks the safe box's rules as plain functions, without engine, window or server. Most tests run
 * a table of inputs against expected results, with the failing inputs next to the good ones. The
 * shuffle is judged by statistics over many draws instead, and the quick amounts go through real
 * files in a temporary folder. Each test builds its own data, so their order does not matter.
 */
#include "frame/ui/safe_box/safe_box_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>

#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/messages/random.h"
#include "temp_dir.h"

namespace {

// The value is the sum of the groups plus n / 10000 and n % 10000: with sixteen zeros and n =
// 123456789 it is 12345 + 6789 = 19134. Eight to sixteen digits are taken, and a short last group
// counts as the number it spells, so "123456789" ends with + 9.
TEST(SafeBoxRules, CheckValueCutsTheDigitsIntoGroupsOfFourAndAddsBothHalvesOfN) {
  struct Case {
    const char* digits;
    int32_t n;
    // Empty means the digits were refused. A sum may itself be negative, as 6 - 1 - 2345 = -2340
    // below, so no number could stand for that.
    std::optional<int32_t> value;
  } cases[] = {
      {"12345678", 0, 1234 + 5678},
      {"123456789", 0, 1234 + 5678 + 9},
      {"123456789012", 0, 1234 + 5678 + 9012},
      {"1234567890123456", 0, 1234 + 5678 + 9012 + 3456},
      {"0000000000000000", 123456789, 12345 + 6789},
      {"0001000200030004", 0, 10},  // leading zeros are decimal
      {"9999999999999999", 99999999, 4 * 9999 + 9999 + 9999},
      {"000100020003", -12345, 6 - 1 - 2345},  // quotient and remainder keep N's sign
      {"99999999", INT32_MAX, 2 * 9999 + 214748 + 3647},
      {"1234567", 5, std::nullopt},            // too short
      {"", 5, std::nullopt},
      {"12345678901234567", 5, std::nullopt},  // too long
      {"1234567a", 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(ProtectionCheckValue(c.digits, c.n), c.value);
  }
}

TEST(SafeBoxRules, ShuffleIsAPermutationAndUniformOverManyDraws) {
  // The fixed seed repeats the same draws on every run, so the chi-square result cannot vary by
  // chance.
  plat::Random random(20261218);
  auto below = [&](uint32_t bound) { return random.Below(bound); };
  constexpr int kDraws = 20000;
  int counts[10][10] = {};
  int32_t keys[10];
  std::iota(keys, keys + 10, 0);
  for (int d = 0; d < kDraws; ++d) {
    // The order carries over from showing to showing.
    ShuffleKeyDigits(keys, 10, below);
    // A copy is sorted because keys must keep its order for the count below and for the next
    // shuffle.
    int32_t sorted[10];
    std::copy(keys, keys + 10, sorted);
    std::sort(sorted, sorted + 10);
    ASSERT_TRUE(std::equal(sorted, sorted + 10, std::begin({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})));
    for (int k = 0; k < 10; ++k) ++counts[k][keys[k]];
  }
  // Each digit equally likely on each key: chi-square with 81 degrees of
  // freedom stays under 131 (p < 0.0002).
  const double expected = kDraws / 10.0;
  // Each of the 100 cells expects 20000 / 10 = 2000 hits. A cell with 2100 adds 100 * 100 / 2000 =
  // 5. Row and column sums are fixed, which leaves 9 * 9 = 81 degrees of freedom.
  double chi = 0;
  for (auto& row : counts)
    for (int c : row) chi += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chi, 131.0);

  // The strong source shuffles as well; short arrays stay as they are.
  int32_t strong[10];
  std::iota(strong, strong + 10, 0);
  ShuffleKeyDigits(strong, 10);
  std::sort(strong, strong + 10);
  EXPECT_TRUE(std::equal(strong, strong + 10, std::begin({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})));
  int32_t one = 7;
  ShuffleKeyDigits(&one, 1);
  EXPECT_EQ(one, 7);
  for (uint32_t bound : {1u, 2u, 10u, 0x80000001u}) EXPECT_LT(StrongRandomBelow(bound), bound);
}

// The listed failures, a timeout among them, must not pass for a missing password, or silver would
// leave without a check.
TEST(SafeBoxRules, OnlyTheNoPasswordAnswerSkipsTheKeypad) {
  struct Case {
    int ok;
    uint32_t reply;
    TakeStep step;
  } cases[] = {
      {1, 10, TakeStep::kAskPassword},
      {0, kReplyNoProtectionPassword, TakeStep::kTakeWithoutCheck},
      {0, 1030, TakeStep::kShowError},  // timed out
      {0, 1031, TakeStep::kShowError},  // no connection
      {0, 60031, TakeStep::kShowError},
      {0, 0, TakeStep::kShowError},     // not sent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(DecideTake(c.ok, c.reply), c.step);
  }
}

TEST(SafeBoxRules, DepositHistoryKeepsSixDistinctAmountsOldestFirst) {
  EXPECT_EQ(ParseDepositHistory("100|500|2000|"), (std::vector<int32_t>{100, 500, 2000}));
  EXPECT_EQ(ParseDepositHistory("100|abc|0||7"), (std::vector<int32_t>{100, 7})) << "zero fields are skipped";
  EXPECT_EQ(ParseDepositHistory("1|2|3|4|5|6|7|8|").size(), 8u) << "a longer value is read whole";
  std::string many;
  for (int i = 1; i <= 150; ++i) many += std::to_string(i) + "|";
  EXPECT_EQ(ParseDepositHistory(many).size(), 100u) << "at most 100 fields";

  std::vector<int32_t> h = ParseDepositHistory("1|2|3|4|5|6|7|8|");
  // One goes and one comes, so a list read with eight entries stays at eight and is not cut to
  // six.
  EXPECT_TRUE(AddDepositHistory(&h, 9));
  EXPECT_EQ(FormatDepositHistory(h), "2|3|4|5|6|7|8|9|") << "only the single oldest goes";
  h = {100, 500};
  // A known amount is refused and keeps its place; it does not move to the newest end.
  EXPECT_FALSE(AddDepositHistory(&h, 100));
  EXPECT_EQ(FormatDepositHistory(h), "100|500|");
  // These four fill the list from two to six without loss, so the 7 after them is the first to
  // push out the oldest, 100.
  for (int32_t v : {1, 2, 3, 4}) EXPECT_TRUE(AddDepositHistory(&h, v));
  EXPECT_TRUE(AddDepositHistory(&h, 7));
  EXPECT_EQ(FormatDepositHistory(h), "500|1|2|3|4|7|");
}

TEST(SafeBoxRules, QuickAmountsComeFromTheUserFileOrTheDefaults) {
  TempDir dir;
  const std::string file = dir.File("1001.dat");
  (void)plat::WriteWholeFile(file, "[FIXDEPOSIT]\nFix0=5\nFix1=6\nFix2=7\nFix3=8\nFix4=9\n");
  // One missing key discards the five that were found; the set is never mixed with defaults.
  EXPECT_EQ(LoadQuickAmounts(file), kDefaultQuickAmounts) << "no Fix5";
  EXPECT_EQ(LoadQuickAmounts(dir.File("missing.dat")), kDefaultQuickAmounts);

  const QuickAmounts mine{0, 50, 60, 70, 80, 0};
  ASSERT_TRUE(SaveQuickAmounts(file, mine));
  // The "-" default tells a written 0 from a key that is not there.
  EXPECT_EQ(plat::GetProfileText("FIXDEPOSIT", "Fix5", "-", file), "0");
  EXPECT_EQ(LoadQuickAmounts(file), mine) << "a saved 0 counts";

  // One negative amount refuses the whole set before the file is touched.
  EXPECT_FALSE(SaveQuickAmounts(file, QuickAmounts{1, 2, -3, 4, 5, 6}));
  EXPECT_EQ(LoadQuickAmounts(file), mine) << "nothing written";
  EXPECT_FALSE(SaveQuickAmounts(dir.path(), mine)) << "a folder is no file";
}

TEST(SafeBoxRules, AmountTextReadsTheLeadingNumber) {
  EXPECT_EQ(AmountFromText("1200"), 1200);
  EXPECT_EQ(AmountFromText(""), 0);
  EXPECT_EQ(AmountFromText("abc"), 0);
  // The sign is kept, so a caller can receive a negative amount.
  EXPECT_EQ(AmountFromText("-5"), -5);
}

}  // namespace
