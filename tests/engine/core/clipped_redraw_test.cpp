// Redrawing only the dirty rectangles, with every record clipped to them,
// against redrawing the whole scene: what reaches the window must be the same
// pixels after every move, and the frame buffer must hold the scene
// everywhere (a record drawn whole would paint over objects above it outside
// the dirty rectangles).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "engine/core/blit/blit_pixels.h"
#include "engine/core/paint/dirty_rect_list.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/modules/memory_pool.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/core/paint/render_list.h"
#include "engine/core/resources/resource_module.h"
#include "engine/core/paint/window_presenter.h"
#include "tests/engine/core/blit_fixtures.h"

namespace {

constexpr int kW = 160, kH = 120;

// The window's pixels, kept as the presenter receives them.
class MemoryWindow final : public WindowPresenter {
 public:
  explicit MemoryWindow(std::vector<uint32_t>* surface) : surface_(surface) {}
  int GetDepth() override { return 32; }
  void RequestPaint(plat::HWND) override {}
  bool Present(plat::HWND, const uint32_t* pixels, int width, int height, const Rect* rects, size_t count) override {
    surface_->resize(size_t(width) * height);
    for (size_t i = 0; i < count; ++i)
      for (int y = rects[i].top; y < rects[i].bottom; ++y)
        std::memcpy(&(*surface_)[size_t(y) * width + rects[i].left], &pixels[size_t(y) * width + rects[i].left],
                    size_t(rects[i].right - rects[i].left) * 4);
    return true;
  }

 private:
  std::vector<uint32_t>* surface_;
};

// A picture with every kind of coverage: clear corners, a soft rim (alpha
// pictures) and an opaque face whose colour varies.
struct Picture : FramedPicture {
  Picture(int w, int h, bool alpha, uint32_t tint)
      : FramedPicture(w, h, alpha ? IMAGE_ALPHA | IMAGE_TRANSPARENT : IMAGE_TRANSPARENT, 5, [=](int x, int y) {
          const int dx = std::max({3 - x, x - (w - 4), 0}), dy = std::max({3 - y, y - (h - 4), 0});
          const int d2 = dx * dx + dy * dy;
          const uint32_t a = d2 <= 4 ? 255 : (alpha && d2 <= 9 ? 90 : 0);
          return ((tint + uint32_t(x * 9 + y * 5) * 0x010203u) & 0xFFFFFFu) | a << 24;
        }) {}
};

// Pictures for the overdraw cases: `hole` puts a clear pixel in the middle
// (a plain picture then copies alpha 0 over what is below).
struct CoverPicture : FramedPicture {
  CoverPicture(int w, int h, uint32_t flags, uint32_t tint, bool summarised, bool hole = false)
      : FramedPicture(w, h, flags, 7, [=](int x, int y) {
          const int dx = std::max({3 - x, x - (w - 4), 0}), dy = std::max({3 - y, y - (h - 4), 0});
          const int d2 = dx * dx + dy * dy;
          uint32_t a = d2 <= 4 ? 255 : ((flags & IMAGE_ALPHA) && d2 <= 9 ? 90 : 0);
          if (!(flags & (IMAGE_ALPHA | IMAGE_TRANSPARENT))) a = 255;
          if (hole && x == w / 2 && y == h / 2) a = 0;
          return ((tint + uint32_t(x * 9 + y * 5) * 0x010203u) & 0xFFFFFFu) | a << 24;
        }) {
    // As the painter's cache holds decoded pictures; the others are never
    // summarised and so never hide what is below them.
    if (summarised) data.alpha_summary.state = AlphaSummary::kPending;
  }
};

struct Placed {
  ObjectTransform transform;
  ImageFrame* frame;
};

// One painter with its window.
struct Painter {
  Painter() {
    core.LoadModule(new ResourceModule, 1, 1);
    painter = new GdiPaintModule(std::make_unique<MemoryWindow>(&window));
    core.LoadModule(painter, 1, 1);
    painter->SetScreenSize(kW, kH);
    painter->FillBackground(0x00306020);
    pool.Init(sizeof(DrawRecord), 64);
  }
  // The records touching the rectangles, bottom first, as the render pass
  // picks them; then the paint.
  void Render(const std::vector<Placed>& scene, const std::vector<Rect>& dirty, bool all) {
    auto* list = new RenderList;
    list->view_centre_x = kW / 2;
    list->view_centre_y = kH / 2;
    list->pool = &pool;
    list->rect_count = int32_t(dirty.size());
    list->rects = new Rect[dirty.size()];
    std::copy(dirty.begin(), dirty.end(), list->rects);
    DrawRecord** tail = &list->first;
    for (const Placed& p : scene) {
      bool touched = all;
      for (size_t i = 0; !touched && i < dirty.size(); ++i) touched = RotatedRectIntersects(dirty[i], p.transform);
      if (!touched) continue;
      auto* r = new (pool.Alloc(sizeof(DrawRecord))) DrawRecord;
      r->transform = p.transform;
      r->image = p.frame;
      *tail = r;
      tail = &r->next;
    }
    painter->OnMessage(module_msg::kRender, reinterpret_cast<uintptr_t>(list), 0);
    painter->OnMessage(module_msg::kPresent, 0, 0);
  }
  std::vector<uint32_t> Frame() const {
    return std::vector<uint32_t>(painter->FrameBuffer(), painter->FrameBuffer() + kW * kH);
  }

  std::vector<uint32_t> window;
  GameCore core;
  GdiPaintModule* painter = nullptr;
  MemoryPool pool;
};

TEST(ClippedRedraw, DirtyRectanglesGiveTheFullRedrawsPixels) {
  Picture keyed(30, 40, false, 0x203040), alpha(30, 40, true, 0x605040), small(9, 7, true, 0x102030);
  // Keyed, alpha, half opacity, turned, smoothly turned, scaled (plain and
  // smooth), clipped, painted onto opaque pixels: each drawing path.
  struct Kind {
    ImageFrame* frame;
    double angle, alpha, width, height;
    uint32_t flags;
  };
  const Kind kinds[] = {
      {&keyed.frame, 0, 1.0, 30, 40, 0},
      {&alpha.frame, 0, 1.0, 30, 40, 0},
      {&alpha.frame, 0, 0.5, 30, 40, 0},
      {&keyed.frame, 0, 0.6, 30, 40, 0},
      {&keyed.frame, 30, 1.0, 30, 40, 0},
      {&alpha.frame, 200, 0.7, 30, 40, BLIT_SMOOTH_ROTATE},
      {&small.frame, 0, 1.0, 27, 21, 0},
      {&small.frame, 0, 1.0, 25, 19, BLIT_SMOOTH_SCALE},
      {&alpha.frame, 0, 1.0, 30, 40, BLIT_CLIP},
      {&alpha.frame, 0, 0.8, 30, 40, BLIT_ONTO_OPAQUE},
  };
  std::mt19937 rng(18);
  std::vector<Placed> scene;
  for (int i = 0; i < 24; ++i) {
    const Kind& k = kinds[size_t(i) % std::size(kinds)];
    Placed p{};
    p.frame = k.frame;
    p.transform.x = 10 + double(rng() % (kW - 20));
    p.transform.y = 10 + double(rng() % (kH - 20));
    p.transform.angle = k.angle;
    p.transform.alpha = k.alpha;
    p.transform.width = k.width;
    p.transform.height = k.height;
    p.transform.flags = k.flags;
    p.transform.clip = Rect{30, 20, 120, 90};
    p.transform.shown = 1;
    scene.push_back(p);
  }

  Painter partial, full;
  const std::vector<Rect> whole{Rect{0, 0, kW, kH}};
  partial.Render(scene, whole, true);
  full.Render(scene, whole, true);
  ASSERT_EQ(partial.window, full.window);
  const Rect view{0, 0, kW, kH};
  for (int step = 0; step < 60; ++step) {
    // One or two objects move, some off the edge; their old and new places are
    // dirty, merged as the render pass merges them (they may overlap).
    DirtyRectList dirty;
    for (int m = 0, moves = 1 + int(rng() % 2); m < moves; ++m) {
      ObjectTransform& t = scene[rng() % scene.size()].transform;
      dirty.Add(RotatedBounds(t), view);
      t.x += double(int(rng() % 41) - 20);
      t.y += double(int(rng() % 31) - 15);
      if (rng() % 4 == 0) t.angle += 15;
      dirty.Add(RotatedBounds(t), view);
    }
    partial.Render(scene, dirty.Rects(), false);
    full.Render(scene, whole, true);
    ASSERT_EQ(partial.window, full.window) << "step " << step;
    ASSERT_EQ(partial.Frame(), full.Frame()) << "step " << step;
  }
}

// Records hidden under opaque ones are drawn only where they show: the
// painter must give the pixels of one that draws everything (the same
// pictures, never summarised), in the window and in the frame buffer,
// after a full redraw and after every move, with the background filled or
// left empty (where the alpha rule copies rather than blends).
TEST(ClippedRedraw, OpaqueOverdrawLeftOutGivesThePlainPaintersPixels) {
  struct Kind {
    uint32_t flags;
    bool hole;
    double angle, alpha, width, height;
    uint32_t blit_flags;
    uint32_t matte;
  };
  const Kind kinds[] = {
      {IMAGE_TRANSPARENT, false, 0, 1.0, 30, 40, 0, kNoColor},                       // keyed, opaque inside
      {IMAGE_TRANSPARENT | IMAGE_ALPHA, false, 0, 1.0, 30, 40, 0, kNoColor},         // alpha, opaque inside
      {0, false, 0, 1.0, 30, 40, 0, kNoColor},                                       // plain copy
      {0, true, 0, 1.0, 30, 40, 0, kNoColor},                                        // plain copy, a clear pixel
      {IMAGE_TRANSPARENT | IMAGE_ALPHA, false, 0, 0.5, 30, 40, 0, kNoColor},         // half opacity
      {IMAGE_TRANSPARENT, false, 25, 1.0, 30, 40, 0, kNoColor},                      // turned
      {IMAGE_TRANSPARENT | IMAGE_ALPHA, false, 40, 1.0, 30, 40, BLIT_SMOOTH_ROTATE, kNoColor},
      {IMAGE_TRANSPARENT, false, 0, 1.0, 36, 30, 0, kNoColor},                       // scaled
      {IMAGE_TRANSPARENT, false, 0, 1.0, 30, 40, BLIT_CLIP, kNoColor},               // clipped
      {IMAGE_TRANSPARENT | IMAGE_ALPHA, false, 0, 1.0, 30, 40, BLIT_ONTO_OPAQUE, kNoColor},
      {IMAGE_TRANSPARENT, false, 0, 1.0, 30, 40, BLIT_INVERT, kNoColor},
      {IMAGE_TRANSPARENT | IMAGE_ALPHA, false, 0, 1.0, 30, 40, 0, 0x80102030u},      // against a matte
  };
  std::vector<std::unique_ptr<CoverPicture>> culled, plain;
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const uint32_t tint = 0x101010u * uint32_t(i + 1);
    culled.push_back(std::make_unique<CoverPicture>(30, 40, kinds[i].flags, tint, true, kinds[i].hole));
    plain.push_back(std::make_unique<CoverPicture>(30, 40, kinds[i].flags, tint, false, kinds[i].hole));
  }
  for (bool filled : {true, false}) {
    SCOPED_TRACE(filled ? "background filled" : "background empty");
    std::mt19937 rng(filled ? 54 : 55);
    std::vector<Placed> scene_culled, scene_plain;
    for (int i = 0; i < 42; ++i) {
      // On top, an alpha picture right over a plain one with a clear pixel.
      const size_t k = i == 40 ? 3 : i == 41 ? 1 : rng() % std::size(kinds);
      Placed p{};
      p.transform.x = i >= 40 ? 80 : 10 + double(rng() % (kW - 20));
      p.transform.y = i >= 40 ? 60 : 10 + double(rng() % (kH - 20));
      p.transform.angle = kinds[k].angle;
      p.transform.alpha = kinds[k].alpha;
      p.transform.width = kinds[k].width;
      p.transform.height = kinds[k].height;
      p.transform.flags = kinds[k].blit_flags;
      p.transform.clip = Rect{5, 5, 25, 30};
      p.transform.shown = 1;
      ImageDesc d;
      culled[k]->frame.GetDesc(&d);
      d.matte_color = kinds[k].matte;
      culled[k]->frame.SetDesc(d);
      plain[k]->frame.GetDesc(&d);
      d.matte_color = kinds[k].matte;
      plain[k]->frame.SetDesc(d);
      p.frame = &culled[k]->frame;
      scene_culled.push_back(p);
      p.frame = &plain[k]->frame;
      scene_plain.push_back(p);
    }
    Painter a, b;
    if (!filled) {
      a.painter->SetScreenSize(0, 0), a.painter->SetScreenSize(kW, kH);
      b.painter->SetScreenSize(0, 0), b.painter->SetScreenSize(kW, kH);
    }
    const std::vector<Rect> whole{Rect{0, 0, kW, kH}};
    a.Render(scene_culled, whole, true);
    b.Render(scene_plain, whole, true);
    ASSERT_EQ(a.window, b.window);
    ASSERT_EQ(a.Frame(), b.Frame());
    const Rect view{0, 0, kW, kH};
    for (int step = 0; step < 60; ++step) {
      DirtyRectList dirty;
      const size_t which = rng() % scene_culled.size();
      ObjectTransform& t = scene_culled[which].transform;
      dirty.Add(RotatedBounds(t), view);
      t.x += double(int(rng() % 41) - 20);
      t.y += double(int(rng() % 31) - 15);
      dirty.Add(RotatedBounds(t), view);
      scene_plain[which].transform = t;
      a.Render(scene_culled, dirty.Rects(), false);
      b.Render(scene_plain, dirty.Rects(), false);
      ASSERT_EQ(a.window, b.window) << "step " << step;
      ASSERT_EQ(a.Frame(), b.Frame()) << "step " << step;
    }
  }
}

// A picture shown whole at (x, y), its centre.
Placed PlacedAt(double x, double y, double w, double h, ImageFrame* frame = nullptr) {
  Placed p{};
  p.transform.x = x;
  p.transform.y = y;
  p.transform.width = w;
  p.transform.height = h;
  p.transform.alpha = 1.0;
  p.transform.shown = 1;
  p.frame = frame;
  return p;
}

// The i-th of five cards fanned across the middle, each overlapping the last.
Placed FannedCard(int i) { return PlacedAt(40 + 18 * i, 50 + 4 * i, 30, 40); }

// The background is left out under opaque parts of records; under alpha
// pictures, whose opaque pixels come out differently on empty and on filled
// ones, only while every pixel of the frame is filled. Each script starts
// from a new frame (all empty) over a filled background and must give the
// pixels of a painter that copies the background everywhere: a first render
// of part of the screen, one of all of it, a picture that clears pixels
// coming and going.
TEST(ClippedRedraw, BackgroundLeftOutOnlyWhereTheRecordsAboveGiveTheSamePixels) {
  CoverPicture alpha_culled(30, 40, IMAGE_TRANSPARENT | IMAGE_ALPHA, 0x405060, true),
      alpha_plain(30, 40, IMAGE_TRANSPARENT | IMAGE_ALPHA, 0x405060, false),
      keyed_culled(30, 40, IMAGE_TRANSPARENT, 0x605040, true), keyed_plain(30, 40, IMAGE_TRANSPARENT, 0x605040, false),
      hole_culled(30, 40, 0, 0x202020, true, true), hole_plain(30, 40, 0, 0x202020, false, true);
  struct Step {
    int card;        // which card moves to (x, y) first, -1 none
    double x, y;
    Rect dirty;      // what is drawn again
  };
  struct Script {
    const char* name;
    bool with_hole;  // a plain picture with a clear pixel among the cards
    std::vector<Step> steps;
  };
  const Rect whole{0, 0, kW, kH};
  const Script scripts[] = {
      {"part of the screen first", false, {{-1, 0, 0, {0, 0, 70, kH}}, {-1, 0, 0, {60, 0, kW, kH}}, {-1, 0, 0, whole}}},
      {"all of the screen first", false, {{-1, 0, 0, whole}, {0, 100, 70, {0, 0, kW, kH}}, {2, 30, 30, {10, 5, 60, 60}}}},
      // An alpha picture goes under the clear pixel, which then leaves.
      {"a picture clearing pixels", true,
       {{-1, 0, 0, whole}, {2, 112, 66, {60, 30, kW, kH}}, {4, 20, 20, whole}, {4, 112, 66, {80, 30, 150, 110}},
        {0, 112, 60, whole}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    std::vector<Placed> culled, plain;
    for (int i = 0; i < 5; ++i) {
      Placed p = FannedCard(i);
      const bool hole = script.with_hole && i == 4;
      p.frame = hole ? &hole_culled.frame : i % 2 ? &keyed_culled.frame : &alpha_culled.frame;
      culled.push_back(p);
      p.frame = hole ? &hole_plain.frame : i % 2 ? &keyed_plain.frame : &alpha_plain.frame;
      plain.push_back(p);
    }
    Painter a, b;
    for (size_t k = 0; k < script.steps.size(); ++k) {
      const Step& step = script.steps[k];
      if (step.card >= 0) {
        culled[size_t(step.card)].transform.x = plain[size_t(step.card)].transform.x = step.x;
        culled[size_t(step.card)].transform.y = plain[size_t(step.card)].transform.y = step.y;
      }
      a.Render(culled, {step.dirty}, false);
      b.Render(plain, {step.dirty}, false);
      ASSERT_EQ(a.window, b.window) << "step " << k;
      ASSERT_EQ(a.Frame(), b.Frame()) << "step " << k;
    }
  }
}

// Render after render of one scene, the parts left out follow what changed
// since the last: each step changes one thing the cut depends on (or
// nothing) and redraws the same rectangle twice, and both must give the
// pixels of a painter that draws everything.
TEST(ClippedRedraw, RepeatedRendersGiveThePlainPaintersPixelsWhateverChanges) {
  CoverPicture alpha_culled(30, 40, IMAGE_TRANSPARENT | IMAGE_ALPHA, 0x405060, true),
      alpha_plain(30, 40, IMAGE_TRANSPARENT | IMAGE_ALPHA, 0x405060, false),
      keyed_culled(30, 40, IMAGE_TRANSPARENT, 0x605040, true), keyed_plain(30, 40, IMAGE_TRANSPARENT, 0x605040, false),
      ring_culled(30, 40, IMAGE_TRANSPARENT, 0x202020, true), ring_plain(30, 40, IMAGE_TRANSPARENT, 0x202020, false);
  // A frame clear in the middle, where what is below shows through.
  for (FramedPicture* ring : {static_cast<FramedPicture*>(&ring_culled), static_cast<FramedPicture*>(&ring_plain)})
    for (int y = 8; y < 32; ++y)
      for (int x = 6; x < 24; ++x) ring->pixels[size_t(y) * 30 + x] = 0;
  enum class Change { kNone, kOtherFrame, kOtherPicture, kFaded, kTurned, kMoved, kBackgroundTaken,
                      kBackgroundFilled, kFrameEmptied, kPartOnly };
  struct Step {
    const char* name;
    Change change;
    int card;
  };
  const Step steps[] = {
      {"nothing", Change::kNone, 0},
      {"a card shows another frame", Change::kOtherFrame, 2},
      {"a frame shows another picture", Change::kOtherPicture, 3},
      {"a card half see-through", Change::kFaded, 4},
      {"a card turned", Change::kTurned, 1},
      {"a card moved one pixel", Change::kMoved, 3},
      {"the frame emptied", Change::kFrameEmptied, 0},
      {"the background drawn into", Change::kBackgroundTaken, 0},
      {"the background filled again", Change::kBackgroundFilled, 0},
      {"part of the screen dirty", Change::kPartOnly, 0},
      {"nothing again", Change::kNone, 0},
  };
  struct Side {
    ImageFrame* alpha;
    ImageFrame* keyed;
    ImageFrame* ring;
    std::vector<Placed> scene;
  };
  Side culled{&alpha_culled.frame, &keyed_culled.frame, &ring_culled.frame, {}};
  Side plain{&alpha_plain.frame, &keyed_plain.frame, &ring_plain.frame, {}};
  // Each side's own frames, so that changing one's desc leaves the pictures' own alone.
  std::vector<ImageFrame> frames_culled(5), frames_plain(5);
  for (Side* side : {&culled, &plain})
    for (int i = 0; i < 5; ++i) {
      Placed p = FannedCard(i);
      ImageDesc d;
      (i % 2 ? side->keyed : side->alpha)->GetDesc(&d);
      ImageFrame& own = (side == &culled ? frames_culled : frames_plain)[size_t(i)];
      own.SetDesc(d);
      p.frame = &own;
      side->scene.push_back(p);
    }
  Painter a, b;
  const Rect whole{0, 0, kW, kH};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Rect dirty = whole;
    for (Side* side : {&culled, &plain}) {
      Painter& painter = side == &culled ? a : b;
      Placed& card = side->scene[size_t(step.card)];
      ImageDesc d;
      switch (step.change) {
        case Change::kNone: break;
        case Change::kOtherFrame: card.frame = side->ring; break;
        case Change::kOtherPicture:
          card.frame->GetDesc(&d);
          d.image = side->ring->GetImage();
          card.frame->SetDesc(d);
          break;
        case Change::kFaded: card.transform.alpha = 0.5; break;
        case Change::kTurned: card.transform.angle = 20; break;
        case Change::kMoved: card.transform.x += 1; break;
        case Change::kBackgroundTaken: {
          BlitTarget target;
          painter.painter->GetTarget(&target);
          break;
        }
        case Change::kBackgroundFilled: painter.painter->FillBackground(0x00306020); break;
        case Change::kFrameEmptied:
          painter.painter->SetScreenSize(0, 0);
          painter.painter->SetScreenSize(kW, kH);
          painter.painter->FillBackground(0x00306020);
          break;
        case Change::kPartOnly: dirty = Rect{50, 40, 110, 100}; break;
      }
    }
    for (int twice = 0; twice < 2; ++twice) {
      a.Render(culled.scene, {dirty}, false);
      b.Render(plain.scene, {dirty}, false);
      ASSERT_EQ(a.window, b.window) << "render " << twice;
      ASSERT_EQ(a.Frame(), b.Frame()) << "render " << twice;
    }
  }
}

}  // namespace

// Where the painter knows every pixel below an alpha picture is filled it
// takes the rule's quicker form; where one may be empty the picture goes as
// the rule says onto an empty pixel. Pictures the size of the screen at its
// centre, checked against the rules drawn by hand: onto a background left
// empty, onto a filled frame, and onto a filled frame where a plain picture
// below copies a clear pixel first.
TEST(ClippedRedraw, AlphaPicturesMeetEmptyPixelsAsTheRuleSays) {
  Picture face(kW, kH, true, 0x405060);
  CoverPicture holed(kW, kH, 0, 0x202020, true, true), whole_plain(kW, kH, 0, 0x102030, true);
  auto centred = [](ImageFrame* frame) { return PlacedAt(kW / 2, kH / 2, kW, kH, frame); };
  auto over = [](std::vector<uint32_t> below, const FramedPicture& alpha) {
    for (int y = 0; y < kH; ++y)
      RowAlphaScalar(reinterpret_cast<uint8_t*>(&below[size_t(y) * kW]),
                     reinterpret_cast<const uint8_t*>(&alpha.pixels[size_t(y) * kW]), kW, 256);
    return below;
  };
  const Rect whole{0, 0, kW, kH};
  const std::vector<uint32_t> background(size_t(kW) * kH, 0xFF206030u);
  {
    SCOPED_TRACE("onto a background left empty");
    Painter p;
    BlitTarget target;
    p.painter->GetTarget(&target);
    std::memset(target.pixels, 0, size_t(kW) * kH * 4);
    p.Render({centred(&face.frame)}, {whole}, true);
    ASSERT_EQ(p.Frame(), over(std::vector<uint32_t>(size_t(kW) * kH, 0), face));
  }
  {
    SCOPED_TRACE("onto a filled frame, then over a clear pixel copied below");
    Painter p;
    p.Render({centred(&whole_plain.frame)}, {whole}, true);  // the frame is filled from here on
    p.Render({centred(&face.frame)}, {whole}, true);
    ASSERT_EQ(p.Frame(), over(background, face));
    p.Render({centred(&holed.frame), centred(&face.frame)}, {whole}, true);
    ASSERT_EQ(p.Frame(), over(holed.pixels, face));
    ASSERT_NE(p.Frame()[size_t(kH / 2) * kW + kW / 2], over(background, face)[size_t(kH / 2) * kW + kW / 2])
        << "the clear pixel makes no difference: the case tells nothing";
  }
  {
    SCOPED_TRACE("onto a filled frame over a background emptied since");
    Painter p;
    p.Render({centred(&whole_plain.frame)}, {whole}, true);
    BlitTarget target;
    p.painter->GetTarget(&target);
    std::memset(target.pixels, 0, size_t(kW) * kH * 4);
    p.Render({centred(&face.frame)}, {whole}, true);
    ASSERT_EQ(p.Frame(), over(std::vector<uint32_t>(size_t(kW) * kH, 0), face));
  }
}
