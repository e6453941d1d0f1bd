// The scroll bar over synthetic pointer input: thumb geometry, track presses,
// thumb drags with the exact values sent to the owner, the end buttons, the
// thumb's state frames and the parts going with the bar.
#include "engine/objects/widgets/scroll_bar_object.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/objects/widget_test_env.h"

namespace {

// A w x h image of `frames` frames, frame n filled with colours[n]; the
// slice offset gives stretched images a middle.
struct ColouredFrames : FramedImage {
  ColouredFrames(int w, int h, std::vector<uint32_t> colours, int16_t slice = 0)
      : FramedImage(w, h, int(colours.size())) {
    for (size_t f = 0; f < colours.size(); ++f)
      std::fill(pixels.begin() + f * w * h, pixels.begin() + (f + 1) * w * h, colours[f]);
    data.slice_x = data.slice_y = slice;
  }
};

class ScrollBarTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    owner_->on_event = [this](const EngineEvent* e) {
      if (e->code == EVENT_VALUE_CHANGED) {
        values_.push_back(*reinterpret_cast<const ScrollBarObject::Values*>(e->param1));
      } else if (e->code >= EVENT_SCROLL_BUTTON_D && e->code <= EVENT_SCROLL_BUTTON_B) {
        buttons_.push_back(*e);
      }
    };
  }

  // A vertical bar 16 wide with a 200-pixel track from y 200 to 400 at x 100,
  // or a horizontal one 16 high from x 200 to 400 at y 100.
  ScrollBarObject* Make(int orientation = ScrollBarObject::kVertical) {
    auto* bar = new ScrollBarObject;
    owner_->Register(bar);
    bool vertical = orientation == ScrollBarObject::kVertical;
    bar->Create(owner_->GetID(), vertical ? 16 : 200, vertical ? 200 : 16, orientation, 0);
    bar->MoveTo(vertical ? 100 : 300, vertical ? 300 : 100);
    bar->Show();
    bar->Refresh();
    Deliver();
    return bar;
  }

  ColouredFrames button_image_{16, 20, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF808080u}};
  std::vector<ScrollBarObject::Values> values_;
  std::vector<EngineEvent> buttons_;
};

TEST_F(ScrollBarTest, ThumbGeometry) {
  struct Case {
    double value, page, total;
    double length, top;
  };
  const Case cases[] = {
      {0, 20, 100, 40, 201},       // one pixel off the track's start
      {80, 20, 100, 40, 360},      // bottom on the track's end
      {40, 20, 100, 40, 280},      // 160 pixels of travel over 80 units
      {0, 1, 1000, 15, 201},       // the minimum length
      {999, 1, 1000, 15, 385},
      {0, 100, 100, 200, 200},     // nothing to scroll: flush with both ends
      {5, 100, 100, 200, 200},
      {0, 300, 100, 200, 200},     // a page beyond the total fills the track only
      {500, 20, 100, 40, 360},     // values past the end stay on the track
      {-50, 20, 100, 40, 201},
  };
  for (int orientation : {ScrollBarObject::kVertical, ScrollBarObject::kHorizontal}) {
    ScrollBarObject* bar = Make(orientation);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << orientation << ": " << c.value << "/" << c.page << "/" << c.total);
      bar->SetScroll(c.value, c.page, c.total, -1.0);
      Canvas* thumb = bar->GetThumb();
      ASSERT_NE(thumb, nullptr);
      EXPECT_EQ(bar->GetThumbLength(), c.length);
      if (orientation == ScrollBarObject::kVertical) {
        EXPECT_DOUBLE_EQ(thumb->GetTop(), c.top);
        EXPECT_EQ(thumb->GetX(), 100);
        EXPECT_EQ(thumb->GetHeight(), c.length);  // the surface too
        EXPECT_EQ(thumb->GetWidth(), 16);
      } else {
        EXPECT_DOUBLE_EQ(thumb->GetLeft(), c.top);
        EXPECT_EQ(thumb->GetY(), 100);
        EXPECT_EQ(thumb->GetWidth(), c.length);
      }
      EXPECT_TRUE(std::isfinite(thumb->GetX()) && std::isfinite(thumb->GetY()));
    }
  }
}

// The text views set the numbers on every redraw: the same numbers again
// touch nothing on screen, but a part moved since is put back.
TEST_F(ScrollBarTest, TheSameNumbersAgainPlaceNothing) {
  ScrollBarObject* bar = Make();
  bar->AddUpButton(button_image_.desc);
  bar->AddDownButton(button_image_.desc);
  bar->SetScroll(40, 20, 100, -1.0);
  Canvas* thumb = bar->GetThumb();
  const double top = thumb->GetTop();
  Deliver();
  ASSERT_TRUE(objects_->DirtyRects().empty());
  bar->SetScroll(40, 20, 100, -1.0);
  EXPECT_TRUE(objects_->DirtyRects().empty());
  EXPECT_DOUBLE_EQ(thumb->GetTop(), top);
  for (GameObject* part : {static_cast<GameObject*>(thumb), static_cast<GameObject*>(bar->GetStartButton())}) {
    const double x = part->GetX(), y = part->GetY();
    part->MoveTo(10, 10);
    bar->SetScroll(40, 20, 100, -1.0);
    EXPECT_DOUBLE_EQ(part->GetX(), x);
    EXPECT_DOUBLE_EQ(part->GetY(), y);
  }
  bar->SetScroll(41, 20, 100, -1.0);
  EXPECT_DOUBLE_EQ(thumb->GetTop(), top + 2);
}

TEST_F(ScrollBarTest, ATotalOfZeroStoresAndMovesNothing) {
  ScrollBarObject* bar = Make();
  bar->SetScroll(0, 20, 100, 5);
  double top = bar->GetThumb()->GetTop();
  bar->SetScroll(7, 3, 0, 9);
  EXPECT_EQ(bar->GetValue(), 7);
  EXPECT_EQ(bar->GetPage(), 3);
  EXPECT_EQ(bar->GetTotal(), 0);
  EXPECT_EQ(bar->GetStep(), 5);  // the step is not even looked at
  EXPECT_EQ(bar->GetThumb()->GetTop(), top);
  bar->SetStep(-1.0);
  bar->SetStep(0);
  EXPECT_EQ(bar->GetStep(), 5);
  bar->SetMinThumbLength(50);
  bar->SetScroll(0, 1, 1000, -1.0);
  EXPECT_EQ(bar->GetThumbLength(), 50);
}

TEST_F(ScrollBarTest, TrackPressesSetTheUnitUnderThePointer) {
  struct Case {
    int y;
    double value;
  };
  // The thumb rests at the top (201 .. 241) before each press.
  const Case cases[] = {{350, 75}, {380, 80}, {245, 22}, {399, 80}, {250, 25}};
  ScrollBarObject* bar = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    bar->SetScroll(0, 20, 100, -1.0);
    Deliver();
    values_.clear();
    Click(100, c.y);
    ASSERT_EQ(values_.size(), 1u);
    EXPECT_EQ(values_[0].value, c.value);
    EXPECT_EQ(values_[0].page, 20);
    EXPECT_EQ(values_[0].total, 100);
    EXPECT_EQ(bar->GetValue(), c.value);
  }
}

TEST_F(ScrollBarTest, DraggingTheThumbMovesTheValueByItsFreeTravel) {
  ScrollBarObject* bar = Make();
  bar->SetScroll(0, 20, 100, -1.0);
  Deliver();
  Move(100, 220);
  Press(100, 220);
  Move(100, 260);  // 40 down from a thumb whose top is 201: (241 - 200) * 80 / 160
  ASSERT_EQ(values_.size(), 1u);
  EXPECT_EQ(values_[0].value, 20.5);
  EXPECT_EQ(values_[0].page, 20);
  EXPECT_EQ(values_[0].total, 100);
  EXPECT_DOUBLE_EQ(bar->GetThumb()->GetTop(), 241);
  Move(100, 450);  // past the track's end: ignored
  Move(100, 500);
  EXPECT_EQ(values_.size(), 1u);
  Move(100, 390);  // back on the track, only the last step counts: 241 - 110 - 200 < 0
  ASSERT_EQ(values_.size(), 2u);
  EXPECT_EQ(values_[1].value, 0);
  Move(100, 200);  // the track's start and end are on it
  Move(100, 400);  // 201 + 200 - 200 = 201 pixels: past the last page
  ASSERT_EQ(values_.size(), 4u);
  EXPECT_EQ(values_[2].value, 0);
  EXPECT_EQ(values_[3].value, 80);
  EXPECT_DOUBLE_EQ(bar->GetThumb()->GetBottom(), 400);
  Release(100, 400);
}

TEST_F(ScrollBarTest, AThumbFillingTheTrackDragsToZero) {
  ScrollBarObject* bar = Make();
  bar->SetScroll(0, 100, 100, -1.0);
  Deliver();
  Move(100, 300);
  Press(100, 300);
  Move(100, 320);
  ASSERT_EQ(values_.size(), 1u);
  EXPECT_EQ(values_[0].value, 0);
  EXPECT_DOUBLE_EQ(bar->GetThumb()->GetTop(), 200);
  Release(100, 320);
}

TEST_F(ScrollBarTest, AZeroLengthTrackIgnoresPresses) {
  auto* bar = new ScrollBarObject;
  owner_->Register(bar);
  bar->Create(owner_->GetID(), 16, 0, ScrollBarObject::kVertical, 0);
  bar->SetScroll(0, 20, 100, -1.0);
  InputSnapshot s;
  s.pointer_y = 10;
  EngineEvent press{bar->GetID(), ScrollBarObject::kTrackDown, 0, reinterpret_cast<uintptr_t>(&s)};
  EXPECT_EQ(bar->OnEvent(&press), 1);
  EXPECT_TRUE(values_.empty());
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_TRUE(std::isfinite(bar->GetThumb()->GetY()));
}

TEST_F(ScrollBarTest, ThumbStatesPickTheThumbImagesFrames) {
  // Blue, green, red; GetPixel answers colour references (red in the low byte).
  ColouredFrames thumb_image(16, 10, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}, -3);
  ScrollBarObject* bar = Make();
  bar->SetThumbImage(thumb_image.desc);
  bar->SetScroll(0, 20, 100, -1.0);
  Deliver();
  auto centre = [&] { return bar->GetThumb()->GetPixel(8, 20) & 0xFFFFFF; };
  EXPECT_EQ(centre(), 0xFF0000u);
  Move(100, 220);
  EXPECT_EQ(bar->GetThumbState(), 1);
  EXPECT_EQ(centre(), 0x00FF00u);
  Press(100, 220);
  EXPECT_EQ(bar->GetThumbState(), 2);
  EXPECT_EQ(centre(), 0x0000FFu);
  Release(100, 220);
  EXPECT_EQ(bar->GetThumbState(), 1);
  Move(300, 300);
  EXPECT_EQ(bar->GetThumbState(), 0);
  EXPECT_EQ(centre(), 0xFF0000u);
}

// A thumb that grows or shrinks with the page shows what a thumb made at
// that length shows, not its old pixels stretched.
TEST_F(ScrollBarTest, AThumbOfANewLengthIsDrawnAsOneMadeAtIt) {
  ColouredFrames thumb_image(16, 10, {0xFF0000FFu}, -3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) thumb_image.pixels[y * 16 + x] = thumb_image.pixels[(9 - y) * 16 + x] = 0xFF00FF00u;
  ScrollBarObject* moved = Make();
  ScrollBarObject* made = Make();
  for (ScrollBarObject* bar : {moved, made}) bar->SetThumbImage(thumb_image.desc);
  for (double page : {20.0, 60.0, 10.0, 35.0}) {
    moved->SetScroll(0, page, 100, -1.0);
    made->Hide();
    made = Make();
    made->SetThumbImage(thumb_image.desc);
    made->SetScroll(0, page, 100, -1.0);
    Deliver();
    Canvas* a = moved->GetThumb();
    Canvas* b = made->GetThumb();
    ASSERT_EQ(a->GetWidth(), b->GetWidth()) << page;
    ASSERT_EQ(a->GetHeight(), b->GetHeight()) << page;
    int differ = 0;
    for (int y = 0; y < a->GetHeight(); ++y)
      for (int x = 0; x < a->GetWidth(); ++x) differ += a->GetPixel(x, y) != b->GetPixel(x, y);
    EXPECT_EQ(differ, 0) << page;
    EXPECT_EQ(a->GetPixel(8, 0) & 0xFFFFFF, 0x00FF00u) << page;
    EXPECT_EQ(a->GetPixel(8, a->GetHeight() / 2) & 0xFFFFFF, 0xFF0000u) << page;
  }
}

TEST_F(ScrollBarTest, WithoutImagesPartsGetABlackFrameOnTheirBackground) {
  ScrollBarObject* bar = Make();
  Canvas* track = bar->GetTrack();
  EXPECT_EQ(track->GetPixel(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(track->GetPixel(8, 100), 0x808040u);
  ColouredFrames track_image(16, 30, {0xFF123456u}, -10);
  bar->SetTrackImage(track_image.desc);
  for (int y : {0, 100, 199}) EXPECT_EQ(track->GetPixel(8, y), 0x563412u) << y;
}

TEST_F(ScrollBarTest, EndButtonsSitBeyondTheTrackAndClickTheOwner) {
  ScrollBarObject* bar = Make();
  bar->AddLeftButton(button_image_.desc);  // not on a vertical bar
  bar->AddRightButton(button_image_.desc);
  EXPECT_EQ(bar->GetStartButton(), nullptr);
  EXPECT_EQ(bar->GetEndButton(), nullptr);
  bar->AddUpButton(button_image_.desc);
  bar->AddDownButton(button_image_.desc);
  Button* up = bar->GetStartButton();
  Button* down = bar->GetEndButton();
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  // Placed before any total was given.
  EXPECT_EQ(up->GetX(), 100);
  EXPECT_EQ(up->GetY(), 190);
  EXPECT_EQ(down->GetY(), 410);
  EXPECT_GT(up->GetZ(), bar->GetTrack()->GetZ());
  EXPECT_EQ(bar->GetFullLength(), 240);
  Deliver();
  Click(100, 190);
  Click(100, 410);
  ASSERT_EQ(buttons_.size(), 2u);
  EXPECT_EQ(buttons_[0].code, EVENT_SCROLL_BUTTON_A);
  EXPECT_EQ(buttons_[1].code, EVENT_SCROLL_BUTTON_B);
  EXPECT_EQ(buttons_[0].param1, 0u);
  EXPECT_EQ(buttons_[0].param2, 0u);
  EXPECT_TRUE(values_.empty());  // the value is the owner's to change

  // A second button at an end is refused.
  bar->AddUpButton(button_image_.desc);
  EXPECT_EQ(bar->GetStartButton(), up);

  // The length given covers track and buttons.
  bar->SetScroll(0, 20, 100, -1.0);
  bar->SetSize(16, 140);
  EXPECT_EQ(bar->GetTrack()->GetHeight(), 100);
  EXPECT_EQ(bar->GetFullLength(), 140);
  EXPECT_DOUBLE_EQ(up->GetBottom(), bar->GetTrack()->GetTop());
  EXPECT_DOUBLE_EQ(down->GetTop(), bar->GetTrack()->GetBottom());
  EXPECT_EQ(bar->GetThumbLength(), 20);
  bar->SetSize(16, 40);  // the buttons fill it: unchanged
  EXPECT_EQ(bar->GetTrack()->GetHeight(), 100);
  bar->SetSize(16, 39.9);
  EXPECT_EQ(bar->GetFullLength(), 140);
}

TEST_F(ScrollBarTest, HorizontalBarsTakeLeftAndRightButtons) {
  ScrollBarObject* bar = Make(ScrollBarObject::kHorizontal);
  bar->AddUpButton(button_image_.desc);
  EXPECT_EQ(bar->GetStartButton(), nullptr);
  bar->AddLeftButton(button_image_.desc);
  bar->AddRightButton(button_image_.desc);
  ASSERT_NE(bar->GetStartButton(), nullptr);
  EXPECT_EQ(bar->GetStartButton()->GetX(), 192);
  EXPECT_EQ(bar->GetEndButton()->GetX(), 408);
  EXPECT_EQ(bar->GetStartButton()->GetY(), 100);
  Deliver();
  Click(192, 100);
  Click(408, 100);
  ASSERT_EQ(buttons_.size(), 2u);
  EXPECT_EQ(buttons_[0].code, EVENT_SCROLL_BUTTON_C);
  EXPECT_EQ(buttons_[1].code, EVENT_SCROLL_BUTTON_D);
}

TEST_F(ScrollBarTest, TheGripRidesOnTheThumbAndEveryPartGoesWithTheBar) {
  ColouredFrames grip_image(8, 6, {0xFFFFFFFFu});
  size_t before = objects_->GetObjectCount();
  ScrollBarObject* bar = Make();
  bar->SetGripImage(grip_image.desc);
  bar->AddUpButton(button_image_.desc);
  bar->AddDownButton(button_image_.desc);
  bar->SetScroll(40, 20, 100, -1.0);
  Picture* grip = bar->GetGrip();
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(grip->GetY(), bar->GetThumb()->GetY());
  EXPECT_GT(grip->GetZ(), bar->GetThumb()->GetZ());
  EXPECT_TRUE(grip->IsShown());
  bar->SetGripImage(grip_image.desc);  // a new image, the same picture
  EXPECT_EQ(bar->GetGrip(), grip);
  bar->Hide();
  EXPECT_FALSE(grip->IsShown());
  EXPECT_FALSE(bar->GetStartButton()->IsShown());
  uint32_t grip_id = grip->GetID();
  owner_->DestroyObject(bar, 0);
  EXPECT_EQ(objects_->FindObjectById(grip_id), nullptr);
  EXPECT_EQ(objects_->GetObjectCount(), before);
}

}  // namespace
