#pragma once
// The chat's rich-text view: the engine's view with a few more attributes
// ("s=" sizes in twips, a bold run one pixel taller, "e=l" links over the
// text up to the next "<>"), faces written "#" and a two-character name, a
// background painted in three parts across, and links that open only web
// pages or the program's own temporary folders.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/richtext/rich_text_view.h"

class ChatRichText : public RichTextView {
 public:
  static constexpr int32_t kRunHeight = 12;
  static constexpr int32_t kRunWeight = 400;

  ChatRichText() { SetNumbersKeptWhole(true); }
  ~ChatRichText() override = default;

  int ParseTagAttributes(std::string_view inner) override;
  int ParseItemTag(std::string_view inner) override;
  size_t ContinueAfterTag(std::string_view text, size_t after) override;
  void DrawFaceImage(ImageDesc desc, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void OpenUrl(const char* text) override;
  void OnFocusLost() override;
  // Colour 0, and the plain 12-pixel 宋体 run.
  virtual void ResetRunStyle();

  // The folder a local link names, as a canonical native path, when it lies
  // inside one of `roots` (GBK or native, '\\' or '/'); else empty.
  static std::string LocalFolderToOpen(const std::string& address, const std::vector<std::string>& roots);

 private:
  // Set by an "e=l" or "url=l" tag while links are live: the text after the
  // tag up to "<>" becomes a link.
  bool link_follows_ = false;
  uint32_t reserved_ = 0;
};
