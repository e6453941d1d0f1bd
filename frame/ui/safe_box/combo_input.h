#pragma once
// The amount field of the move dialogs: a digit edit in the "InputBoxBkg"
// frame with a pick button that drops down the amounts entered before (at
// most six, oldest first).
#include <cstdint>
#include <deque>
#include <string>

#include "engine/objects/control.h"

class Button;
class Canvas;
class DropList;
class InputEdit;

inline constexpr uint32_t CMD_COMBO_TOGGLE = 80000031;
inline constexpr uint32_t CMD_COMBO_PICKED = 80000032;

class ComboInput : public Control {
 public:
  static constexpr size_t kHistoryKept = 6;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;
  virtual void Layout();
  virtual void SetComboWidth(int32_t width);
  virtual void SetText(const char* text);
  virtual void ClearText();
  virtual void AddHistory(const char* text);
  virtual void ToggleList();
  virtual void Focus();
  virtual std::string GetText();
  void SetMaxLength(int32_t bytes);

  InputEdit* GetEdit();
  Button* GetPickButton();
  DropList* GetDropList();
  const std::deque<std::string>& GetHistory() const { return history_; }

 private:
  Canvas* GetFrameCanvas();

  int32_t combo_width_ = 0;
  uint32_t edit_id_ = 0;
  uint32_t pick_id_ = 0;
  uint32_t list_id_ = 0;
  uint32_t frame_id_ = 0;
  // A deque keeps each text where it is while others come and go, so the
  // rows can point at theirs.
  std::deque<std::string> history_;
};
