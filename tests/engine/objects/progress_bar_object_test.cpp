// The progress bar: values and how much of the bar they draw, the knob,
// dragging and pressing to seek, the timed movement and the caption.
#include "engine/objects/progress_bar_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "tests/engine/objects/board_test_env.h"

namespace {

// Drives a progress bar through its setters, simulated clicks, drag commands and a test clock, and
// checks its value, its drawn columns, its knob position and the events its owner receives. The
// fixture's owner handler stores seek and value-changed events, and Make builds a bar centred on
// (400, 300). Its 200-pixel bar image then spans x 300 to 500, so one pixel is worth 0.005 and the
// expected numbers follow from that. Setting a value, dragging, pressing and animating all act on
// that one value, and several tests check which of them wins.
constexpr uint32_t kDone = kClicked + 3;

class ProgressBarTest : public ClockedWidgetTest {
 protected:
  ProgressBarTest() : background_(220, 20, 1), bar_image_(200, 10, 1), knob_image_(8, 16, 2) {}
  void SetUp() override {
    ClockedWidgetTest::SetUp();
    owner_->on_event = [this](const EngineEvent* e) {
      // param1 carries the address of the sender's double, so the value is read during the event
      // and the address is not kept.
      if (e->code == EVENT_SEEK) seeks_.push_back(*reinterpret_cast<const double*>(e->param1));
      if (e->code == EVENT_VALUE_CHANGED) {
        const auto* v = reinterpret_cast<const double*>(e->param1);
        // Offset along the bar in pixels, then the lower and upper ends of its range, 0 and 200
        // for the usual bar.
        changes_.push_back({v[0], v[1], v[2]});
      }
    };
  }
  // The bar is registered with the owner before it is created and placed. The pointer returned is
  // for use only; the tests do not delete it.
  ProgressBarObject* Make(double value, bool knob = true) {
    auto* bar = new ProgressBarObject;
    owner_->Register(bar);
    bar->Create(background_.desc, bar_image_.desc, value);
    bar->MoveTo(400, 300);
    bar->Show();
    if (knob) bar->SetKnob(knob_image_.desc, owner_->GetID());
    bar->Refresh();
    Deliver();
    return bar;
  }
  // Columns of the bar canvas that are drawn.
  static int Filled(Canvas* c) {
    // Row 5 of the 10-pixel bar is sampled, so a bar image of 5 rows or fewer would need another
    // row.
    int n = 0;
    for (int x = 0; x < c->GetWidth(); ++x) n += c->GetPixelAlpha(x, 5) != 0;
    return n;
  }
  FramedImage background_, bar_image_, knob_image_;
  std::vector<double> seeks_;
  std::vector<std::vector<double>> changes_;
};

TEST_F(ProgressBarTest, ValuesAreKeptInRangeAndDrawTheirShare) {
  ProgressBarObject* bar = Make(0);
  Canvas* c = bar->GetBarCanvas();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetWidth(), 200);
  EXPECT_DOUBLE_EQ(c->GetX(), 400);
  struct Case {
    double set, value;
    int drawn;
  };
  // Columns are rounded down: 0.004 * 200 = 0.8 draws none and 0.999 * 200 = 199.8 draws 199, so
  // only a full value fills the bar. NaN follows 0.999 and must itself bring the bar back to 0.
  const std::vector<Case> cases = {
      {1.7, 1.0, 200}, {-0.2, 0.0, 0}, {0.5, 0.5, 100}, {0.004, 0.004, 0},
      {0.999, 0.999, 199}, {std::numeric_limits<double>::quiet_NaN(), 0.0, 0},
  };
  for (const Case& k : cases) {
    bar->SetValue(k.set);
    EXPECT_DOUBLE_EQ(bar->GetValue(), k.value) << k.set;
    EXPECT_EQ(Filled(c), k.drawn) << k.set;
    // The knob stands at the end of the drawn columns, not at the exact value: for 0.999 it is at
    // 499, not 499.8.
    EXPECT_DOUBLE_EQ(bar->GetKnob()->GetX(), 300 + k.drawn) << k.set;
    EXPECT_DOUBLE_EQ(bar->GetKnob()->GetY(), 300) << k.set;
  }
  EXPECT_GT(bar->GetKnob()->GetZ(), c->GetZ());
}

TEST_F(ProgressBarTest, DraggingTheKnobReportsAndEndsInASeek) {
  ProgressBarObject* bar = Make(0);
  bar->EnableSeek(1);
  Picture* knob = bar->GetKnob();
  ASSERT_NE(knob, nullptr);
  struct Step {
    int move;
    double offset;
  };
  InputSnapshot s;
  // Each move adds to the offset already clamped: 80 + 500 stops at 200, 200 - 1000 stops at 0,
  // then 20 gives 20. If the excess were remembered, the last step would still be below 0.
  const std::vector<Step> steps = {{50, 50}, {30, 80}, {500, 200}, {-1000, 0}, {20, 20}};
  for (const Step& step : steps) {
    s.move_x = step.move;
    // param2 holds the address of s, which has to stay alive until SendEvent returns.
    EngineEvent drag{bar->GetID(), ProgressBarObject::kCmdDrag, 0, reinterpret_cast<uintptr_t>(&s)};
    bar->SendEvent(&drag);
    ASSERT_FALSE(changes_.empty());
    EXPECT_DOUBLE_EQ(changes_.back()[0], step.offset) << step.move;
    EXPECT_DOUBLE_EQ(changes_.back()[1], 0.0);
    EXPECT_DOUBLE_EQ(changes_.back()[2], 200.0);
    EXPECT_DOUBLE_EQ(bar->GetValue(), step.offset / 200) << step.move;
  }
  EXPECT_TRUE(bar->IsDragging());
  bar->SetValue(0.9);  // the owner's updates wait for the user
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.1);
  EXPECT_TRUE(seeks_.empty());
  EngineEvent end{bar->GetID(), ProgressBarObject::kCmdDragEnd, 0, 0};
  bar->SendEvent(&end);
  EXPECT_FALSE(bar->IsDragging());
  // One seek for the whole drag, given as a fraction: 20 / 200 = 0.1, not the 20 pixels of the
  // change events.
  EXPECT_EQ(seeks_, std::vector<double>{0.1});
  bar->SetValue(0.9);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.9);
}

TEST_F(ProgressBarTest, PressingOnTheBarSeeksThere) {
  ProgressBarObject* bar = Make(0);
  bar->EnableSeek(1);
  Click(350, 300);  // a quarter of the way along the bar
  ASSERT_FALSE(seeks_.empty());
  // (350 - 300) / 200 = 0.25. Only the first seek is compared; the test does not fix how many a
  // click sends.
  EXPECT_DOUBLE_EQ(seeks_.front(), 0.25);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.25);
  EXPECT_FALSE(bar->IsDragging());
  seeks_.clear();
  bar->EnableSeek(0);
  // Would be 0.75 if seeking were still on.
  Click(450, 300);
  EXPECT_TRUE(seeks_.empty());
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.25);
}

TEST_F(ProgressBarTest, SeekNeedsAKnob) {
  ProgressBarObject* bar = Make(0, false);
  bar->EnableSeek(1);
  // The same click gives 0.25 on a bar with a knob.
  Click(350, 300);
  EXPECT_TRUE(seeks_.empty());
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0);
}

TEST_F(ProgressBarTest, AnimationStepsToTheTargetThenAnnounces) {
  ProgressBarObject* bar = Make(0);
  EngineEvent done{owner_->GetID(), kDone, 0, 0};
  // Steps of 0.25 every 100 ms up to 0.5. Each Pass(110) leaves room for one step, and the two
  // spare passes show that the value holds and the event is not repeated.
  bar->AnimateTo(0.5, 0.25, 100, &done);
  std::vector<double> seen;
  for (int i = 0; i < 4; ++i) {
    Pass(110);
    seen.push_back(bar->GetValue());
  }
  EXPECT_EQ(seen, (std::vector<double>{0.25, 0.5, 0.5, 0.5}));
  EXPECT_EQ(Count(kDone), 1);
  EXPECT_EQ(Filled(bar->GetBarCanvas()), 100);
}

TEST_F(ProgressBarTest, ANewAnimationMakesTheOldStepsStale) {
  ProgressBarObject* bar = Make(0.5);
  EngineEvent done{owner_->GetID(), kDone, 0, 0};
  bar->AnimateTo(1.0, 0.1, 100, &done);
  // The step carries no sign; the direction comes from the target. A step left over from the first
  // animation would move the value up by 0.1.
  bar->AnimateTo(0.0, 0.0, 100, nullptr);  // step 0 is 0.01; the first is forgotten
  Pass(110);
  EXPECT_NEAR(bar->GetValue(), 0.49, 1e-9);
  Pass(110);
  EXPECT_NEAR(bar->GetValue(), 0.48, 1e-9);
  // About 48 steps of 100 ms remain, so this is ample. The value must end on exactly 0, although
  // repeated 0.01 steps are inexact.
  Pass(10000);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.0);
  // Replacing an animation also drops its closing event.
  EXPECT_EQ(Count(kDone), 0);
}

TEST_F(ProgressBarTest, TargetsOutsideTheRangeStillEnd) {
  ProgressBarObject* bar = Make(0.9);
  EngineEvent done{owner_->GetID(), kDone, 0, 0};
  // The value stops at 1.0, so waiting for 1.5 would never end. The target has to be brought into
  // range for the event to be sent.
  bar->AnimateTo(1.5, 0.05, 100, &done);
  Pass(2000);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 1.0);
  EXPECT_EQ(Count(kDone), 1);
}

TEST_F(ProgressBarTest, CaptionIsSizedToTheBar) {
  FramedImage tall(120, 18, 1);
  auto* bar = new ProgressBarObject;
  owner_->Register(bar);
  bar->Create(background_.desc, tall.desc, 0.3);
  bar->MoveTo(400, 300);
  Canvas* text = bar->GetTextCanvas();
  ASSERT_NE(text, nullptr);
  // Asking again gives the same canvas, not a second caption.
  EXPECT_EQ(bar->GetTextCanvas(), text);
  TextStyle style;
  text->GetTextStyle(&style);
  EXPECT_EQ(style.size, 12);
  EXPECT_EQ(text->GetWidth(), 120);
  EXPECT_GT(text->GetZ(), bar->GetBarCanvas()->GetZ());
  // Size 16 applies to this text alone.
  bar->SetText("30%", 0xFFFFFF, 16);
  text->GetTextStyle(&style);
  EXPECT_EQ(style.size, 12);  // the caption's own size comes back
  int lit = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 120; ++x) lit += text->GetPixelAlpha(x, y) != 0;
  // A low count proves that something was drawn without depending on the shapes of the glyphs.
  EXPECT_GT(lit, 5);
}

TEST_F(ProgressBarTest, ZeroWidthBarGivesNoNaN) {
  FramedImage empty(0, 0, 1);
  auto* bar = new ProgressBarObject;
  owner_->Register(bar);
  bar->Create(background_.desc, empty.desc, 0.5);
  bar->MoveTo(400, 300);
  bar->Show();
  bar->SetKnob(knob_image_.desc, owner_->GetID());
  bar->EnableSeek(1);
  InputSnapshot s;
  // With a width of 0 the offset can only be 0, and dividing it by the width would give NaN. The
  // value must become 0 instead of keeping its 0.5.
  s.move_x = 30;
  EngineEvent drag{bar->GetID(), ProgressBarObject::kCmdDrag, 0, reinterpret_cast<uintptr_t>(&s)};
  bar->SendEvent(&drag);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.0);
  ASSERT_FALSE(changes_.empty());
  for (double v : changes_.back()) EXPECT_FALSE(std::isnan(v));
  EXPECT_FALSE(std::isnan(bar->GetKnob()->GetX()));
}

}  // namespace
