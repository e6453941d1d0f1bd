#pragma once
// The scroll bar, vertical or horizontal: a track canvas (the face), a thumb
// canvas whose length and place follow value, page and total, an optional
// grip picture on the thumb and an optional image button at each end. Track
// presses and thumb drags are reported to the owner with the new value; the
// owner scrolls and feeds the numbers back with SetScroll. The end buttons
// send their clicks straight to the owner.
#include <array>
#include <cstdint>

#include "engine/core/resources/image_data.h"
#include "engine/objects/control.h"

class Button;
class Canvas;

class ScrollBarObject : public Control {
 public:
  static constexpr int kHorizontal = 0, kVertical = 1;
  static constexpr int kThumbNormal = 0, kThumbHover = 1, kThumbPressed = 2;
  // What the thumb and the track route to the bar.
  static constexpr uint32_t kThumbEnter = 80000002, kThumbLeave = 80000003, kThumbDown = 80000004,
                            kThumbClick = 80000005, kThumbDrag = 80000006, kTrackDown = 80000007;
  static constexpr uint32_t kTrackColour = 0x808040, kThumbColour = 0x808080;
  // The thumb and the buttons follow the track in everything but its size.
  static constexpr uint32_t kPartLinks = 0x1BC0AB;
  // The grip follows the thumb and goes with it.
  static constexpr uint32_t kGripLinks = 0x1980A2 | LINK_DESTROY;
  static constexpr double kDefaultMinThumbLength = 15.0;

  // What EVENT_VALUE_CHANGED's param1 points to, valid while it is handled.
  struct Values {
    double value;
    double page;
    double total;
  };

  ScrollBarObject() = default;
  ~ScrollBarObject() override = default;

  // The length goes to the track and the end buttons together; a length the
  // buttons alone fill changes nothing.
  void SetSize(double width, double height) override;
  int OnEvent(const EngineEvent* event) override;

  virtual void Create(uint32_t owner_id, int32_t width, int32_t height, int orientation, int reserved);
  virtual void SetGripImage(ImageDesc desc);
  // Up and down on a vertical bar, left and right on a horizontal one; the
  // other pair does nothing. One button per end.
  virtual void AddUpButton(ImageDesc desc);
  virtual void AddDownButton(ImageDesc desc);
  virtual void AddLeftButton(ImageDesc desc);
  virtual void AddRightButton(ImageDesc desc);
  virtual void SetTrackImage(ImageDesc desc);
  virtual void SetThumbImage(ImageDesc desc);
  virtual int32_t GetFullLength();
  virtual int32_t GetThumbLength();
  // Only a positive step is kept.
  virtual void SetStep(double step);
  // A total of 0 stores the numbers and moves nothing.
  virtual void SetScroll(double value, double page, double total, double step);
  virtual void NotifyValueChanged();
  virtual void Redraw();
  virtual void SetMinThumbLength(double length) { min_thumb_length_ = length; }

  uint32_t GetOwnerId() const { return owner_id_; }
  int IsVertical() const { return orientation_ == kVertical; }
  double GetValue() const { return value_; }
  double GetPage() const { return page_; }
  double GetTotal() const { return total_; }
  double GetStep() const { return step_; }
  double GetMinThumbLength() const { return min_thumb_length_; }
  int GetThumbState() const { return thumb_state_; }
  // Null before Create or once someone else destroyed the part.
  Canvas* GetTrack();
  Canvas* GetThumb();
  Picture* GetGrip();
  Button* GetStartButton();
  Button* GetEndButton();

 private:
  void AddButton(ImageDesc desc, bool start, uint32_t code);
  void PlaceButtons();
  void SetThumbState(int state);
  void Fill(Canvas* canvas, const ImageDesc& image);
  void OnTrackPress(const InputSnapshot* s);
  void OnThumbDrag(const InputSnapshot* s);
  // Along the bar.
  double Length(GameObject* o) const { return IsVertical() ? o->GetHeight() : o->GetWidth(); }
  double Start(GameObject* o) const { return IsVertical() ? o->GetTop() : o->GetLeft(); }
  double End(GameObject* o) const { return IsVertical() ? o->GetBottom() : o->GetRight(); }
  double Along(const InputSnapshot* s) const { return IsVertical() ? s->pointer_y : s->pointer_x; }
  double DeltaAlong(const InputSnapshot* s) const { return IsVertical() ? s->move_y : s->move_x; }
  // Centre `o` at `along` on the bar's centre line.
  void PlaceAlong(GameObject* o, double along);

  uint32_t owner_id_ = 0;
  int orientation_ = kVertical;
  int reserved_ = 0;
  double value_ = 0;
  double page_ = 0;
  double total_ = 0;
  double min_thumb_length_ = kDefaultMinThumbLength;
  double step_ = 0;
  int thumb_state_ = kThumbNormal;
  // Set once the track and the thumb have been filled.
  bool drawn_ = false;
  // The numbers of the last placing and where it left the parts.
  std::array<double, 20> Placing(double value, double page, double total);
  std::array<double, 20> placed_{};
  bool placed_valid_ = false;
  uint32_t thumb_id_ = 0;
  uint32_t grip_id_ = 0;
  uint32_t start_button_id_ = 0;
  uint32_t end_button_id_ = 0;
  ImageDesc track_image_{};
  ImageDesc thumb_image_{};
};
