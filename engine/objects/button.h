#pragma once
// The image button: a control whose face shows one frame of a multi-frame
// image per state (0 normal, 1 hover, 2 pressed, 3 disabled). Pointer input
// on the face changes the state, plays the state sounds, swaps the cursor
// and sends one click event to whoever the creator names.
#include <cstdint>
#include <string>

#include "engine/objects/control.h"

class Canvas;

class Button : public Control {
 public:
  // Style flags.
  static constexpr uint32_t kHeldDown = 1;
  static constexpr uint32_t kFireOnPress = 2;
  static constexpr uint32_t kKeyboard = 4;
  // Sound indices: leave, enter, press, and one kept for the owner.
  static constexpr int kSoundCount = 4;
  static constexpr int32_t kFrameNormal = 0, kFrameHover = 1, kFramePressed = 2, kFrameDisabled = 3;
  static constexpr uint32_t kEnterKey = 13;

  Button() = default;
  ~Button() override = default;

  int GetType() const override { return 8; }
  int OnEvent(const EngineEvent* event) override;

  virtual void Create(const ImageDesc* desc, const EngineEvent* click, uint32_t style, uint32_t face_flags);
  virtual void SetClickEvent(const EngineEvent* event);
  virtual void SetImage(const ImageDesc* desc, int resize);
  // Laid over the face on first use; null before Create.
  virtual Canvas* GetCaptionCanvas();
  // Out-of-range indices are ignored.
  virtual void SetSound(int index, const char* name);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnPress();
  virtual void OnClick();
  virtual void ShowPressed();
  virtual void ShowNormal();
  virtual int HitFace(int32_t x, int32_t y);
  virtual void SetFrame(int32_t frame);
  virtual int32_t GetFrame();
  virtual void FireClick();
  virtual void SetCaption(const char* text, uint32_t colour, int32_t font_size);
  virtual void SetFireOnPress() { style_ |= kFireOnPress; }
  virtual void ClearFireOnPress() { style_ &= ~kFireOnPress; }
  virtual void SetDown(int down);
  virtual int IsDown() const { return (style_ & kHeldDown) != 0; }
  virtual int GetHoverCursor() const { return hover_cursor_; }
  virtual void SetHoverCursor(int cursor) { hover_cursor_ = cursor; }
  virtual void ShowHoverCursor();
  virtual void HideHoverCursor();

  const std::string& GetSound(int index) const;
  uint32_t GetStyle() const { return style_; }
  const EngineEvent& GetClickEvent() const { return click_; }

 private:
  // The face while it is still linked; null before Create or once someone
  // else destroyed it.
  Picture* Face();
  void PlayStateSound(int index);

  uint32_t caption_id_ = 0;
  EngineEvent click_{};
  std::string sounds_[kSoundCount];
  uint32_t style_ = 0;
  int hover_cursor_ = 0;
};

// Both hover-cursor reactions: the object named "object_cursor" gets the
// hover event, else the system cursor changes. Shared by the text button.
void ShowHoverCursorFor(EngineObject* owner, bool on);
