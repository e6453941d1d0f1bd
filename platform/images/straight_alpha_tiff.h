#pragma once
// Tiff files whose alpha is unassociated (straight), read by their lines: the
// general loader premultiplies such colours and its 8-bit result cannot be
// divided back where the alpha is small.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images/image_decoder.h"

namespace plat {

enum class StraightTiff { kOtherLayout, kDecoded, kFailed };

// kDecoded for an 8-bit RGBA tiff in one plane, by strips, top row first,
// whose fourth sample is unassociated alpha (BGRA pixels, alpha_valid set);
// kOtherLayout leaves everything to the general loader; kFailed names the
// reason in `error`.
StraightTiff DecodeStraightAlphaTiff(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);

}  // namespace plat
