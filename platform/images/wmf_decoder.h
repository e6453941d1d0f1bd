#pragma once
// Windows metafiles through libwmf: the drawing rendered to B, G, R, A pixels
// on white at the size the file gives, 96 pixels to its inch.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images/image_decoder.h"

namespace plat {

[[nodiscard]] bool DecodeWmf(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);

}  // namespace plat
