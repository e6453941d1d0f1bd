// Picture files of every format the engine decodes: the first byte picks the
// format, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/untraced.h"
#include "platform/images/image_decoder.h"

namespace {

// Every pixel's index names a palette entry. A check of every pixel, not of
// the decoder: untraced, since under comparison tracing each pixel cost a
// call into the fuzzer that tells it nothing. Plain pointers: a library
// call here (the vector's operator[]) is not inlined into untraced code and
// would be traced on every pixel.
QP_UNTRACED bool IndicesNamePaletteEntries(const plat::DecodedImage& image, int count) {
  const size_t step = size_t(image.BytesPerPixel());
  const uint8_t* p = image.pixels.data();
  const size_t n = image.pixels.size();
  for (size_t i = 0; i < n; i += step)
    if (p[i] >= count) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int kFormats[] = {plat::kImageBmp, plat::kImageGif,  plat::kImageJpg,  plat::kImagePng,
                                 plat::kImageIco, plat::kImageTif,  plat::kImageTga,  plat::kImagePcx,
                                 plat::kImageWbmp, plat::kImageWmf, plat::kImageMng};
  if (size < 1) return 0;
  int format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  plat::DecodedImage image;
  std::string error;
  if (plat::DecodeImage(data + 1, size - 1, format, image, error)) {
    // What a caller relies on: the buffer holds every frame, every index names an entry.
    if (image.frame_count < 1 || image.delays.size() != size_t(image.frame_count) ||
        image.pixels.size() != image.FrameBytes() * size_t(image.frame_count))
      __builtin_trap();
    if (image.palette_image) {
      int count = image.PaletteCount();
      if (count < 1 || count > 256 || !IndicesNamePaletteEntries(image, count)) __builtin_trap();
    }
  } else if (error.empty() || !image.pixels.empty()) {
    __builtin_trap();
  }
  return 0;
}
