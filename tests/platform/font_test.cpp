// The font layer: every face name the texts ask for finds an installed face,
// and characters land in the cell where the mark-up renderer copies them.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "mapped_library.h"
#include "platform/text/font.h"

namespace {

struct Cell {
  static constexpr int kSize = 64;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kSize * kSize, 0);
  int Covered(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += bytes[y * kSize + x] != 0;
    return n;
  }
  int Total() const { return Covered(0, 0, kSize, kSize); }
};

TEST(Font, EveryRequestedFaceFindsAnInstalledFont) {
  for (const char* face : {"", "宋体", "黑体", "幼圆", "新宋体", "NoSuchFace-Anywhere"}) {
    SCOPED_TRACE(face);
    for (int height : {12, 24}) {
      auto font = plat::Font::Create(height, 400, false, false, face);
      ASSERT_NE(font, nullptr);
      EXPECT_FALSE(font->FilePath().empty());
      EXPECT_FALSE(font->Family().empty());
      EXPECT_EQ(font->Height(), height);
    }
  }
  // Small default text takes the sharp face, larger text the smooth one.
  EXPECT_EQ(plat::Font::Create(12, 400, false, false, "宋体")->Family(), "WenQuanYi Zen Hei Sharp");
  EXPECT_EQ(plat::Font::Create(24, 400, false, false, "宋体")->Family(), "WenQuanYi Micro Hei");
  EXPECT_EQ(plat::Font::Create(24, 400, false, false, "幼圆")->Family(), "WenQuanYi Micro Hei");
  // An unknown face still ends in the installed ones.
  EXPECT_NE(plat::FontPatternForFace("NoSuchFace", 12).find("WenQuanYi"), std::string::npos);
}

TEST(Font, RefusesHeightsItCannotDraw) {
  EXPECT_EQ(plat::Font::Create(0, 400, false, false, ""), nullptr);
  EXPECT_EQ(plat::Font::Create(-5, 400, false, false, ""), nullptr);
  EXPECT_EQ(plat::Font::Create(plat::Font::kMaxHeight + 1, 400, false, false, ""), nullptr);
}

TEST(Font, IdeographsKeepTheirTopStrokes) {
  // "不" is "个" with a stroke across the top: a cell that cuts the top row
  // off draws the wrong character.
  for (const char* face : {"宋体", "黑体"})
    for (int height : {10, 12, 14, 16, 20, 24})
      for (int weight : {400, 700}) {
        SCOPED_TRACE(std::string(face) + " " + std::to_string(height) + " " + std::to_string(weight));
        auto font = plat::Font::Create(height, weight, false, false, face);
        ASSERT_NE(font, nullptr);
        Cell cell;
        font->DrawChar("不", cell.bytes.data(), Cell::kSize, height, Cell::kSize);
        int top = 0;
        while (top < height && cell.Covered(0, top, Cell::kSize, top + 1) == 0) ++top;
        ASSERT_LT(top, height);
        EXPECT_GE(cell.Covered(0, top, Cell::kSize, top + 1), height / 2) << "no stroke across the top";
      }
}

TEST(Font, CharactersLandInsideTheirCell) {
  auto font = plat::Font::Create(16, 400, false, false, "宋体");
  ASSERT_NE(font, nullptr);
  Cell han, letter;
  EXPECT_GT(font->DrawChar("中", han.bytes.data(), Cell::kSize, Cell::kSize, Cell::kSize), 0);
  EXPECT_GT(han.Covered(0, 0, 16, 16), 20);
  EXPECT_EQ(han.Covered(17, 0, Cell::kSize, Cell::kSize), 0);
  EXPECT_EQ(han.Covered(0, 17, Cell::kSize, Cell::kSize), 0);
  font->DrawChar("A", letter.bytes.data(), Cell::kSize, Cell::kSize, Cell::kSize);
  EXPECT_GT(letter.Covered(0, 0, 9, 16), 5);
  Cell space;
  font->DrawChar(" ", space.bytes.data(), Cell::kSize, Cell::kSize, Cell::kSize);
  EXPECT_EQ(space.Total(), 0);
}

TEST(Font, WeightUnderlineAndItalicChangeTheCoverage) {
  Cell normal, bold, underlined, italic;
  plat::Font::Create(20, 400, false, false, "黑体")->DrawChar("口", normal.bytes.data(), 64, 64, 64);
  plat::Font::Create(20, 700, false, false, "黑体")->DrawChar("口", bold.bytes.data(), 64, 64, 64);
  plat::Font::Create(20, 400, true, false, "黑体")->DrawChar("口", italic.bytes.data(), 64, 64, 64);
  plat::Font::Create(20, 400, false, true, "黑体")->DrawChar(" ", underlined.bytes.data(), 64, 64, 64);
  EXPECT_GT(bold.Total(), normal.Total());
  EXPECT_NE(italic.bytes, normal.bytes);
  // The underline of a space is a full row inside the character's height.
  EXPECT_GT(underlined.Covered(0, 0, 20, 20), 9);
  EXPECT_EQ(underlined.Covered(0, 20, 64, 64), 0);
}

TEST(Font, NothingIsWrittenOutsideASmallCell) {
  auto font = plat::Font::Create(40, 700, true, true, "");
  // A 8 x 8 cell in a 10-byte stride: columns 8 and 9 and rows past 8 stay.
  std::vector<uint8_t> guarded(10 * 12, 0);
  font->DrawChar("国", guarded.data(), 8, 8, 10);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 10; ++x)
      if (x >= 8 || y >= 8) {
        EXPECT_EQ(guarded[y * 10 + x], 0) << x << "," << y;
      }
  EXPECT_GT(font->DrawChar("国", nullptr, 0, 0, 0), 0);
}

// A font draws a character it has drawn before from what it kept: the
// coverage and advance must be those of the first drawing, whatever came
// between (a measuring, a smaller cell, the many characters that take over
// its place) and for every style.
TEST(Font, ACharacterDrawnAgainIsTheSame) {
  struct Case {
    int height, weight;
    bool italic, underline;
    const char* ch;
  };
  const Case cases[] = {{12, 400, false, false, "中"}, {12, 700, false, false, "A"},
                        {20, 400, true, false, "国"},  {16, 400, false, true, "g"},
                        {40, 700, true, true, "不"},   {96, 400, false, false, "口"}};
  std::string others;
  for (int lead = 0xB0; lead < 0xB8; ++lead)
    for (int trail = 0xA1; trail < 0xFE; trail += 3) others += {char(lead), char(trail)};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ch) + " " + std::to_string(c.height));
    Cell first, again, small_first, small_again;
    auto fresh = plat::Font::Create(c.height, c.weight, c.italic, c.underline, "");
    const int32_t advance = fresh->DrawChar(c.ch, first.bytes.data(), Cell::kSize, Cell::kSize, Cell::kSize);
    plat::Font::Create(c.height, c.weight, c.italic, c.underline, "")
        ->DrawChar(c.ch, small_first.bytes.data(), 9, 7, Cell::kSize);
    auto font = plat::Font::Create(c.height, c.weight, c.italic, c.underline, "");
    EXPECT_EQ(font->DrawChar(c.ch, nullptr, 0, 0, 0), advance);
    font->DrawChar(c.ch, small_again.bytes.data(), 9, 7, Cell::kSize);
    EXPECT_EQ(small_again.bytes, small_first.bytes);
    std::vector<uint8_t> scratch(Cell::kSize * Cell::kSize);
    for (size_t i = 0; i + 1 < others.size(); i += 2)
      font->DrawChar(std::string_view(others).substr(i, 2), scratch.data(), Cell::kSize, Cell::kSize, Cell::kSize);
    EXPECT_EQ(font->DrawChar(c.ch, again.bytes.data(), Cell::kSize, Cell::kSize, Cell::kSize), advance);
    EXPECT_EQ(again.bytes, first.bytes);
    EXPECT_GT(first.Total(), 0);
  }
}

// A chat line of a few dozen different characters is drawn again on every
// redraw: the second drawing of it loads nothing from the face, at every
// height that keeps its glyphs.
TEST(Font, ALineOfDifferentCharactersIsLoadedOnce) {
  std::string line;
  for (int lead = 0xB0; lead < 0xB2; ++lead)
    for (int trail = 0xA1; trail < 0xA1 + 16; ++trail) line += {char(lead), char(trail)};
  line += "abcdefghijklmnop";
  std::vector<uint8_t> cell(Cell::kSize * Cell::kSize);
  for (int height : {9, 12, 16, 24, 30}) {
    SCOPED_TRACE(height);
    auto font = plat::Font::Create(height, 400, false, false, "宋体");
    ASSERT_NE(font, nullptr);
    auto draw = [&] {
      for (size_t i = 0; i < line.size();) {
        const size_t n = static_cast<unsigned char>(line[i]) >= 0x81 ? 2 : 1;
        font->DrawChar(std::string_view(line).substr(i, n), cell.data(), Cell::kSize, Cell::kSize, Cell::kSize);
        i += n;
      }
    };
    draw();
    const int64_t first = font->LoadedGlyphs();
    EXPECT_EQ(first, 48);
    draw();
    EXPECT_EQ(font->LoadedGlyphs(), first);
  }
}

// A page that changes its styles drops fonts and makes others: a font made
// after one went takes the glyph buffers it left and makes none, and draws
// its own glyphs, not the ones left in them.
TEST(Font, AFontMadeAfterOneWentTakesItsGlyphBuffersButNotItsGlyphs) {
  std::string line;
  for (int trail = 0xA1; trail < 0xA1 + 32; ++trail) line += {char(0xB0), char(trail)};
  line += "abcdefghijklmnop";
  using Glyphs = std::vector<std::vector<int32_t>>;
  auto view = [&](const plat::Font& font) {
    Glyphs out;
    for (size_t i = 0; i < line.size();) {
      const size_t n = static_cast<unsigned char>(line[i]) >= 0x81 ? 2 : 1;
      std::vector<int32_t> g;
      g.push_back(font.ViewChar(std::string_view(line).substr(i, n),
                                [](const plat::Font::GlyphView& v, void* context) {
                                  auto& g = *static_cast<std::vector<int32_t>*>(context);
                                  g.insert(g.end(), {v.left, v.top, v.width, v.rows});
                                  g.insert(g.end(), v.coverage, v.coverage + size_t(v.width) * size_t(v.rows));
                                },
                                &g));
      out.push_back(std::move(g));
      i += n;
    }
    return out;
  };
  // What each height draws, from fonts made while none had gone.
  auto small = plat::Font::Create(12, 400, false, false, "宋体");
  auto large = plat::Font::Create(24, 400, false, false, "宋体");
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  const Glyphs want_small = view(*small), want_large = view(*large);
  ASSERT_NE(want_small, want_large);
  struct Step {
    int32_t height;
    const Glyphs* want;
  };
  for (const Step& s : {Step{24, &want_large}, Step{12, &want_small}, Step{24, &want_large}}) {
    SCOPED_TRACE(s.height);
    // The font that goes leaves its buffers grown to its glyphs.
    large.reset();
    const int64_t made = plat::Font::GlyphBuffersMade();
    large = plat::Font::Create(s.height, 400, false, false, "宋体");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(view(*large), *s.want);
    EXPECT_EQ(plat::Font::GlyphBuffersMade(), made);
  }
}

TEST(Font, ExtentsAddUpTheAdvances) {
  auto font = plat::Font::Create(16, 400, false, false, "宋体");
  const plat::TextExtent one = font->MeasureText("中");
  const plat::TextExtent three = font->MeasureText("中中中");
  EXPECT_GT(one.width, 0);
  EXPECT_EQ(three.width, 3 * one.width);
  EXPECT_EQ(three.height, 16);
  EXPECT_LT(font->MeasureText("ab").width, font->MeasureText("中中").width);
  EXPECT_EQ(font->MeasureText("").width, 0);
}

// A mapped font file leaves every page a glyph was read from in the resident
// memory: the fonts read their file instead, and many fonts on one file and
// many characters drawn map none of it.
TEST(Font, FontFilesAreReadNotMapped) {
  std::vector<std::unique_ptr<plat::Font>> fonts;
  for (int height : {12, 13, 16, 24}) {
    for (int weight : {400, 700}) {
      fonts.push_back(plat::Font::Create(height, weight, false, false, "黑体"));
      ASSERT_NE(fonts.back(), nullptr);
    }
  }
  std::vector<uint8_t> cell(64 * 64);
  for (const auto& f : fonts)
    for (const char* ch : {"国", "不", "中", "a"}) EXPECT_GT(f->DrawChar(ch, cell.data(), 64, 64, 64), 0);
  const std::string path = fonts[0]->FilePath();
  std::vector<std::string> files;
  for (const auto& f : fonts) files.push_back(f->FilePath());
  for (const std::string& file : files) EXPECT_FALSE(Mapped(file)) << file;
  fonts.clear();
  EXPECT_FALSE(Mapped(path)) << path;
}

// Fonts of one file share its face: drawn from several threads at once, each
// still draws its own size and weight.
TEST(Font, FontsOfOneFileDrawAtOnceFromSeveralThreads) {
  struct Sample {
    std::unique_ptr<plat::Font> font;
    std::vector<std::vector<uint8_t>> cells;
  };
  const char* const chars[] = {"国", "不", "中", "鸦", "翎", "a", "W", "9"};
  std::vector<Sample> samples;
  for (int height : {12, 14, 16, 24}) {
    for (int weight : {400, 700}) {
      Sample s;
      s.font = plat::Font::Create(height, weight, false, false, "黑体");
      ASSERT_NE(s.font, nullptr);
      for (const char* ch : chars) {
        s.cells.emplace_back(Cell::kSize * Cell::kSize, 0);
        s.font->DrawChar(ch, s.cells.back().data(), Cell::kSize, Cell::kSize, Cell::kSize);
      }
      samples.push_back(std::move(s));
    }
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (const Sample& s : samples)
    threads.emplace_back([&s, &chars, &wrong] {
      std::vector<uint8_t> cell(Cell::kSize * Cell::kSize);
      for (int round = 0; round < 50; ++round)
        for (size_t i = 0; i < std::size(chars); ++i) {
          std::fill(cell.begin(), cell.end(), 0);
          s.font->DrawChar(chars[i], cell.data(), Cell::kSize, Cell::kSize, Cell::kSize);
          if (cell != s.cells[i]) ++wrong;
        }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
