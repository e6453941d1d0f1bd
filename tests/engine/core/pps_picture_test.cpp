/*
 * Checks the PPS picture coder by building small images, encoding them, and comparing either the
 * file's bytes or the image that Decode gives back. The images come from a generator with a fixed
 * seed, so a failure repeats. HeaderOf and RecordsOf read the encoded bytes directly, which shows
 * what a round trip hides: the coder picked and whether a frame is stored as a difference. The
 * tests of broken input take a good file, patch fields at fixed offsets and expect Decode to
 * return 0. Buffers in an ImageData are released by hand with FreeImageData.
 */
#include "engine/core/resources/pps_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum class Kind { Indexed, IndexedAlpha, Colour, ColourAlpha };

// IndexedAlpha leaves out IMAGE_TRANSPARENT, which is why its colour key does not read back in
// RoundTripMatrix.
uint32_t FlagsOf(Kind kind) {
  switch (kind) {
    case Kind::Indexed:
      return IMAGE_PALETTE | IMAGE_TRANSPARENT;
    case Kind::IndexedAlpha:
      return IMAGE_PALETTE | IMAGE_ALPHA;
    case Kind::Colour:
      return 0;
    case Kind::ColourAlpha:
      return IMAGE_TRANSPARENT | IMAGE_ALPHA;
  }
  // Reached only by a value outside the enumerators, since each of them returns from the switch.
  return 0;
}

// One byte a pixel for an index, two for an index with alpha, four for colour with or without
// alpha. For 37 x 23 = 851 pixels that is 851, 1702 or 3404 bytes.
size_t FrameBytes(Kind kind, size_t pixels) {
  return kind == Kind::Indexed ? pixels : kind == Kind::IndexedAlpha ? 2 * pixels : 4 * pixels;
}

// Frames mixing runs, literals and small changes between frames, so every
// coder and both frame codings get work.
ImageData MakeImage(Kind kind, uint16_t w, uint16_t h, uint16_t frames) {
  ImageData image;
  image.width = w;
  image.height = h;
  image.frame_count = frames;
  image.flags = FlagsOf(kind);
  image.color_key = 3;
  const size_t n = FrameBytes(kind, size_t(w) * h);
  image.byte_size = static_cast<uint32_t>(n * frames);
  // The caller owns this buffer, and the palette and delays below, and releases them with
  // FreeImageData.
  image.pixels = new uint8_t[image.byte_size];
  uint32_t seed = 12345;
  for (size_t f = 0; f < frames; ++f) {
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245 + 12345;
      // Of each 111 bytes the first 37 take i / 97, which changes only every 97 bytes and so gives
      // runs; the other 74 take pseudo-random bits and give literals.
      uint8_t v = (i / 37) % 3 == 0 ? uint8_t(i / 97) : uint8_t(seed >> 16);
      // Four bytes in five repeat the previous frame, so the XOR of the two frames is mostly zero.
      // This needs frame f - 1 to be filled already, hence frames in the outer loop.
      if (f > 0 && i % 5 != 0) v = image.pixels[(f - 1) * n + i];  // mostly like the frame before
      image.pixels[f * n + i] = v;
    }
  }
  // A colour image without alpha keeps 255 in the fourth byte, as it reads back.
  if (kind == Kind::Colour) {
    for (size_t i = 3; i < image.byte_size; i += 4) image.pixels[i] = 255;
  }
  if (image.flags & IMAGE_PALETTE) {
    image.palette_count = 4;
    image.palette = new uint8_t[12]{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  }
  // Delays come with the flag that announces them and only for more than one frame: 40, 50 and 60
  // for three frames.
  if (frames > 1) {
    image.flags |= IMAGE_DELAYS;
    image.delays = new uint32_t[frames];
    for (uint32_t f = 0; f < frames; ++f) image.delays[f] = 40 + 10 * f;
  }
  return image;
}

// Copies the header out instead of casting the pointer, so alignment does not matter. The file
// must hold at least a whole header.
PpsHeader HeaderOf(const Bytes& file) {
  PpsHeader h;
  std::memcpy(&h, file.data(), sizeof h);
  return h;
}

// Finds the records by stepping over the sizes the file itself states, so it is meant for the
// encoder's own output and not for patched files.
std::vector<PpsFrameRecord> RecordsOf(const Bytes& file) {
  PpsHeader h = HeaderOf(file);
  size_t at = sizeof h;
  // When both flags are set the file has the 32-byte block and no palette, so just one of them is
  // stepped over.
  if (h.image_flags & IMAGE_PPS_BLOCK) {
    at += 32;
  } else if (h.image_flags & IMAGE_PALETTE) {
    at += 3 * h.palette_count;
  }
  std::vector<PpsFrameRecord> out;
  for (int i = 0; i < h.frame_count; ++i) {
    PpsFrameRecord r;
    std::memcpy(&r, file.data() + at, sizeof r);
    out.push_back(r);
    // The next record follows directly after both parts of this one, with no padding.
    at += sizeof r + r.part1_size + r.part2_size;
  }
  return out;
}

// Mode 2 is left out of the matrix because its frames hold no pixels; ModeTwoFramesHoldNothing
// covers it.
TEST(PpsPicture, RoundTripMatrix) {
  for (Kind kind : {Kind::Indexed, Kind::IndexedAlpha, Kind::Colour, Kind::ColourAlpha}) {
    for (uint16_t frames : {1, 3}) {
      for (uint8_t mode : {1, 3, 4, 5, 6}) {
        SCOPED_TRACE("kind " + std::to_string(int(kind)) + " frames " + std::to_string(frames) + " mode " +
                     std::to_string(mode));
        ImageData image = MakeImage(kind, 37, 23, frames);
        image.flags |= IMAGE_SLICES;
        image.slice_x = -5;
        image.slice_y = 7;
        // A const ImageData still lets its pixels be written through the pointer, so a copy is
        // taken before encoding to prove the source is unchanged.
        Bytes before(image.pixels, image.pixels + image.byte_size);
        Bytes file = PpsPicture::Encode(image, nullptr, mode);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(Bytes(image.pixels, image.pixels + image.byte_size), before);  // left as it was
        EXPECT_EQ(HeaderOf(file).file_size, file.size());

        ImageData back;
        ASSERT_EQ(PpsPicture::Decode(file.data(), file.size(), &back), image.byte_size);
        EXPECT_EQ(back.width, image.width);
        EXPECT_EQ(back.height, image.height);
        EXPECT_EQ(back.frame_count, frames);
        EXPECT_EQ(back.flags, image.flags);
        ASSERT_EQ(back.byte_size, image.byte_size);
        Bytes decoded(back.pixels, back.pixels + back.byte_size);
        if (kind == Kind::Colour && mode != 1) {
          // Without alpha the fourth byte is not stored; a difference frame
          // reads it as 255 XOR the frame before, so only B, G, R must match.
          for (size_t i = 3; i < decoded.size(); i += 4) decoded[i] = before[i];
        }
        EXPECT_EQ(decoded, before);
        EXPECT_EQ(back.slice_x, -5);
        EXPECT_EQ(back.slice_y, 7);
        if (image.palette) {
          ASSERT_NE(back.palette, nullptr);
          EXPECT_EQ(std::memcmp(back.palette, image.palette, 12), 0);
        }
        // A palette image without IMAGE_TRANSPARENT reads back with no key; the other kinds return
        // the 3 that MakeImage set.
        EXPECT_EQ(back.color_key, kind == Kind::IndexedAlpha ? kNoColorKeyIndex : 3u);
        if (frames > 1) {
          ASSERT_NE(back.delays, nullptr);
          for (int f = 0; f < frames; ++f) EXPECT_EQ(back.delays[f], image.delays[f]);
          // Later frames are mostly like the one before: at least one coded as a difference,
          // except in mode 1 where both codings are the same length.
          bool any_xor = false;
          for (const PpsFrameRecord& r : RecordsOf(file)) any_xor |= (r.flags & PPS_FRAME_XOR) != 0;
          EXPECT_EQ(any_xor, mode != 1);
        }
        FreeImageData(&back);
        FreeImageData(&image);
      }
    }
  }
}

TEST(PpsPicture, ModeSixPicksTheShorterCoder) {
  ImageData flat = MakeImage(Kind::ColourAlpha, 64, 64, 1);
  // One value repeated over the whole image leaves the run coder almost nothing to store.
  std::memset(flat.pixels, 9, flat.byte_size);
  ImageData noisy = MakeImage(Kind::ColourAlpha, 64, 64, 1);
  uint32_t seed = 1;
  // Values stay within 0 to 15 and neighbours are seldom equal, so runs gain nothing, while zlib
  // can use the four unused bits of each byte.
  for (size_t i = 0; i < noisy.byte_size; ++i) {
    seed = seed * 1103515245 + 12345;
    noisy.pixels[i] = uint8_t((seed >> 16) & 0x0F);  // little entropy per byte: zlib wins
  }
  auto first_flags = [](const ImageData& image) {
    Bytes file = PpsPicture::Encode(image, nullptr, 6);
    return RecordsOf(file).at(0).flags;
  };
  EXPECT_TRUE(first_flags(flat) & PPS_FRAME_RUNS);
  EXPECT_TRUE(first_flags(noisy) & PPS_FRAME_ZLIB);
  FreeImageData(&flat);
  FreeImageData(&noisy);
}

// Frames 1 and 2 are made equal to frame 0, so their differences are all zero and any coder that
// shortens runs prefers them. In mode 1 a difference saves no bytes and the plain coding is kept.
// Frame 0 has nothing before it and must be plain.
TEST(PpsPicture, EqualFramesAreStoredAsDifferences) {
  for (uint8_t mode : {1, 3, 4, 5, 6}) {
    ImageData image = MakeImage(Kind::ColourAlpha, 20, 10, 3);
    size_t n = image.byte_size / 3;
    std::memcpy(image.pixels + n, image.pixels, n);
    std::memcpy(image.pixels + 2 * n, image.pixels, n);
    Bytes file = PpsPicture::Encode(image, nullptr, mode);
    std::vector<PpsFrameRecord> records = RecordsOf(file);
    EXPECT_FALSE(records[0].flags & PPS_FRAME_XOR);
    for (int f = 1; f < 3; ++f) EXPECT_EQ((records[f].flags & PPS_FRAME_XOR) != 0, mode != 1) << int(mode);
    FreeImageData(&image);
  }
}

TEST(PpsPicture, ColourWithoutAlphaStoresNoAlphaPlane) {
  ImageData image = MakeImage(Kind::Colour, 8, 8, 1);
  image.pixels[3] = 17;  // not stored: reads back as 255
  Bytes file = PpsPicture::Encode(image, nullptr, 6);
  // Alpha would be the second part of the record, so a size of 0 there shows that the 17 was
  // dropped.
  EXPECT_EQ(RecordsOf(file)[0].part2_size, 0u);
  EXPECT_EQ(RecordsOf(file)[0].flags & PPS_FRAME_ALPHA, 0u);
  ImageData back;
  ASSERT_NE(PpsPicture::Decode(file.data(), file.size(), &back), 0u);
  EXPECT_EQ(back.pixels[3], 255);
  FreeImageData(&back);
  // Mode 1 keeps the fourth byte as it is.
  file = PpsPicture::Encode(image, nullptr, 1);
  ASSERT_NE(PpsPicture::Decode(file.data(), file.size(), &back), 0u);
  EXPECT_EQ(back.pixels[3], 17);
  FreeImageData(&back);
  FreeImageData(&image);
}

TEST(PpsPicture, PackedRunGolden) {
  struct Case {
    Bytes in;
    Bytes out;
  };
  // The low two bits of a control byte choose the op: 0 run, 1 literal, 2 long run, 3 long
  // literal. The upper six bits are the count, and a long op adds 64 times the next byte. So 0x08
  // is a run of 2, 0xFC a run of 63, 0x02 0x01 a run of 0 + 64, and 0xFE 0xFF a run of 63 + 64 *
  // 255 = 16383, the longest one op can hold.
  const Case cases[] = {
      {{1, 2, 2, 3}, {0x05, 0x01, 0x08, 0x02, 0x05, 0x03}},
      {Bytes(63, 0), {0xFC, 0x00}},
      {Bytes(64, 7), {0x02, 0x01, 0x07}},
      {Bytes(16384, 4), {0xFE, 0xFF, 0x04, 0x04, 0x04}},  // long run of 16383, short run of 1
      {{9}, {0x05, 0x09}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PpsPicture::PackBytes(c.in.data(), c.in.size()), c.out);

  // 70 differing bytes need a long literal: two control bytes, 6 * 4 + 3 = 27 and 1, for a count
  // of 6 + 64, then the 70 bytes, 72 in all.
  Bytes literal(70);
  for (size_t i = 0; i < literal.size(); ++i) literal[i] = uint8_t(i);
  Bytes packed = PpsPicture::PackBytes(literal.data(), literal.size());
  ASSERT_EQ(packed.size(), 72u);
  EXPECT_EQ(packed[0], (70 % 64) * 4 + 3);
  EXPECT_EQ(packed[1], 1);

  // Pixels: two equal colours then one other (a trailing odd byte is ignored).
  Bytes px = {1, 2, 3, 1, 2, 3, 4, 5, 6, 99};
  // Counts are in pixels of three bytes here: 0x08 repeats one pixel twice and 0x05 carries one
  // literal pixel.
  EXPECT_EQ(PpsPicture::PackPixels(px.data(), px.size()), (Bytes{0x08, 1, 2, 3, 0x05, 4, 5, 6}));
}

TEST(PpsPicture, HeaderFieldsAndTrailer) {
  ImageData image = MakeImage(Kind::Indexed, 4, 4, 1);
  image.flags = IMAGE_PALETTE;  // not transparent: colour key reads as 256
  image.color_key = 5;
  Bytes file = PpsPicture::Encode(image, nullptr, 3);
  ImageData back;
  ASSERT_NE(PpsPicture::Decode(file.data(), file.size(), &back), 0u);
  EXPECT_EQ(back.color_key, 256u);
  EXPECT_EQ(back.delays, nullptr);
  EXPECT_EQ(RecordsOf(file)[0].delay, 0u);
  FreeImageData(&back);

  // Flags 2 and 4 together: the block is read, the palette is not.
  image.flags = IMAGE_PPS_BLOCK | IMAGE_PALETTE | IMAGE_SLICES;
  image.slice_x = 1;
  image.slice_y = 2;
  uint8_t block[32];
  for (int i = 0; i < 32; ++i) block[i] = uint8_t(100 + i);
  file = PpsPicture::Encode(image, block, 5);
  EXPECT_EQ(file.size(), HeaderOf(file).file_size);
  // The trailer is the last four bytes, two little-endian 16-bit values with slice_y before
  // slice_x. The stated file size includes it.
  EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0x02, 0x00, 0x01, 0x00}));
  ASSERT_NE(PpsPicture::Decode(file.data(), file.size(), &back), 0u);
  // The block comes back through the palette pointer.
  EXPECT_EQ(std::memcmp(back.palette, block, 32), 0);
  EXPECT_EQ(back.slice_x, 1);
  EXPECT_EQ(back.slice_y, 2);
  FreeImageData(&back);
  FreeImageData(&image);
}

TEST(PpsPicture, FirstFrameMarkedAsDifferenceIsPlain) {
  ImageData image = MakeImage(Kind::IndexedAlpha, 5, 4, 1);
  Bytes file = PpsPicture::Encode(image, nullptr, 4);
  // The record starts after the header and the 3 * 4 = 12 palette bytes, and its first byte holds
  // the low bits of the flags. The decoder must ignore the difference bit on frame 0, which has no
  // earlier frame to combine with.
  size_t record = sizeof(PpsHeader) + 3 * image.palette_count;
  file[record] |= PPS_FRAME_XOR;
  ImageData back;
  ASSERT_NE(PpsPicture::Decode(file.data(), file.size(), &back), 0u);
  EXPECT_EQ(Bytes(back.pixels, back.pixels + back.byte_size), Bytes(image.pixels, image.pixels + image.byte_size));
  FreeImageData(&back);
  FreeImageData(&image);
}

TEST(PpsPicture, XorAlphaOfColourFramesWithoutAlpha) {
  // Three equal colour frames without alpha coded as differences: the fourth
  // byte reads 255 XOR the frame before: 255, 0, 255.
  ImageData image = MakeImage(Kind::Colour, 6, 6, 3);
  size_t n = image.byte_size / 3;
  std::memcpy(image.pixels + n, image.pixels, n);
  std::memcpy(image.pixels + 2 * n, image.pixels, n);
  Bytes file = PpsPicture::Encode(image, nullptr, 6);
  ImageData back;
  ASSERT_NE(PpsPicture::Decode(file.data(), file.size(), &back), 0u);
  EXPECT_EQ(back.pixels[3], 255);
  EXPECT_EQ(back.pixels[n + 3], 0);
  EXPECT_EQ(back.pixels[2 * n + 3], 255);
  FreeImageData(&back);
  FreeImageData(&image);
}

TEST(PpsPicture, EncoderRefusesWhatTheFormatCannotHold) {
  ImageData image = MakeImage(Kind::ColourAlpha, 4, 4, 2);
  // Each case starts again from the good image, so exactly one field is wrong when Encode has to
  // return an empty file.
  ImageData bad = image;
  bad.width = 0;
  EXPECT_TRUE(PpsPicture::Encode(bad, nullptr, 6).empty());
  bad = image;
  bad.frame_count = 0;
  EXPECT_TRUE(PpsPicture::Encode(bad, nullptr, 6).empty());
  bad = image;
  bad.byte_size -= 1;
  EXPECT_TRUE(PpsPicture::Encode(bad, nullptr, 6).empty());
  bad = image;
  bad.pixels = nullptr;
  EXPECT_TRUE(PpsPicture::Encode(bad, nullptr, 6).empty());
  FreeImageData(&image);
}

TEST(PpsPicture, ModeTwoFramesHoldNothing) {
  ImageData image = MakeImage(Kind::ColourAlpha, 4, 4, 2);
  Bytes file = PpsPicture::Encode(image, nullptr, 2);
  for (const PpsFrameRecord& r : RecordsOf(file)) EXPECT_EQ(r.part1_size + r.part2_size, 0u);
  ImageData back;
  // The full size is still returned although no pixel data was stored; the decoded pixels are
  // zero.
  ASSERT_EQ(PpsPicture::Decode(file.data(), file.size(), &back), image.byte_size);
  EXPECT_EQ(back.pixels[0], 0);
  FreeImageData(&back);
  FreeImageData(&image);
}

// Offset of frame 0's record in a file of an image without palette or block.
constexpr size_t kFirstRecord = sizeof(PpsHeader);

// Both helpers write in the host's byte order, the same way HeaderOf reads, and need the whole
// field to lie inside the buffer.
void PutU32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void PutU16(Bytes& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// Each case is a fresh copy of a good file with one thing broken. Header offsets used are 4 for
// the image flags, 8 for the frame count, 10 and 12 for width and height, 20 for the total decoded
// size and 28 for the palette count.
TEST(PpsPicture, DecoderRefusesBrokenFiles) {
  ImageData image = MakeImage(Kind::ColourAlpha, 9, 5, 2);
  const Bytes good = PpsPicture::Encode(image, nullptr, 3);
  FreeImageData(&image);
  const uint32_t n = 9 * 5 * 4;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes b = good;
  b[2] = 'x';
  cases.push_back({"magic", b});
  b = good;
  PutU16(b, 8, 0);
  cases.push_back({"no frames", b});
  b = good;
  PutU16(b, 10, 0);
  cases.push_back({"width 0", b});
  b = good;
  PutU16(b, 12, 0);
  cases.push_back({"height 0", b});
  b = good;
  PutU32(b, 20, 2 * n + 4);
  cases.push_back({"total does not add up", b});
  b = good;
  PutU32(b, kFirstRecord + 16, n - 4);
  // The total is lowered along with frame 0, 176 + 180 = 356, so the sums agree and only the check
  // of the frame's own size can refuse the file.
  PutU32(b, 20, 2 * n - 4);
  cases.push_back({"decoded size of another kind", b});
  b = good;
  PutU32(b, kFirstRecord + 8, 0x7FFFFFFF);
  cases.push_back({"part past the end", b});
  b = good;
  // Added to a 32-bit offset this size would wrap round to a position inside the file, so the
  // bounds check must not overflow.
  PutU32(b, kFirstRecord + 12, 0xFFFFFFFF);
  cases.push_back({"part size wraps", b});
  b = good;
  // The first data byte follows the 20-byte record. A plane has only 9 * 5 = 45 pixels, far fewer
  // than this run asks for.
  b[kFirstRecord + 20] = 0xFE;  // long run of 16383 + 64 * next byte pixels
  cases.push_back({"run past its plane", b});
  b = good;
  PutU16(b, 8, 3);
  cases.push_back({"frame records past the end", b});
  b = good;
  PutU32(b, 4, HeaderOf(good).image_flags | IMAGE_SLICES);
  cases.push_back({"trailer missing", b});
  b = good;
  PutU32(b, 4, HeaderOf(good).image_flags | IMAGE_PALETTE);
  // 60000 entries of three bytes need 180000 bytes, much more than the file has.
  PutU16(b, 28, 60000);
  cases.push_back({"palette past the end", b});
  // The cuts fall at nothing, inside the header, inside the first record, halfway, and one byte
  // before the end.
  for (size_t cut : {size_t(0), size_t(3), size_t(31), kFirstRecord + 10, good.size() / 2, good.size() - 1}) {
    cases.push_back({"cut short", Bytes(good.begin(), good.begin() + cut)});
  }

  for (const Case& c : cases) {
    ImageData out;
    out.serial = 77;  // untouched on refusal
    EXPECT_EQ(PpsPicture::Decode(c.bytes.data(), c.bytes.size(), &out), 0u) << c.what;
    EXPECT_EQ(out.serial, 77u) << c.what;
    // A refusal leaves no buffer behind, so the loop has nothing to free.
    EXPECT_EQ(out.pixels, nullptr) << c.what;
  }
  ImageData out;
  EXPECT_EQ(PpsPicture::Decode(nullptr, 100, &out), 0u);
}

// Frames without data need no bytes for whatever size they claim, so the
// declared size alone must stay within what any image may have.
TEST(PpsPicture, DeclaredSizeIsHeldToTheImageLimits) {
  ImageData tiny = MakeImage(Kind::ColourAlpha, 1, 1, 1);
  const Bytes empty = PpsPicture::Encode(tiny, nullptr, PPS_MODE_EMPTY);
  FreeImageData(&tiny);
  // Each side may be at most 16384. 8192 x 8192 keeps to that but needs 256 MiB, so it is the
  // limit on total size that refuses it.
  struct Case {
    uint16_t width, height;
    bool accepted;
  } cases[] = {{2048, 2048, true}, {16384, 1, true}, {16385, 1, false}, {1, 16385, false},
               {8192, 8192, false}};
  for (const Case& c : cases) {
    Bytes b = empty;
    const uint32_t bytes = uint32_t(c.width) * c.height * 4;
    PutU16(b, 10, c.width);
    PutU16(b, 12, c.height);
    // The record and the header get the same size, so the sums agree and only the image limits can
    // decide the outcome.
    PutU32(b, kFirstRecord + 16, bytes);
    PutU32(b, 20, bytes);
    ImageData out;
    EXPECT_EQ(PpsPicture::Decode(b.data(), b.size(), &out), c.accepted ? bytes : 0u) << c.width << "x" << c.height;
    FreeImageData(&out);
  }
}

TEST(PpsPicture, UnpackPartBounds) {
  uint8_t out[8];
  // A cut literal and a cut long op are refused, not read past.
  const uint8_t cut_literal[] = {0x0D, 1, 2};  // literal of 3 with 2 bytes
  EXPECT_FALSE(PpsPicture::UnpackPart(cut_literal, out, sizeof cut_literal, sizeof out, PPS_FRAME_INDEXED));
  const uint8_t cut_long[] = {0x02};
  EXPECT_FALSE(PpsPicture::UnpackPart(cut_long, out, sizeof cut_long, sizeof out, PPS_FRAME_INDEXED));
  const uint8_t too_long[] = {0x24, 7};  // run of 9 into 8
  EXPECT_FALSE(PpsPicture::UnpackPart(too_long, out, sizeof too_long, sizeof out, PPS_FRAME_INDEXED));
  // The buffer is filled with 0xEE first, so the zeros after the run prove that UnpackPart wrote
  // them.
  const uint8_t fits[] = {0x0C, 7};  // run of 3; the rest is zeroed
  std::memset(out, 0xEE, sizeof out);
  EXPECT_TRUE(PpsPicture::UnpackPart(fits, out, sizeof fits, sizeof out, PPS_FRAME_INDEXED));
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{7, 7, 7, 0, 0, 0, 0, 0}));
  const uint8_t pixel_run[] = {0x08, 1, 2, 3};  // two pixels
  EXPECT_TRUE(PpsPicture::UnpackPart(pixel_run, out, sizeof pixel_run, 6, 0));
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{1, 2, 3, 1, 2, 3}));
  // Two pixels need six bytes, so an output of five is refused.
  EXPECT_FALSE(PpsPicture::UnpackPart(pixel_run, out, sizeof pixel_run, 5, 0));
}

TEST(PpsPicture, SaveFile) {
  TempDir dir;
  ImageData image = MakeImage(Kind::ColourAlpha, 4, 4, 1);
  Bytes file = PpsPicture::Encode(image, nullptr, 6);
  FreeImageData(&image);
  Bytes padded = file;
  padded.resize(file.size() + 10, 0xAB);
  // Only the size stated in the header is written, so the ten padding bytes do not reach the disk.
  EXPECT_TRUE(PpsPicture::SaveFile(padded.data(), padded.size(), dir.File("a.pps")));
  EXPECT_EQ(plat::ReadWholeFile(dir.File("a.pps")).value().size(), file.size());
  Bytes not_pps = file;
  not_pps[0] = 'q';
  EXPECT_FALSE(PpsPicture::SaveFile(not_pps.data(), not_pps.size(), dir.File("b.pps")));
  EXPECT_FALSE(PpsPicture::SaveFile(file.data(), file.size() - 1, dir.File("c.pps")));  // shorter than it says
  EXPECT_FALSE(plat::FileExists(dir.File("b.pps")));
}

}  // namespace
