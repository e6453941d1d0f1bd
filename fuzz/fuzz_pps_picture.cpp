// pps files from outside bytes: the decoder must refuse what does not hold
// together, and whatever it accepts must be safe to read through ImageFrame.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/resources/pps_picture.h"

volatile uint32_t g_sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Totals above 64 MiB are legal but would only exercise the allocator.
  if (size >= sizeof(PpsHeader)) {
    PpsHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.total_bytes > (64u << 20)) return 0;
  }
  ImageData image;
  uint32_t total = PpsPicture::Decode(data, size, &image);
  if (total == 0) {
    if (image.pixels || image.palette || image.delays) __builtin_trap();
    return 0;
  }
  if (total != image.byte_size) __builtin_trap();
  ImageFrame frame;
  ImageDesc desc;
  desc.image = &image;
  desc.width = image.width;
  desc.height = image.height;
  frame.SetDesc(desc);
  uint32_t sum = 0;
  for (int f = -1; f <= image.frame_count; ++f) {
    frame.SetFrame(f);
    for (int y = -1; y <= image.height && y < 8; ++y) {
      for (int x = -1; x <= image.width && x < 8; ++x) {
        sum += frame.GetColorAt(x, y) + frame.GetAlphaAt(x, y) + frame.HitTest(x, y);
      }
    }
    sum += frame.AdvanceByTime(sum, f);
  }
  ImageData copy;
  CopyImageData(&image, &copy, true);
  FreeImageData(&copy);
  FreeImageData(&image);
  g_sink = sum;
  return 0;
}
