// Panels: the nine slices cut around the frame image's hole, stretched to
// odd body sizes, the body fill or image, the title strip and the content.
#include "engine/objects/panel_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/canvas.h"
#include "tests/engine/objects/board_test_env.h"

namespace {


// A w x h frame image, opaque everywhere but the hole [l, r) x [t, b), with
// `clear_top` transparent rows above the frame.
struct FrameImage : FramedImage {
  FrameImage(int w, int h, int l, int t, int r, int b, int clear_top = 0) : FramedImage(w, h, 1) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool hole = x >= l && x < r && y >= t && y < b;
        // The condition covers both tests, so hole and cleared rows alike become fully
        // transparent.
        pixels[size_t(y) * w + x] = hole || y < clear_top ? 0 : 0xFF204080u;
      }
  }
};

class PanelTest : public ClockedWidgetTest {
 protected:
  // The size is that of the body. The frame's borders are added outside it, so 200 x 100 with
  // borders of ten pixels gives 220 x 120.
  PanelObject* Make(const FrameImage& frame, uint32_t fill, int w, int h) {
    auto* p = new PanelObject;
    owner_->Register(p);
    p->CreateSurfaces(&frame.desc, fill, w, h);
    p->MoveTo(400, 300);
    p->Show();
    return p;
  }
  static Rect R(int l, int t, int r, int b) { return Rect{l, t, r, b}; }
};

bool Same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(PanelTest, SquareFrameGivesTenPixelCornersAroundTheBody) {
  FrameImage frame(60, 60, 10, 10, 50, 50);
  PanelObject* p = Make(frame, kNoColor, 200, 100);
  // The hole's edges at 10 and 50 are the cutting lines in both directions, which leaves corners
  // of 10 x 10.
  EXPECT_TRUE(Same(p->GetSourceSlice(PanelObject::kTopLeft), R(0, 0, 10, 10)));
  EXPECT_TRUE(Same(p->GetSourceSlice(PanelObject::kCentre), R(10, 10, 50, 50)));
  EXPECT_TRUE(Same(p->GetSourceSlice(PanelObject::kBottomRight), R(50, 50, 60, 60)));
  Rect body;
  p->GetBodyRect(&body);
  EXPECT_TRUE(Same(body, R(10, 10, 210, 110)));
  Canvas* s = p->GetFrameSurface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetWidth(), 220);
  EXPECT_EQ(s->GetHeight(), 120);
  EXPECT_EQ(p->GetWidth(), 220);
  EXPECT_EQ(p->GetFace(), s);
}

TEST_F(PanelTest, OddSizesStretchTheEdgesAndKeepTheCorners) {
  struct Case {
    int w, h, l, t, r, b, clear_top;
    int body_w, body_h;
  };
  // The second case has borders of 3 and 12 across and 12 and 3 down, so its 1 x 1 body gives a 16
  // x 16 panel. The third has no body at all, and the corners meet.
  const std::vector<Case> cases = {
      {61, 59, 7, 5, 49, 50, 0, 201, 99},
      {33, 41, 3, 12, 21, 38, 4, 1, 1},
      {60, 60, 10, 10, 50, 50, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FrameImage frame(c.w, c.h, c.l, c.t, c.r, c.b, c.clear_top);
    PanelObject* p = Make(frame, kNoColor, c.body_w, c.body_h);
    const int lw = c.l, rw = c.w - c.r, th = c.t, bh = c.h - c.b;
    const int W = c.body_w + lw + rw, H = c.body_h + th + bh;
    Canvas* s = p->GetFrameSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetWidth(), W) << c.w;
    EXPECT_EQ(s->GetHeight(), H) << c.w;
    Rect body;
    p->GetBodyRect(&body);
    EXPECT_TRUE(Same(body, R(lw, th, W - rw, H - bh))) << c.w;
    // Opaque frame all round, transparent body (the key fill), and the clear
    // rows above the frame kept clear in the top-left corner.
    EXPECT_NE(s->GetPixelAlpha(0, H - 1), 0) << c.w;
    // Taken at the first row below the top border, because the rows above may be clear in the
    // frame image.
    EXPECT_NE(s->GetPixelAlpha(W - 1, th), 0) << c.w;
    EXPECT_NE(s->GetPixelAlpha(lw + c.body_w / 2, H - 1), 0) << c.w;
    EXPECT_NE(s->GetPixelAlpha(W - 1, H - 1), 0) << c.w;
    EXPECT_EQ(s->GetPixelAlpha(0, 0), c.clear_top ? 0 : 255) << c.w;
    EXPECT_NE(s->GetPixelAlpha(lw - 1, th + c.body_h / 2), 0) << c.w;
    // Without a body there is no inner pixel, and these positions would fall on the opaque
    // corners.
    if (c.body_w > 0 && c.body_h > 0) {
      EXPECT_EQ(s->GetPixelAlpha(lw, th), 0) << c.w;
      EXPECT_EQ(s->GetPixelAlpha(W - rw - 1, H - bh - 1), 0) << c.w;
    }
    // The title strip covers the top edge.
    Canvas* title = p->GetTitleSurface();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetWidth(), c.body_w > 0 ? c.body_w : 0) << c.w;
    // Positions are centres, so a top border of 5 rows puts the strip 2.5 below the panel's top.
    EXPECT_DOUBLE_EQ(title->GetY(), s->GetTop() + th / 2.0) << c.w;
    EXPECT_GT(title->GetZ(), s->GetZ());
  }
}

TEST_F(PanelTest, BodyIsFilledWithTheColourOrTheBodyImage) {
  FrameImage frame(60, 60, 10, 10, 50, 50);
  PanelObject* green = Make(frame, 0x00FF00, 50, 30);
  Canvas* s = green->GetFrameSurface();
  // The body covers 10..60 by 10..40, so this is its middle.
  EXPECT_EQ(s->GetPixel(35, 25), 0x00FF00u);
  EXPECT_EQ(s->GetPixelAlpha(35, 25), 255);
  EXPECT_EQ(s->GetPixel(59, 39), 0x00FF00u);  // the body's last pixel

  FramedImage body(5, 5, 1);  // opaque grey
  auto* p = new PanelObject;
  owner_->Register(p);
  p->Create(&frame.desc, &body.desc, 50, 30);
  Canvas* t = p->GetFrameSurface();
  ASSERT_NE(t, nullptr);
  // The 5 x 5 image has to cover the whole 50 x 30 body, which the middle and the last pixel show.
  EXPECT_EQ(t->GetPixel(35, 25), 0x808080u);
  EXPECT_EQ(t->GetPixelAlpha(59, 39), 255);
}

TEST_F(PanelTest, NewFrameImageKeepsTheOuterSize) {
  FrameImage thin(60, 60, 10, 10, 50, 50);
  FrameImage thick(60, 60, 20, 15, 40, 45);
  PanelObject* p = Make(thin, kNoColor, 200, 100);
  p->SetFrameImage(&thick.desc);
  Rect body;
  p->GetBodyRect(&body);
  // The outer 220 x 120 stays and the body gives way: borders of 20 across and 15 down leave 180 x
  // 90.
  EXPECT_TRUE(Same(body, R(20, 15, 200, 105)));
  EXPECT_EQ(p->GetFrameSurface()->GetWidth(), 220);
  EXPECT_EQ(p->GetFrameSurface()->GetHeight(), 120);
}

TEST_F(PanelTest, FrameWithoutHoleCutsAtTheCentre) {
  FrameImage solid(40, 20, 0, 0, 0, 0);
  PanelObject* p = Make(solid, kNoColor, 10, 10);
  // With nothing transparent the cuts fall at half of 40 and 20, leaving an empty centre. The
  // borders then add the full image size: 10 + 40 wide and 10 + 20 high.
  EXPECT_TRUE(Same(p->GetSourceSlice(PanelObject::kCentre), R(20, 10, 20, 10)));
  EXPECT_EQ(p->GetFrameSurface()->GetWidth(), 50);
  EXPECT_EQ(p->GetFrameSurface()->GetHeight(), 30);
}

TEST_F(PanelTest, TitleDrawsOnItsStrip) {
  // A top border of 30 rows leaves the strip room for text.
  FrameImage frame(60, 60, 10, 30, 50, 50);
  PanelObject* p = Make(frame, kNoColor, 200, 100);
  Canvas* title = p->GetTitleSurface();
  // Counts pixels that are not fully transparent, so the check does not depend on the shapes of
  // the letters.
  auto lit = [&] {
    int n = 0;
    for (int y = 0; y < title->GetHeight(); ++y)
      for (int x = 0; x < title->GetWidth(); ++x) n += title->GetPixelAlpha(x, y) != 0;
    return n;
  };
  EXPECT_EQ(lit(), 0);
  p->SetTitle("保险箱");
  EXPECT_EQ(p->GetTitle(), "保险箱");
  EXPECT_GT(lit(), 10);
}

TEST_F(PanelTest, ContentIsCentredInTheBodyAndReplaced) {
  FrameImage frame(60, 60, 10, 10, 50, 50);
  PanelObject* p = Make(frame, kNoColor, 200, 100);
  Canvas* body = p->GetBodyCanvas();
  ASSERT_NE(body, nullptr);
  // Asking again returns the same canvas, not a second one.
  EXPECT_EQ(p->GetBodyCanvas(), body);
  EXPECT_EQ(body->GetWidth(), 200);
  EXPECT_EQ(body->GetHeight(), 100);
  Canvas* s = p->GetFrameSurface();
  // The canvas is placed by its centre: the border of 10 plus half of the body's 200.
  EXPECT_DOUBLE_EQ(body->GetX(), s->GetLeft() + 10 + 100);
  EXPECT_DOUBLE_EQ(body->GetY(), s->GetTop() + 10 + 50);
  EXPECT_TRUE(body->IsShown());
  // Resizing the body also resizes and centres the content. Half of 101 is kept as 50.5, not
  // rounded.
  p->SetBodySize(101, 51);
  EXPECT_EQ(body->GetWidth(), 101);
  EXPECT_DOUBLE_EQ(body->GetX(), s->GetLeft() + 10 + 50.5);

  // The id is saved because the old canvas will be deleted, after which its pointer can no longer
  // be used to ask for it.
  const uint32_t first = body->GetID();
  auto* next = dynamic_cast<Canvas*>(p->NewCanvas(10, 10, kNoColor));
  p->SetContent(next);
  EXPECT_EQ(p->GetContent(), next);
  EXPECT_FALSE(body->IsShown());  // hidden at once
  // The replaced content is hidden straight away but removed later, so time has to pass before its
  // id is gone.
  Pass(100);
  EXPECT_EQ(objects_->FindObjectById(first), nullptr);
  // Layout brings the new canvas from its own width of 10 to the body's 101.
  p->Layout();
  EXPECT_EQ(next->GetWidth(), 101);
}

}  // namespace
