// Pointer and keys of the rich-text view: hit tests, link hover and clicks,
// mouse selections and what they copy, double clicks, the clipboard, and the
// caret's place and moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/richtext/rich_text_link.h"
#include "platform/input/clipboard.h"
#include "tests/engine/objects/rich_text_picture_view.h"

namespace {

// The views below are 200 x 100 at (200, 200): the text area's top-left
// corner is the scene point (100, 150). 12-pixel text: one-byte cells are
// 6 wide, lines 14 apart.
constexpr int kLeft = 100, kTop = 150;

class RichTextInputTest : public PictureViewTest {
 protected:
  void SetUp() override {
    PictureViewTest::SetUp();
    plat::SetClipboardText("before");
  }
  void TearDown() override { plat::ClearKeyState(); }
  PictureView* View(uint32_t style, const char* text) {
    PictureView* v = MakeViewOf<PictureView>(200, 100, style, image_.desc);
    if (text) v->AppendText(text);
    return v;
  }
  // A drag from one content point to another, as the pointer makes it.
  void Select(RichTextView* v, int x1, int y1, int x2, int y2) {
    v->OnLeftDown(kLeft + x1, kTop + y1);
    v->OnLeftDrag(kLeft + x2, kTop + y2);
    v->OnLeftUp(kLeft + x2, kTop + y2);
  }
  static std::string Clipboard() { return plat::GetClipboardText().value_or("<none>"); }
  static int Index(RichTextView* v, const RichTextCell* cell) {
    int i = 0;
    for (RichTextCell* c = v->FirstCell(); c; c = c->next, ++i)
      if (c == cell) return i;
    return -1;  // the end of the text
  }
};

TEST_F(RichTextInputTest, HitTestsFindCellsAndCaretPlaces) {
  PictureView* v = View(0x204, "abc\ndef");
  struct Case {
    int x, y;
    int cell, caret, end;  // indexes; -1 for none or the end
  } cases[] = {
      {2, 5, 0, 0, 0},      // left half of a
      {4, 5, 0, 1, 1},      // right half of a: before b
      {20, 5, 3, 3, 3},     // on the line feed
      {100, 5, -1, 3, 4},   // right of the first line: before its line feed; selects up to the next line
      {7, 20, 5, 5, 5},     // left half of e
      {100, 20, -1, -1, -1},  // right of the last line: the end
      {2, 13, 0, 0, 0},     // the gap under a line belongs to it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Index(v, v->CellAt(c.x, c.y)), c.cell) << c.x << "," << c.y;
    EXPECT_EQ(Index(v, v->CaretCellAt(c.x, c.y)), c.caret) << c.x << "," << c.y;
    EXPECT_EQ(Index(v, v->SelectionEndAt(c.x, c.y)), c.end) << c.x << "," << c.y;
  }
}

TEST_F(RichTextInputTest, SelectionsCopyWhatTheyCover) {
  struct Case {
    const char* text;
    int x1, y1, x2, y2;
    const char* copied;
  } cases[] = {
      {"abc\ndef", 0, 5, 14, 20, "abc\nde"},
      {"abc\ndef", 14, 20, 0, 5, "abc\nde"},  // backwards gives the same
      {"abc\ndef", 4, 5, 100, 5, "bc\n"},
      {"abc\ndef", 4, 5, 100, 90, "bc\ndef"},  // below the last line: to the end
      {"a<z=face,0,10,12>b", 0, 5, 100, 5, "a[图片]b"},
      {"中文ab", 0, 5, 19, 5, "中文"},
  };
  for (const Case& c : cases) {
    PictureView* v = View(0x204, c.text);
    plat::SetClipboardText("before");
    Select(v, c.x1, c.y1, c.x2, c.y2);
    plat::SetKeyDown(0x11, true);
    v->OnKeyDown(67, 0);
    plat::SetKeyDown(0x11, false);
    EXPECT_EQ(Clipboard(), c.copied) << c.text << " " << c.x1 << "," << c.y1;
  }
}

// The selected cells, and only they, lie under the highlight.
TEST_F(RichTextInputTest, TheSelectionIsHighlightedOverItsCellsAlone) {
  PictureView* v = View(0x204, "abcdef\nxyz");
  Canvas* layer = v->GetSelectionLayer();
  ASSERT_NE(layer, nullptr);
  Select(v, 7, 5, 22, 5);  // b to d
  ASSERT_EQ(v->SelectedText(), "bcd");
  EXPECT_TRUE(layer->IsShown());
  struct Spot {
    int x, y;
    bool lit;
  } spots[] = {{3, 5, false}, {7, 5, false}, {12, 2, false}, {17, 9, false}, {25, 5, false}, {7, 20, false}};
  spots[0].lit = false;  // a
  spots[1].lit = true;   // b
  spots[2].lit = true;   // c
  spots[3].lit = true;   // d
  spots[4].lit = false;  // e
  spots[5].lit = false;  // the next line
  for (const Spot& s : spots) {
    EXPECT_EQ(layer->GetPixelAlpha(s.x, s.y) != 0, s.lit) << s.x << "," << s.y;
    if (s.lit) {
      EXPECT_EQ(layer->GetPixel(s.x, s.y) & 0xFFFFFF, 0x7CA781u) << s.x << "," << s.y;
    }
  }
  v->ClearSelection();
  EXPECT_FALSE(layer->IsShown());
  EXPECT_EQ(layer->GetPixelAlpha(7, 5), 0);
}

// A selection of many lines is drawn and then refreshed once: each refresh
// of the layer is one more of it and of everything it refreshes with it.
TEST_F(RichTextInputTest, ASelectionOfManyLinesRefreshesItsLayerOnce) {
  struct RefreshCount : GameObject {
    int refreshes = 0;
    void Refresh() override { ++refreshes; }
  };
  for (const char* text : {"abc\ndef\nghi\njkl", "a\n\nb<size=20>c\nd", "abc"}) {
    PictureView* v = View(0x204, text);
    Canvas* layer = v->GetSelectionLayer();
    ASSERT_NE(layer, nullptr);
    RefreshCount probe;
    ASSERT_TRUE(layer->AddChild(&probe, LINK_REFRESH));
    v->SelectAll();
    EXPECT_EQ(probe.refreshes, 1) << text;
    EXPECT_NE(layer->GetPixelAlpha(1, 2), 0) << text;
    layer->RemoveChild(probe.GetID());
  }
}

// A GBK lead byte is 0x81 to 0xFE: 0x80 is a character of one byte.
TEST_F(RichTextInputTest, ByteEightyIsACharacterOfItsOwn) {
  PictureView* v = View(0x204, "\x80" "ab");
  EXPECT_EQ(v->GetCellCount(), 3);
  PictureView* w = View(0x204, "\x81\x40" "ab");
  EXPECT_EQ(w->GetCellCount(), 3);
  w->SelectAll();
  EXPECT_EQ(w->SelectedText(), "\x81\x40" "ab");
}

TEST_F(RichTextInputTest, CopyNeedsASelectionCtrlAndAnUnmaskedView) {
  PictureView* v = View(0x204, "abc");
  v->OnLeftDown(kLeft + 2, kTop + 5);  // a click alone selects nothing
  v->OnLeftUp(kLeft + 2, kTop + 5);
  v->Copy();
  EXPECT_EQ(Clipboard(), "before");
  Select(v, 0, 5, 100, 5);
  v->OnKeyDown(67, 0);  // C without Ctrl
  EXPECT_EQ(Clipboard(), "before");
  plat::SetKeyDown(0x11, true);
  v->OnKeyDown(67, 0);
  EXPECT_EQ(Clipboard(), "abc");

  PictureView* masked = View(0x10204, "secret");
  plat::SetClipboardText("before");
  masked->SelectAll();
  ASSERT_TRUE(masked->HasSelection());
  masked->OnKeyDown(67, 0);
  EXPECT_EQ(Clipboard(), "before");
}

// GBK text goes to the clipboard as UTF-8 and comes back the same; pasted
// text is shown as it is, mark-up included.
TEST_F(RichTextInputTest, TheClipboardRoundTripKeepsTextAsItIs) {
  PictureView* v = View(0x204, "中文<c=255>#r");
  ASSERT_EQ(v->GetCellCount(), 2);  // the tags were read
  plat::SetClipboardText("中文 <c=255>x#r##");
  PictureView* w = View(0x204, nullptr);
  w->Paste();
  w->SelectAll();
  EXPECT_EQ(w->SelectedText(), "中文 <c=255>x#r##");
  for (RichTextCell* c = w->FirstCell(); c; c = c->next) EXPECT_EQ(c->colour, 0u);
  w->Copy();
  EXPECT_EQ(Clipboard(), "中文 <c=255>x#r##");
  // Nothing on the clipboard: nothing pasted.
  plat::SetClipboardText("");
  w->Clear();
  w->Paste();
  EXPECT_EQ(w->GetCellCount(), 0);
}

// The selected text is every selected cell's bytes and every picture's
// placeholder, in order, whatever the selection's length: texts around
// 256 bytes with characters of two bytes and pictures at each place near
// there, selected whole and from and to cells at many places.
TEST_F(RichTextInputTest, TheSelectedTextIsEveryCellsBytesInOrder) {
  auto expected = [](PictureView* v, const RichTextCell* a, const RichTextCell* b) {
    std::string text;
    for (const RichTextCell* c = a; c && c != b; c = c->next) {
      if (c->IsObject()) {
        if (auto* item = v->FindObjectAs<RichTextItem>(c->ObjectId())) text += item->GetPlaceholder();
      } else {
        text += char(c->content[0]);
        if (c->flags & CELL_DOUBLE_BYTE) text += char(c->content[1]);
      }
    }
    return text;
  };
  int checked = 0;
  for (int lead : {250, 251, 252, 253, 254, 255, 256, 257, 509, 510, 511}) {
    for (const char* middle : {"中", "a", "<z=face>", "中<z=f>文", "<z=face><z=face>x"}) {
      std::string text;
      for (int i = 0; i < lead; ++i) text += char('a' + i % 26);
      text += middle;
      for (int i = 0; i < 300; ++i) text += (i % 7 == 3) ? "字" : std::string(1, char('A' + i % 26));
      PictureView* v = View(0x204, text.c_str());
      v->SetMaxLines(100000);
      std::vector<RichTextCell*> cells = Cells(v);
      ASSERT_GT(cells.size(), 500u);
      v->SelectAll();
      EXPECT_EQ(v->SelectedText(), expected(v, cells.front(), nullptr)) << lead << " " << middle;
      ++checked;
      for (size_t from : {size_t(0), size_t(1), size_t(120), size_t(lead - 3)}) {
        for (size_t to : {size_t(lead - 1), size_t(lead), size_t(lead + 1), size_t(lead + 2), size_t(lead + 260),
                          cells.size() - 1}) {
          if (to <= from || to >= cells.size()) continue;
          v->DrawSelection(cells[from], cells[to]);
          EXPECT_EQ(v->SelectedText(), expected(v, cells[from], cells[to])) << lead << " " << middle << " " << from << "-" << to;
          ++checked;
        }
      }
      v->ClearSelection();
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST_F(RichTextInputTest, DoubleClicksSelectACharacterOrAWord) {
  struct Case {
    int x;
    const char* selected;
  } cases[] = {
      {14, "文"},      // 中 0-12, 文 12-24
      {20, "文"},      // its right half
      {40, "abc"},     // ' ' 24-30, abc 30-48
      {56, "de"},      // ' ' 48-54, de 54-66
  };
  for (const Case& c : cases) {
    PictureView* v = View(0x204, "中文 abc de\nxy");
    v->OnLeftDown(kLeft + c.x, kTop + 5);
    v->OnLeftUp(kLeft + c.x, kTop + 5);
    v->OnDoubleClick(kLeft + c.x, kTop + 5);
    EXPECT_EQ(v->SelectedText(), c.selected) << c.x;
    EXPECT_FALSE(v->IsSelecting());
  }
}

TEST_F(RichTextInputTest, LinksFollowTheirLeftHalfAndShowTheHandOverThem) {
  PictureView* v = View(0x604, "go <url_text=x,ab> <url_text=y,cd>");
  // a 18-24, b 24-30, ' ' 30-36, c 36-42, d 42-48
  v->OnLeftDown(kLeft + 19, kTop + 5);
  v->OnLeftUp(kLeft + 19, kTop + 5);
  v->OnLeftDown(kLeft + 28, kTop + 5);  // right half of the run's last character
  v->OnLeftUp(kLeft + 28, kTop + 5);
  v->OnLeftDown(kLeft + 43, kTop + 5);
  Settle();
  EXPECT_EQ(v->opened, (std::vector<std::string>{"x", "y"}));

  v->OnPointerMove(kLeft + 20, kTop + 5);
  const uint32_t first = v->GetHoveredLink();
  EXPECT_NE(first, 0u);
  v->OnPointerMove(kLeft + 40, kTop + 5);
  EXPECT_NE(v->GetHoveredLink(), first);
  EXPECT_NE(v->GetHoveredLink(), 0u);
  v->OnPointerMove(kLeft + 2, kTop + 5);
  EXPECT_EQ(v->GetHoveredLink(), 0u);
}

// Pressing on the text surface reaches the view through its routes.
TEST_F(RichTextInputTest, APressOnTheSurfaceSetsTheCaretCell) {
  PictureView* v = View(0x204, "abc");
  Press(kLeft + 8, kTop + 5);
  Release(kLeft + 8, kTop + 5);
  EXPECT_EQ(Index(v, v->GetCaretCell()), 1);
  // A view without a caret still appends at the end.
  v->AppendText("d");
  EXPECT_EQ(Index(v, v->LastCell()), 3);
  EXPECT_EQ(v->LastCell()->content[0], 'd');
}

TEST_F(RichTextInputTest, DraggingAboveTheTextScrollsUpThreeLines) {
  PictureView* v = View(0x204, nullptr);
  for (int i = 0; i < 20; ++i) v->AppendText("line\n");
  v->ScrollToEnd();
  const int32_t end = v->GetScrollY();
  ASSERT_GT(end, 100);
  v->OnLeftDown(kLeft + 5, kTop + 50);
  v->OnLeftDrag(kLeft + 5, kTop - 30);
  EXPECT_EQ(v->GetScrollY(), end - 36);
  v->OnLeftDrag(kLeft + 5, kTop - 30);
  EXPECT_EQ(v->GetScrollY(), end - 72);
  EXPECT_TRUE(v->HasSelection());
}

// ---- caret ----

class RichTextCaretTest : public RichTextInputTest {
 protected:
  PictureView* EditView(uint32_t extra, const char* text) {
    PictureView* v = View(0x24204 | extra, text);
    v->ShowCaret(v->GetCaretCell());
    return v;
  }
  // The caret's centre is one pixel right of its place, halfway down.
  static void ExpectCaret(RichTextView* v, int x, int top, int height) {
    Canvas* caret = v->GetCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->IsShown());
    EXPECT_EQ(caret->GetX(), x + 1);
    EXPECT_EQ(caret->GetY(), top + height - height / 2);
    EXPECT_EQ(caret->GetHeight(), height);
  }
};

TEST_F(RichTextCaretTest, TheCaretStandsBeforeItsCell) {
  ExpectCaret(EditView(0, nullptr), kLeft + 1, kTop, 12);
  ExpectCaret(EditView(RTV_SINGLE_LINE, nullptr), kLeft + 1, kTop, 100);
  ExpectCaret(EditView(0, "ab"), kLeft + 12, kTop, 12);
  ExpectCaret(EditView(0, "ab\n"), kLeft + 1, kTop + 12, 12);
  PictureView* v = EditView(0, "ab\ncd");
  v->ShowCaret(v->FirstCell());
  ExpectCaret(v, kLeft, kTop, 12);
  v->ShowCaret(v->LastCell());
  ExpectCaret(v, kLeft + 6, kTop + 14, 12);
}

TEST_F(RichTextCaretTest, ArrowMovesStopAtTheEnds) {
  PictureView* v = EditView(0, "ab\ncd");
  v->ShowCaret(v->FirstCell());
  v->MoveCaretLeft();
  EXPECT_EQ(Index(v, v->GetCaretCell()), 0);
  v->MoveCaretRight();
  EXPECT_EQ(Index(v, v->GetCaretCell()), 1);
  v->ShowCaret(v->LastCell());
  v->MoveCaretRight();
  EXPECT_EQ(v->GetCaretCell(), nullptr);
  v->MoveCaretRight();
  EXPECT_EQ(v->GetCaretCell(), nullptr);
  v->MoveCaretLeft();
  EXPECT_EQ(Index(v, v->GetCaretCell()), 4);
}

// A two-byte character is one step of the caret, twice as wide as a letter.
TEST_F(RichTextCaretTest, TheCaretStepsOverTwoByteCharactersWhole) {
  PictureView* v = EditView(0, "a中文b");
  ASSERT_EQ(v->GetCellCount(), 4);
  v->ShowCaret(v->FirstCell());
  const int right[] = {6, 18, 30, 36};
  for (int i = 0; i < 4; ++i) {
    v->MoveCaretRight();
    EXPECT_EQ(Index(v, v->GetCaretCell()), i == 3 ? -1 : i + 1) << i;
    ExpectCaret(v, kLeft + right[i], kTop, 12);
  }
  const int left[] = {30, 18, 6, 0};
  for (int i = 0; i < 4; ++i) {
    v->MoveCaretLeft();
    EXPECT_EQ(Index(v, v->GetCaretCell()), 3 - i) << i;
    ExpectCaret(v, kLeft + left[i], kTop, 12);
  }
  // At the end, after a two-byte character.
  ExpectCaret(EditView(0, "a中"), kLeft + 18, kTop, 12);
}

TEST_F(RichTextCaretTest, UpAndDownKeepTheColumn) {
  PictureView* v = EditView(0, "abcd\nef\nghij");
  // a0 b1 c2 d3 \n4 e5 f6 \n7 g8 h9 i10 j11
  struct Step {
    int from;  // -1: the end
    bool up;
    int to;
  } steps[] = {
      {10, true, 7},    // i (x 12) to the line feed ending "ef"
      {6, true, 1},     // f to b
      {1, true, 1},     // the first line: nothing
      {1, false, 6},    // b (x 6) to f
      {6, false, 9},
      {9, false, -1},   // the last line: the end
      {-1, true, 7},    // from the end (x 24) to the line above: before its line feed
  };
  for (const Step& s : steps) {
    v->ShowCaret(s.from < 0 ? nullptr : Cells(v)[size_t(s.from)]);
    if (s.up) {
      v->MoveCaretUp();
    } else {
      v->MoveCaretDown();
    }
    EXPECT_EQ(Index(v, v->GetCaretCell()), s.to) << s.from << (s.up ? " up" : " down");
  }
}

TEST_F(RichTextCaretTest, WithASelectionLeftAndRightGoToItsEnds) {
  PictureView* v = EditView(0, "abcdef");
  Select(v, 6, 5, 25, 5);  // b to d
  ASSERT_EQ(v->SelectedText(), "bcd");
  EXPECT_FALSE(v->GetCaret()->IsShown());
  v->MoveCaretLeft();
  EXPECT_EQ(Index(v, v->GetCaretCell()), 1);
  EXPECT_FALSE(v->HasSelection());
  EXPECT_TRUE(v->GetCaret()->IsShown());
  Select(v, 6, 5, 25, 5);
  v->MoveCaretRight();
  EXPECT_EQ(Index(v, v->GetCaretCell()), 4);
}

TEST_F(RichTextCaretTest, ASingleLineViewScrollsToShowTheCaretCell) {
  PictureView* v = EditView(RTV_SINGLE_LINE, "abcdefghijklmnopqrst");  // 120 pixels in 200
  v->ResizeView(60, 100);
  v->ShowCaret(v->FirstCell());
  v->ScrollTo(0);
  for (int i = 0; i < 10; ++i) v->MoveCaretRight();
  EXPECT_EQ(Index(v, v->GetCaretCell()), 10);  // k at 60
  EXPECT_EQ(v->GetScrollX(), 5);
  v->MoveCaretRight();
  EXPECT_EQ(v->GetScrollX(), 11);
  for (int i = 0; i < 11; ++i) v->MoveCaretLeft();
  EXPECT_EQ(v->GetScrollX(), 0);
}

TEST_F(RichTextCaretTest, TheCaretBlinksAndTheInputMethodFollowsIt) {
  core_->Start(77);
  PictureView* v = EditView(0, "abc");
  v->ShowCaret(v->FirstCell()->next);
  Canvas* caret = v->GetCaret();
  EXPECT_EQ(plat::GetInputMethodPosition(77).x, int32_t(caret->GetLeft()));
  EXPECT_EQ(plat::GetInputMethodPosition(77).y, int32_t(caret->GetTop()));
  v->MoveCaretRight();
  EXPECT_EQ(plat::GetInputMethodPosition(77).x, int32_t(caret->GetLeft()));
  const double alpha = caret->GetAlpha();
  bool dark = false;
  for (int i = 0; i < 200 && !dark; ++i) {
    Settle(1);
    dark = caret->GetAlpha() != alpha;
  }
  EXPECT_TRUE(dark);
  v->OnFocusLost();
  EXPECT_FALSE(caret->IsShown());
  EXPECT_EQ(v->GetCaretCell(), nullptr);
}

// The selection layer and the caret hang under the text surface: removing
// the view takes them along with every other object it made.
TEST_F(RichTextInputTest, ARemovedViewLeavesNoObjectBehind) {
  const struct {
    const char* name;
    uint32_t style;
  } kCases[] = {
      {"plain", 0x200},
      {"selectable", 0x204},
      {"selectable with a caret", 0x4204},
      {"chat box with a bar", 0x40F},
      {"single line with a bar and a caret", 0x6205},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = objects_->GetObjectCount();
    PictureView* v = View(c.style, "some text\nand more");
    if (c.style & RTV_CARET) v->ShowCaret(nullptr);
    v->SelectAll();
    Settle();
    ASSERT_GT(objects_->GetObjectCount(), before);
    objects_->RemoveObject(v->GetID());
    Settle();
    EXPECT_EQ(objects_->GetObjectCount(), before);
  }
}

}  // namespace
