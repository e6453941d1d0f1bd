#pragma once
// A core with ObjectModule and InputModule on a manual clock, fed synthetic
// pointer and key input, an owner that records the widget events it gets,
// and a sound module that records what it is asked to play.
#include <gtest/gtest.h>

#include <optional>
#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "process_scopes.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/input/input_module.h"
#include "engine/core/audio/music_module.h"
#include "engine/core/modules/object_module.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/engine_object.h"
#include "engine/objects/game_object_factory.h"
#include "engine/objects/picture.h"
#include "platform/messages/clock.h"
#include "platform/input/cursor.h"
#include "platform/input/window_input.h"

inline constexpr uint32_t kClicked = 777;

// A w x h opaque image of `frames` frames stacked.
struct FramedImage {
  FramedImage(int w, int h, int frames) : pixels(size_t(w) * h * frames, 0xFF808080u) {
    data.width = uint16_t(w);
    data.height = uint16_t(h);
    data.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    data.byte_size = uint32_t(pixels.size() * 4);
    data.frame_count = uint16_t(frames);
    data.flags = IMAGE_ALPHA;
    data.frames_per_row = 1;
    desc.image = &data;
    desc.width = w;
    desc.height = h;
    desc.matte_color = kNoColor;
  }
  std::vector<uint32_t> pixels;
  ImageData data;
  ImageDesc desc;
};

// Module 1004 that only writes down what it is asked to play.
class SoundLog : public MusicModule {
 public:
  int Initial() override { return 1; }
  void Release() override {}
  int Run() override { return 1; }
  uint32_t PlaySoundByName(std::string_view name, int32_t plays, const EngineEvent*) override {
    played.push_back(std::string(name) + "x" + std::to_string(plays));
    return 1;
  }
  std::vector<std::string> played;
};

class Receiver : public EngineObject {
 public:
  int OnEvent(const EngineEvent* e) override {
    if (e->code == EVENT_HOVER_ON || e->code == EVENT_HOVER_OFF || (e->code >= kClicked && e->code < kClicked + 10))
      events.push_back(*e);
    if (on_event) on_event(e);
    return 1;
  }
  std::vector<EngineEvent> events;
  std::function<void(const EngineEvent*)> on_event;
};

class WidgetTest : public ::testing::Test {
 protected:
  WidgetTest() : image_(40, 20, 4) {
    clock_.SetTick(50000);
    clock_scope_.emplace(&clock_);
    plat::SetCursorBackend(nullptr);
    core_ = std::make_unique<GameCore>();
  }
  ~WidgetTest() override {
    core_.reset();
    clock_scope_.reset();
    plat::SetCursorBackend(nullptr);
  }
  void SetUp() override {
    objects_ = new ObjectModule;
    ASSERT_EQ(core_->LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    objects_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    objects_->SetViewCentre(400, 300);
    objects_->SetViewSize(800, 600);
    input_ = new InputModule;
    ASSERT_EQ(core_->LoadModule(input_, 1, 1), QUILLMOSS_RETURN_OK);
    owner_ = new Receiver;
    objects_->AddObject(owner_, nullptr);
    // The session's first press is special; spend it away from the buttons.
    Click(700, 550);
  }

  void LoadSounds() {
    sounds_ = new SoundLog;
    ASSERT_EQ(core_->LoadModule(sounds_, 1, 1), QUILLMOSS_RETURN_OK);
  }

  // A shown, enabled button centred on (100, 100) that clicks the owner.
  Button* MakeButton(uint32_t style = 0) {
    auto* b = new Button;
    owner_->Register(b);
    EngineEvent click{owner_->GetID(), kClicked, 5, 6};
    b->Create(&image_.desc, &click, style, 0);
    b->MoveTo(100, 100);
    b->Show();
    b->SetInputEnabled(1);
    b->Refresh();  // into the draw list the pointer is tested against
    return b;
  }

  void Deliver() {
    step_ += 11;
    core_->RunModule(objects_, step_);
  }
  void Move(int x, int y) {
    input_->OnMouseMove(x, y);
    Deliver();
  }
  // The pointer moves there first, as a real one does.
  void Press(int x, int y) {
    input_->OnMouseMove(x, y);
    input_->OnLButtonDown(x, y);
    Deliver();
  }
  void Release(int x, int y) {
    input_->OnLButtonUp(x, y);
    Deliver();
  }
  void Click(int x, int y) {
    Move(x, y);
    Press(x, y);
    Release(x, y);
    clock_.Advance(1000);  // no double clicks
  }
  int Clicks() const {
    int n = 0;
    for (const EngineEvent& e : owner_->events) n += e.code == kClicked;
    return n;
  }

  FramedImage image_;
  plat::ManualClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  std::unique_ptr<GameCore> core_;
  ObjectModule* objects_ = nullptr;
  InputModule* input_ = nullptr;
  SoundLog* sounds_ = nullptr;
  Receiver* owner_ = nullptr;
  uint32_t step_ = 0;
};
