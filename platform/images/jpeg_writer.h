#pragma once
// Screenshots: 32-bit pixels (0x00RRGGBB words) or packed RGB encoded as a
// baseline JPEG file with libjpeg. Encoder errors come back as failures.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The JPEG bytes, or false (and `error`) when the size is unusable or the
// encoder fails. `quality` is held to 1..100.
[[nodiscard]] bool EncodeJpeg(const uint32_t* pixels, int width, int height, int quality, std::string* out, std::string* error);
// Encodes and writes the file; false when either fails.
[[nodiscard]] bool SaveJpeg(std::string_view path, const uint32_t* pixels, int width, int height, int quality);
// Packed RGB (3 bytes a pixel, rows without gaps); `bottom_up` when the first
// row in memory is the bottom row of the picture. Same limits as EncodeJpeg.
[[nodiscard]] bool EncodeRgbJpeg(const uint8_t* rgb, int width, int height, bool bottom_up, int quality, std::string* out,
                   std::string* error);

}  // namespace plat
