/*
 * Turns a Bitmap into the bytes of a PNG, BMP or icon file and returns them as a string; nothing
 * here touches the disk. Pixels are read as 32-bit values with alpha in the top byte, then red,
 * green and blue, and each encoder reorders them for its format. PNG numbers go through the
 * big-endian writer, BMP and icon fields through the little-endian one. An empty string means
 * failure: zlib refused the data, or the icon's size is out of range.
 */
#include "tools/qp-skin-builder/image_files.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace skin {
namespace {

void PutBE32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += char((v >> s) & 0xFF);
}

// Only the low `bytes` bytes are written, lowest first, so a larger value is cut without notice.
void PutLE(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// The length counts the data alone, while the checksum covers the four type letters as well, which
// is why both are joined first.
void Chunk(std::string& out, const char* type, const std::string& data) {
  PutBE32(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

std::string PngFile(const Bitmap& image) {
  const int w = image.Width(), h = image.Height();
  std::vector<uint8_t> raw;
  // Each row takes one filter byte plus four bytes per pixel.
  raw.reserve(size_t(h) * (1 + 4 * size_t(w)));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      uint32_t p = image.At(x, y);
      raw.push_back(uint8_t(p >> 16));
      raw.push_back(uint8_t(p >> 8));
      raw.push_back(uint8_t(p));
      raw.push_back(uint8_t(p >> 24));
    }
  }
  // compressBound gives the worst case; compress2 then replaces `size` with the real length, and
  // the buffer is cut to it.
  uLongf size = compressBound(uLong(raw.size()));
  std::string zipped(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(zipped.data()), &size, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
  zipped.resize(size);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBE32(header, uint32_t(w));
  PutBE32(header, uint32_t(h));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", zipped);
  Chunk(out, "IEND", {});
  return out;
}

std::string BmpFile(const Bitmap& image) {
  const int w = image.Width(), h = image.Height();
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
  const uint32_t row = (uint32_t(w) * 3 + 3) & ~3u;
  const uint32_t data = row * uint32_t(h);
  std::string out = "BM";
  // The pixels start after a 14-byte file header and a 40-byte info header, hence 54.
  PutLE(out, 54 + data, 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  PutLE(out, 40, 4);
  PutLE(out, uint32_t(w), 4);
  PutLE(out, uint32_t(h), 4);
  PutLE(out, 1, 2);
  PutLE(out, 24, 2);
  PutLE(out, 0, 4);
  PutLE(out, data, 4);
  PutLE(out, 2835, 4);
  PutLE(out, 2835, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = image.At(x, y), a = p >> 24;
      // Blue goes first. Scaling by alpha blends over black: 200 at alpha 128 becomes 100.
      for (int shift : {0, 8, 16}) out += char(((p >> shift) & 0xFF) * a / 255);
    }
    out.append(row - uint32_t(w) * 3, '\0');
  }
  return out;
}

std::string IcoFile(const Bitmap& image) {
  const int w = image.Width(), h = image.Height();
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return {};
  // One mask bit per pixel, rounded up to whole 32-bit words: 33 pixels need 8 bytes.
  const uint32_t mask_row = ((uint32_t(w) + 31) / 32) * 4;
  const uint32_t size = 40 + 4 * uint32_t(w) * uint32_t(h) + mask_row * uint32_t(h);
  std::string out;
  PutLE(out, 0, 2);
  PutLE(out, 1, 2);  // an icon
  PutLE(out, 1, 2);  // one image
  // The directory has one byte per side, so 256 is stored as 0.
  out += char(w == 256 ? 0 : w);
  out += char(h == 256 ? 0 : h);
  PutLE(out, 0, 2);  // no palette
  PutLE(out, 1, 2);
  PutLE(out, 32, 2);
  PutLE(out, size, 4);
  // The image follows the 6-byte header and one 16-byte directory entry.
  PutLE(out, 22, 4);
  PutLE(out, 40, 4);
  PutLE(out, uint32_t(w), 4);
  PutLE(out, uint32_t(h) * 2, 4);  // the colours and the mask
  PutLE(out, 1, 2);
  PutLE(out, 32, 2);
  for (int i = 0; i < 6; ++i) PutLE(out, 0, 4);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) PutLE(out, image.At(x, y), 4);
  for (int y = h - 1; y >= 0; --y) {
    std::string bits(mask_row, '\0');
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Only fully clear pixels
    // are masked out.
    for (int x = 0; x < w; ++x)
      if ((image.At(x, y) >> 24) == 0) bits[size_t(x / 8)] = char(bits[size_t(x / 8)] | (0x80 >> (x % 8)));
    out += bits;
  }
  return out;
}

}  // namespace skin
