#pragma once
// Jpg files of four components (CMYK, or YCCK that libjpeg turns into CMYK),
// which SDL_image hands back as raw ink values: decoded with libjpeg and
// turned into B, G, R, A (opaque). Files with an Adobe marker hold their inks
// inverted, as Photoshop and ImageMagick write them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images/image_decoder.h"

namespace plat {

[[nodiscard]] bool DecodeCmykJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);

}  // namespace plat
