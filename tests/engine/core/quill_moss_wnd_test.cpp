// The host window without a display: its messages sent straight to its
// procedure, a presenter that records, the engine's clock under the test.
#include "engine/core/modules/quill_moss_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "engine/core/input/input_module.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/paint/paint_module.h"
#include "engine/core/paint/window_presenter.h"
#include "engine/objects/engine_object.h"
#include "engine/objects/game_object.h"
#include "engine/objects/game_object_factory.h"
#include "platform/messages/message_queue.h"
#include "platform/input/window_input.h"
#include "tests/engine/core/engine_test_env.h"

namespace {

using plat::LPARAM;

LPARAM Point(int x, int y) { return LPARAM((uint32_t(y) & 0xFFFF) << 16 | (uint32_t(x) & 0xFFFF)); }

class RecordingPresenter : public WindowPresenter {
 public:
  explicit RecordingPresenter(int* presents) : presents_(presents) {}
  int GetDepth() override { return 32; }
  void RequestPaint(plat::HWND) override {}
  bool Present(plat::HWND, const uint32_t*, int, int, const Rect*, size_t count) override {
    *presents_ += count > 0 ? 1 : 0;
    return true;
  }

 private:
  int* presents_;
};

class Root : public GameObject {
 public:
  explicit Root(int* layouts) : layouts_(layouts) {}
  void OnLayout() override { ++*layouts_; }
  void ExtraHook(uintptr_t copy_data) override { copied = copy_data; }
  uintptr_t copied = 0;

 private:
  int* layouts_;
};

// Records how the engine was started and counts ticks.
class HostWindow : public CQuillMossWnd {
 public:
  std::vector<std::tuple<uint32_t, int, int>> loads;
  // Engine ticks that started while the engine slept.
  int idle_wakes = 0;
  void OnTick() override {
    if (GetCore().IsIdle()) ++idle_wakes;
    CQuillMossWnd::OnTick();
  }

 protected:
  int32_t LoadEngineModule(EngineModule* module, int enable, int guarded) override {
    loads.emplace_back(module->GetID(), enable, guarded);
    return CQuillMossWnd::LoadEngineModule(module, enable, guarded);
  }
};

class TickCounter : public EngineModule {
 public:
  explicit TickCounter(int* ticks) : ticks_(ticks) {}
  int Initial() override { return 1; }
  void Release() override {}
  int Run() override { return 1; }
  uint32_t GetID() const override { return 1200; }
  const char* GetName() const override { return "TickCounter"; }
  int32_t OnMessage(uint32_t, uintptr_t, uintptr_t) override { return 1; }
  int Tick(uint32_t) override { return ++*ticks_; }

 private:
  int* ticks_;
};

// A module that has work at each of its runs, every 100 ms, as the sound
// module while a sound plays; it notes the engine time of each run.
class CadenceProbe : public EngineModule {
 public:
  static constexpr uint32_t kInterval = 100;
  explicit CadenceProbe(std::vector<uint32_t>* runs) : runs_(runs) {}
  int Initial() override {
    SetInterval(kInterval);
    return 1;
  }
  void Release() override {}
  int Run() override {
    runs_->push_back(GetCore()->GetTime());
    return 1;
  }
  uint32_t IdleFor(uint32_t) const override { return kInterval; }
  uint32_t GetID() const override { return 1201; }
  const char* GetName() const override { return "CadenceProbe"; }
  int32_t OnMessage(uint32_t, uintptr_t, uintptr_t) override { return 1; }

 private:
  std::vector<uint32_t>* runs_;
};

std::vector<uint32_t> Gaps(const std::vector<uint32_t>& times) {
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  return gaps;
}

uint32_t Median(std::vector<uint32_t> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class HostWindowTest : public EngineTestEnv {
 protected:
  void TearDown() override {
    window_.reset();
    EngineTestEnv::TearDown();
  }

  HostWindow& Open(int width, int height) {
    window_ = std::make_unique<HostWindow>();
    EXPECT_TRUE(window_->Create("九鸦翎", 0, 0, plat::RECT{0, 0, width, height}, 0));
    window_->SetPresenter(std::make_unique<RecordingPresenter>(&presents_));
    window_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    return *window_;
  }

  HostWindow& Start(int width, int height) {
    HostWindow& w = Open(width, height);
    root_ = new Root(&layouts_);
    w.StartEngine(root_);
    return w;
  }

  ObjectModule* Objects() { return dynamic_cast<ObjectModule*>(window_->GetCore().FindModule(kObjectModuleId)); }
  PaintModule* Painter() { return dynamic_cast<PaintModule*>(window_->GetCore().FindModule(kPaintModuleId)); }
  InputModule* Input() { return dynamic_cast<InputModule*>(window_->GetCore().FindModule(kInputModuleId)); }
  plat::LRESULT Send(plat::UINT m, plat::WPARAM w, LPARAM l) { return plat::SendMessage(window_->handle(), m, w, l); }

  std::unique_ptr<HostWindow> window_;
  Root* root_ = nullptr;
  int layouts_ = 0;
  int presents_ = 0;
};

TEST_F(HostWindowTest, StartEngineLoadsTheFiveModulesInTickOrder) {
  HostWindow& w = Start(800, 600);
  using Load = std::tuple<uint32_t, int, int>;
  EXPECT_EQ(w.loads, (std::vector<Load>{Load{1001, 1, 1}, Load{1002, 1, 0}, Load{1003, 1, 1}, Load{1004, 1, 0},
                                        Load{1005, 1, 1}}));
  for (uint32_t id : {1001u, 1002u, 1003u, 1005u}) EXPECT_NE(w.GetCore().FindModule(id), nullptr) << id;
  ASSERT_NE(Objects(), nullptr);
  EXPECT_EQ(w.GetRootObject(), root_);
  EXPECT_NE(root_->GetID(), 0u) << "registered";
  EXPECT_EQ(layouts_, 1);
  EXPECT_EQ(Objects()->GetViewCentreX(), 400);
  EXPECT_EQ(Objects()->GetViewRect().right, 800);
  EXPECT_EQ(Painter()->GetScreenWidth(), 800);
  EXPECT_EQ(Input()->GetInterval(), InputModule::kRunInterval);
  EXPECT_GE(w.GetTimerId(), CQuillMossWnd::kFirstTimerId);
  // A second engine takes the next id of the one counter.
  HostWindow other;
  ASSERT_TRUE(other.Create("b", 0, 0, plat::RECT{0, 0, 10, 10}, 0));
  other.SetPresenter(std::make_unique<RecordingPresenter>(&presents_));
  other.StartEngine(nullptr);
  EXPECT_EQ(other.GetTimerId(), w.GetTimerId() + 1);
}

TEST_F(HostWindowTest, ResizeRules) {
  Start(800, 600);
  EXPECT_EQ(layouts_, 1);
  struct Case {
    int width, height;
    int layouts;  // after the message
    int32_t centre_x;
  } cases[] = {
      {0, 0, 1, 400},      // minimised
      {640, 0, 1, 400},    // one side 0
      {800, 600, 1, 400},  // the same size
      {801, 600, 2, 400},  // centre rounds toward zero
      {1024, 768, 3, 512},
  };
  for (const Case& c : cases) {
    Send(plat::WM_SIZE, c.width ? 0 : 1, Point(c.width, c.height));
    EXPECT_EQ(layouts_, c.layouts) << c.width << " x " << c.height;
    EXPECT_EQ(Objects()->GetViewCentreX(), c.centre_x);
  }
  EXPECT_EQ(window_->GetWidth(), 1024);
  EXPECT_EQ(window_->GetHeight(), 768);
  EXPECT_EQ(Painter()->GetScreenHeight(), 768);
}

TEST_F(HostWindowTest, SizeSeenBeforeTheStartIsTheEnginesSize) {
  HostWindow& w = Open(300, 200);
  Send(plat::WM_SIZE, 0, Point(640, 480));
  EXPECT_EQ(w.GetWidth(), 640);
  w.StartEngine(nullptr);
  EXPECT_EQ(Painter()->GetScreenWidth(), 640);
  EXPECT_EQ(Objects()->GetViewCentreY(), 240);
  EXPECT_EQ(w.GetRootObject(), nullptr);
}

TEST_F(HostWindowTest, CopiedDataReachesTheRootsHook) {
  Start(800, 600);
  int record = 0;
  Send(plat::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
  EXPECT_EQ(root_->copied, reinterpret_cast<uintptr_t>(&record));
}

TEST_F(HostWindowTest, InputMessagesReachTheInputModule) {
  Start(800, 600);
  InputModule* in = Input();
  ASSERT_NE(in, nullptr);
  Send(plat::WM_MOUSEMOVE, 0, Point(120, 90));
  InputSnapshot s;
  in->GetInputState(&s);
  EXPECT_EQ(s.pointer_x, 120);
  EXPECT_EQ(s.pointer_y, 90);
  Send(plat::WM_LBUTTONDOWN, 1, Point(-5, 90));  // captured: left of the window
  EXPECT_EQ(plat::GetCapture(), window_->handle());
  EXPECT_EQ(plat::GetFocus(), window_->handle());
  in->GetInputState(&s);
  EXPECT_EQ(s.pointer_x, -5);
  EXPECT_TRUE(s.input_flags & INPUT_LBUTTON_HELD);
  Send(plat::WM_LBUTTONUP, 0, Point(-5, 90));
  EXPECT_EQ(plat::GetCapture(), 0u);
  Send(plat::WM_RBUTTONDOWN, 2, Point(10, 10));
  EXPECT_EQ(plat::GetCapture(), window_->handle());
  Send(plat::WM_RBUTTONUP, 0, Point(10, 10));
  Send(plat::WM_KEYDOWN, 0x41, LPARAM(0x001E0001));
  in->GetInputState(&s);
  EXPECT_EQ(s.key_down, 0x41u);
  EXPECT_EQ(s.key_flags, 0x1Eu);
  EXPECT_EQ(s.repeat_count, 1u);
  Send(plat::WM_CHAR, 0xD6, 1);
  Send(plat::WM_CHAR, 0xD0, 1);
  in->GetInputState(&s);
  EXPECT_EQ(s.character & 0xFFFF, 0xD0D6u);
  Send(plat::WM_KILLFOCUS, 0, 0);
  in->GetInputState(&s);
  EXPECT_EQ(s.pointer_x, 0) << "state cleared";
  EXPECT_EQ(Send(plat::WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(Send(plat::WM_SETCURSOR, window_->handle(), 1), 0);
}

TEST_F(HostWindowTest, WithoutInputTheLeftPressStillTakesFocusAndCapture) {
  Open(800, 600);
  plat::SetFocus(0);
  Send(plat::WM_MOUSEMOVE, 0, Point(1, 1));
  Send(plat::WM_LBUTTONDOWN, 1, Point(1, 1));
  EXPECT_EQ(plat::GetFocus(), window_->handle());
  EXPECT_EQ(plat::GetCapture(), window_->handle());
  Send(plat::WM_LBUTTONUP, 0, Point(1, 1));
  EXPECT_EQ(plat::GetCapture(), 0u);
}

TEST_F(HostWindowTest, TicksFromTheTimerAndPaintPresents) {
  Start(64, 48);
  int ticks = 0;
  ASSERT_EQ(window_->GetCore().LoadModule(new TickCounter(&ticks), 1, 0), QUILLMOSS_RETURN_OK);
  window_->OnTick();
  EXPECT_EQ(ticks, 1);
  // The 5 ms engine timer drives the ticks inside a message loop.
  uint32_t start = plat::MessageTick();
  plat::RunModalLoop([&] { return ticks < 4 && plat::MessageTick() - start < 2000; });
  EXPECT_GE(ticks, 4);
  Send(plat::WM_PAINT, 0, 0);
  EXPECT_GE(presents_, 1);
}

// Ticks as the timer would, the engine clock moving `ms` before each, until
// the engine sleeps; false when it never does.
bool TickUntilIdle(HostWindow& w, plat::ManualClock& clock, uint32_t ms) {
  for (int i = 0; i < 100 && !w.GetCore().IsIdle(); ++i) {
    clock.Advance(ms);
    w.OnTick();
  }
  return w.GetCore().IsIdle();
}

int NeverDone(SceneObject*, uint8_t*, GameCore*, uint32_t) { return 0; }

TEST_F(HostWindowTest, WithNothingToDoTheEngineSleepsAndAnyMessageWakesItAtOnce) {
  Start(64, 48);
  ASSERT_TRUE(TickUntilIdle(*window_, clock_, 20));
  // Asleep until the input module's next look at the pointer.
  EXPECT_EQ(window_->GetTickPeriod(), Input()->RunsIn(window_->GetCore().GetTime()));
  EXPECT_LE(window_->GetTickPeriod(), InputModule::kRunInterval + 1);

  // A long idle, then a move: the fast tick is set by the message itself and
  // the pointer is where the message says before any tick runs.
  clock_.Advance(600000);
  Send(plat::WM_MOUSEMOVE, 0, Point(30, 20));
  EXPECT_FALSE(window_->GetCore().IsIdle());
  EXPECT_EQ(window_->GetTickPeriod(), CQuillMossWnd::kTickMs);
  InputSnapshot s;
  Input()->GetInputState(&s);
  EXPECT_EQ(s.pointer_x, 30);

  // Each way game code reaches the engine wakes it.
  struct Case {
    const char* what;
    std::function<void(CQuillMossWnd&)> poke;
  };
  const Case cases[] = {
      {"a posted module message",
       [](CQuillMossWnd& w) { w.GetCore().PostModuleMessage(kPaintModuleId, module_msg::kRender, 0, 0); }},
      {"a sent module message",
       [](CQuillMossWnd& w) { w.GetCore().SendModuleMessage(kPaintModuleId, module_msg::kPresent, 0, 0); }},
      {"a redraw", [](CQuillMossWnd& w) { dynamic_cast<ObjectModule*>(w.GetCore().FindModule(kObjectModuleId))->RedrawAll(); }},
      {"a message posted from the window's queue",
       [](CQuillMossWnd& w) { plat::SendMessage(w.handle(), plat::WM_NULL, 0, 0); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(TickUntilIdle(*window_, clock_, 300)) << c.what;
    c.poke(*window_);
    EXPECT_FALSE(window_->GetCore().IsIdle()) << c.what;
    EXPECT_EQ(window_->GetTickPeriod(), CQuillMossWnd::kTickMs) << c.what;
  }
}

TEST_F(HostWindowTest, WhileAButtonIsHeldTheEngineKeepsTheFastTick) {
  Start(64, 48);
  ASSERT_TRUE(TickUntilIdle(*window_, clock_, 300));
  Send(plat::WM_LBUTTONDOWN, 1, Point(10, 10));
  // A drag follows the pointer on every tick, with or without moves.
  EXPECT_FALSE(TickUntilIdle(*window_, clock_, 300));
  EXPECT_EQ(window_->GetTickPeriod(), CQuillMossWnd::kTickMs);
  Send(plat::WM_LBUTTONUP, 0, Point(10, 10));
  EXPECT_TRUE(TickUntilIdle(*window_, clock_, 300));
}

TEST_F(HostWindowTest, ASleepingEngineWakesWhenItsNextTimedActionIsDue) {
  Start(64, 48);
  ASSERT_TRUE(TickUntilIdle(*window_, clock_, 300));
  TimedAction* a = Objects()->NewTimedAction();
  ASSERT_NE(a, nullptr);
  a->interval = 50;
  a->step = &NeverDone;
  Objects()->Actions().Add(a);
  EXPECT_FALSE(window_->GetCore().IsIdle()) << "a new action wakes the engine";
  clock_.Advance(20);
  window_->OnTick();  // the action's first step
  EXPECT_TRUE(window_->GetCore().IsIdle());
  EXPECT_EQ(window_->GetTickPeriod(), 50u);
  clock_.Advance(40);
  window_->OnTick();
  EXPECT_EQ(window_->GetTickPeriod(), Objects()->GetInterval() + 1)
      << "due sooner than the objects' module runs again: woken when it does";
  clock_.Advance(7);
  window_->OnTick();
  EXPECT_EQ(window_->GetTickPeriod(), CQuillMossWnd::kTickMs) << "due within two ticks: the fast tick";
}

// Ticks as the timer does, each after the period the window last set, for
// `total` ms of the engine clock.
void RunAsTheTimer(HostWindow& w, plat::ManualClock& clock, uint32_t total, const std::function<void()>& each = {}) {
  for (uint32_t elapsed = 0; elapsed < total;) {
    const uint32_t period = w.GetTickPeriod();
    clock.Advance(period);
    elapsed += period;
    w.OnTick();
    if (each) each();
  }
}

TEST_F(HostWindowTest, ASleepingEngineWakesWhenAModuleIsDueAndItRuns) {
  Start(64, 48);
  std::vector<uint32_t> runs;
  ASSERT_EQ(window_->GetCore().LoadModule(new CadenceProbe(&runs), 1, 0), QUILLMOSS_RETURN_OK);
  ASSERT_TRUE(TickUntilIdle(*window_, clock_, 20));
  runs.clear();
  const int wakes = window_->idle_wakes;
  RunAsTheTimer(*window_, clock_, 1000);
  // Each wake finds the module due: it runs once its interval has passed.
  for (uint32_t gap : Gaps(runs)) EXPECT_EQ(gap, CadenceProbe::kInterval + 1);
  EXPECT_GE(runs.size(), 9u);
  EXPECT_EQ(int(runs.size()), window_->idle_wakes - wakes);
}

TEST_F(HostWindowTest, TheInputModulesWindowPollingRunsAtItsIntervalUntilThePointerRestsWithNothingHappening) {
  Start(64, 48);
  plat::SetWindowScreenRect(window_->handle(), plat::RECT{0, 0, 64, 48});
  plat::GetNullCursorBackend().SetCursorPosition(plat::POINT{10, 10});
  ASSERT_TRUE(TickUntilIdle(*window_, clock_, 20));
  std::vector<uint32_t> runs;
  const auto note_run = [&] {
    if (runs.empty() || runs.back() != Input()->GetLastTick()) runs.push_back(Input()->GetLastTick());
  };
  // Until the pointer rests (500 ms) the module runs at its interval while the engine sleeps.
  RunAsTheTimer(*window_, clock_, 300, note_run);
  ASSERT_GE(runs.size(), 2u);
  for (uint32_t gap : Gaps(runs)) EXPECT_LE(gap, InputModule::kRunInterval + 1);
  EXPECT_TRUE(window_->GetCore().IsIdle());
  ASSERT_EQ(Input()->IsPointerInWindow(), 1);
  // Resting, with nothing happening: it runs only when the engine wakes by itself.
  RunAsTheTimer(*window_, clock_, 500);
  runs.clear();
  RunAsTheTimer(*window_, clock_, 1000, note_run);
  ASSERT_GE(runs.size(), 2u);
  for (uint32_t gap : Gaps(runs)) EXPECT_GE(gap, CQuillMossWnd::kIdleTickMs);
  EXPECT_TRUE(window_->GetCore().IsIdle());
  // Something changes the scene (a module message; a change the objects'
  // module marks for drawing): the module looks again within its interval.
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { window_->GetCore().PostModuleMessage(kObjectModuleId, 0, 0, 0); },
           [&] { Objects()->RedrawAll(); }}) {
    RunAsTheTimer(*window_, clock_, 500);
    runs.clear();
    const uint32_t changed_at = window_->GetCore().GetTime();
    change();
    RunAsTheTimer(*window_, clock_, 300, note_run);
    ASSERT_FALSE(runs.empty());
    EXPECT_LE(runs.front() - changed_at, InputModule::kRunInterval + 1 + CQuillMossWnd::kTickMs);
  }
  // The pointer leaves the window: the window hears of it (as the display
  // tells it of the pointer crossing its edge), and the next run, at most its
  // interval later, sees it.
  plat::GetNullCursorBackend().SetCursorPosition(plat::POINT{500, 500});
  const uint32_t left_at = window_->GetCore().GetTime();
  Send(plat::WM_NULL, 0, 0);
  uint32_t seen_at = 0;
  RunAsTheTimer(*window_, clock_, 400, [&] {
    if (!seen_at && !Input()->IsPointerInWindow()) seen_at = window_->GetCore().GetTime();
  });
  ASSERT_NE(seen_at, 0u);
  EXPECT_LE(seen_at - left_at, InputModule::kRunInterval + 1 + CQuillMossWnd::kTickMs);
  EXPECT_TRUE(window_->GetCore().IsIdle());
  plat::ForgetWindowScreenRect(window_->handle());
}

// The same cadences on the real clock and the window's real timer: the input
// module alone and with a module of 100 ms, the engine asleep between their
// runs; a 30 ms animation alone; and all of them while another animation
// keeps the fast tick. The bounds leave room for a loaded machine.
TEST_F(HostWindowTest, CadencesOnTheRealClockIdleAndBusy) {
  clock_scope_.reset();
  Start(64, 48);
  std::vector<uint32_t> probe;
  auto* prober = new CadenceProbe(&probe);
  ASSERT_EQ(window_->GetCore().LoadModule(prober, 1, 0), QUILLMOSS_RETURN_OK);
  InputModule* input = Input();
  ASSERT_NE(input, nullptr);
  static std::vector<uint32_t>* step_times;
  auto add_action = [&](uint32_t interval, ActionStepFunction step) {
    TimedAction* a = Objects()->NewTimedAction();
    if (!a) return a;
    a->interval = interval;
    a->step = step;
    Objects()->Actions().Add(a);
    return a;
  };
  enum Phase { kInput, kModules, kAnimation, kBusy };
  for (Phase phase : {kInput, kModules, kAnimation, kBusy}) {
    SCOPED_TRACE(phase);
    if (phase == kInput)
      prober->Disable();
    else
      prober->Enable();
    std::vector<uint32_t> steps, input_runs;
    step_times = &steps;
    std::vector<TimedAction*> actions;
    if (phase == kBusy) actions.push_back(add_action(1, &NeverDone));
    if (phase == kAnimation || phase == kBusy)
      actions.push_back(add_action(30, [](SceneObject*, uint8_t*, GameCore* core, uint32_t) {
        step_times->push_back(core->GetTime());
        return 0;
      }));
    for (TimedAction* a : actions) ASSERT_NE(a, nullptr);
    probe.clear();
    const uint32_t start = plat::MessageTick();
    plat::RunModalLoop([&] {
      if (input_runs.empty() || input_runs.back() != input->GetLastTick()) input_runs.push_back(input->GetLastTick());
      return plat::MessageTick() - start < 1200;
    });
    if (phase != kAnimation) {
      const uint32_t input_gap = Median(Gaps(input_runs));
      EXPECT_GE(input_gap, InputModule::kRunInterval);
      EXPECT_LT(input_gap, 170u) << "not the 250 ms sleep";
    }
    if (phase == kModules || phase == kBusy) {
      const uint32_t probe_gap = Median(Gaps(probe));
      EXPECT_GE(probe_gap, CadenceProbe::kInterval);
      EXPECT_LT(probe_gap, 170u) << "not every other wake";
    }
    if (phase == kAnimation || phase == kBusy) {
      const uint32_t step_gap = Median(Gaps(steps));
      EXPECT_GE(step_gap, 30u);
      EXPECT_LT(step_gap, 60u);
    }
    for (TimedAction* a : actions) a->cancelled = 1;
  }
}

// Notes the engine clock's tick at which its timer's event came.
class TimerProbe : public EngineObject {
 public:
  explicit TimerProbe(plat::ManualClock* clock) : clock_(clock) {}
  int OnEvent(const EngineEvent* e) override {
    if (e->code == kCode && !fired_at) fired_at = clock_->TickCount();
    return EngineObject::OnEvent(e);
  }
  static constexpr uint32_t kCode = COMMAND_BASE + 7;
  uint32_t fired_at = 0;

 private:
  plat::ManualClock* clock_;
};

// Timers of several lengths, so that their ends fall at every phase of the
// engine's own sleeps (at most kIdleTickMs each): each sleep is cut short
// by what is left of the timer, however long it has run.
TEST_F(HostWindowTest, ASleepingEngineWakesInTimeForATimer) {
  Start(64, 48);
  clock_.SetTick(1000);
  auto* probe = new TimerProbe(&clock_);
  Objects()->AddObject(probe, nullptr);
  for (uint32_t duration : {1000u, 1100u, 1234u, 380u}) {
    SCOPED_TRACE(duration);
    probe->fired_at = 0;
    ASSERT_TRUE(TickUntilIdle(*window_, clock_, 20));
    const uint32_t started = clock_.TickCount();
    const EngineEvent done{probe->GetID(), TimerProbe::kCode, 0, 0};
    ASSERT_NE(probe->StartTimer(duration, &done), 0u);
    // Each tick one period after the last, as the window's timer brings them.
    uint32_t longest = 0;
    for (int i = 0; i < 400 && !probe->fired_at; ++i) {
      clock_.Advance(window_->GetTickPeriod());
      window_->OnTick();
      longest = std::max(longest, window_->GetTickPeriod());
    }
    ASSERT_NE(probe->fired_at, 0u) << "the timer never ended";
    EXPECT_GT(longest, 2 * CQuillMossWnd::kTickMs) << "the engine slept while the timer ran";
    EXPECT_GE(probe->fired_at - started, duration);
    // Late by no more than the modules' own run interval and a tick on each side of it.
    EXPECT_LE(probe->fired_at - started, duration + EngineModule::kDefaultInterval + 2 * CQuillMossWnd::kTickMs)
        << "woke late for the timer";
  }
}

TEST_F(HostWindowTest, DestroyUnloadsTheEngineAndStopsTheTimer) {
  Start(64, 48);
  plat::HWND hwnd = window_->handle();
  ASSERT_TRUE(window_->Destroy());
  EXPECT_EQ(window_->GetCore().FindModule(kObjectModuleId), nullptr);
  EXPECT_EQ(window_->GetRootObject(), nullptr);
  EXPECT_FALSE(plat::KillTimer(hwnd, window_->GetTimerId()));
  plat::RECT r;
  EXPECT_FALSE(plat::GetWindowRect(hwnd, &r));
}

}  // namespace
