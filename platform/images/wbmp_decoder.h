#pragma once
// Wireless bitmaps of type 0 (one bit per pixel, rows padded to whole bytes,
// 1 = white): a palette image of black (0) and white (1).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images/image_decoder.h"

namespace plat {

[[nodiscard]] bool DecodeWbmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);

}  // namespace plat
