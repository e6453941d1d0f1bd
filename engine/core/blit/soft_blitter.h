#pragma once
// Draws one image, or a rectangle of one frame of it, into a 32-bit surface
// (bytes B, G, R, A): placed by its centre, scaled to a size, turned by an
// angle, faded by an alpha, optionally against a matte colour, clipped.
// Everything is integer arithmetic on 8-bit channels; coordinates use 10-bit
// and 16.16 fixed point. Nothing is ever written outside the target, nor read
// outside the image's pixel buffer (its byte size bounds what is read).
#include <cstdint>

#include "engine/core/resources/image_data.h"
#include "engine/core/util/make_rect.h"

// The drawn object's flag word, as far as the blitter reads it.
enum BlitFlags : uint32_t {
  BLIT_CLIP = 2,            // clip to the placement's clip rectangle
  BLIT_ONTO_OPAQUE = 8,     // alpha images, unrotated: paint only onto opaque pixels
  BLIT_SMOOTH_ROTATE = 32,  // turned images: 16.16 bilinear rotation
  BLIT_INVERT = 0x800,      // transparent images: invert what lies under them
  BLIT_SMOOTH_SCALE = 0x4000,  // 32-bit images: bilinear scaling
};

struct BlitTarget {
  uint8_t* pixels = nullptr;  // width x height pixels of 4 bytes, rows back to back
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes_per_pixel = 4;  // carried for the painter, not read
  uint32_t key_color = kNoColor;
  // Every pixel's alpha is above 0 and stays so: the alpha rule never meets
  // an empty one there. Only a caller that keeps track sets it.
  bool filled = false;
};

struct BlitPlacement {
  double angle = 0;  // degrees; positive turns counter-clockwise on screen
  int32_t centre_x = 0;
  int32_t centre_y = 0;
  int32_t reserved4 = 0;
  int32_t object_x = 0;  // where the object's clip rectangle is anchored
  int32_t object_y = 0;
  int32_t reserved7 = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t radius = 0;  // of the rotation square; computed when below 1
  uint32_t flags = 0;  // BlitFlags
  Rect clip;           // with BLIT_CLIP, in the object's coordinates
};
static_assert(sizeof(BlitPlacement) == 64, "sixteen words");

// What every drawing routine is handed: the target, where the picture's
// top-left lands (the rotation square's for rotated routines), the clip
// rectangle (right and bottom excluded) and the source rectangle.
struct BlitArgs {
  uint8_t* target = nullptr;
  int32_t target_width = 0;
  int32_t target_height = 0;
  int32_t x0 = 0;
  int32_t y0 = 0;
  Rect clip;
  const uint8_t* source = nullptr;
  int32_t row_length = 0;     // source pixels per row
  int32_t buffer_height = 0;  // source rows
  int32_t bytes_per_pixel = 4;  // 4; palette sources 1 (index) or 2 (index, alpha)
  int32_t source_x = 0;
  int32_t source_y = 0;
  int32_t source_width = 0;
  int32_t source_height = 0;
  // When set, the routines that map through the rotation square see the
  // source rectangle scaled to this size (smoothly with smooth_scale),
  // sampled where they read it rather than scaled whole first.
  int32_t scaled_width = 0;
  int32_t scaled_height = 0;
  bool smooth_scale = false;
  double angle = 0;
  double alpha = 1.0;
  uint32_t matte = kNoColor;  // 0xTTBBGGRR
  bool alpha_runs = true;     // which alpha or keyed blend row loop suits the source (AlphaSummary::runs)
  bool target_filled = false;  // BlitTarget::filled
  // Palette sources only.
  uint32_t color_key = kNoColorKeyIndex;
  const uint8_t* palette = nullptr;  // R, G, B per entry
  int32_t palette_count = 0;
};

class SoftBlitter {
 public:
  // Clips and scales the source, picks the routine and draws; a scaled
  // source costs what lands on the target, whatever its placed size. The placement's
  // radius is filled in when it was below 1. With `within`, only the pixels
  // inside those `within_count` rectangles of the target are drawn, each
  // once: they must not overlap. A pixel comes out the same whether or not
  // it was drawn clipped.
  static void Blit(const BlitTarget& target, BlitPlacement* placement, const ImageData& image, int32_t source_x,
                   int32_t source_y, int32_t source_width, int32_t source_height, double alpha,
                   uint32_t matte_color, const Rect* within = nullptr, size_t within_count = 0);

  // 32-bit sources.
  static void BlitOpaqueCopy32(const BlitArgs& a);
  static void BlitKeyed32(const BlitArgs& a);
  static void BlitRotatedKeyed32(const BlitArgs& a);
  static void BlitAlpha32(const BlitArgs& a);
  static void BlitAlphaOntoOpaque32(const BlitArgs& a);
  static void BlitRotatedAlpha32(const BlitArgs& a);
  static void BlitSmoothRotated32(const BlitArgs& a);
  static void BlitInvert32(const BlitArgs& a);
  // Palette sources.
  static void BlitKeyedIndexed(const BlitArgs& a);
  static void BlitRotatedKeyedIndexed(const BlitArgs& a);
  static void BlitSmoothRotatedKeyedIndexed(const BlitArgs& a);
  static void BlitAlphaIndexed(const BlitArgs& a);
  static void BlitAlphaOntoOpaqueIndexed(const BlitArgs& a);
  static void BlitRotatedAlphaIndexed(const BlitArgs& a);
  static void BlitSmoothRotatedAlphaIndexed(const BlitArgs& a);
  static void BlitInvertIndexed(const BlitArgs& a);
};

// Where the placement draws: the rotation square (centre +- radius) when the
// angle is not 0, storing a computed radius back; else the placement's own
// rectangle around its centre.
Rect BlitDestRect(BlitPlacement* placement);
// The object's clip rectangle brought onto the target and cut to it.
Rect BlitObjectClip(const BlitTarget& target, const BlitPlacement& placement);
// Half the diagonal, truncated; 0 unless both sides are positive.
int32_t BlitRadius(double width, double height);
// Win32 rules: the overlap, or all zeros when there is none.
Rect IntersectRects(const Rect& a, const Rect& b);
