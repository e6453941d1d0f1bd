// The writer half of PpsPicture: frames coded plain and as differences, the
// shorter kept; in mode 6 the plane coded with runs and with zlib, the shorter
// kept.
#include <zlib.h>

#include <cstring>
#include <string>

#include "engine/core/resources/pps_picture.h"
#include "platform/files/files.h"

namespace {

// 16383 is 255 * 64 + 63, the longest length the two-byte head can express.
constexpr size_t kLongestRun = 16383;

void Append(std::vector<uint8_t>& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }

// Marks give every element equal to a neighbour a non-zero number naming its
// value, so that runs and literals fall out as stretches of equal marks.
std::vector<uint8_t> PackRuns(const uint8_t* data, size_t count, size_t element) {
  std::vector<uint8_t> out;
  if (count == 0) return out;
  // The added 1, or bit 24 for a pixel, keeps the mark of a zero value apart from 0, which means
  // "not part of a run".
  auto value = [&](size_t i) -> uint32_t {
    if (element == 1) return uint32_t(data[i]) + 1;
    const uint8_t* p = data + 3 * i;
    return (p[0] | p[1] << 8 | uint32_t(p[2]) << 16) | 1u << 24;
  };
  auto same = [&](size_t i, size_t j) { return std::memcmp(data + i * element, data + j * element, element) == 0; };
  std::vector<uint32_t> mark(count, 0);
  for (size_t i = 1; i < count; ++i) {
    // Marking both neighbours brings in the first element of a run. The values 5 5 7 9 get the
    // marks 6 6 0 0: a run of two, then a literal of two, coded as 8 5 9 7 9.
    if (same(i, i - 1)) mark[i] = mark[i - 1] = value(i);
  }
  size_t total = 0;
  auto emit = [&](size_t end, size_t length) {  // the `length` elements ending at `end`
    size_t start = end + 1 - length;
    bool run = mark[start] != 0;
    // Bit 0 tells a literal from a run and bit 1 announces a second length byte; UnpackRuns reads
    // the same two bits.
    uint8_t kind = (run ? 0 : 1) | (length < 64 ? 0 : 2);
    // The upper six bits carry the length modulo 64. A run of 100 gives 36 * 4 + 2 = 146, then 100
    // / 64 = 1; the reader gets back 36 + 64.
    out.push_back(static_cast<uint8_t>((length % 64) * 4 + kind));
    if (length >= 64) out.push_back(static_cast<uint8_t>(length / 64));
    // A run stores its value once, a literal stores its elements one after another.
    Append(out, data + start * element, (run ? 1 : length) * element);
  };
  // First pass: the exact size.
  for (int pass = 0; pass < 2; ++pass) {
    size_t length = 1;
    // The sizes added up here must match what emit writes, or the reservation is off.
    auto close = [&](size_t end) {
      if (pass == 0) {
        bool run = mark[end + 1 - length] != 0;
        total += (length < 64 ? 1 : 2) + (run ? 1 : length) * element;
      } else {
        emit(end, length);
      }
    };
    for (size_t i = 1; i < count; ++i) {
      // A change of mark ends a stretch, so two runs of different values that touch are still
      // split. A stretch at the limit is cut, and its rest begins a new op of the same kind.
      if (mark[i] != mark[i - 1] || length >= kLongestRun) {
        close(i - 1);
        length = 1;
      } else {
        ++length;
      }
    }
    // The loop closes a stretch only on meeting the next one, so the last is closed here.
    close(count - 1);
    if (pass == 0) out.reserve(total);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> PpsPicture::PackBytes(const uint8_t* bytes, size_t count) { return PackRuns(bytes, count, 1); }

// Takes a size in bytes, not pixels, and expects a multiple of 3; PackRuns counts whole elements.
std::vector<uint8_t> PpsPicture::PackPixels(const uint8_t* bytes, size_t byte_count) {
  return PackRuns(bytes, byte_count / 3, 3);
}

std::optional<std::vector<uint8_t>> PpsPicture::ZipPlane(const uint8_t* bytes, size_t count) {
  // compressBound gives the worst-case size, so the output buffer cannot be too small; `size` then
  // receives the real length.
  uLongf size = compressBound(count);
  std::vector<uint8_t> out(size);
  if (compress(out.data(), &size, bytes, count) != Z_OK) return std::nullopt;
  out.resize(size);
  out.shrink_to_fit();
  return out;
}

// Codes the plane both ways and records the choice in the frame's flags, from which UnpackPart
// selects the decoder. The image flags only settle whether an element is one byte or three.
std::optional<std::vector<uint8_t>> PpsPicture::PackSmaller(const uint8_t* bytes, size_t count, uint32_t image_flags,
                                                            PpsFrameRecord* record) {
  std::vector<uint8_t> runs =
      (image_flags & (IMAGE_PPS_BLOCK | IMAGE_PALETTE)) ? PackBytes(bytes, count) : PackPixels(bytes, count);
  std::optional<std::vector<uint8_t>> zipped = ZipPlane(bytes, count);
  if (!zipped) return std::nullopt;
  // Equal sizes go to the runs.
  if (runs.size() > zipped->size()) {
    record->flags |= PPS_FRAME_ZLIB;
    return zipped;
  }
  record->flags |= PPS_FRAME_RUNS;
  return runs;
}

std::optional<std::vector<uint8_t>> PpsPicture::EncodeIndexedFrame(const uint8_t* frame, const uint8_t* previous,
                                                                   const PpsHeader& header, PpsFrameRecord* record,
                                                                   uint32_t image_flags, uint8_t mode) {
  return EncodeFrame(true, frame, previous, header, record, image_flags, mode);
}

std::optional<std::vector<uint8_t>> PpsPicture::EncodeColourFrame(const uint8_t* frame, const uint8_t* previous,
                                                                  const PpsHeader& header, PpsFrameRecord* record,
                                                                  uint32_t image_flags, uint8_t mode) {
  return EncodeFrame(false, frame, previous, header, record, image_flags, mode);
}

// Produces the two coded parts of one frame, the colour or index part followed by alpha, and fills
// in the record's flags and part sizes. Delay and decoded size are left to the caller. Nothing is
// returned when zlib fails.
std::optional<std::vector<uint8_t>> PpsPicture::EncodeFrame(bool indexed, const uint8_t* frame,
                                                            const uint8_t* previous, const PpsHeader& header,
                                                            PpsFrameRecord* record, uint32_t image_flags,
                                                            uint8_t mode) {
  const size_t pixels = size_t(header.width) * header.height;
  const bool alpha = image_flags & IMAGE_ALPHA;
  // Assigned rather than added, so flags left in the record from earlier do not survive.
  record->flags = indexed ? uint32_t(PPS_FRAME_INDEXED) : 0u;
  if (alpha) record->flags |= PPS_FRAME_ALPHA;
  const size_t n = PpsFrameBytes(record->flags, pixels);

  // The difference is taken on a copy, so the image is never touched.
  std::vector<uint8_t> bytes(frame, frame + n);
  if (previous && (image_flags & kPpsDifferenceRequest)) {
    record->flags |= PPS_FRAME_XOR;
    // XOR is its own inverse, so the reader restores the frame by applying the previous one again.
    // It works on whole interleaved pixels, before the planes are split, and the reader therefore
    // undoes it after merging.
    for (size_t i = 0; i < n; ++i) bytes[i] ^= previous[i];
  }
  std::vector<uint8_t> plane_a, plane_b;
  const uint8_t* a = bytes.data();
  size_t a_size = n;
  // Indexed pixels without alpha are a single plane already and are coded where they stand.
  if (!indexed || alpha) {
    // In a 32-bit frame of 100 pixels plane a takes 300 bytes and plane b 100.
    a_size = indexed ? pixels : 3 * pixels;
    plane_a.resize(a_size);
    plane_b.resize(pixels);
    SplitPlanes(bytes.data(), plane_a.data(), plane_b.data(), pixels, indexed ? 8 : 32);
    a = plane_a.data();
  }

  std::vector<uint8_t> part1, part2;
  auto runs = [&](const uint8_t* p, size_t size) { return indexed ? PackBytes(p, size) : PackPixels(p, size); };
  switch (mode) {
    case PPS_MODE_RAW:
      // Raw mode keeps the pixels interleaved, alpha included, and so has no second part.
      part1 = bytes;
      break;
    case PPS_MODE_RUNS:
    case PPS_MODE_RUNS_ZLIB:
      part1 = runs(a, a_size);
      break;
    case PPS_MODE_ZLIB: {
      auto z = ZipPlane(a, a_size);
      if (!z) return std::nullopt;
      part1 = std::move(*z);
      break;
    }
    case PPS_MODE_SMALLER: {
      // The palette flag passed here stands for "one byte per element", also for pictures that
      // carry a block instead of a palette.
      auto s = PackSmaller(a, a_size, indexed ? uint32_t(IMAGE_PALETTE) : 0u, record);
      if (!s) return std::nullopt;
      part1 = std::move(*s);
      break;
    }
    default:
      break;
  }
  // Alpha is coded with runs in the plain run mode and with zlib in the later ones, matching
  // coder2 in DecodeFrameWith. Without the alpha flag, plane b of a 32-bit frame is not stored.
  if (alpha && mode >= PPS_MODE_RUNS && mode <= PPS_MODE_SMALLER) {
    if (mode == PPS_MODE_RUNS) {
      part2 = PackBytes(plane_b.data(), pixels);
    } else {
      auto z = ZipPlane(plane_b.data(), pixels);
      if (!z) return std::nullopt;
      part2 = std::move(*z);
    }
  }
  record->part1_size = static_cast<uint32_t>(part1.size());
  record->part2_size = static_cast<uint32_t>(part2.size());
  // The reader finds the second part by adding part1_size, so nothing may come between the two.
  part1.insert(part1.end(), part2.begin(), part2.end());
  return part1;
}

// Returns the complete file image, or an empty vector when the picture has no pixels, its buffer
// is too short, a coder fails or the file would outgrow 32 bits. `block` supplies the pps block
// and may be null.
std::vector<uint8_t> PpsPicture::Encode(const ImageData& image, const uint8_t* block, uint8_t mode) {
  const bool indexed = image.flags & (IMAGE_PPS_BLOCK | IMAGE_PALETTE);
  const uint64_t pixels = uint64_t(image.width) * image.height;
  const uint64_t frame_bytes =
      PpsFrameBytes((indexed ? uint32_t(PPS_FRAME_INDEXED) : 0u) | ((image.flags & IMAGE_ALPHA) ? uint32_t(PPS_FRAME_ALPHA) : 0u),
                    pixels);
  if (pixels == 0 || image.frame_count == 0 || !image.pixels) return {};
  const uint64_t total = frame_bytes * image.frame_count;
  // The loop below steps through the pixels without further checks, so the buffer must hold all
  // frames. The check also bounds the total to what the 32-bit header field can take.
  if (total > image.byte_size) return {};

  PpsHeader header{};
  std::memcpy(header.magic, kPpsMagic, 3);
  header.mode = mode;
  header.image_flags = image.flags;
  header.frame_count = image.frame_count;
  header.width = image.width;
  header.height = image.height;
  header.color_key = image.color_key;
  header.palette_count = image.palette_count;

  uint64_t file_size = sizeof(PpsHeader);
  if (image.flags & IMAGE_PPS_BLOCK) {
    file_size += kPpsBlockSize;
  } else if (image.flags & IMAGE_PALETTE) {
    file_size += 3ull * image.palette_count;
  }

  std::vector<PpsFrameRecord> records(image.frame_count, PpsFrameRecord{});
  std::vector<std::vector<uint8_t>> parts(image.frame_count);
  const uint8_t* current = image.pixels;
  const uint8_t* previous = nullptr;
  // Delays are written for animations only; a single frame gets 0.
  const bool with_delays = image.frame_count > 1 && image.delays && (image.flags & IMAGE_DELAYS);
  for (uint32_t i = 0; i < image.frame_count; ++i) {
    file_size += sizeof(PpsFrameRecord);
    PpsFrameRecord plain{};
    // Passing no previous frame gives the self-contained form, which the first frame needs because
    // it has nothing to differ from.
    auto coded = EncodeFrame(indexed, current, nullptr, header, &plain, image.flags & ~kPpsDifferenceRequest, mode);
    if (!coded) return {};
    if (previous) {
      PpsFrameRecord diff{};
      auto diff_coded = EncodeFrame(indexed, current, previous, header, &diff, image.flags | kPpsDifferenceRequest, mode);
      if (!diff_coded) return {};
      // Only a strictly shorter difference wins; a tie stays plain.
      if (uint64_t(diff.part1_size) + diff.part2_size < uint64_t(plain.part1_size) + plain.part2_size) {
        plain = diff;
        coded = std::move(diff_coded);
      }
    }
    plain.delay = with_delays ? image.delays[i] : 0;
    plain.decoded_size = static_cast<uint32_t>(frame_bytes);
    records[i] = plain;
    parts[i] = std::move(*coded);
    file_size += parts[i].size();
    previous = current;
    current += frame_bytes;
  }
  if (image.flags & IMAGE_SLICES) file_size += 4;
  // Checked before the narrowing below and before any output is reserved.
  if (file_size > UINT32_MAX) return {};
  header.total_bytes = static_cast<uint32_t>(total);
  header.file_size = static_cast<uint32_t>(file_size);

  std::vector<uint8_t> out;
  out.reserve(file_size);
  Append(out, reinterpret_cast<const uint8_t*>(&header), sizeof header);
  if (image.flags & IMAGE_PPS_BLOCK) {
    static const uint8_t kZeros[kPpsBlockSize] = {};
    // A missing block is written as zeros so that the layout still agrees with the flags.
    Append(out, block ? block : kZeros, kPpsBlockSize);
  } else if (image.flags & IMAGE_PALETTE) {
    size_t n = 3 * size_t(image.palette_count);
    if (image.palette) {
      Append(out, image.palette, n);
    } else {
      // The entries are announced by the header's count, so a missing palette still fills its
      // place.
      out.resize(out.size() + n, 0);
    }
  }
  for (uint32_t i = 0; i < image.frame_count; ++i) {
    Append(out, reinterpret_cast<const uint8_t*>(&records[i]), sizeof records[i]);
    Append(out, parts[i].data(), parts[i].size());
    // Swapping with an empty vector gives the memory back, so coded parts and output are not both
    // held in full.
    std::vector<uint8_t>().swap(parts[i]);
  }
  if (image.flags & IMAGE_SLICES) {
    // slice_x goes in the upper half and slice_y in the lower. The uint16_t casts stop a negative
    // slice_y from spreading into the upper half: 3 and -2 give 0x0003FFFE.
    uint32_t trailer = uint32_t(uint16_t(image.slice_x)) << 16 | uint16_t(image.slice_y);
    Append(out, reinterpret_cast<const uint8_t*>(&trailer), 4);
  }
  return out;
}

// Writes file_size bytes as stated in the header; whatever follows them in the buffer is left out.
// A stated size of 0, or one beyond the buffer, is refused.
bool PpsPicture::SaveFile(const uint8_t* bytes, size_t length, std::string_view path) {
  if (!bytes || length < sizeof(PpsHeader) || std::memcmp(bytes, kPpsMagic, 3) != 0) return false;
  PpsHeader header;
  // Copied out because the bytes need not be aligned for a PpsHeader.
  std::memcpy(&header, bytes, sizeof header);
  if (header.file_size == 0 || header.file_size > length) return false;
  return plat::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes), header.file_size));
}
