// Timed actions started through the engine-object services and stepped by
// ObjectModule's runs at chosen times.
#include <gtest/gtest.h>

#include <optional>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "process_scopes.h"
#include "engine/core/modules/action_steps.h"
#include "engine/objects/engine_object.h"
#include "engine/objects/picture.h"
#include "platform/messages/clock.h"
#include "tests/engine/objects/scene_test_env.h"

namespace {

// An engine object that records both of its handlers.
class ServiceProbe : public EngineObject {
 public:
  int OnEvent(const EngineEvent* e) override {
    events.push_back(*e);
    if (on_event) on_event(this, e);
    return EngineObject::OnEvent(e);
  }
  int OnEvent2(const EngineEvent* e) override {
    completions.push_back(*e);
    return 1;
  }
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> out;
    for (const EngineEvent& e : events) out.push_back(e.code);
    return out;
  }
  std::vector<EngineEvent> events;
  std::vector<EngineEvent> completions;
  std::function<void(ServiceProbe*, const EngineEvent*)> on_event;
};

// Frames without pixels: enough for every frame operation.
struct AnimatedImage {
  explicit AnimatedImage(std::vector<uint32_t> frame_delays) : delays(std::move(frame_delays)) {
    data.width = 10;
    data.height = 10;
    data.frame_count = uint16_t(delays.size());
    data.delays = delays.data();
    data.flags = IMAGE_DELAYS;
    desc.image = &data;
    desc.width = 10;
    desc.height = 10;
  }
  std::vector<uint32_t> delays;
  ImageData data;
  ImageDesc desc;
};

class TimedActionTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    clock_scope_.emplace(&clock_);
    board_ = Make<ServiceProbe>();
  }
  void TearDown() override { clock_scope_.reset(); }

  template <class T>
  T* Make() {
    auto* o = new T;
    o->Resize(20, 20);
    o->Show();
    objects_->AddObject(o, nullptr);
    return o;
  }

  // One ObjectModule run with `at` as its time.
  void RunAt(uint32_t at) {
    ASSERT_GT(at - last_run_, EngineModule::kDefaultInterval);
    last_run_ = at;
    core_.RunModule(objects_, at);
  }

  EngineEvent Done(uint32_t code = COMMAND_BASE + 1) { return EngineEvent{board_->GetID(), code, 0, 0}; }

  plat::ManualClock clock_;

  std::optional<qp_test::ClockScope> clock_scope_;
  ServiceProbe* board_ = nullptr;
  uint32_t last_run_ = 0;
};

TEST_F(TimedActionTest, FadeStepsOnTheRunClockAndReachesTheFinalValueOneStepLate) {
  ProbeObject* card = Add(100, 100);
  card->SetAlpha(1.0);
  EngineEvent done = Done();
  ASSERT_NE(board_->StartFade(card, -0.3, 0.0, 0, &done), 0u);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);  // posted, not yet added

  std::vector<double> alphas;
  for (uint32_t t = 1000; alphas.size() < 5; t += 15) {
    double before = card->GetAlpha();
    RunAt(t);
    if (card->GetAlpha() != before || board_->events.size()) alphas.push_back(card->GetAlpha());
    if (!board_->events.empty()) break;
  }
  ASSERT_EQ(alphas.size(), 5u);
  const double want[] = {0.7, 0.4, 0.1, 0.0, 0.0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(alphas[i], want[i], 1e-9) << i;
  ASSERT_EQ(board_->Codes(), std::vector<uint32_t>{done.code});
  EXPECT_EQ(board_->completions.size(), 1u);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
}

TEST_F(TimedActionTest, StepsComeOnlyAfterTheInterval) {
  ProbeObject* card = Add(100, 100);
  card->SetAlpha(0.0);
  ASSERT_NE(board_->StartFade(card, 0.5, 1.0, 100, nullptr), 0u);
  RunAt(1000);  // added and stepped at once
  EXPECT_DOUBLE_EQ(card->GetAlpha(), 0.5);
  RunAt(1050);
  EXPECT_DOUBLE_EQ(card->GetAlpha(), 0.5);
  RunAt(1100);
  EXPECT_DOUBLE_EQ(card->GetAlpha(), 1.0);
}

TEST_F(TimedActionTest, StartRefusals) {
  ProbeObject* card = Add(0, 0);
  card->SetAlpha(0.5);
  EngineEvent e = Done();
  EXPECT_EQ(board_->StartFade(card, 0, 1.0, 0, nullptr), 0u);
  EXPECT_EQ(board_->StartFade(card, -0.1, 1.0, 0, nullptr), 0u);  // away from the final value
  EXPECT_EQ(board_->StartFade(card, 0.1, 0.0, 0, nullptr), 0u);
  EXPECT_EQ(board_->StartBlink(nullptr, 0.1, 1, 0, 1, 0, nullptr), 0u);
  EXPECT_EQ(board_->StartRotateTo(nullptr, 1, 10, 0, nullptr), 0u);
  EXPECT_EQ(board_->StartFrameAnimation(nullptr, 0, 1, 0, 0, nullptr), 0u);
  EXPECT_EQ(board_->StartFlip(nullptr, 10, 180, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(board_->StartMoveTo(nullptr, 1, 1, 1, 0, 0, nullptr), 0u);
  EXPECT_EQ(board_->StartRepeatEvent(100, 1, nullptr), 0u);
  EXPECT_EQ(board_->StartRepeatEvent(0, 1, &e), 0u);
  EngineEvent nobody{9999, 1, 0, 0};
  EXPECT_EQ(board_->StartRepeatEvent(100, 1, &nobody), 0u);
  EXPECT_EQ(board_->StartPlaySound(std::string(32, 'a').c_str(), 1, nullptr), 0u);
  EXPECT_NE(board_->StartPlaySound(std::string(31, 'a').c_str(), 1, nullptr), 0u);
  char big[61] = {};
  EXPECT_EQ(board_->StartCallback([](void*) {}, big, 61), 0u);

  // Neither an unregistered caller nor an unregistered target starts anything.
  ServiceProbe loose;
  GameObject loose_target;
  EXPECT_EQ(loose.StartWait(10, nullptr), 0u);
  EXPECT_EQ(loose.StartFade(card, 0.1, 1.0, 0, nullptr), 0u);
  EXPECT_EQ(board_->StartShowHide(&loose_target, 1, nullptr), 0u);
  EXPECT_EQ(loose.BeginGroup(), 0u);
}

TEST_F(TimedActionTest, BlinkEndsAfterTheSecondTimeItReachesTheMaximum) {
  ProbeObject* card = Add(0, 0);
  card->SetAlpha(1.0);
  EngineEvent done = Done();
  ASSERT_NE(board_->StartBlink(card, 0.3, 2, 0, 1.0, 0.2, &done), 0u);
  std::vector<double> alphas;
  for (uint32_t t = 100; board_->events.empty() && t < 2000; t += 30) {
    RunAt(t);
    alphas.push_back(card->GetAlpha());
  }
  // 1.3 is clipped and turns down, 0.1 is raised to the minimum and turns up,
  // and the second clip at the top ends it.
  const std::vector<double> want = {1.0, 0.7, 0.4, 0.2, 0.5, 0.8, 1.0};
  ASSERT_EQ(alphas.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(alphas[i], want[i], 1e-9) << i;
}

TEST_F(TimedActionTest, MoveArrivesWithASnapOnTheLastStep) {
  ProbeObject* card = Add(100, 50);
  EngineEvent done = Done();
  ASSERT_NE(board_->StartMoveTo(card, 125, 50, 10, 0, 0, &done), 0u);
  std::vector<double> xs;
  for (uint32_t t = 100; board_->events.empty() && t < 2000; t += 30) {
    RunAt(t);
    xs.push_back(card->GetX());
  }
  EXPECT_EQ(xs, (std::vector<double>{110, 120, 125}));
  EXPECT_EQ(card->GetY(), 50);

  // Diagonal, with acceleration up to the limit: ends exactly on the target.
  board_->events.clear();
  ASSERT_NE(board_->StartMoveTo(card, 25, 150, 1, 2, 20, &done), 0u);
  int steps = 0;
  for (uint32_t t = 2000; board_->events.empty() && steps < 100; t += 30, ++steps) RunAt(t);
  EXPECT_EQ(card->GetX(), 25);
  EXPECT_EQ(card->GetY(), 150);
  EXPECT_LE(steps, 12);
}

TEST_F(TimedActionTest, RotateSnapsOnceWithinOneStep) {
  ProbeObject* card = Add(0, 0);
  ASSERT_NE(board_->StartRotateTo(card, 30, 100, 0, nullptr), 0u);
  std::vector<double> angles;
  for (uint32_t t = 100; objects_->CountPendingActions() || angles.empty(); t += 30) {
    RunAt(t);
    angles.push_back(card->GetAngle());
  }
  // At 60 the rest (40) is more than a step; after 90 it is less: snap.
  EXPECT_EQ(angles, (std::vector<double>{30, 60, 100}));
}

TEST_F(TimedActionTest, ExtremeAnglesAndStepsStayDefined) {
  // A final angle beyond every integer never comes within a step.
  ProbeObject* card = Add(0, 0);
  for (double final_angle : {1e300, -1e300}) {
    ASSERT_NE(board_->StartRotateTo(card, 30, final_angle, 0, nullptr), 0u);
    for (uint32_t t = 100; t < 250; t += 30) RunAt(t + uint32_t(final_angle > 0 ? 0 : 1000));
    EXPECT_EQ(objects_->CountPendingActions(), 1u);
    board_->CancelObjectActions(card->GetID());
    RunAt(5000 + uint32_t(final_angle > 0 ? 0 : 1000));
  }
  // A flip step past the 32-bit range still ends the flip.
  AnimatedImage front{{0}};
  Picture* picture = board_->NewPicture(&front.desc);
  EngineEvent done = Done();
  ASSERT_NE(board_->StartFlip(picture, INT32_MAX, 180, &front.desc, 0, &done), 0u);
  RunAt(8000);
  RunAt(8030);
  EXPECT_EQ(board_->Codes(), std::vector<uint32_t>{done.code});
}

TEST_F(TimedActionTest, WaitEndsOnTheFirstRunAtLeastItsDurationAfterTheFirstStep) {
  EngineEvent done = Done();
  ASSERT_NE(board_->StartWait(500, &done), 0u);
  RunAt(1000);
  RunAt(1499);
  EXPECT_TRUE(board_->events.empty());
  RunAt(1520);
  EXPECT_EQ(board_->Codes(), std::vector<uint32_t>{done.code});
}

TEST_F(TimedActionTest, TimerCountsOnTheEngineClock) {
  // A core whose engine clock runs on the test clock.
  clock_.SetTick(0);
  GameCore core;
  auto* objects = new ObjectModule;
  ASSERT_EQ(core.LoadModule(objects, 1, 0), QUILLMOSS_RETURN_OK);
  objects->SetObjectFactory(std::make_unique<GameObjectFactory>());
  auto* probe = new ServiceProbe;
  objects->AddObject(probe, nullptr);
  clock_.Advance(5000);
  EngineEvent done{probe->GetID(), COMMAND_BASE + 1, 0, 0};
  const uint32_t started = core.GetTime();
  ASSERT_NE(probe->StartTimer(200, &done), 0u);
  core.RunModule(objects, 20);
  // A sleeping engine is due back just past the timer's end, however long it ran.
  for (uint32_t elapsed : {0u, 50u, 150u, 199u, 200u})
    EXPECT_EQ(objects->IdleFor(started + elapsed), 201u - elapsed) << "at " << elapsed << " ms of 200";
  clock_.Advance(200);
  core.RunModule(objects, 40);  // the module's own run times do not matter
  EXPECT_TRUE(probe->events.empty());
  clock_.Advance(1);
  core.RunModule(objects, 60);
  EXPECT_EQ(probe->Codes(), std::vector<uint32_t>{done.code});
}

TEST_F(TimedActionTest, RepeatedEventCatchesUpAndStopsAtItsCount) {
  ProbeObject* target = Add(0, 0);
  EngineEvent tick{target->GetID(), COMMAND_BASE + 7, 3, 4};
  ASSERT_NE(board_->StartRepeatEvent(100, 4, &tick), 0u);
  RunAt(1000);  // elapsed 0
  EXPECT_TRUE(target->events.empty());
  RunAt(1100);
  EXPECT_EQ(target->events.size(), 1u);
  RunAt(1350);  // late: elapsed 350 owes two more
  EXPECT_EQ(target->events.size(), 3u);
  EXPECT_EQ(objects_->CountPendingActions(), 1u);
  RunAt(1450);
  EXPECT_EQ(target->events.size(), 4u);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  EXPECT_EQ(target->events.back().param1, 3u);
  EXPECT_EQ(target->events.back().param2, 4u);
}

TEST_F(TimedActionTest, RepeatedEventWithoutCountRunsUntilItsReceiverGoes) {
  ProbeObject* target = Add(0, 0);
  EngineEvent tick{target->GetID(), COMMAND_BASE + 7, 0, 0};
  ASSERT_NE(board_->StartRepeatEvent(100, 0, &tick), 0u);
  for (uint32_t t = 1000; t <= 2000; t += 100) RunAt(t);
  EXPECT_EQ(target->events.size(), 10u);
  board_->DestroyObject(target, 0);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  RunAt(2100);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
}

// Frame delays 10, 20, 30, 40 ms: a loop lasts 100 ms.
class FrameAnimationTest : public TimedActionTest {
 protected:
  void SetUp() override {
    TimedActionTest::SetUp();
    picture_ = board_->NewPicture(&image_.desc);
    ASSERT_NE(picture_, nullptr);
  }
  // The frame after each run every `step` ms until the action ends or `limit`.
  std::vector<int32_t> Frames(uint32_t step, uint32_t limit) {
    std::vector<int32_t> out;
    uint32_t from = last_run_ + step;
    for (uint32_t t = from; t <= from + limit; t += step) {
      RunAt(t);
      out.push_back(picture_->GetFrameIndex());
      if (objects_->CountPendingActions() == 0) break;
    }
    return out;
  }
  AnimatedImage image_{{10, 20, 30, 40}};
  Picture* picture_ = nullptr;
};

TEST_F(FrameAnimationTest, TwoLoopsEndOnTheFrameBeforeTheStartFrame) {
  EngineEvent done = Done();
  ASSERT_NE(board_->StartFrameAnimation(picture_, 0, 2, 1, 0, &done), 0u);
  // Starting at frame 1: frame 1 for 20 ms, 2 for 30, 3 for 40, 0 for 10;
  // steps every 30 ms see elapsed 0, 30, ... and the end at 200.
  std::vector<int32_t> frames = Frames(30, 1000);
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 0, 2, 3, 3, 0}));
  EXPECT_EQ(board_->Codes(), std::vector<uint32_t>{done.code});
}

TEST_F(FrameAnimationTest, LoopsUntilCancelled) {
  uint32_t id = board_->StartFrameAnimation(picture_, 0, -1, 0, 0, nullptr);
  ASSERT_NE(id, 0u);
  std::vector<int32_t> frames = Frames(50, 1000);
  EXPECT_EQ(frames.size(), 21u);
  EXPECT_EQ(objects_->CountPendingActions(), 1u);
  board_->CancelAction(id);
  RunAt(3000);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
}

// Between two frames a step changes nothing: a sleeping engine is due back
// where the shown frame's delay ends (never before the interval), and the
// frames come as they would.
TEST_F(FrameAnimationTest, ASleepingEngineIsDueBackWhereTheNextFrameStarts) {
  ASSERT_NE(board_->StartFrameAnimation(picture_, 0, -1, 0, 0, nullptr), 0u);
  std::vector<uint32_t> at;
  std::vector<int32_t> frames;
  for (uint32_t t = 1000; t < 1220;) {
    RunAt(t);
    at.push_back(t - 1000);
    frames.push_back(picture_->GetFrameIndex());
    const uint32_t wait = objects_->IdleFor(t);
    ASSERT_GT(wait, 0u);
    ASSERT_NE(wait, EngineModule::kNoDeadline);
    t += wait;
  }
  // Frame 3 shows from 60 to 100 ms of each loop: no step between.
  EXPECT_EQ(at, (std::vector<uint32_t>{0, 30, 60, 100, 130, 160, 200}));
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 2, 3, 0, 2, 3, 0}));
  // One loop (100 ms) ends where its last frame does; a picture of one frame never changes.
  AnimatedImage still{{50}};
  Picture* one = board_->NewPicture(&still.desc);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(board_->StartFrameAnimation(one, 0, -1, 0, 0, nullptr), 0u);
  RunAt(1300);
  EXPECT_EQ(objects_->IdleFor(1300), 30u) << "the loop's step at 300 ms shows frame 0 until 310: the interval holds";
  RunAt(1360);
  EXPECT_EQ(objects_->IdleFor(1360), 40u) << "frame 3 until 400 ms; the still picture waits for nothing";
}

TEST_F(FrameAnimationTest, OtherModes) {
  // Mode 1: advance two frames from the current one (0 -> 2: 30 ms) and stay.
  ASSERT_NE(board_->StartFrameAnimation(picture_, 1, 2, 0, 0, nullptr), 0u);
  EXPECT_EQ(Frames(15, 1000).back(), 2);
  // Mode 3 sets a frame at once; 70000 keeps only its low 16 bits.
  ASSERT_NE(board_->StartFrameAnimation(picture_, 3, 70000, 0, 500, nullptr), 0u);
  EXPECT_EQ(Frames(15, 100), (std::vector<int32_t>{(70000 - 65536) % 4}));
  // Mode 4: three single steps at the given interval.
  picture_->SetFrame(0);
  ASSERT_NE(board_->StartFrameAnimation(picture_, 4, 3, 0, 100, nullptr), 0u);
  EXPECT_EQ(Frames(100, 1000), (std::vector<int32_t>{1, 2, 3}));
  // An image without frames ends the animation at once.
  ImageDesc none;
  picture_->SetImageDesc(&none, 0);
  ASSERT_NE(board_->StartFrameAnimation(picture_, 0, -1, 0, 0, nullptr), 0u);
  EXPECT_EQ(Frames(15, 1000).size(), 1u);
}

TEST_F(FrameAnimationTest, AdvancingPastTheLastFrameNumberWraps) {
  picture_->SetFrame(3);
  EXPECT_NE(board_->StartFrameAnimation(picture_, 1, INT32_MAX, 0, 0, nullptr), 0u);
  EXPECT_FALSE(Frames(15, 200).empty());
}

TEST_F(TimedActionTest, ResizeStepsAndUndoesForeignResizes) {
  ProbeObject* card = Add(0, 0, 10, 10);
  ASSERT_NE(board_->StartResizeTo(card, 10, 10, 30, 5, 8, 2, nullptr), 0u);
  RunAt(100);
  EXPECT_EQ(card->GetWidth(), 18);
  EXPECT_EQ(card->GetHeight(), 8);
  card->SetSize(50, 50);
  RunAt(130);
  EXPECT_EQ(card->GetWidth(), 18);  // put back, no step
  RunAt(160);
  RunAt(190);
  EXPECT_EQ(card->GetWidth(), 30);
  EXPECT_EQ(card->GetHeight(), 5);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
}

TEST_F(TimedActionTest, FlipSqueezesTheWidthAndExchangesFacesHalfWay) {
  AnimatedImage front{{0}}, back{{0}};
  Picture* card = board_->NewPicture(&front.desc);
  ASSERT_NE(card, nullptr);
  EngineEvent done = Done();
  ASSERT_NE(board_->StartFlip(card, 60, 180, &back.desc, 0, &done), 0u);
  std::vector<double> widths;
  std::vector<const ImageData*> faces;
  for (uint32_t t = 100; board_->events.empty() && t < 1000; t += 30) {
    RunAt(t);
    widths.push_back(card->GetWidth());
    ImageDesc shown;
    faces.push_back(card->GetFrameInfo(&shown)->image);
  }
  // Angles 0, 60, 120 (the increment to 180 ends it): |cos| of 1, 0.5, 0.5
  // times the width of 10; past 90 the other face shows.
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_NEAR(widths[0], 10, 1e-4);
  EXPECT_NEAR(widths[1], 5, 1e-4);
  EXPECT_NEAR(widths[2], 5, 1e-4);
  EXPECT_EQ(faces, (std::vector<const ImageData*>{&front.data, &front.data, &back.data}));
}

TEST_F(TimedActionTest, ShowHideDestroyAndCallback) {
  ProbeObject* card = Add(0, 0);
  ASSERT_NE(board_->StartShowHide(card, 0, nullptr), 0u);
  RunAt(100);
  EXPECT_EQ(card->IsShown(), 0u);

  struct Data {
    int a, b;
  } data{3, 4};
  static std::vector<int> seen;
  seen.clear();
  ASSERT_NE(board_->StartCallback([](void* d) { seen = {static_cast<Data*>(d)->a, static_cast<Data*>(d)->b}; },
                                  &data, sizeof data),
            0u);
  data.a = 99;  // copied at the start
  RunAt(200);
  EXPECT_EQ(seen, (std::vector<int>{3, 4}));

  uint32_t before = objects_->GetObjectCount();
  ASSERT_NE(board_->StartDestroy(card, nullptr), 0u);
  RunAt(300);  // posts the removal
  RunAt(400);
  EXPECT_EQ(objects_->GetObjectCount(), before - 1);
}

TEST_F(TimedActionTest, SoundStepWithoutTheSoundModuleDoesNothingAndEnds) {
  ASSERT_EQ(core_.FindModule(kMusicModuleId), nullptr);
  EngineEvent notify = Done();
  ASSERT_NE(board_->StartPlaySound("deal", 1, &notify), 0u);
  RunAt(100);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  EXPECT_TRUE(board_->events.empty());  // the event was the player's, not a completion
  EXPECT_EQ(board_->PlaySound("deal", 1, nullptr), 0u);
  board_->StopAllSounds();
  board_->SetMute(1);
}

TEST_F(TimedActionTest, GroupStagesRunOneAfterTheOther) {
  ProbeObject* card = Add(0, 0);
  EngineEvent a = Done(COMMAND_BASE + 1), b = Done(COMMAND_BASE + 2), c = Done(COMMAND_BASE + 3);
  board_->BeginGroup();
  board_->StartWait(100, &a);
  board_->StartWait(200, &b);
  board_->NextGroup();
  card->SetAlpha(0.0);
  board_->StartFade(card, 1.0, 1.0, 0, &c);
  board_->EndGroup();
  RunAt(1000);
  EXPECT_EQ(card->GetAlpha(), 0.0);  // waiting for the first stage
  RunAt(1100);
  EXPECT_EQ(board_->Codes(), std::vector<uint32_t>{a.code});
  EXPECT_EQ(card->GetAlpha(), 0.0);
  RunAt(1200);  // b ends, the second stage is activated and steps in the next run
  EXPECT_EQ(board_->Codes(), (std::vector<uint32_t>{a.code, b.code}));
  RunAt(1230);
  EXPECT_EQ(card->GetAlpha(), 1.0);
  RunAt(1260);
  EXPECT_EQ(board_->Codes(), (std::vector<uint32_t>{a.code, b.code, c.code}));
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  EXPECT_EQ(objects_->Actions().OpenGroup(), nullptr);
  EXPECT_EQ(objects_->GroupPool().GetFree(), objects_->GroupPool().GetTotal());
}

TEST_F(TimedActionTest, NestedGroupFinishesBeforeTheOuterNextStage) {
  EngineEvent a = Done(COMMAND_BASE + 1), b = Done(COMMAND_BASE + 2), c = Done(COMMAND_BASE + 3);
  board_->BeginGroup();
  board_->StartWait(100, &a);
  board_->BeginGroup();
  board_->StartWait(300, &b);
  board_->EndGroup();
  board_->NextGroup();
  board_->StartWait(0, &c);
  board_->EndGroup();
  RunAt(1000);
  RunAt(1100);
  RunAt(1200);
  EXPECT_EQ(board_->Codes(), std::vector<uint32_t>{a.code});
  RunAt(1300);
  // The next stage's action lies further down the list: it steps in the same run.
  EXPECT_EQ(board_->Codes(), (std::vector<uint32_t>{a.code, b.code, c.code}));
  EXPECT_EQ(objects_->GroupPool().GetFree(), objects_->GroupPool().GetTotal());
}

TEST_F(TimedActionTest, CancellingAGroupCancelsEveryStage) {
  EngineEvent a = Done(COMMAND_BASE + 1), b = Done(COMMAND_BASE + 2), c = Done(COMMAND_BASE + 3);
  ActionGroupId group = board_->BeginGroup();
  board_->StartWait(100, &a);
  board_->StartWait(200, &b);
  board_->NextGroup();
  board_->StartWait(100, &c);
  board_->EndGroup();
  RunAt(1000);
  EXPECT_EQ(objects_->CountPendingActions(), 3u);
  board_->CancelGroup(group);
  RunAt(1020);
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  RunAt(1040);
  EXPECT_TRUE(board_->events.empty());        // no completion
  EXPECT_EQ(board_->completions.size(), 3u);  // but every second handler
  EXPECT_EQ(objects_->GroupPool().GetFree(), objects_->GroupPool().GetTotal());
  // The group is gone: cancelling it again is ignored.
  board_->CancelGroup(group);
  RunAt(1060);
}

TEST_F(TimedActionTest, AFinishedGroupsIdCancelsNothingOfTheGroupInItsBlock) {
  EngineEvent a = Done(COMMAND_BASE + 1), b = Done(COMMAND_BASE + 2);
  ActionGroupId old = board_->BeginGroup();
  board_->StartWait(0, &a);
  board_->EndGroup();
  RunAt(1000);
  ASSERT_EQ(board_->Codes(), std::vector<uint32_t>{a.code});
  ActionGroupId fresh = board_->BeginGroup();  // the finished group's block again
  board_->StartWait(100, &b);
  board_->EndGroup();
  EXPECT_NE(fresh, old);
  board_->CancelGroup(old);
  RunAt(1020);
  RunAt(1200);
  EXPECT_EQ(board_->Codes(), (std::vector<uint32_t>{a.code, b.code}));
  EXPECT_EQ(board_->completions.size(), 2u);
}

TEST_F(TimedActionTest, NextGroupRightAfterBeginGroupReplacesTheEmptyStage) {
  EngineEvent a = Done();
  ActionGroupId first = board_->BeginGroup();
  ActionGroupId second = board_->NextGroup();
  board_->StartWait(0, &a);
  RunAt(1000);
  // Not waiting behind an empty stage: the action ran at once.
  EXPECT_EQ(board_->Codes(), std::vector<uint32_t>{a.code});
  ASSERT_NE(objects_->Actions().OpenGroup(), nullptr);
  // Both ids name the one stage left.
  EXPECT_EQ(objects_->Actions().FindGroup(first), objects_->Actions().OpenGroup());
  EXPECT_EQ(objects_->Actions().FindGroup(second), objects_->Actions().OpenGroup());
  board_->EndGroup();
  RunAt(1020);
  EXPECT_EQ(objects_->Actions().OpenGroup(), nullptr);
  EXPECT_EQ(objects_->GroupPool().GetFree(), objects_->GroupPool().GetTotal());
}

TEST_F(TimedActionTest, AnOpenStageThatRanOutStillTakesActions) {
  // The group stays open across runs while its only action ends.
  EngineEvent a = Done(COMMAND_BASE + 1), b = Done(COMMAND_BASE + 2);
  board_->BeginGroup();
  board_->StartWait(0, &a);
  RunAt(1000);
  EXPECT_EQ(board_->Codes(), std::vector<uint32_t>{a.code});
  board_->StartWait(0, &b);
  board_->EndGroup();
  RunAt(1020);
  EXPECT_EQ(board_->Codes(), (std::vector<uint32_t>{a.code, b.code}));
  EXPECT_EQ(objects_->Actions().OpenGroup(), nullptr);
  EXPECT_EQ(objects_->GroupPool().GetFree(), objects_->GroupPool().GetTotal());
}

TEST_F(TimedActionTest, GroupMessagesWithoutAnOpenGroupGoToTheErrorSink) {
  size_t before = core_.GetPendingCount();
  board_->EndGroup();
  board_->NextGroup();
  RunAt(1000);
  // Nobody has id 1010: both reports stay in the core's pending list.
  EXPECT_EQ(core_.GetPendingCount(), before + 2);
  EXPECT_EQ(objects_->GroupPool().GetFree(), objects_->GroupPool().GetTotal());
}

TEST_F(TimedActionTest, CancelledActionGetsOnlyTheSecondHandler) {
  EngineEvent a = Done();
  uint32_t id = board_->StartWait(1000, &a);
  RunAt(1000);
  board_->CancelAction(id);
  RunAt(1020);
  EXPECT_TRUE(board_->events.empty());
  ASSERT_EQ(board_->completions.size(), 1u);
  EXPECT_EQ(board_->completions[0].code, a.code);
}

TEST_F(TimedActionTest, DestroyingATargetCancelsItsActionsFirst) {
  ProbeObject* card = Add(0, 0);
  ProbeObject* other = Add(0, 0);
  card->SetAlpha(0.0);
  EngineEvent done = Done();
  board_->StartFade(card, 0.01, 1.0, 0, &done);
  board_->StartMoveTo(card, 500, 500, 1, 0, 0, nullptr);
  board_->StartBlink(other, 0.1, 0, 0, 1, 0, nullptr);
  RunAt(1000);
  ASSERT_EQ(objects_->CountPendingActions(), 3u);
  board_->DestroyObject(card, 0);  // at once
  EXPECT_EQ(objects_->CountPendingActions(), 1u);
  RunAt(1030);  // ASan would catch a step on the deleted card
  EXPECT_TRUE(board_->events.empty());
  EXPECT_EQ(board_->completions.size(), 1u);
  EXPECT_EQ(objects_->CountPendingActions(), 1u);
}

TEST_F(TimedActionTest, ObjectDestroyingItselfFromItsHandlerIsDeferred) {
  auto* self = Make<ServiceProbe>();
  uint32_t id = self->GetID();
  self->on_event = [](ServiceProbe* me, const EngineEvent*) { me->DestroyObject(me, 1); };
  EngineEvent poke{id, COMMAND_BASE + 5, 0, 0};
  board_->SendEvent(&poke);
  EXPECT_EQ(self->IsShown(), 0u);  // hidden at once
  ASSERT_EQ(objects_->FindObjectById(id), self);
  RunAt(1000);  // the destroy action posts the removal
  RunAt(1030);
  EXPECT_EQ(objects_->FindObjectById(id), nullptr);
}

TEST_F(TimedActionTest, ReleasingTheModuleDropsItsActions) {
  ProbeObject* card = Add(0, 0);
  board_->StartBlink(card, 0.1, 0, 0, 1, 0, nullptr);
  RunAt(1000);
  EXPECT_EQ(objects_->CountPendingActions(), 1u);
  objects_->Release();
  EXPECT_EQ(objects_->CountPendingActions(), 0u);
  EXPECT_EQ(objects_->NewTimedAction(), nullptr);
}

}  // namespace

namespace {

TEST_F(TimedActionTest, AnActionStartedDuringARunStepsInTheNextRunAtElapsedZero) {
  EngineEvent first = Done(COMMAND_BASE + 1), second = Done(COMMAND_BASE + 2);
  board_->on_event = [&](ServiceProbe* me, const EngineEvent* e) {
    if (e->code == first.code) me->StartWait(0, &second);
  };
  board_->StartWait(0, &first);
  RunAt(1000);
  EXPECT_EQ(board_->Codes(), std::vector<uint32_t>{first.code});
  RunAt(1020);
  EXPECT_EQ(board_->Codes(), (std::vector<uint32_t>{first.code, second.code}));
}

}  // namespace
