#pragma once
// Plain image files the skin ships beside its packs (portraits, the bitmaps
// of the exchange dialog and the wait tip) and the preview screenshot.
#include <string>

#include "tools/qp-skin-builder/skin_bitmap.h"

namespace skin {

// RGBA PNG.
std::string PngFile(const Bitmap& image);
// Bottom-up 24-bit BMP; alpha is dropped over black.
std::string BmpFile(const Bitmap& image);
// One-image icon file: a 32-bit bottom-up bitmap with alpha and its mask.
std::string IcoFile(const Bitmap& image);

}  // namespace skin
