#pragma once
// The frame of the engine's message box: a draggable canvas with an OK
// button and/or a Cancel button, an optional countdown in seconds, and one
// result per box, posted as the event its creator chose. A choice, or the
// countdown running out (which counts as Cancel), posts the result, then the
// box fades out and is destroyed. Whoever creates it writes the message,
// sizes the canvas and places the buttons.
#include <cstdint>

#include "engine/objects/control.h"

class Canvas;
class TextButton;

class MessageBoxObject : public Control {
 public:
  static constexpr int32_t kButtonWidth = 80, kButtonHeight = 30, kButtonFontSize = 18;
  static constexpr int32_t kMaxCountdown = 99;
  static constexpr uint32_t kTickMs = 1000;
  // The buttons' colour key.
  static constexpr int32_t kButtonKeyParam = 11;

  MessageBoxObject() = default;
  ~MessageBoxObject() override = default;

  int OnEvent(const EngineEvent* event) override;

  // A null event means no button for that choice; a countdown of 0 or less
  // means none. Answers the canvas.
  virtual Canvas* Create(int32_t width, int32_t height, const EngineEvent* ok, const EngineEvent* cancel,
                         int32_t countdown);
  virtual Canvas* GetCanvas();
  virtual TextButton* GetOkButton();
  virtual TextButton* GetCancelButton();
  virtual TextButton* GetExtraButton() { return nullptr; }
  virtual Canvas* GetCountdownCanvas();
  virtual void DrawCountdown();
  // Stops the countdown, fades the box out and destroys it; a second call
  // does nothing.
  virtual void Close();

  int IsClosing() const { return closing_ ? 1 : 0; }
  int32_t GetCountdown() const { return countdown_; }

 private:
  TextButton* MakeButton(const char* caption, uint32_t code, uint32_t colour_key);
  void StartTick();
  // Posts the result and closes, unless a result has already been given.
  void Finish(const EngineEvent& result);

  uint32_t canvas_id_ = 0;
  uint32_t ok_id_ = 0;
  uint32_t cancel_id_ = 0;
  uint32_t countdown_id_ = 0;
  int32_t countdown_ = 0;
  EngineEvent ok_{};
  EngineEvent cancel_{};
  bool closing_ = false;
};
