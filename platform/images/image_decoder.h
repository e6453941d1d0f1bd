#pragma once
// Decoding of the picture files the engine meets (bmp, gif, jpg, png, ico, tif,
// tga, pcx, wbmp, wmf, mng) from memory, selected by the format number the engine's
// resource kinds map to. The result is laid out the way the engine's image
// records are: frames one below the other, rows top-down, palette images as
// indices and true-colour images as B, G, R, A bytes.
//
// The format number alone picks the decoder: bytes of another format are
// refused, never guessed at.
//
// What comes out, by format: palette images from bmp of up to 8 bits, gif
// whose frames share one colour table and transparent index, png with a
// palette (unless its entries carry partial alpha) or grey, tga colour-mapped
// or grey, pcx of 8 bits, wbmp (black 0, white 1); B, G, R, A otherwise,
// including gif frames with tables of their own (alpha 0 where transparent)
// and every ico (alpha from the icon's mask or its own alpha bytes), wmf
// (rendered on white) and mng. Gif frames are composed on
// the logical screen as the file's disposal says, mng frames as the animation
// shows them, each with its delay; other formats give one frame, an ico its
// first image.
//
// Every size read from a file is checked before anything is allocated for it:
// a side above kMaxImageSide, more than kMaxImageFrames frames or more than
// kMaxImagePixels pixels over all frames is refused.
//
// Decoding needs no SDL_Init and may be called from any thread; calls into the
// decoding library are serialised inside.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The numbers the engine's resource kinds give (the decoding library's own
// format numbers, kept as they are).
enum ImageFormat : int {
  kImageBmp = 1,
  kImageGif = 2,
  kImageJpg = 3,
  kImagePng = 4,
  kImageIco = 5,
  kImageTif = 6,
  kImageTga = 7,
  kImagePcx = 8,
  kImageWbmp = 9,
  kImageWmf = 10,
  kImageMng = 17,
};

inline constexpr int kMaxImageSide = 16384;
inline constexpr int kMaxImageFrames = 2048;
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 25;  // 32 Mi pixels, 128 MiB as BGRA

struct DecodedImage {
  int width = 0;  // of one frame
  int height = 0;
  int frame_count = 0;  // at least 1 after a successful decode; an ico always gives 1

  // Pixels are palette indices (1 byte, or index then alpha with alpha_valid).
  // Every index is below PaletteCount().
  bool palette_image = false;
  // True-colour: the A byte is meaningful (else it is 255 everywhere).
  // Palette: each index byte is followed by its alpha byte.
  bool alpha_valid = false;
  // The file names a transparent colour: transparent_index for palette images,
  // transparent_color for true-colour ones. Pixels are left as they are; the
  // caller decides what the key hides.
  bool transparent = false;
  int transparent_index = -1;
  uint32_t transparent_color = 0;  // 0x00BBGGRR

  std::vector<uint8_t> palette;  // R, G, B per entry, 1 to 256 entries for palette images
  std::vector<uint8_t> pixels;   // frame_count frames one below the other, rows top-down
  std::vector<uint16_t> delays;  // per frame, in hundredths of a second as the file has them (0 kept)

  int BytesPerPixel() const { return palette_image ? (alpha_valid ? 2 : 1) : 4; }
  int PaletteCount() const { return static_cast<int>(palette.size() / 3); }
  size_t FrameBytes() const { return size_t(width) * size_t(height) * size_t(BytesPerPixel()); }
  // First byte of pixel (x, y) of a frame; the caller keeps inside the image.
  const uint8_t* Pixel(int frame, int x, int y) const {
    return pixels.data() + ((size_t(frame) * size_t(height) + size_t(y)) * size_t(width) + size_t(x)) *
                               size_t(BytesPerPixel());
  }
};

// Decodes `size` bytes as `format`. On failure returns false, leaves `out`
// empty and puts a short English reason into `error` (bytes of another format,
// truncated data, a size over the limits, a format without decoder).
[[nodiscard]] bool DecodeImage(const void* data, size_t size, int format, DecodedImage& out, std::string& error);

// The decoding library keeps a small per-thread error buffer that it frees only
// for threads it started itself; a thread that decoded calls this before it
// ends (the process's long-lived threads need not).
void EndImageDecodingOnThisThread();

// "bmp", "gif", ... for a format number; "unknown" for others.
const char* ImageFormatName(int format);

}  // namespace plat
