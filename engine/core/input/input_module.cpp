/*
 * Host input calls update state_ first and then send events through Dispatch, because a snapshot
 * made for an event copies state_ as it stands at that moment. The button and move handlers start
 * with MovePointer, which records window_point_ and turns the point into a view-relative position;
 * hover tracking, click tests and RefreshHover all work from that point. Run does what depends on
 * time rather than on a message: it detects rest, repairs hover and focus when objects moved or
 * vanished, and notices the pointer crossing the window's edge. Delivered blocks come back through
 * OnMessage and return to the two pools that Initial sets up.
 */
#include "engine/core/input/input_module.h"

#include <algorithm>

#include "engine/core/modules/game_core.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/blit/render_geometry.h"
#include "platform/input/window_input.h"

InputModule::InputModule() : cursor_(plat::LoadCursor(plat::SystemCursor::kArrow)) {}

InputModule::~InputModule() = default;

int InputModule::Initial() {
  // The block sizes have to match what EmitRoutedInput allocates: one InputSnapshot or one
  // EngineEvent per block.
  snapshot_pool_.Init(sizeof(InputSnapshot), kPoolBlocks);
  event_pool_.Init(sizeof(EngineEvent), kPoolBlocks);
  SetInterval(kRunInterval);
  return 1;
}

void InputModule::Release() {
  snapshot_pool_.Destroy();
  event_pool_.Destroy();
}

int32_t InputModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t /*lparam*/) {
  switch (message) {
    // wparam carries the event block posted earlier by EmitRoutedInput; it goes back to the pools
    // here.
    case module_msg::kInputDelivered:
      FreeDelivered(reinterpret_cast<EngineEvent*>(wparam));
      break;
    case module_msg::kInputOn:
      enabled_ = 1;
      break;
    // Switching input off leaves held buttons, hover and focus in state_ as they are; the handlers
    // just return early until input is on again.
    case module_msg::kInputOff:
      enabled_ = 0;
      break;
    default:
      break;
  }
  return 1;
}

// Null when the module is absent or of another type, so callers test the result before use.
ObjectModule* InputModule::Objects() const { return dynamic_cast<ObjectModule*>(FindModule(kObjectModuleId)); }

// Answers 1 when the object took the code, even if a pool ran dry and the event was dropped.
// Callers use a 0 to fall back, as the wheel and the double click do. Id 0 is a quiet no-op, so
// hover_id and focus_id can be passed unchecked.
int InputModule::Dispatch(uint32_t code, uint32_t id) {
  if (id == 0 || !GetCore()) return 0;
  ObjectModule* objects = Objects();
  if (!objects) return 0;
  return EmitRoutedInput(*GetCore(), *objects, code, id, state_, Pools());
}

// An object that is both listener and `second` gets the event twice.
void InputModule::SendBoth(uint32_t code, uint32_t second) {
  Dispatch(code, listener_);
  Dispatch(code, second);
}

void InputModule::SetFlags(uint32_t bits, bool on) {
  state_.input_flags = on ? (state_.input_flags | bits) : (state_.input_flags & ~bits);
}

InputSnapshot* InputModule::GetInputState(InputSnapshot* out) const {
  if (out) *out = state_;
  return out;
}

void InputModule::FreeDelivered(EngineEvent* block) { ReturnRoutedInput(block, Pools()); }

// Rewrites the caller's point in place. With view.left 40, window x 100 becomes pointer x 60; if
// the last pointer x was 55, move_x is 5. window_point_ keeps the 100.
void InputModule::MovePointer(plat::POINT* point) {
  window_point_ = *point;
  if (ObjectModule* objects = Objects()) {
    Rect view = objects->GetViewRect();
    point->x -= view.left;
    point->y -= view.top;
  }
  // Restarts the rest delay even when the position is unchanged, so a click in place also counts
  // as activity.
  rest_elapsed_ = 0;
  // The move is taken against the old position, so these two lines must stay ahead of the
  // pointer_x and pointer_y updates.
  state_.move_x = point->x - state_.pointer_x;
  state_.move_y = point->y - state_.pointer_y;
  state_.pointer_x = point->x;
  state_.pointer_y = point->y;
  // The wake event pairs with the rest event sent by Run. Button handlers clear the flag after
  // this call, so a press without movement ends the rest with no wake event.
  if ((state_.move_x != 0 || state_.move_y != 0) && Has(INPUT_POINTER_RESTING)) {
    SendBoth(EVENT_MOUSE_WAKE, state_.hover_id);
    SetFlags(INPUT_POINTER_RESTING, false);
  }
}

void InputModule::OnMouseMove(int32_t x, int32_t y) {
  if (!enabled_) return;
  plat::POINT p{x, y};
  MovePointer(&p);
  bool moved = state_.move_x != 0 || state_.move_y != 0;
  // During a left drag hover is not tracked, so drag events keep going to the object that was
  // under the pointer at the press. A right button held without movement falls through to the
  // plain move below.
  if (Has(INPUT_LBUTTON_HELD)) {
    if (moved) SendBoth(EVENT_LBUTTON_DRAG, state_.hover_id);
  } else if (Has(INPUT_RBUTTON_HELD) && moved) {
    SendBoth(EVENT_RBUTTON_DRAG, state_.hover_id);
  } else {
    Dispatch(EVENT_MOUSE_MOVE, listener_);
    TrackHover(p.x, p.y);
  }
}

// Moves hover_id to the object at the point, sending leave to the old one before enter to the new
// one.
void InputModule::TrackHover(int32_t x, int32_t y) {
  ObjectModule* objects = Objects();
  if (!objects) return;
  // ObjectAtPoint takes the window point; the pointer position lies the
  // view's left and top away from it.
  Rect view = objects->GetViewRect();
  SceneObject* object = objects->ObjectAtPoint(x + view.left, y + view.top);
  uint32_t id = object ? object->GetID() : 0;
  if (id == 0) {
    if (state_.hover_id) Dispatch(EVENT_MOUSE_LEAVE, state_.hover_id);
    state_.hover_id = 0;
  } else if (id == state_.hover_id) {
    // With a button held and a different object under the pointer, none of the branches acts:
    // hover stays with the old object until the release.
    Dispatch(EVENT_MOUSE_MOVE, id);
  } else if (!Has(INPUT_LBUTTON_HELD | INPUT_RBUTTON_HELD)) {
    // Reaching another object forgets the last press, so two quick presses on different objects
    // never pair into a double click.
    last_down_time_ = 0;
    Dispatch(EVENT_MOUSE_LEAVE, state_.hover_id);
    if (IsInModalScope(id)) {
      state_.hover_id = id;
      Dispatch(EVENT_MOUSE_ENTER, id);
      Dispatch(EVENT_MOUSE_MOVE, id);
    } else {
      // An object outside the modal scope gets no hover. As hover_id is 0, the next move tests it
      // again, which lets it in once the modal object has gone.
      state_.hover_id = 0;
    }
  }
}

// Replays the last window point as a move, so hover is worked out afresh for a still pointer. The
// listener gets a move event with zero distance, and nothing happens while input is off.
void InputModule::RefreshHover() { OnMouseMove(window_point_.x, window_point_.y); }

void InputModule::ClearHover() {
  Dispatch(EVENT_MOUSE_LEAVE, state_.hover_id);
  state_.hover_id = 0;
}

int InputModule::HitTestObject(int32_t x, int32_t y, uint32_t id) {
  if (id == 0) return 0;
  ObjectModule* objects = Objects();
  SceneObject* object = objects ? objects->FindObjectById(id) : nullptr;
  if (!object) return 0;
  return object->HitTest(x, y) ? 1 : 0;
}

// A modal object that is missing, not shown or not visible is forgotten here, on the first
// question after it went, and from then on every id is in scope.
int InputModule::IsInModalScope(uint32_t id) {
  if (modal_ == 0) return 1;
  ObjectModule* objects = Objects();
  if (!objects) return 0;
  SceneObject* modal = objects->FindObjectById(modal_);
  if (modal && modal->IsShown() && modal->IsVisible()) return modal->Contains(id) ? 1 : 0;
  modal_ = 0;
  return 1;
}

void InputModule::OnLButtonDown(int32_t x, int32_t y) {
  // Runs ahead of the enabled_ test, so the first press is announced even with input off.
  // OnKillFocus arms it again.
  if (!first_press_done_) {
    SendBoth(EVENT_FIRST_PRESS, state_.hover_id);
    first_press_done_ = 1;
  }
  if (!enabled_) return;
  plat::POINT p{x, y};
  MovePointer(&p);
  SetFlags(INPUT_POINTER_RESTING, false);
  SetFlags(INPUT_LBUTTON_HELD, true);
  uint32_t now = GetCore() ? GetCore()->GetTime() : 0;
  // A last press time of 0 means there is none to pair with.
  if (last_down_time_ != 0 && now - last_down_time_ < double_click_interval_ && p.x == last_down_x_ &&
      p.y == last_down_y_) {
    // Example: a press at 1000 and one at 1300 on the same pixel are 300 apart, under the interval
    // of 500, so they pair. Clearing the time makes a third press at 1500 start a new pair instead
    // of a second double click.
    last_down_time_ = 0;
    for (uint32_t id : {listener_, state_.hover_id}) {
      // A recipient without a double click route gets an ordinary press instead, decided
      // separately for the listener and the hovered object.
      if (!Dispatch(EVENT_LBUTTON_DBLCLK, id)) Dispatch(EVENT_LBUTTON_DOWN, id);
    }
  } else {
    last_down_time_ = now;
    last_down_x_ = p.x;
    last_down_y_ = p.y;
    SendBoth(EVENT_LBUTTON_DOWN, state_.hover_id);
  }
  // Comes after the press events, so they are posted ahead of the focus events this press causes.
  SetFocus(state_.hover_id);
}

void InputModule::OnLButtonUp(int32_t x, int32_t y) {
  if (!enabled_) return;
  plat::POINT p{x, y};
  MovePointer(&p);
  // The flag must be cleared before TrackHover below, which refuses to change objects while a
  // button is held.
  SetFlags(INPUT_POINTER_RESTING | INPUT_LBUTTON_HELD, false);
  Dispatch(EVENT_LBUTTON_UP, listener_);
  Dispatch(EVENT_BUTTON_RELEASED, listener_);
  Dispatch(EVENT_LBUTTON_UP, state_.hover_id);
  ObjectModule* objects = Objects();
  Rect view = objects ? objects->GetViewRect() : Rect{};
  // hover_id may still name the pressed object after a drag away from it, so a click needs the
  // release point to hit that object. HitTestObject takes a scene point: window x 130 with
  // view.left 100 tests x 230.
  if (HitTestObject(window_point_.x + view.left, window_point_.y + view.top, state_.hover_id)) {
    Dispatch(EVENT_LBUTTON_CLICK, state_.hover_id);
    Dispatch(EVENT_BUTTON_RELEASED, state_.hover_id);
  }
  TrackHover(p.x, p.y);
}

// Sends the press along with the double click, without the fallback test of OnLButtonDown. The
// held flag stays clear, so moves that follow are plain moves, not drags.
void InputModule::OnLButtonDblClk(int32_t x, int32_t y) {
  if (!enabled_) return;
  plat::POINT p{x, y};
  MovePointer(&p);
  SetFlags(INPUT_POINTER_RESTING | INPUT_LBUTTON_HELD, false);
  for (uint32_t id : {listener_, state_.hover_id}) {
    Dispatch(EVENT_LBUTTON_DBLCLK, id);
    Dispatch(EVENT_LBUTTON_DOWN, id);
  }
}

void InputModule::OnRButtonDown(int32_t x, int32_t y) {
  if (!enabled_) return;
  plat::POINT p{x, y};
  MovePointer(&p);
  SetFlags(INPUT_POINTER_RESTING, false);
  SetFlags(INPUT_RBUTTON_HELD, true);
  SendBoth(EVENT_RBUTTON_DOWN, state_.hover_id);
}

// Same order as the left release, but without TrackHover: if another object is under the pointer
// by then, the next Run finds the mismatch and refreshes hover.
void InputModule::OnRButtonUp(int32_t x, int32_t y) {
  if (!enabled_) return;
  plat::POINT p{x, y};
  MovePointer(&p);
  SetFlags(INPUT_POINTER_RESTING | INPUT_RBUTTON_HELD, false);
  Dispatch(EVENT_RBUTTON_UP, listener_);
  Dispatch(EVENT_BUTTON_RELEASED, listener_);
  Dispatch(EVENT_RBUTTON_UP, state_.hover_id);
  ObjectModule* objects = Objects();
  Rect view = objects ? objects->GetViewRect() : Rect{};
  if (HitTestObject(window_point_.x + view.left, window_point_.y + view.top, state_.hover_id)) {
    Dispatch(EVENT_RBUTTON_CLICK, state_.hover_id);
    Dispatch(EVENT_BUTTON_RELEASED, state_.hover_id);
  }
}

void InputModule::OnMButtonDown(int32_t x, int32_t y) {
  if (!enabled_) return;
  plat::POINT p{x, y};
  MovePointer(&p);
  SetFlags(INPUT_POINTER_RESTING, false);
  SetFlags(INPUT_MBUTTON_HELD, true);
  // Press and release send the same code; INPUT_MBUTTON_HELD in the snapshot tells them apart, so
  // the flag is set before sending.
  SendBoth(EVENT_MBUTTON, state_.hover_id);
}

void InputModule::OnMButtonUp(int32_t x, int32_t y) {
  if (!enabled_) return;
  plat::POINT p{x, y};
  MovePointer(&p);
  SetFlags(INPUT_POINTER_RESTING, false);
  SetFlags(INPUT_MBUTTON_HELD, false);
  SendBoth(EVENT_MBUTTON, state_.hover_id);
}

void InputModule::OnMouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t delta) {
  if (!enabled_) return;
  // The position comes in screen coordinates: the pointer is left alone, the
  // moves before the turn have put the object under it.
  const int16_t d = static_cast<int16_t>(delta);
  // The cast restores the sign of a 16-bit turn: 65416 (0xFF88) becomes -120, a turn down.
  if (d == 0) return;
  const uint32_t code = d < 0 ? EVENT_WHEEL_DOWN : EVENT_WHEEL_UP;
  Dispatch(code, listener_);
  // A list routes the wheel without ever holding the focus, so the object
  // under the pointer takes the turn first; the focus object takes what it leaves.
  if (state_.hover_id != state_.focus_id && Dispatch(code, state_.hover_id)) return;
  Dispatch(code, state_.focus_id);
}

void InputModule::OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) {
  if (!enabled_) return;
  SetFlags(INPUT_KEY_HELD, true);
  state_.key_flags = flags;
  state_.key_down = vk;
  // key_down and key_up never name the same key: the newer event for a key clears the older entry.
  if (state_.key_up == vk) state_.key_up = 0;
  state_.repeat_count = repeat;
  SendBoth(EVENT_KEY_DOWN, state_.focus_id);
}

void InputModule::OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t flags) {
  if (!enabled_) return;
  SetFlags(INPUT_KEY_HELD, false);
  state_.key_flags = flags;
  state_.key_up = vk;
  if (state_.key_down == vk) state_.key_down = 0;
  state_.repeat_count = repeat;
  SendBoth(EVENT_KEY_UP, state_.focus_id);
}

void InputModule::OnChar(uint32_t c) {
  if (!enabled_) return;
  c &= 0xFF;
  uint32_t bytes = 0;
  if (pending_lead_byte_) {
    // The lead byte ends up in the low byte: 0xC4 followed by 0xE3 gives 0xE3C4.
    bytes = pending_lead_byte_ | c << 8;
    pending_lead_byte_ = 0;
  } else if (c >= 0x81 && c <= 0xFE) {
    // Only these bytes start a GBK character; 0x7F, 0x80 and 0xFF stand alone.
    pending_lead_byte_ = c;
    return;
  } else if (c < 32) {
    return;
  } else {
    bytes = c;
  }
  state_.character = (state_.character & 0xFFFF0000u) | bytes;
  SendBoth(EVENT_CHAR, state_.focus_id);
}

// Ignores enabled_, and closes what is open, with releases for held buttons, a leave and a focus
// loss, before wiping state_. The wipe has to come last, since hover_id, focus_id and the held
// flags are read from it.
void InputModule::OnKillFocus() {
  SendBoth(EVENT_FOCUS_LOST, state_.hover_id);
  if (Has(INPUT_LBUTTON_HELD)) Dispatch(EVENT_LBUTTON_UP, state_.hover_id);
  if (Has(INPUT_RBUTTON_HELD)) Dispatch(EVENT_RBUTTON_UP, state_.hover_id);
  ClearHover();
  SetFocus(0);
  while (plat::ShowCursor(true) < 0) {
  }
  state_ = InputSnapshot{};
  pending_lead_byte_ = 0;
  first_press_done_ = 0;
}

uint32_t InputModule::SetListener(uint32_t id) {
  uint32_t previous = listener_;
  listener_ = id;
  return previous;
}

// The focus lands on whatever FindFocusableAncestor answers for the id, not necessarily on the id
// itself. A 0 answer can also mean that there was no focus before.
uint32_t InputModule::SetFocus(uint32_t id) {
  ObjectModule* objects = Objects();
  if (!objects) return 0;
  uint32_t focus = objects->FindFocusableAncestor(id);
  if (focus == state_.focus_id) return 0;
  uint32_t previous = state_.focus_id;
  if (SceneObject* old = objects->FindObjectById(previous)) {
    old->ClearFlags(OBJECT_HAS_FOCUS);
    Dispatch(EVENT_KILL_FOCUS, previous);
  }
  if (SceneObject* now = objects->FindObjectById(focus)) {
    now->AddFlags(OBJECT_HAS_FOCUS);
    Dispatch(EVENT_SET_FOCUS, focus);
  }
  // Set after both events, so a snapshot sent with either of them still names the old focus.
  state_.focus_id = focus;
  return previous;
}

void InputModule::ApplyCursor() {
  if (!system_cursor_shown_) return;
  ObjectModule* objects = Objects();
  if (SceneObject* custom = objects ? objects->FindObjectByName("object_cursor") : nullptr) {
    // Handed straight to the object instead of being posted, so the cursor object answers within
    // this call.
    EngineEvent e{custom->GetID(), EVENT_CURSOR_UPDATE, 0, 0};
    custom->OnEvent(&e);
    return;
  }
  plat::SetCursor(cursor_);
}

void InputModule::SetCursorShape(plat::HCURSOR cursor) {
  if (cursor != cursor_) {
    cursor_ = cursor;
    ShowSystemCursor(1);
  }
  ApplyCursor();
}

void InputModule::ShowSystemCursor(int on) {
  // Reduced to 0 or 1 so that the comparison with the stored value holds for any nonzero argument.
  on = on ? 1 : 0;
  if (on == system_cursor_shown_) return;
  system_cursor_shown_ = on;
  if (on) {
    // ShowCursor steps a display counter, and the cursor is visible while it is 0 or more. One
    // call may not be enough, so the loops run until the sign is right.
    while (plat::ShowCursor(true) < 0) {
    }
  } else {
    while (plat::ShowCursor(false) >= 0) {
    }
  }
}

// The route is stored on the object that is the listener now; a later SetListener does not carry
// it over.
void InputModule::AddListenerRoute(uint32_t input_code, const EngineEvent* event) {
  ObjectModule* objects = Objects();
  if (SceneObject* listener = objects ? objects->FindObjectById(listener_) : nullptr)
    listener->AddEventRoute(input_code, event);
}

void InputModule::RemoveListenerRoutes(uint32_t input_code) {
  ObjectModule* objects = Objects();
  if (SceneObject* listener = objects ? objects->FindObjectById(listener_) : nullptr)
    listener->RemoveEventRoutes(input_code);
}

uint32_t InputModule::IdleFor(uint32_t now) const {
  // A drag follows the pointer on every run.
  if (HasMessages() || Has(INPUT_LBUTTON_HELD | INPUT_RBUTTON_HELD | INPUT_MBUTTON_HELD)) return 0;
  // Every run looks for objects that moved under the pointer and for the
  // pointer entering or leaving the window, so a sleeping engine still runs
  // the module at its interval. Once the pointer rests and nothing has
  // happened since the last run, nothing can have moved under it, and the
  // pointer crossing the window's edge reaches the window (which wakes the
  // engine): it sleeps until then.
  const uint32_t next_run = RunsIn(now);
  if (last_run_time_ == 0) return next_run;
  if (Has(INPUT_POINTER_RESTING)) {
    const GameCore* core = GetCore();
    return core && core->Activity() == quiet_since_ ? kNoDeadline : next_run;
  }
  // With a delay of 500, 200 already counted and the last run 50 ago, 250 are left. Signed 64-bit
  // arithmetic lets an overdue rest come out negative rather than as a huge wait.
  const int64_t left = int64_t(rest_delay_) - rest_elapsed_ - (now - last_run_time_);
  return left <= 0 ? 0 : std::min(static_cast<uint32_t>(left), next_run);
}

int InputModule::Run() {
  DrainMessages();
  GameCore* core = GetCore();
  uint32_t now = core ? core->GetTime() : 0;
  // The first run has no earlier time to measure from, so it counts no rest time.
  if (last_run_time_ != 0) {
    rest_elapsed_ += now - last_run_time_;
    if (rest_elapsed_ >= rest_delay_ && !Has(INPUT_POINTER_RESTING)) {
      SendBoth(EVENT_MOUSE_REST, state_.hover_id);
      SetFlags(INPUT_POINTER_RESTING, true);
    }
  }
  last_run_time_ = now;

  if (ObjectModule* objects = Objects()) {
    // While the left button is held, hover belongs to the drag and is left alone.
    if (!Has(INPUT_LBUTTON_HELD)) {
      SceneObject* under = objects->ObjectAtPoint(window_point_.x, window_point_.y);
      bool usable = under && under->IsShown() && under->IsVisible() && under->IsInputEnabled();
      if (state_.hover_id == 0) {
        if (usable) RefreshHover();
      } else if (!usable || under->GetID() != state_.hover_id) {
        RefreshHover();
      }
    }
    if (state_.focus_id) {
      SceneObject* focus = objects->FindObjectById(state_.focus_id);
      // A focus object that vanished or was hidden would otherwise keep receiving keys.
      if (!focus || !focus->IsShown() || !focus->IsVisible()) SetFocus(0);
    }
  }
  CheckWindowPointer();
  // What this run sent is its own doing.
  if (core) quiet_since_ = core->Activity();
  return 1;
}

// Compares cursor and window rectangle in screen coordinates, right and bottom edges excluded.
// pointer_in_window_ remembers the last answer, so an event goes out on a crossing and not on
// every run.
void InputModule::CheckWindowPointer() {
  GameCore* core = GetCore();
  plat::POINT cursor;
  plat::RECT window;
  if (!core || !plat::GetCursorPos(&cursor) || !plat::GetWindowRect(core->GetWindow(), &window)) return;
  bool inside = cursor.x >= window.left && cursor.x < window.right && cursor.y >= window.top &&
                cursor.y < window.bottom;
  if (!inside && pointer_in_window_) {
    SendBoth(EVENT_WINDOW_LEAVE, state_.hover_id);
    pointer_in_window_ = 0;
  } else if (inside && !pointer_in_window_) {
    if (system_cursor_shown_) ApplyCursor();
    Dispatch(EVENT_WINDOW_ENTER, listener_);
    pointer_in_window_ = 1;
  }
}
