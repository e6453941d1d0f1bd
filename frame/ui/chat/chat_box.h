#pragma once
// The side panel's chat box ("ChatBox"): the chat view with every chat line
// and notice of the frame, its background from the skin, and the face
// picker that the side panel's face button opens over the input bar.
#include <cstdint>
#include <string>

#include "engine/objects/control.h"

class ChatRichText;
class FacePickerBoard;

class ChatBox : public Control {
 public:
  static constexpr const char* kObjectName = "ChatBox";
  static constexpr const char* kFaceButtonName = "系统栏表情按钮";
  static constexpr const char* kFaceIndexName = "表情索引.text";
  static constexpr uint32_t kViewStyle = 0x40F;
  static constexpr int32_t kMaxFontHeight = 30;
  static constexpr int32_t kLongMaxFontHeight = 3000;
  static constexpr int32_t kAfterLongMaxFontHeight = 300;

  ChatBox() = default;
  ~ChatBox() override = default;

  void OnCreate() override;
  int OnEvent(const EngineEvent* event) override;

  virtual void Layout();
  virtual void ToggleFacePicker();
  virtual void LoadFaceIndex();
  virtual void PlaceFacePicker();
  virtual void Clear();
  // A line of the frame: the plain run, appended, scrolled to the end.
  virtual void AppendLine(const char* text);
  // A long text whose links are live and whose sizes may be large.
  virtual void AppendLongText(const char* text);

  ChatRichText* GetRichText() const;
  FacePickerBoard* GetFacePicker() const;

 private:
  uint32_t rich_text_id_ = 0;
  uint32_t face_picker_id_ = 0;
};
