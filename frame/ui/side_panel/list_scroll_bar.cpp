/*
 * Reports scroll positions in whole pixels and sends each change to the owner as an event.
 */
#include "frame/ui/side_panel/list_scroll_bar.h"

#include "engine/core/blit/render_geometry.h"

int32_t ListScrollBar::GetPosition() const { return TruncToInt(GetValue()); }

int32_t ListScrollBar::GetMaxPosition() const {
  // A total of 530 in a view of 300 gives 230.
  const double max = GetTotal() - GetPage();
  return max > 0 ? TruncToInt(max) : 0;
}

void ListScrollBar::NotifyValueChanged() {
  // These live on the stack, so the receiver must read them before SendEvent returns.
  Values values{GetValue(), GetPage(), GetTotal()};
  EngineEvent event{GetOwnerId(), EVENT_VALUE_CHANGED, reinterpret_cast<uintptr_t>(&values),
                    static_cast<uintptr_t>(IsVertical() ? kVertical : kHorizontal)};
  SendEvent(&event);
}

int ListScrollBar::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case kThumbEnter:
    case kThumbLeave:
    case kThumbDown:
    case kThumbClick:
      // Returning here keeps the base class from handling the thumb events.
      Redraw();
      return 1;
    default:
      return ScrollBarObject::OnEvent(event);
  }
}
