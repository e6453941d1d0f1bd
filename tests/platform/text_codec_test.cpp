#include "platform/text/text_codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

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

// The conversion as one converter call over the whole text, each byte it
// refuses skipped as '?': what GbkToUtf8 must make of every text.
std::string WholeTextUtf8(iconv_t cd, const std::string& gbk) {
  std::string out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(gbk.data());
  size_t left = gbk.size();
  std::vector<char> buf(gbk.size() * 4 + 16);
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf.data(), size_t(dst - buf.data()));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      out += '?';
      ++src;
      --left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

// Every text of one and two bytes, three-byte texts of every first two
// bytes with the telling third ones, and random texts of bytes that matter
// (ASCII trails, leads, 0x7F, 0x80, 0xFF, zeros, line feeds).
TEST(TextCodec, GbkToUtf8IsTheWholeTextConversion) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  size_t checked = 0, differ = 0;
  auto check = [&](const std::string& gbk) {
    ++checked;
    const std::string want = WholeTextUtf8(cd, gbk), got = plat::GbkToUtf8(gbk);
    if (got != want && ++differ <= 5) {
      std::string hex;
      for (unsigned char c : gbk) hex += " " + std::to_string(c);
      ADD_FAILURE() << "bytes" << hex << ": " << got.size() << " bytes where " << want.size() << " are due";
    }
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, char(a)));
    for (int b = 0; b < 256; ++b) check(std::string{char(a), char(b)});
  }
  const uint8_t third[] = {0x00, 0x0A, 0x3F, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81, 0xA1, 0xFE, 0xFF};
  for (int a = 0x80; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      for (uint8_t c : third) check(std::string{char(a), char(b), char(c)});
  const uint8_t pick[] = {0x00, 0x0A, 0x20, 0x3C, 0x40, 0x41, 0x5C, 0x7E, 0x7F, 0x80, 0x81, 0x82,
                          0xA0, 0xA1, 0xA2, 0xAA, 0xB0, 0xCB, 0xD7, 0xF8, 0xFE, 0xFF};
  uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int n = 0; n < 200000; ++n) {
    std::string gbk(next() % 40, '\0');
    for (char& c : gbk) {
      const uint64_t r = next();
      c = char(r % 3 ? pick[(r >> 8) % std::size(pick)] : (r >> 16) & 0xFF);
    }
    check(gbk);
  }
  iconv_close(cd);
  EXPECT_EQ(differ, 0u) << "of " << checked;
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
