// The last step between the image decoder and the back buffer: a decoded
// picture turned into the engine's image record. The first byte picks the
// way in: a file of a format the decoder takes, or a decoded picture put
// together from the bytes with any sizes, frames, palette and key. What is
// accepted must be safe to read whole through ImageFrame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/resources/image_data.h"
#include "engine/core/paint/paint_module.h"
#include "platform/images/image_decoder.h"

volatile uint32_t g_sink;

namespace {

const int kFormats[] = {plat::kImageBmp, plat::kImageGif, plat::kImageJpg, plat::kImagePng,
                        plat::kImageIco, plat::kImageTif, plat::kImageTga, plat::kImagePcx,
                        plat::kImageWbmp};
constexpr size_t kFormatCount = sizeof kFormats / sizeof kFormats[0];

// A decoded picture from the bytes, keeping only what the decoder promises:
// every palette index names an entry.
void Synthesise(const uint8_t* data, size_t size, plat::DecodedImage& d) {
  if (size < 8) return;
  d.width = data[0] % 17;
  d.height = data[1] % 17;
  d.frame_count = data[2] % 5;
  d.palette_image = data[3] & 1;
  d.alpha_valid = data[3] & 2;
  d.transparent = data[3] & 4;
  d.transparent_index = int8_t(data[4]);
  d.transparent_color = uint32_t(data[5]) * 0x010101u;
  const int entries = d.palette_image ? 1 + data[6] % 256 : 0;
  d.palette.assign(size_t(entries) * 3, 0x40);
  const size_t want = d.FrameBytes() * size_t(d.frame_count > 0 ? d.frame_count : 1);
  // Sometimes short of what the sizes say.
  const size_t have = (data[7] & 1) && want ? want - 1 : want;
  d.pixels.assign(have, 0);
  for (size_t i = 0; i < have && 8 + i < size; ++i) d.pixels[i] = data[8 + i];
  if (d.palette_image)
    for (size_t i = 0; i < have; i += size_t(d.BytesPerPixel())) d.pixels[i] = uint8_t(d.pixels[i] % entries);
  d.delays.assign(data[7] >> 5, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  plat::DecodedImage decoded;
  int format;
  if (data[0] & 0x80) {
    format = kFormats[(data[0] & 0x7f) % kFormatCount];
    Synthesise(data + 1, size - 1, decoded);
  } else {
    format = kFormats[data[0] % kFormatCount];
    std::string error;
    if (!plat::DecodeImage(data + 1, size - 1, format, decoded, error)) return 0;
  }
  ImageData image{};
  if (!ImageDataFromDecoded(decoded, format, &image)) {
    FreeImageData(&image);
    return 0;
  }
  const size_t per_pixel = (image.flags & IMAGE_PALETTE) ? ((image.flags & IMAGE_ALPHA) ? 2 : 1) : 4;
  if (!image.pixels ||
      image.byte_size != size_t(image.width) * image.height * image.frame_count * per_pixel ||
      ((image.flags & IMAGE_PALETTE) && (!image.palette || image.palette_count < 1)))
    __builtin_trap();
  ImageFrame frame;
  ImageDesc desc;
  desc.image = &image;
  desc.width = image.width;
  desc.height = image.height;
  frame.SetDesc(desc);
  uint32_t sum = 0;
  for (int f = 0; f < image.frame_count; ++f) {
    frame.SetFrame(f);
    for (int y = 0; y < image.height && y < 32; ++y)
      for (int x = 0; x < image.width && x < 32; ++x) sum += frame.GetColorAt(x, y) + frame.GetAlphaAt(x, y);
  }
  FreeImageData(&image);
  g_sink = sum;
  return 0;
}
