#pragma once
// Labels of the skin drawn with the platform's fonts (the WenQuanYi faces):
// GBK text, coverage cells turned into coloured, optionally outlined pixels.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/text/font.h"
#include "tools/qp-skin-builder/skin_bitmap.h"

namespace skin {

struct TextStyle {
  int height = 12;
  bool bold = false;
  uint32_t colour = 0xFF000000;
  uint32_t outline = 0;  // alpha 0: none
  uint32_t shadow = 0;   // drawn one pixel down and right; alpha 0: none
  const char* face = "黑体";
};

class TextPainter {
 public:
  // False when no font at all could be opened: the labels would be blank.
  bool Ready();
  int Width(std::string_view gbk, const TextStyle& style);
  // Top-left of the text cell at (x, y).
  void Draw(Bitmap& target, std::string_view gbk, int x, int y, const TextStyle& style);
  // Centred in the rectangle.
  void DrawCentred(Bitmap& target, std::string_view gbk, int x, int y, int w, int h, const TextStyle& style);
  // Each character under the one before, centred on column `cx`.
  void DrawVertical(Bitmap& target, std::string_view gbk, int cx, int y, const TextStyle& style);

 private:
  plat::Font* FontFor(const TextStyle& style);
  std::map<std::pair<int, std::pair<bool, std::string>>, std::unique_ptr<plat::Font>> fonts_;
};

}  // namespace skin
