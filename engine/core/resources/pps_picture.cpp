/*
 * Turns a pps file in memory into an ImageData. Decode walks the frame records once to check their
 * sizes against the file, then allocates and walks them again to decode into one buffer. For a
 * frame, DecodeFrameWith picks the coders from the mode, unpacks colour and alpha as separate
 * planes, merges them and lastly applies the previous frame if the record is a difference, so
 * frames have to be decoded in file order. The output record is written only after the last frame
 * has succeeded.
 */
#include "engine/core/resources/pps_picture.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/images/image_header.h"

namespace {

// Runs of `element`-byte values (1: byte code, 3: pixel code) from a part of
// `in_size` bytes into at most `capacity` bytes; what the ops leave unwritten
// is zeroed. False when an op is cut off or would pass the plane.
bool UnpackRuns(const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity, size_t element) {
  size_t ip = 0, op = 0;
  while (ip < in_size) {
    uint8_t first = in[ip];
    // The two low bits give the kind: 0 and 2 repeat one value, 1 and 3 copy literals, and 2 and 3
    // have a second length byte.
    uint32_t kind = first & 3;
    size_t count = first >> 2;
    size_t head = 1;
    if (kind >= 2) {
      if (ip + 2 > in_size) return false;
      // A head of 146, 1 means kind 2 and a count of 36 + 64 = 100.
      count += size_t(64) * in[ip + 1];
      head = 2;
    }
    size_t bytes = count * element;
    // op does not pass capacity, so the subtraction cannot wrap, as a sum of the two sizes might.
    if (bytes > capacity - op) return false;
    if (kind == 0 || kind == 2) {
      if (in_size - ip < head + element) return false;
      const uint8_t* value = in + ip + head;
      if (element == 1) {
        std::memset(out + op, *value, bytes);
      } else {
        for (size_t k = 0; k < bytes; k += 3) std::memcpy(out + op + k, value, 3);
      }
      ip += head + element;
    } else {
      // The head is known to lie within the input here, so subtracting it cannot wrap.
      if (in_size - ip - head < bytes) return false;
      std::memcpy(out + op, in + ip + head, bytes);
      ip += head + bytes;
    }
    op += bytes;
  }
  // A part may end early; clearing the rest keeps uninitialised memory out of the picture.
  std::memset(out + op, 0, capacity - op);
  return true;
}

// zlib's result is not examined: a damaged stream leaves the plane with what
// was decoded (the rest zero).
void Inflate(const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity) {
  // zlib takes the room available in this variable and leaves the decoded length in it.
  uLongf produced = capacity;
  // Keeps the subtraction on the next line from wrapping.
  if (uncompress(out, &produced, in, in_size) != Z_OK && produced > capacity) produced = 0;
  std::memset(out + produced, 0, capacity - produced);
}

enum class Coder { ByteRuns, PixelRuns, Zlib, Smaller };

bool DecodePart(Coder coder, const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity, uint32_t frame_flags) {
  switch (coder) {
    case Coder::ByteRuns:
      return UnpackRuns(in, in_size, out, capacity, 1);
    case Coder::PixelRuns:
      return UnpackRuns(in, in_size, out, capacity, 3);
    case Coder::Zlib:
      Inflate(in, in_size, out, capacity);
      return true;
    case Coder::Smaller:
      // UnpackPart takes the output pointer before the input size, unlike the other calls here.
      return PpsPicture::UnpackPart(in, out, in_size, capacity, frame_flags);
  }
  return false;
}

void XorBytes(uint8_t* destination, const uint8_t* previous, size_t n) {
  for (size_t i = 0; i < n; ++i) destination[i] ^= previous[i];
}

// Null means either that n was 0 or that memory ran out, so callers have to check the size as
// well. The array form matches the delete[] in FreeImageData.
template <class T>
std::unique_ptr<T[]> Allocate(size_t n) {
  return std::unique_ptr<T[]>(n ? new (std::nothrow) T[n] : nullptr);
}

}  // namespace

// For 100 pixels this is 100 bytes of indices, 200 with alpha, and 400 for colour whether or not
// alpha is flagged. Writer and reader both derive frame sizes from it.
uint64_t PpsFrameBytes(uint32_t frame_flags, uint64_t pixel_count) {
  if (frame_flags & PPS_FRAME_INDEXED) return (frame_flags & PPS_FRAME_ALPHA) ? 2 * pixel_count : pixel_count;
  return 4 * pixel_count;
}

bool PpsPicture::UnpackPart(const uint8_t* input, uint8_t* output, size_t input_size, size_t capacity,
                            uint32_t frame_flags) {
  // Without the zlib flag the part is read as runs; PPS_FRAME_RUNS itself is not consulted.
  if (frame_flags & PPS_FRAME_ZLIB) {
    Inflate(input, input_size, output, capacity);
    return true;
  }
  return UnpackRuns(input, input_size, output, capacity, (frame_flags & PPS_FRAME_INDEXED) ? 1 : 3);
}

// Interleaves a colour or index plane with an alpha plane. Selector 32 takes three bytes and one
// per pixel, 8 takes one and one; another value leaves the destination untouched. SplitPlanes is
// the exact reverse.
void PpsPicture::MergePlanes(const uint8_t* a, const uint8_t* b, uint8_t* destination, size_t pixels, int selector) {
  if (selector == 32) {
    for (size_t i = 0; i < pixels; ++i) {
      destination[0] = a[0];
      destination[1] = a[1];
      destination[2] = a[2];
      destination[3] = b[i];
      destination += 4;
      a += 3;
    }
  } else if (selector == 8) {
    for (size_t i = 0; i < pixels; ++i) {
      destination[2 * i] = a[i];
      destination[2 * i + 1] = b[i];
    }
  }
}

void PpsPicture::SplitPlanes(const uint8_t* pixels, uint8_t* a, uint8_t* b, size_t pixel_count, int selector) {
  if (selector == 32) {
    for (size_t i = 0; i < pixel_count; ++i) {
      a[0] = pixels[0];
      a[1] = pixels[1];
      a[2] = pixels[2];
      b[i] = pixels[3];
      pixels += 4;
      a += 3;
    }
  } else if (selector == 8) {
    for (size_t i = 0; i < pixel_count; ++i) {
      a[i] = pixels[2 * i];
      b[i] = pixels[2 * i + 1];
    }
  }
}

// For decoding a single frame; the working buffer is dropped on return, whereas Decode keeps one
// for the whole file.
bool PpsPicture::DecodeFrame(const uint8_t* parts, const uint8_t* previous, uint8_t* destination,
                             const PpsHeader& header, const PpsFrameRecord& record, uint8_t mode) {
  std::vector<uint8_t> scratch;
  return DecodeFrameWith(parts, previous, destination, header, record, mode, scratch);
}

// The caller guarantees that both parts lie inside the input and that `destination` has
// decoded_size bytes. `previous`, when given, must be the decoded frame before this one and just
// as large.
bool PpsPicture::DecodeFrameWith(const uint8_t* parts, const uint8_t* previous, uint8_t* destination,
                                 const PpsHeader& header, const PpsFrameRecord& record, uint8_t mode,
                                 std::vector<uint8_t>& scratch) {
  const size_t n = record.decoded_size;
  const size_t pixels = size_t(header.width) * header.height;
  const uint32_t flags = record.flags;
  const bool indexed = flags & PPS_FRAME_INDEXED;
  const bool alpha = flags & PPS_FRAME_ALPHA;
  // Ties the size to the flags and dimensions, so the plane sizes computed below fit the
  // destination.
  if (n != PpsFrameBytes(flags, pixels)) return false;
  const uint8_t* part1 = parts;
  const uint8_t* part2 = parts + record.part1_size;

  if (mode == PPS_MODE_RAW) {
    if (record.part1_size < n) return false;
    std::memcpy(destination, part1, n);
  } else if (mode >= PPS_MODE_RUNS && mode <= PPS_MODE_SMALLER) {
    // Mirrors the writer: fixed coders by mode, except that the "smaller" mode looks at the
    // frame's own flags.
    Coder coder1 = mode == PPS_MODE_ZLIB       ? Coder::Zlib
                   : mode == PPS_MODE_SMALLER ? Coder::Smaller
                   : indexed                  ? Coder::ByteRuns
                                              : Coder::PixelRuns;
    Coder coder2 = mode == PPS_MODE_RUNS ? Coder::ByteRuns : Coder::Zlib;
    // A single plane needs no merging and is unpacked straight into the destination.
    if (indexed && !alpha) {
      if (!DecodePart(coder1, part1, record.part1_size, destination, n, flags)) return false;
    } else {
      const size_t plane_a = indexed ? pixels : 3 * pixels;
      // The buffer grows but does not shrink, so later frames reuse it. A 32-bit frame of 100
      // pixels needs 300 + 100 bytes, with plane b starting at 300.
      if (scratch.size() < plane_a + pixels) scratch.resize(plane_a + pixels);
      uint8_t* a = scratch.data();
      uint8_t* b = a + plane_a;
      if (!DecodePart(coder1, part1, record.part1_size, a, plane_a, flags)) return false;
      if (alpha) {
        if (!DecodePart(coder2, part2, record.part2_size, b, pixels, flags)) return false;
      } else {
        // The file has no alpha plane in this case, so it is filled with 255 before merging.
        std::memset(b, 255, pixels);
      }
      MergePlanes(a, b, destination, pixels, indexed ? 8 : 32);
    }
  } else {
    // No coder: the frame carries no data.
    std::memset(destination, 0, n);
  }
  // Comes last because the difference was taken on interleaved pixels. The first frame has no
  // predecessor, so the flag has no effect there.
  if (previous && (flags & PPS_FRAME_XOR)) XorBytes(destination, previous, n);
  return true;
}

// Returns the number of pixel bytes, or 0 on failure with `out` unchanged. On success the pointers
// in `out` are replaced, not freed, so it should not own buffers when passed in; afterwards it
// owns the new ones.
uint32_t PpsPicture::Decode(const uint8_t* file, size_t length, ImageData* out) {
  if (!file || !out || length < sizeof(PpsHeader)) return 0;
  PpsHeader header;
  std::memcpy(&header, file, sizeof header);
  if (std::memcmp(header.magic, kPpsMagic, 3) != 0) return 0;
  if (header.frame_count == 0 || header.width == 0 || header.height == 0) return 0;
  const uint32_t image_flags = header.image_flags;
  const uint64_t pixels = uint64_t(header.width) * header.height;
  // Frames without data (and zlib parts) decode to far more than the file
  // holds, so the declared size is held to the limits every image has.
  std::string too_large;
  if (!plat::CheckImageSize(header.width, header.height, header.frame_count, too_large)) return 0;

  // Walk the layout once before allocating anything, so a file that does not
  // hold together costs nothing and a huge total is never asked for in vain.
  uint64_t cursor = sizeof(PpsHeader);
  uint64_t palette_bytes = 0;
  if (image_flags & IMAGE_PPS_BLOCK) {
    palette_bytes = kPpsBlockSize;
  } else if (image_flags & IMAGE_PALETTE) {
    palette_bytes = 3ull * header.palette_count;
  }
  if (cursor + palette_bytes > length) return 0;
  cursor += palette_bytes;
  const uint64_t frames_start = cursor;
  uint64_t decoded = 0, previous_size = 0;
  for (uint32_t i = 0; i < header.frame_count; ++i) {
    if (cursor + sizeof(PpsFrameRecord) > length) return 0;
    PpsFrameRecord record;
    std::memcpy(&record, file + cursor, sizeof record);
    cursor += sizeof record;
    // cursor is 64 bits wide, so adding two 32-bit sizes cannot wrap around and slip past the
    // check.
    if (cursor + record.part1_size + record.part2_size > length) return 0;
    cursor += uint64_t(record.part1_size) + record.part2_size;
    if (record.decoded_size != PpsFrameBytes(record.flags, pixels)) return 0;
    // A difference is applied byte by byte over the previous frame, so both must have the same
    // size.
    if (i > 0 && (record.flags & PPS_FRAME_XOR) && record.decoded_size != previous_size) return 0;
    if (header.mode == PPS_MODE_RAW && record.part1_size < record.decoded_size) return 0;
    previous_size = record.decoded_size;
    decoded += record.decoded_size;
  }
  // The buffer is allocated from the header's total, so the frames must add up to exactly that or
  // decoding would overrun it.
  if (decoded != header.total_bytes) return 0;
  if ((image_flags & IMAGE_SLICES) && cursor + 4 > length) return 0;

  auto pixel_buffer = Allocate<uint8_t>(header.total_bytes);
  auto palette = Allocate<uint8_t>(palette_bytes);
  auto delays = (image_flags & IMAGE_DELAYS) ? Allocate<uint32_t>(header.frame_count) : nullptr;
  // The pixel total cannot be 0 at this point, so a null buffer means a failed allocation; a null
  // palette is an error only if bytes were due.
  if (!pixel_buffer || (palette_bytes && !palette) || ((image_flags & IMAGE_DELAYS) && !delays)) return 0;
  if (palette_bytes) std::memcpy(palette.get(), file + sizeof(PpsHeader), palette_bytes);

  std::vector<uint8_t> scratch;
  cursor = frames_start;
  uint64_t at = 0;
  uint8_t* previous = nullptr;
  for (uint32_t i = 0; i < header.frame_count; ++i) {
    PpsFrameRecord record;
    std::memcpy(&record, file + cursor, sizeof record);
    cursor += sizeof record;
    uint8_t* destination = pixel_buffer.get() + at;
    // The record was checked in the first walk. On failure the smart pointers free what has been
    // allocated.
    if (!DecodeFrameWith(file + cursor, previous, destination, header, record, header.mode, scratch)) return 0;
    cursor += uint64_t(record.part1_size) + record.part2_size;
    if (delays) delays[i] = record.delay;
    // Points into the output buffer, where the finished frame stays in place for the next
    // difference.
    previous = destination;
    at += record.decoded_size;
  }
  uint32_t trailer = 0;
  if (image_flags & IMAGE_SLICES) std::memcpy(&trailer, file + cursor, 4);

  out->frame_count = header.frame_count;
  out->width = header.width;
  out->height = header.height;
  out->color_key = header.color_key;
  // A palette image without the transparent flag has no transparent index.
  if ((image_flags & (IMAGE_PPS_BLOCK | IMAGE_PALETTE)) && !(image_flags & IMAGE_TRANSPARENT)) {
    // The value 256 lies outside the range of a one-byte index, so comparisons with the key fail
    // for each pixel.
    out->color_key = kNoColorKeyIndex;
  }
  out->byte_size = header.total_bytes;
  out->flags = image_flags;
  out->palette_count = header.palette_count;
  out->pixels = pixel_buffer.release();
  out->palette = palette.release();
  out->delays = delays.release();
  // The casts back to int16_t restore the signs: 0x0003FFFE gives 3 and -2.
  out->slice_x = static_cast<int16_t>(trailer >> 16);
  out->slice_y = static_cast<int16_t>(trailer & 0xFFFF);
  return header.total_bytes;
}
