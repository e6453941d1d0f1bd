/*
 * Puts image bytes through the painter and checks what comes out: bytes go to the resource module
 * under a file name, are asked for by bare name, decoded by kind, cached under a key with a
 * serial, and read back as pixels or palette indices. The PaintTest cases cover that route with
 * its cache, frame refresh and frame rate; they call LoadPainter first, since painter_ is null
 * until then. The DecodeTest cases skip names and cache and hand bytes straight to DecodeImage.
 * Nearly all input is built in memory by the fixtures, so expected values can be worked out by
 * hand.
 */
#include "engine/core/paint/paint_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "engine/core/resources/pps_picture.h"
#include "platform/files/files.h"
#include "tests/engine/core/paint_test_env.h"
#include "tests/platform/image_fixtures.h"

namespace {

using fixtures::Bytes;

// 3 x 2, as 0xAARRGGBB.
const std::vector<uint32_t> kCard = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};

// The encoder comes in as a function pointer so that one helper serves png, bmp and jpg. The
// surface is needed just for that call and is freed before the bytes are returned.
Bytes Saved(Bytes (*save)(SDL_Surface*), int w, int h, const std::vector<uint32_t>& argb) {
  SDL_Surface* s = fixtures::ArgbSurface(w, h, argb);
  Bytes b = save(s);
  SDL_FreeSurface(s);
  return b;
}

// Expects argb to hold w * h words. The image borrows the local vector's buffer until Encode
// returns, so it must not be passed to FreeImageData.
Bytes PpsOf(const std::vector<uint32_t>& argb, int w, int h, uint32_t flags = 0) {
  std::vector<uint8_t> pixels(argb.size() * 4);
  std::memcpy(pixels.data(), argb.data(), pixels.size());  // little-endian words are B, G, R, A
  ImageData image;
  image.width = uint16_t(w);
  image.height = uint16_t(h);
  image.frame_count = 1;
  image.flags = flags;
  image.pixels = pixels.data();
  // With the block flag the size is one byte per pixel, otherwise four: the 3 x 2 card gives 24,
  // the 2 x 1 block gives 2.
  image.byte_size = uint32_t(flags & IMAGE_PPS_BLOCK ? w * h : pixels.size());
  return PpsPicture::Encode(image, nullptr, PPS_MODE_SMALLER);
}

// Reads frame 0 of a four-byte-per-pixel image; palette images go through Indices instead. At
// width 3, pixel (1, 1) starts at byte (1 * 3 + 1) * 4 = 16. The memcpy avoids an unaligned read
// through a cast pointer.
uint32_t PixelOf(const ImageData& image, int x, int y) {
  uint32_t v;
  std::memcpy(&v, image.pixels + (size_t(y) * image.width + x) * 4, 4);
  return v;
}

// Goes row by row from the top, the order kCard is written in, so the two compare directly.
std::vector<uint32_t> PixelsOf(const ImageData& image) {
  std::vector<uint32_t> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out.push_back(PixelOf(image, x, y));
  return out;
}

// The iterator constructor converts int to byte, which a braced byte list would refuse for
// non-constant ints. Values must lie in 0 to 255.
Bytes Colours(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }
// R, G, B triples: index 0 is red, 1 green, 2 blue, 3 white.
Bytes FourColours() { return Colours({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}); }

TEST_F(PaintTest, OneNameFindsThePngBmpOrPpsOfTheCard) {
  LoadPainter();
  const struct {
    const char* file;
    Bytes bytes;
  } files[] = {{"card.png", Saved(fixtures::SavePng, 3, 2, kCard)},
               {"card.bmp", Saved(fixtures::SaveBmp, 3, 2, kCard)},
               {"card.pps", PpsOf(kCard, 3, 2)}};
  // The first image decoded after LoadPainter gets serial 2, and every decode spends one, so the
  // three files get 2, 3 and 4.
  uint32_t serial = 2;
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    Register(f.file, f.bytes);
    ImageDesc d;
    painter_->GetImage(&d, "card", 0);
    ASSERT_NE(d.image, nullptr);
    EXPECT_EQ(d.serial, serial);
    EXPECT_EQ(d.image->serial, serial);
    EXPECT_EQ(painter_->GetLastSerial(), serial);
    // The key is made from the name plus ".imge" whatever the file's extension, which is why the
    // three files answer to one name.
    EXPECT_EQ(d.key, MakeNameHashKey("card.imge"));
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.matte_color, kNoColor);
    EXPECT_EQ(d.image->frames_per_row, 1);
    EXPECT_EQ(PixelsOf(*d.image), kCard);
    // Without this the next round would be served the cached picture of the previous file, and its
    // serial would not move on.
    painter_->FreeImageByName("card");
    EXPECT_EQ(painter_->CachedCount(), 0u);
    ++serial;
  }
}

TEST_F(PaintTest, SecondRequestIsServedFromTheCache) {
  LoadPainter();
  Register("card.png", Saved(fixtures::SavePng, 3, 2, kCard));
  ImageDesc first, second;
  painter_->GetImage(&first, "card", 0);
  ASSERT_NE(first.image, nullptr);
  // With the resource gone a second decode is impossible, so a picture in `second` can come from
  // nowhere but the cache.
  resources_->FreeResource(MakeNameHashKey("card.imge"));  // ResourceModule no longer has it
  painter_->GetImage(&second, "card", 0);
  EXPECT_EQ(second.image, first.image);
  EXPECT_EQ(second.serial, first.serial);
  EXPECT_EQ(painter_->GetImageData("card.imge"), first.image);
  // Still the serial of the first decode: a cache hit spends none.
  EXPECT_EQ(painter_->GetLastSerial(), 2u);
}

TEST_F(PaintTest, NamesWithoutUsableBytesGiveZerosAndAreTriedAgain) {
  LoadPainter();
  ImageDesc d;
  // A leftover value shows that a failed request clears the description instead of leaving it as
  // it was.
  d.width = 99;
  painter_->GetImage(&d, "absent", 0);
  EXPECT_EQ(d.image, nullptr);
  EXPECT_EQ(d.width, 0);
  EXPECT_EQ(d.key, NameHashKey{});

  // Seven bytes of text without a png signature: the name is found, but decoding fails, leaves
  // nothing in the cache and logs the kind.
  Register("broken.png", Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'});
  painter_->GetImage(&d, "broken", 0);
  EXPECT_EQ(d.image, nullptr);
  EXPECT_EQ(painter_->CachedCount(), 0u);
  ASSERT_FALSE(GameLog().empty());
  EXPECT_NE(GameLog().back().find("DecodeImage---->"), std::string::npos) << GameLog().back();
  EXPECT_NE(GameLog().back().find("png"), std::string::npos) << GameLog().back();

  // The same name with good bytes now decodes: nothing was remembered.
  Register("broken.png", Saved(fixtures::SavePng, 3, 2, kCard));
  painter_->GetImage(&d, "broken", 0);
  EXPECT_NE(d.image, nullptr);
}

TEST_F(PaintTest, FileBytesAreDroppedAfterDecodingAndReadAgain) {
  LoadPainter();
  // "face" is backed by a file on disk, "mem" by registered bytes alone. The lambda turns the byte
  // vector into the string that WriteWholeFile takes.
  ASSERT_TRUE(plat::WriteWholeFile(dir_.File("face.png"), [] {
    Bytes b = Saved(fixtures::SavePng, 3, 2, kCard);
    return std::string(b.begin(), b.end());
  }()));
  resources_->LoadFile(dir_.File("face.png"));
  Register("mem.png", Saved(fixtures::SavePng, 3, 2, kCard));
  for (const char* name : {"face", "mem"}) {
    SCOPED_TRACE(name);
    ImageDesc d;
    painter_->GetImage(&d, name, 0);
    ASSERT_NE(d.image, nullptr);
    // Emptying the cache forces a second decode. For "mem" there is no file to go back to, so this
    // passes only if its registered bytes outlive the first decode.
    painter_->FreeImageByName(name);
    painter_->GetImage(&d, name, 0);
    ASSERT_NE(d.image, nullptr);
    EXPECT_EQ(PixelsOf(*d.image), kCard);
  }
  ResourceRecord* file = resources_->GetRecord(MakeNameHashKey("face.imge"));
  ASSERT_NE(file, nullptr);  // read again on demand
  EXPECT_TRUE(file->loaded);
}

TEST_F(PaintTest, FrameNumbersAreSignedRemainders) {
  LoadPainter();
  std::vector<fixtures::GifFrameSpec> frames = {fixtures::GifFrame(0, 0, 1, 1, {0}),
                                                fixtures::GifFrame(0, 0, 1, 1, {1}),
                                                fixtures::GifFrame(0, 0, 1, 1, {2})};
  Register("anim.gif", fixtures::Gif(1, 1, FourColours(), frames));
  // The stored frame is asked % 3 with C++ sign rules, where the result follows the dividend: 4
  // gives 1, -1 gives -1, and -4 gives -1, not 2. Code that reads d.frame must therefore expect
  // negative values.
  for (auto [asked, stored] : {std::pair{0, 0}, {2, 2}, {4, 1}, {-1, -1}, {-4, -1}}) {
    ImageDesc d;
    painter_->GetImage(&d, "anim", asked);
    EXPECT_EQ(d.frame, stored) << asked;
  }
}

TEST_F(PaintTest, AddingUnderACachedKeyKeepsTheCachedImage) {
  LoadPainter();
  Register("card.png", Saved(fixtures::SavePng, 3, 2, kCard));
  ImageDesc d;
  painter_->GetImage(&d, "card", 0);
  ImageData extra;
  extra.width = 1;
  extra.height = 1;
  extra.frame_count = 1;
  // Allocated with new[] because AddImage takes over the buffer, even when it refuses the image.
  // The record itself stays on the stack.
  extra.pixels = new uint8_t[4]{1, 2, 3, 4};
  extra.byte_size = 4;
  EXPECT_FALSE(painter_->AddImage(MakeNameHashKey("card.imge"), &extra));
  EXPECT_EQ(extra.pixels, nullptr);  // freed, not leaked (LSan)
  EXPECT_EQ(painter_->FindCached(MakeNameHashKey("card.imge")), d.image);
  // The card took serial 2 and the refused image 3.
  EXPECT_EQ(painter_->GetLastSerial(), 3u);  // a serial is spent all the same

  // No resource is called "copy", so the GetImage below can find it in the cache only.
  painter_->AddImageCopy("copy", d);
  ImageDesc copy;
  painter_->GetImage(&copy, "copy", 0);
  ASSERT_NE(copy.image, nullptr);
  // A different buffer with equal pixels means a deep copy: freeing one image leaves the other
  // intact.
  EXPECT_NE(copy.image->pixels, d.image->pixels);
  EXPECT_EQ(PixelsOf(*copy.image), kCard);
  painter_->AddImageCopy("copy", d);  // again: the new copy is freed
  // The card and one copy; the second AddImageCopy did not add an entry.
  EXPECT_EQ(painter_->CachedCount(), 2u);

  // 1035 frees a record outside the cache, buffers and all.
  auto* loose = new ImageData;
  // The record needs buffers of its own, because the message below releases them. Sharing those of
  // d.image would pull them from under the cache.
  CopyImageData(d.image, loose, true);
  // The record travels as an integer in the first parameter. The receiver deletes it, so it must
  // come from new and must not be touched afterwards.
  core_.SendModuleMessage(kPaintModuleId, module_msg::kFreeImage, reinterpret_cast<uintptr_t>(loose), 0);
}

TEST_F(PaintTest, PpsWithTheBlockIsRefusedAndFreed) {
  LoadPainter();
  // The encoder accepts the block flag, so the refusals below come from the decoding side.
  Bytes block = PpsOf({0x01020304, 0x05060708}, 2, 1, IMAGE_PPS_BLOCK);
  ASSERT_FALSE(block.empty());
  ImageData out;
  // A refusal returns 0 and leaves both pointers null, so the caller has nothing to free.
  EXPECT_EQ(painter_->DecodePps(block.data(), block.size(), &out), 0u);
  EXPECT_EQ(out.pixels, nullptr);
  EXPECT_EQ(out.palette, nullptr);
  EXPECT_EQ(painter_->DecodePps(nullptr, 0, &out), 0u);
  Register("blocked.pps", block);
  ImageDesc d;
  painter_->GetImage(&d, "blocked", 0);
  EXPECT_EQ(d.image, nullptr);
}

TEST_F(PaintTest, StaleFramesAreRefreshedAtMostOncePerSecond) {
  LoadPainter();
  Register("card.png", Saved(fixtures::SavePng, 3, 2, kCard));
  ImageDesc d;
  painter_->GetImage(&d, "card", 0);
  ImageFrame frame;
  frame.SetDesc(d);
  EXPECT_TRUE(frame.IsCurrent());

  // Sets the painter's clock, which RefreshFrame stores in refresh_time and measures the second
  // from.
  TickPainter(5000);
  painter_->FreeImageByName("card");
  EXPECT_FALSE(frame.IsCurrent());
  EXPECT_TRUE(painter_->RefreshFrame(&frame));  // decoded again
  EXPECT_EQ(painter_->GetLastSerial(), 3u);
  EXPECT_EQ(frame.GetImage(), painter_->FindCached(d.key));
  EXPECT_FALSE(frame.IsCurrent());  // the serial stays the old one
  EXPECT_EQ(frame.refresh_time, 5000u);

  painter_->FreeImageByName("card");
  // 5990 is 990 ms after the refresh at 5000, so the request is turned down; 6001 is 1001 ms after
  // it and goes through, spending serial 4.
  TickPainter(5990);
  EXPECT_FALSE(painter_->RefreshFrame(&frame));
  EXPECT_EQ(painter_->GetLastSerial(), 3u);  // not tried within the second
  TickPainter(6001);
  EXPECT_TRUE(painter_->RefreshFrame(&frame));
  EXPECT_EQ(painter_->GetLastSerial(), 4u);

  // Cached meanwhile: the frame is pointed at it, without a decode.
  TickPainter(7000);
  // False means that nothing was decoded, not that the frame is unusable: its image is the cached
  // one.
  EXPECT_FALSE(painter_->RefreshFrame(&frame));
  EXPECT_EQ(frame.GetImage(), painter_->FindCached(d.key));
  EXPECT_EQ(painter_->GetLastSerial(), 4u);

  // Serials 0 and 1 lie below the first decoded one, 2. Frames carrying them are left alone, and
  // refresh_time stays 0 to show it.
  for (uint32_t serial : {0u, 1u}) {
    ImageDesc other = d;
    other.serial = serial;
    ImageFrame f;
    f.SetDesc(other);
    TickPainter(9000 + serial * 2000);
    EXPECT_FALSE(painter_->RefreshFrame(&f)) << serial;
    EXPECT_EQ(f.refresh_time, 0u);
  }
}

TEST_F(PaintTest, FrameRateIsARunningAverage) {
  LoadPainter();
  EXPECT_EQ(painter_->GetFPS(), 0.0);
  // Ten ticks 20 ms apart are ten samples of 1000 / 20 = 50.
  for (uint32_t t = 20; t <= 200; t += 20) TickPainter(t);
  EXPECT_DOUBLE_EQ(painter_->GetFPS(), 50.0);
  // No time has passed since the last tick, so 1000 / elapsed has no value; the sample counts as
  // 999.99 and the average becomes 1499.99 / 11, about 136.4.
  painter_->Run();  // the same millisecond
  EXPECT_DOUBLE_EQ(painter_->GetFPS(), (500.0 + 999.99) / 11);
  // 2000 ticks of 25 ms, each worth 40. A mean over all 2011 samples would still be about 40.53,
  // so the tolerance of 0.01 requires that old samples lose their weight.
  for (uint32_t t = 225; t < 225 + 25 * 2000; t += 25) TickPainter(t);
  EXPECT_NEAR(painter_->GetFPS(), 40.0, 0.01);
}

// --- decoding -------------------------------------------------------------

class DecodeTest : public PaintTest {
 protected:
  // The base set-up loads the resource module into the core and has to come before the painter.
  void SetUp() override {
    PaintTest::SetUp();
    LoadPainter();
  }
  // The decoded records own their buffers but do not free them on destruction, so they are
  // released here, failed ones included.
  void TearDown() override {
    for (ImageData& d : made_) FreeImageData(&d);
    PaintTest::TearDown();
  }
  // Returns a reference into made_, valid until TearDown. `expected` is DecodeImage's return
  // value, 1 for success and 0 for failure. The check is an EXPECT because gtest's ASSERT cannot
  // be used in a function that returns a value.
  const ImageData& Decode(const Bytes& bytes, const char* extension, int expected = 1) {
    made_.emplace_back();
    EXPECT_EQ(painter_->DecodeImage(bytes.data(), bytes.size(), ResourceKindCode(extension), &made_.back()),
              expected)
        << extension;
    return made_.back();
  }
  // A deque keeps references to its elements valid when it grows at the end. Tests hold several
  // results at once, which a vector would break on reallocation.
  std::deque<ImageData> made_;
};

// Takes the first byte of each pixel; with IMAGE_ALPHA a pixel is two bytes wide, so the step
// doubles. Frames lie one after another: frame 2 of a 2 x 1 image starts at pixel 2 * 2 * 1 = 4.
std::vector<int> Indices(const ImageData& image, int frame) {
  std::vector<int> out;
  const int bpp = image.flags & IMAGE_ALPHA ? 2 : 1;
  for (int i = 0; i < image.width * image.height; ++i)
    out.push_back(image.pixels[(size_t(frame) * image.width * image.height + i) * bpp]);
  return out;
}

TEST_F(DecodeTest, GifFramesDelaysAndTransparentIndex) {
  std::vector<fixtures::GifFrameSpec> frames = {fixtures::GifFrame(0, 0, 2, 1, {0, 3}, 0, 3),
                                                fixtures::GifFrame(0, 0, 2, 1, {1, 2}, 5, 3),
                                                fixtures::GifFrame(0, 0, 2, 1, {2, 1}, 12, 3)};
  const ImageData& im = Decode(fixtures::Gif(2, 1, FourColours(), frames), ".gif");
  EXPECT_EQ(im.frame_count, 3);
  EXPECT_EQ(im.flags, uint32_t(IMAGE_PALETTE | IMAGE_TRANSPARENT | IMAGE_DELAYS));
  ASSERT_NE(im.delays, nullptr);
  // Gif delays are in hundredths of a second and are stored in milliseconds: 5 gives 50 and 12
  // gives 120. A delay of 0 is replaced by 40.
  EXPECT_EQ(std::vector<uint32_t>(im.delays, im.delays + 3), (std::vector<uint32_t>{40, 50, 120}));
  EXPECT_EQ(im.color_key, 3u);
  EXPECT_EQ(im.palette_count, 4);
  EXPECT_EQ(Bytes(im.palette, im.palette + 12), FourColours());
  // Three frames of 2 x 1 pixels at one byte per index.
  EXPECT_EQ(im.byte_size, 6u);
  EXPECT_EQ(Indices(im, 0), (std::vector<int>{0, 3}));
  EXPECT_EQ(Indices(im, 2), (std::vector<int>{2, 1}));

  // The key index named but carried by no pixel: not transparent.
  std::vector<fixtures::GifFrameSpec> one = {fixtures::GifFrame(0, 0, 2, 1, {0, 1}, 7, 3)};
  const ImageData& plain = Decode(fixtures::Gif(2, 1, FourColours(), one), ".gif");
  // With a single frame the delay of 7 is dropped: no flag and no array.
  EXPECT_EQ(plain.frame_count, 1);
  EXPECT_EQ(plain.flags, uint32_t(IMAGE_PALETTE));
  EXPECT_EQ(plain.delays, nullptr);
}

TEST_F(DecodeTest, TrueColourKeysBecomeAlphaOrAreDropped) {
  // RGB png with a tRNS colour (5, 4, 6 in the file's R, G, B order below).
  const ImageData& keyed = Decode(fixtures::Png(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}, {}, {0, 4, 0, 5, 0, 6}), ".png");
  EXPECT_EQ(keyed.flags, uint32_t(IMAGE_TRANSPARENT));
  // The key has red in its low byte, the reverse of the pixel words: 4, 5, 6 is 0x060504 here but
  // 0x040506 in a pixel. The matching pixel also gets alpha 0.
  EXPECT_EQ(keyed.color_key, 0x060504u);
  EXPECT_EQ(PixelOf(keyed, 0, 0), 0xFF010203u);
  EXPECT_EQ(PixelOf(keyed, 1, 0), 0x00040506u);

  // No pixel is (9, 9, 9), so the key is dropped and both pixels stay opaque.
  const ImageData& unused = Decode(fixtures::Png(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}, {}, {0, 9, 0, 9, 0, 9}), ".png");
  EXPECT_EQ(unused.flags, 0u);
  EXPECT_EQ(PixelOf(unused, 1, 0), 0xFF040506u);

  const ImageData& alpha = Decode(Saved(fixtures::SavePng, 2, 1, {0x80112233, 0x00445566}), ".png");
  EXPECT_EQ(alpha.flags, uint32_t(IMAGE_ALPHA));
  EXPECT_EQ(PixelOf(alpha, 0, 0), 0x80112233u);
  // Just the alpha is checked; the colour under a fully transparent pixel is left open.
  EXPECT_EQ(PixelOf(alpha, 1, 0) >> 24, 0u);
  EXPECT_EQ(alpha.palette, nullptr);
}

TEST_F(DecodeTest, PaletteImagesKeepIndicesPaletteAndKey) {
  std::vector<SDL_Color> colours = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}};
  SDL_Surface* s = fixtures::PaletteSurface(3, 1, colours, {2, 0, 1});
  Bytes bmp = fixtures::SaveBmp(s);
  SDL_FreeSurface(s);
  const ImageData& im = Decode(bmp, ".bmp");
  EXPECT_EQ(im.flags, uint32_t(IMAGE_PALETTE));
  EXPECT_EQ(im.color_key, kNoColorKeyIndex);
  EXPECT_EQ(Indices(im, 0), (std::vector<int>{2, 0, 1}));
  // At least three, because a bmp colour table may be stored longer than the colours in use.
  ASSERT_GE(im.palette_count, 3);
  EXPECT_EQ(Bytes(im.palette, im.palette + 9), Colours({10, 20, 30, 40, 50, 60, 70, 80, 90}));

  // A png palette whose entry 1 is fully transparent: a key index, counted.
  const ImageData& keyed = Decode(fixtures::Png(2, 1, 8, 3, {0, 1, 0}, Colours({1, 2, 3, 4, 5, 6}), {255, 0}), ".png");
  EXPECT_EQ(keyed.flags, uint32_t(IMAGE_PALETTE | IMAGE_TRANSPARENT));
  EXPECT_EQ(keyed.color_key, 1u);
  EXPECT_EQ(Indices(keyed, 0), (std::vector<int>{1, 0}));
}

TEST_F(DecodeTest, TgaByItsTypeAndTheOtherFormats) {
  // Tga stores blue first, so the bytes 1, 2, 3 become 0xFF030201.
  const ImageData& tga = Decode(fixtures::Tga(2, 2, 2, 24, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), ".tga");
  EXPECT_EQ(tga.flags, 0u);
  EXPECT_EQ(PixelOf(tga, 0, 1), 0xFF030201u);  // the first stored row is the bottom one
  EXPECT_EQ(PixelOf(tga, 1, 0), 0xFF0C0B0Au);
  const ImageData& mapped = Decode(fixtures::TgaMapped(3, 1, {1, 2, 3, 4, 5, 6}, {1, 0, 1}), ".tga");
  EXPECT_EQ(mapped.flags, uint32_t(IMAGE_PALETTE));
  EXPECT_EQ(Indices(mapped, 0), (std::vector<int>{1, 0, 1}));

  // Of the two pictures in the icon the first is taken, the 2 x 2 one, although the second is
  // larger.
  const ImageData& ico = Decode(
      fixtures::Ico({{2, fixtures::IconDib32(2, {0x80112233, 0xFF445566, 0x00778899, 0xFFAABBCC})},
                     {3, Saved(fixtures::SavePng, 3, 3, std::vector<uint32_t>(9, 0xFF0000FF))}}),
      ".ico");
  EXPECT_EQ(ico.frame_count, 1);
  EXPECT_EQ(ico.width, 2);
  EXPECT_EQ(ico.flags, uint32_t(IMAGE_ALPHA));
  EXPECT_EQ(PixelOf(ico, 0, 0), 0x80112233u);

  const ImageData& jpg = Decode(Saved(fixtures::SaveJpg, 8, 8, std::vector<uint32_t>(64, 0xFF808080)), ".jpeg");
  EXPECT_EQ(jpg.flags, 0u);
  EXPECT_EQ(jpg.width, 8);
  // Jpeg is lossy, so the grey may be off by up to 4.
  EXPECT_NEAR(int(PixelOf(jpg, 3, 3) & 0xFF), 0x80, 4);
  EXPECT_EQ(PixelOf(jpg, 3, 3) >> 24, 0xFFu);

  const ImageData& tif = Decode(fixtures::Tif(2, 1, {1, 2, 3, 4, 5, 6}), ".tif");
  EXPECT_EQ(tif.flags, 0u);
  EXPECT_EQ(PixelOf(tif, 1, 0), 0xFF040506u);
  const ImageData& pcx = Decode(fixtures::Pcx(3, 1, {0, 1, 2}, Colours({9, 9, 9, 1, 2, 3, 4, 5, 6})), ".pcx");
  EXPECT_EQ(pcx.flags, uint32_t(IMAGE_PALETTE));
  EXPECT_EQ(Indices(pcx, 0), (std::vector<int>{0, 1, 2}));
  // One bit per pixel from the high end: 0xA0 is 10100000, and a width of 3 uses the bits 1, 0, 1.
  const ImageData& wbmp = Decode(fixtures::Wbmp(3, 1, {0xA0}), ".wbmp");
  EXPECT_EQ(wbmp.flags, uint32_t(IMAGE_PALETTE));
  EXPECT_EQ(wbmp.palette_count, 2);
  EXPECT_EQ(Indices(wbmp, 0), (std::vector<int>{1, 0, 1}));
}

// Files written by GraphicsMagick and Inkscape (see the platform's decoder tests).
TEST_F(DecodeTest, MngFramesKeepTheirDelaysAndAMetafileIsDrawn) {
  auto file = [](const char* name) {
    auto bytes = plat::ReadWholeFile(std::string(QP_TEST_DATA) + "/images/" + name);
    // An unreadable file becomes empty Bytes, which avoids dereferencing a missing result.
    return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes();
  };
  const ImageData& mng = Decode(file("three_frames.mng"), ".mng");
  EXPECT_EQ(mng.frame_count, 3);
  ASSERT_NE(mng.delays, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(mng.delays, mng.delays + 3), (std::vector<uint32_t>{50, 120, 300}));
  const ImageData& wmf = Decode(file("two_rects.wmf"), ".wmf");
  EXPECT_EQ(wmf.frame_count, 1);
  EXPECT_EQ(wmf.width, 40);
  EXPECT_EQ(wmf.height, 30);
  EXPECT_EQ(wmf.delays, nullptr);
}

TEST_F(DecodeTest, KindsWithoutDecoderAndBadBytes) {
  const Bytes some(64, 1);
  for (const char* ext : {".wmf", ".mng", ".txt", ".png", ".gif"}) {
    const ImageData& im = Decode(some, ext, 0);
    EXPECT_EQ(im.pixels, nullptr) << ext;
  }
  std::vector<std::string> log = GameLog();
  // Four entries for five kinds: ".txt" is the silent one. Entries follow the loop's order, so wmf
  // comes first and mng second.
  ASSERT_EQ(log.size(), 4u);  // the kind without decoder logs nothing
  EXPECT_NE(log[0].find("wmf"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("mng"), std::string::npos) << log[1];
}

}  // namespace
