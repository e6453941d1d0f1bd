/*
 * Decodes one narrow kind of tiff straight from memory, keeping its colours as stored beside their
 * alpha. libtiff reads through callbacks over a MemoryFile, whose position Read and Seek share.
 * The decoder first compares the tags with the one layout its row loop understands and returns
 * kOtherLayout for the rest, leaving `out` and `error` untouched. After that it reads the lines in
 * order into a local image, which replaces `out` only once complete; a failure empties `out`
 * instead.
 */
#include "platform/images/straight_alpha_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace plat {

namespace {

constexpr uint32_t kMaxSide = 16384;

struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

tmsize_t Read(thandle_t h, void* buffer, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  const size_t count = std::min(static_cast<size_t>(n), f->size - f->pos);
  std::memcpy(buffer, f->data + f->pos, count);
  f->pos += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }

toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  // Checked before adding, because the unsigned sum would wrap round to a small position.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  // In a file of 100 bytes, a seek to 150 returns 150 but stores 100, so the subtraction in Read
  // cannot wrap.
  const uint64_t at = base + offset;
  // Reading past the end reads nothing; the position itself may lie there.
  f->pos = static_cast<size_t>(std::min<uint64_t>(at, f->size));
  return at;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
// Zero means that no mapping is available, so libtiff uses Read and Seek.
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

// The library's complaints stay with the decoder: the first error is its reason.
int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* reason = static_cast<std::string*>(user);
  // Later errors are often consequences of the first, so they are dropped; the text is cut to 255
  // characters.
  if (reason->empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    *reason = text;
  }
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

StraightTiff DecodeStraightAlphaTiff(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  MemoryFile file{data, size, 0};
  std::string reason;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return StraightTiff::kOtherLayout;
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &reason);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, nullptr);
  // Declared after file and reason, so it is closed before they go away: the callbacks and the
  // error handler hold pointers to both. The "m" in the mode turns memory mapping off.
  std::unique_ptr<TIFF, TiffClose> tif(
      TIFFClientOpenExt("memory", "rm", &file, Read, Write, Seek, Close, Size, Map, Unmap, options));
  TIFFOpenOptionsFree(options);
  if (!tif) return StraightTiff::kOtherLayout;

  uint32_t w = 0, h = 0;
  uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h))
    return StraightTiff::kOtherLayout;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) return StraightTiff::kOtherLayout;
  if (!TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra)) return StraightTiff::kOtherLayout;
  // The row loop relies on each of these: four interleaved bytes a pixel in R, G, B, A order, and
  // whole lines from the top. The extra array belongs to the tif handle and is not freed here.
  if (bits != 8 || samples != 4 || photometric != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG ||
      orientation != ORIENTATION_TOPLEFT || extra_count != 1 || !extra || extra[0] != EXTRASAMPLE_UNASSALPHA ||
      TIFFIsTiled(tif.get()))
    return StraightTiff::kOtherLayout;
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
    out = DecodedImage{};
    error = "tif image size is outside the limits";
    return StraightTiff::kFailed;
  }
  // TIFFReadScanline fills a whole line without knowing the buffer's length, so libtiff's line
  // size must equal that of `line`: 400 bytes for a width of 100.
  if (TIFFScanlineSize64(tif.get()) != uint64_t(w) * 4) return StraightTiff::kOtherLayout;

  DecodedImage image;
  image.width = static_cast<int>(w);
  image.height = static_cast<int>(h);
  image.alpha_valid = true;
  image.pixels.resize(size_t(w) * h * 4);
  std::vector<uint8_t> line(size_t(w) * 4);
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0) {
      out = DecodedImage{};
      error = reason.empty() ? "tif data ends before its last line" : "tif data is damaged: " + reason;
      return StraightTiff::kFailed;
    }
    uint8_t* row = image.pixels.data() + size_t(y) * w * 4;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* rgba = line.data() + size_t(x) * 4;
      // The file has R, G, B, A and DecodedImage takes B, G, R, A, so red and blue change places.
      row[x * 4 + 0] = rgba[2];
      row[x * 4 + 1] = rgba[1];
      row[x * 4 + 2] = rgba[0];
      row[x * 4 + 3] = rgba[3];
    }
  }
  bool translucent = false;
  // Looks at each alpha byte (3, 7, 11 and so on) until one is below 255. A fully opaque picture
  // ends with alpha_valid false.
  for (size_t i = 3; i < image.pixels.size() && !translucent; i += 4) translucent = image.pixels[i] != 255;
  image.alpha_valid = translucent;
  image.frame_count = 1;
  image.delays = {0};
  out = std::move(image);
  return StraightTiff::kDecoded;
}

}  // namespace plat
