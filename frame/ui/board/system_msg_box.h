#pragma once
// The frame's message box: a framed panel with a text, an optional face
// picture, one or two buttons, a close button, an optional countdown and an
// optional link. It acts once: OK, Cancel, the close button or the end of
// the countdown sends the one event the caller chose (a zero event sends
// nothing) and the box removes itself. The request boxes derive from it.
#include <cstdint>
#include <string>

#include "engine/core/modules/engine_event.h"
#include "engine/objects/panel_object.h"

class Button;
class Canvas;
class Picture;

class SystemMsgBox : public PanelObject {
 public:
  static constexpr uint32_t kStyleTwoButtons = 0x1;
  static constexpr uint32_t kStyleExpiryCancels = 0x4;
  static constexpr uint32_t kStyleFace = 0x10;
  static constexpr uint32_t kStyleFaceLoops = 0x20;
  static constexpr uint32_t kTickMs = 1000;

  SystemMsgBox() = default;
  ~SystemMsgBox() override = default;

  int OnEvent(const EngineEvent* event) override;
  void DrawTitle() override;
  // The face's depth becomes `z`; the children keep theirs relative to it.
  void SetZ(double z) override { AddZ(z - GetZ()); }

  // Builds and fills the box; the caller shows, places and stacks it. Null
  // events and image names are allowed.
  virtual void Setup(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int seconds,
                     uint32_t style, const char* face, const char* ok_image, const char* cancel_image);
  virtual void CreateButtons(const EngineEvent* ok, const EngineEvent* cancel, const char* ok_image,
                             const char* cancel_image);
  virtual Button* CreateOkButton(const char* image);
  virtual Button* CreateCancelButton(const char* image);
  virtual void CreateCloseButton();
  virtual void SetCountdown(int seconds);
  virtual void SetFacePicture(const char* face);
  // 1 when it set the text area's size itself, 0 for the default sizing.
  virtual int MeasureText(Canvas* canvas, const std::string& text, int font_size);
  virtual void DrawText(Canvas* canvas, const std::string& text);
  virtual int GetOkButtonHeight();
  virtual int GetTextWidthUnits() { return 17; }
  virtual int GetMinTextLines() { return 4; }
  virtual int GetFaceWidth() { return face_width_; }
  virtual int GetFontSize();
  virtual int GetSideMargin() { return GetFontSize() * 3 / 2; }
  virtual int GetGap() { return GetFontSize(); }
  virtual const char* GetTemplateName() { return "系统信息框模板"; }
  virtual std::string GetBoxTitle();
  virtual bool HasCloseButton() { return true; }
  // Whether the countdown shows its number.
  virtual bool ShowsCountdownNumber() { return true; }
  virtual void OnCountdownTick();
  virtual void OnOk();
  virtual void OnCancel();
  // Goes without sending anything: what it told no longer holds.
  void Dismiss() { Finish(EngineEvent{}); }
  // OK then also opens the URL (http and https only), signed when `sign`
  // is set and the host is one of the platform's.
  virtual void SetLink(const std::string& url, int sign);

  int GetCountdown() const { return countdown_; }
  uint32_t GetStyle() const { return style_; }
  int GetTextWidth() const { return text_width_; }
  int GetTextHeight() const { return text_height_; }
  const EngineEvent& GetOkEvent() const { return ok_event_; }
  const EngineEvent& GetCancelEvent() const { return cancel_event_; }
  const std::string& GetLink() const { return link_; }
  Button* GetOkButton();
  Button* GetCancelButton();
  Button* GetCloseButton();
  Picture* GetFace();
  Canvas* GetTextCanvas();
  Canvas* GetCountdownCanvas();
  bool IsDone() const { return done_; }

 protected:
  void SetTextSize(int width, int height) {
    text_width_ = width;
    text_height_ = height;
  }
  // The text area's top-left corner on the surface.
  double TextLeft();
  double TextTop();
  // Gives the event's parameter 1 a value for the OK event only.
  virtual void BeforeOk(EngineEvent* /*event*/) {}
  // Ends the box: its timed actions go, the event is sent, the box is removed.
  void Finish(const EngineEvent& event);
  Button* MakeButton(const char* image, const char* fallback, uint32_t code);
  void DrawCountdownNumber();

 private:
  int countdown_ = 0;
  uint32_t countdown_canvas_id_ = 0;
  uint32_t ok_id_ = 0;
  uint32_t cancel_id_ = 0;
  uint32_t close_id_ = 0;
  uint32_t face_id_ = 0;
  uint32_t text_id_ = 0;
  uint32_t style_ = 0;
  int text_width_ = 0;
  int text_height_ = 0;
  int face_width_ = 0;
  double buttons_y_ = 0;
  EngineEvent ok_event_{};
  EngineEvent cancel_event_{};
  std::string link_;
  int link_sign_ = 0;
  bool done_ = false;
};
