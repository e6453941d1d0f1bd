#pragma once
// Resampling of image rectangles and the pixel samplers of the blitter.
// Buffers returned here come from new[] (so FreeImageData can take them over)
// and are null when a size is not positive, the rectangle does not lie inside
// the buffer, or memory runs out.
#include <cstdint>

#include "engine/core/util/make_rect.h"

// A pixel buffer as the samplers see it.
struct BlitSource {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;   // pixels per row
  int32_t height = 0;  // rows
  int32_t bytes_per_pixel = 4;
};

// Nearest-pixel scaling of a 32-bit rectangle in 10-bit fixed point; a
// rectangle of the new size is copied as it is.
uint8_t* ResizeImage32(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t new_width, int32_t new_height);
// Bilinear scaling of a 32-bit rectangle in 16.16 fixed point; the edge of the
// rectangle is sampled by nearest pixel.
uint8_t* ResizeImage32Smooth(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x,
                             int32_t y, int32_t width, int32_t height, int32_t new_width, int32_t new_height);
// Palette pixels (1 byte, or index and alpha with IMAGE_ALPHA in
// `image_flags`) scaled by nearest pixel; the result has room for 2 bytes a
// pixel either way and rows of new_width pixels.
uint8_t* ResizeIndexed(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t new_width, int32_t new_height, uint32_t image_flags);

// The part `part` (in the new size's pixels, right and bottom excluded) of
// what the function above of the same name gives, in rows of the part's
// width: a pixel of a scaled picture depends on its place alone, so a part
// costs what it holds. Null as above, or when the part is empty or reaches
// past the new size.
uint8_t* ResizeImage32Part(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t new_width, int32_t new_height, const Rect& part);
uint8_t* ResizeImage32SmoothPart(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x,
                                 int32_t y, int32_t width, int32_t height, int32_t new_width, int32_t new_height,
                                 const Rect& part);
uint8_t* ResizeIndexedPart(const uint8_t* pixels, int32_t buffer_width, int32_t buffer_height, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t new_width, int32_t new_height,
                           uint32_t image_flags, const Rect& part);

// One axis of the resampling above: where column (or row) `at` of the new
// size comes from in a rectangle `from` pixels long, for each of the three.
struct ScaleAxis {
  ScaleAxis(int32_t from, int32_t to);
  // ResizeImage32: 10-bit steps, rounded, limited to the rectangle.
  int32_t Nearest(int32_t at) const;
  // ResizeImage32Smooth: the 16.16 coordinate from the rectangle's edge.
  int64_t Smooth(int32_t at) const { return at * step16; }
  // ResizeIndexed: 10-bit steps, truncated, limited to the rectangle.
  int32_t Indexed(int32_t at) const;

  int32_t from;
  int64_t step10, step16, step_indexed;
};

// ResizeImage32Smooth's pixel at (fx, fy), 16.16 from the corner (x, y) of a
// width x height rectangle of `source`.
uint32_t SmoothScaledPixel(const BlitSource& source, int32_t x, int32_t y, int32_t width, int32_t height, int64_t fx,
                           int64_t fy);

// Samplers at 16.16 coordinates of 32-bit sources. SampleNearest limits the
// point to the buffer and clears the alpha of a limited pixel; the caller of
// SampleBilinear keeps the 2 x 2 neighbourhood inside the buffer.
uint32_t SampleNearest(const BlitSource& source, int64_t fx, int64_t fy);
uint32_t SampleBilinear(const BlitSource& source, int64_t fx, int64_t fy);
// The pixel at (x, y) limited to the buffer, alpha cleared when limited.
uint32_t SampleClamped(const BlitSource& source, int32_t x, int32_t y);

// The bilinear mix of four pixels with 8-bit fractions, two channels at a time.
uint32_t MixBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t ax, uint32_t ay);
