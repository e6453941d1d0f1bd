// The rich-text view's model and line layout: cell sizes, wrapping, line
// feeds, mixed sizes on one line, line spacing, hidden cells, the line limit
// and the font table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include <cstring>
#include <iterator>
#include <string>

#include "tests/engine/objects/rich_text_test_env.h"

namespace {

struct Placed {
  int32_t x, y, line_top;
};

class RichTextLayoutTest : public RichTextTest {
 protected:
  std::vector<Placed> Places(RichTextView* v) {
    std::vector<Placed> out;
    for (RichTextCell* c : Cells(v)) out.push_back({c->x, c->y, c->line_top});
    return out;
  }
};

MATCHER_P3(At, x, y, top, "") { return arg.x == x && arg.y == y && arg.line_top == top; }

TEST_F(RichTextLayoutTest, CellSizesFollowTheFontSize) {
  struct Case {
    int32_t size;
    const char* text;
    uint16_t width, height;
    uint32_t kind;
  } cases[] = {
      {12, "a", 6, 12, CELL_SINGLE_BYTE},
      {13, "a", 6, 13, CELL_SINGLE_BYTE},
      {12, "中", 12, 12, CELL_DOUBLE_BYTE},
      {13, "中", 13, 13, CELL_DOUBLE_BYTE},
  };
  for (const Case& c : cases) {
    RecordingView* v = MakeView(200, 100, 0x200, c.size);
    v->AppendText(c.text);
    ASSERT_EQ(v->GetCellCount(), 1) << c.text;
    RichTextCell* cell = v->FirstCell();
    EXPECT_EQ(cell->width, c.width) << c.size;
    EXPECT_EQ(cell->height, c.height) << c.size;
    EXPECT_EQ(cell->flags & (CELL_SINGLE_BYTE | CELL_DOUBLE_BYTE), c.kind);
    EXPECT_EQ(cell->colour, 0u);
  }
}

// A lead byte just before the end is one cell; the zero after it is never
// taken as its second byte.
TEST_F(RichTextLayoutTest, ALeadByteAtTheEndIsOneCell) {
  RecordingView* v = MakeView(200, 100, 0x200);
  const char text[] = {'a', char(0xB0), 0, 'Z', 'Z', 0};
  v->AppendText(text);
  ASSERT_EQ(v->GetCellCount(), 2);
  RichTextCell* lone = v->LastCell();
  EXPECT_EQ(lone->flags & CELL_SINGLE_BYTE, uint32_t(CELL_SINGLE_BYTE));
  EXPECT_EQ(lone->content[0], 0xB0);
  EXPECT_EQ(lone->content[1], 0);
  EXPECT_EQ(lone->width, 6);
}

TEST_F(RichTextLayoutTest, TextWrapsAtTheTextWidthAndAfterLineFeeds) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::tuple<int, int, int, int>> cells;  // index, x, y, line top
    int32_t breaks;
  } cases[] = {
      // 11 characters of 6 pixels in a 60-pixel line: the 11th goes down by
      // 12 + 2.4, truncated.
      {"wrap", "abcdefghijk", {{0, 0, 0, 0}, {9, 54, 0, 0}, {10, 0, 14, 14}}, 1},
      {"exactly full", "abcdefghij", {{9, 54, 0, 0}}, 0},
      {"line feed", "ab\ncd", {{2, 12, 0, 0}, {3, 0, 14, 14}, {4, 6, 14, 14}}, 1},
      {"empty lines", "\n\nx", {{1, 0, 14, 14}, {2, 0, 28, 28}}, 2},
      {"carriage returns skipped", "a\r\nb", {{1, 6, 0, 0}, {2, 0, 14, 14}}, 1},
      {"no word wrap", "abcdefgh ijklm", {{9, 54, 0, 0}, {10, 0, 14, 14}}, 1},
      {"double bytes", "中文中文中文", {{4, 48, 0, 0}, {5, 0, 14, 14}}, 1},
  };
  for (const Case& c : cases) {
    RecordingView* v = MakeView(60, 100, 0x200);
    v->AppendText(c.text);
    const std::vector<Placed> p = Places(v);
    for (auto [i, x, y, top] : c.cells) {
      ASSERT_LT(size_t(i), p.size()) << c.name;
      EXPECT_THAT(p[i], At(x, y, top)) << c.name << " cell " << i;
    }
    EXPECT_EQ(v->GetLineBreakCount(), c.breaks) << c.name;
  }
}

// A view that keeps numbers whole (the chat's) moves a run of digits that
// does not fit the line's rest to the next line, with what it had so far on
// this one; a number that begins its line and is longer than it still breaks.
TEST_F(RichTextLayoutTest, NumbersKeptWholeMoveToTheNextLine) {
  struct Case {
    const char* name;
    bool whole;
    std::vector<const char*> appends;
    std::vector<std::tuple<int, int, int, int>> cells;  // index, x, y, line top
  } cases[] = {
      // 48 pixels of characters, then "98671": its "6" would end past 60.
      {"a number after words", true, {"现有现有98671两"}, {{3, 36, 0, 0}, {4, 0, 14, 14}, {8, 24, 14, 14}, {9, 30, 14, 14}}},
      {"split where it is not kept whole", false, {"现有现有98671两"}, {{5, 54, 0, 0}, {6, 0, 14, 14}}},
      {"a number longer than a line", true, {"123456789012"}, {{9, 54, 0, 0}, {10, 0, 14, 14}}},
      {"letters break as ever", true, {"abcdefgh1x"}, {{8, 48, 0, 0}, {9, 54, 0, 0}}},
      {"a number after a word, ending a line", true, {"abcdefgh12"}, {{8, 48, 0, 0}, {9, 54, 0, 0}}},
      {"a number after a word, past the line", true, {"abcdefgh123"}, {{7, 42, 0, 0}, {8, 0, 14, 14}, {10, 12, 14, 14}}},
      // Appended after a line begun earlier, the number still moves whole.
      {"across appends", true, {"ab", "12345678901"}, {{1, 6, 0, 0}, {2, 0, 14, 14}, {11, 54, 14, 14}, {12, 0, 28, 28}}},
  };
  for (const Case& c : cases) {
    RecordingView* v = MakeView(60, 100, 0x200);
    v->SetNumbersKeptWhole(c.whole);
    for (const char* text : c.appends) v->AppendText(text);
    const std::vector<Placed> p = Places(v);
    for (auto [i, x, y, top] : c.cells) {
      ASSERT_LT(size_t(i), p.size()) << c.name;
      EXPECT_THAT(p[i], At(x, y, top)) << c.name << " cell " << i;
    }
  }
}

TEST_F(RichTextLayoutTest, LineSpacingSetsTheAdvance) {
  RecordingView* v = MakeView(200, 100, 0x200);
  v->AppendText("a\nb");
  EXPECT_EQ(v->LastCell()->line_top, 14);
  v->SetLineSpacingPixels(5);
  EXPECT_DOUBLE_EQ(v->GetLineSpacing(), -5.0);
  v->AppendText("\nc");
  EXPECT_EQ(v->LastCell()->line_top, 14 + 17);
  v->SetLineSpacingPixels(-3);
  v->AppendText("\nd");
  EXPECT_EQ(v->LastCell()->line_top, 31 + 15);
}

// An append continues the open line; taller cells place the whole line again,
// bottom-aligned, and it is drawn again.
TEST_F(RichTextLayoutTest, TallerCellsJoiningALinePlaceItAgain) {
  RecordingView* v = MakeView(200, 100, 0x200);
  v->AppendText("ab");
  EXPECT_THAT(Places(v)[0], At(0, 0, 0));
  v->SetFontSize(20);
  v->AppendText("C");
  std::vector<Placed> p = Places(v);
  EXPECT_THAT(p[0], At(0, 8, 0));
  EXPECT_THAT(p[1], At(6, 8, 0));
  EXPECT_THAT(p[2], At(12, 0, 0));
  EXPECT_EQ(v->GetContentHeight(), 20);
  v->SetFontSize(12);
  v->AppendText("d\ne");
  p = Places(v);
  EXPECT_THAT(p[3], At(22, 8, 0));  // shorter: the line keeps its height
  EXPECT_THAT(p[5], At(0, 24, 24));  // 20 + 4
  EXPECT_EQ(v->GetLineBreakCount(), 1);
  // An append that starts with a line feed begins a new line.
  v->AppendText("\nf");
  EXPECT_THAT(Places(v)[7], At(0, 38, 38));
}

TEST_F(RichTextLayoutTest, HiddenCellsTakeNoRoom) {
  RecordingView* v = MakeView(60, 100, 0x200);
  v->AppendText("abcdefghijk");
  EXPECT_EQ(v->GetLineBreakCount(), 1);
  v->HideCellAt(1);
  v->HideCellAt(99);  // past the end: nothing
  v->ResizeView(60, 100);
  const std::vector<Placed> p = Places(v);
  EXPECT_THAT(p[1], At(0, 0, 0));  // where the cell before it is
  EXPECT_THAT(p[2], At(6, 0, 0));
  EXPECT_THAT(p[10], At(54, 0, 0));  // all on one line now
  EXPECT_EQ(v->GetLineBreakCount(), 0);
  EXPECT_EQ(v->LineAtY(0), v->FirstCell());
  v->HideCellAt(0);
  EXPECT_EQ(v->LineAtY(0), Cells(v)[2]);  // hidden cells are never found
  v->ShowAllCells();
  v->ResizeView(60, 100);
  EXPECT_EQ(v->GetLineBreakCount(), 1);
}

TEST_F(RichTextLayoutTest, TheLineLimitDropsTheOldestLines) {
  RecordingView* v = MakeView(200, 30, 0x200);
  v->SetMaxLines(3);
  for (int i = 0; i < 3; ++i) v->AppendText("ab\n");
  EXPECT_EQ(v->GetLineBreakCount(), 3);
  EXPECT_EQ(v->GetCellCount(), 9);
  EXPECT_EQ(v->GetContentOrigin(), 0);
  v->AppendText("cd\n");
  EXPECT_EQ(v->GetLineBreakCount(), 3);
  EXPECT_EQ(v->GetCellCount(), 9);
  EXPECT_EQ(v->GetContentOrigin(), 12);  // the bottom of the dropped line
  EXPECT_EQ(v->FirstCell()->line_top, 14);
  EXPECT_GE(v->GetScrollY(), v->GetContentOrigin());
  // The content is measured from the origin: lines at 14, 28, 42.
  EXPECT_EQ(v->GetContentHeight(), 54 - 12);
  v->SetMaxLines(1);
  EXPECT_EQ(v->GetLineBreakCount(), 1);
  EXPECT_EQ(v->GetCellCount(), 3);
  EXPECT_EQ(v->FirstCell()->content[0], 'c');
  // A limit below one line keeps the last finished line: nothing loops.
  v->SetMaxLines(0);
  EXPECT_EQ(v->GetCellCount(), 3);
}

TEST_F(RichTextLayoutTest, AResizeLaysEverythingOutAgain) {
  RecordingView* v = MakeView(120, 100, 0x200);
  v->AppendText("abcdefghijklmnopqrst");
  EXPECT_EQ(v->GetLineBreakCount(), 0);
  v->ResizeView(60, 100);
  EXPECT_EQ(v->GetViewWidth(), 60);
  EXPECT_EQ(v->GetLineBreakCount(), 1);
  EXPECT_THAT(Places(v)[10], At(0, 14, 14));
  EXPECT_EQ(v->GetContentHeight(), 26);
  v->ResizeView(0, 100);  // ignored
  EXPECT_EQ(v->GetViewWidth(), 60);
}

// A cell wider than the text area gets a line of its own that covers it.
TEST_F(RichTextLayoutTest, AnObjectWiderThanTheViewHasItsOwnLine) {
  RecordingView* v = MakeView(60, 100, 0x200);
  v->AppendText("ab");
  auto* item = new RichTextItem;
  v->Register(item);
  item->CreatePicture(image_.desc, 80, 20);  // 80 x 20: wider than 60
  EXPECT_EQ(item->GetItemWidth(), 80);
  v->AppendObject(item);
  v->AppendText("c");
  const std::vector<RichTextCell*> c = Cells(v);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[2]->x, 0);
  EXPECT_EQ(c[2]->line_top, 14);
  EXPECT_EQ(c[2]->y, 14);
  EXPECT_EQ(c[3]->line_top, 14 + 24);
  EXPECT_EQ(v->CellAt(10, 20), c[2]);
}

TEST_F(RichTextLayoutTest, TheFontTableHoldsTwentyFaces) {
  RecordingView* v = MakeView(200, 100, 0x200);
  // Create registers three and Clear keeps two.
  EXPECT_EQ(v->GetFontCount(), 2);
  EXPECT_STREQ(v->GetFont(2)->face, "幼圆");
  EXPECT_EQ(v->FindOrAddFont("黑体"), v->GetFont(1));
  for (int i = 2; i < 20; ++i) {
    const std::string name = "face" + std::to_string(i);
    EXPECT_EQ(v->FindOrAddFont(name.c_str()), v->GetFont(i));
  }
  EXPECT_EQ(v->GetFontCount(), 20);
  EXPECT_EQ(v->AddFont("one more"), 20);
  // Past twenty the first face stands in.
  EXPECT_EQ(v->FindOrAddFont("one more"), v->GetFont(0));
  EXPECT_EQ(v->FindOrAddFont("face7"), v->GetFont(7));
  // A name that does not fit an entry is refused, not cut.
  v->Clear();
  const std::string long_name(40, 'x');
  EXPECT_EQ(v->AddFont(long_name.c_str()), 2);
  v->SetFaceName("黑体");
  v->SetFaceName(long_name.c_str());
  EXPECT_STREQ(v->GetRunAttributes().face, "黑体");
  v->AppendText("a");
  EXPECT_EQ(v->FirstCell()->font, v->GetFont(1));
}

// Every character cell holds the first entry of its run's face, whatever
// changed the face or the table since the cell before it: the face named
// directly, by a tag, by the run restored after a text or at "<>", by a whole
// run set at once, and the entries a Clear hands to the next names added.
TEST_F(RichTextLayoutTest, EveryCellHoldsTheFirstEntryOfItsRunsFace) {
  RecordingView* v = MakeView(400, 300, 0x200);
  std::vector<std::string> faces;  // what each cell's face must be, in order
  auto face_run = [](const char* face) {
    RichTextView::RunAttributes run;
    std::memcpy(run.face, face, std::strlen(face));
    return run;
  };
  const struct Step {
    enum { kFace, kRun, kAdd, kClear, kText } kind;
    const char* arg;
    std::vector<const char*> cells;  // the faces of the cells a text makes
  } steps[] = {
      {Step::kFace, "甲", {}},
      {Step::kText, "ab", {"甲", "甲"}},
      {Step::kText, "<face=乙>cd", {"乙", "乙"}},
      {Step::kText, "e", {"甲"}},
      {Step::kText, "f", {"甲"}},
      {Step::kText, "<face=丙>g<>h", {"丙", "甲"}},
      {Step::kFace, "丁", {}},
      {Step::kText, "i", {"丁"}},
      {Step::kRun, "戊", {}},
      {Step::kText, "j中", {"戊", "戊"}},
      // One character alone is read without the mark-up loop.
      {Step::kText, "中", {"戊"}},
      {Step::kClear, "", {}},
      // Entries 2 to 6 named anew: the run's face is not among them.
      {Step::kAdd, "己", {}},
      {Step::kAdd, "庚", {}},
      {Step::kAdd, "辛", {}},
      {Step::kAdd, "壬", {}},
      {Step::kAdd, "癸", {}},
      {Step::kText, "k", {"戊"}},
      {Step::kFace, "黑体", {}},
      {Step::kText, "l<face=宋体>m", {"黑体", "宋体"}},
      {Step::kText, "<url=n>", {"黑体"}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    switch (step.kind) {
      case Step::kFace: v->SetFaceName(step.arg); break;
      case Step::kRun: v->SetRunAttributes(face_run(step.arg)); break;
      case Step::kAdd: v->AddFont(step.arg); break;
      case Step::kClear:
        v->Clear();
        faces.clear();
        break;
      case Step::kText:
        v->AppendText(step.arg);
        faces.insert(faces.end(), step.cells.begin(), step.cells.end());
        break;
    }
    const std::vector<RichTextCell*> cells = Cells(v);
    ASSERT_EQ(cells.size(), faces.size()) << "step " << i;
    for (size_t k = 0; k < cells.size(); ++k) {
      int first = -1;
      for (int f = 0; f < v->GetFontCount() && first < 0; ++f)
        if (faces[k] == v->GetFont(f)->face) first = f;
      ASSERT_GE(first, 0) << "step " << i << " cell " << k;
      EXPECT_EQ(cells[k]->font, v->GetFont(first)) << "step " << i << " cell " << k << " " << faces[k];
    }
  }
  // A full table answers its first entry for a new face, and keeps doing so.
  v->Clear();
  for (int f = 2; f < RichTextView::kMaxFonts; ++f) v->AddFont(("face" + std::to_string(f)).c_str());
  v->SetFaceName("none of them");
  v->AppendText("op");
  for (RichTextCell* c : Cells(v)) EXPECT_EQ(c->font, v->GetFont(0));
}

TEST_F(RichTextLayoutTest, ClearEmptiesTheViewAndTheNextAppendStartsAtTheTop) {
  RecordingView* v = MakeView(60, 30, 0x202);
  for (int i = 0; i < 5; ++i) v->AppendText("line\n");
  EXPECT_GT(v->GetScrollY(), 0);
  v->Clear();
  EXPECT_EQ(v->GetCellCount(), 0);
  EXPECT_EQ(v->FirstCell(), nullptr);
  EXPECT_EQ(v->GetScrollY(), 0);
  EXPECT_EQ(v->GetContentHeight(), 0);
  EXPECT_EQ(v->GetLineBreakCount(), 0);
  v->AppendText("x");
  EXPECT_THAT(Places(v)[0], At(0, 0, 0));
}

// An edit view inserts at its caret: the text after it moves on and wraps.
TEST_F(RichTextLayoutTest, AppendingBeforeTheCaretCellInsertsThere) {
  RecordingView* v = MakeView(60, 100, RTV_CARET | 0x200);
  v->AppendText("abcdefghij");
  v->SetCaretCell(Cells(v)[5]);
  v->AppendText("XY");
  std::string text;
  for (RichTextCell* c : Cells(v)) text += char(c->content[0]);
  EXPECT_EQ(text, "abcdeXYfghij");
  const std::vector<Placed> p = Places(v);
  EXPECT_THAT(p[5], At(30, 0, 0));
  EXPECT_THAT(p[10], At(0, 14, 14));
  EXPECT_EQ(v->GetLineBreakCount(), 1);
  EXPECT_EQ(v->GetCellCount(), 12);
  v->RemoveCells(Cells(v)[5], Cells(v)[7]);
  text.clear();
  for (RichTextCell* c : Cells(v)) text += char(c->content[0]);
  EXPECT_EQ(text, "abcdefghij");
  EXPECT_EQ(v->GetLineBreakCount(), 0);
  EXPECT_EQ(v->GetCaretCell(), Cells(v)[5]);
}

}  // namespace
