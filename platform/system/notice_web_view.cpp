/*
 * Paints a framed grey picture with one centred line of text where a page would be, and reports
 * each permitted navigation as failed. SetSize hands the size to the base class before Draw reads
 * it back and rebuilds all pixels.
 */
#include "platform/system/notice_web_view.h"

#include <algorithm>
#include <memory>

#include "platform/text/font.h"
#include "platform/text/text_codec.h"

namespace plat {

namespace {

constexpr uint32_t kBackground = 0xFFF4F4F4u;
constexpr uint32_t kBorder = 0xFFC8C8C8u;
constexpr uint32_t kText = 0xFF606060u;
constexpr char kNotice[] = "此处无法显示网页";

// Mixes the three colour bytes by coverage and makes the result opaque. With 0xF4 under, 0x60 over
// and a = 128, a byte becomes (96 * 128 + 244 * 127) / 255 = 169.
uint32_t Blend(uint32_t under, uint32_t over, uint32_t a) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t u = under >> shift & 0xFF, o = over >> shift & 0xFF;
    out |= ((o * a + u * (255 - a)) / 255) << shift;
  }
  return out;
}

}  // namespace

void NoticeWebView::SetSize(int width, int height) {
  WebView::SetSize(width, height);
  Draw();
}

void NoticeWebView::Navigate(const std::string& url, const std::string&, const std::string&) {
  if (!MayNavigate(url)) return;
  Failed(url, kStatusNoEngine);
}

void NoticeWebView::Draw() {
  const int w = Width(), h = Height();
  pixels_.assign(size_t(w) * size_t(h), kBackground);
  // An empty picture has no border pixels to index.
  if (w == 0 || h == 0) return;
  for (int x = 0; x < w; ++x) pixels_[size_t(x)] = pixels_[size_t(h - 1) * size_t(w) + size_t(x)] = kBorder;
  for (int y = 0; y < h; ++y) pixels_[size_t(y) * size_t(w)] = pixels_[size_t(y) * size_t(w) + size_t(w - 1)] = kBorder;
  static const std::unique_ptr<Font> font = Font::Create(12, 400, false, false, "宋体");
  if (font) {
    const std::string text = kNotice;
    const TextExtent size = font->MeasureText(text);
    // Text that does not fit whole is left out, which keeps the writes below inside the picture.
    if (size.width > 0 && size.width <= w && size.height <= h) {
      std::vector<uint8_t> cell(size_t(size.width) * size_t(size.height), 0);
      int x = 0;
      for (size_t i = 0; i < text.size();) {
        const size_t n = GbkCharLength(text, i);
        // Each character is drawn at the running x into a coverage buffer, and its returned width
        // moves x on.
        x += font->DrawChar(std::string_view(text).substr(i, n), cell.data() + x, size.width - x, size.height,
                            size.width);
        i += n;
      }
      const int left = (w - size.width) / 2, top = (h - size.height) / 2;
      for (int cy = 0; cy < size.height; ++cy)
        for (int cx = 0; cx < size.width; ++cx) {
          const uint8_t a = cell[size_t(cy) * size_t(size.width) + size_t(cx)];
          if (!a) continue;
          uint32_t& p = pixels_[size_t(top + cy) * size_t(w) + size_t(left + cx)];
          p = Blend(p, kText, a);
        }
    }
  }
  Drawn();
}

}  // namespace plat
