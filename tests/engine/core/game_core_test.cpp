/*
 * Drives GameCore with fake modules that write each call into an event list, so a test can compare
 * the exact order of a tick. The fixture puts the clock and folder in place, builds the core, and
 * Tick moves time on before running the modules. Posted messages wait for a tick and sent ones act
 * at once, and much of what is checked here follows from that difference. The last tests cover the
 * message ring, the timer and MakeRect without the fixture.
 */
#include "process_scopes.h"
#include "engine/core/modules/game_core.h"

#include <optional>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/core/util/engine_log.h"
#include "engine/core/util/make_rect.h"
#include "tests/engine/core/engine_test_env.h"

namespace {

// Points at the running fixture's event list, and is null outside GameCoreTest.
std::vector<std::string>* g_events = nullptr;
// Counts FakeModule destructors, which shows when the core has freed a module it was given.
int g_deleted = 0;
// Lets an error box handler that captures nothing reach the core under test.
GameCore* g_core = nullptr;

void Record(const std::string& e) {
  if (g_events) g_events->push_back(e);
}

// Records its runs and messages; what it does in a run can be set per test.
class FakeModule : public EngineModule {
 public:
  // An initial value of 0 makes Initial report failure. Interval 0 still needs the clock to move
  // between two runs, because the interval must be exceeded.
  FakeModule(uint32_t id, std::string name, int initial = 1) : id_(id), name_(std::move(name)), initial_(initial) {
    SetInterval(0);
  }
  ~FakeModule() override { ++g_deleted; }

  int Initial() override {
    Record("init:" + name_);
    return initial_;
  }
  void Release() override { Record("release:" + name_); }
  // The run is recorded before the ring is drained, so "run:X" comes ahead of its "msg:X" entries.
  // on_run comes last and may throw or post.
  int Run() override {
    Record("run:" + name_);
    DrainMessages();
    if (on_run) on_run(*this);
    return 1;
  }
  uint32_t GetID() const override { return id_; }
  const char* GetName() const override { return name_.c_str(); }
  // The answer decides what SendModuleMessage returns: QUILLMOSS_RETURN_OK counts as handled,
  // another value such as 1 does not.
  int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t) override {
    Record("msg:" + name_ + ":" + std::to_string(message) + ":" + std::to_string(wparam));
    return answer;
  }
  uint32_t GetMaxQueue() const override { return max_queue; }
  void SkipInitial() { SetFlag(kFlagSkipInitial, true); }

  std::function<void(FakeModule&)> on_run;
  int32_t answer = QUILLMOSS_RETURN_OK;
  uint32_t max_queue = kDefaultMaxQueue;

 private:
  uint32_t id_;
  std::string name_;
  int initial_;
};

class GameCoreTest : public EngineTestEnv {
 protected:
  // The base class goes first because the core takes its starting time from the clock when it is
  // built.
  void SetUp() override {
    EngineTestEnv::SetUp();
    g_events = &events_;
    g_deleted = 0;
    core_ = std::make_unique<GameCore>();
    g_core = core_.get();
  }
  // The core goes first, while the event list and the test clock are still there for any module it
  // takes down with it.
  void TearDown() override {
    core_.reset();
    g_core = nullptr;
    g_events = nullptr;
    EngineTestEnv::TearDown();
  }

  // The core owns the module after this, so the returned pointer is good only until the module is
  // unloaded. Guarding is off by default, which lets an exception reach the test.
  FakeModule* Load(uint32_t id, const std::string& name, int guarded = 0) {
    auto* m = new FakeModule(id, name);
    EXPECT_EQ(core_->LoadModule(m, 1, guarded), QUILLMOSS_RETURN_OK);
    return m;
  }
  // One tick, 20 ms after the last one, so interval-0 modules always run.
  std::vector<std::string> Tick() {
    // Drops what loading recorded, so the result holds this tick's events alone.
    events_.clear();
    clock_.Advance(20);
    core_->RunModules();
    return events_;
  }

  std::vector<std::string> events_;
  std::unique_ptr<GameCore> core_;
};

using Events = std::vector<std::string>;

// The ids are out of order on purpose: load order decides, not the id.
TEST_F(GameCoreTest, ModulesRunInLoadOrder) {
  Load(1003, "C");
  Load(1001, "A");
  Load(1002, "B");
  EXPECT_EQ(Tick(), (Events{"run:C", "run:A", "run:B"}));
  EXPECT_EQ(core_->FindModule(1001)->GetName(), std::string("A"));
  EXPECT_EQ(core_->FindModule(1099), nullptr);
}

TEST_F(GameCoreTest, IntervalMustBeExceeded) {
  FakeModule* m = Load(1001, "A");
  m->SetInterval(10);
  std::vector<uint32_t> ran;
  // With interval 10 and a last run at 0, tick 10 is exactly 10 later and does not count, so 15
  // runs. From 15, tick 25 is again exactly 10 later, and 26 is the first to exceed it.
  for (uint32_t now : {0u, 5u, 10u, 15u, 25u, 26u}) {
    clock_.SetTick(now);
    events_.clear();
    core_->RunModules();
    if (!events_.empty()) ran.push_back(now);
  }
  EXPECT_EQ(ran, (std::vector<uint32_t>{15, 26}));
  EXPECT_EQ(m->GetLastTick(), 26u);
}

TEST_F(GameCoreTest, PostDuringTickReachesLaterModulesNowAndEarlierNext) {
  Load(1001, "A");
  FakeModule* b = Load(1002, "B");
  Load(1003, "C");
  // A has already had its turn when B posts, so its message waits for the next tick. C is still to
  // come and collects its message in this one.
  b->on_run = [](FakeModule& self) {
    self.PostToModule(1001, 7, 1, 0);
    self.PostToModule(1003, 7, 2, 0);
    self.on_run = nullptr;
  };
  EXPECT_EQ(Tick(), (Events{"run:A", "run:B", "run:C", "msg:C:7:2"}));
  EXPECT_EQ(Tick(), (Events{"run:A", "msg:A:7:1", "run:B", "run:C"}));
}

TEST_F(GameCoreTest, CoreCommandsRunAtTheEndOfTheTick) {
  // The message carries the address of the id and a posted command reads it only at the end of the
  // tick, so the variable must outlive the lambda. Static storage ensures that.
  static uint32_t id_c = 1003;
  Load(1001, "A");
  FakeModule* b = Load(1002, "B");
  FakeModule* c = Load(1003, "C");
  b->on_run = [](FakeModule& self) {
    self.PostToModule(0, module_msg::kDisableModule, reinterpret_cast<uintptr_t>(&id_c), 0);
    self.on_run = nullptr;
  };
  // C still runs here because the posted command is carried out after the modules have had their
  // turn.
  EXPECT_EQ(Tick(), (Events{"run:A", "run:B", "run:C"}));
  EXPECT_FALSE(c->IsEnabled());
  EXPECT_EQ(c->Tick(1000), 0);
  EXPECT_EQ(Tick(), (Events{"run:A", "run:B"}));

  // Sent, the command acts at once; a disabled module still collects its posts.
  core_->PostModuleMessage(1003, 9, 0, 0);
  EXPECT_EQ(Tick(), (Events{"run:A", "run:B"}));
  // The post moved from the pending list to C's own ring although C did not run, and it is
  // delivered once C is enabled again.
  EXPECT_EQ(c->Ring().Size(), 1u);
  EXPECT_TRUE(core_->SendModuleMessage(0, module_msg::kEnableModule, reinterpret_cast<uintptr_t>(&id_c), 0));
  EXPECT_TRUE(c->IsEnabled());
  EXPECT_EQ(Tick(), (Events{"run:A", "run:B", "run:C", "msg:C:9:0"}));
}

TEST_F(GameCoreTest, CoreCommandsLoadAndUnload) {
  static uint32_t id_b = 1002;
  Load(1001, "A");
  auto* b = new FakeModule(1002, "B");
  // The first parameter is the module itself. With 0 as the second it is loaded disabled but fault
  // guarded, so B has no run entry in the tick below.
  EXPECT_TRUE(core_->SendModuleMessage(0, module_msg::kLoadModule, reinterpret_cast<uintptr_t>(b), 0));
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_TRUE(b->IsFaultGuarded());
  core_->PostModuleMessage(0, module_msg::kUnloadModule, reinterpret_cast<uintptr_t>(&id_b), 0);
  EXPECT_EQ(Tick(), (Events{"run:A", "release:B"}));
  EXPECT_EQ(core_->FindModule(1002), nullptr);
  EXPECT_EQ(g_deleted, 1);
  core_->RunCoreCommand(module_msg::kDisableModule, 0, 0);  // no id: nothing
}

// A refused module is deleted by the core, so the caller must not touch it after a failed load.
// The exception is a module already in the list, which stays loaded. The event list at the end
// shows that the duplicate "Second" was turned away before Initial, and that "Broken" got no
// Release after its Initial failed.
TEST_F(GameCoreTest, LoadAndUnloadStatus) {
  Load(1002, "ObjectModule");
  EXPECT_EQ(core_->LoadModule(new FakeModule(1002, "Second"), 1, 1), QUILLMOSS_RETURN_MODULE_CRASH);
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(core_->LoadModule(new FakeModule(1004, "Broken", 0), 1, 1), QUILLMOSS_RETURN_MODULE_INITIAL_FAILD);
  EXPECT_EQ(g_deleted, 2);
  EXPECT_EQ(core_->LoadModule(nullptr, 1, 1), QUILLMOSS_RETURN_MODULE_INITIAL_FAILD);
  // Initial would return 0 here, but the flag keeps the core from calling it, so the load
  // succeeds.
  auto* skip = new FakeModule(1005, "Skip", 0);
  skip->SkipInitial();
  EXPECT_EQ(core_->LoadModule(skip, 0, 0), QUILLMOSS_RETURN_OK);
  EXPECT_FALSE(skip->IsEnabled());
  EXPECT_FALSE(skip->IsFaultGuarded());
  // Loading a module that is already in the list must not free it.
  EXPECT_EQ(core_->LoadModule(skip, 1, 1), QUILLMOSS_RETURN_MODULE_CRASH);
  EXPECT_EQ(core_->FindModule(1005), skip);

  EXPECT_EQ(core_->UnloadModule(1099), QUILLMOSS_RETURN_MODULE_NOT_FOUND);
  EXPECT_EQ(core_->UnloadModule(1005), QUILLMOSS_RETURN_OK);
  // Second, Broken and now Skip.
  EXPECT_EQ(g_deleted, 3);

  auto prefix = [](const std::string& s) { return "2016/04/19     09:05:07      " + s; };
  // Four lines for five failed calls or fewer would look wrong at first: the null module leaves no
  // line, while Broken leaves two, the status and its name.
  EXPECT_EQ(GameLog(), (Events{prefix("GameCore::LoadModule---->QUILLMOSS_RETURN_MODULE_CRASH"),
                               prefix("GameCore::LoadModule---->QUILLMOSS_RETURN_MODULE_INITIAL_FAILD"),
                               prefix("ErrorModuleBroken"),
                               prefix("GameCore::LoadModule---->QUILLMOSS_RETURN_MODULE_CRASH")}));
  EXPECT_EQ(events_, (Events{"init:ObjectModule", "init:Broken", "release:Skip"}));
}

TEST_F(GameCoreTest, ErrorSinkGetsReportsWhenOneIsLoaded) {
  FakeModule* sink = Load(kErrorSinkId, "Sink");
  // Keeps the sink from running, so the report can only have arrived by a direct send and not
  // through its ring.
  sink->SetInterval(1000000);
  Load(1002, "B");
  events_.clear();
  EXPECT_EQ(core_->LoadModule(new FakeModule(1002, "B2"), 1, 1), QUILLMOSS_RETURN_MODULE_CRASH);
  ASSERT_EQ(events_.size(), 1u);
  // Compares just the start of the entry, leaving the parameter's value open.
  EXPECT_EQ(events_[0].rfind("msg:Sink:1003:", 0), 0u);
  EXPECT_TRUE(GameLog().empty());  // the sink handled it: no fallback
}

TEST_F(GameCoreTest, SendAnswersWhetherTheTargetHandledIt) {
  FakeModule* a = Load(1001, "A");
  EXPECT_TRUE(core_->SendModuleMessage(1001, 5, 0, 0));
  a->answer = 1;
  EXPECT_FALSE(core_->SendModuleMessage(1001, 5, 0, 0));
  // No sink is loaded, and an absent target gives the same false as an unhandled message.
  EXPECT_FALSE(core_->SendModuleMessage(kErrorSinkId, module_msg::kModuleFault, 0, 0));
}

TEST_F(GameCoreTest, MessagesForAbsentModulesAreDroppedAndLogged) {
  Load(1001, "A");
  core_->PostModuleMessage(kErrorSinkId, module_msg::kModuleFault, 0, 0);
  core_->PostModuleMessage(kErrorSinkId, module_msg::kModuleFault, 0, 0);
  core_->PostModuleMessage(1099, 1, 0, 0);
  // The result is the number of messages now pending, this one included: 3 + 1 = 4.
  EXPECT_EQ(core_->PostModuleMessage(1001, 2, 0, 0), 4u);
  EXPECT_EQ(Tick(), (Events{"run:A", "msg:A:2:0"}));
  EXPECT_EQ(core_->GetPendingCount(), 0u);
  // The drops are logged per target, so the two messages for 1010 share one line.
  EXPECT_EQ(GameLog(),
            (Events{"2016/04/19     09:05:07      GameCore::RunModules---->2 message(s) for absent module 1010 dropped",
                    "2016/04/19     09:05:07      GameCore::RunModules---->1 message(s) for absent module 1099 dropped"}));
}

TEST_F(GameCoreTest, ThrowingGuardedModuleIsSwitchedOffOnce) {
  Load(1001, "A");
  FakeModule* bad = Load(1003, "PaintModule", 1);
  Load(1005, "C");
  bad->on_run = [](FakeModule&) { throw std::runtime_error("boom"); };

  // The box's modal loop keeps the timer running: a tick inside it must work
  // on lists nobody else is walking.
  static int nested_runs = 0;
  nested_runs = 0;
  // Stands in for the modal box: time passes and the timer ticks while the box is open. The box is
  // shown only after the walk over the modules has ended, so this inner tick does run them.
  SetErrorBoxHandler([](const ErrorBoxRequest& box) {
    RecordBox(box);
    static_cast<plat::ManualClock&>(plat::GetClock()).Advance(20);
    g_core->RunModules();
    nested_runs = static_cast<int>(std::count(g_events->begin(), g_events->end(), "run:C"));
  });
  // The first three entries are the outer tick and the last two the one inside the box.
  // PaintModule is missing from the second part because it was switched off before the box opened.
  EXPECT_EQ(Tick(), (Events{"run:A", "run:PaintModule", "run:C", "run:A", "run:C"}));
  EXPECT_EQ(nested_runs, 2);
  EXPECT_FALSE(bad->IsEnabled());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "模块:<PaintModule>因故障关闭!");
  EXPECT_TRUE(boxes()[0].owned_by_main_window);
  EXPECT_TRUE(boxes()[0].caption.empty());

  EXPECT_EQ(Tick(), (Events{"run:A", "run:C"}));
  EXPECT_EQ(GameLog(), Events{"2016/04/19     09:05:07      模块:<PaintModule>因故障关闭!"});
  // Still one box: a disabled module is not run, so it cannot fail again.
  EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(GameCoreTest, UnguardedModuleExceptionLeavesTheCoreUsable) {
  FakeModule* bad = Load(1001, "A", 0);
  bad->on_run = [](FakeModule& self) {
    // Cleared before the throw, so that the next tick runs A normally.
    self.on_run = nullptr;
    throw std::runtime_error("boom");
  };
  clock_.Advance(20);
  EXPECT_THROW(core_->RunModules(), std::runtime_error);
  // The core marks itself as busy during a tick, and that mark must be undone when an exception
  // leaves RunModules. Otherwise this tick would be taken for a nested one and run nothing.
  EXPECT_EQ(Tick(), Events{"run:A"});
}

TEST_F(GameCoreTest, TickFromInsideATickDoesNothing) {
  FakeModule* a = Load(1001, "A");
  Load(1002, "B");
  // The inner call returns at once, so B runs a single time and in its usual place.
  a->on_run = [](FakeModule& self) { self.GetCore()->RunModules(); };
  EXPECT_EQ(Tick(), (Events{"run:A", "run:B"}));
}

TEST_F(GameCoreTest, ModuleMayUnloadItselfDuringATick) {
  static uint32_t id_a = 1001;
  FakeModule* a = Load(1001, "A");
  Load(1002, "B");
  // The unload is sent, so it acts while A's own Run is still on the stack. Release and deletion
  // wait until the tick is over, which keeps self valid for the rest of the call.
  a->on_run = [](FakeModule& self) {
    self.SendToModule(0, module_msg::kUnloadModule, reinterpret_cast<uintptr_t>(&id_a), 0);
    Record("after-unload");
  };
  EXPECT_EQ(Tick(), (Events{"run:A", "after-unload", "run:B", "release:A"}));
  EXPECT_EQ(core_->FindModule(1001), nullptr);
  EXPECT_EQ(Tick(), Events{"run:B"});
  EXPECT_EQ(g_deleted, 1);
}

TEST_F(GameCoreTest, RingOverflowIsReportedAndDropped) {
  FakeModule* sink = Load(kErrorSinkId, "Sink");
  sink->SetInterval(1000000);
  FakeModule* input = Load(1005, "Input");
  input->max_queue = 1024;
  // A disabled module does not drain its ring, so the messages pile up.
  input->Disable();
  // One more than the limit. The ring is measured before the pending messages are taken in, so
  // this tick sees 0 and accepts the 1025 messages; the next one finds 1025 and reports the
  // overflow.
  for (int i = 0; i < 1025; ++i) core_->PostModuleMessage(1005, 1, 0, 0);
  Tick();
  EXPECT_EQ(input->Ring().Size(), 1025u);
  core_->PostModuleMessage(1005, 2, 0, 0);
  // Both numbers are 1005 by coincidence: the first is the report's message number, the second the
  // id of the module that overflowed.
  EXPECT_EQ(Tick(), Events{"msg:Sink:1005:1005"});
  EXPECT_EQ(input->Ring().Size(), 1u);  // only the one posted after the overflow
}

TEST_F(GameCoreTest, StartSetsDefaultsAndWritesTheRunLog) {
  core_->Start(77);
  EXPECT_EQ(core_->GetWindow(), 77u);
  // Id 1234 was not set: an unknown number reads as -1 and an unknown string as null.
  std::pair<int, int> ints[] = {{3, 22},  {4, 16},     {5, 14},         {6, 12},  {7, 40},        {8, 0xFFFFFF},
                                {9, 32768}, {10, 0},   {11, 0xFF0080},  {16, 0},  {17, 19840388}, {1234, -1}};
  for (auto [id, value] : ints) EXPECT_EQ(core_->GetIntParam(id), value) << id;
  EXPECT_STREQ(core_->GetStringParam(22), "ScrollBar_VertBack");
  EXPECT_STREQ(core_->GetStringParam(26), "ScrollBar_VertDownBtn");
  EXPECT_STREQ(core_->GetStringParam(31), "ScrollBar_HorzRightBtn");
  EXPECT_EQ(core_->GetStringParam(1234), nullptr);
  core_->SetIntParam(5, 20);
  EXPECT_EQ(core_->GetIntParam(5), 20);
  core_->SetStringParam(22, "Other");
  EXPECT_STREQ(core_->GetStringParam(22), "Other");

  EXPECT_EQ(Lines("GameRun.log"), (Events{"2016/04/19     09:05:07     GameCore Start",
                                          "2016/04/19     09:05:07     QuillMossVesion:1.000000",
                                          "2016/04/19     09:05:07     QuillMossLastBulid:<Dec 23 2014>,<17:26:25>"}));
}

TEST_F(GameCoreTest, CoreLockIsRecursiveAndExcludesOtherThreads) {
  // The depth is 2 after this pair. The first Unlock below brings it to 1, which must still keep
  // the other thread out, and only the second frees the lock.
  core_->Lock();
  core_->Lock();
  core_->RunModules();  // a tick inside a held lock is fine on the same thread
  // An unlock from a thread that holds nothing changes nothing.
  std::thread([&] { core_->Unlock(); }).join();
  std::mutex m;
  std::condition_variable cv;
  bool entered = false;
  std::thread other([&] {
    core_->Lock();
    {
      // The flag has its own mutex, since the main thread reads it while the core lock is in
      // dispute.
      std::lock_guard<std::mutex> g(m);
      entered = true;
    }
    cv.notify_all();
    core_->Unlock();
  });
  // The other thread is given ample time to get in; a working lock keeps it
  // out however long this waits, so the wait only bounds the test's length.
  core_->Unlock();
  {
    std::unique_lock<std::mutex> g(m);
    EXPECT_FALSE(cv.wait_for(g, std::chrono::milliseconds(300), [&] { return entered; }));
  }
  // Must come before the join, as the other thread cannot finish until it gets the lock.
  core_->Unlock();
  other.join();
  EXPECT_TRUE(entered);
}

TEST(ModuleMessageRing, GrowsBeforeItFills) {
  ModuleMessageRing ring;
  // Fifteen messages fit in the 16 slots; the sixteenth push doubles the ring instead of filling
  // it, and the order is kept across the move.
  for (uint32_t i = 0; i < 15; ++i) ring.Push(1, i, i, 0);
  EXPECT_EQ(ring.Capacity(), 16u);
  ring.Push(1, 15, 15, 0);
  EXPECT_EQ(ring.Capacity(), 32u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ring.Pop().message, i);
  EXPECT_EQ(ring.Size(), 0u);
  EXPECT_EQ(ring.Pop().message, 0u);  // empty: a zeroed message
  ring.Clear();
  EXPECT_EQ(ring.Capacity(), 32u);

  PendingList pending{{1, 1, 0, 0}, {2, 2, 0, 0}, {1, 3, 0, 0}};
  // Takes the two messages for id 1 in posting order and leaves the one for id 2 in the list.
  EXPECT_EQ(ring.TakePending(1, pending), 2u);
  EXPECT_EQ(pending.size(), 1u);
  EXPECT_EQ(ring.Pop().message, 1u);
  EXPECT_EQ(ring.Pop().message, 3u);
}

// A counter that jumps backwards once.
class BackwardsClock final : public plat::Clock {
 public:
  uint32_t TickCount() override { return tick; }
  int64_t HighResCounter() override { return counter; }
  // One count is a nanosecond, so 1000000 counts make a millisecond.
  int64_t HighResFrequency() override { return 1000000000; }
  plat::LocalTime Now() override { return {}; }
  int64_t UnixTime() override { return 0; }
  uint32_t tick = 5000;
  int64_t counter = 1000000000;
};

TEST(HiResTimer, FallsBackToTheTickCountWhenTheCounterGoesBack) {
  BackwardsClock clock;
  qp_test::ClockScope clock_scope(&clock);
  {
    HiResTimer timer;
    clock.counter += 250000000;  // 250 ms
    clock.tick += 260;
    EXPECT_EQ(timer.Elapsed(), 250);
    clock.counter -= 200000000;  // 50 ms: below the last reading
    // The tick count has moved from 5000 to 5260, and that difference is used in place of the 50
    // ms from the counter.
    EXPECT_EQ(timer.Elapsed(), 260);
    timer.Reset(1000);
    EXPECT_EQ(timer.Elapsed(), 1000);
  }
  {
    GameCore core;
    clock.counter += 7000000;
    // The core counts from its own construction: 7000000 counts later is 7 ms.
    EXPECT_EQ(core.GetTime(), 7u);
  }
}

TEST(MakeRect, FillsAndReturnsTheRecord) {
  Rect r;
  EXPECT_EQ(MakeRect(&r, 1, 2, 3, 4), &r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 4);
  // The arguments are unsigned, and the value wraps back to -5 in the signed field.
  MakeRect(&r, static_cast<uint32_t>(-5), 0, 0, 0);
  EXPECT_EQ(r.left, -5);
  struct Event {
    uint32_t target, code, p1, p2;
  } e;
  // The target need not be a Rect: a record of four 32-bit fields is filled in order and returned
  // with its own type.
  EXPECT_EQ(MakeRect(&e, 9, 8, 7, 6)->code, 8u);
}

}  // namespace
