#pragma once
// The rich-text view's one record: a character or an embedded object, with
// its own size, colour, flags and font, laid out in content coordinates and
// chained in text order. The view's style flags stand beside it.
#include <cstdint>

// Style of a RichTextView.
enum RichTextStyle : uint32_t {
  RTV_SCROLL_BARS = 0x1,
  RTV_FOLLOW_END = 0x2,
  RTV_SELECTABLE = 0x4,
  RTV_EXTRA = 0x8,
  RTV_BACK_IMAGE = 0x100,
  RTV_BACK_COLOUR = 0x200,
  RTV_LIVE_LINKS = 0x400,
  RTV_URL_LOAD = 0x800,
  RTV_SINGLE_LINE = 0x2000,
  RTV_CARET = 0x4000,
  RTV_AUTO_GROW = 0x8000,
  RTV_MASKED = 0x10000,
  RTV_SYNC_REDRAW = 0x20000,
  RTV_HIDE_ON_FOCUS_LOSS = 0x80000,
};

enum RichTextCellFlags : uint32_t {
  CELL_SINGLE_BYTE = 0x1,
  CELL_DOUBLE_BYTE = 0x2,
  CELL_OBJECT = 0x8,
  CELL_ITALIC = 0x10,
  CELL_UNDERLINE = 0x20,
  CELL_BOLD = 0x80,
  CELL_BUTTON = 0x200,
  CELL_LINK_START = 0x400,
  CELL_LINK_END = 0x800,
  CELL_LINE_FEED = 0x1000,
  CELL_LINK = 0x2000,
  CELL_HIDDEN = 0x8000,
};

// One entry of a view's font table.
struct RichTextFont {
  static constexpr int kFaceBytes = 32;  // with the terminating zero
  char face[kFaceBytes] = {};
};

struct RichTextCell {
  int32_t x;         // left edge
  int32_t y;         // top edge; cells sit on the bottom of their line
  uint16_t width;
  uint16_t height;
  int32_t line_top;
  int32_t spacing;   // extra pixels after the cell
  uint32_t flags;    // cell flags plus the run flags it was made with
  uint8_t content[4];  // one or two character bytes then zeros, or an object id
  uint32_t colour;   // COLORREF
  const RichTextFont* font;  // characters only
  RichTextCell* next;

  int32_t Right() const { return x + width + spacing; }
  int32_t Bottom() const { return y + height; }
  bool Hidden() const { return (flags & CELL_HIDDEN) != 0; }
  bool IsObject() const { return (flags & CELL_OBJECT) != 0; }
  uint32_t ObjectId() const {
    return uint32_t(content[0]) | uint32_t(content[1]) << 8 | uint32_t(content[2]) << 16 |
           uint32_t(content[3]) << 24;
  }
  void SetObjectId(uint32_t id) {
    for (int i = 0; i < 4; ++i) content[i] = static_cast<uint8_t>(id >> (8 * i));
  }
};
