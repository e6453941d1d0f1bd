#pragma once
// MNG animations through libmng: each frame as the animation shows it, with
// how long it stays (in hundredths of a second, as gif frames have it). The
// animation is played once, however often the file asks it to loop.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images/image_decoder.h"

namespace plat {

[[nodiscard]] bool DecodeMng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);

}  // namespace plat
