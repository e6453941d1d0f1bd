/*
 * Unpacks a one-bit picture into one palette index per pixel. The header fields are read in file
 * order through a WireReader, whose Short() is tested before the values are used. The size limits
 * are checked before the pixel bytes are requested and `out` is filled, so a refused file leaves
 * `out` empty.
 */
#include "platform/images/wbmp_decoder.h"

#include "platform/images/image_header.h"
#include "platform/text/wire_reader.h"

namespace plat {

namespace {

// A multi-byte integer: seven bits a byte, high bit set on all but the last.
// Four bytes at most, which already covers more than any allowed side.
bool ReadMultiByte(WireReader& r, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t b = r.U8();
    if (r.Short()) return false;
    // The bytes 0x81 0x00 give 1, then 1 << 7 | 0 = 128. Four bytes carry 28 bits, so the value
    // cannot overflow.
    value = value << 7 | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

}  // namespace

bool DecodeWbmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  out = DecodedImage{};
  WireReader r(data, data ? size : 0);
  uint32_t type = 0, width = 0, height = 0;
  if (!ReadMultiByte(r, type)) {
    error = "wbmp header is truncated";
    return false;
  }
  if (type != 0) {
    error = "wbmp type " + std::to_string(type) + " is not supported";
    return false;
  }
  uint8_t fixed = r.U8();
  if (r.Short() || !ReadMultiByte(r, width) || !ReadMultiByte(r, height)) {
    error = "wbmp header is truncated";
    return false;
  }
  if (fixed != 0) {  // type 0 has no extension headers
    error = "wbmp header has unsupported extension fields";
    return false;
  }
  if (!CheckImageSize(width, height, 1, error)) return false;
  // Rounds up to whole bytes: a width of 10 takes 2.
  size_t row_bytes = (size_t(width) + 7) / 8;
  std::string_view bits = r.View(row_bytes * height);
  if (r.Short()) {
    error = "wbmp pixel data is truncated";
    return false;
  }
  out.width = int(width);
  out.height = int(height);
  out.frame_count = 1;
  out.palette_image = true;
  out.palette = {0, 0, 0, 255, 255, 255};
  out.delays = {0};
  out.pixels.resize(size_t(width) * height);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(bits.data()) + y * row_bytes;
    uint8_t* dst = out.pixels.data() + y * width;
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
    for (size_t x = 0; x < width; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return true;
}

}  // namespace plat
