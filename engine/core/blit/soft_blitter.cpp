#include "engine/core/blit/soft_blitter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/blit/alpha_summary.h"
#include "engine/core/blit/blit_sampling.h"
#include "engine/core/util/engine_log.h"

namespace {

// The radius of the rotation square, computed and kept when not given.
int32_t PlacementRadius(BlitPlacement* p) {
  if (p->radius < 1) p->radius = BlitRadius(p->width, p->height);
  return p->radius;
}

// Where unrotated routines put the picture's top-left. For an angle that is
// not 0 but turns by less than a degree, this is the rectangle the picture
// would have at angle 0 rather than the rotation square's corner.
void UnrotatedOrigin(const BlitPlacement& p, BlitArgs* a) {
  a->x0 = p.centre_x - (p.width + 1) / 2;
  a->y0 = p.centre_y - (p.height + 1) / 2;
}

void RotatedOrigin(BlitPlacement* p, BlitArgs* a) {
  int32_t r = PlacementRadius(p);
  a->x0 = p->centre_x - r;
  a->y0 = p->centre_y - r;
}

// An angle that truncates to a whole degree or more.
bool Turned(double angle) { return std::fabs(angle) >= 1.0; }

// The part of the pixel buffer the blitter may read and where a source
// rectangle starts in it, after cutting the rectangle to the image.
struct SourceCut {
  int32_t buffer_height = 0;
  int32_t width = 0;
  int32_t height = 0;
};

bool CutSource(const ImageData& image, int32_t bytes_per_pixel, int32_t x, int32_t y, int32_t width,
               int32_t height, SourceCut* cut) {
  // Frames lie one below the other; the byte size bounds the rows read.
  int64_t rows = int64_t(image.height) * (image.frame_count > 1 ? image.frame_count : 1);
  rows = std::min<int64_t>(rows, int64_t(image.byte_size) / (int64_t(image.width) * bytes_per_pixel));
  // A negative corner (a negative frame, an edited descriptor) would read
  // before the buffer: such a source is refused.
  if (x < 0 || y < 0) return false;
  int64_t w = std::min<int64_t>(width, int64_t(image.width) - x);
  int64_t h = std::min<int64_t>(height, rows - y);
  if (w <= 0 || h <= 0) return false;
  cut->buffer_height = int32_t(rows);
  cut->width = int32_t(w);
  cut->height = int32_t(h);
  return true;
}

// The routine for a prepared (already scaled) palette source.
void DispatchIndexed(BlitArgs* a, BlitPlacement* p, const ImageData& image);

// Drawing is done once per clip rectangle in `within` (all of the target when
// null); a scaled source is scaled once for all of them.
template <class Dispatch>
void EachClip(BlitArgs* a, BlitPlacement* p, const ImageData& image, const Rect* within, size_t count,
              Dispatch dispatch) {
  if (!within) return dispatch(a, p, image);
  const Rect base = a->clip;
  for (size_t k = 0; k < count; ++k) {
    BlitArgs b = *a;
    b.clip = IntersectRects(base, within[k]);
    if (b.clip.right > b.clip.left && b.clip.bottom > b.clip.top) dispatch(&b, p, image);
  }
}

void DrawIndexed(BlitArgs* a, BlitPlacement* p, const ImageData& image, int32_t source_width,
                 int32_t source_height, const Rect* within, size_t count) {
  BlitDestRect(p);
  std::unique_ptr<uint8_t[]> scaled;
  if (p->width != source_width || p->height != source_height) {
    scaled.reset(ResizeIndexed(a->source, a->row_length, a->buffer_height, a->source_x, a->source_y,
                               a->source_width, a->source_height, p->width, p->height, image.flags));
    if (!scaled) return;
    a->source = scaled.get();
    a->row_length = p->width;
    a->buffer_height = p->height;
    a->source_x = a->source_y = 0;
    a->source_width = p->width;
    a->source_height = p->height;
  }
  a->color_key = image.color_key;
  a->palette = image.palette;
  // A pps block in the palette field holds no more than its 32 bytes.
  const int32_t most = (image.flags & IMAGE_PPS_BLOCK) ? int32_t(kPpsBlockSize / 3) : 256;
  a->palette_count = std::min<int32_t>(image.palette_count, most);
  EachClip(a, p, image, within, count, DispatchIndexed);
}

void DispatchIndexed(BlitArgs* a, BlitPlacement* p, const ImageData& image) {
  const uint32_t flags = p->flags;
  const bool same_size = a->source_width == p->width && a->source_height == p->height;
  if ((flags & BLIT_INVERT) && (image.flags & IMAGE_TRANSPARENT)) {
    RotatedOrigin(p, a);
    SoftBlitter::BlitInvertIndexed(*a);
  } else if (!(image.flags & IMAGE_ALPHA)) {
    if (!Turned(a->angle)) {
      UnrotatedOrigin(*p, a);
      SoftBlitter::BlitKeyedIndexed(*a);
    } else {
      RotatedOrigin(p, a);
      if (flags & BLIT_SMOOTH_ROTATE)
        SoftBlitter::BlitSmoothRotatedKeyedIndexed(*a);
      else
        SoftBlitter::BlitRotatedKeyedIndexed(*a);
    }
  } else if (same_size) {
    if (a->angle != 0) {
      RotatedOrigin(p, a);
      if (flags & BLIT_SMOOTH_ROTATE)
        SoftBlitter::BlitSmoothRotatedAlphaIndexed(*a);
      else
        SoftBlitter::BlitRotatedAlphaIndexed(*a);
    } else {
      UnrotatedOrigin(*p, a);
      if (flags & BLIT_ONTO_OPAQUE)
        SoftBlitter::BlitAlphaOntoOpaqueIndexed(*a);
      else
        SoftBlitter::BlitAlphaIndexed(*a);
    }
  }
}

void Dispatch32(BlitArgs* a, BlitPlacement* p, const ImageData& image);

void Draw32(BlitArgs* a, BlitPlacement* p, const ImageData& image, int32_t source_width, int32_t source_height,
            const Rect* within, size_t count) {
  const uint32_t flags = p->flags;
  BlitDestRect(p);
  std::unique_ptr<uint8_t[]> scaled;
  if (p->width != source_width || p->height != source_height) {
    auto resize = (flags & BLIT_SMOOTH_SCALE) ? ResizeImage32Smooth : ResizeImage32;
    scaled.reset(resize(a->source, a->row_length, a->buffer_height, a->source_x, a->source_y, a->source_width,
                        a->source_height, p->width, p->height));
    if (!scaled) return;
    a->source = scaled.get();
    a->row_length = p->width;
    a->buffer_height = p->height;
    a->source_x = a->source_y = 0;
    a->source_width = p->width;
    a->source_height = p->height;
  }
  EachClip(a, p, image, within, count, Dispatch32);
}

void Dispatch32(BlitArgs* a, BlitPlacement* p, const ImageData& image) {
  const uint32_t flags = p->flags;
  const bool transparent = (image.flags & IMAGE_TRANSPARENT) != 0;
  if ((flags & BLIT_INVERT) && transparent) {
    RotatedOrigin(p, a);
    SoftBlitter::BlitInvert32(*a);
  } else if (!(image.flags & IMAGE_ALPHA)) {
    if (!Turned(a->angle)) {
      UnrotatedOrigin(*p, a);
      if (!transparent && a->alpha >= 1.0)
        SoftBlitter::BlitOpaqueCopy32(*a);
      else
        SoftBlitter::BlitKeyed32(*a);
    } else {
      RotatedOrigin(p, a);
      if (flags & BLIT_SMOOTH_ROTATE)
        SoftBlitter::BlitSmoothRotated32(*a);
      else
        SoftBlitter::BlitRotatedKeyed32(*a);
    }
  } else if (a->angle != 0) {
    RotatedOrigin(p, a);
    if (flags & BLIT_SMOOTH_ROTATE)
      SoftBlitter::BlitSmoothRotated32(*a);
    else
      SoftBlitter::BlitRotatedAlpha32(*a);
  } else if (a->source_width == p->width && a->source_height == p->height) {
    // An unturned alpha image cut short by the edge of the image is not drawn.
    UnrotatedOrigin(*p, a);
    if (flags & BLIT_ONTO_OPAQUE)
      SoftBlitter::BlitAlphaOntoOpaque32(*a);
    else
      SoftBlitter::BlitAlpha32(*a);
  }
}

}  // namespace

int32_t BlitRadius(double width, double height) {
  if (!(width > 0) || !(height > 0)) return 0;
  double r = std::sqrt((width / 2) * (width / 2) + (height / 2) * (height / 2));
  return r < 2147483647.0 ? int32_t(r) : 2147483647;
}

Rect IntersectRects(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return Rect{};
  return r;
}

Rect BlitDestRect(BlitPlacement* p) {
  if (p->angle != 0) {
    int32_t r = PlacementRadius(p);
    return Rect{p->centre_x - r, p->centre_y - r, p->centre_x + r, p->centre_y + r};
  }
  int32_t left = p->centre_x - (p->width + 1) / 2, top = p->centre_y - (p->height + 1) / 2;
  return Rect{left, top, left + p->width, top + p->height};
}

Rect BlitObjectClip(const BlitTarget& target, const BlitPlacement& p) {
  // The clip rectangle is anchored at the object's position; the picture is
  // drawn around its centre on the target, so the rectangle follows it there.
  const int32_t dx = p.centre_x - p.object_x, dy = p.centre_y - p.object_y;
  Rect moved{p.clip.left + dx, p.clip.top + dy, p.clip.right + dx, p.clip.bottom + dy};
  return IntersectRects(moved, Rect{0, 0, target.width, target.height});
}

void SoftBlitter::Blit(const BlitTarget& target, BlitPlacement* placement, const ImageData& image, int32_t source_x,
                       int32_t source_y, int32_t source_width, int32_t source_height, double alpha,
                       uint32_t matte_color, const Rect* within, size_t within_count) {
  if (!placement || !target.pixels || target.width <= 0 || target.height <= 0) return;
  if (!image.pixels || image.width == 0 || image.height == 0) return;
  const bool palette = (image.flags & (IMAGE_PALETTE | IMAGE_PPS_BLOCK)) != 0;
  const int32_t bpp = palette ? ((image.flags & IMAGE_ALPHA) ? 2 : 1) : 4;
  SourceCut cut;
  if (!CutSource(image, bpp, source_x, source_y, source_width, source_height, &cut)) return;
  if (palette && !image.palette) {
    WriteGameLogText("256color pic without rgbquad!");
    return;
  }
  // A placement of no size (or a negative one) has nothing to draw.
  if (placement->width <= 0 || placement->height <= 0) return;

  BlitArgs a;
  a.target = target.pixels;
  a.target_width = target.width;
  a.target_height = target.height;
  a.clip = (placement->flags & BLIT_CLIP) ? BlitObjectClip(target, *placement)
                                          : Rect{0, 0, target.width, target.height};
  a.source = image.pixels;
  a.row_length = image.width;
  a.buffer_height = cut.buffer_height;
  a.bytes_per_pixel = bpp;
  a.source_x = source_x;
  a.source_y = source_y;
  a.source_width = cut.width;
  a.source_height = cut.height;
  a.angle = placement->angle;
  // Opacity is a share: below 0 is nothing, above 1 is whole.
  a.alpha = alpha > 0 ? std::min(alpha, 1.0) : 0.0;
  a.matte = matte_color;
  if (!palette && (image.flags & (IMAGE_ALPHA | IMAGE_TRANSPARENT))) a.alpha_runs = SummariseAlpha(image).runs != 0;
  if (palette)
    DrawIndexed(&a, placement, image, source_width, source_height, within, within_count);
  else
    Draw32(&a, placement, image, source_width, source_height, within, within_count);
}
