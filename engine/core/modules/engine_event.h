#pragma once
// The record by which scene objects talk to each other, the input state that
// routed input events carry, the route nodes that bind an input code to an
// event, and the engine's event codes.
#include <cstdint>

// The parameters may carry pointers inside the process (a snapshot, a heap
// block to free, values living during a call), hence uintptr_t.
struct EngineEvent {
  uint32_t target = 0;  // object id; 0 = none
  uint32_t code = 0;    // 0 = none
  uintptr_t param1 = 0;
  uintptr_t param2 = 0;
};

inline EngineEvent* MakeRect(EngineEvent* event, uint32_t target, uint32_t code, uintptr_t param1,
                             uintptr_t param2) {
  event->target = target;
  event->code = code;
  event->param1 = param1;
  event->param2 = param2;
  return event;
}

// How the sender of a heap event (message 1019) has it freed after delivery.
using EventReleaseFunction = void (*)(uintptr_t, EngineEvent*, uintptr_t);

// A copy of InputModule's input state, thirteen words that receivers index by
// position; valid only while the routed event that points to it is handled.
struct InputSnapshot {
  int32_t pointer_x = 0;  // window x minus the view's left
  int32_t pointer_y = 0;
  int32_t move_x = 0;     // since the previous pointer message
  int32_t move_y = 0;
  uint32_t input_flags = 0;
  uint32_t hover_id = 0;
  uint32_t focus_id = 0;
  uint32_t key_flags = 0;
  uint32_t key_down = 0;
  uint32_t key_up = 0;
  uint32_t repeat_count = 0;
  uint32_t character = 0;  // lead byte first, trail byte (or 0) second
  uint32_t reserved = 0;   // InputModule's own
};
static_assert(sizeof(InputSnapshot) == 13 * 4);

enum InputStateFlags : uint32_t {
  INPUT_LBUTTON_HELD = 0x10,
  INPUT_RBUTTON_HELD = 0x20,
  INPUT_MBUTTON_HELD = 0x80000,
  INPUT_POINTER_RESTING = 0x10000,
  INPUT_KEY_HELD = 0x100000,
};

// One route of an object: when the object gets `input_code`, `event` is emitted.
struct EventRoute {
  uint32_t input_code = 0;
  EngineEvent event;
};

// Input codes: only InputModule makes them, and they reach objects through routes.
inline constexpr uint32_t EVENT_MOUSE_ENTER = 19840325;
inline constexpr uint32_t EVENT_MOUSE_LEAVE = 19840326;
inline constexpr uint32_t EVENT_MOUSE_MOVE = 19840327;
inline constexpr uint32_t EVENT_LBUTTON_DOWN = 19840328;
inline constexpr uint32_t EVENT_LBUTTON_UP = 19840329;
inline constexpr uint32_t EVENT_LBUTTON_CLICK = 19840330;
inline constexpr uint32_t EVENT_LBUTTON_DRAG = 19840331;
inline constexpr uint32_t EVENT_RBUTTON_DOWN = 19840332;
inline constexpr uint32_t EVENT_RBUTTON_UP = 19840333;
inline constexpr uint32_t EVENT_RBUTTON_CLICK = 19840334;
inline constexpr uint32_t EVENT_RBUTTON_DRAG = 19840335;
inline constexpr uint32_t EVENT_BUTTON_RELEASED = 19840336;
inline constexpr uint32_t EVENT_LBUTTON_DBLCLK = 19840337;
inline constexpr uint32_t EVENT_MOUSE_REST = 19840338;
inline constexpr uint32_t EVENT_MOUSE_WAKE = 19840339;
inline constexpr uint32_t EVENT_MBUTTON = 19840340;
inline constexpr uint32_t EVENT_WHEEL_UP = 19840342;
inline constexpr uint32_t EVENT_WHEEL_DOWN = 19840343;
inline constexpr uint32_t EVENT_KEY_DOWN = 19840345;
inline constexpr uint32_t EVENT_KEY_UP = 19840346;
inline constexpr uint32_t EVENT_CHAR = 19840347;
inline constexpr uint32_t EVENT_FIRST_PRESS = 19840348;
inline constexpr uint32_t EVENT_FOCUS_LOST = 19840349;
inline constexpr uint32_t EVENT_WINDOW_ENTER = 19840350;
inline constexpr uint32_t EVENT_WINDOW_LEAVE = 19840351;
inline constexpr uint32_t EVENT_SET_FOCUS = 19840352;
inline constexpr uint32_t EVENT_KILL_FOCUS = 19840353;

// Notifications and requests sent as plain events.
inline constexpr uint32_t EVENT_ENABLED = 19840355;
inline constexpr uint32_t EVENT_DISABLED = 19840356;
inline constexpr uint32_t EVENT_HOVER_ON = 19840357;
inline constexpr uint32_t EVENT_HOVER_OFF = 19840358;
inline constexpr uint32_t EVENT_CURSOR_UPDATE = 19840360;
inline constexpr uint32_t EVENT_VALUE_CHANGED = 19840362;
inline constexpr uint32_t EVENT_SCROLL_BUTTON_D = 19840363;
inline constexpr uint32_t EVENT_SCROLL_BUTTON_C = 19840364;
inline constexpr uint32_t EVENT_SCROLL_BUTTON_A = 19840365;
inline constexpr uint32_t EVENT_SCROLL_BUTTON_B = 19840366;
inline constexpr uint32_t EVENT_MOVE_BY = 19840372;
inline constexpr uint32_t EVENT_SEEK = 19840374;
inline constexpr uint32_t EVENT_SHOW = 19840375;
inline constexpr uint32_t EVENT_HIDE = 19840376;
inline constexpr uint32_t EVENT_FREE_DATA = 19840388;
inline constexpr uint32_t EVENT_FREE_DATA2 = 19840389;
inline constexpr uint32_t EVENT_MSGBOX_OK = 19840392;
inline constexpr uint32_t EVENT_MSGBOX_CANCEL = 19840393;
inline constexpr uint32_t EVENT_MSGBOX_TICK = 19840394;

// The first code whose meaning belongs to the receiving object.
inline constexpr uint32_t COMMAND_BASE = 80000001;

// Input codes lie strictly between these two.
inline constexpr uint32_t kInputCodeLow = 19840324;
inline constexpr uint32_t kInputCodeHigh = 19840354;

inline constexpr bool IsInputCode(uint32_t code) { return code > kInputCodeLow && code < kInputCodeHigh; }
