// The panel mark-up: what each tag does to the style, and where the text
// lands. Glyph shapes depend on the installed fonts, so drawings are checked
// by where coverage falls and what colour covered pixels take.
#include "engine/objects/markup_text_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Surface {
  Surface(int w, int h) : w(w), h(h), px(size_t(w) * h * 4, 0) {}
  const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
  // Covered pixels (alpha > 0) inside [x0, x1) x [y0, y1).
  int Covered(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) n += At(x, y)[3] != 0;
    return n;
  }
  int Total() const { return Covered(0, 0, w, h); }
  int w, h;
  std::vector<uint8_t> px;
};

TextStyle Base(int size = 12) {
  TextStyle s;
  s.size = size;
  s.weight = 400;
  s.wrap = 1;
  s.alpha = 255;
  return s;
}

class Markup : public ::testing::Test {
 protected:
  void SetUp() override { Use(Base()); }
  void Use(const TextStyle& s) { r.SetStyle(&s); }
  TextStyle Style() const {
    TextStyle s;
    r.GetStyle(&s);
    return s;
  }
  void Draw(Surface* s, const std::string& text, int x = 0, int y = 0) {
    r.Draw(s->px.data(), s->w, s->h, x, y, text);
  }
  MarkupTextRenderer r;
};

TEST_F(Markup, SizeTagDrawsBiggerCharactersBottomAlignedOnOneLine) {
  Surface s(200, 40);
  Draw(&s, "<size=20>系统详情");
  EXPECT_EQ(r.WidestExtent(), 80);
  for (int i = 0; i < 4; ++i) EXPECT_GT(s.Covered(20 * i, 0, 20 * i + 20, 20), 10) << i;
  EXPECT_EQ(s.Covered(80, 0, 200, 40), 0);
  EXPECT_EQ(s.Covered(0, 20, 200, 40), 0);
  Use(Base());
  EXPECT_EQ(r.MeasureHeight(200, "<size=20>系统详情"), 20);
}

TEST_F(Markup, EachRgbTagColoursTheTextAfterIt) {
  Surface s(100, 20);
  Draw(&s, "<rgb=255,0,0>中<rgb=0,0,255>中");
  int red = 0, blue = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 24; ++x) {
      const uint8_t* p = s.At(x, y);
      if (!p[3]) continue;
      // Covered transparent pixels take the text colour as it is.
      if (x < 12) red += p[2] == 255 && p[1] == 0 && p[0] == 0;
      if (x >= 12) blue += p[0] == 255 && p[1] == 0 && p[2] == 0;
      EXPECT_TRUE(x < 12 ? (p[2] == 255 && p[0] == 0) : (p[0] == 255 && p[2] == 0)) << x << "," << y;
    }
  }
  EXPECT_GT(red, 10);
  EXPECT_GT(blue, 10);
  EXPECT_EQ(Style().colour, 0xff0000u);
}

TEST_F(Markup, TagsThatAreNotAcceptedAreDrawnAsText) {
  struct Case {
    std::string text;
    int width;  // in half advances (6 pixels at size 12)
  } cases[] = {
      {"<rgb=1,2>", 9},          // two numbers only
      {"<rgb=1,2,3,4>", 13},     // four numbers
      {"<>", 2},                 // empty body
      {"<nosuchkey=1>", 13},     // no item applied
      {"<" + std::string(300, 'a'), 301},  // no '>' within 256 bytes
      {"<size=14>", 0},
      {"<SIZE=12;Color=255>", 0},
      {"<script:x>", 0},
      {"<//:anything>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    Use(Base());
    Surface s(2000, 20);
    Draw(&s, c.text);
    EXPECT_EQ(r.WidestExtent(), 6 * c.width);
    EXPECT_EQ(s.Total() > 0, c.width > 0);
  }
}

TEST_F(Markup, ItemsApplyLeftToRightUntilOneIsNotAccepted) {
  EXPECT_EQ(r.ParseTag("size=14;color=255", 17), 1);
  EXPECT_EQ(Style().size, 14);
  EXPECT_EQ(Style().colour, 255u);
  Use(Base());
  EXPECT_EQ(r.ParseTag("size=16;zzz=1;color=255", 23), 1);
  EXPECT_EQ(Style().size, 16);
  EXPECT_EQ(Style().colour, 0u);
  EXPECT_EQ(r.ParseTag("zzz;size=18", 11), 0);
  EXPECT_EQ(Style().size, 16);
  // Values may hold spaces; numbers stop at the first non-digit.
  EXPECT_EQ(r.ParseTag(" pitch=3x; rowspace= -2", 23), 1);
  EXPECT_EQ(Style().pitch, 3);
  EXPECT_EQ(Style().row_space, -2);
  // Huge numbers neither overflow nor reach the layout unbounded.
  EXPECT_EQ(r.ParseTag("rightmargin=99999999999999999999999", 35), 1);
  EXPECT_EQ(Style().right_margin, 1000000);
  const std::string face = "fontname=x\"黑体\"y";
  EXPECT_EQ(r.ParseTag(face.data(), face.size()), 1);
  EXPECT_STREQ(Style().face, "黑体");
  EXPECT_EQ(r.ParseTag("fontname", 8), 1);  // no value: the default face
  EXPECT_STREQ(Style().face, "");
  EXPECT_EQ(r.ParseTag(nullptr, 3), 0);
  EXPECT_EQ(r.ParseTag("size=1", 0), 0);
  const std::string long_body(256, 'a');
  EXPECT_EQ(r.ParseTag(long_body.data(), long_body.size()), 0);
}

TEST_F(Markup, BoldStaysThroughUnderlineAndItsCloser) {
  Surface s(100, 20);
  Draw(&s, "<bold><underline>a</underline>b");
  EXPECT_EQ(Style().weight, 700);
  EXPECT_EQ(Style().underline, 0);
  Draw(&s, "<underline><italic>a");
  EXPECT_EQ(Style().underline, 1);
  EXPECT_EQ(Style().italic, 1);
  Use(Base());
  Draw(&s, "<bold=900>a</bold>");
  EXPECT_EQ(Style().weight, 400);
  // The size tag switches italic and underline off.
  Draw(&s, "<italic><underline><size=13>a");
  EXPECT_EQ(Style().italic, 0);
  EXPECT_EQ(Style().underline, 0);
  Use(Base());
  Draw(&s, "<color=255>a<color=65280>b</color>");
  EXPECT_EQ(Style().colour, 255u);  // one remembered colour, not a stack
}

TEST_F(Markup, WrapBreaksFullLinesAndItsAbsenceStopsTheDrawing) {
  const std::string seven = "一二三四五六七";
  EXPECT_EQ(r.MeasureHeight(36, seven), 36);
  Surface wrapped(36, 40);
  Draw(&wrapped, seven);
  for (int line = 0; line < 3; ++line) EXPECT_GT(wrapped.Covered(0, 12 * line, 36, 12 * line + 12), 0) << line;

  TextStyle off = Base();
  off.wrap = 0;
  Use(off);
  Surface none(36, 40);
  Draw(&none, seven);
  EXPECT_EQ(none.Total(), 0);
  Use(off);
  Surface first(36, 40);
  Draw(&first, "一二三\n四五六七");
  EXPECT_GT(first.Covered(0, 0, 36, 12), 0);
  EXPECT_EQ(first.Covered(0, 12, 36, 40), 0);
}

TEST_F(Markup, LinesAfterTheFirstStartAtTheLeftMargin) {
  TextStyle s = Base();
  s.left_margin = 2;
  Use(s);
  Surface out(100, 30);
  Draw(&out, "中\n中", 40);
  EXPECT_GT(out.Covered(40, 0, 52, 12), 0);
  EXPECT_EQ(out.Covered(0, 0, 40, 12), 0);
  EXPECT_GT(out.Covered(2, 12, 14, 24), 0);
  EXPECT_EQ(out.Covered(14, 12, 100, 30), 0);
}

TEST_F(Markup, ALeftMarginTagMovesOnlyTheLineStart) {
  // Measured from 0, where the pen still is: four characters fit in 60.
  EXPECT_EQ(r.MeasureHeight(60, "<leftmargin=50>中中中中"), 12);
  Use(Base());
  Surface out(100, 20);
  Draw(&out, "<leftmargin=50>中");
  EXPECT_EQ(out.Covered(0, 0, 50, 20), 0);
  EXPECT_GT(out.Covered(50, 0, 62, 20), 0);
}

TEST_F(Markup, ACharacterThatMissesAFirstLineStartingRightOfTheMarginGoesToTheNext) {
  // At 30 the first character is inside the area but over the right margin.
  TextStyle s = Base();
  s.right_margin = 4;
  Use(s);
  Surface out(44, 40);
  Draw(&out, "一二", 30);
  EXPECT_EQ(out.Covered(0, 0, 44, 1), 0);
  EXPECT_GT(out.Covered(0, 1, 24, 40), 0);
  EXPECT_EQ(out.Covered(24, 0, 44, 40), 0);
  // One that fits no line still ends the drawing.
  s.right_margin = 40;
  Use(s);
  Surface never(44, 40);
  Draw(&never, "一二", 30);
  EXPECT_EQ(never.Total(), 0);
}

TEST_F(Markup, TagsLowerOnlyAsciiLetters) {
  // 0x81 0x41: a double-byte character whose trail byte is 'A'.
  Surface out(40, 20);
  Draw(&out, "<FontName=\"\x81\x41\">a");
  EXPECT_EQ(std::string(Style().face), "\x81\x41");
  Use(Base());
  Draw(&out, "<FONTNAME=\"AB\">a");
  EXPECT_EQ(std::string(Style().face), "ab");
}

TEST_F(Markup, MeasuredHeightAddsRowSpace) {
  TextStyle s = Base();
  s.row_space = 4;
  Use(s);
  EXPECT_EQ(r.MeasureHeight(100, "中\n中"), 28);
  EXPECT_EQ(r.MeasureHeight(100, "a"), 12);
}

TEST_F(Markup, SpacesShowOnlyUnderlinedAndAlphaScalesCoverage) {
  Surface plain(40, 20);
  Draw(&plain, "   ");
  EXPECT_EQ(plain.Total(), 0);
  EXPECT_EQ(r.WidestExtent(), 18);
  TextStyle s = Base();
  s.alpha = 128;
  Use(s);
  Surface under(40, 20);
  Draw(&under, "<underline> ");
  EXPECT_GT(under.Total(), 0);
  int top = 0;
  for (size_t i = 3; i < under.px.size(); i += 4) top = std::max<int>(top, under.px[i]);
  EXPECT_EQ(top, 127);
}

TEST_F(Markup, TextIsClippedToTheBufferOnEverySide) {
  for (auto [x, y] : {std::pair{-6, -6}, std::pair{10, -6}, std::pair{14, 4}, std::pair{-30, 10}}) {
    Use(Base());
    Surface s(20, 16);
    Draw(&s, "中文字", x, y);  // ASan catches a write outside the buffer
  }
  Surface tiny(1, 1);
  Draw(&tiny, "中");
  Use(Base(299));
  Surface big(300, 300);
  Draw(&big, "中");
  EXPECT_GT(big.Total(), 0);
  Use(Base(400));  // cut to 300: nothing is drawn
  Surface none(10, 10);
  Draw(&none, "中");
  EXPECT_EQ(none.Total(), 0);
}

TEST_F(Markup, CharactersThatCanNeverFitEndTheLayout) {
  // The right margin leaves less room than one character: no endless lines.
  TextStyle s = Base();
  s.right_margin = 30;
  Use(s);
  EXPECT_LE(r.MeasureHeight(36, "一二三"), 12);
  Use(s);
  Surface out(36, 100);
  Draw(&out, "一二三");
  EXPECT_EQ(out.Total(), 0);
  // A lone lead byte at the end is one narrow character.
  Use(Base());
  Surface lead(40, 20);
  Draw(&lead, std::string("a\xD6", 2));
  EXPECT_EQ(r.WidestExtent(), 12);
  Use(Base());
  EXPECT_EQ(r.MeasureHeight(100, "<break>a<rowspace=2147483647>\nb"), 1 + 12 + 1000000 + 12);
}

TEST(FitTextInBox, TenDigitsInASmallBoxAreCutToSixAndDrawnAtTwelve) {
  TextStyle s = Base();
  std::string text = "1234567890";
  FitTextInBox(60, 20, &text, &s, 0, 0, 0);
  EXPECT_EQ(text, "123456..");
  EXPECT_EQ(s.size, 12);
}

TEST(FitTextInBox, FourDoubleByteCharactersSpreadOverTwoLines) {
  TextStyle s = Base();
  std::string text = "系统详情";
  const TextOrigin at = FitTextInBox(100, 60, &text, &s, 0, 0, 0);
  EXPECT_EQ(text, "系统详情");
  EXPECT_EQ(at.x, 15);
  EXPECT_EQ(at.y, 6);
  EXPECT_EQ(s.size, 20);
  EXPECT_EQ(s.pitch, 15);
  EXPECT_EQ(s.row_space, 8);
  EXPECT_EQ(s.left_margin, 15);
}

TEST(FitTextInBox, FixedSizeShortensUntilItFitsAndReturnsAfterOnePass) {
  TextStyle s = Base();
  std::string text(20, '7');
  FitTextInBox(100, 20, &text, &s, 0, 0, 10);
  EXPECT_EQ(s.size, 10);
  EXPECT_EQ(text, std::string(16, '7') + "..");
  std::string han = "系统详情系统详情";
  FitTextInBox(20, 20, &han, &s, 0, 0, 12);
  EXPECT_EQ(han, "系");
  std::string two = "abc";
  FitTextInBox(2, 20, &two, &s, 0, 0, 12);
  EXPECT_EQ(two, "");
  std::string empty;
  const TextOrigin at = FitTextInBox(100, 20, &empty, &s, 0, 0, 0);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
  // Degenerate boxes answer without dividing by zero.
  for (auto [w, h] : {std::pair{0, 0}, std::pair{-50, 10}, std::pair{10, -50}, std::pair{1, 100000}}) {
    std::string t = "ab系统";
    FitTextInBox(w, h, &t, &s, 0, 0, 0);
    std::string u = "ab系统";
    FitTextInBox(w, h, &u, &s, 3, 4, 0);
  }
}

}  // namespace
