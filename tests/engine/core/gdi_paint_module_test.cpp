/*
 * Checks GdiPaintModule by reading its buffers and the calls its fake presenter receives. A render
 * list goes through the background, the frame buffer and, converted to the display depth, the
 * window bitmap, and a later present message shows the invalid rectangles. The tests build such
 * lists by hand and look at single pixels inside and outside the dirty areas. Colours given to
 * FillBackground have red in the low byte, while the buffers hold 0xAARRGGBB.
 */
#include "engine/core/paint/gdi_paint_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "tests/engine/core/blit_fixtures.h"
#include "tests/engine/core/paint_test_env.h"

namespace {

// Stands where error reports go and keeps them.
class ErrorSink : public EngineModule {
 public:
  int Initial() override { return 1; }
  void Release() override {}
  int Run() override { return 1; }
  uint32_t GetID() const override { return kErrorSinkId; }
  const char* GetName() const override { return "ErrorSink"; }
  // Answering OK marks the report as handled, so it does not fall through to the log.
  int32_t OnMessage(uint32_t message, uintptr_t, uintptr_t) override {
    reports.push_back(message);
    return QUILLMOSS_RETURN_OK;
  }
  std::vector<uint32_t> reports;
};

// A list as the render pass makes it, with the given rectangles and records.
// The view centre is that of a 10 x 10 screen.
RenderList* MakeList(MemoryPool& pool, std::vector<Rect> rects, std::vector<DrawRecord> records = {}) {
  // The list is handed over to Render and the tests do not free it. The records must come from the
  // given pool, because Render puts them back there.
  auto* list = new RenderList;
  list->view_centre_x = 5;
  list->view_centre_y = 5;
  list->pool = &pool;
  list->rect_count = int32_t(rects.size());
  list->rects = new Rect[rects.size()];
  std::copy(rects.begin(), rects.end(), list->rects);
  // Points at the link to fill next, so records are appended in the order given, and an empty
  // vector leaves the list without any.
  DrawRecord** tail = &list->first;
  for (const DrawRecord& r : records) {
    auto* rec = new (pool.Alloc(sizeof(DrawRecord))) DrawRecord(r);
    // The copy brings along the source's link, which must not lead into another list.
    rec->next = nullptr;
    *tail = rec;
    tail = &rec->next;
  }
  return list;
}

// An opaque one-frame 32-bit picture of w x h in one colour (0xAARRGGBB).
struct SolidImage : FramedPicture {
  SolidImage(int w, int h, uint32_t argb) : FramedPicture(w, h, 0, 7, [argb](int, int) { return argb; }) {}
};

// x and y are the picture's centre: a 6 x 6 record at 5, 5 covers 2 up to, but not including, 8 on
// both axes.
DrawRecord RecordAt(ImageFrame* frame, double x, double y, double w, double h) {
  DrawRecord r;
  r.transform.x = x;
  r.transform.y = y;
  r.transform.width = w;
  r.transform.height = h;
  r.transform.alpha = 1.0;
  r.transform.shown = 1;
  r.image = frame;
  return r;
}

uint32_t At(const uint32_t* buffer, int width, int x, int y) { return buffer[size_t(y) * width + x]; }

// A core without a ResourceModule refuses the painter. Parameter 18 is 1 even then, so it is set
// before the resources are looked for; an unset parameter would read -1.
TEST_F(PaintTest, InitialNeedsResourcesAndSetsParameter18) {
  GameCore bare;
  EXPECT_EQ(bare.LoadModule(new GdiPaintModule(std::make_unique<FakePresenter>()), 1, 1),
            QUILLMOSS_RETURN_MODULE_INITIAL_FAILD);
  EXPECT_EQ(bare.GetIntParam(18), 1);
  EXPECT_EQ(bare.FindModule(kPaintModuleId), nullptr);

  LoadPainter(16);
  EXPECT_EQ(core_.GetIntParam(18), 1);
  EXPECT_EQ(painter_->GetDisplayDepth(), 16);
  EXPECT_EQ(painter_->GetMaxQueue(), 999999u);
  std::vector<std::string> run = Lines("GameRun.log");
  ASSERT_FALSE(run.empty());
  EXPECT_NE(run.back().find("GDI PaintModule Load!"), std::string::npos) << run.back();
}

TEST_F(PaintTest, UploadConvertsToTheWindowDepth) {
  // COLORREF 0x004080FF is R 255, G 128, B 64.
  const struct {
    int depth;
    std::vector<uint8_t> converted;  // first two pixels
    uint32_t shown;
  } cases[] = {{32, {}, 0xFFFF8040},
               {24, {0x40, 0x80, 0xFF, 0x40, 0x80, 0xFF}, 0xFFFF8040},
               {16, {0x08, 0xFC, 0x08, 0xFC}, 0xFFFF8242}};
  // At 16 bits the colour keeps 5, 6 and 5 bits: 255 becomes 31, 128 becomes 32 and 64 becomes 8,
  // which packs to 0xFC08, stored low byte first. Widened again, 32 gives 0x82 and 8 gives 0x42,
  // hence the shown 0xFFFF8242.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    GameCore core;
    core.LoadModule(new ResourceModule, 1, 1);
    auto* painter = new GdiPaintModule(std::make_unique<FakePresenter>(c.depth));
    ASSERT_EQ(core.LoadModule(painter, 1, 1), QUILLMOSS_RETURN_OK);
    painter->SetScreenSize(3, 2);  // odd width: rows packed back to back at 24 bits
    painter->FillBackground(0x004080FF);
    MemoryPool pool;
    pool.Init(sizeof(DrawRecord), 4);
    painter->Render(MakeList(pool, {{0, 0, 3, 2}}));
    EXPECT_EQ(At(painter->FrameBuffer(), 3, 2, 1), 0xFFFF8040u);
    EXPECT_EQ(At(painter->WindowBitmap(), 3, 2, 1), c.shown);
    const std::vector<uint8_t>& conv = painter->ConversionBuffer();
    // Six pixels take 18 bytes at 24 bits and 12 at 16. At 32 bits nothing is converted and the
    // buffer stays empty.
    EXPECT_EQ(conv.size(), c.depth == 32 ? 0u : 6u * (c.depth / 8));
    if (!c.converted.empty()) {
      ASSERT_GE(conv.size(), c.converted.size());
      EXPECT_EQ(std::vector<uint8_t>(conv.begin(), conv.begin() + c.converted.size()), c.converted);
    }
  }
}

TEST_F(PaintTest, OtherDepthsReportErrorOnEveryUpload) {
  auto* sink = new ErrorSink;
  ASSERT_EQ(core_.LoadModule(sink, 1, 0), QUILLMOSS_RETURN_OK);
  // With 8 bits there is no conversion, so the frame buffer is still composed but its pixels do
  // not reach the window bitmap.
  LoadPainter(8, 4, 4);
  painter_->FillBackground(0x00FFFFFF);
  MemoryPool pool;
  pool.Init(sizeof(DrawRecord), 4);
  painter_->Render(MakeList(pool, {{0, 0, 4, 4}}));
  painter_->Render(MakeList(pool, {{0, 0, 4, 4}}));
  EXPECT_EQ(sink->reports, (std::vector<uint32_t>{1006, 1006}));
  EXPECT_EQ(At(painter_->WindowBitmap(), 4, 1, 1), 0u);  // the window keeps its old picture
  EXPECT_EQ(At(painter_->FrameBuffer(), 4, 1, 1), 0xFFFFFFFFu);
}

TEST_F(PaintTest, CopyRectClipsTheCallersRectangle) {
  LoadPainter(32, 800, 600);
  std::vector<uint32_t> from(800 * 600, 0x11223344), to(800 * 600, 0);
  const struct {
    Rect in, out;
    size_t copied;
  } cases[] = {{{-10, -10, 5000, 5000}, {0, 0, 800, 600}, 800 * 600},
               {{790, 590, 900, 700}, {790, 590, 800, 600}, 100},
               {{900, 10, 850, 20}, {800, 10, 800, 20}, 0},
               {{10, 30, 20, 20}, {10, 20, 20, 20}, 0}};
  // Edges are first held to the 800 x 600 screen, then left and top are pulled back to right and
  // bottom if they lie beyond them. So 900..850 becomes 800..800, and top 30 with bottom 20
  // becomes 20..20: empty, and nothing is copied.
  for (const auto& c : cases) {
    std::fill(to.begin(), to.end(), 0);
    Rect r = c.in;
    painter_->CopyRect(&r, from.data(), to.data());
    EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top;
    EXPECT_EQ(size_t(std::count(to.begin(), to.end(), 0x11223344u)), c.copied);
  }
}

TEST_F(PaintTest, BackgroundFillResizeAndTarget) {
  LoadPainter(32, 8, 4);
  painter_->FillBackground(0x000000FF);
  EXPECT_EQ(At(painter_->Background(), 8, 7, 3), 0xFFFF0000u);
  const uint32_t* buffer = painter_->Background();
  painter_->SetScreenSize(8, 4);  // the same size: buffers and contents stay
  EXPECT_EQ(painter_->Background(), buffer);
  EXPECT_EQ(At(painter_->Background(), 8, 0, 0), 0xFFFF0000u);
  BlitTarget t;
  painter_->GetTarget(&t);
  EXPECT_EQ(t.width, 8);
  EXPECT_EQ(t.height, 4);
  // The field holds the depth in bits.
  EXPECT_EQ(t.bytes_per_pixel, 32);
  EXPECT_EQ(t.key_color, kNoColor);
  EXPECT_EQ(t.pixels, reinterpret_cast<const uint8_t*>(painter_->Background()));

  painter_->SetScreenSize(10, 6);
  EXPECT_EQ(painter_->GetScreenWidth(), 10);
  EXPECT_EQ(At(painter_->Background(), 10, 9, 5), 0u);  // new buffers start transparent black
  painter_->SetScreenSize(GdiPaintModule::kMaxSide + 1, 6);
  // A side above kMaxSide is ignored and the previous size stays.
  EXPECT_EQ(painter_->GetScreenWidth(), 10);
}

TEST_F(PaintTest, DrawToBackgroundPlacesThePictureByItsCorner) {
  LoadPainter(32, 10, 8);
  SolidImage red(4, 2, 0xFFFF0000);
  ImageDesc d;
  red.frame.GetDesc(&d);
  // Here 3, 2 is the top left corner, unlike the centre used by records, so the picture covers x 3
  // to 6 and y 2 to 3.
  painter_->DrawToBackground(d, 3, 2, 4, 2, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 3 && x < 7 && y >= 2 && y < 4;
      EXPECT_EQ(At(painter_->Background(), 10, x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
    }
}

TEST_F(PaintTest, MakeBlitParamsFromTheRecord) {
  LoadPainter(32, 801, 600);
  MemoryPool pool;
  pool.Init(sizeof(DrawRecord), 4);
  auto* list = MakeList(pool, {});
  list->view_centre_x = 390;
  list->view_centre_y = 310;
  // Rendering an empty list is how the painter learns the view centre that MakeBlitParams uses
  // below.
  painter_->Render(list);
  DrawRecord r = RecordAt(nullptr, 100.9, -20.7, 30.6, 40.2);
  r.transform.angle = 12.5;
  r.transform.flags = OBJECT_CLIP | OBJECT_SMOOTH_ROTATE;
  r.transform.clip = {1, 2, 3, 4};
  BlitPlacement p;
  painter_->MakeBlitParams(&p, r);
  // Half of the odd width 801 is taken as 400. Values are cut towards zero, so -30.7 gives -30
  // where rounding down would give -31.
  EXPECT_EQ(p.angle, 12.5);
  EXPECT_EQ(p.centre_x, 110);  // trunc(100.9 - 390 + 400)
  EXPECT_EQ(p.centre_y, -30);  // trunc(-20.7 - 310 + 300)
  EXPECT_EQ(p.object_x, 100);
  EXPECT_EQ(p.object_y, -20);
  EXPECT_EQ(p.width, 30);
  EXPECT_EQ(p.height, 40);
  EXPECT_EQ(p.radius, 25);  // trunc(sqrt(15.3^2 + 20.1^2))
  EXPECT_EQ(p.flags, uint32_t(OBJECT_CLIP | OBJECT_SMOOTH_ROTATE));
  EXPECT_EQ(p.clip, (Rect{1, 2, 3, 4}));
  r.transform.width = 0;
  painter_->MakeBlitParams(&p, r);
  // A record without width has no extent to rotate, so its radius is 0 whatever the height.
  EXPECT_EQ(p.radius, 0);
}

TEST_F(PaintTest, RecordsAreDrawnOnlyWithinTheDirtyRectangles) {
  LoadPainter(32, 10, 10);
  painter_->FillBackground(0x00FFFFFF);
  SolidImage blue(6, 6, 0xFF0000FF);
  MemoryPool pool;
  pool.Init(sizeof(DrawRecord), 4);

  // No rectangles: nothing is drawn anywhere.
  painter_->Render(MakeList(pool, {}, {RecordAt(&blue.frame, 5, 5, 6, 6)}));
  EXPECT_EQ(At(painter_->FrameBuffer(), 10, 5, 5), 0u);
  EXPECT_TRUE(presenter_->paints.empty());
  EXPECT_TRUE(painter_->InvalidRects().empty());
  EXPECT_EQ(pool.GetFree(), pool.GetTotal());  // the records went back

  // One rectangle cutting the picture: the frame changes inside it only.
  painter_->Render(MakeList(pool, {{0, 0, 4, 10}}, {RecordAt(&blue.frame, 5, 5, 6, 6)}));
  // The picture spans 2 to 7, and the rectangle ends before x = 4. Pixel 3, 5 lies in both, 1, 1
  // gets only the background, and 5, 5 is in the picture but outside the rectangle.
  EXPECT_EQ(At(painter_->FrameBuffer(), 10, 3, 5), 0xFF0000FFu);
  EXPECT_EQ(At(painter_->FrameBuffer(), 10, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(At(painter_->FrameBuffer(), 10, 5, 5), 0u);  // outside the rectangle: left as it was
  EXPECT_EQ(presenter_->paints.size(), 1u);

  // A frame whose image is gone and whose serial is 0 is skipped.
  ImageFrame empty;
  painter_->Render(MakeList(pool, {{0, 0, 10, 10}}, {RecordAt(&empty, 5, 5, 6, 6)}));
  // The background has now been copied here, which shows that the rectangle was processed and only
  // the record left out.
  EXPECT_EQ(At(painter_->FrameBuffer(), 10, 5, 5), 0xFFFFFFFFu);
}

TEST_F(PaintTest, PaintsShowWhatWasInvalidated) {
  core_.Start(0x4321);
  LoadPainter(32, 10, 10);
  painter_->FillBackground(0x00FF0000);
  MemoryPool pool;
  pool.Init(sizeof(DrawRecord), 4);
  painter_->Render(MakeList(pool, {{-5, 0, 2, 2}, {4, 4, 6, 6}}));
  painter_->Render(MakeList(pool, {{8, 8, 9, 9}}));
  // The second render adds its rectangle to those still waiting, without asking for another paint.
  EXPECT_EQ(presenter_->paints, (std::vector<plat::HWND>{0x4321}));  // one paint asked for
  ASSERT_EQ(painter_->InvalidRects().size(), 3u);
  EXPECT_EQ(painter_->InvalidRects()[0], (Rect{0, 0, 2, 2}));  // clipped

  // A first parameter of 0 stands for the window given to Start.
  core_.SendModuleMessage(kPaintModuleId, module_msg::kPresent, 0, 0);
  ASSERT_EQ(presenter_->presents.size(), 1u);
  EXPECT_EQ(presenter_->presents[0].window, 0x4321u);
  EXPECT_EQ(presenter_->presents[0].rects.size(), 3u);
  EXPECT_EQ(presenter_->At(5, 5), 0xFF0000FFu);
  // Pixel 3, 3 lies in none of the three rectangles, so it was not sent to the window.
  EXPECT_EQ(presenter_->At(3, 3), 0u);
  EXPECT_TRUE(painter_->InvalidRects().empty());

  // A paint with nothing invalid (the window asked by itself) shows everything.
  core_.SendModuleMessage(kPaintModuleId, module_msg::kPresent, 0, 0);
  ASSERT_EQ(presenter_->presents.size(), 2u);
  EXPECT_EQ(presenter_->presents[1].rects, (std::vector<Rect>{{0, 0, 10, 10}}));
  // Another window gets everything too.
  core_.SendModuleMessage(kPaintModuleId, module_msg::kPresent, 0x99, 0);
  EXPECT_EQ(presenter_->presents.back().window, 0x99u);
  EXPECT_EQ(presenter_->presents.back().rects.size(), 1u);

  // Many rectangles before a paint become their union.
  for (int i = 0; i < 40; ++i) painter_->Render(MakeList(pool, {{i % 10, 0, i % 10 + 1, 1}}));
  EXPECT_LE(painter_->InvalidRects().size(), GdiPaintModule::kMaxInvalidRects);
}

}  // namespace
