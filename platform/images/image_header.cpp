/*
 * Reads just enough of a picture file to learn its size and, for some formats, its bit count, and
 * refuses wrong signatures, broken layouts and sizes over the limits before a decoder runs.
 * ReadImageHeader picks a reader by format number. For icons, ReadIcoFirstEntry locates the first
 * image and ReadDibHeader reads its bitmap header. The readers of picture sizes end in SetSize,
 * which applies the limits through CheckImageSize.
 */
#include "platform/images/image_header.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/images/image_decoder.h"
#include "platform/text/wire_reader.h"

namespace plat {

namespace {

// High byte first: 0x01 0x2C is 300. The caller makes sure that the bytes exist.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Sides come in as signed 64-bit values, so zero and negative sizes are caught before the unsigned
// check. `out` gets its size only after both tests pass.
bool SetSize(int64_t w, int64_t h, ImageHeader& out, std::string& error) {
  if (w <= 0 || h <= 0) return Fail(error, "image has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")");
  if (!CheckImageSize(uint64_t(w), uint64_t(h), 1, error)) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  return true;
}

// Reads the info header that bmp files and icons share. The 12-byte form has unsigned 16-bit
// sides, the longer ones signed 32-bit sides.
bool ReadDib(const uint8_t* data, size_t size, bool icon, ImageHeader& out, size_t& header_size,
             std::string& error) {
  WireReader r(data, data ? size : 0);
  uint32_t hs = r.U32();
  int64_t w, h;
  if (hs == 12) {
    w = r.U16();
    h = r.U16();
    r.U16();
    out.bit_count = r.U16();
  } else if (hs >= 16 && hs <= 124) {
    w = r.I32();
    h = r.I32();
    r.U16();
    out.bit_count = r.U16();
  } else {
    return Fail(error, "bitmap header of " + std::to_string(hs) + " bytes is not supported");
  }
  // Short() covers the fields read above, the second test the rest of the declared header.
  if (r.Short() || size < hs) return Fail(error, "bitmap header is truncated");
  header_size = hs;
  // In 64 bits even the lowest 32-bit height can be negated.
  h = std::llabs(h);  // negative: rows stored top-down
  if (icon) h /= 2;   // an icon's height counts its mask too
  return SetSize(w, h, out, error);
}

bool ReadBmp(const uint8_t* data, size_t size, ImageHeader& out, std::string& error) {
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return Fail(error, "not a bmp file");
  if (size < 14) return Fail(error, "bmp file header is truncated");
  size_t header_size = 0;
  // The info header follows the 14-byte file header.
  return ReadDib(data + 14, size - 14, false, out, header_size, error);
}

bool ReadPng(const uint8_t* data, size_t size, ImageHeader& out, std::string& error) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (size < 8 || std::memcmp(data, kSig, 8) != 0) return Fail(error, "not a png file");
  // The first chunk must be IHDR with 13 bytes of data. Width and height lie at bytes 16 and 20,
  // so 24 bytes cover both.
  if (size < 24 || Be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
    return Fail(error, "png header chunk is missing or truncated");
  uint32_t w = Be32(data + 16), h = Be32(data + 20);
  if (w > uint32_t(kMaxImageSide) || h > uint32_t(kMaxImageSide))
    return CheckImageSize(w, h, 1, error);
  // Every chunk must be whole up to the end chunk: the png loader ignores
  // short reads, and at the end of the bytes it would read the last chunk
  // header again forever.
  size_t pos = 8;
  for (;;) {
    // A chunk takes at least 12 bytes: length, type and checksum. pos never passes size, so the
    // subtraction cannot wrap.
    if (size - pos < 12) return Fail(error, "png file is truncated");
    uint32_t len = Be32(data + pos);
    if (len > 0x7FFFFFFF || len > size - pos - 12) return Fail(error, "png file is truncated");
    bool end = std::memcmp(data + pos + 4, "IEND", 4) == 0;
    // A 13-byte IHDR moves pos from 8 to 33. Each pass advances by at least 12, so the walk ends.
    pos += 12 + size_t(len);
    if (end) break;
  }
  return SetSize(w, h, out, error);
}

// Steps from marker to marker until a frame header gives the size. The breaks lead to the
// truncation message at the end.
bool ReadJpg(const uint8_t* data, size_t size, ImageHeader& out, std::string& error) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return Fail(error, "not a jpg file");
  size_t pos = 2;
  while (pos < size) {
    if (data[pos] != 0xFF) return Fail(error, "jpg marker expected at byte " + std::to_string(pos));
    while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= size) break;
    uint8_t m = data[pos++];
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;  // markers without a length
    // End of image or start of scan: no frame header came before it, and scan data cannot be
    // stepped over by lengths.
    if (m == 0xD9 || m == 0xDA) return Fail(error, "jpg file has no frame header before its data");
    if (size - pos < 2) break;
    uint16_t len = Be16(data + pos);
    // The length counts its own two bytes, so it is at least 2, and adding it to pos lands on the
    // next marker.
    if (len < 2 || len > size - pos) break;
    // Frame headers use 0xC0 to 0xCF except these three, which have other meanings.
    bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      // Length, precision, height, width and component count take 2 + 1 + 2 + 2 + 1 = 8 bytes,
      // with height before width.
      if (len < 8) return Fail(error, "jpg frame header is too short");
      // Three components give 24 and four give 32, the value by which DecodeSingle chooses the
      // cmyk decoder.
      out.bit_count = 8 * data[pos + 7];
      return SetSize(Be16(data + pos + 5), Be16(data + pos + 3), out, error);
    }
    pos += len;
  }
  return Fail(error, "jpg file is truncated before its frame header");
}

// Takes the size from the first directory, reading numbers in the byte order the signature names.
bool ReadTif(const uint8_t* data, size_t size, ImageHeader& out, std::string& error) {
  if (size < 8) return Fail(error, "not a tif file");
  bool le;
  if (std::memcmp(data, "II*\0", 4) == 0)
    le = true;
  else if (std::memcmp(data, "MM\0*", 4) == 0)
    le = false;
  else
    return Fail(error, "not a tif file");
  auto u16 = [&](size_t at) -> uint32_t { return le ? uint32_t(data[at] | data[at + 1] << 8) : Be16(data + at); };
  auto u32 = [&](size_t at) -> uint32_t {
    return le ? uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                    uint32_t(data[at + 3]) << 24
              : Be32(data + at);
  };
  size_t ifd = u32(4);
  if (ifd > size || size - ifd < 2) return Fail(error, "tif directory lies outside the file");
  size_t count = u16(ifd);
  // Keeps each entry read below inside the file: with 100 bytes after the count, at most 8 entries
  // of 12 bytes are accepted.
  if (count > (size - ifd - 2) / 12) return Fail(error, "tif directory is truncated");
  int64_t w = -1, h = -1;
  for (size_t i = 0; i < count; ++i) {
    size_t e = ifd + 2 + i * 12;
    uint32_t tag = u16(e), type = u16(e + 2), n = u32(e + 4);
    // Tag 256 is the width, 257 the height.
    if ((tag != 256 && tag != 257) || n < 1) continue;
    // Types 3 and 4 are 16-bit and 32-bit numbers stored in the entry itself. Another type gives
    // -1, which leaves the side unchanged.
    int64_t v = type == 3 ? int64_t(u16(e + 8)) : type == 4 ? int64_t(u32(e + 8)) : -1;
    int64_t& side = tag == 256 ? w : h;
    side = std::max(side, v);  // a repeated tag may be the one the decoder takes
  }
  if (w < 0 || h < 0) return Fail(error, "tif directory has no image size");
  if (w > kMaxImageSide || h > kMaxImageSide) return CheckImageSize(w, h, 1, error);
  return SetSize(w, h, out, error);
}

// A tga has no signature, so only its plausibility is tested: known types, and room for the id,
// the colour map and at least one byte of pixels.
bool ReadTga(const uint8_t* data, size_t size, ImageHeader& out, std::string& error) {
  WireReader r(data, size);
  uint8_t id_len = r.U8(), map_type = r.U8(), type = r.U8();
  r.U16();
  uint16_t map_len = r.U16();
  uint8_t map_bits = r.U8();
  r.U32();  // origin
  uint16_t w = r.U16(), h = r.U16();
  uint8_t bits = r.U8();
  r.U8();
  if (r.Short()) return Fail(error, "tga header is truncated");
  // 1 to 3 are palette, true-colour and grey pictures, 9 to 11 the same with run-length coding.
  switch (type) {
    case 1: case 2: case 3: case 9: case 10: case 11: break;
    default: return Fail(error, "tga image type " + std::to_string(type) + " is not supported");
  }
  if (map_type > 1) return Fail(error, "tga colour map type " + std::to_string(map_type) + " is not supported");
  // Entry bits round up to whole bytes: 256 entries of 15 bits take 512 bytes.
  size_t map_bytes = map_type ? size_t(map_len) * ((map_bits + 7) / 8) : 0;
  if (!r.Skip(id_len) || !r.Skip(map_bytes)) return Fail(error, "tga colour map is truncated");
  if (r.Remaining() == 0) return Fail(error, "tga file has no pixel data");
  out.bit_count = bits;
  return SetSize(w, h, out, error);
}

bool ReadPcx(const uint8_t* data, size_t size, ImageHeader& out, std::string& error) {
  if (size < 1 || data[0] != 0x0A) return Fail(error, "not a pcx file");
  if (size < 128) return Fail(error, "pcx header is truncated");
  WireReader r(data + 4, 8);
  // Corners are inclusive: 0 to 319 is 320 wide. Reversed corners give 0 or less, which SetSize
  // refuses.
  int64_t x0 = r.U16(), y0 = r.U16(), x1 = r.U16(), y1 = r.U16();
  const int bits = data[3], planes = data[65];
  const int64_t line = data[66] | data[67] << 8;
  if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || planes < 1 || planes > 4)
    return Fail(error, "pcx layout of " + std::to_string(bits) + " bits in " + std::to_string(planes) +
                           " planes is not supported");
  if (!SetSize(x1 - x0 + 1, y1 - y0 + 1, out, error)) return false;
  // The decoder takes the line length as a signed 16-bit count.
  if (line * 8 < int64_t(out.width) * bits || line > 0x7FFF)
    return Fail(error, "pcx line length " + std::to_string(line) + " does not fit a width of " +
                           std::to_string(out.width));
  out.bit_count = bits * planes;
  return true;
}

}  // namespace

bool CheckImageSize(uint64_t width, uint64_t height, uint64_t frames, std::string& error) {
  if (width == 0 || height == 0 || frames == 0) return Fail(error, "image has no pixels");
  if (width > uint64_t(kMaxImageSide) || height > uint64_t(kMaxImageSide))
    return Fail(error, "image of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels is over the side limit of " + std::to_string(kMaxImageSide));
  if (frames > uint64_t(kMaxImageFrames))
    return Fail(error, "image of " + std::to_string(frames) + " frames is over the limit of " +
                           std::to_string(kMaxImageFrames));
  // With the sides and frames already limited, the product is at most 2^39 and cannot overflow.
  // One frame of 8192 x 4096 is exactly the limit and passes.
  if (width * height * frames > kMaxImagePixels)
    return Fail(error, "image of " + std::to_string(frames) + " frames of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels is over the limit of " +
                           std::to_string(kMaxImagePixels) + " pixels");
  return true;
}

bool ReadImageHeader(const uint8_t* data, size_t size, int format, ImageHeader& out, std::string& error) {
  out = ImageHeader{};
  // A null pointer counts as an empty file, which the readers refuse by length.
  if (!data) size = 0;
  switch (format) {
    case kImageBmp: return ReadBmp(data, size, out, error);
    case kImagePng: return ReadPng(data, size, out, error);
    case kImageJpg: return ReadJpg(data, size, out, error);
    case kImageTif: return ReadTif(data, size, out, error);
    case kImageTga: return ReadTga(data, size, out, error);
    case kImagePcx: return ReadPcx(data, size, out, error);
    default: return Fail(error, "no header reader for format " + std::to_string(format));
  }
}

// An icon's payload starts directly with the info header. RestoreIconAlpha uses header_size to
// find the pixels behind it.
bool ReadDibHeader(const uint8_t* data, size_t size, ImageHeader& out, size_t& header_size, std::string& error) {
  out = ImageHeader{};
  return ReadDib(data, size, true, out, header_size, error);
}

bool ReadIcoFirstEntry(const uint8_t* data, size_t size, IcoEntry& out, std::string& error) {
  out = IcoEntry{};
  WireReader r(data, data ? size : 0);
  uint16_t reserved = r.U16(), type = r.U16(), count = r.U16();
  // Type 1 is an icon, type 2 a cursor.
  if (r.Short() || reserved != 0 || (type != 1 && type != 2)) return Fail(error, "not an ico file");
  if (count == 0) return Fail(error, "ico file holds no image");
  uint8_t w = r.U8(), h = r.U8();
  r.Skip(6);
  uint32_t bytes = r.U32(), offset = r.U32();
  if (r.Short()) return Fail(error, "ico directory is truncated");
  // offset is compared first, so size - offset cannot wrap.
  if (offset > size || bytes > size - offset || bytes == 0) return Fail(error, "ico image lies outside the file");
  out.offset = offset;
  out.size = bytes;
  // A side of 256 does not fit the byte and is written as 0.
  out.width = w ? w : 256;
  out.height = h ? h : 256;
  return true;
}

}  // namespace plat
