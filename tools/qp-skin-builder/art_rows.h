#pragma once
// A pack's pictures as rows of data: each row names a picture and the
// building block that draws it with the row's sizes, texts and colours.
// Pictures of their own kind are drawn by a function of the pack; a group
// row adds several pictures whose names are made (the cards in each size).
// AddRows walks the rows in order, which is the pack's order.
#include <cstdint>
#include <span>

#include "tools/qp-skin-builder/skin_art.h"
#include "tools/qp-skin-builder/skin_pack.h"

namespace skin {

enum class ArtKind : uint8_t {
  kCaption,     // CaptionButton(w, h, text, colour, number = text height)
  kVertical,    // VerticalButton(w, h, text, colour)
  kPlain,       // Button(w, h, colour) with nothing on its face
  kClose,       // CloseButton(w, colour)
  kArrow,       // ArrowButton(w, h, number = direction, colour)
  kCheckBox,    // CheckBox(w)
  kDigits,      // Digits(w, h, colour, second = outline, text = extra)
  kGlyphs,      // Glyphs(text, w, h, colour, second = outline)
  kLabel,       // Label(text, h, colour, second = outline)
  kBanner,      // Banner(text, w, h, colour, number = frames, delay)
  kBoard,       // Board(w, h, text = title, colour = frame, second, third = body)
  kSideBlock,   // a vertical gradient second..third with a darker last line
  kStrip,       // a vertical gradient second..third
  kDrawn,       // draw(art, number)
  kGroup,       // group(art, pack)
};

struct ArtRow {
  const char* name = nullptr;
  ArtKind kind = ArtKind::kDrawn;
  int w = 0, h = 0;
  const char* text = "";
  uint32_t colour = 0, second = 0, third = 0;
  int number = 0;
  uint32_t delay = 0;
  SkinImage (*draw)(SkinArt& art, int number) = nullptr;
  void (*group)(SkinArt& art, SkinPack& pack) = nullptr;
};

// The rows by kind, in the building blocks' argument order.
namespace row {
inline ArtRow Caption(const char* name, int w, int h, const char* text, uint32_t colour, int text_height = 0) {
  return {.name = name, .kind = ArtKind::kCaption, .w = w, .h = h, .text = text, .colour = colour,
          .number = text_height};
}
inline ArtRow Vertical(const char* name, int w, int h, const char* text, uint32_t colour) {
  return {.name = name, .kind = ArtKind::kVertical, .w = w, .h = h, .text = text, .colour = colour};
}
inline ArtRow Plain(const char* name, int w, int h, uint32_t colour) {
  return {.name = name, .kind = ArtKind::kPlain, .w = w, .h = h, .colour = colour};
}
inline ArtRow Close(const char* name, int size, uint32_t colour = kRedButton) {
  return {.name = name, .kind = ArtKind::kClose, .w = size, .colour = colour};
}
inline ArtRow Arrow(const char* name, int w, int h, int direction, uint32_t colour) {
  return {.name = name, .kind = ArtKind::kArrow, .w = w, .h = h, .colour = colour, .number = direction};
}
inline ArtRow CheckBox(const char* name, int size) { return {.name = name, .kind = ArtKind::kCheckBox, .w = size}; }
inline ArtRow Digits(const char* name, int w, int h, uint32_t colour, uint32_t outline, const char* extra = "") {
  return {.name = name, .kind = ArtKind::kDigits, .w = w, .h = h, .text = extra, .colour = colour, .second = outline};
}
inline ArtRow Glyphs(const char* name, const char* chars, int w, int h, uint32_t colour, uint32_t outline) {
  return {.name = name, .kind = ArtKind::kGlyphs, .w = w, .h = h, .text = chars, .colour = colour, .second = outline};
}
inline ArtRow Label(const char* name, const char* text, int height, uint32_t colour, uint32_t outline = 0) {
  return {.name = name, .kind = ArtKind::kLabel, .h = height, .text = text, .colour = colour, .second = outline};
}
inline ArtRow Banner(const char* name, const char* text, int w, int h, uint32_t colour, int frames = 4,
                     uint32_t delay = 150) {
  return {.name = name, .kind = ArtKind::kBanner, .w = w, .h = h, .text = text, .colour = colour, .number = frames,
          .delay = delay};
}
inline ArtRow Board(const char* name, int w, int h, const char* title, uint32_t frame, uint32_t body_top,
                    uint32_t body_bottom) {
  return {.name = name, .kind = ArtKind::kBoard, .w = w, .h = h, .text = title, .colour = frame,
          .second = body_top, .third = body_bottom};
}
inline ArtRow SideBlock(const char* name, int w, int h, uint32_t top, uint32_t bottom) {
  return {.name = name, .kind = ArtKind::kSideBlock, .w = w, .h = h, .second = top, .third = bottom};
}
inline ArtRow Strip(const char* name, int w, int h, uint32_t top, uint32_t bottom) {
  return {.name = name, .kind = ArtKind::kStrip, .w = w, .h = h, .second = top, .third = bottom};
}
inline ArtRow Drawn(const char* name, SkinImage (*draw)(SkinArt&, int), int number = 0) {
  return {.name = name, .kind = ArtKind::kDrawn, .number = number, .draw = draw};
}
inline ArtRow Group(void (*group)(SkinArt&, SkinPack&)) { return {.kind = ArtKind::kGroup, .group = group}; }
}  // namespace row

// The picture of one row (not of a group row).
SkinImage DrawRow(SkinArt& art, const ArtRow& row);
// Every row's pictures into `pack`, in order.
void AddRows(SkinArt& art, SkinPack& pack, std::span<const ArtRow> rows);

// The blocks of the side panels and bars, shared by the rows and the packs'
// own drawings.
Bitmap Strip(int w, int h, uint32_t top, uint32_t bottom);
Bitmap SideBlock(int w, int h, uint32_t top, uint32_t bottom);

}  // namespace skin
