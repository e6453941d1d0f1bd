#pragma once
// Reading gif files: the block structure (screen, colour tables and, per frame,
// its place, delay, disposal, transparent index and where its compressed data
// lies) and the indices of one frame. Every length and code is checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  size_t table_offset = 0;  // the frame's colour table: its local one, else the global one
  int table_entries = 0;    // 0 when the file has neither
  bool local_table = false;
  size_t data_offset = 0;  // from the minimum code size byte to the closing empty block, inclusive
  size_t data_size = 0;
  int delay = 0;  // hundredths of a second
  int disposal = 0;
  int transparent_index = -1;
};

struct GifStructure {
  int width = 0, height = 0;  // the logical screen
  size_t global_table_offset = 0;
  int global_entries = 0;
  int background = 0;
  std::vector<GifFrame> frames;
};

// Fails on anything but a gif, a truncated block before the first frame is
// complete, or sizes over the limits of image_decoder.h. A file that ends or
// turns to unknown bytes after a complete frame keeps the frames read so far.
[[nodiscard]] bool ReadGifStructure(const uint8_t* data, size_t size, GifStructure& out, std::string& error);

// The frame's width x height indices, rows top-down (interlacing undone). Data
// that ends early leaves the rest at the frame's transparent index (else 0);
// a code the table cannot hold stops decoding the same way.
void DecodeGifFrame(const uint8_t* data, const GifFrame& frame, std::vector<uint8_t>& indices);

}  // namespace plat
