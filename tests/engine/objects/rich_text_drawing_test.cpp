// Drawing and scrolling the rich-text view: the pixel cache gives the same
// pixels as a full redraw, redraws coalesce, masked text, embedded objects
// following their cells, scroll clamps, wheel steps and following the end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/engine/objects/rich_text_test_env.h"

namespace {

class RichTextDrawingTest : public RichTextTest {
 protected:
  // A 120 x 60 view holding `lines` numbered lines of 12-pixel text.
  RecordingView* Filled(int lines, uint32_t style = 0x200) {
    RecordingView* v = MakeView(120, 60, style);
    for (int i = 0; i < lines; ++i) {
      v->SetTextColour(uint32_t(i * 0x102030) & 0xFFFFFF);
      v->AppendText(("Line " + std::to_string(i) + " 行" + std::string(i % 4, 'W') + "\n").c_str());
    }
    return v;
  }
};

TEST_F(RichTextDrawingTest, ACachedRedrawEqualsAFullRedraw) {
  RecordingView* v = Filled(30);
  v->ScrollTo(100);
  v->Redraw(0);
  EXPECT_EQ(v->GetScrollY(), 100);
  const int visible = v->GetRenderedCells();
  EXPECT_GT(visible, 20);
  struct Case {
    int32_t to;
    bool fewer;  // renders fewer cells than a full redraw
  } cases[] = {{114, true}, {128, true}, {100, true}, {101, true}, {200, false}, {90, false}};
  for (const Case& c : cases) {
    v->ScrollTo(c.to);
    v->Redraw(1);
    const int rendered = v->GetRenderedCells();
    const std::vector<uint32_t> cached = Pixels(v);
    v->Redraw(0);
    const int full = v->GetRenderedCells();
    EXPECT_EQ(cached, Pixels(v)) << "scrolled to " << c.to;
    if (c.fewer) {
      EXPECT_LT(rendered, full) << c.to;
    } else {
      EXPECT_EQ(rendered, full) << c.to;
    }
    EXPECT_GT(InkCount(v), 100);
  }
}

// A glyph scrolled further out at the top keeps the rows it still shows:
// they are copied, and with nothing new at the bottom nothing is rendered.
TEST_F(RichTextDrawingTest, RowsStillOnTheSurfaceAreCopied) {
  RecordingView* v = Filled(30);  // lines at 0, 14, ...: 12 rows of text, 2 of gap
  v->ScrollTo(106);               // the top line cut, the bottom one ending on the last row
  v->Redraw(0);
  struct Case {
    int32_t to;
    bool renders;  // rows come on the surface that were not on it
  } cases[] = {{107, false}, {108, false}, {107, true}, {106, true}, {106, false}, {120, true}};
  for (const Case& c : cases) {
    v->ScrollTo(c.to);
    v->Redraw(1);
    EXPECT_EQ(v->GetRenderedCells() > 0, c.renders) << c.to;
    const std::vector<uint32_t> cached = Pixels(v);
    const int rendered = v->GetRenderedCells();
    v->Redraw(0);
    EXPECT_EQ(cached, Pixels(v)) << c.to;
    EXPECT_LE(rendered, v->GetRenderedCells()) << c.to;
  }
}

// Two views given the same changes, one redrawn from its cache every time and
// one from nothing: they show the same pixels after every step.
TEST_F(RichTextDrawingTest, RedrawsFromTheCacheNeverGoStale) {
  enum What { kAppend, kAppendTaller, kAppendMixed, kAppendRising, kScrollBy, kScrollTop, kScrollEnd, kHide, kShow };
  struct Step {
    What what;
    int32_t value;  // font size, pixels or cell index
    int repeat = 1;
  } steps[] = {
      {kAppend, 12},      {kAppend, 13},        {kAppend, 14},      {kAppend, 12},     {kAppend, 20},
      {kAppend, 13},      {kScrollBy, -1},      {kScrollBy, -3},    {kScrollBy, 1},    {kScrollBy, 2},
      {kScrollBy, -13},   {kScrollBy, 13},      {kAppendTaller, 12}, {kAppend, 11},    {kScrollBy, -7},
      {kAppend, 15},      {kScrollTop, 0},      {kScrollBy, 5},     {kScrollBy, 9},    {kScrollBy, -2},
      {kScrollEnd, 0},    {kHide, 3},           {kScrollBy, -1},    {kShow, 3},        {kAppend, 13},
      {kAppendTaller, 13}, {kScrollBy, -30},    {kScrollBy, 29},    {kScrollBy, 1},    {kAppend, 12},
      // Wide letters of an odd size reach into the next cell; their line's
      // top cut off, row by row.
      {kAppendMixed, 19}, {kAppendMixed, 21},   {kAppend, 12},      {kAppend, 12},     {kAppend, 12},
      {kScrollBy, -1, 40}, {kScrollBy, 1, 40},
      // Odd-size letters before a taller one: scrolled up, the taller one's
      // top row is new while the letters' rows were all on screen.
      {kAppendRising, 13}, {kAppendRising, 15}, {kAppend, 12},     {kAppend, 12},     {kScrollBy, -1, 40},
      {kScrollBy, 1, 40},
  };
  auto apply = [](RecordingView* v, int reuse, const Step& step, int n) {
    const std::string line = "Ab" + std::to_string(n) + " 行字W" + std::string(n % 5, 'i');
    switch (step.what) {
      case kAppend:
        v->SetFontSize(step.value);
        v->SetTextColour(uint32_t(n * 0x3050A0) & 0xFFFFFF);
        v->AppendText((line + "\n").c_str());
        break;
      case kAppendTaller:  // a line that grows taller halfway, drawn before and after
        v->SetFontSize(step.value);
        v->AppendText(line.c_str());
        v->Redraw(reuse);
        v->SetFontSize(step.value + 6);
        v->AppendText("高\n");
        break;
      case kAppendMixed:
        v->SetFontSize(step.value);
        v->AppendText("MWM");
        v->SetFontSize(12);
        v->AppendText(("mwm" + line + "\n").c_str());
        break;
      case kAppendRising:
        v->SetFontSize(step.value);
        v->AppendText("WMW");
        v->SetFontSize(step.value + 6);
        v->AppendText(("高" + line + "\n").c_str());
        break;
      case kScrollBy:
        v->ScrollTo(v->GetScrollY() + step.value);
        break;
      case kScrollTop:
        v->ScrollToTop();
        break;
      case kScrollEnd:
        v->ScrollToEnd();
        break;
      case kHide:
        v->HideCellAt(step.value);
        break;
      case kShow:
        v->ShowCellAt(step.value);
        break;
    }
    v->Redraw(reuse);
  };
  RecordingView* cached = MakeView(120, 60, 0x202);
  RecordingView* full = MakeView(120, 60, 0x202);
  int n = 0;
  for (const Step& step : steps) {
    for (int i = 0; i < step.repeat; ++i, ++n) {
      apply(cached, 1, step, n);
      apply(full, 0, step, n);
      ASSERT_EQ(cached->GetScrollY(), full->GetScrollY()) << "step " << n;
      EXPECT_EQ(Pixels(cached), Pixels(full)) << "step " << n;
    }
  }
  EXPECT_GT(InkCount(cached), 100);
}

// Only the same horizontal scroll lets glyphs be copied.
TEST_F(RichTextDrawingTest, ASingleLineViewScrolledSidewaysRendersAgain) {
  RecordingView* v = MakeView(60, 20, RTV_SINGLE_LINE | 0x200);
  v->AppendText("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(v->GetContentWidth(), 26 * 6);
  v->Redraw(0);
  const int full = v->GetRenderedCells();
  v->Redraw(1);
  EXPECT_EQ(v->GetRenderedCells(), 0);  // nothing moved: all copied
  v->ScrollTo(30);
  EXPECT_EQ(v->GetScrollX(), 30);
  v->Redraw(1);
  EXPECT_GE(v->GetRenderedCells(), full);
  const std::vector<uint32_t> after = Pixels(v);
  v->Redraw(0);
  EXPECT_EQ(after, Pixels(v));
  v->ScrollTo(1000);
  EXPECT_EQ(v->GetScrollX(), 26 * 6 - 60);
  v->ScrollTo(-5);
  EXPECT_EQ(v->GetScrollX(), 0);
}

TEST_F(RichTextDrawingTest, CellsChangedInPlaceAreNotCopied) {
  RecordingView* v = Filled(3);
  v->Redraw(0);
  const std::vector<uint32_t> before = Pixels(v);
  v->HideCellAt(0);
  v->Redraw(1);
  EXPECT_NE(before, Pixels(v));
  v->ShowCellAt(0);
  v->Redraw(1);
  EXPECT_EQ(before, Pixels(v));
  // An empty view ends its redraw on a clear surface.
  v->Clear();
  v->Redraw(1);
  EXPECT_EQ(InkCount(v), 0);
}

TEST_F(RichTextDrawingTest, MaskedTextShowsAsterisks) {
  RecordingView* masked = MakeView(100, 20, RTV_MASKED | 0x200);
  RecordingView* plain = MakeView(100, 20, 0x200);
  masked->AppendText("a中b");
  plain->AppendText("****");
  masked->Redraw(0);
  plain->Redraw(0);
  // "a" and "b" give one asterisk each, the two-byte character two, at the
  // same places as the plain text's: 6, 12 and 6 pixels wide.
  EXPECT_EQ(Pixels(masked), Pixels(plain));
  EXPECT_GT(InkCount(masked), 0);
}

// Emptied, with or without an embedded picture, a view shows nothing of
// what it drew, and text read afterwards is drawn alone.
TEST_F(RichTextDrawingTest, AnEmptiedViewShowsNothingOfItsText) {
  for (bool picture : {false, true}) {
    RecordingView* v = MakeView(120, 60, 0x200);
    v->AppendText("Line 行 WW\nLine 2\n");
    if (picture) {
      auto* item = new RichTextItem;
      v->Register(item);
      item->CreatePicture(image_.desc, 20, 10);
      v->AppendObject(item);
    }
    v->Redraw(0);
    EXPECT_GT(InkCount(v), 20) << picture;
    v->Clear();
    EXPECT_EQ(InkCount(v), 0) << picture;
    v->AppendText("W");
    v->Redraw(1);
    RecordingView* fresh = MakeView(120, 60, 0x200);
    fresh->AppendText("W");
    fresh->Redraw(0);
    EXPECT_EQ(Pixels(v), Pixels(fresh)) << picture;
  }
}

TEST_F(RichTextDrawingTest, AppendsWithinOneTickRedrawOnce) {
  RecordingView* v = MakeView(100, 50, 0x200);
  Settle();
  const int before = v->GetRedrawCount();
  for (int i = 0; i < 5; ++i) v->AppendText("abc");
  EXPECT_TRUE(v->IsRedrawPending());
  EXPECT_EQ(v->GetRedrawCount(), before);
  Settle();
  EXPECT_FALSE(v->IsRedrawPending());
  EXPECT_EQ(v->GetRedrawCount(), before + 1);
  EXPECT_GT(InkCount(v), 0);

  RecordingView* sync = MakeView(100, 50, RTV_SYNC_REDRAW | 0x200);
  const int sync_before = sync->GetRedrawCount();
  for (int i = 0; i < 5; ++i) sync->AppendText("abc");
  EXPECT_EQ(sync->GetRedrawCount(), sync_before + 5);
  EXPECT_FALSE(sync->IsRedrawPending());
}

// A redraw asked for and then done at once (a caller that needs the pixels
// now) leaves the posted one nothing to do; a request after it still draws.
TEST_F(RichTextDrawingTest, ARequestAlreadyDrawnIsNotDrawnAgain) {
  RecordingView* v = MakeView(100, 50, 0x200);
  Settle();
  const int before = v->GetRedrawCount();
  v->AppendText("abc");
  v->Redraw(1);
  EXPECT_FALSE(v->IsRedrawPending());
  Settle();
  EXPECT_EQ(v->GetRedrawCount(), before + 1);
  v->AppendText("def");
  v->Redraw(1);
  v->AppendText("ghi");
  EXPECT_TRUE(v->IsRedrawPending());
  Settle();
  EXPECT_EQ(v->GetRedrawCount(), before + 3);
  EXPECT_FALSE(v->IsRedrawPending());
}

TEST_F(RichTextDrawingTest, EmbeddedObjectsFollowTheirCellsAndLeaveWithThem) {
  RecordingView* v = MakeView(120, 60, 0x200);
  auto* item = new RichTextItem;
  v->Register(item);
  item->CreatePicture(image_.desc, 20, 10);
  v->AppendText("ab");
  v->AppendObject(item);
  for (int i = 0; i < 8; ++i) v->AppendText("\nmore");
  v->Redraw(0);
  ASSERT_EQ(v->GetAttachedObjects().size(), 1u);
  EXPECT_TRUE(item->IsShown());
  Canvas* s = v->GetSurface();
  EXPECT_TRUE(s->HasChild(item->GetID()));
  // Its cell is at (12, 2) in a 12-pixel line: centred on the cell.
  EXPECT_DOUBLE_EQ(item->GetX(), std::trunc(s->GetLeft() + 12 + 10));
  EXPECT_DOUBLE_EQ(item->GetY(), std::trunc(s->GetTop() + 2 + 5));
  Rect clip;
  item->GetClipRect(&clip);
  const Rect visible = v->GetVisibleRect();
  EXPECT_EQ(clip.left, visible.left);
  EXPECT_EQ(clip.bottom, visible.bottom);
  // Scrolled half out, it is moved up and clipped to the text area.
  v->ScrollTo(5);
  v->Redraw(1);
  EXPECT_TRUE(item->IsShown());
  EXPECT_DOUBLE_EQ(item->GetY(), std::trunc(s->GetTop() + 2 - 5 + 5));
  // Scrolled out of the text area, it is detached and hidden.
  v->ScrollTo(40);
  v->Redraw(1);
  EXPECT_TRUE(v->GetAttachedObjects().empty());
  EXPECT_FALSE(item->IsShown());
  EXPECT_FALSE(s->HasChild(item->GetID()));
  // Clear destroys it (on a later run).
  const uint32_t id = item->GetID();
  v->Clear();
  Settle();
  EXPECT_EQ(v->FindObject(id), nullptr);
}

TEST_F(RichTextDrawingTest, ScrollingStaysWithinTheContent) {
  RecordingView* v = Filled(10);  // lines at 0, 14, ... 126; bottom 138
  EXPECT_EQ(v->GetContentHeight(), 138);
  EXPECT_EQ(v->GetScrollY(), 0);
  v->ScrollTo(-10);
  EXPECT_EQ(v->GetScrollY(), 0);
  v->ScrollTo(1000);
  EXPECT_EQ(v->GetScrollY(), 138 - 60);
  v->ScrollToTop();
  EXPECT_EQ(v->GetScrollY(), 0);
  // One wheel step: three lines of the top line's height, without the gaps.
  EngineEvent wheel{v->GetID(), EVENT_WHEEL_DOWN, 0, 0};
  EXPECT_EQ(v->OnEvent(&wheel), 1);
  EXPECT_EQ(v->GetScrollY(), 36);
  v->OnEvent(&wheel);
  EXPECT_EQ(v->GetScrollY(), 72);
  v->OnEvent(&wheel);
  EXPECT_EQ(v->GetScrollY(), 78);  // no further than the end
  wheel.code = EVENT_WHEEL_UP;
  v->OnEvent(&wheel);
  EXPECT_EQ(v->GetScrollY(), 42);
  v->ScrollTo(20);
  v->OnEvent(&wheel);
  EXPECT_EQ(v->GetScrollY(), 0);  // stops at the origin
  // A scroll bar's value is counted from the first line held.
  const double values[3] = {30, 60, 138};
  EngineEvent changed{v->GetID(), EVENT_VALUE_CHANGED, reinterpret_cast<uintptr_t>(values), 0};
  EXPECT_EQ(v->OnEvent(&changed), 0);
  EXPECT_EQ(v->GetScrollY(), 30);
}

TEST_F(RichTextDrawingTest, ContentThatFitsStaysAtTheOrigin) {
  RecordingView* v = Filled(3, 0x202);
  EXPECT_LT(v->GetContentHeight(), 60);
  v->ScrollTo(10);
  EXPECT_EQ(v->GetScrollY(), 0);
  EngineEvent wheel{v->GetID(), EVENT_WHEEL_DOWN, 0, 0};
  v->OnEvent(&wheel);
  EXPECT_EQ(v->GetScrollY(), 0);
  v->ScrollToEnd();
  EXPECT_EQ(v->GetScrollY(), 0);
}

// A chat view that has dropped its first lines shows its last line at the
// bottom, and the wheel never passes it.
TEST_F(RichTextDrawingTest, FollowingTheEndPastTheLineLimit) {
  RecordingView* v = MakeView(120, 60, 0x202);
  v->SetMaxLines(5);
  for (int i = 0; i < 20; ++i) {
    v->AppendText(("row " + std::to_string(i) + "\n").c_str());
    const int32_t end = v->GetContentOrigin() + v->GetContentHeight();
    if (v->GetContentHeight() >= 60) {
      EXPECT_EQ(v->GetScrollY() + 60, end) << i;
    }
  }
  EXPECT_GT(v->GetContentOrigin(), 0);
  EXPECT_EQ(v->GetLineBreakCount(), 5);
  const int32_t end_scroll = v->GetScrollY();
  EngineEvent wheel{v->GetID(), EVENT_WHEEL_DOWN, 0, 0};
  v->OnEvent(&wheel);
  EXPECT_EQ(v->GetScrollY(), end_scroll);
  wheel.code = EVENT_WHEEL_UP;
  for (int i = 0; i < 5; ++i) v->OnEvent(&wheel);
  EXPECT_EQ(v->GetScrollY(), v->GetContentOrigin());
  v->Redraw(0);
  // The top visible line is the first one still held.
  EXPECT_EQ(v->LineAtY(v->GetScrollY()), v->FirstCell());
}

TEST_F(RichTextDrawingTest, ASingleLineViewFollowsWithTwoPixelsToSpare) {
  RecordingView* v = MakeView(60, 20, RTV_SINGLE_LINE | RTV_FOLLOW_END | 0x200);
  v->AppendText("abcdefgh");
  EXPECT_EQ(v->GetScrollX(), 0);
  v->AppendText("ijk");  // 66 pixels
  EXPECT_EQ(v->GetScrollX(), 66 - 60 + 2);
  // Cells sit on the bottom of the text height.
  EXPECT_EQ(v->FirstCell()->y, 20 - 12 - 1);
}

}  // namespace
