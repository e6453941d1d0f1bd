#pragma once
// The side panel's scroll bar (user list, score history). It keeps the
// engine scroll bar's geometry, drags and track presses, but has a single
// thumb look: the pointer over or on the thumb only redraws it.
#include <cstdint>

#include "engine/objects/widgets/scroll_bar_object.h"

class ListScrollBar : public ScrollBarObject {
 public:
  ListScrollBar() = default;
  ~ListScrollBar() override = default;

  int OnEvent(const EngineEvent* event) override;
  // The owner tells its two bars apart by the orientation in param2.
  void NotifyValueChanged() override;

  void SetPattern(ImageDesc desc) { SetGripImage(desc); }
  void CreateUpButton(ImageDesc desc) { AddUpButton(desc); }
  void CreateDownButton(ImageDesc desc) { AddDownButton(desc); }
  void CreateLeftButton(ImageDesc desc) { AddLeftButton(desc); }
  void CreateRightButton(ImageDesc desc) { AddRightButton(desc); }
  int32_t GetTotalLength() { return GetFullLength(); }
  // The last argument is the caller's spare extent; the bar has no use for it.
  void SetRange(double position, double view, double total, double spare) {
    SetScroll(position, view, total, spare);
  }
  void SetSpareExtent(double) {}
  void Notify() { NotifyValueChanged(); }
  int32_t GetPosition() const;
  // 0 while the content fits the view.
  int32_t GetMaxPosition() const;
};
