// The text button: the frame and caption drawn for each state over
// synthetic pointer input, and its click event.
#include "engine/objects/text_button.h"

#include <gtest/gtest.h>

#include "tests/engine/objects/widget_test_env.h"

namespace {

constexpr uint32_t kFrameRed = 0x0000C8;  // COLORREF: red 200

// Canvas pixels read back as colour values: red in the low byte.
int Red(uint32_t p) { return p & 0xFF; }
int Green(uint32_t p) { return (p >> 8) & 0xFF; }

class TextButtonTest : public WidgetTest {
 protected:
  TextButton* Make(uint32_t frame_colour = kFrameRed, int32_t font_size = 12) {
    auto* b = new TextButton;
    owner_->Register(b);
    EngineEvent click{owner_->GetID(), kClicked, 8, 9};
    canvas_ = b->Create("OK", 60, 20, font_size, 0xFF00FF, frame_colour, &click);
    b->MoveTo(100, 100);
    b->Show();
    b->Refresh();
    return b;
  }
  uint32_t Corner() const { return canvas_->GetPixel(0, 0); }
  // The brightest green of the caption inside the frame.
  int CaptionGreen() const {
    int best = -1;
    for (int y = 2; y < 18; ++y)
      for (int x = 2; x < 58; ++x)
        if (canvas_->GetPixelAlpha(x, y)) best = std::max(best, Green(canvas_->GetPixel(x, y)));
    return best;
  }
  Canvas* canvas_ = nullptr;
};

TEST_F(TextButtonTest, CreateDrawsTheNormalStateOnItsFace) {
  TextButton* b = Make();
  ASSERT_NE(canvas_, nullptr);
  EXPECT_EQ(b->GetCaptionCanvas(), canvas_);
  EXPECT_EQ(b->GetFace(), canvas_);
  EXPECT_EQ(b->GetType(), 4);
  EXPECT_EQ(b->GetCaption(), "OK");
  EXPECT_TRUE(b->IsInputEnabled());
  EXPECT_EQ(Red(Corner()), 200);
  EXPECT_GE(CaptionGreen(), 0);  // some caption is drawn
}

TEST_F(TextButtonTest, EachStateDrawsItsFrameAndCaption) {
  TextButton* b = Make();
  b->SetTextColour(0xFFFFFF);
  const int bright = CaptionGreen();
  EXPECT_GT(bright, 200);
  struct Case {
    int state;
    int frame_red;
    bool caption_dark;
  };
  // Hover and pressed invert the frame (red 255 - 200); pressed keeps the
  // frame bright over a darkened caption; disabled darkens both by
  // (200 * (255 - trunc(255 * 0.2))) >> 8 = 159.
  for (Case c : {Case{0, 200, false}, Case{1, 55, false}, Case{2, 55, true}, Case{3, 159, true}}) {
    b->DrawState(c.state);
    EXPECT_EQ(Red(Corner()), c.frame_red) << c.state;
    if (c.caption_dark) {
      EXPECT_LT(CaptionGreen(), bright * 0.85) << c.state;
    } else {
      EXPECT_EQ(CaptionGreen(), bright) << c.state;
    }
  }
  b->DrawState(2);
  EXPECT_EQ(Green(Corner()), 255);  // the inverted frame's green, untinted
  b->DrawState(7);                  // no such state: nothing changes
  EXPECT_EQ(Red(Corner()), 55);
}

TEST_F(TextButtonTest, ABlackFrameHoversWhite) {
  TextButton* b = Make(0);
  b->DrawState(1);
  EXPECT_EQ(Corner() & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(TextButtonTest, PointerStatesAndClick) {
  TextButton* b = Make();
  Move(100, 100);
  EXPECT_EQ(Red(Corner()), 55);
  Press(100, 100);
  EXPECT_EQ(Red(Corner()), 55);
  EXPECT_EQ(Clicks(), 0);
  Release(100, 100);
  ASSERT_EQ(Clicks(), 1);
  EXPECT_EQ(owner_->events.back().param1, 8u);
  EXPECT_EQ(owner_->events.back().param2, 9u);
  Move(300, 300);
  EXPECT_EQ(Red(Corner()), 200);
  // Released outside: no click.
  Move(100, 100);
  Press(100, 100);
  Move(300, 300);
  Release(300, 300);
  EXPECT_EQ(Clicks(), 1);
  (void)b;
}

TEST_F(TextButtonTest, DisabledDarkensAndIgnoresThePointer) {
  TextButton* b = Make();
  b->Enable(0);
  EXPECT_FALSE(b->IsInputEnabled());
  EXPECT_EQ(Red(Corner()), 159);
  Click(100, 100);
  EXPECT_EQ(Clicks(), 0);
  // A caption change redraws the normal state, undarkened.
  b->SetCaption("Cancel");
  EXPECT_EQ(b->GetCaption(), "Cancel");
  EXPECT_EQ(Red(Corner()), 200);
  b->Enable(1);
  EXPECT_TRUE(b->IsInputEnabled());
  EXPECT_EQ(Red(Corner()), 200);
  Move(100, 100);
  b->Enable(0);
  b->Enable(1);
  EXPECT_EQ(Red(Corner()), 55);  // the pointer is over it
  b->SetTextColour(0x00FF00);           // redraws the normal state even so
  EXPECT_EQ(Red(Corner()), 200);
}

TEST_F(TextButtonTest, AZeroCodeClicksNobody) {
  TextButton* b = Make();
  EngineEvent none{owner_->GetID(), 0, 1, 2};
  b->SetClickEvent(&none);
  Click(100, 100);
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(TextButtonTest, HoverCursor) {
  TextButton* b = Make();
  b->SetHoverCursor(1);
  EXPECT_EQ(b->GetHoverCursor(), 1);
  Move(100, 100);
  EXPECT_EQ(input_->GetCursorShape(), plat::LoadCursor(plat::SystemCursor::kHand));
  Move(300, 300);
  EXPECT_EQ(input_->GetCursorShape(), plat::LoadCursor(plat::SystemCursor::kArrow));
}

TEST_F(TextButtonTest, FontSizeZeroStillDrawsTheCaption) {
  Make(kFrameRed, 0);
  EXPECT_GE(CaptionGreen(), 0);
}

TEST_F(TextButtonTest, UnusedButtonIsHarmless) {
  TextButton b;
  EXPECT_EQ(b.GetCaptionCanvas(), nullptr);
  b.DrawState(1);
  b.SetCaption("x");
  b.OnClick();
  EXPECT_FALSE(b.HitCanvas(0, 0));
}

}  // namespace
