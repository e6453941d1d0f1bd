/*
 * Exercises the string helpers against GBK text, where the second byte of a character can equal an
 * ASCII letter or a backslash. Lower-casing and path splitting therefore have to step over whole
 * characters, while the number, quote and split tests fix the results for malformed and empty
 * text.
 */
#include "engine/core/util/engine_strings.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineStrings, LowerCaseLeavesTwoByteCharactersAlone) {
  std::string s = "ABC宋体DEF";
  LowerCaseGbk(s);
  EXPECT_EQ(s, "abc宋体def");
  // 0x83 0x5A is one character whose trail byte looks like 'Z'.
  std::string trail = "\x83ZA";
  LowerCaseGbk(trail);
  EXPECT_EQ(trail, "\x83Za");
}

// The extension starts at the last dot after the last separator, so "dir.d\\file" has none. Only
// the extension is lowered; the title keeps its case.
TEST(EngineStrings, PathParts) {
  struct Case {
    const char* path;
    const char* title;
    const char* ext;
    const char* name;
  } cases[] = {
      {"C:\\skins\\Card.BMP", "Card", ".bmp", "Card.bmp"},
      {"res/a.b.PPS", "a.b", ".pps", "a.b.pps"},
      {"noext", "noext", "", "noext"},
      {"dir.d\\file", "file", "", "file"},
      {"trail\\", "", "", ""},
      {"宋体.WAV", "宋体", ".wav", "宋体.wav"},
      // 0x81 0x5C: a character whose trail byte is a backslash, not a separator.
      {"a\x81\\b.TXT", "a\x81\\b", ".txt", "a\x81\\b.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileTitle(c.path), c.title);
    EXPECT_EQ(GetExtensionLower(c.path), c.ext);
    EXPECT_EQ(GetFileNameLowerExt(c.path), c.name);
  }
}

TEST(EngineStrings, ParseIntIsAtoi) {
  EXPECT_EQ(ParseInt("42"), 42);
  EXPECT_EQ(ParseInt("  -7x"), -7);
  EXPECT_EQ(ParseInt("+3"), 3);
  EXPECT_EQ(ParseInt("true"), 0);
  EXPECT_EQ(ParseInt(""), 0);
  // Out-of-range digits give the largest int.
  EXPECT_EQ(ParseInt("99999999999"), 2147483647);
  EXPECT_EQ(ParseInt("-2147483648"), -2147483647 - 1);
}

TEST(EngineStrings, ExtractQuoted) {
  EXPECT_EQ(ExtractQuoted("x=\"abc\""), "abc");
  // The text runs from the first quote to the last, so an inner quote survives.
  EXPECT_EQ(ExtractQuoted("\"a\"b\""), "a\"b");
  EXPECT_EQ(ExtractQuoted("\"\""), "");
  EXPECT_EQ(ExtractQuoted("x=\"abc"), "x=\"abc");
  EXPECT_EQ(ExtractQuoted("plain"), "plain");
}

TEST(EngineStrings, SplitStringKeepsInnerEmptyPieces) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,,b,", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a", {"a"}},
      {",", {""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> list;
    EXPECT_EQ(SplitString(c.text, list), c.pieces.size());
    EXPECT_EQ(list, c.pieces);
  }
  // Pieces are appended and the result is the whole list's size: 1 + 2 = 3. Empty text returns 0
  // and leaves the list as it was.
  std::vector<std::string> list{"old"};
  EXPECT_EQ(SplitString("x,y", list), 3u);
  EXPECT_EQ(SplitString("", list), 0u);
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace
