#include "platform/text/text_codec.h"

#include <gtest/gtest.h>

namespace {

// "宋体" in GBK, written as bytes so the test does not rely on the compiler's charset.
const std::string kSongGbk = "\xCB\xCE\xCC\xE5";
const std::string kSongUtf8 = "\xE5\xAE\x8B\xE4\xBD\x93";

TEST(TextCodec, RoundTrips) {
  EXPECT_EQ(plat::GbkToUtf8(kSongGbk), kSongUtf8);
  EXPECT_EQ(plat::Utf8ToGbk(kSongUtf8), kSongGbk);
  EXPECT_EQ(plat::GbkToUtf32(kSongGbk), std::u32string(U"\u5B8B\u4F53"));
  EXPECT_EQ(plat::Utf32ToGbk(U"a\u5B8B\u4F53b"), "a" + kSongGbk + "b");
  EXPECT_EQ(plat::GbkToUtf8("plain"), "plain");
}

TEST(TextCodec, NarrowLiteralsAreGbk) { EXPECT_EQ(std::string("宋体"), kSongGbk); }

TEST(TextCodec, BadInputBecomesQuestionMarks) {
  EXPECT_EQ(plat::GbkToUtf8("a\xCB"), "a?");                 // cut lead byte at the end
  EXPECT_EQ(plat::Utf8ToGbk("\xF0\x9F\x98\x80x").back(), 'x');  // emoji has no GBK form
  EXPECT_EQ(plat::Utf32ToGbk(U"\U0001F600"), "?");
}

TEST(TextCodec, CharacterBoundaries) {
  // "a宋b" and a trail byte in the ASCII range ('\x40' = '@') after a lead byte.
  std::string s = "a" + kSongGbk.substr(0, 2) + "b\x81\x40z";
  EXPECT_EQ(plat::GbkCharLength(s, 0), 1u);
  EXPECT_EQ(plat::GbkCharLength(s, 1), 2u);
  EXPECT_EQ(plat::GbkCharLength(s, 4), 2u);
  EXPECT_EQ(plat::GbkPrevCharStart(s, 6), 4u);   // before 'z' is the pair, not '@'
  EXPECT_EQ(plat::GbkPrevCharStart(s, 3), 1u);
  EXPECT_EQ(plat::GbkTruncate(s, 2), "a");       // never half a character
  EXPECT_EQ(plat::GbkTruncate(s, 3), s.substr(0, 3));
  EXPECT_EQ(plat::GbkCharLength("\x81", 0), 1u);  // lone lead byte
}

}  // namespace
