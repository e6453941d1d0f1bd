#pragma once
// Tiny picture files built at test time, byte by byte or with SDL's own
// writers, so that every decoder path has a fixture whose contents are known.
#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct Writer {
  Bytes b;
  Writer& U8(int v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Writer& Le16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Writer& Le32(uint32_t v) { return Le16(int(v & 0xFFFF)).Le16(int(v >> 16)); }
  Writer& Be32(uint32_t v) { return U8(v >> 24).U8((v >> 16) & 0xFF).U8((v >> 8) & 0xFF).U8(v & 0xFF); }
  Writer& Raw(const Bytes& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Writer& Text(const char* s) {
    while (*s) U8(*s++);
    return *this;
  }
};

// --- gif: a literal-only LZW stream, valid for any decoder -----------------

inline Bytes GifLzw(const Bytes& indices, int min_size) {
  Bytes packed;
  uint32_t acc = 0;
  int nbits = 0;
  auto put = [&](int code, int width) {
    acc |= uint32_t(code) << nbits;
    nbits += width;
    while (nbits >= 8) {
      packed.push_back(uint8_t(acc));
      acc >>= 8;
      nbits -= 8;
    }
  };
  const int clear = 1 << min_size, end = clear + 1;
  int width = min_size + 1, next = end + 1;
  bool first = true;
  put(clear, width);
  for (uint8_t k : indices) {
    put(k, width);
    if (!first && ++next == (1 << width) && width < 12) ++width;
    first = false;
    if (next >= 4000) {
      put(clear, width);
      width = min_size + 1;
      next = end + 1;
      first = true;
    }
  }
  put(end, width);
  if (nbits) packed.push_back(uint8_t(acc));
  Bytes out{uint8_t(min_size)};
  for (size_t i = 0; i < packed.size(); i += 255) {
    size_t n = std::min<size_t>(255, packed.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), packed.begin() + i, packed.begin() + i + n);
  }
  out.push_back(0);
  return out;
}

struct GifFrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  Bytes indices;
  int delay = 0;
  int transparent = -1;
  int disposal = 0;
  Bytes local_table;  // 2^n entries of R, G, B, or empty
  bool interlaced = false;  // `indices` are then given in the order of the passes
};

inline GifFrameSpec GifFrame(int left, int top, int width, int height, Bytes indices, int delay = 0,
                             int transparent = -1, int disposal = 0, Bytes local_table = {}) {
  GifFrameSpec f;
  f.left = left, f.top = top, f.width = width, f.height = height;
  f.indices = std::move(indices);
  f.delay = delay, f.transparent = transparent, f.disposal = disposal;
  f.local_table = std::move(local_table);
  return f;
}

inline int TableBits(size_t entries) {
  int bits = 0;
  while ((2u << bits) < entries) ++bits;
  return bits;
}

inline Bytes Gif(int width, int height, const Bytes& global_table, const std::vector<GifFrameSpec>& frames,
                 bool trailer = true) {
  Writer w;
  w.Text("GIF89a").Le16(width).Le16(height);
  w.U8(global_table.empty() ? 0 : 0x80 | TableBits(global_table.size() / 3)).U8(0).U8(0).Raw(global_table);
  for (const GifFrameSpec& f : frames) {
    w.U8(0x21).U8(0xF9).U8(4);
    w.U8((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)).Le16(f.delay).U8(f.transparent >= 0 ? f.transparent : 0);
    w.U8(0);
    w.U8(0x2C).Le16(f.left).Le16(f.top).Le16(f.width).Le16(f.height);
    w.U8((f.local_table.empty() ? 0 : 0x80 | TableBits(f.local_table.size() / 3)) | (f.interlaced ? 0x40 : 0));
    w.Raw(f.local_table);
    w.Raw(GifLzw(f.indices, 2));
  }
  if (trailer) w.U8(0x3B);
  return w.b;
}

// --- png, written by hand where SDL's writer cannot say it ----------------

inline void PngChunk(Writer& w, const char* type, const Bytes& data) {
  w.Be32(uint32_t(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  w.Raw(body).Be32(uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// `rows`: the filtered scanlines (a 0 filter byte before each row).
inline Bytes Png(int width, int height, int depth, int colour_type, const Bytes& rows, const Bytes& plte = {},
                 const Bytes& trns = {}) {
  Writer w;
  w.U8(0x89).Text("PNG").U8(13).U8(10).U8(26).U8(10);
  Writer ihdr;
  ihdr.Be32(width).Be32(height).U8(depth).U8(colour_type).U8(0).U8(0).U8(0);
  PngChunk(w, "IHDR", ihdr.b);
  if (!plte.empty()) PngChunk(w, "PLTE", plte);
  if (!trns.empty()) PngChunk(w, "tRNS", trns);
  uLongf n = compressBound(uLong(rows.size()));
  Bytes z(n);
  compress2(z.data(), &n, rows.data(), uLong(rows.size()), 9);
  z.resize(n);
  PngChunk(w, "IDAT", z);
  PngChunk(w, "IEND", {});
  return w.b;
}

// --- SDL's writers, into memory ------------------------------------------

template <class Save>
Bytes SaveToMemory(Save save) {
  Bytes buf(1 << 16);
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
  bool ok = save(rw) == 0;
  Sint64 n = SDL_RWtell(rw);
  SDL_RWclose(rw);
  if (!ok || n <= 0) return {};
  buf.resize(size_t(n));
  return buf;
}
inline Bytes SaveBmp(SDL_Surface* s) {
  return SaveToMemory([s](SDL_RWops* rw) { return SDL_SaveBMP_RW(s, rw, 0); });
}
inline Bytes SavePng(SDL_Surface* s) {
  return SaveToMemory([s](SDL_RWops* rw) { return IMG_SavePNG_RW(s, rw, 0); });
}
inline Bytes SaveJpg(SDL_Surface* s) {
  return SaveToMemory([s](SDL_RWops* rw) { return IMG_SaveJPG_RW(s, rw, 0, 95); });
}

// A palette surface of `width` x `height` with the given colours and indices.
inline SDL_Surface* PaletteSurface(int width, int height, const std::vector<SDL_Color>& colours,
                                   const Bytes& indices) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_SetPaletteColors(s->format->palette, colours.data(), 0, int(colours.size()));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) static_cast<uint8_t*>(s->pixels)[y * s->pitch + x] = indices[y * width + x];
  return s;
}

// A 32-bit surface from 0xAARRGGBB values.
inline SDL_Surface* ArgbSurface(int width, int height, const std::vector<uint32_t>& argb) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = argb[y * width + x];
  return s;
}

// --- tga, tif, pcx, wbmp, ico by hand --------------------------------------

// Uncompressed true-colour (type 2) or grey (type 3), 8/24/32 bits, rows
// top-down when `top_down`. `pixels` as the file stores them (B, G, R[, A]).
inline Bytes Tga(int type, int width, int height, int bits, bool top_down, const Bytes& pixels,
                 int map_first = 0) {
  Writer w;
  w.U8(0).U8(0).U8(type).Le16(map_first).Le16(0).U8(0).Le16(0).Le16(0).Le16(width).Le16(height);
  w.U8(bits).U8((top_down ? 0x20 : 0) | (bits == 32 ? 8 : 0));
  return w.Raw(pixels).b;
}

// Colour-mapped (type 1), 8-bit indices, a 24-bit map (B, G, R entries).
inline Bytes TgaMapped(int width, int height, const Bytes& map_bgr, const Bytes& indices) {
  Writer w;
  w.U8(0).U8(1).U8(1).Le16(0).Le16(int(map_bgr.size() / 3)).U8(24).Le16(0).Le16(0).Le16(width).Le16(height);
  w.U8(8).U8(0x20);
  return w.Raw(map_bgr).Raw(indices).b;
}

// Little-endian, uncompressed, one strip of 8-bit R, G, B.
inline Bytes Tif(int width, int height, const Bytes& rgb) {
  Writer w;
  w.Text("II").Le16(42).Le32(8);
  const int entries = 10;
  const uint32_t bits_at = 8 + 2 + entries * 12 + 4, data_at = bits_at + 6;
  auto entry = [&](int tag, int type, uint32_t count, uint32_t value) {
    w.Le16(tag).Le16(type).Le32(count);
    if (type == 3 && count == 1)
      w.Le16(int(value)).Le16(0);
    else
      w.Le32(value);
  };
  w.Le16(entries);
  entry(256, 3, 1, width);
  entry(257, 3, 1, height);
  entry(258, 3, 3, bits_at);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, 1, data_at);
  entry(277, 3, 1, 3);
  entry(278, 3, 1, height);
  entry(279, 4, 1, uint32_t(rgb.size()));
  entry(284, 3, 1, 1);
  w.Le32(0);
  w.Le16(8).Le16(8).Le16(8);
  return w.Raw(rgb).b;
}

// Version 5, 8 bits in one plane, run-length coded, a 256-entry palette at the end.
inline Bytes Pcx(int width, int height, const Bytes& indices, const Bytes& palette_rgb) {
  Writer w;
  const int line = (width + 1) & ~1;
  w.U8(0x0A).U8(5).U8(1).U8(8).Le16(0).Le16(0).Le16(width - 1).Le16(height - 1).Le16(72).Le16(72);
  for (int i = 0; i < 48; ++i) w.U8(0);
  w.U8(0).U8(1).Le16(line).Le16(1).Le16(0).Le16(0);
  while (w.b.size() < 128) w.U8(0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < line; ++x) {
      uint8_t k = x < width ? indices[y * width + x] : 0;
      if (k >= 0xC0) w.U8(0xC1);
      w.U8(k);
    }
  w.U8(0x0C);
  Bytes pal = palette_rgb;
  pal.resize(768, 0);
  return w.Raw(pal).b;
}

// Version 5, 1 bit in each of `planes` planes (EGA style), the 16-entry
// palette in the header; lines of whole 16-bit words, bits most significant first.
inline Bytes PcxPlanes(int width, int height, int planes, const Bytes& indices, const Bytes& palette_rgb) {
  Writer w;
  const int line = ((width + 15) / 16) * 2;
  w.U8(0x0A).U8(5).U8(1).U8(1).Le16(0).Le16(0).Le16(width - 1).Le16(height - 1).Le16(72).Le16(72);
  Bytes pal = palette_rgb;
  pal.resize(48, 0);
  w.Raw(pal);
  w.U8(0).U8(uint8_t(planes)).Le16(line).Le16(1).Le16(0).Le16(0);
  while (w.b.size() < 128) w.U8(0);
  for (int y = 0; y < height; ++y)
    for (int p = 0; p < planes; ++p)
      for (int i = 0; i < line; ++i) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = i * 8 + bit;
          if (x < width && (indices[y * width + x] >> p & 1)) byte |= uint8_t(0x80 >> bit);
        }
        if (byte >= 0xC0) w.U8(0xC1);
        w.U8(byte);
      }
  return w.b;
}

inline Bytes Wbmp(int width, int height, const Bytes& rows) {
  Writer w;
  w.U8(0).U8(0);
  auto multi = [&](int v) {
    if (v >= 128) w.U8(0x80 | (v >> 7));
    w.U8(v & 0x7F);
  };
  multi(width);
  multi(height);
  return w.Raw(rows).b;
}

// An icon file holding the given images (bitmaps without file header, or png files).
inline Bytes Ico(const std::vector<std::pair<int, Bytes>>& images /* side, payload */) {
  Writer w;
  w.Le16(0).Le16(1).Le16(int(images.size()));
  uint32_t at = uint32_t(6 + 16 * images.size());
  for (const auto& [side, payload] : images) {
    w.U8(side & 0xFF).U8(side & 0xFF).U8(0).U8(0).Le16(1).Le16(32).Le32(uint32_t(payload.size())).Le32(at);
    at += uint32_t(payload.size());
  }
  for (const auto& image : images) w.Raw(image.second);
  return w.b;
}

// A 32-bit icon bitmap of side x side from top-down 0xAARRGGBB values, with an
// all-clear mask.
inline Bytes IconDib32(int side, const std::vector<uint32_t>& argb) {
  Writer w;
  w.Le32(40).Le32(side).Le32(side * 2).Le16(1).Le16(32).Le32(0).Le32(0).Le32(0).Le32(0).Le32(0).Le32(0);
  for (int y = side - 1; y >= 0; --y)
    for (int x = 0; x < side; ++x) w.Le32(argb[y * side + x]);
  const int mask_row = ((side + 31) / 32) * 4;
  for (int i = 0; i < mask_row * side; ++i) w.U8(0);
  return w.b;
}

}  // namespace fixtures
