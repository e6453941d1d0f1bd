#pragma once
// Pictures of the client's own window as JPEG files: the engine's back buffer
// (never the rest of the screen) read into a capture bitmap laid out as a
// bottom-up device-independent bitmap, converted to packed RGB by its depth,
// and written through libjpeg.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class EngineObject;

// Sides beyond this, or more pixels than kMaxCapturePixels, are refused.
inline constexpr int kMaxCaptureSide = 16384;
inline constexpr int64_t kMaxCapturePixels = int64_t(1) << 25;

// Rows bottom-up, each `bytes_per_row` long (a multiple of 4).
struct CaptureBitmap {
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  int bits_per_pixel = 0;
  std::vector<uint8_t> bits;
};

// Whether a width x height picture may be captured at all.
bool IsCaptureSizeUsable(int64_t width, int64_t height);

// Packed RGB, bottom row first, from a 32-bit (B, G, R, unused) or 16-bit
// (5-5-5) bitmap; nullopt for any other depth or a bitmap shorter than its
// description.
[[nodiscard]] std::optional<std::vector<uint8_t>> CaptureToRgb(const CaptureBitmap& bitmap);

// The rectangle (right and bottom exclusive) of the engine's back buffer that
// `from` draws into, cut to the buffer; nullopt when nothing is left or there
// is no buffer.
[[nodiscard]] std::optional<CaptureBitmap> CaptureBackBuffer(EngineObject* from, int left, int top, int right, int bottom);

// Writes packed RGB (bottom row first) as a JPEG file; 0 when rgb is null,
// the size is refused, the encoder fails or the file cannot be written (a
// message box says so for the file), 1 when written.
[[nodiscard]] int SaveRgbAsJpeg(std::string path, const unsigned char* rgb, unsigned width, unsigned height, int quality);

// The whole window `from` draws into; true when the file was written.
[[nodiscard]] bool SaveWindowAsJpeg(EngineObject* from, const char* path, int quality);
// A captured bitmap converted and saved; false for an unsupported depth.
[[nodiscard]] bool SaveCaptureAsJpeg(const CaptureBitmap& bitmap, const char* path, int quality);
