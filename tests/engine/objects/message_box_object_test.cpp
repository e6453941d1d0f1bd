// The message box: its buttons and countdown, the time-out, the fade out,
// and one result per box however often its buttons are clicked.
#include "engine/objects/message_box_object.h"

#include <gtest/gtest.h>

#include "engine/objects/canvas.h"
#include "engine/objects/text_button.h"
#include "tests/engine/objects/board_test_env.h"

namespace {

// The two result codes have to differ, because the tests tell OK from Cancel by code alone.
constexpr uint32_t kOk = kClicked + 1;
constexpr uint32_t kCancel = kClicked + 2;

// Builds a box whose results go to owner_, where the tests count them. A box destroys itself after
// closing, so the pointer from Make may dangle once time has passed; id_ is kept to ask about it
// later.
class MessageBoxTest : public ClockedWidgetTest {
 protected:
  MessageBoxObject* Make(bool ok, bool cancel, int32_t countdown) {
    auto* box = new MessageBoxObject;
    owner_->Register(box);
    // These events are locals, yet their parameters arrive with clicks made after Make has
    // returned, so Create has to copy them.
    EngineEvent ok_event{owner_->GetID(), kOk, 1, 2};
    EngineEvent cancel_event{owner_->GetID(), kCancel, 3, 4};
    canvas_ = box->Create(200, 100, ok ? &ok_event : nullptr, cancel ? &cancel_event : nullptr, countdown);
    box->MoveTo(400, 300);
    // The buttons are 80 x 30, so centres at 360 and 440 put them side by side, and the tests
    // click exactly these points.
    if (ok) box->GetOkButton()->MoveTo(360, 330);
    if (cancel) box->GetCancelButton()->MoveTo(440, 330);
    box->Show();
    box->Refresh();
    id_ = box->GetID();
    Deliver();
    return box;
  }
  // Looks the box up by id, since touching the pointer of a destroyed box would be undefined.
  bool Alive() { return objects_->FindObjectById(id_) != nullptr; }
  Canvas* canvas_ = nullptr;
  uint32_t id_ = 0;
};

TEST_F(MessageBoxTest, CreateMakesTheButtonsAndTheCountdownAboveTheBox) {
  MessageBoxObject* box = Make(true, true, 150);
  ASSERT_NE(canvas_, nullptr);
  EXPECT_EQ(box->GetCanvas(), canvas_);
  EXPECT_EQ(box->GetType(), 4);
  EXPECT_EQ(box->GetExtraButton(), nullptr);
  // Asked for 150 seconds; the countdown is cut to 99.
  EXPECT_EQ(box->GetCountdown(), 99);
  TextButton* ok = box->GetOkButton();
  TextButton* cancel = box->GetCancelButton();
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->GetCaption(), "确定");
  EXPECT_EQ(cancel->GetCaption(), "取消");
  EXPECT_EQ(ok->GetWidth(), 80);
  EXPECT_EQ(ok->GetHeight(), 30);
  EXPECT_EQ(ok->GetFontSize(), 18);
  Canvas* clock = box->GetCountdownCanvas();
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->GetWidth(), 40);
  EXPECT_EQ(clock->GetHeight(), 20);
  // Placed beside the OK button where it stood at creation, the box's centre.
  EXPECT_DOUBLE_EQ(clock->GetX(), 400 + 40 + 5 + 20);
  // Still the box's own y although Make moved the OK button to 330: the countdown goes along with
  // the box, not with the button.
  EXPECT_DOUBLE_EQ(clock->GetY(), 300);
  EXPECT_GT(clock->GetZ(), canvas_->GetZ());
  EXPECT_GT(ok->GetZ(), canvas_->GetZ());
  // A later-registered box's own z must not push the countdown behind it.
  box->SetZ(5000);
  EXPECT_GT(clock->GetZ(), box->GetZ());
}

TEST_F(MessageBoxTest, NoCountdownMeansNoCanvasAndNoTimeOut) {
  // The first box is still alive when the second is made, so the check after the loop covers both.
  for (int32_t countdown : {0, -1}) {
    MessageBoxObject* box = Make(true, false, countdown);
    EXPECT_EQ(box->GetCountdownCanvas(), nullptr) << countdown;
    EXPECT_EQ(box->GetCancelButton(), nullptr);
    Pass(5000);
    EXPECT_TRUE(Alive()) << countdown;
    EXPECT_FALSE(box->IsClosing());
  }
  EXPECT_TRUE(owner_->events.empty());
}

TEST_F(MessageBoxTest, CountdownShowsEachSecondThenTimesOutAsCancel) {
  MessageBoxObject* box = Make(true, true, 2);
  Canvas* clock = box->GetCountdownCanvas();
  ASSERT_NE(clock, nullptr);
  // Counts the non-transparent pixels of the 40 x 20 countdown, so a new digit is noticed only
  // through a different count.
  auto lit = [&] {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) n += clock->GetPixelAlpha(x, y) != 0;
    return n;
  };
  const int two = lit();
  EXPECT_GT(two, 0);
  // The extra 50 puts the one-second tick well inside the step. A countdown of 2 shows 1 after one
  // second and 0 after two, and closes after three.
  Pass(1050);
  EXPECT_EQ(box->GetCountdown(), 1);
  const int one = lit();
  EXPECT_NE(one, two);  // a new digit
  Pass(1000);
  EXPECT_EQ(box->GetCountdown(), 0);
  EXPECT_FALSE(box->IsClosing());
  EXPECT_EQ(Count(kCancel), 0);
  Pass(1000);  // shows 0 for a whole second first
  EXPECT_TRUE(box->IsClosing());
  Pass(50);
  EXPECT_EQ(Count(kCancel), 1);
  EXPECT_EQ(Count(kOk), 0);
}

TEST_F(MessageBoxTest, ClosingFadesOutThenDestroys) {
  MessageBoxObject* box = Make(true, false, 0);
  box->Close();
  Pass(100);
  // Must be an ASSERT, because the next line reads through the box pointer.
  ASSERT_TRUE(Alive());
  const double fading = box->GetAlpha();
  EXPECT_LT(fading, 1.0);
  EXPECT_GT(fading, 0.0);
  Pass(1000);
  EXPECT_FALSE(Alive());
  EXPECT_TRUE(owner_->events.empty());  // Close alone posts nothing
}

TEST_F(MessageBoxTest, EveryChoiceUntilTheBoxIsGoneGivesItsResult) {
  MessageBoxObject* box = Make(true, true, 0);
  Click(360, 330);  // OK
  Pass(30);
  EXPECT_EQ(Count(kOk), 1);
  EXPECT_TRUE(box->IsClosing());
  ASSERT_TRUE(Alive());
  // Buttons keep working during the fade, and each click posts its own result: two OKs and one
  // Cancel in the end.
  Click(440, 330);  // Cancel while fading
  Click(360, 330);  // OK again
  Pass(30);
  EXPECT_EQ(Count(kOk), 2);
  EXPECT_EQ(Count(kCancel), 1);
  ASSERT_FALSE(owner_->events.empty());
  // The parameters are those of the OK event given to Create, passed on unchanged.
  EXPECT_EQ(owner_->events[0].param1, 1u);
  EXPECT_EQ(owner_->events[0].param2, 2u);
  Pass(2000);
  EXPECT_FALSE(Alive());
}

TEST_F(MessageBoxTest, OkAtZeroPostsOnlyOk) {
  MessageBoxObject* box = Make(true, true, 1);
  // At 0 the box is in its last second, and the next tick would close it as Cancel. The click has
  // to get in before that.
  Pass(1050);
  ASSERT_EQ(box->GetCountdown(), 0);
  Click(360, 330);
  Pass(1500);  // the tick that would have timed out comes and goes
  EXPECT_EQ(Count(kOk), 1);
  EXPECT_EQ(Count(kCancel), 0);
}

TEST_F(MessageBoxTest, WithoutEventsThereAreNoButtonsAndTheTimeOutPostsNothing) {
  MessageBoxObject* box = Make(false, false, 1);
  EXPECT_EQ(box->GetOkButton(), nullptr);
  EXPECT_EQ(box->GetCancelButton(), nullptr);
  Canvas* clock = box->GetCountdownCanvas();
  ASSERT_NE(clock, nullptr);
  // The countdown reaches 0 after one second and the box closes after two, so the fade has to
  // finish within the remaining 500.
  Pass(2500);
  EXPECT_FALSE(Alive());
  EXPECT_TRUE(owner_->events.empty());
}

TEST_F(MessageBoxTest, DraggingTheBackgroundMovesTheBox) {
  MessageBoxObject* box = Make(true, false, 0);
  // A free spot of the background: the box spans y 250 to 350, and the OK button begins at 315.
  Move(400, 280);
  input_->OnLButtonDown(400, 280);
  Deliver();
  for (int y = 284; y <= 300; y += 4) Move(430, y);
  input_->OnLButtonUp(430, 300);
  Deliver();
  EXPECT_NE(box->GetX(), 400);
  // Compares how far each has moved from its start, 400 and 360, so the button must follow the box
  // exactly, whatever the distance.
  EXPECT_DOUBLE_EQ(box->GetX() - 400, box->GetOkButton()->GetX() - 360);
  EXPECT_TRUE(owner_->events.empty());
}

}  // namespace
