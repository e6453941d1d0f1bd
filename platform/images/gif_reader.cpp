/*
 * Reads gif files in two stages. ReadGifStructure walks the blocks and notes each picture's place,
 * colour table and compressed data as offsets, without unpacking anything. DecodeGifFrame later
 * expands one such frame into colour indices, so it needs the same bytes the offsets were taken
 * from. Truncation after the first whole picture ends the walk and keeps the earlier frames;
 * before that it is an error.
 */
#include "platform/images/gif_reader.h"

#include <cstring>

#include "platform/images/image_decoder.h"
#include "platform/images/image_header.h"
#include "platform/text/wire_reader.h"

namespace plat {

namespace {

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Skips data sub-blocks up to and including the empty one; false when the
// file ends first.
bool SkipSubBlocks(WireReader& r) {
  for (;;) {
    uint8_t n = r.U8();
    if (r.Short()) return false;
    if (n == 0) return true;
    if (!r.Skip(n)) return false;
  }
}

// Reads codes of a growing width from the data sub-blocks of one frame.
class CodeReader {
 public:
  CodeReader(const uint8_t* blocks, size_t size) : p_(blocks), end_(blocks + size) {}
  // -1 when the data has ended.
  int Read(int width) {
    // Codes are packed from the lowest bit up and may straddle bytes and sub-blocks. With widths
    // up to 12, at most 11 + 8 = 19 bits are held, which fits acc_.
    while (bits_ < width) {
      if (left_ == 0) {
        // The empty sub-block is not stepped over, so further reads that need data also return -1.
        if (p_ >= end_ || *p_ == 0) return -1;
        left_ = *p_++;
        // A sub-block length that runs past the data is cut to the bytes present.
        if (size_t(end_ - p_) < left_) left_ = size_t(end_ - p_);
        if (left_ == 0) return -1;
      }
      acc_ |= uint32_t(*p_++) << bits_;
      --left_;
      bits_ += 8;
    }
    // At width 3 the byte 0x8C (binary 10001100) gives 4, then 1, and leaves two bits for the next
    // code.
    int code = int(acc_ & ((1u << width) - 1));
    acc_ >>= width;
    bits_ -= width;
    return code;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  size_t left_ = 0;  // bytes left in the current sub-block
  uint32_t acc_ = 0;
  int bits_ = 0;
};

}  // namespace

void DecodeGifFrame(const uint8_t* data, const GifFrame& frame, std::vector<uint8_t>& indices) {
  const size_t w = size_t(frame.width), h = size_t(frame.height), total = w * h;
  // Pixels the codes never reach keep this value: transparent where the frame has such an index,
  // else colour 0.
  indices.assign(total, uint8_t(frame.transparent_index >= 0 ? frame.transparent_index : 0));
  if (total == 0 || frame.data_size < 2) return;
  const int min_size = data[frame.data_offset];
  if (min_size < 2 || min_size > 8) return;

  // Rows arrive in the order of the four interlace passes, or plainly.
  std::vector<uint32_t> rows(h);
  // Ten rows arrive as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; the four loops name each row once, so `rows`
  // is filled exactly.
  if (frame.interlaced) {
    size_t n = 0;
    for (size_t y = 0; y < h; y += 8) rows[n++] = uint32_t(y);
    for (size_t y = 4; y < h; y += 8) rows[n++] = uint32_t(y);
    for (size_t y = 2; y < h; y += 4) rows[n++] = uint32_t(y);
    for (size_t y = 1; y < h; y += 2) rows[n++] = uint32_t(y);
  } else {
    for (size_t y = 0; y < h; ++y) rows[y] = uint32_t(y);
  }
  size_t out = 0;  // pixels written, in stream order
  auto put = [&](uint8_t k) {
    // The last string may run past the picture; its surplus pixels are dropped.
    if (out < total) {
      indices[rows[out / w] * w + out % w] = k;
      ++out;
    }
  };

  constexpr int kCodes = 4096;
  // Each code stands for a string, kept as its last colour (suffix) and the code of the rest
  // (prefix). `first` holds its first colour, which saves walking the chain to find it.
  uint16_t prefix[kCodes];
  uint8_t suffix[kCodes], first[kCodes], stack[kCodes];
  // A min_size of 2 gives colours 0 to 3, clear 4, end 5, first new code 6 and a starting width of
  // 3.
  const int clear = 1 << min_size, end = clear + 1;
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = uint8_t(i);
  int width = min_size + 1, next = end + 1, prev = -1;
  CodeReader reader(data + frame.data_offset + 1, frame.data_size - 1);
  while (out < total) {
    int code = reader.Read(width);
    if (code < 0 || code == end) break;
    if (code == clear) {
      width = min_size + 1;
      next = end + 1;
      prev = -1;
      continue;
    }
    if (prev < 0) {
      if (code >= clear) break;  // the first code after a clear must be a colour
      put(uint8_t(code));
      prev = code;
      continue;
    }
    // A code equal to `next` names the entry about to be made; a higher one names nothing, so
    // decoding stops and keeps the pixels so far.
    if (code > next || (code == next && next >= kCodes)) break;
    if (next < kCodes) {  // the new entry: the previous string plus the first colour of this one
      prefix[next] = uint16_t(prev);
      // If code == next, its string is the previous one plus that string's own first colour: after
      // 1 2 comes 1 2 1.
      suffix[next] = code == next ? first[prev] : first[code];
      first[next] = first[prev];
    }
    int sp = 0;
    // The chain runs from the last colour to the first, so the stack reverses it. A prefix is
    // always a lower code than its entry, so the walk ends at a plain colour.
    for (int c = code; sp < kCodes; c = prefix[c]) {
      stack[sp++] = suffix[c];
      if (c < clear) break;
    }
    while (sp > 0) put(stack[--sp]);
    // When `next` reaches 8 at width 3, the following code is read with 4 bits. The width stops at
    // 12, and a full table stays as it is until a clear code.
    if (next < kCodes && ++next == (1 << width) && width < 12) ++width;
    prev = code;
  }
}

bool ReadGifStructure(const uint8_t* data, size_t size, GifStructure& out, std::string& error) {
  out = GifStructure{};
  // A null pointer then fails as too short, before memcmp reads it.
  if (!data) size = 0;
  if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
    return Fail(error, "not a gif file");
  WireReader r(data, size);
  r.Skip(6);
  out.width = r.U16();
  out.height = r.U16();
  uint8_t packed = r.U8();
  out.background = r.U8();
  r.U8();
  if (r.Short()) return Fail(error, "gif screen descriptor is truncated");
  if (packed & 0x80) {
    // The low three bits give 2 to 256 entries: 7 gives 2 << 7 = 256, at three bytes each.
    out.global_entries = 2 << (packed & 7);
    out.global_table_offset = r.Position();
    if (!r.Skip(size_t(out.global_entries) * 3)) return Fail(error, "gif colour table is truncated");
  }
  if (!CheckImageSize(out.width, out.height, 1, error)) return false;

  GifFrame pending;  // carries the control extension to the next image
  for (;;) {
    uint8_t block = r.U8();
    // A missing end mark is no error as long as a picture was found.
    if (r.Short() || block == 0x3B) break;
    if (block == 0x21) {
      uint8_t label = r.U8();
      bool whole;
      if (label == 0xF9) {  // graphic control: applies to the next picture
        uint8_t n = r.U8();
        std::string_view v = r.View(n);
        whole = !r.Short();
        if (whole && n >= 4) {
          uint8_t flags = uint8_t(v[0]);
          pending.disposal = (flags >> 2) & 7;
          pending.delay = uint8_t(v[1]) | uint8_t(v[2]) << 8;
          pending.transparent_index = (flags & 1) ? uint8_t(v[3]) : -1;
        }
        // A length of 0 was itself the closing empty sub-block, so nothing is left to skip.
        if (whole && n != 0) whole = SkipSubBlocks(r);
      } else {
        whole = !r.Short() && SkipSubBlocks(r);
      }
      if (!whole) {
        if (!out.frames.empty()) break;
        return Fail(error, "gif extension block is truncated");
      }
      continue;
    }
    if (block != 0x2C) {
      if (!out.frames.empty()) break;  // stray bytes after the pictures: keep what was read
      return Fail(error, "gif file has an unknown block before its first picture");
    }
    GifFrame f = pending;
    // Reset at once, so a control extension affects one picture only, even one that is skipped
    // below for having no area.
    pending = GifFrame{};
    f.left = r.U16();
    f.top = r.U16();
    f.width = r.U16();
    f.height = r.U16();
    uint8_t flags = r.U8();
    if (r.Short()) {
      if (!out.frames.empty()) break;
      return Fail(error, "gif image descriptor is truncated");
    }
    f.interlaced = (flags & 0x40) != 0;
    if (flags & 0x80) {
      f.local_table = true;
      f.table_entries = 2 << (flags & 7);
      f.table_offset = r.Position();
      if (!r.Skip(size_t(f.table_entries) * 3)) {
        if (!out.frames.empty()) break;
        return Fail(error, "gif local colour table is truncated");
      }
    } else {
      f.table_entries = out.global_entries;
      f.table_offset = out.global_table_offset;
    }
    // Points at the code size byte, so data_size covers that byte and the sub-blocks with their
    // closing empty one, as DecodeGifFrame expects.
    f.data_offset = r.Position();
    uint8_t code_size = r.U8();
    bool complete = !r.Short() && SkipSubBlocks(r);
    if (!complete) {
      if (!out.frames.empty()) break;
      return Fail(error, "gif picture data is truncated");
    }
    // Unlike truncation, this fails the whole file even after good pictures.
    if (code_size < 2 || code_size > 8) return Fail(error, "gif picture has a bad code size");
    f.data_size = r.Position() - f.data_offset;
    if (f.width == 0 || f.height == 0) continue;  // draws nothing
    if (!CheckImageSize(f.width, f.height, 1, error)) return false;
    if (!CheckImageSize(out.width, out.height, out.frames.size() + 1, error)) return false;
    out.frames.push_back(f);
  }
  if (out.frames.empty()) return Fail(error, "gif file holds no picture");
  return true;
}

}  // namespace plat
