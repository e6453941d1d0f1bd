/*
 * Tests three small helpers: a growing byte buffer with a cursor, a formatter for millisecond
 * durations, and the zlib wrappers. The buffer tests follow how Append, Seek and Skip move size
 * and cursor, and the zlib tests feed packed output back through UncompressBuffer, whole and
 * damaged.
 */
#include "engine/core/resources/byte_buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "engine/core/util/format_duration.h"
#include "engine/core/resources/zlib_buffer.h"

namespace {

TEST(ByteBuffer, GrowsWhenSizeWouldReachCapacity) {
  ByteBuffer b;
  std::string bytes(31, 'a');
  EXPECT_EQ(b.Append(bytes.data(), 31), 31);
  EXPECT_EQ(b.GetCapacity(), 32);
  // Append returns the new size. The 32nd byte would make size equal capacity, so the capacity
  // doubles first.
  EXPECT_EQ(b.Append("b", 1), 32);
  EXPECT_EQ(b.GetCapacity(), 64);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetData()), 32), bytes + "b");
  EXPECT_EQ(b.Append(nullptr, -1), 32);
}

TEST(ByteBuffer, AtSeekAndSkipStayWithinTheData) {
  ByteBuffer b;
  b.Append("0123456789", 10);
  // The offset just past the last byte is still valid; 11 is the first one refused.
  EXPECT_EQ(b.At(10), b.GetData() + 10);
  EXPECT_EQ(b.At(11), nullptr);
  EXPECT_EQ(b.At(-1), nullptr);
  b.Seek(1000);
  EXPECT_EQ(b.GetCursorOffset(), 10);
  // Seek takes an absolute offset, so -5 clamps to 0 instead of stepping back from 10.
  b.Seek(-5);
  EXPECT_EQ(b.GetCursorOffset(), 0);
  b.Skip(4);
  EXPECT_EQ(b.GetCursor(), b.GetData() + 4);
  b.Skip(100);
  EXPECT_EQ(b.GetCursorOffset(), 10);
  b.Skip(-100);
  EXPECT_EQ(b.GetCursorOffset(), 0);
}

TEST(ByteBuffer, AppendAfterSeekOverwritesAndResetClears) {
  ByteBuffer b;
  b.Append("abcdef", 6);
  b.Seek(2);
  EXPECT_EQ(b.Append("XY", 2), 8);  // size counts the overwritten bytes again
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetData()), 6), "abXYef");
  EXPECT_EQ(b.Reset(), 0);
  EXPECT_EQ(b.GetSize(), 0);
  EXPECT_EQ(b.GetData()[0], 0);
  EXPECT_EQ(b.GetCapacity(), 32);
}

TEST(FormatDuration, AroundOneHour) {
  struct Case {
    uint32_t ms;
    const char* text;
  } cases[] = {{0, "00:00"},         {59999, "00:59"},       {60000, "01:00"},
               {3599999, "59:59"},   {3600000, "60:00"},     {3600001, "01:00:00"},
               {90061000, "25:01:01"}, {4294967295u, "1193:02:47"}};
  // Part seconds are dropped, and the hour field appears only above 3600000 ms. The largest value
  // is 4294967 whole seconds: 1193 hours, 2 minutes and 47 seconds.
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

TEST(ZlibBuffer, RoundTrips) {
  std::string large;
  // The product passes 2^31 near the end of the loop, hence the 64-bit factor.
  for (int i = 0; i < 300000; ++i) large.push_back(static_cast<char>(int64_t(i) * 7919 % 251));
  for (const std::string& data : {std::string(), std::string("x"), large}) {
    SCOPED_TRACE(data.size());
    auto packed = CompressBuffer(data.data(), data.size());
    ASSERT_TRUE(packed);
    EXPECT_LE(packed->size(), compressBound(data.size()));
    auto unpacked = UncompressBuffer(data.size(), packed->data(), packed->size());
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(std::string(unpacked->begin(), unpacked->end()), data);
  }
}

TEST(ZlibBuffer, UncompressReportsFailure) {
  std::string data(1000, 'q');
  auto packed = CompressBuffer(data.data(), data.size());
  ASSERT_TRUE(packed);
  int status = 0;
  EXPECT_FALSE(UncompressBuffer(999, packed->data(), packed->size(), &status));  // too small
  EXPECT_EQ(status, Z_BUF_ERROR);
  EXPECT_FALSE(UncompressBuffer(1000, packed->data(), packed->size() - 3, &status));  // truncated
  std::string garbage = "not zlib at all";
  EXPECT_FALSE(UncompressBuffer(1000, garbage.data(), garbage.size(), &status));
  EXPECT_EQ(status, Z_DATA_ERROR);
  EXPECT_FALSE(UncompressBuffer(10, nullptr, 0));
  // The size argument is an upper limit: with room for 5000, the result still holds just the 1000
  // bytes unpacked.
  auto bigger = UncompressBuffer(5000, packed->data(), packed->size());
  ASSERT_TRUE(bigger);
  EXPECT_EQ(bigger->size(), 1000u);
}

}  // namespace
