/*
 * Reads typed fields from a byte buffer front to back, where a read that does not fit yields zero
 * or an empty string and marks the reader short instead of stopping the caller.
 */
#include "platform/text/wire_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(WireReader, TypedReadsAndShortRecords) {
  const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 'a', 'b', 0, 'x', 0xFF};
  plat::WireReader r(bytes, sizeof bytes);
  EXPECT_EQ(r.U32(), 0x04030201u);
  // The field takes all four bytes, 'x' included, though the text ends at the NUL; 4 + 4 of the 9
  // bytes are gone.
  EXPECT_EQ(r.FixedString(4), "ab");
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.Remaining(), 1u);
  EXPECT_EQ(r.U32(), 0u);  // past the end reads zero
  EXPECT_TRUE(r.Short());
  // One byte was left, yet this gives 0: after a short read the later ones yield nothing either.
  EXPECT_EQ(r.U8(), 0u);
}

TEST(WireReader, StringsStopAtTheField) {
  const char full[] = {'a', 'b', 'c', 'd'};
  plat::WireReader r(full, 4);
  EXPECT_EQ(r.FixedString(4), "abcd");  // no NUL inside the field
  plat::WireReader r2(full, 4);
  EXPECT_EQ(r2.FixedString(8), "");      // field larger than the record
  EXPECT_TRUE(r2.Short());
}

TEST(WireReader, EmptyInputReadsNothing) {
  plat::WireReader r(nullptr, 0);
  char none[1];
  EXPECT_TRUE(r.Bytes(none, 0));
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.Short());
}

TEST(WireReader, WriterRoundTrip) {
  struct Rec { uint32_t a; char name[8]; };
  plat::WireWriter w;
  w.U32(7);
  w.FixedString("longer than eight", 8);
  w.I32(-1);
  plat::WireReader r(w.Data());
  Rec rec{};
  ASSERT_TRUE(r.Record(rec));
  EXPECT_EQ(rec.a, 7u);
  // The field is cut to seven characters so that the eighth byte can hold the NUL.
  EXPECT_STREQ(rec.name, "longer ");
  EXPECT_EQ(r.I32(), -1);
  EXPECT_FALSE(r.Record(rec));
  EXPECT_EQ(rec.a, 0u);  // a short record comes out zeroed
}

TEST(WireReader, WordAtIsZeroPastTheEnd) {
  const int32_t words[] = {5, -2, 9};
  EXPECT_EQ(plat::WordAt(words, sizeof words, 1), -2);
  EXPECT_EQ(plat::WordAt(words, sizeof words, 2), 9);
  // Word 2 needs bytes 8 to 11, and 11 bytes end at byte 10.
  EXPECT_EQ(plat::WordAt(words, sizeof words - 1, 2), 0);  // last word cut short
  EXPECT_EQ(plat::WordAt(words, sizeof words, 3), 0);
  EXPECT_EQ(plat::WordAt(nullptr, sizeof words, 0), 0);
}

}  // namespace
