#pragma once
// The tooltip: a small framed text box that fades in over the top edge of
// its target while the pointer is on the target and goes at once when the
// pointer leaves. Its face is a canvas on the top layer; it takes no input.
#include <cstdint>

#include "engine/objects/control.h"

class Canvas;

class HintButton : public Control {
 public:
  static constexpr int32_t kMargin = 3;
  static constexpr uint32_t kFrameColour = 0xE7BFC8;
  static constexpr uint32_t kColourKey = 0xFFFFFF;
  static constexpr int32_t kFontSize = 12;
  static constexpr double kFadeStep = 0.2;

  HintButton() = default;
  ~HintButton() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  // Nothing without a canvas.
  virtual void SetText(const char* text, int32_t max_width);
  // Sets the text, then shows the hint while the pointer is on the target;
  // the target's own enter and leave handling stays. Nothing for null.
  virtual void Attach(GameObject* target, const char* text, int32_t max_width);
  virtual void ShowHint(double fade_step, int auto_hide);
  virtual void HideHint();
  virtual void DrawFrame();
  // Left edge on the target's centre line, bottom edge on its top edge,
  // kept inside the screen.
  virtual void PlaceNear(GameObject* target);
  // Sizes the canvas for the text; answers the margin (0 without a canvas).
  virtual int32_t Layout(const char* text, int32_t max_width);
  // Null before OnCreate.
  virtual Canvas* GetCanvas();
};
