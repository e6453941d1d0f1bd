/*
 * Pictures travel one path here: the engine's frame is clipped and copied into a bottom-up 32-bit
 * bitmap, repacked as RGB, encoded in memory and then written to disk. SaveWindowAsJpeg runs the
 * whole chain, and each later stage can also be entered alone with data from elsewhere. Every
 * entry repeats the size check, so the index and allocation arithmetic behind it works on bounded
 * numbers.
 */
#include "game/share/screen_capture.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/paint/gdi_paint_module.h"
#include "engine/objects/engine_object.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/images/jpeg_writer.h"
#include "platform/display/message_box.h"

namespace {

// A 5-bit level widened to 8 bits.
uint8_t Widen5(unsigned k) { return k == 0 ? 0 : k == 31 ? 255 : static_cast<uint8_t>(8 * k + 8); }

}  // namespace

// The side limits are tested before the product, so the multiplication cannot overflow: 16384 x
// 16384 is only 2^28. A 16384 x 2048 picture is exactly 2^25 pixels and passes; one more row is
// refused.
bool IsCaptureSizeUsable(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxCaptureSide && height <= kMaxCaptureSide &&
         width * height <= kMaxCapturePixels;
}

std::optional<std::vector<uint8_t>> CaptureToRgb(const CaptureBitmap& bitmap) {
  const int w = bitmap.width, h = bitmap.height;
  if (!IsCaptureSizeUsable(w, h) || (bitmap.bits_per_pixel != 32 && bitmap.bits_per_pixel != 16)) return std::nullopt;
  const int64_t min_row = int64_t(w) * (bitmap.bits_per_pixel / 8);
  // Rows may be longer than their pixels: three 16-bit pixels need 6 bytes but sit in an 8-byte
  // row. The product is taken in 64 bits so that a huge row length cannot wrap and pass.
  if (bitmap.bytes_per_row < min_row || int64_t(bitmap.bits.size()) < int64_t(bitmap.bytes_per_row) * h)
    return std::nullopt;
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = bitmap.bits.data() + size_t(y) * size_t(bitmap.bytes_per_row);
    for (int x = 0; x < w; ++x) {
      if (bitmap.bits_per_pixel == 32) {
        const uint8_t* p = row + size_t(x) * 4;
        *out++ = p[2];
        *out++ = p[1];
        *out++ = p[0];
      } else {
        // The low byte comes first, and red sits in bits 10 to 14: the word 0x7C00 gives 255, 0,
        // 0.
        const unsigned word = row[size_t(x) * 2] | unsigned(row[size_t(x) * 2 + 1]) << 8;
        *out++ = Widen5((word >> 10) & 31);
        *out++ = Widen5((word >> 5) & 31);
        *out++ = Widen5(word & 31);
      }
    }
  }
  return rgb;
}

std::optional<CaptureBitmap> CaptureBackBuffer(EngineObject* from, int left, int top, int right, int bottom) {
  auto* painter = from ? dynamic_cast<GdiPaintModule*>(from->GetPaintModule()) : nullptr;
  if (!painter || !painter->FrameBuffer()) return std::nullopt;
  const int sw = painter->GetScreenWidth(), sh = painter->GetScreenHeight();
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, sw);
  bottom = std::min(bottom, sh);
  // After the cut, a rectangle outside the buffer has right below left, such as 800 - 900 = -100,
  // and is refused here before any size is allocated.
  if (!IsCaptureSizeUsable(int64_t(right) - left, int64_t(bottom) - top)) return std::nullopt;
  CaptureBitmap bitmap;
  bitmap.width = right - left;
  bitmap.height = bottom - top;
  bitmap.bits_per_pixel = 32;
  bitmap.bytes_per_row = bitmap.width * 4;
  bitmap.bits.resize(size_t(bitmap.bytes_per_row) * size_t(bitmap.height));
  const uint32_t* frame = painter->FrameBuffer();
  // The back buffer runs top-down; the bitmap's first row is the bottom one.
  for (int y = 0; y < bitmap.height; ++y) {
    const uint32_t* src = frame + size_t(top + y) * size_t(sw) + size_t(left);
    // Flips the rows: in a picture of height 3, y = 0 lands in row 2.
    uint8_t* dst = bitmap.bits.data() + size_t(bitmap.height - 1 - y) * size_t(bitmap.bytes_per_row);
    for (int x = 0; x < bitmap.width; ++x) {
      dst[size_t(x) * 4] = static_cast<uint8_t>(src[x]);
      dst[size_t(x) * 4 + 1] = static_cast<uint8_t>(src[x] >> 8);
      dst[size_t(x) * 4 + 2] = static_cast<uint8_t>(src[x] >> 16);
      dst[size_t(x) * 4 + 3] = 0;
    }
  }
  return bitmap;
}

// The caller must supply width * height * 3 bytes, since the length cannot be checked from the
// pointer. Encoding finishes in memory first, so an encoder failure leaves a file already at the
// path untouched.
int SaveRgbAsJpeg(std::string path, const unsigned char* rgb, unsigned width, unsigned height, int quality) {
  if (!rgb || !IsCaptureSizeUsable(width, height)) return 0;
  std::string bytes, error;
  if (!plat::EncodeRgbJpeg(rgb, int(width), int(height), true, quality, &bytes, &error)) {
    QrxLog("JPEG编码失败: %s", error.c_str());
    return 0;
  }
  if (!plat::WriteWholeFile(path, bytes)) {
    char text[512];
    std::snprintf(text, sizeof(text), "JpegFile :\nCan't open %s\n", path.c_str());
    plat::MessageBox(0, text, "", plat::MB_OK);
    return 0;
  }
  return 1;
}

bool SaveCaptureAsJpeg(const CaptureBitmap& bitmap, const char* path, int quality) {
  // Must come before the call below, which builds a std::string from the pointer; that is
  // undefined for null.
  if (!path) return false;
  std::optional<std::vector<uint8_t>> rgb = CaptureToRgb(bitmap);
  if (!rgb) return false;
  return SaveRgbAsJpeg(path, rgb->data(), unsigned(bitmap.width), unsigned(bitmap.height), quality) == 1;
}

bool SaveWindowAsJpeg(EngineObject* from, const char* path, int quality) {
  auto* painter = from ? dynamic_cast<GdiPaintModule*>(from->GetPaintModule()) : nullptr;
  if (!painter) return false;
  std::optional<CaptureBitmap> bitmap =
      CaptureBackBuffer(from, 0, 0, painter->GetScreenWidth(), painter->GetScreenHeight());
  return bitmap && SaveCaptureAsJpeg(*bitmap, path, quality);
}
