#pragma once
// The frame's request boxes, on the notice template without a close button:
// another player asks to see the cards or to leave (agree or refuse, the
// requester's face in its frame), and the own forced-exit request with a
// typed reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/ui/board/system_msg_box.h"

class RichTextEdit;

// A request line in bold over two rules, the requester's face in its frame.
class RequestNoticeBox : public SystemMsgBox {
 public:
  const char* GetTemplateName() override { return "系统通知框模板"; }
  std::string GetBoxTitle() override { return {}; }
  bool HasCloseButton() override { return false; }
  void SetFacePicture(const char* face) override;
  int MeasureText(Canvas* canvas, const std::string& text, int font_size) override;
  void DrawText(Canvas* canvas, const std::string& text) override;

 protected:
  // The width the requester's name needs, in font sizes.
  int WidthUnits() const;
  size_t name_length_ = 0;
};

class CardViewRequestBox : public RequestNoticeBox {
 public:
  virtual void ShowRequest(const std::string& name, const char* face, const EngineEvent* agree,
                           const EngineEvent* refuse);
};

class QuitReplyBox : public RequestNoticeBox {
 public:
  virtual void ShowRequest(const std::string& name, const std::string& reason, const char* face,
                           const EngineEvent* agree, const EngineEvent* refuse, int seconds);
  int MeasureText(Canvas* canvas, const std::string& text, int font_size) override;
  void DrawText(Canvas* canvas, const std::string& text) override;
  bool ShowsCountdownNumber() override { return false; }

 private:
  std::string reason_;
};

// The OK event carries the typed reason in parameter 1: a text of the box's,
// valid while the event is delivered; the receiver copies it.
class QuitRequestBox : public SystemMsgBox {
 public:
  virtual void ShowRequest(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel, int lines);
  // Bytes; 0 = no limit.
  virtual void SetMaxLength(int32_t bytes);
  int MeasureText(Canvas* canvas, const std::string& text, int font_size) override;
  void DrawText(Canvas* canvas, const std::string& text) override;

  std::string GetReason();
  RichTextEdit* GetInput();

 protected:
  void BeforeOk(EngineEvent* event) override;

 private:
  int lines_ = 3;
  uint32_t input_id_ = 0;
  std::string reason_;
};
