// The rich-text view's own scroll bars: shown while the content overflows,
// taking their room from the text area, kept in step with the scroll, and
// scrolling the view from their buttons and track.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/widgets/scroll_bar_object.h"
#include "tests/engine/objects/rich_text_test_env.h"

namespace {

class RichTextScrollBarTest : public RichTextTest {
 protected:
  void AddLines(RichTextView* v, int n) {
    for (int i = 0; i < n; ++i) v->AppendText(("line " + std::to_string(i) + " abcdefghijkl\n").c_str());
    Settle();  // the bars follow at the redraw
  }
};

TEST_F(RichTextScrollBarTest, TheVerticalBarComesAndGoesWithTheOverflow) {
  RecordingView* v = MakeView(120, 60, RTV_SCROLL_BARS | RTV_FOLLOW_END | 0x200);
  ScrollBarObject* bar = v->GetVerticalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(v->GetHorizontalBar(), nullptr);
  EXPECT_FALSE(v->IsVerticalBarShown());
  EXPECT_FALSE(bar->IsShown());
  EXPECT_EQ(v->GetViewWidth(), 120);
  AddLines(v, 3);  // 3 lines: 40 pixels
  EXPECT_FALSE(v->IsVerticalBarShown());
  EXPECT_EQ(v->GetScrollY(), 0);
  // 19 characters of 6 pixels fit 120 but not 104: the text wraps again.
  EXPECT_EQ(v->GetLineBreakCount(), 3);
  AddLines(v, 2);
  EXPECT_TRUE(v->IsVerticalBarShown());
  EXPECT_TRUE(bar->IsShown());
  const int32_t b = static_cast<int32_t>(bar->GetWidth());
  EXPECT_GT(b, 0);
  EXPECT_EQ(v->GetViewWidth(), 120 - b);
  EXPECT_EQ(v->GetLineBreakCount(), 10);  // every line wrapped in two
  // The bar stands right of the text area and holds the scroll.
  Canvas* s = v->GetSurface();
  EXPECT_DOUBLE_EQ(bar->GetX(), s->GetX() + (120 - b) / 2 + b / 2.0);
  EXPECT_DOUBLE_EQ(bar->GetValue(), v->GetScrollY() - v->GetContentOrigin());
  EXPECT_DOUBLE_EQ(bar->GetPage(), 60);
  EXPECT_DOUBLE_EQ(bar->GetTotal(), v->GetContentHeight());
  EXPECT_EQ(v->GetScrollY() + 60, v->GetContentOrigin() + v->GetContentHeight());
  // Emptied, the view gives the room back and the bar shows a full page.
  v->Clear();
  EXPECT_FALSE(v->IsVerticalBarShown());
  EXPECT_FALSE(bar->IsShown());
  EXPECT_EQ(v->GetViewWidth(), 120);
  EXPECT_DOUBLE_EQ(bar->GetPage(), bar->GetTotal());
  // Showing the view again does not bring an unneeded bar back.
  v->Hide();
  v->Show();
  EXPECT_FALSE(bar->IsShown());
}

// Emptied while hidden and filled again before it is shown, a view keeps
// its bar: hiding it would resize the view and lay the text out again, and
// the refill would do it once more. What is due is done once it is shown.
class ResizeCountingView : public RecordingView {
 public:
  void ResizeView(int32_t width, int32_t height) override {
    ++resizes;
    RecordingView::ResizeView(width, height);
  }
  int resizes = 0;
};

TEST_F(RichTextScrollBarTest, AHiddenViewKeepsItsBarUntilShown) {
  struct Case {
    int refill;  // lines appended while hidden
    bool bar_after;
    int resizes;
  };
  for (const Case c : {Case{12, true, 0}, Case{0, false, 1}, Case{2, false, 1}}) {
    SCOPED_TRACE(c.refill);
    auto* v = new ResizeCountingView;
    owner_->Register(v);
    v->MoveTo(200, 200);
    v->Create(120, 60, RTV_SCROLL_BARS | 0x200, 0x200);
    v->SetFontSize(12);
    v->Show();
    v->Refresh();
    AddLines(v, 12);
    ASSERT_TRUE(v->IsVerticalBarShown());
    const int32_t narrowed = v->GetViewWidth();
    v->resizes = 0;
    v->Hide();
    v->Clear();
    EXPECT_TRUE(v->IsVerticalBarShown());
    for (int i = 0; i < c.refill; ++i) v->AppendText(("again " + std::to_string(i) + "\n").c_str());
    Settle();
    EXPECT_TRUE(v->IsVerticalBarShown());
    v->Show();
    Settle();
    EXPECT_EQ(v->IsVerticalBarShown(), c.bar_after);
    EXPECT_EQ(v->GetVerticalBar()->IsShown() != 0, c.bar_after);
    EXPECT_EQ(v->GetViewWidth(), c.bar_after ? narrowed : 120);
    EXPECT_EQ(v->resizes, c.resizes);
  }
}

TEST_F(RichTextScrollBarTest, TheBarsButtonsAndValueScrollTheView) {
  RecordingView* v = MakeView(120, 60, RTV_SCROLL_BARS | 0x200);
  AddLines(v, 12);
  ASSERT_TRUE(v->IsVerticalBarShown());
  EXPECT_EQ(v->GetScrollY(), 0);
  ScrollBarObject* bar = v->GetVerticalBar();
  EngineEvent down{v->GetID(), EVENT_SCROLL_BUTTON_B, 0, 0};
  v->OnEvent(&down);
  EXPECT_EQ(v->GetScrollY(), 36);
  EngineEvent up{v->GetID(), EVENT_SCROLL_BUTTON_A, 0, 0};
  v->OnEvent(&up);
  EXPECT_EQ(v->GetScrollY(), 0);
  // What the bar reports after a track press.
  bar->SetScroll(50, 60, bar->GetTotal(), -1);
  bar->NotifyValueChanged();
  EXPECT_EQ(v->GetScrollY(), 50);
  v->Redraw(1);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 50);
}

TEST_F(RichTextScrollBarTest, ASingleLineViewHasAHorizontalBar) {
  RecordingView* v = MakeView(60, 40, RTV_SCROLL_BARS | RTV_SINGLE_LINE | 0x200);
  ScrollBarObject* bar = v->GetHorizontalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(v->GetVerticalBar(), nullptr);
  v->AppendText("abcdefgh");
  Settle();
  EXPECT_FALSE(v->IsHorizontalBarShown());
  v->AppendText("ijklmnop");
  Settle();
  ASSERT_TRUE(v->IsHorizontalBarShown());
  const int32_t b = static_cast<int32_t>(bar->GetHeight());
  EXPECT_EQ(v->GetViewHeight(), 40 - b);
  EXPECT_EQ(v->GetViewWidth(), 60);
  EXPECT_DOUBLE_EQ(bar->GetTotal(), 96);
  EXPECT_DOUBLE_EQ(bar->GetPage(), 60);
  // Its buttons scroll by a text width.
  EngineEvent right{v->GetID(), EVENT_SCROLL_BUTTON_D, 0, 0};
  v->OnEvent(&right);
  EXPECT_EQ(v->GetScrollX(), 36);
  EngineEvent left{v->GetID(), EVENT_SCROLL_BUTTON_C, 0, 0};
  v->OnEvent(&left);
  EXPECT_EQ(v->GetScrollX(), 0);
}

TEST_F(RichTextScrollBarTest, TheTextOffsetKeepsTheTextAreaWithABarShown) {
  RecordingView* v = MakeView(120, 60, RTV_SCROLL_BARS | 0x200);
  AddLines(v, 12);
  ASSERT_TRUE(v->IsVerticalBarShown());
  const int32_t width = v->GetViewWidth();
  v->SetTextOffset(0, 3);
  v->SetTextOffset(0, 3);
  EXPECT_EQ(v->GetViewWidth(), width);
  EXPECT_DOUBLE_EQ(v->GetSurface()->GetY(), v->GetY() + 3);
}

TEST_F(RichTextScrollBarTest, StylesWithoutBarsDestroyThem) {
  RecordingView* v = MakeView(120, 60, RTV_SCROLL_BARS | 0x200);
  const uint32_t id = v->GetVerticalBar()->GetID();
  v->SetStyle(0x200);
  EXPECT_EQ(v->GetVerticalBar(), nullptr);
  Settle();
  EXPECT_EQ(v->FindObject(id), nullptr);
}

}  // namespace

namespace {

// Wrapping is not monotonic: here the text overflows the wide area but not
// the one narrowed by the bar. The bar stays instead of coming and going
// without end.
TEST_F(RichTextScrollBarTest, ABarStaysWhenTheWiderTextWouldOverflow) {
  RecordingView* v = MakeView(101, 61, 0x40F | RTV_LIVE_LINKS);
  v->AppendText("ab\xb0\n\xff\xff\xff\xff");
  for (auto [w, h] : {std::pair{208, 10}, std::pair{90, 2}}) {
    auto* item = new RichTextItem;
    owner_->Register(item);
    item->CreatePicture(image_.desc, w, h);
    v->AppendObject(item);
  }
  v->AppendText("line\nx");
  Settle();
  EXPECT_TRUE(v->IsVerticalBarShown());
  EXPECT_LT(v->GetViewWidth(), 101);
  EXPECT_LE(v->GetContentHeight(), v->GetViewHeight());
}

}  // namespace
