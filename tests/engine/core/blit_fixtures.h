#pragma once
// Small images and targets for the blitter tests.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/resources/image_data.h"
#include "engine/core/blit/soft_blitter.h"

inline uint32_t Bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// Owns an ImageData and frees it with the record's own rules.
struct TestImage {
  TestImage() = default;
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;
  ~TestImage() { FreeImageData(&image); }
  ImageData image;
};

// A 32-bit image of w x (h * frames) with pixel(x, y) for each row y of the buffer.
inline void Make32(TestImage* t, int w, int h, uint32_t flags, const std::function<uint32_t(int, int)>& pixel,
                   int frames = 1) {
  ImageData& im = t->image;
  im.width = uint16_t(w);
  im.height = uint16_t(h);
  im.frame_count = uint16_t(frames);
  im.frames_per_row = 1;
  im.flags = flags;
  im.color_key = kNoColor;
  im.byte_size = uint32_t(w * h * frames * 4);
  im.pixels = new uint8_t[im.byte_size];
  for (int y = 0; y < h * frames; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = pixel(x, y);
      std::memcpy(im.pixels + (y * w + x) * 4, &p, 4);
    }
}

// A palette image of w x h; entries i give R = 10 i, G = 20 i, B = 30 i
// (wrapping); index(x, y) and, with alpha, alpha(x, y) fill the pixels.
inline void MakeIndexed(TestImage* t, int w, int h, bool with_alpha, uint32_t key,
                        const std::function<uint8_t(int, int)>& index,
                        const std::function<uint8_t(int, int)>& alpha = nullptr, int palette_count = 16) {
  ImageData& im = t->image;
  im.width = uint16_t(w);
  im.height = uint16_t(h);
  im.frame_count = 1;
  im.frames_per_row = 1;
  im.flags = IMAGE_PALETTE | IMAGE_TRANSPARENT | (with_alpha ? uint32_t(IMAGE_ALPHA) : 0u);
  im.color_key = key;
  im.palette_count = uint16_t(palette_count);
  im.palette = new uint8_t[palette_count * 3];
  for (int i = 0; i < palette_count; ++i) {
    im.palette[i * 3] = uint8_t(10 * i);
    im.palette[i * 3 + 1] = uint8_t(20 * i);
    im.palette[i * 3 + 2] = uint8_t(30 * i);
  }
  int bpp = with_alpha ? 2 : 1;
  im.byte_size = uint32_t(w * h * bpp);
  im.pixels = new uint8_t[im.byte_size];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      im.pixels[(y * w + x) * bpp] = index(x, y);
      if (with_alpha) im.pixels[(y * w + x) * bpp + 1] = alpha(x, y);
    }
}

// The colour of palette entry i as a pixel.
inline uint32_t PaletteColour(int i, uint32_t a = 255) {
  return Bgra(uint8_t(30 * i), uint8_t(20 * i), uint8_t(10 * i), a);
}

// A one-frame 32-bit picture over pixels of its own (pixel(x, y), B, G, R,
// A), with the frame by which a draw record shows it.
struct FramedPicture {
  FramedPicture(int w, int h, uint32_t flags, uint32_t serial, const std::function<uint32_t(int, int)>& pixel)
      : pixels(size_t(w) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = pixel(x, y);
    data.width = uint16_t(w);
    data.height = uint16_t(h);
    data.frame_count = 1;
    data.frames_per_row = 1;
    data.flags = flags;
    data.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    data.byte_size = uint32_t(pixels.size() * 4);
    data.serial = serial;
    ImageDesc d;
    d.serial = serial;
    d.image = &data;
    d.width = w;
    d.height = h;
    d.matte_color = kNoColor;
    frame.SetDesc(d);
  }
  FramedPicture(const FramedPicture&) = delete;
  FramedPicture& operator=(const FramedPicture&) = delete;
  std::vector<uint32_t> pixels;
  ImageData data;
  ImageFrame frame;
};

struct TestTarget {
  TestTarget(int w, int h, uint32_t fill = 0) : pixels(size_t(w) * h, fill) {
    target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    target.width = w;
    target.height = h;
  }
  uint32_t& At(int x, int y) { return pixels[size_t(y) * target.width + x]; }
  std::vector<uint32_t> pixels;
  BlitTarget target;
};

inline BlitPlacement Place(int cx, int cy, int w, int h, double angle = 0, uint32_t flags = 0) {
  BlitPlacement p;
  p.angle = angle;
  p.centre_x = p.object_x = cx;
  p.centre_y = p.object_y = cy;
  p.width = w;
  p.height = h;
  p.flags = flags;
  return p;
}

// A placement whose unturned rectangle starts at (0, 0).
inline BlitPlacement Corner(int w, int h, double angle = 0, uint32_t flags = 0) {
  return Place((w + 1) / 2, (h + 1) / 2, w, h, angle, flags);
}

// Draws the whole first frame of an image at its own size.
inline void BlitWhole(TestTarget* t, BlitPlacement p, const ImageData& im, double alpha = 1.0,
                      uint32_t matte = kNoColor) {
  SoftBlitter::Blit(t->target, &p, im, 0, 0, im.width, im.height, alpha, matte);
}
