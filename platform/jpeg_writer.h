#pragma once
// Screenshots: 32-bit pixels (0x00RRGGBB words) encoded as a baseline JPEG
// file with libjpeg.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The JPEG bytes, or false (and `error`) when the size is unusable or the
// encoder fails. `quality` is held to 1..100.
bool EncodeJpeg(const uint32_t* pixels, int width, int height, int quality, std::string* out, std::string* error);
// Encodes and writes the file; false when either fails.
bool SaveJpeg(std::string_view path, const uint32_t* pixels, int width, int height, int quality);

}  // namespace plat
