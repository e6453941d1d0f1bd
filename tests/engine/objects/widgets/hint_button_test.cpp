// The tooltip over synthetic pointer input: its size for a text, where it
// lands against each screen edge, the fade on entering and the hide on
// leaving its target.
#include "engine/objects/widgets/hint_button.h"

#include <gtest/gtest.h>

#include "tests/engine/objects/widgets/widgets_test_env.h"

namespace {

class HintButtonTest : public WidgetsTest {
 protected:
  HintButton* MakeHint() {
    auto* hint = new HintButton;
    owner_->Register(hint);
    return hint;
  }
  // A 40 x 20 image button centred on (x, y) that takes the pointer.
  Button* Target(double x, double y) {
    Button* b = MakeButton();
    b->MoveTo(x, y);
    b->Refresh();
    Deliver();
    return b;
  }
  // Runs until no action is left, collecting the hint's alpha after each run.
  std::vector<double> Fade(HintButton* hint) {
    std::vector<double> alphas;
    for (int i = 0; i < 40 && (alphas.empty() || objects_->CountPendingActions()); ++i) {
      clock_.Advance(30);
      step_ += 30;
      core_->RunModule(objects_, step_);
      alphas.push_back(hint->GetAlpha());
    }
    return alphas;
  }
};

TEST_F(HintButtonTest, TheCanvasFitsTheTextWithAThreePixelMargin) {
  struct Case {
    const char* text;
    int max_width;
    int width, height;
  };
  const Case cases[] = {
      {"清除聊天", 120, 8 * 6 + 6, 12 + 6},
      {" 表情 ", 120, 6 * 6 + 6, 12 + 6},
      {"一二三四五六七八九十", 120, 120 + 6, 12 + 6},          // exactly the maximum
      {"一二三四五六七八九十一二三四五", 120, 120 + 6, 24 + 6},  // wrapped at it
      {"", 120, 0 + 6, 1 + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HintButton* hint = MakeHint();
    Canvas* canvas = hint->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(hint->Layout(c.text, c.max_width), 3);
    hint->SetText(c.text, c.max_width);
    EXPECT_EQ(canvas->GetWidth(), c.width);
    EXPECT_EQ(canvas->GetHeight(), c.height);
    EXPECT_EQ(hint->GetWidth(), c.width);
    EXPECT_EQ(hint->GetHeight(), c.height);
    // The frame, and black text inside the margin.
    EXPECT_EQ(canvas->GetPixel(0, 0), HintButton::kFrameColour);
    EXPECT_EQ(canvas->GetPixel(c.width - 1, c.height - 1), HintButton::kFrameColour);
    int ink = 0;
    for (int y = 3; y < c.height - 3; ++y)
      for (int x = 3; x < c.width - 3; ++x) ink += canvas->GetPixelAlpha(x, y) && canvas->GetPixel(x, y) == 0;
    if (c.text[0] != 0 && c.text[0] != ' ') {
      EXPECT_GT(ink, 0);
    }
    EXPECT_EQ(hint->GetType(), 4);
    EXPECT_FALSE(hint->IsShown());
    EXPECT_EQ(canvas->GetLayer(), kTopLayer);
  }
}

TEST_F(HintButtonTest, PlacementKeepsTheHintOnTheScreen) {
  struct Case {
    double x, y;  // the 40 x 20 target's centre
    int want_x, want_y;
  };
  // The hint is 54 x 18: hw 27, hh 9.
  const Case cases[] = {
      {100, 100, 127, 81},  // left edge on the target's centre, bottom on its top
      {790, 100, 773, 81},  // pushed left to the right edge
      {-10, 100, 27, 81},   // pushed right to the left edge
      {100, 5, 127, 9},     // pushed down to the top edge
      {790, 5, 773, 9},     // a corner
      {100, 590, 127, 571},
  };
  HintButton* hint = MakeHint();
  hint->SetText("清除聊天", 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Button* target = Target(c.x, c.y);
    hint->PlaceNear(target);
    EXPECT_EQ(hint->GetX(), c.want_x);
    EXPECT_EQ(hint->GetY(), c.want_y);
    EXPECT_GE(hint->GetLeft(), 0);
    EXPECT_LE(hint->GetRight(), kScreenW);
    EXPECT_GE(hint->GetTop(), 0);
    owner_->DestroyObject(target, 0);
  }
  hint->PlaceNear(nullptr);
  EXPECT_EQ(hint->GetX(), 127);
}

TEST_F(HintButtonTest, EnteringFadesInAndLeavingHidesAtOnce) {
  Button* target = Target(100, 100);
  HintButton* hint = MakeHint();
  hint->Attach(target, "清除聊天", 120);
  Move(100, 100);
  EXPECT_TRUE(hint->IsShown());
  EXPECT_EQ(hint->GetX(), 127);
  EXPECT_EQ(hint->GetAlpha(), 0.0);
  EXPECT_EQ(target->GetFrame(), 1);  // the target still hovers
  std::vector<double> alphas = Fade(hint);
  ASSERT_GE(alphas.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(alphas[i], 0.2 * (i + 1), 1e-9) << i;
  EXPECT_EQ(alphas.back(), 1.0);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  Move(300, 300);
  EXPECT_FALSE(hint->IsShown());
  EXPECT_EQ(target->GetFrame(), 0);

  // Leaving in the middle of the fade stops it where it was.
  Move(100, 100);
  EXPECT_EQ(hint->GetAlpha(), 0.0);  // it had been hidden: from 0 again
  clock_.Advance(30);
  step_ += 30;
  core_->RunModule(objects_, step_);
  ASSERT_GT(hint->GetAlpha(), 0.0);
  ASSERT_LT(hint->GetAlpha(), 1.0) << "still fading in";
  ASSERT_GT(objects_->CountPendingActions(), 0u);
  Move(300, 300);
  double left_at = hint->GetAlpha();
  Fade(hint);
  EXPECT_FALSE(hint->IsShown());
  EXPECT_EQ(hint->GetAlpha(), left_at);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
}

TEST_F(HintButtonTest, AShowWhileShownGoesOnFromTheCurrentAlpha) {
  HintButton* hint = MakeHint();
  hint->SetText("x", 120);
  hint->Show();
  hint->SetAlpha(0.5);
  hint->ShowHint(0.2, 0);
  std::vector<double> alphas = Fade(hint);
  ASSERT_FALSE(alphas.empty());
  EXPECT_NEAR(alphas[0], 0.7, 1e-9);
  EXPECT_EQ(alphas.back(), 1.0);
  // With auto-hide the hint goes once the fade is done.
  hint->HideHint();
  hint->ShowHint(0.5, 1);
  Fade(hint);
  EXPECT_FALSE(hint->IsShown());
  EXPECT_EQ(hint->GetAlpha(), 1.0);
}

TEST_F(HintButtonTest, NullTargetsAndGoneTargetsChangeNothing) {
  HintButton* hint = MakeHint();
  hint->Attach(nullptr, "清除聊天", 120);
  EXPECT_EQ(hint->GetCanvas()->GetWidth(), 10);  // not even the text
  Button* target = Target(100, 100);
  hint->Attach(target, "清除聊天", 120);
  EXPECT_EQ(target->GetFace()->GetRouteCount(), 6u);  // its own four and the hint's two
  // A show routed from a target destroyed before it arrived is not followed.
  EngineEvent show = *target->GetFace()->FindEventRoute(EVENT_MOUSE_ENTER);
  for (int position = 0; const EngineEvent* e = target->GetFace()->NextEventRoute(EVENT_MOUSE_ENTER, &position);)
    if (e->code == EVENT_SHOW) show = *e;
  ASSERT_EQ(show.code, EVENT_SHOW);
  owner_->DestroyObject(target, 0);
  hint->MoveTo(400, 300);
  EXPECT_EQ(owner_->SendEvent(&show), 1);
  EXPECT_TRUE(hint->IsShown());
  EXPECT_EQ(hint->GetX(), 400);
  // An unregistered hint has no canvas and does nothing.
  HintButton loose;
  loose.SetText("x", 120);
  loose.ShowHint(0.2, 0);
  EXPECT_EQ(loose.GetCanvas(), nullptr);
  EXPECT_EQ(loose.Layout("x", 120), 0);
}

}  // namespace
