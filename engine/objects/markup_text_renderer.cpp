#include "engine/objects/markup_text_renderer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/util/engine_log.h"

namespace {

constexpr int64_t kNumberLimit = int64_t(1) << 40;

// Leading spaces and a sign, then digits up to the first non-digit; no
// digits is 0. Saturates rather than overflowing.
int64_t ReadNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(v * 10 + (s[i] - '0'), kNumberLimit);
  return negative ? -v : v;
}

// Geometry from a tag stays within what the layout can meaningfully use.
int32_t ReadLength(std::string_view s) {
  return static_cast<int32_t>(std::clamp<int64_t>(ReadNumber(s), -1000000, 1000000));
}

void CopyFace(char (&dst)[32], std::string_view face) {
  const size_t n = std::min(face.size(), sizeof(dst) - 1);
  if (n) std::memcpy(dst, face.data(), n);
  dst[n] = 0;
}

bool IsLead(unsigned char c) { return c > 0x80; }

// A font is the same wherever it draws, and making one (matching its face,
// sizing it, rendering its glyphs again) costs far more than drawing with
// it: the renderers of the process share theirs. The last few that no
// renderer holds any more are kept for the next renderer that asks.
class FontPool {
 public:
  static FontPool& Get() {
    static auto* pool = new FontPool;  // left to the end of the process, as fonts may be
    return *pool;
  }
  std::shared_ptr<plat::Font> Find(int32_t size, int32_t weight, int32_t italic, int32_t underline,
                                   std::string_view face) {
    std::lock_guard<std::mutex> lk(lock_);
    for (auto it = fonts_.begin(); it != fonts_.end();) {
      std::shared_ptr<plat::Font> font = it->font.lock();
      if (!font) {
        it = fonts_.erase(it);
        continue;
      }
      if (it->size == size && it->weight == weight && it->italic == italic && it->underline == underline &&
          it->face == face) {
        Keep(font);
        return font;
      }
      ++it;
    }
    std::shared_ptr<plat::Font> font = plat::Font::Create(size, weight, italic != 0, underline != 0, face);
    if (!font) return font;
    fonts_.push_back(Entry{size, weight, italic, underline, std::string(face), font});
    Keep(font);
    return font;
  }

 private:
  struct Entry {
    int32_t size, weight, italic, underline;
    std::string face;
    std::weak_ptr<plat::Font> font;
  };
  static constexpr size_t kKept = 8;
  void Keep(const std::shared_ptr<plat::Font>& font) {
    auto it = std::find(kept_.begin(), kept_.end(), font);
    if (it != kept_.end()) kept_.erase(it);
    if (kept_.size() == kKept) kept_.erase(kept_.begin());
    kept_.push_back(font);
  }
  std::mutex lock_;
  std::vector<Entry> fonts_;
  std::vector<std::shared_ptr<plat::Font>> kept_;  // oldest first
};

}  // namespace

MarkupTextRenderer::MarkupTextRenderer() {
  style_.colour = 0xff7d327d;
  CreateGlyphBitmap();
}

MarkupTextRenderer::~MarkupTextRenderer() { Release(); }

void MarkupTextRenderer::CreateGlyphBitmap() {
  // Not cleared here: a drawing clears the cell it draws into first.
  glyph_.reset(new (std::nothrow) uint8_t[size_t(kGlyphCell) * kGlyphCell]);
  if (!glyph_) {
    WriteGameLogText("字体创建错误，m_hBitmap==NULL||m_data==NULL");
    ShowLastErrorBox("字体创建");
  }
}

void MarkupTextRenderer::Release() {
  font_ = nullptr;
  fonts_.clear();
  font_made_ = false;
  glyph_.reset();
}

// Taken and given back around each drawing by the same caller: a plain lock,
// not a semaphore's lock and wake-up for every glyph.
void MarkupTextRenderer::Lock() { lock_.lock(); }
void MarkupTextRenderer::Unlock() { lock_.unlock(); }

void MarkupTextRenderer::GetStyle(TextStyle* out) const {
  if (out) *out = style_;
}

void MarkupTextRenderer::SetStyle(const TextStyle* style) {
  if (!style) return;
  TextStyle copy = *style;
  copy.face[sizeof(copy.face) - 1] = 0;
  SetFont(copy.size, copy.weight, copy.face, copy.italic, copy.underline);
  SetColour(copy.colour);
  const int32_t size = style_.size;
  style_ = copy;
  // The font call settles these two.
  style_.size = size;
  style_.advance = size;
}

void MarkupTextRenderer::SetFont(int32_t size, int32_t weight, const char* face, int32_t italic,
                                 int32_t underline) {
  const std::string_view name = face ? std::string_view(face, strnlen(face, sizeof(style_.face) - 1)) : "";
  size = std::clamp(size, 0, kMaxCharSize);
  if (font_made_ && size == style_.size && weight == style_.weight && italic == style_.italic &&
      underline == style_.underline && name == style_.face)
    return;
  style_.size = size;
  style_.advance = size;
  style_.weight = weight;
  style_.italic = italic;
  style_.underline = underline;
  CopyFace(style_.face, name);
  font_made_ = true;
  font_ = FindFont(size, weight, italic, underline, style_.face);
  half_advance_ = (size + 1) / 2;
}

plat::Font* MarkupTextRenderer::FindFont(int32_t size, int32_t weight, int32_t italic, int32_t underline,
                                         std::string_view face) {
  auto same = [&](const CachedFont& f) {
    return f.size == size && f.weight == weight && f.italic == italic && f.underline == underline && f.face == face;
  };
  // Cells of one style follow each other: the last font chosen first.
  auto it = last_font_ < fonts_.size() && same(fonts_[last_font_]) ? fonts_.begin() + ptrdiff_t(last_font_)
                                                                     : std::find_if(fonts_.begin(), fonts_.end(), same);
  if (it == fonts_.end()) {
    CachedFont made{size, weight, italic, underline, std::string(face),
                    FontPool::Get().Find(size, weight, italic, underline, face), 0};
    if (fonts_.size() < kCachedFonts) {
      it = fonts_.insert(fonts_.end(), std::move(made));
    } else {
      // The least recently chosen gives way.
      it = std::min_element(fonts_.begin(), fonts_.end(),
                            [](const CachedFont& a, const CachedFont& b) { return a.used < b.used; });
      *it = std::move(made);
    }
  }
  it->used = ++font_clock_;
  last_font_ = size_t(it - fonts_.begin());
  return it->font.get();
}

void MarkupTextRenderer::SetFontSize(int32_t size) { SetFont(size, style_.weight, style_.face, 0, 0); }

void MarkupTextRenderer::SetColour(uint32_t colour) {
  style_.colour = colour;
  red_ = colour & 0xff;
  green_ = (colour >> 8) & 0xff;
  blue_ = (colour >> 16) & 0xff;
}

size_t MarkupTextRenderer::FindTagEnd(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '<') return std::string_view::npos;
  const size_t limit = std::min(text.size(), pos + 1 + kMaxTagBody + 1);
  for (size_t i = pos + 1; i < limit; ++i) {
    if (text[i] == 0) return std::string_view::npos;
    if (text[i] == '>') return i == pos + 1 ? std::string_view::npos : i;
  }
  return std::string_view::npos;
}

int MarkupTextRenderer::ParseTag(const char* body, size_t length) {
  if (!body || length == 0 || length > kMaxTagBody) return 0;
  char lower[kMaxTagBody];
  for (size_t i = 0; i < length; ++i) {
    char c = body[i];
    if (c == 0 || c == '>') return 0;
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // A double-byte character's trail byte may look like a capital: keep it.
    if (IsLead(static_cast<unsigned char>(c)) && i + 1 < length) {
      ++i;
      if (body[i] == 0 || body[i] == '>') return 0;
      lower[i] = body[i];
    }
  }
  const std::string_view s(lower, length);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const size_t colon = s.find(':', i);
  const std::string_view token = s.substr(i, colon == std::string_view::npos ? std::string_view::npos : colon - i);
  if (token == "script" || token == "//") return 1;

  int applied = 0;
  i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ';')) ++i;
    if (i >= s.size()) break;
    size_t key_end = i;
    while (key_end < s.size() && s[key_end] != '=' && s[key_end] != ';') ++key_end;
    const std::string_view key = s.substr(i, key_end - i);
    std::string_view value;
    i = key_end;
    if (i < s.size() && s[i] == '=') {
      while (i < s.size() && (s[i] == ' ' || s[i] == '=')) ++i;
      size_t value_end = s.find(';', i);
      if (value_end == std::string_view::npos) value_end = s.size();
      value = s.substr(i, value_end - i);
      i = value_end;
    }
    if (!ApplyTag(key, value)) break;
    ++applied;
  }
  return applied > 0 ? 1 : 0;
}

int MarkupTextRenderer::ApplyTag(std::string_view key, std::string_view value) {
  TextStyle& s = style_;
  const TextStyle& start = start_style_;
  if (key == "color" || key == "c") {
    start_style_.colour = s.colour;
    SetColour(static_cast<uint32_t>(ReadNumber(value)));
  } else if (key == "rgb") {
    const size_t a = value.find(',');
    const size_t b = a == std::string_view::npos ? a : value.find(',', a + 1);
    if (b == std::string_view::npos || value.find(',', b + 1) != std::string_view::npos) return 0;
    const uint32_t r = static_cast<uint32_t>(ReadNumber(value.substr(0, a))) & 0xff;
    const uint32_t g = static_cast<uint32_t>(ReadNumber(value.substr(a + 1, b - a - 1))) & 0xff;
    const uint32_t bl = static_cast<uint32_t>(ReadNumber(value.substr(b + 1))) & 0xff;
    start_style_.colour = s.colour;
    SetColour(r + 256 * g + 65536 * bl);
  } else if (key == "/color") {
    SetColour(start.colour);
  } else if (key == "size") {
    SetFontSize(ReadLength(value));
  } else if (key == "/size") {
    SetFontSize(start.size);
  } else if (key == "fontname") {
    const size_t first = value.find('"');
    const size_t last = value.rfind('"');
    if (first != std::string_view::npos && last > first) value = value.substr(first + 1, last - first - 1);
    char face[32];
    CopyFace(face, value);
    SetFont(s.size, s.weight, face, 0, 0);
  } else if (key == "/fontname") {
    char face[32];
    CopyFace(face, std::string_view(start.face, strnlen(start.face, sizeof(start.face))));
    SetFont(s.size, s.weight, face, 0, 0);
  } else if (key == "bold") {
    char face[32];
    CopyFace(face, style_.face);
    SetFont(s.size, value.empty() ? 700 : ReadLength(value), face, 0, 0);
  } else if (key == "/bold") {
    char face[32];
    CopyFace(face, style_.face);
    SetFont(s.size, start.weight, face, 0, 0);
  } else if (key == "underline" || key == "/underline" || key == "italic" || key == "/italic") {
    char face[32];
    CopyFace(face, style_.face);
    int32_t italic = s.italic, underline = s.underline;
    if (key == "underline") underline = 1;
    if (key == "/underline") underline = 0;
    if (key == "italic") italic = 1;
    if (key == "/italic") italic = 0;
    SetFont(s.size, s.weight, face, italic, underline);
  } else if (key == "rowspace") {
    s.row_space = ReadLength(value);
  } else if (key == "/rowspace") {
    s.row_space = start.row_space;
  } else if (key == "pitch") {
    s.pitch = ReadLength(value);
  } else if (key == "/pitch") {
    s.pitch = start.pitch;
  } else if (key == "rightmargin") {
    s.right_margin = ReadLength(value);
  } else if (key == "/rightmargin") {
    s.right_margin = start.right_margin;
  } else if (key == "leftmargin") {
    // Only where the line begins moves: the drawing pass starts there.
    s.left_margin = ReadLength(value);
    if (line_x_ < s.left_margin) line_x_ = s.left_margin;
  } else if (key == "/leftmargin") {
    s.left_margin = start.left_margin;
  } else if (key == "break") {
    pen_x_ = width_ - s.right_margin;
  } else {
    return 0;
  }
  return 1;
}

void MarkupTextRenderer::Draw(uint8_t* buffer, int32_t width, int32_t height, int32_t x, int32_t y,
                              std::string_view text) {
  if (style_.size >= kMaxCharSize) return;
  index_ = 0;
  buffer_ = buffer;
  width_ = width;
  height_ = height;
  widest_ = 0;
  total_height_ = 0;
  pen_x_ = x;
  line_top_ = y;
  start_style_ = style_;
  style_.advance = style_.size;
  half_advance_ = (style_.size + 1) / 2;
  if (style_.left_margin > 0 && pen_x_ < style_.left_margin) pen_x_ = style_.left_margin;
  line_x_ = pen_x_;
  line_height_ = 1;
  line_bottom_ = line_top_ + 1;
  line_index_ = 0;
  second_pass_ = false;
  line_style_ = style_;
  empty_line_at_ = SIZE_MAX;
  stalled_ = false;
  while (index_ < text.size()) {
    if (!Layout(text)) return;
    if (stalled_) {
      BackToStart();
      return;
    }
  }
  total_height_ = line_bottom_;
}

bool MarkupTextRenderer::Layout(std::string_view text) {
  const unsigned char b = static_cast<unsigned char>(text[index_]);
  const int64_t right = width_ - style_.right_margin;
  int64_t advance = 0;
  // A lead byte at the very end has no second byte to read: it is drawn alone.
  const bool wide = IsLead(b) && index_ + 1 < text.size();
  if (b == 10) {
    ++index_;
    NextLine();
    return true;
  }
  if (b == '<') {
    const size_t end = FindTagEnd(text, index_);
    if (end != std::string_view::npos && ParseTag(text.data() + index_ + 1, end - index_ - 1)) {
      index_ = end + 1;
      const bool ended = index_ >= text.size();
      if (pen_x_ >= width_ - style_.right_margin || (!measuring_ && ended && !second_pass_)) NextLine();
      return true;
    }
  }
  const int64_t step = wide ? 2 * int64_t(style_.pitch) : int64_t(style_.pitch);
  advance = wide ? style_.size : half_advance_;
  if (pen_x_ + advance + step > right) {
    // Does not fit on this line.
    if (!style_.wrap) {
      BackToStart();
      return false;
    }
    if (line_top_ + style_.size + line_height_ + style_.row_space > height_ && second_pass_) {
      BackToStart();
      return false;
    }
    // Nothing on the line yet, and later lines begin no further left: none
    // holds it.
    if (pen_x_ == line_x_ && line_x_ <= style_.left_margin && (measuring_ || second_pass_)) {
      BackToStart();
      return false;
    }
    NextLine();
    if (pen_x_ + advance > width_) {
      BackToStart();
      return false;
    }
    return true;
  }
  if (pen_x_ != line_x_) pen_x_ += step;
  DrawGlyph(text.substr(index_, wide ? 2 : 1));
  index_ += wide ? 2 : 1;
  widest_ = std::max(widest_, pen_x_ + style_.right_margin);
  if (index_ >= text.size() && !second_pass_ && !measuring_) NextLine();
  return true;
}

void MarkupTextRenderer::RewindLine() {
  index_ = line_index_;
  pen_x_ = line_x_;
  SetStyle(&line_style_);
}

void MarkupTextRenderer::NextLine() {
  if (!measuring_ && !second_pass_) {
    second_pass_ = true;
    RewindLine();
    return;
  }
  if (index_ == line_index_) {
    if (empty_line_at_ == index_) stalled_ = true;
    empty_line_at_ = index_;
  } else {
    empty_line_at_ = SIZE_MAX;
  }
  line_top_ += line_height_ + style_.row_space;
  pen_x_ = style_.left_margin;
  line_x_ = pen_x_;
  line_height_ = measuring_ ? 1 : style_.size;
  line_bottom_ = line_top_ + line_height_;
  line_index_ = index_;
  line_style_ = style_;
  second_pass_ = false;
}

// Coverage bytes `stride` apart whose first stands at (left, top) of the
// character's cell, blended where they fall inside both the cell (columns x
// rows, its top at `cell_top`) and the buffer.
void MarkupTextRenderer::BlendCoverage(const uint8_t* coverage, int64_t stride, int64_t left, int64_t top,
                                       int64_t width, int64_t height, int64_t cell_top, int32_t rows,
                                       int32_t columns, const Ink& ink) {
  // Pairs, not lists: each list is an array put on the stack for every glyph.
  const int64_t r0 = std::max(std::max(int64_t(0), -cell_top), top),
                r1 = std::min(std::min(int64_t(rows), height_ - cell_top), top + height);
  const int64_t c0 = std::max(std::max(int64_t(0), -pen_x_), left),
                c1 = std::min(std::min(int64_t(columns), width_ - pen_x_), left + width);
  const int32_t alpha = ink.alpha;
  const uint8_t blue = ink.blue, green = ink.green, red = ink.red;
  for (int64_t r = r0; r < r1; ++r) {
    const int64_t ty = cell_top + r;
    const uint8_t* row = coverage + (r - top) * stride;
    for (int64_t c = c0; c < c1; ++c) {
      const int64_t tx = pen_x_ + c;
      const uint8_t value = row[c - left];
      if (value == 0) continue;
      uint32_t a = value;
      if (alpha != 255) a = (a * static_cast<uint32_t>(std::clamp(alpha, 0, 255))) >> 8;
      uint8_t* p = buffer_ + (ty * width_ + tx) * 4;
      if (p[3] == 0) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        p[3] = static_cast<uint8_t>(a);
      } else {
        p[0] = static_cast<uint8_t>((blue * a + p[0] * (255 - a)) >> 8);
        p[1] = static_cast<uint8_t>((green * a + p[1] * (255 - a)) >> 8);
        p[2] = static_cast<uint8_t>((red * a + p[2] * (255 - a)) >> 8);
        p[3] = static_cast<uint8_t>(std::max<uint32_t>(a, p[3]));
      }
    }
  }
}

void MarkupTextRenderer::DrawGlyph(std::string_view ch) {
  const int64_t advance = ch.size() == 2 ? style_.size : half_advance_;
  const int64_t size = style_.size;
  if (line_height_ < size) {
    line_height_ = size;
    line_bottom_ = line_top_ + line_height_;
  }
  if (ch[0] == ' ' && !style_.underline) {
    pen_x_ += advance;
    return;
  }
  // Only the rows and columns of the character's own cell are read, so the
  // glyph is drawn into those alone and only they are cleared before: the
  // whole bitmap is 90,000 bytes, a 12-pixel Chinese character uses 144.
  const int32_t rows = static_cast<int32_t>(std::min<int64_t>(size, kGlyphCell));
  const int32_t columns = static_cast<int32_t>(std::clamp<int64_t>(advance, 0, kGlyphCell));
  if (Drawing() && buffer_ && glyph_ && font_ && rows > 0 && columns > 0)
    BlendGlyph(font_, ch, line_bottom_ - size, rows, columns, style_.underline != 0,
               Ink{blue_, green_, red_, style_.alpha});
  pen_x_ += advance;
}

void MarkupTextRenderer::BlendGlyph(const plat::Font* font, std::string_view ch, int64_t top, int32_t rows,
                                    int32_t columns, bool underline, const Ink& ink) {
  if (!underline) {
    // Blended straight from the font's coverage: no copy into the cell.
    struct Place {
      MarkupTextRenderer* self;
      int64_t top;
      int32_t rows, columns;
      const Ink* ink;
    } place{this, top, rows, columns, &ink};
    font->ViewChar(
        ch,
        [](const plat::Font::GlyphView& g, void* context) {
          const auto& at = *static_cast<const Place*>(context);
          at.self->BlendCoverage(g.coverage, g.width, g.left, g.top, g.width, g.rows, at.top, at.rows, at.columns,
                                 *at.ink);
        },
        &place);
    return;
  }
  for (int32_t r = 0; r < rows; ++r) std::memset(glyph_.get() + size_t(r) * kGlyphCell, 0, size_t(columns));
  font->DrawChar(ch, glyph_.get(), columns, rows, kGlyphCell);
  BlendCoverage(glyph_.get(), kGlyphCell, 0, 0, columns, rows, top, rows, columns, ink);
}

// Draw of one character in one style, taken step by step: the first pass
// lays the character on the line (the line as high as the character), the
// second, from the same pen, draws it there. Whatever Draw would do with a
// character that does not fit before the right margin (wrap, stop), or with
// a line break, Draw does itself.
void MarkupTextRenderer::DrawCharacter(uint8_t* buffer, int32_t width, int32_t height, int32_t x, int32_t y,
                                       const TextStyle& style, std::string_view ch) {
  if (ch.empty()) return;
  auto by_draw = [&] {
    const TextStyle saved = style_;
    SetStyle(&style);
    Draw(buffer, width, height, x, y, ch);
    SetStyle(&saved);
  };
  // Two bytes are one character only after a lead byte.
  if (ch.size() > 2 || ch[0] == 0 || ch[0] == '\n' ||
      (ch.size() == 2 && (ch[1] == 0 || !IsLead(static_cast<unsigned char>(ch[0]))))) {
    by_draw();
    return;
  }
  const int32_t size = std::clamp(style.size, 0, kMaxCharSize);
  if (size >= kMaxCharSize) return;
  const bool wide = ch.size() == 2;
  const int64_t step = wide ? 2 * int64_t(style.pitch) : int64_t(style.pitch);
  const int64_t advance = wide ? size : (size + 1) / 2;
  int64_t pen = x;
  if (style.left_margin > 0 && pen < style.left_margin) pen = style.left_margin;
  if (pen + advance + step > int64_t(width) - style.right_margin) {
    by_draw();
    return;
  }
  buffer_ = buffer;
  width_ = width;
  height_ = height;
  pen_x_ = pen;
  line_top_ = y;
  line_height_ = std::max<int64_t>(1, size);
  line_bottom_ = line_top_ + line_height_;
  widest_ = pen + advance + style.right_margin;
  total_height_ = line_bottom_;
  // Closing tags read afterwards go back to what the last drawing began with.
  start_style_ = style;
  start_style_.face[sizeof(start_style_.face) - 1] = 0;
  start_style_.size = start_style_.advance = size;
  const int32_t rows = std::min(size, kGlyphCell);
  const auto columns = static_cast<int32_t>(std::clamp<int64_t>(advance, 0, kGlyphCell));
  if (ch[0] == ' ' && !style.underline) return;
  if (!buffer_ || !glyph_ || rows <= 0 || columns <= 0) return;
  const std::string_view face(style.face, strnlen(style.face, sizeof(style.face) - 1));
  const plat::Font* font = FindFont(size, style.weight, style.italic, style.underline, face);
  if (!font) return;
  const auto colour = style.colour;
  BlendGlyph(font, ch, line_bottom_ - size, rows, columns, style.underline != 0,
             Ink{uint8_t((colour >> 16) & 0xff), uint8_t((colour >> 8) & 0xff), uint8_t(colour & 0xff), style.alpha});
}

int32_t MarkupTextRenderer::MeasureHeight(int32_t width, std::string_view text) {
  measuring_ = true;
  Draw(nullptr, width, 999999, 0, 0, text);
  measuring_ = false;
  return static_cast<int32_t>(std::clamp<int64_t>(line_bottom_, INT32_MIN, INT32_MAX));
}

namespace {

// Drops the end of a title for "..": the last three or four bytes, so that
// no double-byte character is cut. False when nothing is left to show.
bool ShortenTitle(std::string* text) {
  const size_t n = text->size();
  if (n < 3) {
    text->clear();
    return false;
  }
  if (n <= 4) {
    const bool wide = IsLead(static_cast<unsigned char>((*text)[0])) && n >= 2;
    text->resize(wide ? 2 : 1);
    return true;
  }
  int high = 0;
  for (size_t i = n - 4; i < n; ++i) high += static_cast<unsigned char>((*text)[i]) > 0x7f;
  const int k = 5 - high;
  text->resize(n - (k % 2 == 0 ? 3 : 4));
  *text += "..";
  return true;
}

}  // namespace

TextOrigin FitTextInBox(int32_t width, int32_t height, std::string* text, TextStyle* style, int32_t pad_x,
                        int32_t pad_y, int32_t fixed_size) {
  TextOrigin origin;
  if (!text || !style) return origin;
  const int64_t W = width, H = height;
  int64_t px = 0, py = 0;
  bool shortened = false;
  // Every pass either returns or shortens the text, so the loop ends.
  for (;;) {
    const int64_t n = static_cast<int64_t>(text->size());
    if (n == 0) return origin;
    if (pad_x) px = pad_x;
    if (pad_y) py = pad_y;
    int64_t s = pad_x == 0 ? 2 * W / (n + 2) : 2 * (W - 2 * px) / n;
    const int64_t t = pad_y == 0 ? static_cast<int64_t>(static_cast<double>(H) / 1.5) : H - 2 * py;
    s = std::min(s, t);
    if (pad_x == 0) px = s / 2;
    if (pad_y == 0) py = s / 4;
    int64_t size = fixed_size ? fixed_size : s;
    size -= size % 2;
    const int64_t smallest = std::max<int64_t>(H < W ? H / 5 : W / 5, 12);
    if (fixed_size) {
      while (W - 2 * px - (size * static_cast<int64_t>(text->size())) / 2 < 0) {
        shortened = true;
        if (!ShortenTitle(text)) return origin;
      }
    }
    const int64_t len = static_cast<int64_t>(text->size());
    int64_t c1 = 0, c2 = 0;
    bool first_wide = false;
    for (size_t i = 0; i < text->size();) {
      const bool wide = IsLead(static_cast<unsigned char>((*text)[i])) && i + 1 < text->size();
      if (i == 0) first_wide = wide;
      (wide ? c2 : c1) += 1;
      i += wide ? 2 : 1;
    }
    const bool any_single = c1 > 0;
    (first_wide ? c2 : c1) -= 1;
    int64_t x = std::max(px, (W - size * len / 2) / (c1 + 2 + 2 * c2));
    int64_t y = (H - size) / 2;
    int64_t pitch = 0;
    if ((len > 2 || (len > 1 && any_single)) && c1 + 2 * c2 != 0) pitch = (W - 2 * x - size * len / 2) / (c1 + 2 * c2);
    int64_t row_space = 0;
    x = (W - pitch * (c1 + 2 * c2) - size * len / 2) / 2;
    int64_t left_margin = x;
    if (!any_single && len % 4 == 0 && !shortened && !fixed_size) {
      int64_t s2 = pad_x == 0 ? 2 * W / (len / 2 + 2) : 4 * (W - 2 * px) / len;
      const int64_t t2 = pad_y == 0 ? H / 3 : (H - 2 * py) / 2;
      s2 = std::min(s2, t2);
      if (pad_x == 0) px = s2 / 2;
      if (pad_y == 0) py = s2 / 2;
      if (size <= s2) {
        size = s2 - s2 % 2;
        const int64_t g = c1 == 0 ? 2 * c2 - 2 : c1 - 1;
        x = std::max(px, (W - size * len / 4) / (g / 2 + 2));
        y = std::max<int64_t>(pad_y, (H - 2 * size) / 3);
        pitch = (len < 5 || g / 2 == 0) ? 0 : (W - 2 * x - size * len / 4) / (g / 2);
        row_space = H - 2 * y - 2 * size;
        x = (W - pitch * (g / 2) - size * len / 4) / 2;
        left_margin = x;
      }
    }
    auto to32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    style->size = to32(size);
    style->pitch = to32(pitch);
    style->row_space = to32(row_space);
    style->left_margin = to32(left_margin);
    origin = {to32(x), to32(y)};
    if (!fixed_size && size < smallest && len > 4) {
      shortened = true;
      ShortenTitle(text);
      continue;
    }
    return origin;
  }
}

std::string EscapePanelMarkup(std::string_view text) {
  // "<//>" is the mark-up's comment: recognised, drawn as nothing. Put after
  // a '<', it ends any tag that '<' could open before its own '>', and the
  // body "<//" is no tag, so the '<' itself is drawn.
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (c == '<') out += "<//>";
  }
  return out;
}
