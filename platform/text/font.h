#pragma once
// The text rasteriser behind the engine's drawn text: a font made from what
// the Windows font call took (pixel height, weight, italic, underline, a face
// name such as "宋体") and drawn one GBK character at a time into a coverage
// cell. The faces are the installed WenQuanYi fonts found through fontconfig;
// any other installed font stands in when those are missing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/font_pattern.h"

namespace plat {

struct TextExtent {
  int32_t width = 0;
  int32_t height = 0;
};

class Font {
 public:
  // Heights beyond this are refused by Create.
  static constexpr int32_t kMaxHeight = 1024;

  // Null when the height is not in 1..kMaxHeight or no font file at all can
  // be found or opened. `face` is a GBK face name; empty is the default face.
  static std::unique_ptr<Font> Create(int32_t height, int32_t weight, bool italic, bool underline,
                                      std::string_view face);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Draws one character (1 or 2 GBK bytes) with the top of the character
  // cell at row 0 and its left edge at column 0 of `cell`, coverage 0..255 a
  // byte, rows `stride` bytes apart. Coverage is only added (max), nothing
  // is written outside cell_width x cell_height. Answers the advance.
  int32_t DrawChar(std::string_view gbk_char, uint8_t* cell, int32_t cell_width, int32_t cell_height,
                   int32_t stride) const;
  // A character's coverage as DrawChar adds it to a cell, without the
  // underline: `width` x `rows` bytes, a row `width` apart, its top left at
  // (left, top) of the cell, which may be outside it.
  struct GlyphView {
    const uint8_t* coverage;
    int32_t left, top, width, rows;
  };
  // Hands `use` the character's coverage while it holds, unless the
  // character shows nothing; answers the advance as DrawChar does.
  int32_t ViewChar(std::string_view gbk_char, void (*use)(const GlyphView& glyph, void* context),
                   void* context) const;
  // Width (sum of advances) and height (the pixel height) of a GBK text.
  TextExtent MeasureText(std::string_view gbk) const;

  // How many characters it has loaded from the face: what its kept glyphs
  // could not serve.
  int64_t LoadedGlyphs() const;
  // How many glyph buffers every font of the process has made or grown: a
  // font made after others went takes the buffers they left.
  static int64_t GlyphBuffersMade();

  int32_t Height() const { return height_; }
  // The family fontconfig chose, UTF-8 (for logs and tests).
  const std::string& Family() const { return family_; }
  const std::string& FilePath() const { return path_; }

 private:
  struct Impl;
  Font() = default;
  std::unique_ptr<Impl> impl_;
  int32_t height_ = 0;
  std::string family_;
  std::string path_;
};

// Another library of the process (the browser engine) uses fontconfig too:
// its configuration is then not handed back at exit.
void ShareFontconfig();

}  // namespace plat
