// InputModule driven by synthetic window messages on a manual clock; objects
// route every input code to themselves, so the delivered (code, target)
// sequence is exactly what the module emitted.
#include "process_scopes.h"
#include "engine/core/input/input_module.h"

#include <gtest/gtest.h>

#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/modules/game_core.h"
#include "engine/core/modules/object_module.h"
#include "engine/objects/game_object.h"
#include "engine/objects/game_object_factory.h"
#include "platform/messages/clock.h"
#include "platform/input/cursor.h"
#include "platform/input/window_input.h"

namespace {

const std::map<uint32_t, std::string>& CodeNames() {
  static const std::map<uint32_t, std::string> names = {
      {EVENT_MOUSE_ENTER, "enter"},     {EVENT_MOUSE_LEAVE, "leave"},     {EVENT_MOUSE_MOVE, "move"},
      {EVENT_LBUTTON_DOWN, "ldown"},    {EVENT_LBUTTON_UP, "lup"},        {EVENT_LBUTTON_CLICK, "lclick"},
      {EVENT_LBUTTON_DRAG, "ldrag"},    {EVENT_RBUTTON_DOWN, "rdown"},    {EVENT_RBUTTON_UP, "rup"},
      {EVENT_RBUTTON_CLICK, "rclick"},  {EVENT_RBUTTON_DRAG, "rdrag"},    {EVENT_BUTTON_RELEASED, "released"},
      {EVENT_LBUTTON_DBLCLK, "dblclk"}, {EVENT_MOUSE_REST, "rest"},       {EVENT_MOUSE_WAKE, "wake"},
      {EVENT_MBUTTON, "mbutton"},       {EVENT_WHEEL_UP, "wheelup"},      {EVENT_WHEEL_DOWN, "wheeldown"},
      {EVENT_KEY_DOWN, "keydown"},      {EVENT_KEY_UP, "keyup"},          {EVENT_CHAR, "char"},
      {EVENT_FIRST_PRESS, "first"},     {EVENT_FOCUS_LOST, "focuslost"},  {EVENT_WINDOW_ENTER, "winenter"},
      {EVENT_WINDOW_LEAVE, "winleave"}, {EVENT_SET_FOCUS, "setfocus"},    {EVENT_KILL_FOCUS, "killfocus"},
      {EVENT_CURSOR_UPDATE, "cursor"},
  };
  return names;
}

std::vector<uint32_t> AllInputCodes() {
  std::vector<uint32_t> codes;
  for (uint32_t c = kInputCodeLow + 1; c < kInputCodeHigh; ++c) codes.push_back(c);
  return codes;
}

// One received event. The snapshot is held as a copy, because the block it came from goes back to
// a pool after delivery.
struct Delivered {
  uint32_t code;
  uint32_t target;
  InputSnapshot snapshot;
};

class Recorder : public GameObject {
 public:
  explicit Recorder(std::vector<Delivered>* log) : log_(log) {}
  int OnEvent(const EngineEvent* e) override {
    // The snapshot stays at its default for codes outside the input range and for a null param2,
    // since param2 is read as a snapshot address only for input codes.
    Delivered d{e->code, e->target, {}};
    if (IsInputCode(e->code) && e->param2) d.snapshot = *reinterpret_cast<const InputSnapshot*>(e->param2);
    log_->push_back(d);
    return 1;
  }

 private:
  std::vector<Delivered>* log_;
};

// Loads an object module and an input module into a GameCore that runs on a manual clock. A test
// calls the input module's On... methods as a window would, and Deliver then runs the object
// module so that the recorders log what reaches them. Neither module runs by itself, so queued
// events and time stand still between the calls of a test.
class InputModuleTest : public ::testing::Test {
 protected:
  InputModuleTest() {
    // The manual clock is installed before the core is built, so the core and its modules start
    // out on test time.
    clock_.SetTick(50000);
    clock_scope_.emplace(&clock_);
    core_ = std::make_unique<GameCore>();
  }
  ~InputModuleTest() override {
    // The core goes first, while the manual clock is still in place. The window rectangle and the
    // cursor backend are process-wide, so they are cleared to keep one test from affecting the
    // next.
    core_.reset();
    clock_scope_.reset();
    plat::ForgetWindowScreenRect(0);
    plat::SetCursorBackend(nullptr);
  }

  void SetUp() override {
    plat::SetCursorBackend(nullptr);
    objects_ = new ObjectModule;
    ASSERT_EQ(core_->LoadModule(objects_, 1, 0), QUILLMOSS_RETURN_OK);
    objects_->SetObjectFactory(std::make_unique<GameObjectFactory>());
    objects_->SetViewCentre(400, 300);
    objects_->SetViewSize(800, 600);
    input_ = new InputModule;
    ASSERT_EQ(core_->LoadModule(input_, 1, 1), QUILLMOSS_RETURN_OK);
    clock_.Advance(10000);
    // The listener is hidden and far away, so the pointer does not land on it. As the first object
    // it takes ID 1 and later objects count on from 2, which several tests rely on.
    listener_ = Add("L", -5000, -5000, 10, 10, AllInputCodes(), nullptr, false);
    input_->SetListener(listener_->GetID());
  }

  // A shown object of w x h centred at (x, y) routing `codes` to itself.
  Recorder* Add(const std::string& tag, double x, double y, double w, double h,
                const std::vector<uint32_t>& codes = AllInputCodes(), GameObject* parent = nullptr,
                bool shown = true) {
    auto* o = new Recorder(&log_);
    o->MoveTo(x, y);
    o->Resize(w, h);
    if (shown) o->Show();
    objects_->AddObject(o, parent);
    if (parent) parent->AddChild(o, 0);
    for (uint32_t c : codes) o->RouteToSelf(c);
    tags_[o->GetID()] = tag;
    return o;
  }

  // Delivers what was emitted and answers it as "code>tag" words.
  std::vector<std::string> Deliver() {
    // step_ grows with each run, so the core does not get the same value twice. The run hands the
    // queued events to the recorders, which fill log_.
    step_ += 11;
    core_->RunModule(objects_, step_);
    std::vector<std::string> out;
    for (const Delivered& d : log_) {
      auto name = CodeNames().find(d.code);
      out.push_back((name != CodeNames().end() ? name->second : std::to_string(d.code)) + ">" + tags_[d.target]);
    }
    // Kept for tests that look at snapshots after comparing the words. log_ is emptied so that the
    // next call answers only new events.
    delivered_.insert(delivered_.end(), log_.begin(), log_.end());
    log_.clear();
    return out;
  }

  // One run of the input module after `ms` on the clock.
  void RunInput(uint32_t ms) {
    clock_.Advance(ms);
    step_ += 101;
    core_->RunModule(input_, step_);
  }

  InputSnapshot State() const {
    InputSnapshot s;
    input_->GetInputState(&s);
    return s;
  }

  using Words = std::vector<std::string>;

  std::vector<Delivered> log_;
  std::vector<Delivered> delivered_;
  plat::ManualClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  std::unique_ptr<GameCore> core_;
  ObjectModule* objects_ = nullptr;
  InputModule* input_ = nullptr;
  Recorder* listener_ = nullptr;
  std::map<uint32_t, std::string> tags_;
  uint32_t step_ = 0;
};

// A covers x 80 to 120 and B 280 to 320. The listener hears of a move first, then the old object
// gets its leave, and the new one its enter followed by the move. Over empty ground the move
// reaches the listener alone.
TEST_F(InputModuleTest, HoverEnterMoveLeave) {
  Add("A", 100, 100, 40, 40);
  Add("B", 300, 100, 40, 40);
  input_->OnMouseMove(100, 100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "enter>A", "move>A"}));
  input_->OnMouseMove(105, 100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "move>A"}));
  input_->OnMouseMove(300, 100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "leave>A", "enter>B", "move>B"}));
  input_->OnMouseMove(500, 500);
  EXPECT_EQ(Deliver(), (Words{"move>L", "leave>B"}));
  EXPECT_EQ(State().hover_id, 0u);
  EXPECT_EQ(State().pointer_x, 500);
  // Measured from the previous position (300, 100): 500 - 300 = 200 and 500 - 100 = 400.
  EXPECT_EQ(State().move_x, 200);
  EXPECT_EQ(State().move_y, 400);
}

// The first press of a session goes first; presses pair into double clicks
// only at the same point within 500 ms, and an object without a double-click
// route gets a plain press instead.
TEST_F(InputModuleTest, DoubleClickTimingAndFallback) {
  std::vector<uint32_t> no_dblclk;
  for (uint32_t c : AllInputCodes())
    if (c != EVENT_LBUTTON_DBLCLK) no_dblclk.push_back(c);
  Add("A", 100, 100, 40, 40);
  Add("B", 300, 100, 40, 40, no_dblclk);
  struct Case {
    const char* what;
    int32_t x;
    uint32_t after_ms;
    Words expected;
  };
  input_->OnMouseMove(100, 100);
  Deliver();
  // The cases build on each other, since after_ms counts from the press before. A double click
  // uses up its pair, so the third press is plain in spite of the short gap, and exactly 500 ms is
  // already too late.
  const Case cases[] = {
      {"first press", 100, 0, {"first>L", "first>A", "ldown>L", "ldown>A"}},
      {"second within 400 ms", 100, 400, {"dblclk>L", "dblclk>A"}},
      {"third 100 ms later is plain", 100, 100, {"ldown>L", "ldown>A"}},
      {"after 500 ms plain", 100, 500, {"ldown>L", "ldown>A"}},
      {"one pixel off plain", 101, 400, {"ldown>L", "ldown>A"}},
  };
  for (const Case& c : cases) {
    clock_.Advance(c.after_ms);
    input_->OnLButtonDown(c.x, 100);
    input_->OnLButtonUp(c.x, 100);
    Words got = Deliver();
    // If too few events came, resize pads with empty words, so a missing event still fails the
    // comparison.
    got.resize(c.expected.size());  // the release is checked elsewhere
    EXPECT_EQ(got, c.expected) << c.what;
  }
  input_->OnMouseMove(300, 100);
  Deliver();
  clock_.Advance(1000);
  input_->OnLButtonDown(300, 100);
  input_->OnLButtonUp(300, 100);
  Deliver();
  clock_.Advance(300);
  input_->OnLButtonDown(300, 100);
  Words got = Deliver();
  EXPECT_EQ(got, (Words{"dblclk>L", "ldown>B"})) << "B has no double-click route";
}

// The second press has the same position as the first and comes only 100 ms later, so it is the
// visit to B in between that makes it plain. A covers x 80 to 120, B 120 to 160.
TEST_F(InputModuleTest, MovingToAnotherObjectCancelsTheDoubleClick) {
  Add("A", 100, 100, 40, 40);
  Add("B", 140, 100, 40, 40);
  input_->OnMouseMove(110, 100);
  input_->OnLButtonDown(110, 100);
  input_->OnLButtonUp(110, 100);
  input_->OnMouseMove(130, 100);  // onto B (higher z)
  input_->OnMouseMove(110, 100);  // back to A
  Deliver();
  clock_.Advance(100);
  input_->OnLButtonDown(110, 100);
  EXPECT_EQ(Deliver(), (Words{"ldown>L", "ldown>A"}));
}

TEST_F(InputModuleTest, ClickReleaseAndDragOff) {
  Add("A", 100, 100, 40, 40);
  input_->OnMouseMove(100, 100);
  Deliver();
  // The listener gets both release codes before the object gets its own. The click goes to the
  // object alone.
  input_->OnLButtonDown(100, 100);
  input_->OnLButtonUp(100, 100);
  EXPECT_EQ(Deliver(), (Words{"first>L", "first>A", "ldown>L", "ldown>A", "lup>L", "released>L",
                              "lup>A", "lclick>A", "released>A", "move>A"}));
  // Press, drag off, release outside: no click, the hover stays until release.
  clock_.Advance(1000);
  input_->OnLButtonDown(100, 100);
  input_->OnMouseMove(100, 100);  // no movement: no drag
  input_->OnMouseMove(300, 300);
  input_->OnMouseMove(310, 300);
  EXPECT_EQ(State().hover_id, 1u + 1);  // A, still
  // The release point is off A, so A gets the button-up and a leave, but neither a click nor the
  // released code.
  input_->OnLButtonUp(310, 300);
  EXPECT_EQ(Deliver(), (Words{"ldown>L", "ldown>A", "ldrag>L", "ldrag>A", "ldrag>L", "ldrag>A", "lup>L",
                              "released>L", "lup>A", "leave>A"}));
}

TEST_F(InputModuleTest, RightButtonClickAndDragWithoutHoverTracking) {
  Add("A", 100, 100, 40, 40);
  input_->OnMouseMove(100, 100);
  Deliver();
  // At x = 110 the pointer is still on A, so the release counts as a click in spite of the drag.
  // Unlike a left release, it is not followed by a move to A.
  input_->OnRButtonDown(100, 100);
  input_->OnMouseMove(110, 100);
  input_->OnRButtonUp(110, 100);
  EXPECT_EQ(Deliver(),
            (Words{"rdown>L", "rdown>A", "rdrag>L", "rdrag>A", "rup>L", "released>L", "rup>A", "rclick>A",
                   "released>A"}));
  input_->OnRButtonDown(110, 100);
  input_->OnRButtonUp(400, 400);
  EXPECT_EQ(Deliver(), (Words{"rdown>L", "rdown>A", "rup>L", "released>L", "rup>A"}));
  EXPECT_EQ(State().hover_id, 2u) << "no hover tracking after a right release";
  // A is still the hover object, so it gets the middle button although the pointer is at (400,
  // 400). Press and release share one code, and INPUT_MBUTTON_HELD tells them apart.
  input_->OnMButtonDown(400, 400);
  EXPECT_EQ(State().input_flags & INPUT_MBUTTON_HELD, INPUT_MBUTTON_HELD);
  input_->OnMButtonUp(400, 400);
  EXPECT_EQ(Deliver(), (Words{"mbutton>L", "mbutton>A", "mbutton>L", "mbutton>A"}));
  EXPECT_EQ(State().input_flags, 0u);
}

// The window's own double-click message: both codes to both targets, no
// fallback, no focus change.
TEST_F(InputModuleTest, WindowsDoubleClickMessage) {
  Recorder* a = Add("A", 100, 100, 40, 40);
  // A can take the focus, so the later check for focus 0 shows that this message really leaves it
  // alone.
  a->SetFocusable(1);
  input_->OnMouseMove(100, 100);
  Deliver();
  input_->OnLButtonDblClk(100, 100);
  EXPECT_EQ(Deliver(), (Words{"dblclk>L", "ldown>L", "dblclk>A", "ldown>A"}));
  EXPECT_EQ(State().focus_id, 0u);
  EXPECT_EQ(input_->HitTestObject(100, 100, 0), 0);
  EXPECT_EQ(input_->HitTestObject(100, 100, a->GetID()), 1);
  EXPECT_EQ(input_->HitTestObject(200, 100, a->GetID()), 0);
}

TEST_F(InputModuleTest, RestAfterDelayThenWake) {
  Add("A", 100, 100, 40, 40);
  input_->OnMouseMove(100, 100);
  Deliver();
  RunInput(0);  // the first run only notes the time
  // Four runs bring the still time to 400 ms, which is too short. The fifth reaches 500 ms and
  // gives the rest.
  for (int i = 0; i < 4; ++i) RunInput(100);
  EXPECT_EQ(Deliver(), Words{});
  RunInput(100);
  EXPECT_EQ(Deliver(), (Words{"rest>L", "rest>A"}));
  EXPECT_TRUE(State().input_flags & INPUT_POINTER_RESTING);
  RunInput(100);
  RunInput(100);
  EXPECT_EQ(Deliver(), Words{}) << "one rest only";
  input_->OnMouseMove(100, 100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "move>A"})) << "no movement, no wake";
  input_->OnMouseMove(101, 100);
  EXPECT_EQ(Deliver(), (Words{"wake>L", "wake>A", "move>L", "move>A"}));
  EXPECT_FALSE(State().input_flags & INPUT_POINTER_RESTING);
}

TEST_F(InputModuleTest, ModalScope) {
  Recorder* box = Add("M", 400, 300, 200, 200);
  Add("C", 400, 300, 40, 40, AllInputCodes(), box);
  Recorder* outside = Add("X", 100, 100, 40, 40);
  input_->OnMouseMove(400, 300);
  Deliver();
  // The box covers x 300 to 500, so X lies outside it. While the box is modal, X gets neither an
  // enter nor the press, and the press reaches the listener alone.
  input_->SetModalObject(box->GetID());
  input_->OnMouseMove(100, 100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "leave>C"})) << "outside: a leave, no enter";
  input_->OnLButtonDown(100, 100);
  EXPECT_EQ(Deliver(), (Words{"first>L", "ldown>L"}));
  input_->OnLButtonUp(100, 100);
  Deliver();
  input_->OnMouseMove(390, 300);
  EXPECT_EQ(Deliver(), (Words{"move>L", "enter>C", "move>C"})) << "inside the box";
  box->Hide();
  input_->OnMouseMove(100, 100);
  Deliver();
  EXPECT_EQ(input_->GetModalObject(), 0u) << "a hidden modal object ends the scope";
  EXPECT_EQ(State().hover_id, outside->GetID());
}

TEST_F(InputModuleTest, FocusFollowsPressesToTheFocusableAncestor) {
  Recorder* edit = Add("E", 100, 100, 80, 40);
  edit->SetFocusable(1);
  // K is not focusable itself, so a press on it passes the focus up to its parent E.
  Add("K", 100, 100, 20, 20, AllInputCodes(), edit);
  Add("P", 300, 100, 40, 40);
  input_->OnMouseMove(100, 100);
  input_->OnLButtonDown(100, 100);  // on the child K
  input_->OnLButtonUp(100, 100);
  Deliver();
  EXPECT_EQ(State().focus_id, edit->GetID());
  EXPECT_TRUE(edit->GetFlags() & OBJECT_HAS_FOCUS);
  EXPECT_EQ(input_->SetFocus(edit->GetID()), 0u) << "no change";
  input_->OnMouseMove(300, 100);
  clock_.Advance(1000);
  // P has no focusable object to pass the focus to, so the press clears it. The focus loss is
  // queued after the press.
  input_->OnLButtonDown(300, 100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "leave>K", "enter>P", "move>P", "ldown>L", "ldown>P", "killfocus>E"}));
  EXPECT_EQ(State().focus_id, 0u);
  EXPECT_FALSE(edit->GetFlags() & OBJECT_HAS_FOCUS);
  input_->OnLButtonUp(300, 100);
  // A focus object that goes away is dropped by the run.
  EXPECT_EQ(input_->SetFocus(edit->GetID() + 1), 0u) << "from none";
  EXPECT_EQ(State().focus_id, edit->GetID());
  Deliver();
  edit->Hide();
  RunInput(100);
  EXPECT_EQ(State().focus_id, 0u);
}

TEST_F(InputModuleTest, KeysGoToTheFocusObjectAndTheWheelToTheObjectUnderThePointerThatTakesIt) {
  Recorder* edit = Add("E", 100, 100, 80, 40);
  edit->SetFocusable(1);
  Add("H", 300, 100, 40, 40);
  std::vector<uint32_t> no_wheel;
  for (uint32_t c : AllInputCodes())
    if (c != EVENT_WHEEL_UP && c != EVENT_WHEEL_DOWN) no_wheel.push_back(c);
  Add("N", 500, 100, 40, 40, no_wheel);
  input_->SetFocus(edit->GetID());
  input_->OnMouseMove(300, 100);  // hover on H, which takes the wheel
  Deliver();
  // Emptied so that the indices used below count from the first wheel event.
  delivered_.clear();
  // Screen positions: the pointer stays where the last move put it.
  input_->OnMouseWheel(2300, 1100, 120);
  input_->OnMouseWheel(2300, 1100, 0xFF88);  // -120 as a 16-bit value
  input_->OnMouseWheel(2300, 1100, 0);
  EXPECT_EQ(Deliver(), (Words{"wheelup>L", "wheelup>H", "wheeldown>L", "wheeldown>H"}));
  EXPECT_EQ(State().pointer_x, 300);
  EXPECT_EQ(State().hover_id, 3u);
  input_->OnKeyDown(0x41, 1, 0x1E);
  EXPECT_EQ(State().key_down, 0x41u);
  EXPECT_TRUE(State().input_flags & INPUT_KEY_HELD);
  input_->OnKeyUp(0x41, 1, 0xC01E);
  EXPECT_EQ(Deliver(), (Words{"keydown>L", "keydown>E", "keyup>L", "keyup>E"}));
  InputSnapshot s = State();
  EXPECT_EQ(s.key_down, 0u);
  EXPECT_EQ(s.key_up, 0x41u);
  EXPECT_EQ(s.key_flags, 0xC01Eu);
  // Entries 0 to 3 are the wheel events, 4 is the key press at the listener and 5 the same press
  // at E. Its snapshot still holds 0x41, although the release had cleared key_down before anything
  // was delivered.
  ASSERT_EQ(delivered_.size(), 8u);
  EXPECT_EQ(delivered_[5].snapshot.key_down, 0x41u) << "the snapshot is the state at emission";
  EXPECT_EQ(delivered_[5].snapshot.focus_id, edit->GetID());
  // Over an object that takes no wheel, or over the focus object itself, the focus object gets it, once.
  for (int x : {500, 100}) {
    input_->OnMouseMove(x, 100);
    Deliver();
    input_->OnMouseWheel(2300, 1100, 120);
    EXPECT_EQ(Deliver(), (Words{"wheelup>L", "wheelup>E"})) << x;
  }
}

TEST_F(InputModuleTest, CharactersOneEventPerGbkCharacter) {
  Recorder* edit = Add("E", 100, 100, 80, 40);
  edit->SetFocusable(1);
  input_->SetFocus(edit->GetID());
  Deliver();
  // The first byte of a pair becomes the low byte: 0xD6 then 0xD0 gives 0xD0D6. A lead byte gives
  // no event until its second byte arrives, so the module has to keep it between two OnChar calls.
  // Tab and carriage return give no character event.
  struct Case {
    std::vector<uint32_t> bytes;
    std::vector<uint32_t> characters;  // one per character event
  } cases[] = {
      {{'a'}, {'a'}},
      {{0xD6, 0xD0}, {0xD0D6}},  // 中
      {{'\t'}, {}},
      {{'\r'}, {}},
      {{0x80, 'b'}, {0x80, 'b'}},  // 0x80 does not lead
      {{0xFF, 'c'}, {0xFF, 'c'}},
      {{0x7F}, {0x7F}},
      {{0x81, 0x40, 'd'}, {0x4081, 'd'}},
  };
  for (const Case& c : cases) {
    for (uint32_t b : c.bytes) input_->OnChar(b);
    Deliver();
    std::vector<uint32_t> got;
    for (const Delivered& d : delivered_)
      if (d.code == EVENT_CHAR && d.target == edit->GetID()) got.push_back(d.snapshot.character);
    delivered_.clear();
    EXPECT_EQ(got, c.characters);
  }
}

// Losing the window focus in a drag ends it on the hover object, and the
// next press is a first press again.
TEST_F(InputModuleTest, KillFocusDuringDrag) {
  Add("A", 100, 100, 40, 40);
  input_->OnMouseMove(100, 100);
  input_->OnLButtonDown(100, 100);
  input_->OnKeyDown(0x10, 1, 0x2A);
  input_->OnKeyUp(0x10, 1, 0xC02A);
  input_->OnMouseMove(120, 100);
  Deliver();
  EXPECT_EQ(delivered_.back().code, EVENT_LBUTTON_DRAG) << "a key release keeps the drag";
  // A gets a release and a leave that no button caused, while the listener hears only of the lost
  // focus. The hover object, the held flags and the pointer position all go back to zero.
  input_->OnKillFocus();
  EXPECT_EQ(Deliver(), (Words{"focuslost>L", "focuslost>A", "lup>A", "leave>A"}));
  InputSnapshot s = State();
  EXPECT_EQ(s.input_flags, 0u);
  EXPECT_EQ(s.hover_id, 0u);
  EXPECT_EQ(s.pointer_x, 0);
  input_->OnLButtonDown(100, 100);
  Words got = Deliver();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "first>L");
}

TEST_F(InputModuleTest, SwitchedOffByMessageExceptTheFirstPress) {
  Add("A", 100, 100, 40, 40);
  // The message takes effect when the input module next runs, which is why RunInput comes before
  // the check.
  core_->PostModuleMessage(kInputModuleId, module_msg::kInputOff, 0, 0);
  RunInput(100);
  EXPECT_EQ(input_->IsInputOn(), 0);
  input_->OnMouseMove(100, 100);
  input_->OnLButtonDown(100, 100);
  input_->OnKeyDown(0x41, 1, 0);
  input_->OnChar('x');
  EXPECT_EQ(Deliver(), (Words{"first>L"}));
  core_->PostModuleMessage(kInputModuleId, module_msg::kInputOn, 0, 0);
  RunInput(100);
  input_->OnMouseMove(100, 100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "enter>A", "move>A"}));
}

TEST_F(InputModuleTest, DeliveredBlocksGoBackToThePools) {
  Add("A", 100, 100, 40, 40);
  for (int i = 0; i < 200; ++i) input_->OnMouseMove(100 + i % 10, 100);
  uint32_t events_free = input_->EventPool().GetFree();
  Deliver();
  RunInput(100);  // takes the 1044 messages
  EXPECT_GT(input_->EventPool().GetFree(), events_free);
  EXPECT_EQ(input_->EventPool().GetFree(), input_->EventPool().GetTotal());
  EXPECT_EQ(input_->SnapshotPool().GetFree(), input_->SnapshotPool().GetTotal());
}

TEST_F(InputModuleTest, ObjectsMovingUnderAStillPointerGetEnterAndLeave) {
  input_->OnMouseMove(100, 100);
  Deliver();
  // A appears under a pointer that does not move, so the run itself has to repeat the hover test
  // and send the enter.
  Recorder* a = Add("A", 100, 100, 40, 40);
  RunInput(100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "enter>A", "move>A"}));
  a->MoveTo(300, 300);
  RunInput(100);
  EXPECT_EQ(Deliver(), (Words{"move>L", "leave>A"}));
}

TEST_F(InputModuleTest, WindowEnterAndLeave) {
  Add("A", 100, 100, 40, 40);
  input_->OnMouseMove(100, 100);
  Deliver();
  plat::SetWindowScreenRect(0, plat::RECT{1000, 500, 1800, 1100});
  // The rectangle starts at (1000, 500), so this is window point (100, 100), where the last move
  // put the pointer.
  plat::GetNullCursorBackend().SetCursorPosition({1100, 600});
  RunInput(100);
  EXPECT_EQ(Deliver(), (Words{"winenter>L"}));
  RunInput(100);
  EXPECT_EQ(Deliver(), Words{});
  // x = 1800 is the right edge, which no longer counts as inside. The leave also reaches the hover
  // object, whereas the enter above went to the listener alone.
  plat::GetNullCursorBackend().SetCursorPosition({1800, 600});
  RunInput(100);
  EXPECT_EQ(Deliver(), (Words{"winleave>L", "winleave>A"}));
}

TEST_F(InputModuleTest, CursorShapeDisplayCountAndCursorObject) {
  plat::HCURSOR arrow = plat::LoadCursor(plat::SystemCursor::kArrow);
  plat::HCURSOR hand = plat::LoadCursor(plat::SystemCursor::kHand);
  EXPECT_NE(arrow, hand);
  EXPECT_EQ(input_->GetCursorShape(), arrow);
  input_->ApplyCursor();
  EXPECT_EQ(plat::GetCursor(), arrow);
  input_->ShowSystemCursor(0);
  EXPECT_FALSE(plat::GetNullCursorBackend().visible());
  input_->ApplyCursor();
  input_->SetCursorShape(hand);
  EXPECT_TRUE(plat::GetNullCursorBackend().visible()) << "a new shape shows the cursor again";
  EXPECT_EQ(plat::GetCursor(), hand);
  // ShowCursor answers the new display count. An answer of -1 means it stood at 0, so the hiding
  // and showing above left no extra counts behind.
  EXPECT_EQ(plat::ShowCursor(false), -1);
  plat::ShowCursor(true);
  // A scene object named object_cursor draws the cursor itself.
  Recorder* drawn = Add("C", -100, -100, 1, 1, {});
  drawn->SetName("object_cursor");
  // Cleared first, so that a shape set by ApplyCursor would be noticed.
  plat::SetCursor(0);
  input_->ApplyCursor();
  EXPECT_EQ(plat::GetCursor(), 0u);
  // The log is read without Deliver, because ApplyCursor tells the object directly and not through
  // the queue.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].code, EVENT_CURSOR_UPDATE);
}

TEST_F(InputModuleTest, ListenerRoutes) {
  Recorder* board = Add("B", 600, 500, 10, 10, {});
  // A listener route swaps an input code for this ready-made event, which is addressed to B and
  // not to the listener.
  EngineEvent press{board->GetID(), COMMAND_BASE + 3, 7, 0};
  Recorder* plain = Add("P", -100, -100, 1, 1, {}, nullptr, false);
  EXPECT_EQ(input_->SetListener(plain->GetID()), listener_->GetID());
  input_->AddListenerRoute(EVENT_LBUTTON_DOWN, &press);
  input_->OnLButtonDown(10, 10);
  Deliver();
  // The new listener has no route for the first-press code that comes with this press, so only the
  // command arrives.
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].code, COMMAND_BASE + 3);
  EXPECT_EQ(delivered_[0].target, board->GetID());
  input_->RemoveListenerRoutes(EVENT_LBUTTON_DOWN);
  input_->OnLButtonUp(10, 10);
  // Without the wait this press would pair into a double click, and the empty result would say
  // nothing about the removed route.
  clock_.Advance(1000);
  input_->OnLButtonDown(10, 10);
  EXPECT_EQ(Deliver(), Words{});
}

}  // namespace
