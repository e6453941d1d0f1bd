/*
 * Draws GBK labels into a Bitmap with fonts cached by height, weight and face. The text is first
 * rendered character by character into a temporary coverage buffer, then blended onto the target
 * in up to three passes: outline, shadow, fill. The centred and vertical variants work out
 * positions from the measured width and leave the drawing to Draw.
 */
#include "tools/qp-skin-builder/skin_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/text_codec.h"

namespace skin {

plat::Font* TextPainter::FontFor(const TextStyle& style) {
  auto key = std::make_pair(style.height, std::make_pair(style.bold, std::string(style.face)));
  auto it = fonts_.find(key);
  // The result is stored even when it is null, so a font that failed to open is not tried again.
  if (it == fonts_.end())
    it = fonts_.emplace(key, plat::Font::Create(style.height, style.bold ? 700 : 400, false, false, style.face)).first;
  return it->second.get();
}

bool TextPainter::Ready() { return FontFor(TextStyle{}) != nullptr; }

int TextPainter::Width(std::string_view gbk, const TextStyle& style) {
  plat::Font* font = FontFor(style);
  return font ? font->MeasureText(gbk).width + (style.outline >> 24 ? 2 : 0) : 0;
}

void TextPainter::Draw(Bitmap& target, std::string_view gbk, int x, int y, const TextStyle& style) {
  plat::Font* font = FontFor(style);
  if (!font) return;
  // An outline needs one pixel on every side: at height 12 the cell gets 12 + 2 + 2 = 16 rows. The
  // blends subtract pad again, which keeps the glyphs themselves at (x, y).
  const int pad = (style.outline >> 24) ? 1 : 0;
  const int w = font->MeasureText(gbk).width + 2 * pad + 2, h = style.height + 2 * pad + 2;
  std::vector<uint8_t> cell(size_t(w) * h, 0);
  int pen = pad;
  for (size_t i = 0; i < gbk.size();) {
    // At least one byte is consumed, as a zero length would loop forever.
    size_t n = std::max<size_t>(plat::GbkCharLength(gbk, i), 1);
    pen += font->DrawChar(gbk.substr(i, n), cell.data() + size_t(pad) * w + pen, w - pen, h - pad, w);
    i += n;
  }
  auto coverage = [&](int i, int j) { return (i < 0 || j < 0 || i >= w || j >= h) ? 0 : cell[size_t(j) * w + i]; };
  if (pad) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // The strongest coverage in the 3x3 neighbourhood widens the glyph by one pixel.
        int around = 0;
        for (int dj = -1; dj <= 1; ++dj)
          for (int di = -1; di <= 1; ++di) around = std::max(around, int(coverage(i + di, j + dj)));
        if (around) target.Blend(x - pad + i, y - pad + j, style.outline, around / 255.0);
      }
  }
  if (style.shadow >> 24) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (uint8_t c = coverage(i, j)) target.Blend(x - pad + i + 1, y - pad + j + 1, style.shadow, c / 255.0);
  }
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (uint8_t c = coverage(i, j)) target.Blend(x - pad + i, y - pad + j, style.colour, c / 255.0);
}

void TextPainter::DrawCentred(Bitmap& target, std::string_view gbk, int x, int y, int w, int h,
                              const TextStyle& style) {
  const int tw = Width(gbk, style);
  Draw(target, gbk, x + (w - tw) / 2, y + (h - style.height) / 2, style);
}

void TextPainter::DrawVertical(Bitmap& target, std::string_view gbk, int cx, int y, const TextStyle& style) {
  for (size_t i = 0; i < gbk.size();) {
    size_t n = std::max<size_t>(plat::GbkCharLength(gbk, i), 1);
    std::string_view ch = gbk.substr(i, n);
    Draw(target, ch, cx - Width(ch, style) / 2, y, style);
    y += style.height;
    i += n;
  }
}

}  // namespace skin
