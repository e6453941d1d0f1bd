#pragma once
// A value between 0 and 1 shown as the left part of a bar image over a
// background picture, with an optional knob at the end of the fill and a
// caption. The user sets it by dragging the knob or pressing on the bar
// (EVENT_VALUE_CHANGED while dragging, EVENT_SEEK at the end, both sent to
// the owner); the value can also move toward a target in timed steps.
#include <cstdint>

#include "engine/core/resources/image_data.h"
#include "engine/objects/control.h"

class Canvas;
class Picture;

class ProgressBarObject : public Control {
 public:
  // Commands the bar sends itself.
  static constexpr uint32_t kCmdDrag = COMMAND_BASE;
  static constexpr uint32_t kCmdStep = COMMAND_BASE + 1;
  static constexpr uint32_t kCmdDragEnd = COMMAND_BASE + 2;
  static constexpr uint32_t kCmdPress = COMMAND_BASE + 3;

  ProgressBarObject() = default;
  ~ProgressBarObject() override = default;

  void Show() override;
  void Hide() override;
  int OnEvent(const EngineEvent* event) override;

  virtual void Create(ImageDesc background, ImageDesc bar, double value);
  virtual void SetKnob(ImageDesc knob, uint32_t owner_id);
  // Ignored while the user drags.
  virtual void SetValue(double value);
  // A null event announces nothing; a step of 0 is 0.01.
  virtual void AnimateTo(double target, double step, uint32_t period, const EngineEvent* notify);
  virtual void UpdateBar();
  virtual Canvas* GetTextCanvas();
  // A font size of 0 keeps the caption's size.
  virtual void SetText(const char* text, uint32_t colour, int32_t font_size);
  // Seeking needs a knob.
  virtual void EnableSeek(int on);
  virtual double GetValue() const { return value_; }
  virtual void CreateTextCanvas();

  Picture* GetBackground();
  Canvas* GetBarCanvas();
  Picture* GetKnob();
  int IsDragging() const { return dragging_ ? 1 : 0; }

 private:
  void StartStepTimer();
  // Sets the value from a pointer x over the bar; the share of the bar's
  // width, and the bar's left and width through the out words.
  void SetFromPointer(double x, double* offset, double* width);
  void SendSeek();

  uint32_t face_id_ = 0;
  uint32_t bar_id_ = 0;
  uint32_t knob_id_ = 0;
  uint32_t text_id_ = 0;
  ImageDesc bar_desc_{};
  double value_ = 0;
  double target_ = 0;
  double step_ = 0.01;
  uint32_t period_ = 100;
  EngineEvent notify_{};
  uint64_t token_ = 0;
  uint32_t owner_id_ = 0;
  bool dragging_ = false;
};
