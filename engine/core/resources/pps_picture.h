#pragma once
// The engine's own picture and animation format. A file holds one ImageData:
// a 32-byte header, the 32-byte block or the palette, per frame a 20-byte
// record and up to two coded parts (colour or index plane, alpha plane), and
// the slice trailer. The reader takes the file's length and refuses anything
// that does not fit it; the writer lives in pps_encoder.cpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/resources/image_data.h"

struct PpsHeader {
  uint8_t magic[3];  // "pps"
  uint8_t mode;
  uint32_t image_flags;
  uint16_t frame_count;
  uint16_t width;
  uint16_t height;
  uint16_t reserved1;
  uint32_t color_key;
  uint32_t total_bytes;  // decoded bytes of all frames
  uint32_t file_size;
  uint16_t palette_count;
  uint16_t reserved2;
};
static_assert(sizeof(PpsHeader) == 32);
static_assert(offsetof(PpsHeader, image_flags) == 4);
static_assert(offsetof(PpsHeader, color_key) == 16);
static_assert(offsetof(PpsHeader, palette_count) == 28);

struct PpsFrameRecord {
  uint32_t flags;
  uint32_t delay;
  uint32_t part1_size;
  uint32_t part2_size;
  uint32_t decoded_size;
};
static_assert(sizeof(PpsFrameRecord) == 20);

enum PpsFrameFlags : uint32_t {
  PPS_FRAME_INDEXED = 1,
  PPS_FRAME_ALPHA = 4,
  PPS_FRAME_RUNS = 16,  // mode 6: part 1 is run-length coded
  PPS_FRAME_ZLIB = 32,  // mode 6: part 1 is zlib
  PPS_FRAME_XOR = 64,   // the frame is the difference from the one before
};

enum PpsMode : uint8_t {
  PPS_MODE_RAW = 1,
  PPS_MODE_EMPTY = 2,
  PPS_MODE_RUNS = 3,
  PPS_MODE_RUNS_ZLIB = 4,
  PPS_MODE_ZLIB = 5,
  PPS_MODE_SMALLER = 6,  // what the program writes
};

// Passed in the image-flags argument of the frame coders: code the frame as
// the difference from the previous one.
constexpr uint32_t kPpsDifferenceRequest = 64;
constexpr uint8_t kPpsMagic[3] = {'p', 'p', 's'};

class PpsPicture {
 public:
  // Decodes the whole file into `out` and returns the total decoded bytes.
  // Returns 0 and leaves `out` untouched for a file that is not pps or does
  // not hold together; the buffers set into `out` belong to the caller
  // (FreeImageData).
  static uint32_t Decode(const uint8_t* file, size_t length, ImageData* out);

  // One frame into its `record.decoded_size` bytes at `destination`; the
  // record's parts follow at `parts` (sizes already checked against the
  // file). False when a run would pass its plane.
  [[nodiscard]] static bool DecodeFrame(const uint8_t* parts, const uint8_t* previous, uint8_t* destination, const PpsHeader& header,
                          const PpsFrameRecord& record, uint8_t mode);
  // The mode-6 part-1 decoder: zlib with frame flag 32, else the byte run
  // code for an indexed frame or the pixel run code. False when the runs
  // pass `capacity` or an op is cut off.
  [[nodiscard]] static bool UnpackPart(const uint8_t* input, uint8_t* output, size_t input_size, size_t capacity,
                         uint32_t frame_flags);
  // selector 32: 3 bytes of A and 1 of B per pixel; selector 8: 1 and 1.
  static void MergePlanes(const uint8_t* a, const uint8_t* b, uint8_t* destination, size_t pixels, int selector);
  static void SplitPlanes(const uint8_t* pixels, uint8_t* a, uint8_t* b, size_t pixel_count, int selector);

  // The whole file for `image` in `mode`; `block` is written with image flag
  // 2 (zeros when null). Empty for an image the format cannot hold (no
  // pixels, a size of 0, fewer pixel bytes than its frames need).
  static std::vector<uint8_t> Encode(const ImageData& image, const uint8_t* block, uint8_t mode);
  // Writes the header's file-size bytes of a pps file to `path`.
  [[nodiscard]] static bool SaveFile(const uint8_t* bytes, size_t length, std::string_view path);

  // Part 1 followed by part 2 of one frame; fills the record's flags and part
  // sizes. `previous` with kPpsDifferenceRequest in `image_flags` codes the
  // difference. Nothing when zlib fails.
  [[nodiscard]] static std::optional<std::vector<uint8_t>> EncodeIndexedFrame(const uint8_t* frame, const uint8_t* previous,
                                                                const PpsHeader& header, PpsFrameRecord* record,
                                                                uint32_t image_flags, uint8_t mode);
  [[nodiscard]] static std::optional<std::vector<uint8_t>> EncodeColourFrame(const uint8_t* frame, const uint8_t* previous,
                                                               const PpsHeader& header, PpsFrameRecord* record,
                                                               uint32_t image_flags, uint8_t mode);
  static std::vector<uint8_t> PackBytes(const uint8_t* bytes, size_t count);
  // byte_count / 3 colour values; a remainder is ignored.
  static std::vector<uint8_t> PackPixels(const uint8_t* bytes, size_t byte_count);
  [[nodiscard]] static std::optional<std::vector<uint8_t>> ZipPlane(const uint8_t* bytes, size_t count);
  // The shorter of the run code and zlib (the run code on a tie); sets frame
  // flag 16 or 32 in the record.
  [[nodiscard]] static std::optional<std::vector<uint8_t>> PackSmaller(const uint8_t* bytes, size_t count, uint32_t image_flags,
                                                         PpsFrameRecord* record);

 private:
  [[nodiscard]] static bool DecodeFrameWith(const uint8_t* parts, const uint8_t* previous, uint8_t* destination,
                              const PpsHeader& header, const PpsFrameRecord& record, uint8_t mode,
                              std::vector<uint8_t>& scratch);
  [[nodiscard]] static std::optional<std::vector<uint8_t>> EncodeFrame(bool indexed, const uint8_t* frame, const uint8_t* previous,
                                                         const PpsHeader& header, PpsFrameRecord* record,
                                                         uint32_t image_flags, uint8_t mode);
};

// Decoded size of one frame of a kind: P, 2 P or 4 P bytes.
uint64_t PpsFrameBytes(uint32_t frame_flags, uint64_t pixel_count);
