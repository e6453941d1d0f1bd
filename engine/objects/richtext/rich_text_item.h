#pragma once
// An object that stands in rich text like one character: a picture, an
// animation or a picture button. Copied as plain text it gives its
// placeholder. A button's click posts its click text to its receiver.
#include <cstdint>
#include <string>

#include "engine/core/util/make_rect.h"
#include "engine/objects/control.h"

class Picture;

class RichTextItem : public Control {
 public:
  static constexpr uint32_t kCmdClick = 80000007;
  static constexpr uint32_t kEventViewSize = 1050;
  static constexpr int32_t kFrameNormal = 0, kFrameHover = 1, kFramePressed = 2, kFrameDisabled = 3;

  RichTextItem();
  ~RichTextItem() override = default;

  int OnEvent(const EngineEvent* event) override;

  // A width or height of 0 takes the image's.
  virtual void CreatePicture(ImageDesc desc, int32_t width, int32_t height);
  virtual void CreateAnimation(const char* name, int32_t width, int32_t height);
  virtual void CreateButton(const char* name, uint32_t receiver_id, int32_t width, int32_t height);
  // The size of the view's text area; derived items may fit themselves to it.
  virtual void OnViewSize(int32_t /*width*/, int32_t /*height*/) {}
  virtual void SetClickText(const char* text) { click_text_ = text ? text : ""; }
  virtual void ShowItem();
  virtual void HideItem();
  virtual void SetClip(const Rect& rect);
  virtual void SetPlaceholder(const char* text) { placeholder_ = text ? text : ""; }
  virtual const std::string& GetPlaceholder() const { return placeholder_; }
  virtual uint32_t GetFaceId();
  virtual int32_t GetItemWidth() const;
  virtual int32_t GetItemHeight() const;
  virtual void EmptyHook() {}
  void SetFaceFrame(int32_t n);

  const std::string& GetClickText() const { return click_text_; }
  uint32_t GetReceiverId() const { return receiver_id_; }

 private:
  Picture* FacePicture();
  // A sized picture of the image, made the face.
  Picture* MakeFace(const ImageDesc& desc, int32_t width, int32_t height);

  std::string placeholder_;
  std::string click_text_;
  uint32_t receiver_id_ = 0;
};
