// The side panel's scroll bar: its accessors, a track press and a drag over
// the list's numbers, arrow commands to the owner and its single thumb look.
#include "frame/ui/side_panel/list_scroll_bar.h"

#include <gtest/gtest.h>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "tests/engine/objects/widget_test_env.h"

namespace {

struct Filled : FramedImage {
  Filled(int w, int h, std::vector<uint32_t> colours) : FramedImage(w, h, int(colours.size())) {
    for (size_t f = 0; f < colours.size(); ++f)
      std::fill(pixels.begin() + f * w * h, pixels.begin() + (f + 1) * w * h, colours[f]);
  }
};

class ListScrollBarTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    owner_->on_event = [this](const EngineEvent* e) {
      if (e->code == EVENT_VALUE_CHANGED) {
        values_.push_back(*reinterpret_cast<const ScrollBarObject::Values*>(e->param1));
        orientations_.push_back(int(e->param2));
      } else if (e->code >= EVENT_SCROLL_BUTTON_D && e->code <= EVENT_SCROLL_BUTTON_B) {
        commands_.push_back(e->code);
      }
    };
  }
  // Vertical: 16 x 200 at (100, 300); horizontal: 200 x 16 at (300, 100).
  ListScrollBar* Make(int orientation) {
    auto* bar = new ListScrollBar;
    owner_->Register(bar);
    const bool vertical = orientation == ScrollBarObject::kVertical;
    bar->Create(owner_->GetID(), vertical ? 16 : 200, vertical ? 200 : 16, orientation, 0);
    bar->MoveTo(vertical ? 100 : 300, vertical ? 300 : 100);
    bar->Show();
    bar->Refresh();
    Deliver();
    return bar;
  }
  std::vector<ScrollBarObject::Values> values_;
  std::vector<int> orientations_;
  std::vector<uint32_t> commands_;
};

TEST_F(ListScrollBarTest, AccessorsTruncateAndNeverGoBelowZero) {
  struct Case {
    double position, view, total;
    int32_t pos, max, thumb;
  };
  const Case cases[] = {
      {37.9, 100, 400, 37, 300, 50},  // a quarter of the track
      {0, 400, 400, 0, 0, 200},       // the view is the whole content: the thumb fills the track
      {0, 1, 100000, 0, 99999, 15},   // never shorter than 15
      {0, 500, 100, 0, 0, 200},       // a view beyond the content stays inside the track
      {5, 0, 0, 5, 0, 200},           // no content: stored, nothing moved
  };
  ListScrollBar* bar = Make(ScrollBarObject::kVertical);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << "/" << c.view << "/" << c.total);
    bar->SetRange(c.position, c.view, c.total, -1);
    EXPECT_EQ(bar->GetPosition(), c.pos);
    EXPECT_EQ(bar->GetMaxPosition(), c.max);
    EXPECT_EQ(bar->GetThumbLength(), c.thumb);
    EXPECT_GE(bar->GetThumb()->GetTop(), 200);
    EXPECT_LE(bar->GetThumb()->GetBottom(), 400);
  }
}

TEST_F(ListScrollBarTest, TrackPressTakesThePointersFractionOfTheContent) {
  for (int orientation : {ScrollBarObject::kVertical, ScrollBarObject::kHorizontal}) {
    SCOPED_TRACE(orientation);
    values_.clear();
    orientations_.clear();
    ListScrollBar* bar = Make(orientation);
    bar->SetRange(0, 100, 400, -1);
    Deliver();
    // The middle of the track, below or right of the thumb.
    if (orientation == ScrollBarObject::kVertical)
      Click(100, 300);
    else
      Click(300, 100);
    ASSERT_EQ(values_.size(), 1u);
    EXPECT_EQ(values_[0].value, 200);  // not 150: the thumb is not centred on the pointer
    EXPECT_EQ(values_[0].page, 100);
    EXPECT_EQ(values_[0].total, 400);
    EXPECT_EQ(orientations_[0], orientation);
    EXPECT_EQ(bar->GetPosition(), 200);
  }
}

TEST_F(ListScrollBarTest, DragStopsAtBothEnds) {
  ListScrollBar* bar = Make(ScrollBarObject::kVertical);
  bar->SetRange(0, 100, 400, -1);  // a 50-pixel thumb from 201
  Deliver();
  Press(100, 210);
  Move(100, 200);  // up past the start
  Move(100, 400);  // 200 down: past the end
  Release(100, 400);
  ASSERT_EQ(values_.size(), 2u);
  EXPECT_EQ(values_[0].value, 0);
  EXPECT_EQ(values_[1].value, 300);
  EXPECT_DOUBLE_EQ(bar->GetThumb()->GetBottom(), 400);
}

TEST_F(ListScrollBarTest, ArrowsSendTheirCommandsAndShortenTheTrack) {
  Filled arrow(16, 20, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF808080u});
  ListScrollBar* bar = Make(ScrollBarObject::kVertical);
  bar->CreateLeftButton(arrow.desc);  // the other orientation's: nothing
  bar->CreateRightButton(arrow.desc);
  EXPECT_EQ(bar->GetStartButton(), nullptr);
  bar->CreateUpButton(arrow.desc);
  bar->CreateDownButton(arrow.desc);
  ASSERT_NE(bar->GetStartButton(), nullptr);
  ASSERT_NE(bar->GetEndButton(), nullptr);
  bar->SetSize(16, 240);
  EXPECT_EQ(bar->GetTrack()->GetHeight(), 200);
  EXPECT_EQ(bar->GetTotalLength(), 240);
  bar->SetSize(16, 40);  // only the buttons: the track stays
  EXPECT_EQ(bar->GetTrack()->GetHeight(), 200);
  bar->GetStartButton()->FireClick();
  bar->GetEndButton()->FireClick();
  EXPECT_EQ(commands_, (std::vector<uint32_t>{EVENT_SCROLL_BUTTON_A, EVENT_SCROLL_BUTTON_B}));
  EXPECT_TRUE(values_.empty()) << "the owner picks the step";
}

TEST_F(ListScrollBarTest, ThePointerOnTheThumbKeepsItsLook) {
  Filled thumb_image(16, 10, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u});
  ListScrollBar* bar = Make(ScrollBarObject::kVertical);
  bar->SetThumbImage(thumb_image.desc);
  bar->SetRange(0, 20, 100, -1);
  Deliver();
  auto centre = [&] { return bar->GetThumb()->GetPixel(8, 20) & 0xFFFFFF; };
  const uint32_t normal = centre();
  Move(100, 220);
  EXPECT_EQ(centre(), normal);
  Press(100, 220);
  EXPECT_EQ(centre(), normal);
  Release(100, 220);
  EXPECT_EQ(centre(), normal);
}

}  // namespace
