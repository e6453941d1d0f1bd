// The check box: presses flip it and post the owner's event of each
// direction; SetChecked sets it directly.
#include "engine/objects/check_box.h"

#include <gtest/gtest.h>

#include "tests/engine/objects/widget_test_env.h"

namespace {

// Puts a check box through presses, Toggle and SetChecked, then compares its state, the picture
// frame shown and the codes its owner received. Make builds the box with one event for each
// direction, and both events name the owner as target. Posted delivers what is waiting, returns
// the owner's codes and clears them, so each check covers only what happened since the previous
// call.
constexpr uint32_t kChecked = kClicked + 1, kUnchecked = kClicked + 2;

class CheckBoxTest : public WidgetTest {
 protected:
  CheckBoxTest() : two_frames_(20, 20, 2) {}
  CheckBox* Make(int state = 0) {
    auto* box = new CheckBox;
    owner_->Register(box);
    EXPECT_EQ(box->Create(&two_frames_.desc, state), state);
    EngineEvent on{owner_->GetID(), kChecked, 1, 0}, off{owner_->GetID(), kUnchecked, 0, 0};
    box->SetCheckedEvent(&on);
    box->SetUncheckedEvent(&off);
    box->MoveTo(100, 100);
    box->Show();
    box->Refresh();
    Deliver();
    return box;
  }
  // Needs a box whose face is a Picture, since the cast gives null for any other face.
  int32_t Frame(CheckBox* box) { return dynamic_cast<Picture*>(box->GetFace())->GetFrameIndex(); }
  // The codes the owner got since the last call.
  std::vector<uint32_t> Posted() {
    Deliver();
    std::vector<uint32_t> codes;
    for (const EngineEvent& e : owner_->events) codes.push_back(e.code);
    owner_->events.clear();
    return codes;
  }
  FramedImage two_frames_;
};

using Codes = std::vector<uint32_t>;

TEST_F(CheckBoxTest, PressesToggleAndPostEachDirection) {
  CheckBox* box = Make();
  EXPECT_EQ(box->GetType(), 6);
  EXPECT_EQ(Frame(box), 0);
  EXPECT_TRUE(Posted().empty());
  Press(100, 100);
  EXPECT_EQ(box->GetChecked(), 1);
  EXPECT_EQ(Frame(box), 1);
  Release(300, 300);  // the press counts, wherever the release is
  EXPECT_EQ(Posted(), (Codes{kChecked}));
  clock_.Advance(1000);
  Press(100, 100);
  Release(100, 100);
  EXPECT_EQ(box->GetChecked(), 0);
  EXPECT_EQ(Frame(box), 0);
  EXPECT_EQ(Posted(), (Codes{kUnchecked}));
}

TEST_F(CheckBoxTest, EventsArePostedNotSent) {
  CheckBox* box = Make();
  box->Toggle();
  EXPECT_EQ(Frame(box), 1);
  // Toggle has already changed the frame, but the owner sees nothing until Posted runs Deliver.
  EXPECT_TRUE(owner_->events.empty());
  EXPECT_EQ(Posted(), (Codes{kChecked}));
}

TEST_F(CheckBoxTest, CreateCheckedPostsNothing) {
  CheckBox* box = Make(1);
  EXPECT_EQ(Frame(box), 1);
  EXPECT_EQ(box->GetChecked(), 1);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(CheckBoxTest, SetCheckedPostsEvenWithoutAChange) {
  CheckBox* box = Make(1);
  box->SetChecked(1);
  EXPECT_EQ(Posted(), (Codes{kChecked}));
  box->SetChecked(0);
  // The state is already 0 here, yet a second kUnchecked is expected: SetChecked posts on each
  // call, not on each change.
  box->SetChecked(0);
  EXPECT_EQ(Frame(box), 0);
  EXPECT_EQ(Posted(), (Codes{kUnchecked, kUnchecked}));
}

TEST_F(CheckBoxTest, AnOddStateShowsCheckedAndIgnoresPresses) {
  CheckBox* box = Make();
  // The value is kept as 2 but shows frame 1 and posts kChecked. A press then leaves it at 2, and
  // only after SetChecked(0) does a press give 1 again.
  box->SetChecked(2);
  EXPECT_EQ(Frame(box), 1);
  EXPECT_EQ(Posted(), (Codes{kChecked}));
  Press(100, 100);
  Release(100, 100);
  EXPECT_EQ(box->GetChecked(), 2);
  EXPECT_TRUE(Posted().empty());
  box->SetChecked(0);
  Posted();
  clock_.Advance(1000);
  Press(100, 100);
  EXPECT_EQ(box->GetChecked(), 1);
}

TEST_F(CheckBoxTest, EventsWithoutTargetOrCodeAreNeverPosted) {
  CheckBox* box = Make();
  // Each event lacks one half. The first Toggle goes 0 to 1 and meets the zero target, the second
  // goes back to 0 and meets the zero code.
  EngineEvent no_target{0, kChecked, 0, 0}, no_code{owner_->GetID(), 0, 0, 0};
  box->SetCheckedEvent(&no_target);
  box->SetUncheckedEvent(&no_code);
  box->Toggle();
  box->Toggle();
  EXPECT_TRUE(Posted().empty());
}

TEST_F(CheckBoxTest, DisabledIgnoresPressesAndKeepsItsPicture) {
  CheckBox* box = Make();
  box->Enable(0);
  Press(100, 100);
  EXPECT_EQ(box->GetChecked(), 0);
  EXPECT_EQ(Frame(box), 0);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(CheckBoxTest, WithoutAFaceOnlyTheStateChanges) {
  // Create is never called, so there is no picture to update; the state still goes 0, 1, 0.
  CheckBox box;
  box.SetChecked(1);
  box.Toggle();
  EXPECT_EQ(box.GetChecked(), 0);
}

}  // namespace
