#pragma once
// The pointer events that the pressable controls (image and text buttons)
// answer alike: entering, leaving, pressing, and a click that counts only when
// it ends over the face while input is enabled.
#include <cstdint>

#include "engine/core/modules/engine_event.h"

// True when `event` was one of them and went to `control`; `hit` tests a
// point against the control's face.
template <class Control, class Hit>
bool HandlePressEvent(Control& control, const EngineEvent* event, Hit&& hit) {
  switch (event->code) {
    case EVENT_MOUSE_ENTER:
      control.OnMouseEnter();
      return true;
    case EVENT_MOUSE_LEAVE:
      control.OnMouseLeave();
      return true;
    case EVENT_LBUTTON_DOWN:
      control.OnPress();
      return true;
    case EVENT_LBUTTON_CLICK: {
      const auto* s = reinterpret_cast<const InputSnapshot*>(event->param2);
      if (s && hit(s->pointer_x, s->pointer_y) && control.IsInputEnabled()) control.OnClick();
      return true;
    }
    default:
      return false;
  }
}
