/*
 * Composes a line of text from image frames looked up by character code. Create sets the cell size
 * and flags and makes the canvas, AddGlyph and BindCharacters fill the glyph map, and SetText
 * measures the string, resizes the canvas, draws and aligns it. Measuring and drawing both split
 * the string with CharacterAt, and a character without a glyph still takes up room.
 */
#include "engine/objects/widgets/image_text_object.h"

#include <cstring>

#include "engine/core/blit/render_geometry.h"
#include "engine/objects/canvas.h"

namespace {

// One GBK character: a byte above 0x80 starts a double-byte one (a lead
// byte with nothing after it stands alone).
struct Character {
  uint32_t code;
  size_t bytes;
};

Character CharacterAt(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  // The bytes 0xB0 0xA1 give the code 0xB0A1. The length test keeps a lead byte at the very end
  // from reading past the text.
  if (b > 0x80 && i + 1 < text.size()) return {b * 256u + static_cast<unsigned char>(text[i + 1]), 2};
  return {b, 1};
}

int32_t Clamp32(int64_t v) { return TruncToInt(static_cast<double>(v)); }

}  // namespace

Canvas* ImageTextObject::GetCanvas() { return GetFaceAs<Canvas>(); }

const ImageDesc* ImageTextObject::FindGlyph(uint32_t code) const {
  auto it = glyphs_.find(code);
  return it == glyphs_.end() ? nullptr : &it->second;
}

void ImageTextObject::Create(int32_t cell_width, int32_t cell_height, uint32_t flags) {
  cell_width_ = cell_width;
  cell_height_ = cell_height;
  flags_ = flags;
  if (auto* canvas = dynamic_cast<Canvas*>(NewCanvas(cell_width, cell_height, kColourKey)))
    SetFace(canvas, LINK_FACE_DEFAULT);
}

bool ImageTextObject::AddGlyph(const char* character, const ImageDesc* desc) {
  if (!character || !desc) return false;
  const size_t n = std::strlen(character);
  const auto first = static_cast<unsigned char>(character[0]);
  // Pass one character at a time: "12" would be bound as 0x3132, a code CharacterAt never yields,
  // because 0x31 is no lead byte.
  const uint32_t code = n < 2 ? first : first * 256u + static_cast<unsigned char>(character[1]);
  // emplace leaves an existing entry alone, so the old binding has to go first.
  glyphs_.erase(code);
  glyphs_.emplace(code, *desc);
  return true;
}

void ImageTextObject::BindCharacters(const char* characters, const char* image_name) {
  ImageDesc frame;
  GetImageDesc(&frame, image_name, 0);
  if (!frame.image || !characters) return;
  const std::string_view text(characters);
  const uint32_t frames = frame.image->frame_count;
  const int32_t width = frame.width;
  uint32_t n = 0;
  for (size_t i = 0; i < text.size() && n < frames; ++n) {
    const Character c = CharacterAt(text, i);
    ImageDesc glyph = frame;
    glyph.frame = static_cast<int32_t>(n);
    // The flags are read here, so Create comes before binding. In fixed cells a frame 20 wide
    // gives a double-byte character 20 and a single-byte one 10.
    glyph.width = c.bytes == 2 || Proportional() ? width : width / 2;
    glyphs_.erase(c.code);
    glyphs_.emplace(c.code, glyph);
    i += c.bytes;
  }
}

int32_t ImageTextObject::MeasureWidth(std::string_view text) const {
  int64_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const Character c = CharacterAt(text, i);
    const ImageDesc* glyph = FindGlyph(c.code);
    const bool wide = c.bytes == 2;
    int64_t gap = spacing_;
    if (Proportional()) {
      width += glyph ? glyph->width : wide ? cell_width_ : cell_width_ / 2;
    } else {
      width += wide ? cell_width_ : cell_width_ / 2;
      if (!wide) gap = spacing_ / 2;
    }
    i += c.bytes;
    // Spacing goes between characters, not after the last. With fixed cells of 20 and spacing 4,
    // "12" measures 10 + 2 + 10 = 22.
    if (i < text.size()) width += gap;
  }
  return Clamp32(width);
}

void ImageTextObject::SetText(const char* text) {
  Canvas* canvas = GetCanvas();
  if (!canvas) return;
  if (!text) text = "";
  const int32_t width = MeasureWidth(text);
  canvas->Resize(width, cell_height_);
  canvas->SetSize(width, cell_height_);
  canvas->Clear();
  DrawText(canvas, 0, 0, text, kPenAtX);
  Align();
}

void ImageTextObject::DrawText(Canvas* canvas, int32_t x, int32_t y, const char* text, int mode) {
  if (!canvas || !text) return;
  const std::string_view s(text);
  const int64_t n = static_cast<int64_t>(s.size());
  const int64_t cells = int64_t(cell_width_) + spacing_;
  // Each byte counts as half a cell with its spacing. For "1234", cells of 20 and spacing 4, half
  // back moves the pen 4 * 24 / 2 = 48, so the text ends at x; a quarter back moves it 24 and
  // centres the text on x.
  int64_t pen = mode == kPenAtX ? x : mode == kPenQuarterBack ? x - n * cells / 4 : x - n * cells / 2;
  // A glyph of no size would stand for the whole canvas: it is skipped.
  auto draw = [&](const ImageDesc* glyph, int64_t top, int64_t w, int64_t h) {
    if (glyph && w > 0 && h > 0) canvas->DrawImage(glyph, Clamp32(pen), Clamp32(top), Clamp32(w), Clamp32(h), 0, 1.0);
  };
  for (size_t i = 0; i < s.size();) {
    const Character c = CharacterAt(s, i);
    const ImageDesc* glyph = FindGlyph(c.code);
    const bool wide = c.bytes == 2;
    if (Proportional() && glyph) {
      // Centred on the cell's height: a glyph 20 high in a cell of 30 starts 5 below y.
      draw(glyph, int64_t(y) + cell_height_ / 2 - glyph->height / 2, glyph->width, glyph->height);
      pen += int64_t(glyph->width) + spacing_;
    } else if (wide) {
      // Proportional text gets here only without a glyph, so just the pen moves.
      if (!Proportional()) draw(glyph, y, cell_width_, cell_height_);
      pen += cells;
    } else {
      if (!Proportional()) draw(glyph, y, cell_width_ / 2, cell_height_);
      pen += cell_width_ / 2 + spacing_ / 2;
    }
    i += c.bytes;
  }
}

void ImageTextObject::Align() {
  Canvas* canvas = GetCanvas();
  if (!canvas) return;
  const double x = GameObject::GetX(), y = GameObject::GetY();
  const double half = canvas->GameObject::GetWidth() / 2;
  if (flags_ & kLeftAligned) {
    // MoveTo places the canvas by its centre: with x at 100 and a width of 46 the centre goes to
    // 123, leaving the left edge at 100. The offset depends on the width, so SetText aligns after
    // resizing.
    canvas->MoveTo(x + half, y);
  } else if (flags_ & kRightAligned) {
    canvas->MoveTo(x - half, y);
  } else {
    canvas->MoveTo(x, y);
  }
  canvas->Refresh();
}

void ImageTextObject::MoveBy(double dx, double dy) {
  Control::MoveBy(dx, dy);
  Align();
}
