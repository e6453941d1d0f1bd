/*
 * Turns the bytes of a cursor file into frames, a step sequence and a delay for each step.
 * ParseCursorFile picks the reader by the RIFF mark; an animation hands each of its icon chunks to
 * the still reader, which in turn decodes bitmaps through ReadDib. Sizes and counts are checked
 * before they are used to index or allocate, and the first reason for refusal travels up through
 * the optional error string.
 */
#include "platform/input/cursor_file.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text/wire_reader.h"

namespace plat {
namespace {

constexpr int kMaxSide = 256;
constexpr uint32_t kMaxFrames = 1024;
constexpr uint32_t kMaxSteps = 4096;
constexpr uint32_t kDefaultJiffies = 10;  // 1/60 s each

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// Zero takes the default, 10 jiffies or 166 ms. The cap of 216000 jiffies is one hour, and keeps
// the product with 1000 inside 32 bits.
uint32_t JiffiesToMs(uint32_t jiffies) {
  if (jiffies == 0) jiffies = kDefaultJiffies;
  if (jiffies > 60u * 3600u) jiffies = 60u * 3600u;
  return jiffies * 1000 / 60;
}

// Bitmap rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which round up
// to 16 bytes.
size_t RowBytes(int width, int bpp) { return ((size_t(width) * bpp + 31) / 32) * 4; }

// One device-independent bitmap of an icon directory entry: colour rows then
// the AND mask, both bottom-up, the header's height counting both.
bool ReadDib(std::string_view bytes, CursorFrame& out, std::string* error) {
  WireReader r(bytes);
  uint32_t header_size = r.U32();
  int32_t width = r.I32();
  int32_t height2 = r.I32();
  r.U16();  // planes
  uint16_t bpp = r.U16();
  uint32_t compression = r.U32();
  r.Skip(12);
  uint32_t colours_used = r.U32();
  // The header may be longer than 40 bytes, and the palette or rows start after its stated size.
  // That size must lie within the data, because substr throws when the start is past the end.
  if (!r.Ok() || header_size < 40 || header_size > bytes.size()) return Fail(error, "short bitmap header");
  if (compression != 0) return Fail(error, "compressed bitmap");
  if (width <= 0 || width > kMaxSide || height2 <= 0 || height2 % 2 != 0 || height2 / 2 > kMaxSide)
    return Fail(error, "bad bitmap size");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return Fail(error, "unsupported bit count");
  const int height = height2 / 2;

  WireReader body(bytes.substr(header_size));
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    // A count of zero means the full palette for the depth, so 16 entries at 4 bits.
    uint32_t n = colours_used ? colours_used : 1u << bpp;
    if (n > 256) return Fail(error, "bad palette size");
    palette.resize(n);
    // The fourth byte of a palette entry is not alpha, so each colour is made opaque here.
    for (uint32_t& c : palette) c = body.U32() | 0xFF000000u;
  }
  const size_t colour_row = RowBytes(width, bpp);
  const size_t mask_row = RowBytes(width, 1);
  std::string_view colour = body.View(colour_row * size_t(height));
  std::string_view mask = body.View(mask_row * size_t(height));
  // One check covers the palette, the colour rows and the mask, before any row pointer is formed.
  // A 32-bit image without mask rows is refused too.
  if (!body.Ok()) return Fail(error, "short bitmap");

  out.width = width;
  out.height = height;
  out.pixels.assign(size_t(width) * height, 0);
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up, so with a height of 32 output row 0 comes from stored row 31.
    const auto* row = reinterpret_cast<const uint8_t*>(colour.data()) + colour_row * size_t(height - 1 - y);
    const auto* mrow = reinterpret_cast<const uint8_t*>(mask.data()) + mask_row * size_t(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t px = 0;
      switch (bpp) {
        case 32:
          px = uint32_t(row[x * 4]) | uint32_t(row[x * 4 + 1]) << 8 | uint32_t(row[x * 4 + 2]) << 16 |
               uint32_t(row[x * 4 + 3]) << 24;
          if (px >> 24) any_alpha = true;
          break;
        case 24:
          px = uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16 | 0xFF000000u;
          break;
        default: {
          int per_byte = 8 / bpp;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 gives shift 4 and x = 3
          // gives shift 0, both in byte 1.
          int shift = 8 - bpp * (x % per_byte + 1);
          uint32_t index = (row[x / per_byte] >> shift) & ((1u << bpp) - 1);
          // A short palette can leave indexes without a colour; those pixels become opaque black.
          px = index < palette.size() ? palette[index] : 0xFF000000u;
        }
      }
      bool transparent = (mrow[x / 8] >> (7 - x % 8)) & 1;
      // At 32 bits the mask waits, since whether alpha is in use is known only after the last
      // pixel.
      if (bpp != 32 && transparent) px = 0;
      out.pixels[size_t(y) * width + x] = px;
    }
  }
  // A 32-bit cursor without any alpha relies on its mask.
  if (bpp == 32 && !any_alpha) {
    for (int y = 0; y < height; ++y) {
      const auto* mrow = reinterpret_cast<const uint8_t*>(mask.data()) + mask_row * size_t(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        uint32_t& px = out.pixels[size_t(y) * width + x];
        px = ((mrow[x / 8] >> (7 - x % 8)) & 1) ? 0 : (px | 0xFF000000u);
      }
    }
  }
  return true;
}

// An icon directory (type 2 cursor, 1 icon): the readable entry nearest to
// 32 pixels wide, the first among equals.
bool ReadCur(std::string_view bytes, CursorFrame& out, std::string* error) {
  WireReader r(bytes);
  uint16_t reserved = r.U16();
  uint16_t type = r.U16();
  uint16_t count = r.U16();
  if (!r.Ok() || reserved != 0 || (type != 1 && type != 2) || count == 0) return Fail(error, "not a cursor file");
  bool found = false;
  int best_score = 0;
  std::string why = "no readable image";
  for (uint16_t i = 0; i < count; ++i) {
    r.Skip(4);
    uint16_t hx = r.U16();
    uint16_t hy = r.U16();
    uint32_t size = r.U32();
    uint32_t offset = r.U32();
    if (!r.Ok()) return Fail(error, "short cursor directory");
    // Subtracting from the size avoids the wrap that offset + size could have in 32 bits. A bad
    // entry is passed over, as a later one may still be readable.
    if (offset > bytes.size() || size > bytes.size() - offset) continue;
    std::string_view image = bytes.substr(offset, size);
    if (image.size() >= 8 && image.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
      why = "PNG cursor images are not read";
      continue;
    }
    CursorFrame frame;
    // A failure leaves its reason in `why`, so if nothing can be read the caller hears about the
    // last entry that gave one.
    if (!ReadDib(image, frame, &why)) continue;
    if (type == 2) {
      // Only cursors have a hot spot in these two fields; in an icon they hold other data, so it
      // stays at 0, 0. A value outside the image is pulled to its edge: 40 in a 32-pixel frame
      // becomes 31.
      frame.hotspot_x = hx < frame.width ? hx : frame.width - 1;
      frame.hotspot_y = hy < frame.height ? hy : frame.height - 1;
    }
    int score = std::abs(frame.width - 32);
    if (!found || score < best_score) {
      out = std::move(frame);
      best_score = score;
      found = true;
    }
  }
  return found ? true : Fail(error, why.c_str());
}

bool ReadAni(std::string_view bytes, CursorImage& out, std::string* error) {
  WireReader r(bytes);
  r.Skip(4);  // "RIFF"
  uint32_t riff_size = r.U32();
  std::string_view form = r.View(4);
  if (!r.Ok() || form != "ACON") return Fail(error, "not an animated cursor");
  // The RIFF size counts the 4-byte form name already read, so a size of 100 leaves 96 bytes of
  // chunks. The caller has made sure of 12 bytes, so the subtraction cannot wrap.
  std::string_view body = bytes.substr(12, std::min<size_t>(riff_size >= 4 ? riff_size - 4 : 0, bytes.size() - 12));
  uint32_t frames_declared = 0, steps = 0, rate = 0, attributes = 0;
  bool have_header = false;
  std::vector<uint32_t> rates, sequence;
  WireReader c(body);
  while (c.Remaining() >= 8) {
    std::string_view id = c.View(4);
    uint32_t size = c.U32();
    if (size > c.Remaining()) return Fail(error, "chunk runs past the file");
    std::string_view data = c.View(size);
    // Chunks of odd length are followed by a pad byte that their size leaves out.
    if (size % 2) c.Skip(1);
    WireReader d(data);
    if (id == "anih") {
      // The rate and sequence lists were sized by the first header.
      if (have_header) return Fail(error, "two animation headers");
      d.U32();
      frames_declared = d.U32();
      steps = d.U32();
      d.Skip(16);
      rate = d.U32();
      attributes = d.U32();
      if (!d.Ok()) return Fail(error, "short animation header");
      if (frames_declared == 0 || frames_declared > kMaxFrames || steps == 0 || steps > kMaxSteps)
        return Fail(error, "bad frame or step count");
      if (!(attributes & 1)) return Fail(error, "raw animation frames are not read");
      have_header = true;
    } else if (id == "rate" || id == "seq ") {
      // The header must come first because it gives the step count. A list with fewer values than
      // steps is refused, and extra values are ignored.
      if (!have_header || size / 4 < steps) return Fail(error, "short rate or sequence");
      auto& list = id == "rate" ? rates : sequence;
      list.resize(steps);
      for (uint32_t& v : list) v = d.U32();
    } else if (id == "LIST") {
      if (d.View(4) != "fram") continue;
      while (d.Remaining() >= 8) {
        std::string_view sub = d.View(4);
        uint32_t n = d.U32();
        if (n > d.Remaining()) return Fail(error, "frame runs past its list");
        std::string_view icon = d.View(n);
        if (n % 2) d.Skip(1);
        if (sub != "icon") continue;
        if (out.frames.size() >= kMaxFrames) return Fail(error, "too many frames");
        CursorFrame frame;
        // One unreadable frame fails the whole file: dropping it would shift the later frames, and
        // the sequence refers to them by index.
        if (!ReadCur(icon, frame, error)) return false;
        out.frames.push_back(std::move(frame));
      }
    }
  }
  if (!have_header) return Fail(error, "no animation header");
  if (out.frames.empty()) return Fail(error, "no frames");
  if (sequence.empty()) {
    sequence.resize(steps);
    // Without a sequence the frames repeat in order: 2 frames over 5 steps give 0, 1, 0, 1, 0.
    for (uint32_t i = 0; i < steps; ++i) sequence[i] = i % out.frames.size();
  }
  // The display backend indexes frames by these values without a check of its own, so a bad one
  // has to be stopped here.
  for (uint32_t index : sequence)
    if (index >= out.frames.size()) return Fail(error, "sequence names a missing frame");
  out.sequence = std::move(sequence);
  out.delays_ms.resize(steps);
  for (uint32_t i = 0; i < steps; ++i) out.delays_ms[i] = JiffiesToMs(rates.empty() ? rate : rates[i]);
  return true;
}

}  // namespace

std::optional<CursorImage> ParseCursorFile(std::string_view bytes, std::string* error) {
  CursorImage image;
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF") {
    if (!ReadAni(bytes, image, error)) return std::nullopt;
    return image;
  }
  CursorFrame frame;
  if (!ReadCur(bytes, frame, error)) return std::nullopt;
  image.frames.push_back(std::move(frame));
  // A still cursor is one step with no delay, so users of the image need no special case for it.
  image.sequence.push_back(0);
  image.delays_ms.push_back(0);
  return image;
}

}  // namespace plat
