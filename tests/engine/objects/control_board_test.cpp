// Controls forwarding to their faces, and boards laying out on their rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/board.h"
#include "engine/objects/control.h"
#include "tests/engine/objects/scene_test_env.h"

namespace {

// Checks how a Control works through another object set as its face, and that a Board lays itself
// out. The ControlTest fixture adds a control and a separate face at the same place and size, and
// each test chooses the link flags when it calls SetFace. Tests then change one side and read the
// other, covering geometry, flags, children, routes and enabling. Others replace, clear or destroy
// the face to see what the control falls back to. The probe records event codes before passing
// them on, so Control's own handling still runs.
class ControlProbe : public Control {
 public:
  int OnEvent(const EngineEvent* e) override {
    codes.push_back(e->code);
    return Control::OnEvent(e);
  }
  std::vector<uint32_t> codes;
};

// Counts layouts in place of doing any, so a test can tell how often SetRect asked for one.
class LayoutProbe : public Board {
 public:
  void OnLayout() override { ++layouts; }
  int layouts = 0;
};

class ControlTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    control_ = new ControlProbe;
    control_->MoveTo(100, 100);
    control_->Resize(20, 20);
    control_->Show();
    objects_->AddObject(control_, nullptr);
    face_ = Add(100, 100, 20, 20);
    face_->SetInputEnabled(1);
  }
  ControlProbe* control_ = nullptr;
  ProbeObject* face_ = nullptr;
};

TEST_F(ControlTest, WithoutAFaceItIsAPlainObject) {
  EXPECT_EQ(control_->GetType(), 4);
  // With no face set, GetFace returns the control itself rather than null.
  EXPECT_EQ(control_->GetFace(), control_);
  control_->SetFlags(OBJECT_INPUT);
  EXPECT_EQ(control_->GetFlags(), uint32_t(OBJECT_INPUT));
  EXPECT_EQ(control_->GetWidth(), 20);
}

TEST_F(ControlTest, DefaultFaceLinkForwardsGeometryHitsAndFlags) {
  control_->SetFace(face_, LINK_FACE_DEFAULT);
  EXPECT_EQ(control_->GetFace(), face_);
  // SetFace adds LINK_ROUTES on top of the flags it was given.
  EXPECT_EQ(control_->GetChildLinkFlags(face_->GetID()), LINK_FACE_DEFAULT | LINK_ROUTES);
  // The control never takes the pointer itself.
  EXPECT_TRUE(control_->GameObject::GetFlags() & OBJECT_INPUT_THROUGH);

  face_->SetSize(40, 30);
  face_->MoveTo(300, 200);
  face_->SetAlpha(0.5);
  EXPECT_EQ(control_->GetWidth(), 40);
  EXPECT_EQ(control_->GetHeight(), 30);
  EXPECT_EQ(control_->GetX(), 300);
  // X and Y are the centre: with a 40 by 30 face at (300, 200), left is 300 - 20 = 280 and bottom
  // is 200 + 15 = 215.
  EXPECT_EQ(control_->GetLeft(), 280);
  EXPECT_EQ(control_->GetBottom(), 215);
  EXPECT_EQ(control_->GetAlpha(), 0.5);
  EXPECT_EQ(control_->HitTest(300, 200), 1);
  EXPECT_EQ(control_->HitTest(100, 100), 0);

  control_->SetFlags(OBJECT_INPUT | OBJECT_FOCUSABLE);
  EXPECT_EQ(face_->GetFlags(), uint32_t(OBJECT_INPUT | OBJECT_FOCUSABLE));
  // The qualified call reads the control's own flags, which stay at input-through while the new
  // ones land on the face.
  EXPECT_EQ(control_->GameObject::GetFlags(), uint32_t(OBJECT_INPUT_THROUGH));
  EXPECT_EQ(control_->GetFlags(), face_->GetFlags());

  // Writes act on the control and reach the face through the link.
  control_->MoveBy(10, 0);
  EXPECT_EQ(face_->GetX(), 310);
}

TEST_F(ControlTest, AFaceLinkWithoutResizeLeavesTheSizeToTheControl) {
  // LINK_MOVE alone carries position but not size, so the width stays 20 while X follows to 50.
  control_->SetFace(face_, LINK_MOVE);
  face_->SetSize(40, 30);
  EXPECT_EQ(control_->GetWidth(), 20);
  face_->MoveTo(50, 60);
  EXPECT_EQ(control_->GetX(), 50);
}

TEST_F(ControlTest, ChildrenGoToTheFace) {
  control_->SetFace(face_, LINK_FACE_DEFAULT);
  ProbeObject* child = Add(0, 0);
  control_->AddChild(child, LINK_MOVE);
  EXPECT_EQ(face_->HasChild(child->GetID()), 1);
  // HasChild answers for the control's own list, whereas GetChildLinkFlags and RemoveChild reach
  // the face's child.
  EXPECT_EQ(control_->HasChild(child->GetID()), 0);
  EXPECT_EQ(control_->GetChildLinkFlags(child->GetID()), uint32_t(LINK_MOVE));
  control_->RemoveChild(child->GetID());
  EXPECT_EQ(face_->HasChild(child->GetID()), 0);
}

TEST_F(ControlTest, RoutesAddedAfterTheFaceAreCopiedToIt) {
  // Set before there is a face, so this route stays off it; only the later click route is copied.
  control_->RouteEvent(EVENT_LBUTTON_DOWN, 1, COMMAND_BASE + 1, 0, 0);
  control_->SetFace(face_, LINK_FACE_DEFAULT);
  control_->RouteEvent(EVENT_LBUTTON_CLICK, 1, COMMAND_BASE + 2, 0, 0);
  const EngineEvent* copied = face_->FindEventRoute(EVENT_LBUTTON_CLICK);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->code, COMMAND_BASE + 2);
  EXPECT_EQ(face_->FindEventRoute(EVENT_LBUTTON_DOWN), nullptr);
}

TEST_F(ControlTest, ReplacingAndClearingTheFace) {
  control_->SetFace(face_, LINK_FACE_DEFAULT);
  ProbeObject* second = Add(100, 100);
  control_->SetFace(second, LINK_FACE_DEFAULT);
  EXPECT_EQ(control_->GetFace(), second);
  EXPECT_NE(objects_->FindObjectById(face_->GetID()), nullptr);  // still registered
  // Only the current face follows: the second goes from 100 to 105 and the replaced one stays at
  // 100.
  control_->MoveBy(5, 5);
  EXPECT_EQ(face_->GetX(), 100);
  EXPECT_EQ(second->GetX(), 105);

  control_->SetFace(nullptr, 0);
  EXPECT_EQ(control_->GetFace(), control_);
  // Clearing the face does not take back the input-through flag that linking set.
  EXPECT_TRUE(control_->GetFlags() & OBJECT_INPUT_THROUGH);
  control_->MoveBy(5, 5);
  EXPECT_EQ(second->GetX(), 105);
}

TEST_F(ControlTest, EnableGoesThroughTheFaceAndTellsTheControl) {
  control_->SetFace(face_, LINK_FACE_DEFAULT);
  control_->Enable(0);
  EXPECT_EQ(face_->IsInputEnabled(), 0);
  EXPECT_EQ(control_->IsInputEnabled(), 0);
  // Exactly one code is expected, so the control hears of the change once although the face is
  // switched too.
  EXPECT_EQ(control_->codes, std::vector<uint32_t>{EVENT_DISABLED});
  control_->Enable(1);
  EXPECT_EQ(face_->IsInputEnabled(), 1);
  EXPECT_EQ(control_->codes.back(), EVENT_ENABLED);
}

TEST_F(ControlTest, AFaceDestroyedElsewhereIsNoLongerFollowed) {
  control_->SetFace(face_, LINK_FACE_DEFAULT);
  control_->DestroyObject(face_, 0);
  // The control must drop its link when the face dies, and answer with its own size and flags
  // again.
  EXPECT_EQ(control_->GetFace(), control_);
  EXPECT_EQ(control_->GetWidth(), 20);  // ASan would flag a read of the face
  control_->SetFlags(OBJECT_INPUT);
  EXPECT_EQ(control_->GetFlags(), uint32_t(OBJECT_INPUT));
}

TEST_F(ControlTest, TheFaceGoesWithTheControl) {
  control_->SetFace(face_, LINK_FACE_DEFAULT);
  // The id is saved first because face_ is destroyed along with the control and must not be read
  // afterwards.
  uint32_t face_id = face_->GetID();
  control_->DestroyObject(control_, 0);
  EXPECT_EQ(objects_->FindObjectById(face_id), nullptr);
}

TEST_F(SceneTest, BoardLaysOutOnEverySetRect) {
  auto* board = new LayoutProbe;
  objects_->AddObject(board, nullptr);
  EXPECT_EQ(board->GetType(), 1);
  Rect r{0, 0, 800, 600};
  board->SetRect(&r);
  // The same rectangle again still counts as a layout, so SetRect must not skip unchanged values.
  board->SetRect(&r);
  EXPECT_EQ(board->layouts, 2);
  Rect out;
  EXPECT_EQ(*board->GetRect(&out), r);
}

}  // namespace
