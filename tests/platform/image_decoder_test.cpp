/*
 * Feeds image files to DecodeImage and checks the DecodedImage that comes back: size, frames,
 * delays, transparency, and palette indices or B, G, R, A pixels. Input is built in memory by the
 * fixtures or read from QP_TEST_DATA. Decode() gathers flag, image and error in one Decoded, and
 * Argb() and Indices() turn pixels into comparable values. Damaged input must give an error or an
 * image whose pixel buffer matches its stated size and frame count. ValidFiles() supplies the same
 * small samples to the truncation, foreign-bytes and thread tests.
 */
#include "platform/images/image_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include <jpeglib.h>

#include "platform/files/files.h"

#include "image_fixtures.h"

namespace {

using fixtures::Bytes;
using plat::DecodedImage;

// What one DecodeImage call gave back. It starts out as a failure, so only the call itself can set
// ok.
struct Decoded {
  bool ok = false;
  DecodedImage image;
  std::string error;
};

// Starts from a fresh image and error each time, so nothing of an earlier decode can show up in a
// result. The format number is passed on unchecked, which lets tests ask for unsupported ones.
Decoded Decode(const Bytes& bytes, int format) {
  Decoded d;
  d.ok = plat::DecodeImage(bytes.data(), bytes.size(), format, d.image, d.error);
  return d;
}

// B, G, R, A of a true-colour pixel as 0xAARRGGBB.
uint32_t Argb(const DecodedImage& im, int frame, int x, int y) {
  // For true-colour images only, since it reads four bytes where a palette image has one per
  // pixel. Bytes 33 22 11 80 (hex) give 0x80112233. The casts come before the shifts because an
  // alpha of 0x80 or more, shifted by 24 as an int, would reach the sign bit.
  const uint8_t* p = im.Pixel(frame, x, y);
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// For palette images: takes one byte per pixel, row by row from the top. The result holds ints so
// that a failed comparison prints numbers, not characters.
std::vector<int> Indices(const DecodedImage& im, int frame) {
  std::vector<int> out;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) out.push_back(*im.Pixel(frame, x, y));
  return out;
}

// Takes ints so that palettes can be written as plain numbers; each is narrowed to a byte, so
// values must lie in 0 to 255.
Bytes Rgb(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

// Decoding never needs SDL started: no test of this file calls SDL_Init.
TEST(ImageDecoder, WorksWithoutSdlInit) {
  // With 0 SDL_WasInit returns the mask of all started subsystems. This first check makes sure
  // that nothing else in the program started SDL, or the one at the end would prove nothing.
  ASSERT_EQ(SDL_WasInit(0), 0u);
  SDL_Surface* s = fixtures::ArgbSurface(1, 1, {0xFF102030});
  Decoded d = Decode(fixtures::SavePng(s), plat::kImagePng);
  SDL_FreeSurface(s);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(ImageDecoder, PngTrueColourWithAlpha) {
  SDL_Surface* s = fixtures::ArgbSurface(2, 2, {0x80112233, 0xFF445566, 0x00778899, 0xFFAABBCC});
  Decoded d = Decode(fixtures::SavePng(s), plat::kImagePng);
  SDL_FreeSurface(s);
  ASSERT_TRUE(d.ok) << d.error;
  const DecodedImage& im = d.image;
  EXPECT_EQ(im.width, 2);
  EXPECT_EQ(im.height, 2);
  EXPECT_EQ(im.frame_count, 1);
  EXPECT_FALSE(im.palette_image);
  EXPECT_TRUE(im.alpha_valid);
  // alpha_valid speaks of an alpha value per pixel, transparent of one colour or index that counts
  // as see-through; this file has only the first.
  EXPECT_FALSE(im.transparent);
  // 2 x 2 pixels of four bytes, with no padding between rows.
  EXPECT_EQ(im.pixels.size(), 16u);
  EXPECT_EQ(Argb(im, 0, 0, 0), 0x80112233u);  // bytes B, G, R, A, rows top-down
  EXPECT_EQ(Argb(im, 0, 1, 0), 0xFF445566u);
  // A pixel with alpha 0 keeps its colour; it is not cleared to black.
  EXPECT_EQ(Argb(im, 0, 0, 1), 0x00778899u);
  EXPECT_EQ(Argb(im, 0, 1, 1), 0xFFAABBCCu);
}

TEST(ImageDecoder, PngPaletteKeepsIndicesAndKey) {
  std::vector<SDL_Color> colours = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}};
  // The indices are not in palette order, so a decoder that renumbered the entries by first use
  // would be caught.
  SDL_Surface* s = fixtures::PaletteSurface(3, 1, colours, {2, 0, 1});
  Decoded plain = Decode(fixtures::SavePng(s), plat::kImagePng);
  colours[1].a = 0;  // one fully transparent entry: a colour key
  // The surface's palette is a copy, so changing the vector alone would not reach the second file.
  SDL_SetPaletteColors(s->format->palette, colours.data(), 0, 3);
  Decoded keyed = Decode(fixtures::SavePng(s), plat::kImagePng);
  SDL_FreeSurface(s);

  ASSERT_TRUE(plain.ok) << plain.error;
  EXPECT_TRUE(plain.image.palette_image);
  EXPECT_FALSE(plain.image.alpha_valid);
  EXPECT_FALSE(plain.image.transparent);
  // One byte per pixel is what lets Indices() read the image.
  EXPECT_EQ(plain.image.BytesPerPixel(), 1);
  EXPECT_EQ(Indices(plain.image, 0), (std::vector<int>{2, 0, 1}));
  ASSERT_GE(plain.image.PaletteCount(), 3);  // SDL's writer stores all 256 entries
  EXPECT_EQ(Bytes(plain.image.palette.begin(), plain.image.palette.begin() + 9),
            Rgb({10, 20, 30, 40, 50, 60, 70, 80, 90}));
  // A file with a short palette keeps its length.
  Decoded short_table = Decode(fixtures::Png(3, 1, 8, 3, {0, 2, 0, 1}, Rgb({1, 2, 3, 4, 5, 6, 7, 8, 9})),
                               plat::kImagePng);
  ASSERT_TRUE(short_table.ok) << short_table.error;
  // Nine bytes, thus three entries: PaletteCount() can be far below 256, and an index must be
  // checked against it.
  EXPECT_EQ(short_table.image.palette, Rgb({1, 2, 3, 4, 5, 6, 7, 8, 9}));

  ASSERT_TRUE(keyed.ok) << keyed.error;
  EXPECT_TRUE(keyed.image.palette_image);
  EXPECT_TRUE(keyed.image.transparent);
  // Entry 1 is the one whose alpha was set to 0; the indices below stay the same as in the plain
  // file.
  EXPECT_EQ(keyed.image.transparent_index, 1);
  EXPECT_EQ(Indices(keyed.image, 0), (std::vector<int>{2, 0, 1}));
}

TEST(ImageDecoder, PngTransparentColourAndGrey) {
  // RGB with a tRNS colour: reported, not applied.
  Bytes rgb = fixtures::Png(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}, {}, {0, 4, 0, 5, 0, 6});
  // The leading 0 in the pixel data is the row's filter byte. The key is three 16-bit samples,
  // high byte first: red 4, green 5, blue 6.
  Decoded d = Decode(rgb, plat::kImagePng);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_FALSE(d.image.palette_image);
  EXPECT_FALSE(d.image.alpha_valid);
  EXPECT_TRUE(d.image.transparent);
  // Red 4 sits in the low byte here, the reverse of the order that Argb() returns.
  EXPECT_EQ(d.image.transparent_color, 0x060504u);  // 0x00BBGGRR
  EXPECT_EQ(Argb(d.image, 0, 0, 0), 0xFF010203u);
  // This pixel has exactly the key colour and still comes back with full alpha.
  EXPECT_EQ(Argb(d.image, 0, 1, 0), 0xFF040506u);

  // Grey samples come back as palette indices, with entry i holding grey i. Sample 200 therefore
  // needs more than 200 entries, and its red byte is at 200 * 3.
  Decoded grey = Decode(fixtures::Png(2, 1, 8, 0, {0, 7, 200}), plat::kImagePng);
  ASSERT_TRUE(grey.ok) << grey.error;
  EXPECT_TRUE(grey.image.palette_image);
  EXPECT_EQ(Indices(grey.image, 0), (std::vector<int>{7, 200}));
  ASSERT_GT(grey.image.PaletteCount(), 200);
  EXPECT_EQ(grey.image.palette[200 * 3], 200);
}

TEST(ImageDecoder, BmpPaletteAndTrueColour) {
  std::vector<SDL_Color> colours = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}};
  // The two rows differ, so a bmp whose bottom-up rows were not turned round would fail the index
  // check.
  SDL_Surface* p = fixtures::PaletteSurface(3, 2, colours, {2, 1, 0, 0, 1, 2});
  Decoded pal = Decode(fixtures::SaveBmp(p), plat::kImageBmp);
  SDL_FreeSurface(p);
  ASSERT_TRUE(pal.ok) << pal.error;
  EXPECT_TRUE(pal.image.palette_image);
  EXPECT_FALSE(pal.image.transparent);
  EXPECT_EQ(Indices(pal.image, 0), (std::vector<int>{2, 1, 0, 0, 1, 2}));
  ASSERT_GE(pal.image.PaletteCount(), 3);
  // Only the first three entries are compared, since the file may store a longer table.
  EXPECT_EQ(Bytes(pal.image.palette.begin(), pal.image.palette.begin() + 9), Rgb({1, 2, 3, 4, 5, 6, 7, 8, 9}));

  SDL_Surface* t = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 24, SDL_PIXELFORMAT_BGR24);
  SDL_FillRect(t, nullptr, SDL_MapRGB(t->format, 0x11, 0x22, 0x33));
  // Only the bottom right pixel gets the second colour, so swapped rows or columns would both
  // show.
  SDL_Rect one{1, 1, 1, 1};
  SDL_FillRect(t, &one, SDL_MapRGB(t->format, 0xAA, 0xBB, 0xCC));
  Decoded tc = Decode(fixtures::SaveBmp(t), plat::kImageBmp);
  SDL_FreeSurface(t);
  ASSERT_TRUE(tc.ok) << tc.error;
  EXPECT_FALSE(tc.image.palette_image);
  // A 24-bit file has no alpha; the pixels are filled up with 0xFF instead.
  EXPECT_FALSE(tc.image.alpha_valid);
  EXPECT_EQ(Argb(tc.image, 0, 0, 0), 0xFF112233u);
  EXPECT_EQ(Argb(tc.image, 0, 1, 1), 0xFFAABBCCu);
}

// 1- and 4-bit rows hold several pixels a byte, the first in the high bits;
// a row's last byte may be only partly used.
TEST(ImageDecoder, BmpOfOneAndFourBitsKeepsEveryIndex) {
  struct Case {
    const char* name;
    int bits, width;
    std::vector<uint8_t> top, bottom;  // stored bytes of each row, padded to four
    std::vector<int> indices;          // rows top-down
    int entries;
  };
  // In the first case 0xB1 is 10110001 and 0x80 adds 10, which gives the ten indices of the top
  // row; the other six bits are unused. In the second, 0x20 0x10 splits into 2, 0, 1 and a spare
  // half byte.
  const Case cases[] = {
      {"1 bit, ten wide", 1, 10, {0xB1, 0x80, 0, 0}, {0x4E, 0x40, 0, 0},
       {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1}, 2},
      {"4 bits, three wide, three entries", 4, 3, {0x20, 0x10, 0, 0}, {0x12, 0x00, 0, 0}, {2, 0, 1, 1, 2, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::Writer w;
    // Pixel data follows the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry: 62 for two entries, 66 for three.
    const uint32_t offset = 14 + 40 + 4 * uint32_t(c.entries);
    // The 8 added to the file size is the pixel data: two rows of four bytes.
    w.Text("BM").Le32(offset + 8).Le32(0).Le32(offset);
    // The height is a positive 2, which means rows are stored from the bottom up.
    w.Le32(40).Le32(uint32_t(c.width)).Le32(2).Le16(1).Le16(uint16_t(c.bits)).Le32(0).Le32(8).Le32(0).Le32(0);
    // The entry count is written out because 4 bits would otherwise mean a full table of 16, not
    // three.
    w.Le32(uint32_t(c.entries)).Le32(0);
    // Entries are stored as B, G, R and a zero byte, each value different, so that a swapped
    // channel shows.
    for (int i = 0; i < c.entries; ++i) w.Raw({uint8_t(10 * i + 1), uint8_t(10 * i + 2), uint8_t(10 * i + 3), 0});
    w.Raw(c.bottom);  // bottom-up
    w.Raw(c.top);
    Decoded d = Decode(w.b, plat::kImageBmp);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.image.palette_image);
    EXPECT_FALSE(d.image.alpha_valid);
    EXPECT_EQ(Indices(d.image, 0), c.indices);
    // At least, not exactly: a decoder may fill the table up to what the bit depth allows.
    ASSERT_GE(d.image.PaletteCount(), c.entries);
    EXPECT_EQ(d.image.palette[0], 3);  // R, G, B of the first entry
    // The blue byte of the last entry, stored first in the file: with three entries, palette[8] is
    // 21.
    EXPECT_EQ(d.image.palette[3 * (c.entries - 1) + 2], 10 * (c.entries - 1) + 1);
  }
}

TEST(ImageDecoder, BmpStoredTopDown) {
  // 24 bits, negative height: rows as stored, first row on top.
  fixtures::Writer w;
  w.Text("BM").Le32(14 + 40 + 16).Le32(0).Le32(54);
  // The -2 is written as its two's complement, 0xFFFFFFFE. Each row is six bytes of pixels padded
  // to eight, hence 16 bytes of data.
  w.Le32(40).Le32(2).Le32(uint32_t(-2)).Le16(1).Le16(24).Le32(0).Le32(16).Le32(0).Le32(0).Le32(0).Le32(0);
  w.Raw({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0});  // top row: B, G, R twice, padding
  w.Raw({0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0, 0});
  Decoded d = Decode(w.b, plat::kImageBmp);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(Argb(d.image, 0, 0, 0), 0xFF030201u);
  // The second stored row must be the lower one; read bottom-up, this pixel would be 0xFF060504.
  EXPECT_EQ(Argb(d.image, 0, 1, 1), 0xFF0C0B0Au);
}

// The global colour table of the gif tests: red, green, blue, white at 0 to 3. Several tests name
// 3 as the transparent index, so white is their transparent colour.
fixtures::Bytes FourColours() { return Rgb({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}); }

TEST(ImageDecoder, GifFramesDelaysAndTransparentIndex) {
  std::vector<fixtures::GifFrameSpec> frames(2);
  // As used here, the arguments are left, top, width, height, indices, delay in hundredths of a
  // second and transparent index; a disposal method and a local colour table may follow.
  frames[0] = fixtures::GifFrame(0, 0, 2, 2, {0, 1, 2, 3}, 0, 3);
  frames[1] = fixtures::GifFrame(0, 0, 2, 2, {3, 3, 1, 0}, 12, 3);
  Decoded d = Decode(fixtures::Gif(2, 2, FourColours(), frames), plat::kImageGif);
  ASSERT_TRUE(d.ok) << d.error;
  const DecodedImage& im = d.image;
  EXPECT_EQ(im.frame_count, 2);
  EXPECT_EQ(im.delays, (std::vector<uint16_t>{0, 12}));  // hundredths, the 0 kept as the file says
  EXPECT_TRUE(im.palette_image);
  EXPECT_FALSE(im.alpha_valid);
  EXPECT_TRUE(im.transparent);
  EXPECT_EQ(im.transparent_index, 3);
  // The colour of entry 3, white, looked up in the global table.
  EXPECT_EQ(im.transparent_color, 0xFFFFFFu);
  EXPECT_EQ(im.palette, FourColours());
  // Two whole frames of four one-byte pixels, one after the other.
  EXPECT_EQ(im.pixels.size(), 8u);
  // The transparent pixel of the first frame has nothing beneath it and keeps index 3.
  EXPECT_EQ(Indices(im, 0), (std::vector<int>{0, 1, 2, 3}));
  // Transparent pixels of frame 1 show frame 0 beneath (no disposal).
  EXPECT_EQ(Indices(im, 1), (std::vector<int>{0, 1, 1, 0}));
}

TEST(ImageDecoder, GifFramesAreComposedOnTheScreen) {
  // A 3 x 2 screen; the second frame covers only its right column, and the
  // first is cleared to the background (the transparent index) after showing.
  std::vector<fixtures::GifFrameSpec> frames(2);
  // The last argument is disposal method 2, which clears the frame's area before the next one is
  // drawn.
  frames[0] = fixtures::GifFrame(0, 0, 3, 2, {0, 0, 0, 1, 1, 1}, 5, 3, 2);
  frames[1] = fixtures::GifFrame(2, 0, 1, 2, {2, 2}, 7, 3, 0);
  Decoded d = Decode(fixtures::Gif(3, 2, FourColours(), frames), plat::kImageGif);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.image.width, 3);
  EXPECT_EQ(d.image.height, 2);
  EXPECT_EQ(Indices(d.image, 0), (std::vector<int>{0, 0, 0, 1, 1, 1}));
  // After the clearing the whole screen holds index 3; the second frame then puts 2 into the last
  // column of both rows.
  EXPECT_EQ(Indices(d.image, 1), (std::vector<int>{3, 3, 2, 3, 3, 2}));
  EXPECT_EQ(d.image.delays, (std::vector<uint16_t>{5, 7}));
}

TEST(ImageDecoder, GifWithLocalTablesBecomesTrueColour) {
  std::vector<fixtures::GifFrameSpec> frames(2);
  frames[0] = fixtures::GifFrame(0, 0, 2, 1, {0, 1}, 10, 1);
  // This frame brings its own colours, 9, 8, 7 and 6, 5, 4 for indices 0 and 1, so one shared
  // palette can no longer describe both frames and the indices have to be turned into colours.
  frames[1] = fixtures::GifFrame(0, 0, 2, 1, {1, 0}, 10, -1, 0, Rgb({9, 8, 7, 6, 5, 4, 0, 0, 0, 0, 0, 0}));
  Decoded d = Decode(fixtures::Gif(2, 1, FourColours(), frames), plat::kImageGif);
  ASSERT_TRUE(d.ok) << d.error;
  const DecodedImage& im = d.image;
  EXPECT_FALSE(im.palette_image);
  EXPECT_TRUE(im.alpha_valid);
  // Both flags are set here: the transparent index has become alpha 0 in the pixels and is still
  // reported.
  EXPECT_TRUE(im.transparent);
  EXPECT_EQ(Argb(im, 0, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Argb(im, 0, 1, 0), 0x00000000u);  // transparent, nothing beneath
  // Index 1 of the local table. Looked up in the global one it would be green, 0xFF00FF00.
  EXPECT_EQ(Argb(im, 1, 0, 0), 0xFF060504u);
  EXPECT_EQ(Argb(im, 1, 1, 0), 0xFF090807u);
}

TEST(ImageDecoder, GifSingleFrameWithoutTrailer) {
  std::vector<fixtures::GifFrameSpec> frames(1);
  frames[0] = fixtures::GifFrame(0, 0, 2, 1, {1, 2});
  // The false leaves out the trailer byte; data that ends after a complete frame must still
  // decode.
  Decoded d = Decode(fixtures::Gif(2, 1, FourColours(), frames, false), plat::kImageGif);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.image.frame_count, 1);
  EXPECT_FALSE(d.image.transparent);
  EXPECT_EQ(Indices(d.image, 0), (std::vector<int>{1, 2}));
}

TEST(ImageDecoder, GifLongAndInterlacedFrames) {
  // Enough pixels for the code table to grow to 12 bits and be cleared.
  const int w = 100, h = 90;
  Bytes big(w * h);
  // The i / 13 term shifts the repeating pattern every 13 pixels, so that the encoder keeps
  // meeting new sequences and adds codes for them.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t((i * 7 + i / 13) % 4);
  Bytes file = fixtures::Gif(w, h, FourColours(), {fixtures::GifFrame(0, 0, w, h, big)});
  Decoded d = Decode(file, plat::kImageGif);
  ASSERT_TRUE(d.ok) << d.error;
  // With one frame and one byte per pixel the whole buffer can be compared with the index list.
  EXPECT_EQ(d.image.pixels, big);
  // The fixture's encoder is ours too: SDL's own reader must agree on it.
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), int(file.size()));
  SDL_Surface* s = IMG_LoadGIF_RW(rw);
  // IMG_LoadGIF_RW leaves the stream open, so it is closed here. The stream reads straight from
  // the vector, which has to live until then.
  SDL_RWclose(rw);
  ASSERT_NE(s, nullptr);
  Bytes theirs;
  // Rows are found by pitch, since SDL may pad them beyond the width.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) theirs.push_back(static_cast<uint8_t*>(s->pixels)[y * s->pitch + x]);
  SDL_FreeSurface(s);
  EXPECT_EQ(theirs, big);

  // Interlaced: rows 0, 8, ... then 4, 12, ... then 2, 6, ... then the odd ones.
  const int rows = 10;
  Bytes stream, expect(rows);
  // For ten rows the first pass holds 0 and 8, the second only 4, the third 2 and 6, the last the
  // five odd ones.
  const int order[rows] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (int i = 0; i < rows; ++i) {
    // Each row holds its own number modulo 4 and is written in pass order. The stream starts 0, 0,
    // 0, 2, 2, while the decoded image must read 0, 1, 2, 3, 0, 1 and so on.
    stream.push_back(uint8_t(order[i] % 4));
    expect[order[i]] = uint8_t(order[i] % 4);
  }
  fixtures::GifFrameSpec frame = fixtures::GifFrame(0, 0, 1, rows, stream);
  frame.interlaced = true;
  Decoded i = Decode(fixtures::Gif(1, rows, FourColours(), {frame}), plat::kImageGif);
  ASSERT_TRUE(i.ok) << i.error;
  EXPECT_EQ(i.image.pixels, expect);
}

TEST(ImageDecoder, Jpg) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 100, 50));
  Decoded d = Decode(fixtures::SaveJpg(s), plat::kImageJpg);
  SDL_FreeSurface(s);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.image.width, 8);
  EXPECT_FALSE(d.image.palette_image);
  EXPECT_FALSE(d.image.alpha_valid);
  const uint8_t* p = d.image.Pixel(0, 4, 4);
  // Jpg is lossy, so the channels may be off by up to 4. The pixel is B, G, R, A, so red is at 2.
  EXPECT_NEAR(p[2], 200, 4);
  EXPECT_NEAR(p[1], 100, 4);
  EXPECT_NEAR(p[0], 50, 4);
  EXPECT_EQ(p[3], 255);
}

TEST(ImageDecoder, TgaRowOrderAndAlpha) {
  // A tga has no magic: it is decoded only because the format number says so.
  Bytes bottom_up = fixtures::Tga(2, 2, 2, 24, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1);
  Decoded d = Decode(bottom_up, plat::kImageTga);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_FALSE(d.image.palette_image);
  EXPECT_EQ(Argb(d.image, 0, 0, 1), 0xFF030201u);  // first stored row is the bottom one
  // The last stored pixel, 10, 11, 12 as B, G, R, is the top right one.
  EXPECT_EQ(Argb(d.image, 0, 1, 0), 0xFF0C0B0Au);

  // The same size with 32 bits and the first stored row on top; every fourth byte is the alpha.
  Bytes top_down = fixtures::Tga(2, 2, 2, 32, true, {1, 2, 3, 0x80, 4, 5, 6, 255, 7, 8, 9, 0, 10, 11, 12, 255});
  d = Decode(top_down, plat::kImageTga);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_TRUE(d.image.alpha_valid);
  EXPECT_EQ(Argb(d.image, 0, 0, 0), 0x80030201u);
  // The third stored pixel, 7, 8, 9 with alpha 0, opens the second row and keeps its colour.
  EXPECT_EQ(Argb(d.image, 0, 0, 1), 0x00090807u);
}

TEST(ImageDecoder, TgaColourMappedAndGrey) {
  Decoded m = Decode(fixtures::TgaMapped(3, 1, {1, 2, 3, 4, 5, 6}, {1, 0, 1}), plat::kImageTga);
  ASSERT_TRUE(m.ok) << m.error;
  EXPECT_TRUE(m.image.palette_image);
  EXPECT_EQ(Indices(m.image, 0), (std::vector<int>{1, 0, 1}));
  ASSERT_EQ(m.image.PaletteCount(), 2);
  // The file stores the map as B, G, R, while DecodedImage palettes are R, G, B.
  EXPECT_EQ(m.image.palette, Rgb({3, 2, 1, 6, 5, 4}));

  Decoded g = Decode(fixtures::Tga(3, 2, 1, 8, true, {10, 200}), plat::kImageTga);
  ASSERT_TRUE(g.ok) << g.error;
  EXPECT_TRUE(g.image.palette_image);
  // Grey values double as indices, as they do for a grey png.
  EXPECT_EQ(Indices(g.image, 0), (std::vector<int>{10, 200}));

  Decoded bad = Decode(fixtures::Tga(32, 2, 1, 24, true, {1, 2, 3, 4, 5, 6}), plat::kImageTga);
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "tga image type 32 is not supported");
}

TEST(ImageDecoder, IcoFirstImageOnlyWithItsAlpha) {
  Bytes first = fixtures::IconDib32(2, {0x80112233, 0xFF445566, 0x00778899, 0xFFAABBCC});
  SDL_Surface* s = fixtures::ArgbSurface(3, 3, std::vector<uint32_t>(9, 0xFF0000FF));
  Bytes second = fixtures::SavePng(s);
  SDL_FreeSurface(s);
  // The second image is the larger one, so a decoder that picked by size would return a width of
  // 3.
  Decoded d = Decode(fixtures::Ico({{2, first}, {3, second}}), plat::kImageIco);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.image.frame_count, 1);
  EXPECT_EQ(d.image.width, 2);
  EXPECT_TRUE(d.image.alpha_valid);
  EXPECT_EQ(Argb(d.image, 0, 0, 0), 0x80112233u);
  EXPECT_EQ(Argb(d.image, 0, 1, 0), 0xFF445566u);
  EXPECT_EQ(Argb(d.image, 0, 0, 1), 0x00778899u);

  // Swapped round, the first entry is a whole png instead of a bitmap, which covers the other way
  // an ico can store its images.
  Decoded png = Decode(fixtures::Ico({{3, second}, {2, first}}), plat::kImageIco);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.image.frame_count, 1);
  EXPECT_EQ(png.image.width, 3);
  EXPECT_EQ(Argb(png.image, 0, 2, 2), 0xFF0000FFu);
}

TEST(ImageDecoder, TifPcxAndWbmp) {
  Decoded tif = Decode(fixtures::Tif(2, 1, {1, 2, 3, 4, 5, 6}), plat::kImageTif);
  ASSERT_TRUE(tif.ok) << tif.error;
  EXPECT_FALSE(tif.image.palette_image);
  EXPECT_FALSE(tif.image.alpha_valid);  // the loader adds an alpha channel the file does not have
  EXPECT_EQ(Argb(tif.image, 0, 0, 0), 0xFF010203u);
  EXPECT_EQ(Argb(tif.image, 0, 1, 0), 0xFF040506u);

  // In a pcx a byte of 192 or more starts a run, so index 200 cannot be stored as a plain byte and
  // tests that path.
  Decoded pcx = Decode(fixtures::Pcx(3, 2, {0, 1, 2, 200, 1, 0}, Rgb({9, 9, 9, 1, 2, 3, 4, 5, 6})), plat::kImagePcx);
  ASSERT_TRUE(pcx.ok) << pcx.error;
  EXPECT_TRUE(pcx.image.palette_image);
  EXPECT_EQ(Indices(pcx.image, 0), (std::vector<int>{0, 1, 2, 200, 1, 0}));
  EXPECT_EQ(Bytes(pcx.image.palette.begin(), pcx.image.palette.begin() + 9), Rgb({9, 9, 9, 1, 2, 3, 4, 5, 6}));

  // 10 x 2: rows of two bytes, most significant bit first, 1 = white.
  Decoded wbmp = Decode(fixtures::Wbmp(10, 2, {0xA0, 0x40, 0x01, 0xC0}), plat::kImageWbmp);
  ASSERT_TRUE(wbmp.ok) << wbmp.error;
  EXPECT_TRUE(wbmp.image.palette_image);
  EXPECT_EQ(wbmp.image.palette, Rgb({0, 0, 0, 255, 255, 255}));
  // 0xA0 0x40 is 10100000 01, the ten pixels of the first row; the last six bits of its second
  // byte are padding. The row below starts afresh at 0x01.
  EXPECT_EQ(Indices(wbmp.image, 0),
            (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
  // Wbmp sizes are stored seven bits to a byte, so a width of 200 takes two bytes in the header.
  Decoded wide = Decode(fixtures::Wbmp(200, 1, Bytes(25, 0xFF)), plat::kImageWbmp);
  ASSERT_TRUE(wide.ok) << wide.error;
  EXPECT_EQ(wide.image.width, 200);
}

Bytes DataFile(const std::string& name) {
  auto bytes = plat::ReadWholeFile(std::string(QP_TEST_DATA) + "/images/" + name);
  // A file that cannot be read gives no bytes, so that a missing sample shows up as a failed
  // decode.
  return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes();
}

// Each channel within one step of the expected one (rounding in the file's
// own encoding or its premultiplication).
::testing::AssertionResult Near(uint32_t got, uint32_t want) {
  // Compares byte by byte, since the numbers as a whole mislead: 0x0100 and 0x00FF are one apart,
  // yet their low bytes differ by 255. Alpha is compared like the colours.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = int(got >> shift & 0xFF), b = int(want >> shift & 0xFF);
    if (a - b > 1 || b - a > 1)
      return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not near 0x" << want;
  }
  return ::testing::AssertionSuccess();
}

// Made by ImageMagick; the expected pixels are what ImageMagick decodes them to.
TEST(ImageDecoder, CmykJpgBecomesOpaqueRgb) {
  Decoded jpg = Decode(DataFile("cmyk.jpg"), plat::kImageJpg);  // 8 x 8, Adobe marker, inverted inks
  ASSERT_TRUE(jpg.ok) << jpg.error;
  ASSERT_EQ(jpg.image.width, 8);
  ASSERT_EQ(jpg.image.height, 8);
  EXPECT_FALSE(jpg.image.alpha_valid);
  EXPECT_TRUE(Near(Argb(jpg.image, 0, 0, 0), 0xFFC82828u));  // rgb(200,40,40)
  EXPECT_TRUE(Near(Argb(jpg.image, 0, 7, 7), 0xFF1E9F59u));  // rgb(30,159,89)
  Bytes cut = DataFile("cmyk.jpg");
  cut.resize(cut.size() / 2);
  Decoded truncated = Decode(cut, plat::kImageJpg);
  // The jpg library can fill in missing pixel data, so success and refusal are both accepted; a
  // success must still have its full pixel buffer.
  if (truncated.ok) {
    EXPECT_EQ(truncated.image.pixels.size(), truncated.image.FrameBytes());
  }
}

// Three 4 x 3 frames of red, green and blue held 5, 12 and 30 hundredths of a
// second, looping for ever: "gm convert -delay 5 red.png -delay 12 green.png
// -delay 30 blue.png three_frames.mng" (GraphicsMagick).
TEST(ImageDecoder, MngFramesAndDelaysAsGifHasThem) {
  Decoded mng = Decode(DataFile("three_frames.mng"), plat::kImageMng);
  ASSERT_TRUE(mng.ok) << mng.error;
  ASSERT_EQ(mng.image.width, 4);
  ASSERT_EQ(mng.image.height, 3);
  // The file loops for ever, so a decoder that followed the loop would never finish; each frame
  // must come out once.
  ASSERT_EQ(mng.image.frame_count, 3) << "played once";
  EXPECT_EQ(mng.image.delays, (std::vector<uint16_t>{5, 12, 30}));
  EXPECT_FALSE(mng.image.palette_image);
  EXPECT_EQ(mng.image.pixels.size(), mng.image.FrameBytes() * 3);
  const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  // Looks at two opposite corners of each frame, which shows that the frame is filled and not just
  // begun.
  for (int f = 0; f < 3; ++f)
    for (auto [x, y] : {std::pair{0, 0}, std::pair{3, 2}}) EXPECT_EQ(Argb(mng.image, f, x, y), colours[f]) << f;

  Bytes cut = DataFile("three_frames.mng");
  // Cuts near the start and in the middle. Either outcome is accepted, but an image must hold as
  // many whole frames as its frame_count says.
  for (size_t keep : {size_t(8), size_t(40), cut.size() / 2}) {
    SCOPED_TRACE(keep);
    Decoded part = Decode(Bytes(cut.begin(), cut.begin() + ptrdiff_t(keep)), plat::kImageMng);
    if (part.ok) {
      EXPECT_EQ(part.image.pixels.size(), part.image.FrameBytes() * size_t(part.image.frame_count));
    }
  }
  EXPECT_FALSE(Decode(DataFile("cmyk.jpg"), plat::kImageMng).ok) << "another format's bytes";
}

// A red left half and a blue square at the bottom right, 40 x 30 pixels: an SVG saved as a metafile by Inkscape ("inkscape two_rects.svg
// --export-type=wmf").
TEST(ImageDecoder, WmfIsRenderedToPixels) {
  Decoded wmf = Decode(DataFile("two_rects.wmf"), plat::kImageWmf);
  ASSERT_TRUE(wmf.ok) << wmf.error;
  ASSERT_EQ(wmf.image.width, 40);
  ASSERT_EQ(wmf.image.height, 30);
  EXPECT_EQ(wmf.image.frame_count, 1);
  EXPECT_FALSE(wmf.image.palette_image);
  EXPECT_EQ(wmf.image.pixels.size(), wmf.image.FrameBytes());
  EXPECT_EQ(Argb(wmf.image, 0, 5, 15), 0xFFFF0000u);
  EXPECT_EQ(Argb(wmf.image, 0, 30, 20), 0xFF0000FFu);
  // Where the metafile draws nothing the pixel is opaque white, not transparent.
  EXPECT_EQ(Argb(wmf.image, 0, 30, 4), 0xFFFFFFFFu) << "nothing drawn there";

  Bytes cut = DataFile("two_rects.wmf");
  cut.resize(cut.size() / 2);
  Decoded part = Decode(cut, plat::kImageWmf);
  if (part.ok) {
    EXPECT_EQ(part.image.pixels.size(), part.image.FrameBytes());
  }
  EXPECT_FALSE(Decode(Bytes(64, 1), plat::kImageWmf).ok);
}

// The metafile library sets aside what the header and records claim before it
// reads them, so each of these lies must be refused before the library sees it
// (the first one, a byte put in front, made it ask for 3.9 GB).
TEST(ImageDecoder, WmfWhoseHeaderOrRecordsLieIsRefusedBeforeItIsPlayed) {
  // Kept unchanged; each case below damages a copy of its own, so the lies do not add up.
  const Bytes good = DataFile("two_rects.wmf");
  // Offsets in bytes: the 22-byte placeable header comes first, then the metafile's own header of
  // 18 bytes, so the first record starts at 40. That is the number the record errors quote.
  constexpr size_t kHeader = 22, kFirstRecord = 40;
  // Overwrites four bytes in place, lowest first: 0x80000000 becomes 00 00 00 80. The file's
  // length does not change.
  auto put32 = [](Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> lie;
    // Only a part of the expected message; the full text may carry more detail.
    const char* error;
  };
  // Record sizes count 16-bit words, so 2^31 words would be 4 GB, and a record of 0 words would
  // never move a reader forward. Taking 6 bytes off the end removes the last record, which is
  // three words long. The header cut leaves 32 of the 40 header bytes.
  const Case cases[] = {
      {"a byte in front", [](Bytes& b) { b.insert(b.begin(), 0x09); }, "wmf header is damaged"},
      {"largest record of 2^31 words", [&](Bytes& b) { put32(b, kHeader + 12, 0x80000000u); }, "wmf header names a record"},
      {"largest record of 0 words", [&](Bytes& b) { put32(b, kHeader + 12, 0); }, "wmf header names a record"},
      {"a record past the end", [&](Bytes& b) { put32(b, kFirstRecord, 0x7FFFFFFFu); }, "wmf record at byte 40"},
      {"a record of no words", [&](Bytes& b) { put32(b, kFirstRecord, 0); }, "wmf record at byte 40"},
      {"no end-of-file record", [](Bytes& b) { b.resize(b.size() - 6); }, "without their last record"},
      {"the header cut", [](Bytes& b) { b.resize(kHeader + 10); }, "wmf header is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes lying = good;
    c.lie(lying);
    Decoded d = Decode(lying, plat::kImageWmf);
    EXPECT_FALSE(d.ok);
    // Checking for the message makes sure that the intended check refused the file and not some
    // later failure.
    EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
  }
}

// An 8 x 8 jpg of one colour given as inverted inks, stored as YCCK (libjpeg
// writes the Adobe marker that says so).
Bytes YcckJpg(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  // With a null pointer jpeg_mem_dest allocates the buffer itself, and it belongs to the caller
  // once compression is finished.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The order matters: the defaults are chosen from in_color_space, so that is set before, and
  // they would pick plain CMYK for the file, so YCCK is set after.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, JCS_YCCK);
  // Highest quality, to keep the rounding within the one step that Near() allows.
  jpeg_set_quality(&info, 100, TRUE);
  // Stores every component at full resolution. It follows jpeg_set_colorspace, which sets these
  // factors itself.
  for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  uint8_t row[8 * 4];
  for (int x = 0; x < 8; ++x) row[x * 4] = c, row[x * 4 + 1] = m, row[x * 4 + 2] = y, row[x * 4 + 3] = k;
  // jpeg_write_scanlines moves next_scanline on, so the same row is written eight times.
  while (info.next_scanline < 8) {
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Flushes the rest of the data and sets out and size to their final values, so the copy below
  // has to wait for it.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

TEST(ImageDecoder, YcckJpgBecomesOpaqueRgb) {
  // Inverted inks: 255 means no ink, so with black at 255 the other three are simply red, green
  // and blue: 200, 40, 40.
  Decoded jpg = Decode(YcckJpg(200, 40, 40, 255), plat::kImageJpg);
  ASSERT_TRUE(jpg.ok) << jpg.error;
  ASSERT_EQ(jpg.image.width, 8);
  EXPECT_TRUE(Near(Argb(jpg.image, 0, 3, 3), 0xFFC82828u));
  Decoded dark = Decode(YcckJpg(200, 40, 40, 128), plat::kImageJpg);  // half the light through the black
  ASSERT_TRUE(dark.ok) << dark.error;
  // Black at 128 scales each channel by 128 / 255: 200 becomes 100 (0x64) and 40 becomes 20
  // (0x14).
  EXPECT_TRUE(Near(Argb(dark.image, 0, 3, 3), 0xFF641414u));
}

TEST(ImageDecoder, TifAlphaIsStraightWhateverTheFileHolds) {
  // Both files must give the same pixels although one holds its colours multiplied by alpha. Red
  // 200 at alpha 128 is then stored as about 100 and comes back as 199, hence Near() and not an
  // exact match.
  for (const char* name : {"straight_alpha.tif", "premultiplied_alpha.tif"}) {
    SCOPED_TRACE(name);
    Decoded tif = Decode(DataFile(name), plat::kImageTif);  // 3 x 1
    ASSERT_TRUE(tif.ok) << tif.error;
    ASSERT_EQ(tif.image.width, 3);
    EXPECT_TRUE(tif.image.alpha_valid);
    EXPECT_TRUE(Near(Argb(tif.image, 0, 0, 0), 0x80C86432u));  // rgba(200,100,50,128)
    EXPECT_TRUE(Near(Argb(tif.image, 0, 1, 0), 0x40FFFFFFu));  // rgba(255,255,255,64)
    EXPECT_TRUE(Near(Argb(tif.image, 0, 2, 0), 0xFF0A141Eu));  // opaque
  }
}

// Straight alpha as ImageMagick wrote it, also where the alpha is small: the
// colours are the file's own, not what is left of them after premultiplying.
TEST(ImageDecoder, TifUnassociatedAlphaKeepsTheExactColours) {
  for (const char* name : {"unassociated_alpha.tif", "unassociated_alpha_lzw.tif"}) {
    SCOPED_TRACE(name);
    Decoded tif = Decode(DataFile(name), plat::kImageTif);  // 4 x 1
    ASSERT_TRUE(tif.ok) << tif.error;
    ASSERT_EQ(tif.image.width, 4);
    ASSERT_EQ(tif.image.height, 1);
    EXPECT_TRUE(tif.image.alpha_valid);
    // Compared exactly. At alpha 11 premultiplying would squeeze red 200 into 9 (200 * 11 / 255 is
    // 8.6), and dividing again would give about 209.
    EXPECT_EQ(Argb(tif.image, 0, 0, 0), 0x0BC86432u);  // rgba(200,100,50,11)
    EXPECT_EQ(Argb(tif.image, 0, 1, 0), 0x800ADC82u);  // rgba(10,220,130,128)
    EXPECT_EQ(Argb(tif.image, 0, 2, 0), 0xFFFF0000u);
    EXPECT_EQ(Argb(tif.image, 0, 3, 0), 0x335A3CF0u);  // rgba(90,60,240,51)
  }
}

TEST(ImageDecoder, PcxOfBitPlanesWithWidthsNotAMultipleOfEight) {
  Bytes ega;
  // Sixteen different entries; with one plane only the first two can be named by a pixel.
  for (int i = 0; i < 16; ++i) ega.insert(ega.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i)});
  for (int planes : {1, 4}) {
    // These widths leave 2, 5 and 1 pixels in the last byte of a row, and its unused bits must not
    // turn into pixels.
    for (int width : {10, 13, 17}) {
      SCOPED_TRACE(::testing::Message() << planes << " planes, " << width << " wide");
      Bytes indices;
      // The i / width term shifts the second row against the first, and the remainder keeps
      // indices below 2 or 16.
      for (int i = 0; i < width * 2; ++i) indices.push_back(uint8_t((i * 7 + i / width) % (1 << planes)));
      Decoded pcx = Decode(fixtures::PcxPlanes(width, 2, planes, indices, ega), plat::kImagePcx);
      ASSERT_TRUE(pcx.ok) << pcx.error;
      ASSERT_EQ(pcx.image.width, width);
      ASSERT_TRUE(pcx.image.palette_image);
      EXPECT_EQ(Indices(pcx.image, 0), std::vector<int>(indices.begin(), indices.end()));
    }
  }
}

TEST(ImageDecoder, FormatsWithoutDecoder) {
  const Bytes some(64, 1);
  struct Case {
    int format;
    const char* error;
  } cases[] = {
      {0, "image format 0 is not supported"},
      {11, "image format 11 is not supported"},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(some, c.format);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, c.error);
    // A refused format leaves the image as it was created, with no frames and no pixels.
    EXPECT_EQ(d.image.frame_count, 0);
    EXPECT_TRUE(d.image.pixels.empty());
  }
}

// One small valid file per format, for the refusal tests below.
std::vector<std::pair<int, Bytes>> ValidFiles() {
  std::vector<std::pair<int, Bytes>> files;
  SDL_Surface* s = fixtures::ArgbSurface(4, 3, std::vector<uint32_t>(12, 0xFF336699));
  files.push_back({plat::kImagePng, fixtures::SavePng(s)});
  files.push_back({plat::kImageBmp, fixtures::SaveBmp(s)});
  files.push_back({plat::kImageJpg, fixtures::SaveJpg(s)});
  SDL_FreeSurface(s);
  // An ancillary chunk before the pixel data: cutting behind it once hung the png loader.
  files.push_back({plat::kImagePng, fixtures::Png(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}, {}, {0, 4, 0, 5, 0, 6})});
  std::vector<fixtures::GifFrameSpec> frames(2);
  frames[0] = fixtures::GifFrame(0, 0, 2, 2, {0, 1, 2, 3}, 0, 3);
  // Covers only the bottom right pixel of the 2 x 2 screen, so the samples include a frame that
  // has to be composed onto the one before.
  frames[1] = fixtures::GifFrame(1, 1, 1, 1, {2}, 12, 3, 2);
  files.push_back({plat::kImageGif, fixtures::Gif(2, 2, FourColours(), frames)});
  files.push_back({plat::kImageTga, fixtures::Tga(2, 2, 2, 24, true, Bytes(12, 7))});
  files.push_back({plat::kImageTif, fixtures::Tif(2, 2, Bytes(12, 9))});
  files.push_back({plat::kImagePcx, fixtures::Pcx(2, 2, {0, 1, 1, 0}, Rgb({1, 2, 3, 4, 5, 6}))});
  // Nine pixels need two bytes a row, the second with a single used bit.
  files.push_back({plat::kImageWbmp, fixtures::Wbmp(9, 2, {0xFF, 0x80, 0x00, 0x00})});
  files.push_back({plat::kImageIco, fixtures::Ico({{2, fixtures::IconDib32(2, std::vector<uint32_t>(4, ~0u))}})});
  return files;
}

TEST(ImageDecoder, ValidFixturesDecode) {
  // Guards the tests below: if a sample were broken to begin with, refusing its cut versions would
  // prove nothing.
  for (const auto& [format, bytes] : ValidFiles()) {
    SCOPED_TRACE(plat::ImageFormatName(format));
    Decoded d = Decode(bytes, format);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.image.pixels.size(), d.image.FrameBytes() * size_t(d.image.frame_count));
    // There is one delay per frame, for still images as well.
    EXPECT_EQ(d.image.delays.size(), size_t(d.image.frame_count));
    if (d.image.palette_image) {
      ASSERT_GE(d.image.PaletteCount(), 1);
      ASSERT_LE(d.image.PaletteCount(), 256);
      // Each index must have a palette entry, or looking up its colour would read past the table.
      for (size_t i = 0; i < d.image.pixels.size(); i += size_t(d.image.BytesPerPixel()))
        EXPECT_LT(d.image.pixels[i], d.image.PaletteCount());
    }
  }
}

TEST(ImageDecoder, TruncatedFilesAreRefusedOrStayInBounds) {
  // Every cut of every fixture: either a clear refusal or a consistent image
  // (some loaders accept short pixel data); never a crash or an overrun.
  for (const auto& [format, bytes] : ValidFiles()) {
    SCOPED_TRACE(plat::ImageFormatName(format));
    // Tries each length from 0 up to one byte short of the whole, so the work grows quickly with
    // the size of a sample.
    for (size_t n = 0; n < bytes.size(); ++n) {
      Bytes cut(bytes.begin(), bytes.begin() + n);
      Decoded d = Decode(cut, format);
      if (d.ok) {
        EXPECT_EQ(d.image.pixels.size(), d.image.FrameBytes() * size_t(d.image.frame_count));
      } else {
        EXPECT_FALSE(d.error.empty());
        // A refusal must not leave a half-filled image behind.
        EXPECT_TRUE(d.image.pixels.empty());
      }
    }
    // A header cut short is always refused.
    EXPECT_FALSE(Decode(Bytes(bytes.begin(), bytes.begin() + 5), format).ok);
  }
}

TEST(ImageDecoder, BytesOfAnotherFormatOrGarbageAreRefused) {
  auto files = ValidFiles();
  Bytes garbage(300);
  // 37 is odd, so the first 256 bytes hold each value once; they start 11, 48, 85, which is no
  // sample's opening.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  for (const auto& [format, bytes] : files) {
    SCOPED_TRACE(plat::ImageFormatName(format));
    Decoded g = Decode(garbage, format);
    // This holds for tga and wbmp too, although they are let off the foreign files below.
    EXPECT_FALSE(g.ok);
    EXPECT_FALSE(g.error.empty());
    for (const auto& [other, other_bytes] : files) {
      // Compares format numbers and not positions, because png is in the list twice.
      if (other == format) continue;
      // A tga has no magic and wbmp hardly any: only those may take foreign bytes.
      if (format == plat::kImageTga || format == plat::kImageWbmp) continue;
      EXPECT_FALSE(Decode(other_bytes, format).ok) << "accepted " << plat::ImageFormatName(other);
    }
  }
  Decoded empty;
  // A null pointer counts as empty even with a size of 10; the size alone must not lead to a read.
  EXPECT_FALSE(plat::DecodeImage(nullptr, 10, plat::kImagePng, empty.image, empty.error));
  EXPECT_EQ(empty.error, "png image is empty");
}

TEST(ImageDecoder, DeclaredSizesOverTheLimitsAreRefusedBeforeDecoding) {
  // Headers that would ask for gigabytes, with almost no data behind them.
  fixtures::Writer bmp;
  bmp.Text("BM").Le32(0).Le32(0).Le32(54);
  // 20000 x 20000 pixels of 32 bits would be 1.6 GB, while the file ends after its 54 header
  // bytes.
  bmp.Le32(40).Le32(20000).Le32(20000).Le16(1).Le16(32).Le32(0).Le32(0).Le32(0).Le32(0).Le32(0).Le32(0);
  // One row only, so the pixel count is tiny and it is the width that has to be refused.
  Bytes png = fixtures::Png(16385, 1, 8, 0, {0, 0});
  // Here each side is below the one refused above, and it is the product, 64 million pixels, that
  // is too much.
  Bytes budget_png = fixtures::Png(8000, 8000, 8, 0, {0, 0});
  Bytes tga = fixtures::Tga(2, 65535, 65535, 24, true, Bytes(3));
  Bytes wbmp = fixtures::Wbmp(16000, 16000, Bytes(8));
  // One frame over the allowed number, each a single pixel, so size cannot be the reason for the
  // refusal.
  std::vector<fixtures::GifFrameSpec> many(plat::kMaxImageFrames + 1, fixtures::GifFrame(0, 0, 1, 1, {0}));
  Bytes gif_frames = fixtures::Gif(1, 1, FourColours(), many);
  std::vector<fixtures::GifFrameSpec> two(2, fixtures::GifFrame(0, 0, 1, 1, {0}));
  // The frames are one pixel each, but every decoded frame is as large as the screen: 36 million
  // pixels, 72 million for the two.
  Bytes gif_budget = fixtures::Gif(6000, 6000, FourColours(), two);
  struct Case {
    const char* what;
    int format;
    Bytes bytes;
  } cases[] = {
      {"bmp", plat::kImageBmp, bmp.b},
      {"png side", plat::kImagePng, png},
      {"png pixels", plat::kImagePng, budget_png},
      {"tga", plat::kImageTga, tga},
      {"wbmp", plat::kImageWbmp, wbmp},
      {"gif frames", plat::kImageGif, gif_frames},
      {"gif pixels", plat::kImageGif, gif_budget},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.bytes, c.format);
    EXPECT_FALSE(d.ok) << c.what;
    // The wording belongs to the limit checks; an error about missing data would mean that the
    // size had been accepted first.
    EXPECT_NE(d.error.find("over the"), std::string::npos) << c.what << ": " << d.error;
  }
}

// Files that once broke a decoder; named <format>_<what>.
TEST(ImageDecoder, KnownBadFilesAreRefused) {
  struct Case {
    int format;
    const char* name;
  } files[] = {
      {plat::kImageGif, "gif_code_size_1"},
      {plat::kImageGif, "gif_lzw_overrun"},
      {plat::kImagePcx, "pcx_negative_line"},
      {plat::kImagePng, "png_truncated_after_ancillary"},  // the png loader looped on it forever
      {plat::kImageMng, "mng_repeat_without_picture"},     // repeated its waits two billion times
  };
  for (auto [format, name] : files) {
    auto bytes = plat::ReadWholeFile(std::string(QP_TEST_DATA) + "/image_crashers/" + name);
    // A missing sample has to fail here, since its empty bytes would otherwise be refused and look
    // like a pass.
    ASSERT_TRUE(bytes) << name;
    Decoded d = Decode(Bytes(bytes->begin(), bytes->end()), format);
    // Being decoded is accepted as well, as long as the buffer fits; the main point is that the
    // call returns at all.
    if (d.ok) {
      EXPECT_EQ(d.image.pixels.size(), d.image.FrameBytes() * size_t(d.image.frame_count)) << name;
    }
  }
}

TEST(ImageDecoder, CallsFromSeveralThreads) {
  // Shared by the threads and only read. Like failures it is captured by reference, so it has to
  // outlive them, which the joins below ensure.
  auto files = ValidFiles();
  std::vector<std::thread> threads;
  // One slot per thread, so counting needs no lock; the slots are read only after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round)
        for (const auto& [format, bytes] : files)
          if (!Decode(bytes, format).ok) ++failures[t];
      // Called on the decoding thread itself, after its last decode, since it acts on the calling
      // thread only.
      plat::EndImageDecodingOnThisThread();
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
