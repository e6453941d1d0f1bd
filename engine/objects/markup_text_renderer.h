#pragma once
// Lays out and draws text written in the panel mark-up ("<size=20>",
// "<rgb=115,226,149>", "<bold>", ...) into 32-bit pixel buffers. One renderer
// serves every canvas of an object module; a canvas swaps its own style in
// for each drawing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/text_style.h"
#include "platform/text/font.h"

class MarkupTextRenderer {
 public:
  static constexpr int32_t kMaxCharSize = 300;
  static constexpr int32_t kGlyphCell = 300;
  static constexpr size_t kMaxTagBody = 255;

  MarkupTextRenderer();
  ~MarkupTextRenderer();
  MarkupTextRenderer(const MarkupTextRenderer&) = delete;
  MarkupTextRenderer& operator=(const MarkupTextRenderer&) = delete;

  void CreateGlyphBitmap();
  void Release();
  void Lock();
  void Unlock();

  void GetStyle(TextStyle* out) const;
  void SetStyle(const TextStyle* style);
  void SetFont(int32_t size, int32_t weight, const char* face, int32_t italic, int32_t underline);
  // Italic and underline go off.
  void SetFontSize(int32_t size);
  void SetColour(uint32_t colour);

  // `buffer` holds width x height pixels, bytes blue, green, red, alpha.
  void Draw(uint8_t* buffer, int32_t width, int32_t height, int32_t x, int32_t y, std::string_view text);
  // One character (one or two GBK bytes, never mark-up) in `style`, as Draw
  // draws it with that style set, the renderer's own style left as it is:
  // what a rich-text view draws for each of its cells. A character Draw would
  // wrap, or a line break, goes through Draw itself.
  void DrawCharacter(uint8_t* buffer, int32_t width, int32_t height, int32_t x, int32_t y, const TextStyle& style,
                     std::string_view ch);
  // Lays the text out without drawing; tags change the style as in Draw.
  int32_t MeasureHeight(int32_t width, std::string_view text);

  // A tag body (without its brackets): 1 when recognised, its items applied.
  int ParseTag(const char* body, size_t length);
  int ApplyTag(std::string_view key, std::string_view value);
  // The offset of the '>' closing a tag that opens at `pos`, or npos when
  // the body would be empty, longer than kMaxTagBody, hold a NUL or run past
  // the text.
  static size_t FindTagEnd(std::string_view text, size_t pos);

  int32_t WidestExtent() const { return static_cast<int32_t>(widest_); }
  bool HasGlyphBitmap() const { return glyph_ != nullptr; }

 private:
  // Whether the character at index_ was placed (false: the drawing ends).
  bool Layout(std::string_view text);
  void NextLine();
  void RewindLine();
  void DrawGlyph(std::string_view ch);
  // The character's coverage in `font` blended with its cell's top left at
  // (pen_x_, top), the cell `columns` x `rows`.
  struct Ink {
    uint8_t blue, green, red;
    int32_t alpha;
  };
  void BlendGlyph(const plat::Font* font, std::string_view ch, int64_t top, int32_t rows, int32_t columns,
                  bool underline, const Ink& ink);
  void BlendCoverage(const uint8_t* coverage, int64_t stride, int64_t left, int64_t top, int64_t width,
                     int64_t height, int64_t cell_top, int32_t rows, int32_t columns, const Ink& ink);
  // The kept font of these values, made when none is; null when none can be.
  plat::Font* FindFont(int32_t size, int32_t weight, int32_t italic, int32_t underline, std::string_view face);
  bool Drawing() const { return !measuring_ && second_pass_; }
  void BackToStart() { SetStyle(&start_style_); }

  // Canvases swap their styles in and out around every drawing, and a view's
  // cells draw in all its styles on every redraw, so the fonts are kept rather
  // than made again each time: making one renders its glyphs anew.
  struct CachedFont {
    int32_t size, weight, italic, underline;
    std::string face;
    std::shared_ptr<plat::Font> font;
    uint64_t used;  // font_clock_ when last chosen
  };
  static constexpr size_t kCachedFonts = 32;
  // In no order: a style change picks one, and moving fonts to the front
  // would cost more than the pick.
  std::vector<CachedFont> fonts_;
  uint64_t font_clock_ = 0;
  size_t last_font_ = SIZE_MAX;
  plat::Font* font_ = nullptr;
  bool font_made_ = false;
  std::unique_ptr<uint8_t[]> glyph_;  // kGlyphCell x kGlyphCell coverage bytes
  int32_t half_advance_ = 0;
  TextStyle style_;
  TextStyle start_style_;
  TextStyle line_style_;
  uint8_t blue_ = 0, green_ = 0, red_ = 0;

  // Layout of one drawing; 64 bits so that no style value can overflow it.
  uint8_t* buffer_ = nullptr;
  int64_t width_ = 0, height_ = 0;
  int64_t pen_x_ = 0, line_top_ = 0, line_height_ = 0, line_bottom_ = 0;
  size_t index_ = 0, line_index_ = 0;
  // Where the last line that took no text broke; a second one there means
  // nothing fits anywhere and the layout would never end.
  size_t empty_line_at_ = SIZE_MAX;
  bool stalled_ = false;
  int64_t line_x_ = 0;
  bool second_pass_ = false;
  bool measuring_ = false;
  int64_t widest_ = 0;
  int64_t total_height_ = 0;

  std::mutex lock_;
};

struct TextOrigin {
  int32_t x = 0;
  int32_t y = 0;
};

// Spreads a short title over a width x height box: chooses the size, pitch,
// row space and left margin of `style` (one or two lines) and may shorten
// the text with "..". Answers where to draw it.
TextOrigin FitTextInBox(int32_t width, int32_t height, std::string* text, TextStyle* style, int32_t pad_x,
                        int32_t pad_y, int32_t fixed_size);

// Every '<' is followed by an empty comment tag, so that nothing in the text
// can open a tag of the panel mark-up; the text shows as it came. For other
// players' texts (names, chat, reasons) drawn on canvases.
std::string EscapePanelMarkup(std::string_view text);
