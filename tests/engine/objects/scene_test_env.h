#pragma once
// A core with ObjectModule loaded over an 800 x 600 view, objects that can
// carry an image and record what they receive, and a painter that records
// every render list it is sent and frees it the way the real one does.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/modules/engine_module.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/resources/image_data.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/blit/render_geometry.h"
#include "engine/core/paint/render_list.h"
#include "engine/objects/game_object.h"
#include "engine/objects/game_object_factory.h"

// An image of w x h 32-bit pixels; opaque where `opaque(x, y)` holds.
class TestImage {
 public:
  template <class Pred>
  TestImage(int w, int h, Pred opaque) : pixels_(size_t(w) * h * 4, 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels_[(size_t(y) * w + x) * 4 + 3] = opaque(x, y) ? 255 : 0;
    data_.width = uint16_t(w);
    data_.height = uint16_t(h);
    data_.pixels = pixels_.data();
    data_.byte_size = uint32_t(pixels_.size());
    data_.frame_count = 1;
    data_.flags = IMAGE_ALPHA;
    ImageDesc d;
    d.image = &data_;
    d.width = w;
    d.height = h;
    frame_.SetDesc(d);
  }
  ImageFrame* frame() { return &frame_; }

 private:
  std::vector<uint8_t> pixels_;
  ImageData data_;
  ImageFrame frame_;
};

// Records its events and its destruction; draws `image` when given one.
class ProbeObject : public GameObject {
 public:
  explicit ProbeObject(std::vector<std::string>* log = nullptr, std::string tag = "") : log_(log), tag_(tag) {}
  ~ProbeObject() override {
    if (log_) log_->push_back("~" + tag_);
  }
  int OnEvent(const EngineEvent* e) override {
    events.push_back(*e);
    if (e->param2 && e->code >= kSnapshotCodes) snapshots.push_back(*reinterpret_cast<const InputSnapshot*>(e->param2));
    if (on_event) on_event(this, e);
    GameObject::OnEvent(e);
    return result;
  }
  void Refresh() override {
    ++refreshes;
    GameObject::Refresh();
  }
  ImageFrame* GetImage() override { return image; }

  // Codes whose param2 the probe reads as a snapshot.
  static constexpr uint32_t kSnapshotCodes = 90000000;
  std::vector<EngineEvent> events;
  std::vector<InputSnapshot> snapshots;
  std::function<void(ProbeObject*, const EngineEvent*)> on_event;
  int result = 1;
  int refreshes = 0;
  ImageFrame* image = nullptr;

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

struct DrawnRecord {
  ImageFrame* image;
  double x, y;
};

struct RenderSnapshot {
  int32_t centre_x, centre_y;
  std::vector<Rect> rects;
  std::vector<DrawnRecord> records;
};

class RecordingPainter : public EngineModule {
 public:
  int Initial() override { return 1; }
  void Release() override {}
  int Run() override { return 1; }
  uint32_t GetID() const override { return kPaintModuleId; }
  const char* GetName() const override { return "PaintModule"; }
  int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t) override {
    if (message != module_msg::kRender) return 0;
    auto* list = reinterpret_cast<RenderList*>(wparam);
    RenderSnapshot s{list->view_centre_x, list->view_centre_y, {}, {}};
    s.rects.assign(list->rects, list->rects + list->rect_count);
    for (DrawRecord* r = list->first; r; r = r->next) s.records.push_back({r->image, r->transform.x, r->transform.y});
    frames.push_back(s);
    FreeRenderList(list);
    return 0;
  }
  std::vector<RenderSnapshot> frames;
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objects_ = new ObjectModule;
    ASSERT_EQ(core_.LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    objects_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    objects_->SetViewCentre(400, 300);
    objects_->SetViewSize(800, 600);
  }

  RecordingPainter* LoadPainter() {
    auto* p = new RecordingPainter;
    EXPECT_EQ(core_.LoadModule(p, 1, 0), QUILLMOSS_RETURN_OK);
    return p;
  }

  // Registers a new probe, shown, w x h at (x, y).
  ProbeObject* Add(double x, double y, double w = 20, double h = 20, ImageFrame* image = nullptr,
                   GameObject* parent = nullptr) {
    auto* o = new ProbeObject(&log_, std::to_string(objects_->GetObjectCount() + 1));
    o->image = image;
    o->MoveTo(x, y);
    o->Resize(w, h);
    o->Show();
    objects_->AddObject(o, parent);
    return o;
  }

  // One ObjectModule run, whatever the clock says.
  void RunObjects() {
    now_ += EngineModule::kDefaultInterval + 1;
    core_.RunModule(objects_, now_);
  }

  // Before the core: objects log their destruction while it unloads.
  std::vector<std::string> log_;
  GameCore core_;
  ObjectModule* objects_ = nullptr;
  uint32_t now_ = 0;
};
