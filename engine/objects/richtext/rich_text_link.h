#pragma once
// The active part of a link run in rich text: the text a click sends to the
// view that owns the run, and an optional picture faded in over the view
// while the pointer is on the run.
#include <cstdint>
#include <string>

#include "engine/objects/control.h"

class Picture;

class RichTextLink : public Control {
 public:
  static constexpr uint32_t kCmdOpenLink = 80000007;

  RichTextLink() = default;
  ~RichTextLink() override;

  // An empty picture name makes no picture.
  virtual void Set(const char* link_text, const char* picture_name, uint32_t receiver_id);
  // Posts a copy of the link text to the receiver; nothing for an empty text.
  virtual void Notify();
  virtual void ShowPicture(int32_t a, int32_t b);
  virtual void HidePicture();
  virtual void OnHover();

  const std::string& GetLinkText() const { return link_text_; }
  uint32_t GetReceiverId() const { return receiver_id_; }
  // Null when there is none or someone else destroyed it.
  Picture* GetHoverPicture();

 private:
  std::string link_text_;
  uint32_t picture_id_ = 0;
  uint32_t receiver_id_ = 0;
};
