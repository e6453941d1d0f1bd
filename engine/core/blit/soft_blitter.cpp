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

using Routine = void (*)(const BlitArgs&);

// The routine that draws a source and whether it maps through the rotation
// square; no routine when nothing is drawn. `whole`: the source as drawn
// has the placement's size (scaled to it, or cut to it by the image).
struct Route {
  Routine draw = nullptr;
  bool square = false;
};

Route Route32(uint32_t flags, const ImageData& image, double angle, double alpha, bool whole) {
  const bool transparent = (image.flags & IMAGE_TRANSPARENT) != 0;
  const bool smooth = (flags & BLIT_SMOOTH_ROTATE) != 0;
  if ((flags & BLIT_INVERT) && transparent) return {SoftBlitter::BlitInvert32, true};
  if (!(image.flags & IMAGE_ALPHA)) {
    if (!Turned(angle))
      return {(!transparent && alpha >= 1.0) ? SoftBlitter::BlitOpaqueCopy32 : SoftBlitter::BlitKeyed32, false};
    return {smooth ? SoftBlitter::BlitSmoothRotated32 : SoftBlitter::BlitRotatedKeyed32, true};
  }
  if (angle != 0) return {smooth ? SoftBlitter::BlitSmoothRotated32 : SoftBlitter::BlitRotatedAlpha32, true};
  // An unturned alpha image cut short by the edge of the image is not drawn.
  if (!whole) return {};
  return {(flags & BLIT_ONTO_OPAQUE) ? SoftBlitter::BlitAlphaOntoOpaque32 : SoftBlitter::BlitAlpha32, false};
}

Route RouteIndexed(uint32_t flags, const ImageData& image, double angle, bool whole) {
  const bool smooth = (flags & BLIT_SMOOTH_ROTATE) != 0;
  if ((flags & BLIT_INVERT) && (image.flags & IMAGE_TRANSPARENT)) return {SoftBlitter::BlitInvertIndexed, true};
  if (!(image.flags & IMAGE_ALPHA)) {
    if (!Turned(angle)) return {SoftBlitter::BlitKeyedIndexed, false};
    return {smooth ? SoftBlitter::BlitSmoothRotatedKeyedIndexed : SoftBlitter::BlitRotatedKeyedIndexed, true};
  }
  if (!whole) return {};
  if (angle != 0)
    return {smooth ? SoftBlitter::BlitSmoothRotatedAlphaIndexed : SoftBlitter::BlitRotatedAlphaIndexed, true};
  return {(flags & BLIT_ONTO_OPAQUE) ? SoftBlitter::BlitAlphaOntoOpaqueIndexed : SoftBlitter::BlitAlphaIndexed,
          false};
}

// Drawing is done once per clip rectangle in `within` (all of the target when
// null).
void EachClip(const BlitArgs& a, Routine draw, const Rect* within, size_t count) {
  if (!within) return draw(a);
  for (size_t k = 0; k < count; ++k) {
    BlitArgs b = a;
    b.clip = IntersectRects(a.clip, within[k]);
    if (b.clip.right > b.clip.left && b.clip.bottom > b.clip.top) draw(b);
  }
}

// The part of an unturned w x h picture at (x0, y0) that the draw can
// change, in the picture's own pixels: inside the clip, the target and the
// bounds of `within`. Empty when nothing shows.
Rect VisiblePart(const BlitArgs& a, int32_t w, int32_t h, const Rect* within, size_t count) {
  Rect reach = IntersectRects(a.clip, Rect{0, 0, a.target_width, a.target_height});
  if (within) {
    Rect bounds;
    for (size_t k = 0; k < count; ++k) {
      const Rect r = IntersectRects(reach, within[k]);
      if (r.right <= r.left || r.bottom <= r.top) continue;
      bounds = bounds.right > bounds.left ? Rect{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                                 std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)}
                                          : r;
    }
    reach = bounds;
  }
  const int64_t left = std::max<int64_t>(reach.left, a.x0), top = std::max<int64_t>(reach.top, a.y0);
  const int64_t right = std::min<int64_t>(reach.right, int64_t(a.x0) + w);
  const int64_t bottom = std::min<int64_t>(reach.bottom, int64_t(a.y0) + h);
  if (left >= right || top >= bottom) return Rect{};
  return Rect{int32_t(left - a.x0), int32_t(top - a.y0), int32_t(right - a.x0), int32_t(bottom - a.y0)};
}

// Places the source for the route and draws. A scaled source drawn through
// the rotation square is sampled where it is read; an unturned one is
// scaled only where it shows, and drawn as that part: a pixel of the
// scaled picture depends on its place alone. `resize`(args, part) gives that
// part of the source scaled to the placement's size.
template <class Resize>
void Draw(BlitArgs* a, BlitPlacement* p, Route route, bool scale, Resize resize, const Rect* within, size_t count) {
  if (!route.draw) return;
  if (route.square) {
    RotatedOrigin(p, a);
    if (scale) {
      a->scaled_width = p->width;
      a->scaled_height = p->height;
    }
    return EachClip(*a, route.draw, within, count);
  }
  UnrotatedOrigin(*p, a);
  std::unique_ptr<uint8_t[]> scaled;
  if (scale) {
    const Rect part = VisiblePart(*a, p->width, p->height, within, count);
    if (part.right <= part.left || part.bottom <= part.top) return;
    scaled.reset(resize(*a, part));
    if (!scaled) return;
    a->source = scaled.get();
    a->row_length = a->source_width = part.right - part.left;
    a->buffer_height = a->source_height = part.bottom - part.top;
    a->source_x = a->source_y = 0;
    a->x0 += part.left;
    a->y0 += part.top;
  }
  EachClip(*a, route.draw, within, count);
}

void DrawIndexed(BlitArgs* a, BlitPlacement* p, const ImageData& image, int32_t source_width,
                 int32_t source_height, const Rect* within, size_t count) {
  BlitDestRect(p);
  const bool scale = p->width != source_width || p->height != source_height;
  const bool whole = scale || (a->source_width == p->width && a->source_height == p->height);
  a->color_key = image.color_key;
  a->palette = image.palette;
  // A pps block in the palette field holds no more than its 32 bytes.
  const int32_t most = (image.flags & IMAGE_PPS_BLOCK) ? int32_t(kPpsBlockSize / 3) : 256;
  a->palette_count = std::min<int32_t>(image.palette_count, most);
  const int32_t w = p->width, h = p->height;
  const uint32_t image_flags = image.flags;
  auto resize = [w, h, image_flags](const BlitArgs& b, const Rect& part) {
    return ResizeIndexedPart(b.source, b.row_length, b.buffer_height, b.source_x, b.source_y, b.source_width,
                             b.source_height, w, h, image_flags, part);
  };
  Draw(a, p, RouteIndexed(p->flags, image, a->angle, whole), scale, resize, within, count);
}

void Draw32(BlitArgs* a, BlitPlacement* p, const ImageData& image, int32_t source_width, int32_t source_height,
            const Rect* within, size_t count) {
  BlitDestRect(p);
  const bool scale = p->width != source_width || p->height != source_height;
  const bool whole = scale || (a->source_width == p->width && a->source_height == p->height);
  a->smooth_scale = (p->flags & BLIT_SMOOTH_SCALE) != 0;
  const int32_t w = p->width, h = p->height;
  auto resize = [w, h](const BlitArgs& b, const Rect& part) {
    auto part_of = b.smooth_scale ? ResizeImage32SmoothPart : ResizeImage32Part;
    return part_of(b.source, b.row_length, b.buffer_height, b.source_x, b.source_y, b.source_width, b.source_height,
                   w, h, part);
  };
  Draw(a, p, Route32(p->flags, image, a->angle, a->alpha, whole), scale, resize, within, count);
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
  a.target_filled = target.filled;
  if (!palette && (image.flags & (IMAGE_ALPHA | IMAGE_TRANSPARENT))) a.alpha_runs = SummariseAlpha(image).runs != 0;
  if (palette)
    DrawIndexed(&a, placement, image, source_width, source_height, within, within_count);
  else
    Draw32(&a, placement, image, source_width, source_height, within, within_count);
}
