#include "platform/text/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/text/text_codec.h"

namespace plat {
namespace {

// One FreeType library for the process; faces are per font.
FT_Library Library() {
  static std::once_flag once;
  static FT_Library library = nullptr;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  });
  return library;
}

// Guards the library: faces are opened and closed under it.
std::mutex& LibraryLock() {
  static std::mutex m;
  return m;
}

// A face opened once for every font of its file and index, each font with a
// size of its own on it. The file is read as FreeType asks, never mapped: a
// CJK collection is 16 MB, and mapped, every glyph drawn from it left 64 kB
// or more of it in the process's resident memory (6 MB after a table's
// texts). Read, only the tables FreeType keeps stay (under 1 MB) and the last
// blocks read (half a MB at most). The face's glyph slot is shared by its
// fonts, so they draw under its lock.
class SharedFace {
 public:
  ~SharedFace() {
    {
      std::lock_guard<std::mutex> lk(LibraryLock());
      if (face_) FT_Done_Face(face_);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  static std::shared_ptr<SharedFace> Open(FT_Library library, const std::string& path, int index) {
    // Faces stay open once opened (a few, under 1 MB each): a text drawn
    // with a font made for it would else read the face's tables again.
    static std::mutex m;
    static auto* open = new std::map<std::pair<std::string, int>, std::shared_ptr<SharedFace>>;
    std::lock_guard<std::mutex> lk(m);
    std::shared_ptr<SharedFace>& slot = (*open)[{path, index}];
    if (slot) return slot;
    std::shared_ptr<SharedFace> shared(new SharedFace);
    shared->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (shared->fd_ < 0 || fstat(shared->fd_, &st) != 0 || st.st_size <= 0 ||
        static_cast<unsigned long long>(st.st_size) > ULONG_MAX)
      return nullptr;
    shared->stream_.size = static_cast<unsigned long>(st.st_size);
    shared->stream_.descriptor.pointer = shared.get();
    shared->stream_.read = Read;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &shared->stream_;
    {
      std::lock_guard<std::mutex> library_lock(LibraryLock());
      if (FT_Open_Face(library, &args, index, &shared->face_) != 0) {
        shared->face_ = nullptr;
        return nullptr;
      }
    }
    FT_Select_Charmap(shared->face_, FT_ENCODING_UNICODE);
    slot = shared;
    return shared;
  }
  FT_Face face() const { return face_; }
  std::mutex& lock() { return lock_; }

 private:
  SharedFace() = default;
  // A glyph takes FreeType many small reads close together (its metrics,
  // its location, its bytes): they are served from the last blocks of the
  // file read, kept here, instead of a system call each.
  static constexpr unsigned long kBlockSize = 4096;
  static constexpr size_t kBlocks = 128;
  struct Block {
    unsigned long start = ULONG_MAX;
    unsigned long size = 0;
    uint64_t used = 0;
    unsigned char* bytes = nullptr;  // in bytes_, whose pages are used only as blocks fill
  };

  // FreeType's stream read: `count` 0 is a seek, answered 0 when it lies in the file.
  static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (count == 0) return offset <= stream->size ? 0 : 1;
    auto* self = static_cast<SharedFace*>(stream->descriptor.pointer);
    // Whole tables go straight into FreeType's buffer.
    if (count > 2 * kBlockSize) return self->ReadFile(offset, buffer, count);
    unsigned long done = 0;
    while (done < count) {
      const unsigned long at = offset + done;
      const Block* block = self->BlockAt(at - at % kBlockSize);
      if (!block || at - block->start >= block->size) break;
      const unsigned long n = std::min(count - done, block->size - (at - block->start));
      std::memcpy(buffer + done, block->bytes + (at - block->start), n);
      done += n;
    }
    return done;
  }
  unsigned long ReadFile(unsigned long offset, unsigned char* buffer, unsigned long count) const {
    unsigned long done = 0;
    while (done < count) {
      const ssize_t n = pread(fd_, buffer + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<unsigned long>(n);
    }
    return done;
  }
  // The block starting at `start`, read now unless it is kept; the least
  // recently used one makes room.
  const Block* BlockAt(unsigned long start) {
    if (last_ && last_->start == start) return last_;
    auto found = index_.find(start);
    Block* block = nullptr;
    if (found != index_.end()) {
      block = found->second;
    } else {
      block = &blocks_[0];
      for (Block& b : blocks_)
        if (b.used < block->used) block = &b;
      if (block->start != ULONG_MAX) index_.erase(block->start);
      block->start = start;
      block->size = ReadFile(start, block->bytes, kBlockSize);
      index_[start] = block;
    }
    block->used = ++clock_;
    last_ = block;
    return block;
  }

  int fd_ = -1;
  std::unique_ptr<unsigned char[]> bytes_{new unsigned char[kBlocks * kBlockSize]};
  std::vector<Block> blocks_ = [this] {
    std::vector<Block> blocks(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) blocks[i].bytes = bytes_.get() + i * kBlockSize;
    return blocks;
  }();
  std::unordered_map<unsigned long, Block*> index_;
  Block* last_ = nullptr;
  uint64_t clock_ = 0;
  FT_StreamRec stream_{};
  FT_Face face_ = nullptr;
  std::mutex lock_;
};

std::mutex& FontconfigLock() {
  static std::mutex m;
  return m;
}

struct Match {
  std::string path;
  int index = 0;
  std::string family;
};

std::atomic<bool>& FontconfigShared() {
  static std::atomic<bool> shared{false};
  return shared;
}

// fontconfig's configuration lives until the process ends; handing it back
// then keeps leak checkers quiet about it, unless another library still
// holds its caches (fontconfig asserts on that).
bool InitFontconfig() {
  static const bool ready = [] {
    if (!FcInit()) return false;
    std::atexit([] {
      if (!FontconfigShared()) FcFini();
    });
    return true;
  }();
  return ready;
}

bool MatchPatternNow(const std::string& pattern_text, Match* out);

// A font of a new size or style asks fontconfig again for the same few
// patterns, and its matching costs more than the rest of the font: each
// answer is kept (a bounded number of them, the names being the texts').
bool MatchPattern(const std::string& pattern_text, Match* out) {
  static constexpr size_t kKeptAnswers = 256;
  static std::map<std::string, std::pair<bool, Match>, std::less<>> answers;
  {
    std::lock_guard<std::mutex> lock(FontconfigLock());
    if (auto it = answers.find(pattern_text); it != answers.end()) {
      if (it->second.first) *out = it->second.second;
      return it->second.first;
    }
  }
  Match match;
  const bool ok = MatchPatternNow(pattern_text, &match);
  std::lock_guard<std::mutex> lock(FontconfigLock());
  if (answers.size() >= kKeptAnswers) answers.clear();
  answers.emplace(pattern_text, std::make_pair(ok, match));
  if (ok) *out = match;
  return ok;
}

bool MatchPatternNow(const std::string& pattern_text, Match* out) {
  std::lock_guard<std::mutex> lock(FontconfigLock());
  if (!InitFontconfig()) return false;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text.c_str()));
  if (!pattern) return false;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    out->path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
      out->family = reinterpret_cast<const char*>(family);
  }
  FcPatternDestroy(match);
  return ok;
}

}  // namespace

void ShareFontconfig() { FontconfigShared() = true; }


// A character as the face gave it: its coverage rows, where they stand in
// the cell, and its advance (0: the face has none for it).
struct RenderedGlyph {
  int32_t advance = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;
};

struct Font::Impl {
  std::shared_ptr<SharedFace> shared;  // outlives the size made on its face
  FT_Size size = nullptr;
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  int32_t baseline = 0;  // rows from the cell top
  // Every redraw draws the same few characters again: each is converted,
  // loaded and rendered once, into one of the few slots its GBK bytes
  // choose, where the one used longest ago gives way to it (one slot per
  // character had two characters of one text take it from each other on
  // every redraw). The slots keep their buffers, so that a drawing after
  // the first allocates nothing.
  static constexpr size_t kGlyphSlots = 256;
  static constexpr size_t kSlotsPerSet = 4;
  static constexpr int32_t kMaxCachedHeight = 64;
  struct GlyphSlot {
    uint32_t key = 0;  // 0: empty
    RenderedGlyph glyph;
  };
  std::mutex glyphs_lock;
  std::unique_ptr<GlyphSlot[]> glyphs;
  int64_t loaded = 0;
  // A page that changes its styles makes fonts and drops them: the slots a
  // font leaves, with their buffers, go to the next font made, so it need
  // not grow them again. A few are kept, and of their buffers only those of
  // glyphs up to kSpareGlyphBytes: at most 4 x 256 x 1 KiB held for fonts
  // that are gone.
  static constexpr size_t kSpareSlotSets = 4;
  static constexpr size_t kSpareGlyphBytes = 1024;
  struct Spares {
    std::mutex lock;
    std::unique_ptr<GlyphSlot[]> slots[kSpareSlotSets];
    size_t count = 0;
  };
  static Spares& SpareSlots() {
    static auto* spares = new Spares;  // left to the end of the process, as fonts may be
    return *spares;
  }
  static inline std::atomic<int64_t> buffers_made{0};
  std::unique_ptr<GlyphSlot[]> TakeSlots() {
    Spares& s = SpareSlots();
    {
      std::lock_guard<std::mutex> lk(s.lock);
      if (s.count > 0) return std::move(s.slots[--s.count]);
    }
    ++buffers_made;
    return std::make_unique<GlyphSlot[]>(kGlyphSlots);
  }
  void GiveSlots() {
    if (!glyphs) return;
    // A set hands out its last slot first: the unused go before the used,
    // both keeping their order, so that a font drawing the same characters
    // puts each where the buffer grown to it is. Most sets of a font are
    // all unused, or used last already, and move nothing.
    for (size_t set = 0; set < kGlyphSlots; set += kSlotsPerSet) {
      const size_t end = set + kSlotsPerSet;
      size_t used = end;  // where the used run begins, once one is seen
      for (size_t i = set; i < end; ++i) {
        if (glyphs[i].key != 0) {
          if (used == end) used = i;
        } else if (used < i) {
          std::rotate(&glyphs[used], &glyphs[i], &glyphs[i] + 1);
          ++used;
        }
      }
    }
    for (size_t i = 0; i < kGlyphSlots; ++i) {
      GlyphSlot& slot = glyphs[i];
      slot.key = 0;
      if (slot.glyph.coverage.capacity() > kSpareGlyphBytes) std::vector<uint8_t>().swap(slot.glyph.coverage);
    }
    Spares& s = SpareSlots();
    std::lock_guard<std::mutex> lk(s.lock);
    // The last font gone is the first taken; the longest kept gives way.
    if (s.count == kSpareSlotSets) {
      std::move(s.slots + 1, s.slots + kSpareSlotSets, s.slots);
      --s.count;
    }
    s.slots[s.count++] = std::move(glyphs);
  }
  ~Impl() {
    GiveSlots();
    if (!size) return;
    std::lock_guard<std::mutex> lk(shared->lock());
    FT_Done_Size(size);
  }
  // The face, set to this font's size; call with the face's lock held.
  FT_Face Face() const {
    FT_Activate_Size(size);
    return shared->face();
  }
  // Without `pixels`, only the advance: what a measure needs.
  void Render(std::string_view gbk_char, RenderedGlyph* out, bool pixels = true) const;
  // The character as kept, or rendered into `scratch` when it is not kept
  // (its pixels only when asked for); under glyphs_lock.
  const RenderedGlyph& Find(std::string_view gbk_char, int32_t height, RenderedGlyph* scratch, bool pixels);
};

const RenderedGlyph& Font::Impl::Find(std::string_view gbk_char, int32_t height, RenderedGlyph* scratch,
                                      bool pixels) {
  // One or two bytes are a character; anything longer, or of a height
  // whose slots would hold megabytes, is rendered each time.
  const bool keyed = gbk_char.size() <= 2 && height <= kMaxCachedHeight;
  if (!keyed) {
    ++loaded;
    Render(gbk_char, scratch, pixels);
    return *scratch;
  }
  const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(gbk_char[i])); };
  const uint32_t key = gbk_char.size() == 2 ? 0x20000u | byte(0) | byte(1) << 8 : 0x10000u | byte(0);
  if (!glyphs) glyphs = TakeSlots();
  // The set's slots from the last used to the longest unused.
  GlyphSlot* set = &glyphs[(key * 2654435761u >> 16) % (kGlyphSlots / kSlotsPerSet) * kSlotsPerSet];
  size_t way = 0;
  while (way + 1 < kSlotsPerSet && set[way].key != key) ++way;
  std::rotate(set, set + way, set + way + 1);
  if (set[0].key != key) {
    ++loaded;
    Render(gbk_char, &set[0].glyph);
    set[0].key = key;
  }
  return set[0].glyph;
}

void Font::Impl::Render(std::string_view gbk_char, RenderedGlyph* out, bool pixels) const {
  RenderedGlyph& g = *out;
  g.advance = g.left = g.top = g.width = g.rows = 0;
  g.coverage.clear();
  // GBK's single bytes below 0x80 are the code points themselves: the
  // converter is only needed for its pairs.
  const auto first = static_cast<unsigned char>(gbk_char[0]);
  const std::u32string code =
      gbk_char.size() == 1 && first < 0x80 ? std::u32string(1, char32_t(first)) : GbkToUtf32(gbk_char);
  std::lock_guard<std::mutex> lk(shared->lock());
  FT_Face face = Face();
  if (code.empty() || FT_Load_Char(face, code[0], FT_LOAD_DEFAULT) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  if (weight >= 600) FT_GlyphSlot_Embolden(slot);
  if (italic && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Oblique(slot);
  g.advance = static_cast<int32_t>(slot->advance.x >> 6);
  const bool blank = code[0] == U' ' || code[0] < 0x20;
  if (!pixels || blank || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  g.top = baseline - slot->bitmap_top;
  g.left = slot->bitmap_left;
  g.width = static_cast<int32_t>(bitmap.width);
  g.rows = static_cast<int32_t>(bitmap.rows);
  const size_t bytes = size_t(g.width) * size_t(g.rows);
  if (bytes > g.coverage.capacity()) ++buffers_made;
  g.coverage.resize(bytes);
  for (int32_t r = 0; r < g.rows; ++r) {
    const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
    uint8_t* dst = g.coverage.data() + size_t(r) * size_t(g.width);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::copy(src, src + g.width, dst);
    } else {
      for (int32_t c = 0; c < g.width; ++c) dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
    }
  }
}

std::unique_ptr<Font> Font::Create(int32_t height, int32_t weight, bool italic, bool underline,
                                   std::string_view face) {
  if (height < 1 || height > kMaxHeight) return nullptr;
  FT_Library library = Library();
  if (!library) return nullptr;
  std::unique_ptr<Font> font(new Font);
  font->impl_ = std::make_unique<Impl>();
  Impl& impl = *font->impl_;
  Match match;
  bool opened = false;
  for (const std::string& pattern : {FontPatternForFace(face, height), std::string("sans-serif")}) {
    if (!MatchPattern(pattern, &match)) continue;
    impl.shared = SharedFace::Open(library, match.path, match.index);
    if (impl.shared) {
      opened = true;
      break;
    }
  }
  if (!opened) return nullptr;
  std::lock_guard<std::mutex> lk(impl.shared->lock());
  FT_Face ft = impl.shared->face();
  if (FT_New_Size(ft, &impl.size) != 0) {
    impl.size = nullptr;
    return nullptr;
  }
  FT_Activate_Size(impl.size);
  // The height is the character's em height, as a negative height asked of
  // the Windows call.
  if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(height)) != 0 && ft->num_fixed_sizes > 0)
    FT_Select_Size(ft, 0);
  font->height_ = height;
  font->family_ = match.family;
  font->path_ = match.path;
  impl.weight = weight;
  impl.italic = italic;
  impl.underline = underline;
  double ascender = ft->ascender;
  double descender = -static_cast<double>(ft->descender);
  double share = (ascender > 0 && descender >= 0) ? ascender / (ascender + descender) : 0.8;
  impl.baseline = std::clamp(static_cast<int32_t>(std::lround(height * share)), 1, height);
  // CJK faces draw their ideographs higher than the ascender share puts them
  // (WenQuanYi: 0.76 of the em against glyphs up to 0.88), which cut the top
  // strokes off ("不" came out as "个"). Lower the baseline until a full-height
  // ideograph, emboldened as it will be, fits the cell, as long as its foot
  // still does.
  if (FT_Load_Char(ft, U'国', FT_LOAD_DEFAULT) == 0) {
    FT_GlyphSlot slot = ft->glyph;
    if (weight >= 600) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.rows > 0) {
      const int32_t top = slot->bitmap_top;
      const int32_t foot = static_cast<int32_t>(slot->bitmap.rows) - slot->bitmap_top;
      if (impl.baseline < top && top + std::max(foot, 0) <= height) impl.baseline = top;
    }
  }
  return font;
}

Font::~Font() = default;

int32_t Font::DrawChar(std::string_view gbk_char, uint8_t* cell, int32_t cell_width, int32_t cell_height,
                       int32_t stride) const {
  if (gbk_char.empty()) return 0;
  const bool draw = cell && cell_width > 0 && cell_height > 0 && stride >= cell_width;
  int32_t advance = 0;
  {
    std::lock_guard<std::mutex> lk(impl_->glyphs_lock);
    RenderedGlyph scratch;
    const RenderedGlyph* g = &impl_->Find(gbk_char, height_, &scratch, draw);
    advance = g->advance;
    if (draw && !g->coverage.empty()) {
      // Only the part of the glyph inside the cell.
      const int32_t r0 = std::max(0, -g->top), r1 = std::min(g->rows, cell_height - g->top);
      const int32_t c0 = std::max(0, -g->left), c1 = std::min(g->width, cell_width - g->left);
      for (int32_t r = r0; r < r1; ++r) {
        const uint8_t* src = g->coverage.data() + size_t(r) * size_t(g->width);
        uint8_t* dst = cell + static_cast<ptrdiff_t>(g->top + r) * stride;
        for (int32_t c = c0; c < c1; ++c) dst[g->left + c] = std::max(dst[g->left + c], src[c]);
      }
    }
  }
  if (advance <= 0) advance = (gbk_char.size() >= 2) ? height_ : (height_ + 1) / 2;
  if (draw && impl_->underline) {
    // Under the whole cell the mark-up gives the character.
    const int32_t span = std::max(advance, gbk_char.size() >= 2 ? height_ : (height_ + 1) / 2);
    const int32_t thickness = std::max(1, height_ / 16);
    const int32_t row = std::min(impl_->baseline + 1, height_ - thickness);
    for (int32_t y = std::max(row, 0); y < row + thickness && y < cell_height; ++y)
      std::fill(cell + static_cast<ptrdiff_t>(y) * stride, cell + static_cast<ptrdiff_t>(y) * stride +
                std::min(span, cell_width), uint8_t{255});
  }
  return advance;
}

int32_t Font::ViewChar(std::string_view gbk_char, void (*use)(const GlyphView& glyph, void* context),
                       void* context) const {
  if (gbk_char.empty()) return 0;
  int32_t advance = 0;
  {
    std::lock_guard<std::mutex> lk(impl_->glyphs_lock);
    RenderedGlyph scratch;
    const RenderedGlyph& g = impl_->Find(gbk_char, height_, &scratch, use != nullptr);
    advance = g.advance;
    if (use && !g.coverage.empty()) use(GlyphView{g.coverage.data(), g.left, g.top, g.width, g.rows}, context);
  }
  if (advance <= 0) advance = (gbk_char.size() >= 2) ? height_ : (height_ + 1) / 2;
  return advance;
}

int64_t Font::GlyphBuffersMade() { return Impl::buffers_made.load(); }

int64_t Font::LoadedGlyphs() const {
  std::lock_guard<std::mutex> lk(impl_->glyphs_lock);
  return impl_->loaded;
}

TextExtent Font::MeasureText(std::string_view gbk) const {
  TextExtent extent{0, height_};
  for (size_t pos = 0; pos < gbk.size();) {
    size_t n = GbkCharLength(gbk, pos);
    if (n == 0) n = 1;
    extent.width += DrawChar(gbk.substr(pos, n), nullptr, 0, 0, 0);
    pos += n;
  }
  return extent;
}

}  // namespace plat
