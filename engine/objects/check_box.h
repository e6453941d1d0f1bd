#pragma once
// A two-state image control: frame 0 unchecked, frame 1 checked. Each left
// press on the face flips it and posts the owner's event for that direction.
#include <cstdint>

#include "engine/objects/control.h"

class CheckBox : public Control {
 public:
  CheckBox() = default;
  ~CheckBox() override = default;

  int GetType() const override { return 6; }
  int OnEvent(const EngineEvent* event) override;

  // Answers the state; posts nothing.
  virtual int Create(const ImageDesc* desc, int state);
  virtual int GetChecked() const { return state_; }
  // Posts the event of the new state even when it did not change.
  virtual void SetChecked(int state);
  virtual void SetCheckedEvent(const EngineEvent* event);
  virtual void SetUncheckedEvent(const EngineEvent* event);
  // A state other than 0 or 1 ignores presses.
  virtual void Toggle();

 private:
  Picture* Face();
  void ShowFrame(int32_t frame);
  void PostIfSet(const EngineEvent& event);

  int state_ = 0;
  EngineEvent checked_{};
  EngineEvent unchecked_{};
};
