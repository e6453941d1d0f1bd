#pragma once
// A button without an image: its face is a canvas holding a one-pixel frame
// and the caption, redrawn for each state (0 normal, 1 hover, 2 pressed,
// 3 disabled). Menus and message boxes restyle it through DrawState.
#include <cstdint>
#include <string>

#include "engine/objects/control.h"

class Canvas;

class TextButton : public Control {
 public:
  static constexpr int kStateNormal = 0, kStateHover = 1, kStatePressed = 2, kStateDisabled = 3;

  TextButton() = default;
  ~TextButton() override = default;

  int OnEvent(const EngineEvent* event) override;

  virtual Canvas* Create(const char* caption, int32_t width, int32_t height, int32_t font_size,
                         uint32_t colour_key, uint32_t frame_colour, const EngineEvent* click);
  // Null before Create or once someone else destroyed the canvas.
  virtual Canvas* GetCaptionCanvas();
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnPress();
  virtual void OnClick();
  // Any other state draws nothing.
  virtual void DrawState(int state);
  virtual void SetClickEvent(const EngineEvent* event);
  virtual int HitCanvas(int32_t x, int32_t y);
  virtual void SetTextColour(uint32_t colour);
  virtual std::string GetCaption() const { return caption_; }
  virtual void SetCaption(const char* text);
  virtual int GetHoverCursor() const { return hover_cursor_; }
  virtual void SetHoverCursor(int cursor) { hover_cursor_ = cursor; }
  virtual void ShowHoverCursor();
  virtual void HideHoverCursor();

  uint32_t GetFrameColour() const { return frame_colour_; }
  int32_t GetFontSize() const { return font_size_; }
  const EngineEvent& GetClickEvent() const { return click_; }

  static uint32_t InvertColour(uint32_t colour) { return ~colour & 0xFFFFFF; }

 private:
  EngineEvent click_{};
  uint32_t colour_key_ = 0;
  uint32_t frame_colour_ = 0;
  std::string caption_;
  int32_t font_size_ = 0;
  int hover_cursor_ = 0;
};
