#pragma once
// Bounded reading of the sizes that picture files declare, so that a decoder
// is only handed a file whose declared size is within the limits. Each reader
// checks the format's magic and that the header lies inside the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct ImageHeader {
  int width = 0;
  int height = 0;
  int bit_count = 0;  // bmp, dib, tga: bits per pixel as declared; jpg: 8 per component; 0 where not read
};

// For kImageBmp, kImageJpg, kImagePng, kImageTif, kImageTga and kImagePcx.
// Also checks the declared size against the limits of image_decoder.h.
[[nodiscard]] bool ReadImageHeader(const uint8_t* data, size_t size, int format, ImageHeader& out, std::string& error);

// A bitmap without file header, as an icon holds it: the height is that of the
// colour bitmap (half of the declared one, which includes the mask).
[[nodiscard]] bool ReadDibHeader(const uint8_t* data, size_t size, ImageHeader& out, size_t& header_size, std::string& error);

// The first image of an icon file: where its bytes are and what the directory says.
struct IcoEntry {
  size_t offset = 0;
  size_t size = 0;
  int width = 0;  // 1 to 256
  int height = 0;
};
[[nodiscard]] bool ReadIcoFirstEntry(const uint8_t* data, size_t size, IcoEntry& out, std::string& error);

// True when width x height x frames keeps within every limit; else a reason.
bool CheckImageSize(uint64_t width, uint64_t height, uint64_t frames, std::string& error);

}  // namespace plat
