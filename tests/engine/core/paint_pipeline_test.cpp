// From resources through scene objects and the render list to the back
// buffers and the window.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/core/modules/scene_object.h"
#include "platform/display/display_service.h"
#include "platform/images/image_decoder.h"
#include "platform/display/null_display_backend.h"
#include "platform/display/screen_surface.h"
#include "platform/messages/window.h"
#include "tests/engine/core/paint_test_env.h"
#include "tests/platform/image_fixtures.h"

namespace {

using fixtures::Bytes;

// A scene object that shows one frame, sized to it.
class PictureProbe final : public SceneObject {
 public:
  // Size comes from the description, so the picture is drawn unscaled; full alpha and the shown
  // flag are set because the probe has no other way to switch them on.
  explicit PictureProbe(const ImageDesc& d) {
    frame_.SetDesc(d);
    t_.width = d.width;
    t_.height = d.height;
    t_.alpha = 1.0;
    t_.shown = 1;
  }
  void MoveTo(double x, double y) {
    t_.x = x;
    t_.y = y;
  }

  // Keeps the id it is handed and returns the same one, so GetID agrees with the module. The input
  // queries below answer no, leaving an object that does nothing but draw.
  uint32_t Attach(GameCore*, uint32_t id) override { return id_ = id; }
  void OnCreate() override {}
  void SetZ(double z) override { t_.z = z; }
  const ObjectTransform& Transform() const override { return t_; }
  uint32_t GetID() const override { return id_; }
  const char* GetName() const override { return nullptr; }
  uint32_t GetLayer() const override { return t_.layer; }
  double GetZ() const override { return t_.z; }
  int HitTest(int32_t, int32_t) override { return 0; }
  uint32_t IsShown() const override { return t_.shown; }
  int IsVisible() const override { return 1; }
  int IsInputEnabled() const override { return 0; }
  int IsInputTransparent() const override { return 1; }
  int IsFocusable() const override { return 0; }
  SceneObject* GetParent() const override { return nullptr; }
  SceneObject* GetOwner() const override { return owner_; }
  void SetOwner(SceneObject* owner) override { owner_ = owner; }
  int OnEvent(const EngineEvent*) override { return 0; }
  int OnEvent2(const EngineEvent*) override { return 0; }
  void ClearChildLinks() override {}
  // Points at a member, so the frame is valid for as long as the probe lives.
  ImageFrame* GetImage() override { return &frame_; }
  const EngineEvent* FindEventRoute(uint32_t) const override { return nullptr; }
  const EngineEvent* NextEventRoute(uint32_t, int*) const override { return nullptr; }

 private:
  ObjectTransform t_;
  ImageFrame frame_;
  uint32_t id_ = 0;
  SceneObject* owner_ = nullptr;
};

constexpr int kW = 64, kH = 48;
// FillBackground takes red in the low byte (0x60), while the buffer holds it in bits 16 to 23; the
// three bytes therefore swap ends and gain an opaque alpha.
constexpr uint32_t kGround = 0xFF604020;  // FillBackground(0x00204060)
// 4 x 3 as 0xAARRGGBB; (1, 1) carries the file's transparent colour.
const std::vector<uint32_t> kCard = {0xFF110000, 0xFF220000, 0xFF330000, 0xFF440000, 0xFF001100, 0x00FFFFFF,
                                     0xFF003300, 0xFF004400, 0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044};

// An RGB png with a tRNS colour: a keyed picture, copied as it is.
Bytes CardPng() {
  // Every row is a filter byte 0 and four R, G, B triples, 13 bytes in all. Alpha is not written:
  // the tRNS colour 255, 255, 255 stands for it and matches pixel (1, 1) alone.
  Bytes rows;
  for (int y = 0; y < 3; ++y) {
    rows.push_back(0);
    for (int x = 0; x < 4; ++x) {
      uint32_t p = kCard[size_t(y) * 4 + x];
      rows.insert(rows.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
  }
  return fixtures::Png(4, 3, 8, 2, rows, {}, {0, 255, 0, 255, 0, 255});
}

// The card's pixel at (x, y) when its centre is at (cx, cy), else the ground.
uint32_t Expected(int x, int y, int cx, int cy) {
  // Half of 4 is 2 and half of 3 rounds up to 2. A centre of (10, 10) gives the corner (8, 8), so
  // the card covers columns 8 to 11 and rows 8 to 10.
  const int left = cx - 2, top = cy - 2;  // centre minus the rounded-up half size
  if (x < left || x >= left + 4 || y < top || y >= top + 3) return kGround;
  uint32_t p = kCard[size_t(y - top) * 4 + (x - left)];
  // The transparent pixel lets the ground through: for that centre it is the one at (9, 9).
  return (p >> 24) ? p : kGround;
}

uint32_t At(const uint32_t* buffer, int x, int y) { return buffer[size_t(y) * kW + x]; }

class PipelineTest : public PaintTest {
 protected:
  // FillBackground comes after LoadPainter has set the screen size. With the view centre at half
  // the screen, scene coordinates equal buffer pixels, which Expected relies on.
  void SetUp() override {
    PaintTest::SetUp();
    objects_ = new ObjectModule;
    ASSERT_EQ(core_.LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    LoadPainter(32, kW, kH);
    objects_->SetViewCentre(kW / 2, kH / 2);
    objects_->SetViewSize(kW, kH);
    painter_->FillBackground(0x00204060);
    Register("card.png", CardPng());
  }
  // The object goes to the object module; the returned pointer is for moving it, and the tests do
  // not delete it.
  PictureProbe* AddCard(double x, double y) {
    ImageDesc d;
    painter_->GetImage(&d, "card", 0);
    EXPECT_NE(d.image, nullptr);
    auto* p = new PictureProbe(d);
    p->MoveTo(x, y);
    objects_->AddObject(p, nullptr);
    return p;
  }
  // Moves the clock on by 100 ms a call, so that the module sees time pass between runs.
  void RunObjects() {
    now_ += 100;
    core_.RunModule(objects_, now_);
  }

  ObjectModule* objects_ = nullptr;
  uint32_t now_ = 0;
};

TEST_F(PipelineTest, PicturesLandAtTheirPlacesAndOnlyDirtyRectanglesAreRedrawn) {
  PictureProbe* moving = AddCard(10, 10);
  AddCard(40, 30);
  objects_->RedrawAll();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t want = Expected(x, y, 10, 10);
      // The cards do not overlap (columns 8 to 11 and 38 to 41), so ground from the first leaves
      // the second to decide.
      if (want == kGround) want = Expected(x, y, 40, 30);
      ASSERT_EQ(At(painter_->FrameBuffer(), x, y), want) << x << "," << y;
    }
  core_.SendModuleMessage(kPaintModuleId, module_msg::kPresent, 0, 0);
  ASSERT_EQ(presenter_->presents.size(), 1u);
  // The first present covers the whole screen, so the window's copy must equal the frame buffer in
  // full.
  EXPECT_EQ(presenter_->presents[0].rects.front(), (Rect{0, 0, kW, kH}));
  EXPECT_EQ(presenter_->surface, std::vector<uint32_t>(painter_->FrameBuffer(), painter_->FrameBuffer() + kW * kH));

  // Mark the ground where the next frame must not look, and where it must.
  BlitTarget ground;
  // This is the background layer, not the composed frame. A poked pixel appears in the frame only
  // where the ground is copied again, which reveals the areas that were redrawn.
  painter_->GetTarget(&ground);
  auto poke = [&](int x, int y) { reinterpret_cast<uint32_t*>(ground.pixels)[size_t(y) * kW + x] = 0xFFABCDEF; };
  poke(50, 5);  // far from both cards
  poke(9, 9);   // where the moving card was

  moving->MoveTo(20, 10);
  objects_->ObjectChanged(moving);
  // Runs the module once; this redraws what ObjectChanged marked.
  RunObjects();
  EXPECT_EQ(At(painter_->FrameBuffer(), 50, 5), kGround);       // not recomposed
  EXPECT_EQ(At(painter_->FrameBuffer(), 9, 9), 0xFFABCDEFu);    // recomposed from the ground
  for (int y = 8; y < 11; ++y)
    for (int x = 18; x < 22; ++x) EXPECT_EQ(At(painter_->FrameBuffer(), x, y), Expected(x, y, 20, 10)) << x << "," << y;
  for (int y = 0; y < kH; ++y)
    for (int x = 38; x < 42; ++x) EXPECT_EQ(At(painter_->FrameBuffer(), x, y), Expected(x, y, 40, 30));

  core_.SendModuleMessage(kPaintModuleId, module_msg::kPresent, 0, 0);
  ASSERT_EQ(presenter_->presents.size(), 2u);
  // Right and bottom are exclusive: the centre (10, 10) gives 8 to 12 by 8 to 11, and moving by 10
  // shifts the columns to 18 to 22.
  const Rect old_place{8, 8, 12, 11}, new_place{18, 8, 22, 11};
  for (const Rect& r : presenter_->presents[1].rects) {
    SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
    // A rectangle equal to its own intersection with the union lies inside it. Old and new place
    // may thus be presented apart or merged, but nothing beyond 8 to 22 by 8 to 11.
    EXPECT_TRUE(r == IntersectRect(r, UnionRect(old_place, new_place)));
  }
  EXPECT_EQ(presenter_->At(9, 9), 0xFFABCDEFu);
  EXPECT_EQ(presenter_->At(50, 5), kGround);
  EXPECT_EQ(presenter_->At(19, 9), Expected(19, 9, 20, 10));
}

// The painter's own presenter, through the display service of a null
// display, to a window that paints on WM_PAINT as the host window does.
class PaintingWindow final : public plat::Window {
 public:
  explicit PaintingWindow(GameCore& core) : core_(core) {}
  // Destroyed here and not left to the base, because virtual calls made during the base destructor
  // would no longer reach this WindowProc.
  ~PaintingWindow() override { Destroy(); }
  int paints = 0;

 protected:
  // Answers a paint by asking the painter to present; other messages take the base route.
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM w, plat::LPARAM l) override {
    if (message != plat::WM_PAINT) return Window::WindowProc(message, w, l);
    ++paints;
    core_.SendModuleMessage(kPaintModuleId, module_msg::kPresent, 0, 0);
    return 0;
  }

 private:
  GameCore& core_;
};

TEST_F(PaintTest, FramesReachTheWindowThroughTheDisplayService) {
  plat::DisplayService display(std::make_unique<plat::NullDisplayBackend>());
  ASSERT_TRUE(display.Open());
  plat::SetDisplayService(&display);
  // The engine and its window live on this thread while the test's own thread serves the display.
  // Checks inside are EXPECTs, since an early return would skip Stop and leave Serve running.
  std::thread ui([&] {
    GameCore core;
    PaintingWindow window(core);
    EXPECT_TRUE(window.CreateMessageOnly());
    EXPECT_TRUE(plat::CreateScreenSurface(window.handle(), kW, kH));
    core.Start(window.handle());
    auto* resources = new ResourceModule;
    core.LoadModule(resources, 1, 1);
    resources->RegisterMemory("card.png", CardPng());
    auto* painter = new GdiPaintModule;  // the screen's presenter
    EXPECT_EQ(core.LoadModule(painter, 1, 1), QUILLMOSS_RETURN_OK);
    painter->SetScreenSize(kW, kH);
    painter->FillBackground(0x00204060);
    ImageDesc d;
    painter->GetImage(&d, "card", 0);
    ImageFrame frame;
    frame.SetDesc(d);
    MemoryPool pool;
    pool.Init(sizeof(DrawRecord), 4);
    auto* list = new RenderList;
    list->view_centre_x = kW / 2;
    list->view_centre_y = kH / 2;
    list->pool = &pool;
    list->rect_count = 1;
    list->rects = new Rect[1]{{0, 0, kW, kH}};
    // Built in place in a pool slot so that the record's constructor runs; the slots were sized
    // for it by Init.
    auto* rec = new (pool.Alloc(sizeof(DrawRecord))) DrawRecord;
    rec->transform.x = 30;
    rec->transform.y = 20;
    rec->transform.width = 4;
    rec->transform.height = 3;
    rec->transform.alpha = 1;
    // The record refers to a frame on the stack, which has to outlive the render.
    rec->image = &frame;
    list->first = rec;
    core.SendModuleMessage(kPaintModuleId, module_msg::kRender, reinterpret_cast<uintptr_t>(list), 0);

    // The painter's request arrives as a window message, so the queue is emptied before the screen
    // is read. One render must lead to exactly one paint.
    plat::Msg m;
    while (plat::PeekMessage(m, plat::PeekMode::kRemove)) plat::DispatchMessage(m);
    EXPECT_EQ(window.paints, 1);
    plat::MemorySurface shown;
    EXPECT_TRUE(plat::ReadScreenSurface(window.handle(), shown));
    EXPECT_EQ(shown.width, kW);
    // The size is checked first so that the loops cannot read past the end; they stop at the first
    // wrong pixel.
    bool same = shown.pixels.size() == size_t(kW) * kH;
    for (int y = 0; same && y < kH; ++y)
      for (int x = 0; same && x < kW; ++x) {
        // Alpha is masked off: the comparison is about colour alone.
        same = (shown.pixels[size_t(y) * kW + x] & 0xFFFFFF) == (Expected(x, y, 30, 20) & 0xFFFFFF);
        EXPECT_TRUE(same) << x << "," << y;
      }
    // The modules go while the window and its surface still exist. Stop comes last, because it
    // lets Serve return on the other thread.
    core.UnloadAllModules();
    plat::DestroyScreenSurface(window.handle());
    plat::EndImageDecodingOnThisThread();
    display.Stop();
  });
  display.Serve();
  ui.join();
  // Cleared once the thread has ended and before the local display is destroyed, so the global
  // does not dangle.
  plat::SetDisplayService(nullptr);
}

}  // namespace
