/*
 * Turns the bytes of a picture file into a DecodedImage, either by running an SDL_image loader and
 * copying its surface out or by handing the bytes to a format's own decoder. DecodeImage picks the
 * branch by format number. The branches that use a loader read the header first, so an oversized
 * picture is refused before the loader allocates for it. The surface then goes through
 * FromSurface, which keeps palette indices or converts to B, G, R, A, and repairs for pcx bit
 * planes and icon alpha work on that result. Gifs bypass SDL_image: their frames are composed here
 * on one canvas.
 */
#include "platform/images/image_decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/images/cmyk_jpeg.h"
#include "platform/images/gif_reader.h"
#include "platform/images/image_header.h"
#include "platform/images/mng_decoder.h"
#include "platform/images/straight_alpha_tiff.h"
#include "platform/images/wbmp_decoder.h"
#include "platform/images/wmf_decoder.h"
#include "platform/text/wire_reader.h"

namespace plat {

namespace {

// SDL_image keeps process-wide state (its codec set-up), and surfaces share
// SDL's pixel formats, so one decode at a time, from loading to freeing.
std::recursive_mutex g_sdl_image_mutex;

// Lets a unique_ptr own a surface, so that early returns free it.
struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;
using Loader = SDL_Surface* (*)(SDL_RWops*);

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Runs one loader over bytes in memory and gives an owned surface, or null with `error` set. The
// stream reads the bytes in place, so they must stay valid during the call.
Surface Load(Loader loader, const uint8_t* data, size_t size, const char* what, std::string& error) {
  // SDL_RWFromConstMem takes the length as an int.
  if (size > size_t(INT32_MAX)) {
    error = std::string(what) + " file is too large";
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(g_sdl_image_mutex);
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) {
    error = std::string(what) + ": " + SDL_GetError();
    return nullptr;
  }
  // These loaders leave the stream open, so it is closed here on success and failure alike.
  Surface s(loader(rw));
  SDL_RWclose(rw);
  if (!s) {
    const char* why = IMG_GetError();
    error = std::string(what) + " decoding failed: " + (why && *why ? why : "bad data");
  } else if (!CheckImageSize(uint64_t(std::max(s->w, 0)), uint64_t(std::max(s->h, 0)), 1, error)) {
    s.reset();
  }
  return s;
}

// Holds a surface locked while its pixels are read. One that needs no lock, or whose lock failed,
// is kept as null so that the destructor unlocks only what was locked.
class SurfaceLock {
 public:
  explicit SurfaceLock(SDL_Surface* s) : s_(SDL_MUSTLOCK(s) ? s : nullptr) {
    if (s_ && SDL_LockSurface(s_) != 0) s_ = nullptr;
  }
  ~SurfaceLock() {
    if (s_) SDL_UnlockSurface(s_);
  }

 private:
  SDL_Surface* s_;
};

// Palette surfaces of 1, 4 or 8 bits keep their indices; anything else becomes
// B, G, R, A. A colour key is reported, not applied.
bool IsPaletteSurface(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  // FromPaletteSurface treats whatever is neither 8 nor 4 bits as 1 bit, so no other depth may
  // pass here.
  return f->palette && SDL_ISPIXELFORMAT_INDEXED(f->format) &&
         (f->BitsPerPixel == 1 || f->BitsPerPixel == 4 || f->BitsPerPixel == 8);
}

// The indices one byte of a 1- or 4-bit row holds, in the row's bit order:
// rows are unpacked a byte at a time, not a pixel at a time.
struct UnpackedByte {
  // In left-to-right pixel order: 2 slots are filled for 4-bit rows, 8 for 1-bit rows.
  uint8_t index[8];
};
using UnpackTable = std::array<UnpackedByte, 256>;

// The four tables are built on the first call and kept. At 4 bits the byte 0xB1 unpacks to 11, 1
// when msb_first and to 1, 11 otherwise.
const UnpackTable& UnpackTableFor(int bits, bool msb_first) {
  auto make = [](int b, bool msb) {
    UnpackTable t{};
    const int per_byte = 8 / b, mask = (1 << b) - 1;
    for (int v = 0; v < 256; ++v)
      for (int slot = 0; slot < per_byte; ++slot)
        t[size_t(v)].index[slot] = uint8_t((v >> (msb ? 8 - b * (slot + 1) : b * slot)) & mask);
    return t;
  };
  static const UnpackTable tables[2][2] = {{make(1, false), make(1, true)}, {make(4, false), make(4, true)}};
  return tables[bits == 4][msb_first];
}

// Expands w packed pixels. The last byte may hold fewer pixels than it has room for: with w = 11
// and 8 per byte, the first byte gives 8 and the second only 3, so nothing is written past dst +
// w.
template <int kPerByte>
void UnpackRow(const uint8_t* row, int w, const UnpackTable& table, uint8_t* dst) {
  const int whole = w / kPerByte;
  for (int b = 0; b < whole; ++b) std::memcpy(dst + b * kPerByte, table[row[b]].index, kPerByte);
  if (const int rest = w - whole * kPerByte) std::memcpy(dst + whole * kPerByte, table[row[whole]].index, size_t(rest));
}

// Which of the 256 index values the pixels use; eight at a time, as big
// pictures make this the most of a decode.
void MarkUsed(const std::vector<uint8_t>& index, bool used[256]) {
  // Flags are set here but not cleared, so the caller hands in a zeroed array.
  const uint8_t* p = index.data();
  const size_t n = index.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    used[p[i]] = used[p[i + 1]] = used[p[i + 2]] = used[p[i + 3]] = true;
    used[p[i + 4]] = used[p[i + 5]] = used[p[i + 6]] = used[p[i + 7]] = true;
  }
  for (; i < n; ++i) used[p[i]] = true;
}

// Gives one byte per pixel, or index then alpha when a pixel uses an entry that is not opaque. The
// palette is padded until each index in the pixels names an entry.
void FromPaletteSurface(SDL_Surface* s, DecodedImage& out) {
  const SDL_PixelFormat* f = s->format;
  const int bits = f->BitsPerPixel;
  // Order 4321 puts the leftmost pixel in the low bits; other orders are read from the high bits
  // down.
  const bool msb_first = SDL_PIXELORDER(f->format) != SDL_BITMAPORDER_4321;
  const int w = s->w, h = s->h;
  std::vector<uint8_t> index(size_t(w) * h);
  {
    SurfaceLock lock(s);
    const UnpackTable* table = bits == 8 ? nullptr : &UnpackTableFor(bits, msb_first);
    for (int y = 0; y < h; ++y) {
      // Surface rows may be padded, so they step by pitch, while the rows of `index` are exactly w
      // bytes.
      const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
      uint8_t* dst = index.data() + size_t(y) * w;
      if (bits == 8)
        std::memcpy(dst, row, size_t(w));
      else if (bits == 4)
        UnpackRow<2>(row, w, *table, dst);
      else
        UnpackRow<8>(row, w, *table, dst);
    }
  }
  const SDL_Palette* pal = f->palette;
  const int colors = std::clamp(pal->ncolors, 0, 256);
  bool translucent_entry = false;
  for (int i = 0; i < colors; ++i) translucent_entry |= pal->colors[i].a != 255;
  // The pixels are read only when the palette alone cannot tell: when it has
  // fewer entries than the bits can name, or some entry is not opaque.
  int count = std::max(colors, 1);
  // Set only when a pixel uses such an entry; an unused one does not force the two-byte layout.
  bool partial = false;
  // With 4-bit pixels, 10 colours and a highest used index of 12, count rises from 10 to 13 and
  // entries 10 to 12 come out black.
  if (colors < (1 << bits) || translucent_entry) {
    bool used[256] = {};
    MarkUsed(index, used);
    for (int i = 0; i < 256; ++i) {
      if (!used[i]) continue;
      count = std::max(count, i + 1);  // every index must name an entry
      if (i < colors && pal->colors[i].a != 255) partial = true;
    }
  }
  out.palette.assign(size_t(count) * 3, 0);
  for (int i = 0; i < count && i < colors; ++i) {
    out.palette[i * 3] = pal->colors[i].r;
    out.palette[i * 3 + 1] = pal->colors[i].g;
    out.palette[i * 3 + 2] = pal->colors[i].b;
  }
  uint32_t key = 0;
  // SDL_GetColorKey gives 0 only when a key is set. On a palette surface the key is an index, not
  // a colour.
  if (SDL_GetColorKey(s, &key) == 0) {
    out.transparent = true;
    out.transparent_index = int(key & 0xFF);
  }
  out.palette_image = true;
  out.width = w;
  out.height = h;
  if (!partial) {
    out.pixels = std::move(index);
    return;
  }
  uint8_t alpha[256];
  // Indices past the palette's end have no alpha of their own and count as opaque.
  for (int i = 0; i < 256; ++i) alpha[i] = i < colors ? pal->colors[i].a : 255;
  out.alpha_valid = true;
  out.pixels.resize(index.size() * 2);
  uint8_t* dst = out.pixels.data();
  for (uint8_t k : index) {
    *dst++ = k;
    *dst++ = alpha[k];
  }
}

// The tiff loader hands colours over premultiplied by their alpha, whatever
// the file holds; images here keep straight alpha.
void Unpremultiply(std::vector<uint8_t>& bgra) {
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const unsigned a = bgra[i + 3];
    // Alpha 0 leaves no colour to recover and would divide by zero; 255 changes nothing.
    if (a == 0 || a == 255) continue;
    // Adding half of `a` rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
    // colour above its alpha would not fit a byte and is held at 255.
    for (size_t c = 0; c < 3; ++c) bgra[i + c] = uint8_t(std::min(255u, (bgra[i + c] * 255u + a / 2) / a));
  }
}

// Whether some pixel of a BGRA picture is not opaque.
bool AnyTranslucent(const std::vector<uint8_t>& bgra) {
  const uint8_t* p = bgra.data();
  for (size_t i = 3, n = bgra.size(); i < n; i += 4)
    if (p[i] != 255) return true;
  return false;
}

// Every pixel of a BGRA picture made opaque.
void MakeOpaque(std::vector<uint8_t>& bgra) {
  uint8_t* p = bgra.data();
  for (size_t i = 3, n = bgra.size(); i < n; i += 4) p[i] = 255;
}

// `premultiplied_alpha`: the tiff loader always gives an alpha channel, so it
// only counts when some pixel is not opaque, and its colours are premultiplied.
bool FromSurface(SDL_Surface* s, bool premultiplied_alpha, DecodedImage& out, std::string& error) {
  // Drops whatever an earlier decoder may have left in `out`.
  out = DecodedImage{};
  if (IsPaletteSurface(s)) {
    FromPaletteSurface(s, out);
  } else {
    uint32_t key = 0;
    if (SDL_GetColorKey(s, &key) == 0) {
      uint8_t r = 0, g = 0, b = 0;
      // The key is a pixel value in the source's format, so it has to be turned into a colour
      // before the conversion. Red 255, green 128, blue 0 is stored as 0x000080FF.
      SDL_GetRGB(key, s->format, &r, &g, &b);
      out.transparent = true;
      out.transparent_color = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
      SDL_SetColorKey(s, SDL_FALSE, 0);  // converting must not turn the key into alpha
    }
    // Asked of the source surface, since the converted one has an alpha channel in any case.
    bool alpha = s->format->Amask != 0;
    // BGRA32 names the order of the bytes in memory, so rows can be copied unchanged on either
    // endianness.
    Surface bgra(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_BGRA32, 0));
    if (!bgra) return Fail(error, std::string("pixel conversion failed: ") + SDL_GetError());
    out.width = bgra->w;
    out.height = bgra->h;
    out.pixels.resize(size_t(out.width) * out.height * 4);
    // Declared after `bgra`, so the lock is released before the surface is freed.
    SurfaceLock lock(bgra.get());
    for (int y = 0; y < out.height; ++y)
      std::memcpy(out.pixels.data() + size_t(y) * out.width * 4,
                  static_cast<const uint8_t*>(bgra->pixels) + size_t(y) * bgra->pitch, size_t(out.width) * 4);
    if (alpha && premultiplied_alpha) {
      alpha = AnyTranslucent(out.pixels);
      if (alpha) Unpremultiply(out.pixels);
    }
    if (!alpha) MakeOpaque(out.pixels);
    out.alpha_valid = alpha;
  }
  out.frame_count = 1;
  out.delays = {0};
  return true;
}

// Load calls its loader without a null test, so DecodeSingle may be reached only with the formats
// listed here, as the switch in DecodeImage ensures.
Loader LoaderFor(int format) {
  switch (format) {
    case kImageBmp: return IMG_LoadBMP_RW;
    case kImageJpg: return IMG_LoadJPG_RW;
    case kImagePng: return IMG_LoadPNG_RW;
    case kImageTif: return IMG_LoadTIF_RW;
    case kImageTga: return IMG_LoadTGA_RW;  // no magic: never guessed, always asked for by name
    case kImagePcx: return IMG_LoadPCX_RW;
    default: return nullptr;
  }
}

// SDL_image shifts the last pixels of each row of a pcx made of 1-bit planes
// when the width is not a multiple of 8; the indices are read here again from
// the run-length coded lines (the palette stays the loader's). False when the
// data ends early.
bool PcxBitPlaneIndices(const uint8_t* data, size_t size, DecodedImage& out) {
  // Byte 65 is the plane count, bytes 66 and 67 the length of one plane's line. ReadPcx has
  // already required the 128 header bytes.
  const int planes = data[65];
  const size_t line = size_t(data[66] | data[67] << 8);
  const size_t w = size_t(out.width), h = size_t(out.height);
  if (planes < 1 || planes > 4 || line * 8 < w || out.pixels.size() != w * h) return false;
  std::vector<uint8_t> row(line * size_t(planes));
  // The run state lives outside the row loop, so a run may carry over from one line into the next.
  size_t pos = 128, run = 0;
  uint8_t value = 0;
  std::vector<uint8_t> index(w * h);
  for (size_t y = 0; y < h; ++y) {
    for (uint8_t& b : row) {
      if (run == 0) {
        if (pos >= size) return false;
        const uint8_t c = data[pos++];
        // Two set top bits mark a run with its length in the low six: 0xC5 0xFF gives five bytes
        // of 0xFF. Another byte stands for itself once.
        if ((c & 0xC0) == 0xC0) {
          if (pos >= size) return false;
          run = c & 0x3F;
          value = data[pos++];
        } else {
          run = 1;
          value = c;
        }
        if (run == 0) continue;
      }
      b = value;
      --run;
    }
    for (size_t x = 0; x < w; ++x) {
      int k = 0;
      // Plane p supplies bit p of the index, the leftmost pixel sitting in the high bit. With line
      // = 2 and x = 9, plane 1 is read from bit 6 of row[3].
      for (int p = 0; p < planes; ++p) k |= (row[size_t(p) * line + x / 8] >> (7 - x % 8) & 1) << p;
      index[y * w + x] = uint8_t(k);
    }
  }
  // Four planes can name 16 entries; a shorter palette is filled up with black so that no index
  // lies outside it.
  const size_t entries = size_t(1) << planes;
  if (out.palette.size() < entries * 3) out.palette.resize(entries * 3, 0);
  out.pixels = std::move(index);
  return true;
}

bool DecodeSingle(const uint8_t* data, size_t size, int format, DecodedImage& out, std::string& error) {
  ImageHeader header;
  if (!ReadImageHeader(data, size, format, header, error)) return false;
  // For a jpg, bit_count is 8 times the number of components, so 32 means four of them.
  if (format == kImageJpg && header.bit_count == 32) return DecodeCmykJpeg(data, size, out, error);
  if (format == kImageTif) {
    const StraightTiff straight = DecodeStraightAlphaTiff(data, size, out, error);
    // kOtherLayout passes the tiff on to SDL_image; with another outcome the tiff decoder's result
    // is final.
    if (straight != StraightTiff::kOtherLayout) return straight == StraightTiff::kDecoded;
  }
  Surface s = Load(LoaderFor(format), data, size, ImageFormatName(format), error);
  if (!s) return false;
  if (!FromSurface(s.get(), format == kImageTif, out, error)) return false;
  // data[3] is the bits per pixel in one plane. The second reading replaces one-byte indices, so
  // it is left out when the surface gave true colour or index and alpha pairs.
  if (format == kImagePcx && data[3] == 1 && out.palette_image && !out.alpha_valid &&
      !PcxBitPlaneIndices(data, size, out))
    return Fail(error, "pcx data ends before its last line");
  return true;
}

// --- icons ---------------------------------------------------------------

bool IsPng(const uint8_t* data, size_t size) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  return size >= 8 && std::memcmp(data, kSig, 8) == 0;
}

// The icon loader reads a 32-bit icon's colours but makes its alpha from the
// mask alone; the file's own alpha bytes, when it has any, are put back.
void RestoreIconAlpha(const uint8_t* dib, size_t size, size_t header_size, DecodedImage& out) {
  WireReader r(dib, size);
  r.Skip(4);
  int32_t w = r.I32(), h = r.I32();
  r.Skip(2);
  uint16_t bits = r.U16();
  // The compression field lies at bytes 16 to 19, so shorter headers have none and count as
  // uncompressed.
  uint32_t compression = header_size >= 20 ? r.U32() : 0;
  // The stored height counts colour rows and mask rows, so half of it must match: 64 for a 32 x 32
  // icon. Returning here keeps the alpha made from the mask.
  if (bits != 32 || compression != 0 || w != out.width || std::abs(int64_t(h)) / 2 != out.height) return;
  size_t row = size_t(w) * 4;
  // header_size is compared first, so that size - header_size cannot wrap.
  if (header_size > size || row * size_t(out.height) > size - header_size) return;
  const uint8_t* px = dib + header_size;
  bool any = false;
  // If all alpha bytes are 0 the file carries no alpha of its own, and copying them would make the
  // whole icon invisible.
  for (size_t i = 3; i < row * size_t(out.height) && !any; i += 4) any = px[i] != 0;
  if (!any) return;
  for (int y = 0; y < out.height; ++y) {
    // A positive height means rows stored bottom-up: of 32 rows, output row 0 comes from source
    // row 31.
    const uint8_t* src = px + size_t(h > 0 ? out.height - 1 - y : y) * row;
    uint8_t* dst = out.pixels.data() + size_t(y) * row;
    for (int x = 0; x < w; ++x) dst[x * 4 + 3] = src[x * 4 + 3];
  }
  out.alpha_valid = true;
}

// An entry's payload is either a whole png file or a bitmap without its file header, followed by a
// mask. The signature decides which path is taken.
bool DecodeIco(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  IcoEntry entry;
  if (!ReadIcoFirstEntry(data, size, entry, error)) return false;
  const uint8_t* payload = data + entry.offset;
  ImageHeader header;
  if (IsPng(payload, entry.size)) {
    if (!ReadImageHeader(payload, entry.size, kImagePng, header, error)) return false;
    Surface s = Load(IMG_LoadPNG_RW, payload, entry.size, "ico", error);
    return s && FromSurface(s.get(), false, out, error);
  }
  size_t header_size = 0;
  if (!ReadDibHeader(payload, entry.size, header, header_size, error)) return false;
  // Only the first image counts: hand the loader an icon that holds just it.
  WireWriter head;
  // Directory head: reserved 0, type 1 for an icon, one entry. A cursor, which ReadIcoFirstEntry
  // accepts too, is thereby presented as an icon.
  head.U16(0);
  head.U16(1);
  head.U16(1);
  head.Bytes(data + 6, 8);  // the entry's size, colours, planes and bits
  head.U32(uint32_t(entry.size));
  // The payload follows the 6-byte head and the 16-byte entry: 6 + 16 = 22.
  head.U32(22);
  head.Bytes(payload, entry.size);
  const std::string& one = head.Data();
  Surface s = Load(IMG_LoadICO_RW, reinterpret_cast<const uint8_t*>(one.data()), one.size(), "ico", error);
  if (!s || !FromSurface(s.get(), false, out, error)) return false;
  RestoreIconAlpha(payload, entry.size, header_size, out);
  return true;
}

// --- gif -----------------------------------------------------------------

bool DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  // Each frame is drawn on a canvas the size of the logical screen, the canvas is copied out, and
  // the frame's disposal then prepares it for the next one.
  GifStructure gif;
  if (!ReadGifStructure(data, size, gif, error)) return false;
  const GifFrame& first = gif.frames.front();
  // Indices are kept when every frame shares one colour table and one
  // transparent index; otherwise the frames become B, G, R, A.
  bool indexed = std::all_of(gif.frames.begin(), gif.frames.end(), [&](const GifFrame& f) {
    return f.table_offset == first.table_offset && f.table_entries == first.table_entries &&
           f.transparent_index == first.transparent_index;
  });
  const int W = gif.width, H = gif.height;
  const size_t screen = size_t(W) * H;
  const int bpp = indexed ? 1 : 4;
  out.width = W;
  out.height = H;
  out.frame_count = int(gif.frames.size());
  out.palette_image = indexed;
  out.alpha_valid = !indexed;
  out.pixels.resize(screen * bpp * gif.frames.size());
  out.delays.clear();

  // What untouched and cleared pixels hold in an indexed picture. In a B, G, R, A picture they are
  // four zero bytes instead, that is, transparent.
  const uint8_t fill = uint8_t(first.transparent_index >= 0 ? first.transparent_index : gif.background);
  std::vector<uint8_t> canvas(screen * bpp, indexed ? fill : 0), saved, frame_indices;
  // Starts at `fill` because untouched pixels hold that index, and the palette must reach it too.
  int highest = fill;
  for (size_t n = 0; n < gif.frames.size(); ++n) {
    const GifFrame& f = gif.frames[n];
    DecodeGifFrame(data, f, frame_indices);
    // The first frame with a transparent index sets the key for the whole picture. Its colour is
    // given only if the frame's table has that entry.
    if (f.transparent_index >= 0 && !out.transparent) {
      out.transparent = true;
      out.transparent_index = indexed ? f.transparent_index : -1;
      if (f.transparent_index < f.table_entries) {
        const uint8_t* c = data + f.table_offset + f.transparent_index * 3;
        out.transparent_color = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
      }
    }
    // Disposal 3 restores what was there before this frame, so the copy is taken before drawing.
    if (f.disposal == 3) saved = canvas;
    // Clips the frame to the screen: at left 90 and width 20 on a screen 100 wide, columns 90 to
    // 99 are drawn. A frame wholly outside gives an empty range.
    const int x0 = std::min(f.left, W), y0 = std::min(f.top, H);
    const int x1 = std::min(f.left + f.width, W), y1 = std::min(f.top + f.height, H);
    for (int y = y0; y < y1; ++y) {
      // Source rows step by the frame's full width even when its right part is clipped.
      const uint8_t* src = frame_indices.data() + size_t(y - f.top) * f.width;
      for (int x = x0; x < x1; ++x) {
        uint8_t k = src[x - f.left];
        // Without a transparent index this is -1, which no byte equals, so no pixel is skipped.
        if (k == f.transparent_index) continue;
        size_t at = size_t(y) * W + x;
        if (indexed) {
          canvas[at] = k;
          highest = std::max<int>(highest, k);
        } else {
          uint8_t* p = &canvas[at * 4];
          // An index past the table has no colour and is drawn as opaque black.
          if (k < f.table_entries) {
            const uint8_t* c = data + f.table_offset + k * 3;
            p[0] = c[2], p[1] = c[1], p[2] = c[0];
          } else {
            p[0] = p[1] = p[2] = 0;
          }
          p[3] = 255;
        }
      }
    }
    // Copied before disposal, which changes only what the next frame starts from.
    std::memcpy(out.pixels.data() + n * screen * bpp, canvas.data(), canvas.size());
    out.delays.push_back(uint16_t(f.delay));
    // Disposal 2 clears the frame's clipped area; values other than 2 and 3 leave the frame
    // standing.
    if (f.disposal == 2) {
      for (int y = y0; y < y1; ++y)
        if (indexed)
          std::fill_n(&canvas[size_t(y) * W + x0], x1 - x0, fill);
        else
          std::fill_n(&canvas[(size_t(y) * W + x0) * 4], (x1 - x0) * 4, uint8_t(0));
    } else if (f.disposal == 3) {
      canvas = saved;
    }
  }
  if (indexed) {
    // Pixels may name indices past the shared table: 4 entries and a highest index of 6 give a
    // palette of 7, the last three black.
    int count = std::max(first.table_entries, highest + 1);
    out.palette.assign(size_t(count) * 3, 0);
    if (first.table_entries > 0) {
      std::memcpy(out.palette.data(), data + first.table_offset, size_t(first.table_entries) * 3);
    } else {  // no colour table at all: a grey ramp
      for (int i = 0; i < count; ++i) std::fill_n(&out.palette[i * 3], 3, uint8_t(i));
    }
  }
  return true;
}

}  // namespace

void EndImageDecodingOnThisThread() { SDL_TLSCleanup(); }

const char* ImageFormatName(int format) {
  switch (format) {
    case kImageBmp: return "bmp";
    case kImageGif: return "gif";
    case kImageJpg: return "jpg";
    case kImagePng: return "png";
    case kImageIco: return "ico";
    case kImageTif: return "tif";
    case kImageTga: return "tga";
    case kImagePcx: return "pcx";
    case kImageWbmp: return "wbmp";
    case kImageWmf: return "wmf";
    case kImageMng: return "mng";
    default: return "unknown";
  }
}

bool DecodeImage(const void* data, size_t size, int format, DecodedImage& out, std::string& error) {
  out = DecodedImage{};
  error.clear();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size == 0) return Fail(error, std::string(ImageFormatName(format)) + " image is empty");
  bool ok;
  // Held until the decode is over, so that surfaces are converted and freed under it too. Load
  // locks it again on the same thread, which is why the mutex is recursive.
  std::lock_guard<std::recursive_mutex> lock(g_sdl_image_mutex);
  switch (format) {
    case kImageBmp:
    case kImageJpg:
    case kImagePng:
    case kImageTif:
    case kImageTga:
    case kImagePcx: ok = DecodeSingle(bytes, size, format, out, error); break;
    case kImageGif: ok = DecodeGif(bytes, size, out, error); break;
    case kImageIco: ok = DecodeIco(bytes, size, out, error); break;
    case kImageWbmp: ok = DecodeWbmp(bytes, size, out, error); break;
    case kImageWmf: ok = DecodeWmf(bytes, size, out, error); break;
    case kImageMng: ok = DecodeMng(bytes, size, out, error); break;
    default: return Fail(error, "image format " + std::to_string(format) + " is not supported");
  }
  // A decoder may fail halfway with fields already filled in, but the caller is promised an empty
  // image.
  if (!ok) out = DecodedImage{};
  return ok;
}

}  // namespace plat
