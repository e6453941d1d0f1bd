#pragma once
// What the safe box, its move dialogs, the keypad and the quick-set dialog
// share: the framed panel of "系统信息框模板" with its title drawing, the body
// canvas with a 15-pixel margin, captioned buttons, OK and Cancel, the close
// button, the hide, and centring on the engine surface.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/panel_object.h"
#include "frame/ui/safe_box/safe_box_rules.h"

class Button;
class Canvas;

class SafeBoxPanel : public PanelObject {
 public:
  static constexpr const char* kFace = "宋体";
  static constexpr uint32_t kKey = 0xFF00FF;
  static constexpr double kChildZ = 0.02;

  void DrawTitle() override;
  virtual void HidePanel();
  void CentreOnSurface();
  // Shows the message box of these panels: 10 seconds, the dealer's face.
  static void ShowBox(const std::string& text, const EngineEvent* ok = nullptr, int style = 48);
  // The protection-password question with its wait tip: what the take does
  // next, the keypad's number in `n`, why it failed in `error`.
  static TakeStep AskProtectionQuestion(int32_t* n, std::string* error);
  // The button this panel made whose click sends `code`, or null.
  Button* FindButton(uint32_t code);

 protected:
  // The frame and title; `width` x `height` is the panel's size.
  void MakePanel(const char* title, int32_t width, int32_t height);
  // The body canvas, made the content, 15 pixels inside the body rectangle.
  Canvas* MakeBodyCanvas();
  Canvas* GetBody() { return FindObjectAs<Canvas>(body_id_); }
  // The body canvas cleared, with the short texts' font in black.
  Canvas* ClearBody();
  // A button of `picture` whose click is {panel, code, param1, 0}, with a
  // centred caption; a child of `parent` (the panel when null).
  Button* MakeButton(const char* picture, uint32_t code, uintptr_t param1, const char* caption, int32_t font_size,
                     GameObject* parent);
  void MakeOkCancel(uint32_t ok_code, uint32_t cancel_code);
  void MakeCloseButton(uint32_t code);

 private:
  uint32_t body_id_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> buttons_;  // click code, object id
};
