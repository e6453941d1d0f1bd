// Cursor files from outside bytes: refused or read whole, every frame's
// pixels matching its size and every step naming a frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/input/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = plat::ParseCursorFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!image) return 0;
  if (image->frames.empty() || image->sequence.size() != image->delays_ms.size()) std::abort();
  for (const plat::CursorFrame& f : image->frames)
    if (f.pixels.size() != size_t(f.width) * f.height || f.width <= 0 || f.width > 256) std::abort();
  for (uint32_t i : image->sequence)
    if (i >= image->frames.size()) std::abort();
  return 0;
}
