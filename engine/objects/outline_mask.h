#pragma once
// The soft black silhouette behind an object's image: the image's alpha laid
// into a grid with a one-pixel margin and blurred with a 3 x 3 box.
#include <cstdint>
#include <vector>

#include "engine/core/resources/image_data.h"

struct OutlineMask {
  int32_t width = 0;  // image width + 2
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // rows top first; only the alpha byte is set
};

// Refuses (false) an image that draws nothing or whose grid would pass
// kMaxOutlinePixels.
inline constexpr int64_t kMaxOutlinePixels = int64_t(4096) * 4096;
bool BuildOutlineMask(ImageFrame* image, OutlineMask* out);
