/*
 * Keeps a 32-bit surface, stored as B, G, R, A bytes, and draws shapes, images and text on it in
 * software. Create comes first: it makes the image record that frame_ shows. The record, pixels_,
 * width_, height_ and block_bytes_ describe one block of memory and must change together. Images
 * pass through SoftBlitter and then the colour key; text passes through the renderer under the
 * canvas's own style_. Most drawing methods mark frame_ as changed, but text, Clear, Tint and
 * Darken leave Refresh to the caller.
 */
#include "engine/objects/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/blit/blit_sampling.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/modules/module_message.h"
#include "engine/core/paint/paint_module.h"
#include "engine/core/blit/soft_blitter.h"
#include "engine/objects/markup_text_renderer.h"
#include "platform/text/text_codec.h"

namespace {

uint8_t ShareToByte(double share) {
  // Written as a negated test so that NaN gives 0 as well. Above 0 the result is cut, not rounded:
  // 0.5 gives 127, and 1.0 or more gives 255.
  if (!(share > 0)) return 0;
  return static_cast<uint8_t>(255 * std::min(share, 1.0));
}

int32_t ClampTo32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// ResizeImage32's nearest-pixel resample of a w x h surface to nw x nh,
// done within its own block (which holds nw x nh): growing on both sides
// each pixel comes from at or before where it goes, shrinking from at or
// after, so walked from the end (the start) every pixel is read before it
// is written over. A surface growing one way and shrinking the other: false.
bool ResampleInPlace(uint8_t* pixels, int32_t w, int32_t h, int32_t nw, int32_t nh) {
  const bool grow = nw >= w && nh >= h, shrink = nw <= w && nh <= h;
  if (!grow && !shrink) return false;
  // Steps are fixed point with 10 fraction bits, and adding 512 before the shift rounds to the
  // nearest pixel. From 3 pixels to 5 the step is (2 << 10) / 4 = 512, so the targets 0 to 4 read
  // 0, 1, 1, 2, 2. A side of one pixel has step 0 and reads the first pixel throughout.
  const auto step = [](int32_t from, int32_t to) -> int64_t {
    return from < 2 || to < 2 ? 0 : (int64_t(from - 1) << 10) / (to - 1);
  };
  const auto limit = [](int64_t v, int32_t top) { return v < 0 ? 0 : v > top ? top : int32_t(v); };
  const int64_t step_x = step(w, nw), step_y = step(h, nh);
  const auto move = [&](int32_t x, int32_t y) {
    const size_t from = size_t(limit((y * step_y + 512) >> 10, h - 1)) * size_t(w) +
                        size_t(limit((x * step_x + 512) >> 10, w - 1));
    // Source and target can be the very same pixel, which memcpy does not allow.
    std::memmove(pixels + (size_t(y) * size_t(nw) + size_t(x)) * 4, pixels + from * 4, 4);
  };
  if (shrink) {
    for (int32_t y = 0; y < nh; ++y)
      for (int32_t x = 0; x < nw; ++x) move(x, y);
  } else {
    for (int32_t y = nh; y-- > 0;)
      for (int32_t x = nw; x-- > 0;) move(x, y);
  }
  return true;
}

}  // namespace

Canvas::~Canvas() {
  if (!image_) return;
  // The painter owns what it draws: it frees the record and its pixels.
  GameCore* core = GetCore();
  if (core && dynamic_cast<PaintModule*>(core->FindModule(kPaintModuleId))) {
    core->SendModuleMessage(kPaintModuleId, module_msg::kFreeImage, reinterpret_cast<uintptr_t>(image_), 0);
  } else {
    // With no paint module to take the message, the canvas frees the pixels and the record itself.
    FreeImageData(image_);
    delete image_;
  }
}

// Points the record and the canvas at a block without freeing the one before, so the caller must
// have freed it or kept its address. image_ must exist, and callers limit the sides to kMaxSide
// because the record stores them in 16 bits. The record's colour key goes back to kNoColor.
// block_bytes_ is left to the caller, since a reused block can be larger than the picture in it.
void Canvas::SetImageRecord(uint8_t* pixels, int32_t width, int32_t height) {
  ImageData& d = *image_;
  d = ImageData{};
  d.serial = 1;
  d.width = static_cast<uint16_t>(width);
  d.height = static_cast<uint16_t>(height);
  d.pixels = pixels;
  d.byte_size = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
  d.color_key = kNoColor;
  d.frame_count = 1;
  d.flags = IMAGE_TRANSPARENT | IMAGE_ALPHA;
  d.frames_per_row = 1;
  pixels_ = pixels;
  width_ = width;
  height_ = height;
}

void Canvas::Create(int32_t width, int32_t height, uint32_t background, MarkupTextRenderer* renderer) {
  background_ = background;
  renderer_ = renderer;
  width = std::clamp(width, 0, kMaxSide);
  height = std::clamp(height, 0, kMaxSide);
  style_ = TextStyle{};
  style_.size = height / 2;
  style_.weight = 400;
  style_.wrap = 1;
  style_.alpha = 255;
  uint8_t* pixels = width > 0 && height > 0 ? new (std::nothrow) uint8_t[size_t(width) * height * 4]() : nullptr;
  // No memory, or a side of 0, leaves a canvas of 0 x 0 without pixels; the drawing code then
  // finds nothing to paint.
  if (!pixels) width = height = 0;
  // A second Create keeps the record at its address and replaces only the pixels. They are freed
  // before SetImageRecord overwrites the pointers to them.
  if (!image_) image_ = new ImageData;
  FreeImageData(image_);
  SetImageRecord(pixels, width, height);
  block_bytes_ = size_t(width) * size_t(height) * 4;
  ImageDesc desc;
  desc.serial = 1;
  desc.image = image_;
  desc.width = width;
  desc.height = height;
  desc.matte_color = kNoColor;
  frame_.SetDesc(desc);
  SetSize(width, height);
  Clear();
  Refresh();
}

// Colours have red in the low byte, pixels have blue there. Red, 0x0000FF, becomes 0xFFFF0000,
// which PutPixel stores as the bytes 00 00 FF FF. The key's colour gets alpha 0, so drawing with
// it makes a hole.
uint32_t Canvas::ToPixel(uint32_t colour, uint32_t key) const {
  const uint32_t r = colour & 0xff, g = (colour >> 8) & 0xff, b = (colour >> 16) & 0xff;
  const uint32_t a = colour == key ? 0 : 255;
  return b | (g << 8) | (r << 16) | (a << 24);
}

void Canvas::PutPixel(int32_t x, int32_t y, uint32_t pixel) {
  // Points off the surface are dropped here, so lines and dotted edges need not clip each point.
  if (x < 0 || y < 0 || x >= W() || y >= H()) return;
  uint8_t* p = pixels_ + (size_t(y) * W() + x) * 4;
  p[0] = pixel & 0xff;
  p[1] = (pixel >> 8) & 0xff;
  p[2] = (pixel >> 16) & 0xff;
  p[3] = pixel >> 24;
}

// Columns left..right-1 of row y, already held to the surface: the first
// pixel written, then copied onto the rest in doubling runs.
void Canvas::FillRow(int32_t y, int32_t left, int32_t right, uint32_t pixel) {
  if (!pixels_ || right <= left) return;
  uint8_t* row = pixels_ + (size_t(y) * W() + left) * 4;
  PutPixel(left, y, pixel);
  const size_t n = size_t(right - left);
  // A row of 10 is filled by one pixel and then copies of 1, 2, 4 and 2 pixels.
  for (size_t done = 1; done < n;) {
    const size_t k = std::min(done, n - done);
    std::memcpy(row + done * 4, row, k * 4);
    done += k;
  }
}

// The right and bottom bounds are exclusive and must already lie on the surface, as the row copies
// are not clipped. FillRect and PaintRect clip before they call.
void Canvas::FillRows(int32_t top, int32_t bottom, int32_t left, int32_t right, uint32_t pixel) {
  if (!pixels_ || right <= left || bottom <= top) return;
  FillRow(top, left, right, pixel);
  const size_t bytes = size_t(right - left) * 4;
  const uint8_t* first = pixels_ + (size_t(top) * W() + left) * 4;
  for (int32_t y = top + 1; y < bottom; ++y) std::memcpy(pixels_ + (size_t(y) * W() + left) * 4, first, bytes);
}

// Paints with the background colour, not the text colour. It does not mark the frame as changed;
// Clear does so after calling it.
void Canvas::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, W());
  bottom = std::min(bottom, H());
  const uint32_t pixel = ToPixel(background_, Key());
  FillRows(top, bottom, left, right, pixel);
}

void Canvas::Clear() {
  if (!pixels_) return;
  // A background in the key's colour clears to zero bytes, so GetPixel then answers 0 and not the
  // key.
  if (background_ == Key()) {
    std::memset(pixels_, 0, size_t(W()) * H() * 4);
  } else {
    FillRect(0, 0, W(), H());
  }
  frame_.MarkChanged();
}

// Does not mark the frame, so that DrawLine can set many points and mark once at the end.
void Canvas::SetPixel(int32_t x, int32_t y, uint32_t colour) { PutPixel(x, y, ToPixel(colour, Key())); }

void Canvas::SetPixelAlpha(int32_t x, int32_t y, double alpha) {
  if (x < 0 || y < 0 || x >= W() || y >= H()) return;
  pixels_[(size_t(y) * W() + x) * 4 + 3] = ShareToByte(alpha);
}

// Undoes ToPixel's byte swap, so a colour reads back as it was set. Alpha is left out, and points
// off the surface answer 0.
uint32_t Canvas::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= W() || y >= H()) return 0;
  const uint8_t* p = pixels_ + (size_t(y) * W() + x) * 4;
  return p[2] | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
}

uint8_t Canvas::GetPixelAlpha(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= W() || y >= H()) return 0;
  return pixels_[(size_t(y) * W() + x) * 4 + 3];
}

uint32_t Canvas::GetColourKey() { return frame_.GetColorKey(); }

// Pixels of the new key's colour lose their alpha. Those cleared by an earlier key stay
// transparent, because nothing here gives alpha back.
void Canvas::SetColourKey(uint32_t key) {
  if (image_) image_->color_key = key;
  ApplyColourKey();
}

void Canvas::ApplyColourKey() { ApplyColourKeyIn(0, 0, W(), H()); }

// The right and bottom bounds are exclusive. They are 64-bit so that DrawImage can pass its centre
// plus or minus a radius without overflow, and are clipped here.
void Canvas::ApplyColourKeyIn(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  const uint32_t key = Key();
  // The key's colour as a pixel's B, G, R bytes.
  const uint32_t colour = (key >> 16 & 0xff) | (key & 0xff00) | (key & 0xff) << 16;
  const int32_t x0 = static_cast<int32_t>(std::clamp<int64_t>(left, 0, W()));
  const int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(right, 0, W()));
  const int32_t y0 = static_cast<int32_t>(std::clamp<int64_t>(top, 0, H()));
  const int32_t y1 = static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, H()));
  // Whole pixels, every one written back, so that the loop runs a vector at
  // a time: a pixel of the key's colour loses its alpha, the others keep it.
  if (pixels_)
    for (int32_t y = y0; y < y1; ++y) {
      uint8_t* p = pixels_ + (size_t(y) * W() + x0) * 4;
      for (int32_t x = x0; x < x1; ++x, p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        v &= (v & 0xffffffu) == colour ? 0xffffffu : 0xffffffffu;
        std::memcpy(p, &v, 4);
      }
    }
  // Done even when no pixel lost its alpha: DrawImage and InvertRect rely on this step to announce
  // their own changes.
  frame_.MarkChanged();
  Refresh();
}

void Canvas::DrawBorder(uint32_t colour, int32_t thickness) {
  const uint32_t pixel = ToPixel(colour, Key());
  // The limit keeps a negative thickness from drawing and a huge one within the surface. On a
  // width of 10 a thickness of 3 fills columns 0 to 2 and 7 to 9; one above the width fills the
  // whole row, with both FillRow calls still inside it.
  const int32_t t = std::clamp(thickness, 0, std::max(W(), H()));
  for (int32_t y = 0; y < H(); ++y) {
    if (y < t || y >= H() - t) {
      FillRow(y, 0, W(), pixel);
    } else {
      FillRow(y, 0, std::min(t, W()), pixel);
      FillRow(y, std::max(W() - t, 0), W(), pixel);
    }
  }
  frame_.MarkChanged();
}

void Canvas::DrawDottedBorder(uint32_t colour) {
  const uint32_t pixel = ToPixel(colour, Key());
  for (int32_t x = 0; x < W(); x += 2) {
    PutPixel(x, 0, pixel);
    PutPixel(x, H() - 1, pixel);
  }
  for (int32_t y = 0; y < H(); y += 2) {
    PutPixel(0, y, pixel);
    PutPixel(W() - 1, y, pixel);
  }
  frame_.MarkChanged();
}

void Canvas::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const uint32_t colour = style_.colour;
  // Only the part of a line over the surface is walked.
  if (x1 == x2) {
    const int64_t from = std::max<int64_t>(std::min(y1, y2), 0);
    const int64_t to = std::min<int64_t>(std::max(y1, y2), H() - 1);
    for (int64_t y = from; y <= to; ++y) SetPixel(x1, static_cast<int32_t>(y), colour);
  } else if (y1 == y2) {
    const int64_t from = std::max<int64_t>(std::min(x1, x2), 0);
    const int64_t to = std::min<int64_t>(std::max(x1, x2), W() - 1);
    for (int64_t x = from; x <= to; ++x) SetPixel(static_cast<int32_t>(x), y1, colour);
  } else {
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    // The walk follows the longer axis so that the line has no gaps. Neither difference is 0 here,
    // as straight lines were handled above, so the slope's divisor e is at least 1.
    const bool major_x = std::llabs(dx) > std::llabs(dy);
    int64_t a = major_x ? x1 : y1, b = major_x ? y1 : x1;
    int64_t a2 = major_x ? x2 : y2, b2 = major_x ? y2 : x2;
    if (a2 < a) {
      std::swap(a, a2);
      std::swap(b, b2);
    }
    const int64_t e = a2 - a;
    const double slope = static_cast<double>(b2 - b) / static_cast<double>(e);
    const int64_t limit = major_x ? W() : H();
    // Skips the steps before coordinate 0 and stops at the surface's edge, so a very long line
    // costs only its visible part. The far end is exclusive: (0,0) to (4,2) draws (0,0), (1,0),
    // (2,1) and (3,1).
    const int64_t first = std::max<int64_t>(0, -a);
    const int64_t last = std::min<int64_t>(e, limit - a);
    for (int64_t i = first; i < last; ++i) {
      const int64_t major = a + i;
      const double minor = std::trunc(static_cast<double>(b) + static_cast<double>(i) * slope);
      if (minor < INT32_MIN || minor > INT32_MAX) continue;
      const int32_t m = static_cast<int32_t>(minor);
      if (major_x)
        SetPixel(static_cast<int32_t>(major), m, colour);
      else
        SetPixel(m, static_cast<int32_t>(major), colour);
    }
  }
  frame_.MarkChanged();
  Refresh();
}

// Takes two opposite corners in any order and gives them back sorted, clipped and inclusive. The
// answer is false when less than two pixels remain in either direction, so (5,5)-(5,9) draws
// nothing. With W() at 0 the right edge becomes -1 and the answer is false, which keeps callers
// away from absent pixels.
bool Canvas::ClampRect(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) const {
  int32_t left = std::min(*x1, *x2), right = std::max(*x1, *x2);
  int32_t top = std::min(*y1, *y2), bottom = std::max(*y1, *y2);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, W() - 1);
  bottom = std::min(bottom, H() - 1);
  *x1 = left;
  *y1 = top;
  *x2 = right;
  *y2 = bottom;
  return left < right && top < bottom;
}

void Canvas::DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int filled) {
  PaintRect(x1, y1, x2, y2, filled);
  frame_.MarkChanged();
  Refresh();
}

// Changes pixels only; whoever calls it directly must mark the frame and refresh, as DrawRect
// does.
void Canvas::PaintRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int filled) {
  if (ClampRect(&x1, &y1, &x2, &y2)) {
    const uint32_t pixel = ToPixel(style_.colour, Key());
    // ClampRect's corners are inclusive while FillRows and FillRow take exclusive ends, hence the
    // + 1.
    if (filled) return FillRows(y1, y2 + 1, x1, x2 + 1, pixel);
    for (int32_t y = y1; y <= y2; ++y) {
      if (y == y1 || y == y2) {
        FillRow(y, x1, x2 + 1, pixel);
      } else {
        PutPixel(x1, y, pixel);
        PutPixel(x2, y, pixel);
      }
    }
  }
}

void Canvas::DrawDottedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (ClampRect(&x1, &y1, &x2, &y2)) {
    const uint32_t pixel = ToPixel(style_.colour, Key());
    for (int32_t x = x1; x <= x2; x += 2) {
      PutPixel(x, y1, pixel);
      PutPixel(x, y2, pixel);
    }
    for (int32_t y = y1; y <= y2; y += 2) {
      PutPixel(x1, y, pixel);
      PutPixel(x2, y, pixel);
    }
  }
  frame_.MarkChanged();
  Refresh();
}

void Canvas::InvertRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (ClampRect(&x1, &y1, &x2, &y2)) {
    for (int32_t y = y1; y <= y2; ++y) {
      for (int32_t x = x1; x <= x2; ++x) {
        uint8_t* p = pixels_ + (size_t(y) * W() + x) * 4;
        if (p[3] == 0) continue;
        p[0] = 255 - p[0];
        p[1] = 255 - p[1];
        p[2] = 255 - p[2];
      }
    }
  }
  // An inverted pixel can land on the key's colour and must then turn transparent: with key 0,
  // white becomes black and loses its alpha. A second inversion skips such a pixel, so it does not
  // bring it back.
  ApplyColourKey();
}

void Canvas::Tint(uint32_t colour, double amount) {
  const uint32_t a = ShareToByte(amount);
  // In the pixel's own byte order: blue, green, red.
  const uint32_t c[3] = {(colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff};
  const size_t count = size_t(W()) * H();
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = pixels_ + i * 4;
    if (p[3] == 0) continue;
    // The shift stands in for a division by 255. Amount 0.5 gives a = 127, so 200 tinted towards
    // 100 becomes (200 * 128 + 100 * 127) >> 8 = 149.
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * (255 - a) + c[k] * a) >> 8);
  }
  frame_.MarkChanged();
}

void Canvas::Darken() {
  const size_t count = size_t(W()) * H();
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = pixels_ + i * 4;
    if (p[3] == 0) continue;
    p[0] >>= 1;
    p[1] >>= 1;
    p[2] >>= 1;
  }
  frame_.MarkChanged();
}

// Only cuts: where the mask's alpha is 0 the canvas's becomes 0, and any other mask value leaves
// it as it was. The mask must be exactly the size of the canvas, otherwise nothing happens.
void Canvas::MaskByImage(const ImageDesc* desc) {
  if (!desc || !desc->image || !pixels_) return;
  const ImageData& image = *desc->image;
  if (image.width != W() || image.height != H() || !image.pixels || desc->frame < 0) return;
  const bool palette = (image.flags & (IMAGE_PALETTE | IMAGE_PPS_BLOCK)) != 0;
  if (palette && !(image.flags & IMAGE_ALPHA)) return;
  // Palette pixels with alpha take two bytes, others four, and alpha is the last byte of either.
  // Frame 2 of a 10 x 10 palette mask starts at pixel 200 and needs a byte_size of at least 600.
  const uint64_t bpp = palette ? 2 : 4;
  const uint64_t count = uint64_t(W()) * H();
  const uint64_t first = uint64_t(desc->frame) * count;
  // The frame must lie inside the image's own bytes.
  if ((first + count) * bpp > image.byte_size) return;
  for (uint64_t i = 0; i < count; ++i) {
    uint8_t& alpha = pixels_[i * 4 + 3];
    const uint8_t mask = image.pixels[(first + i) * bpp + (bpp - 1)];
    if (alpha == 0 || mask == 0) alpha = 0;
  }
  frame_.MarkChanged();
}

void Canvas::DrawImage(const ImageDesc* desc, int32_t x, int32_t y, int32_t w, int32_t h, double angle,
                       double opacity) {
  if (!desc || !desc->image || !pixels_) return;
  // A size of 0 means the canvas's own side, and a negative one the descriptor's. Callers that
  // work out a size must therefore skip the call when it comes to 0, or the picture would cover
  // the whole side.
  if (w == 0) w = W();
  if (w < 0) w = desc->width;
  if (h == 0) h = H();
  if (h < 0) h = desc->height;
  BlitTarget target;
  target.pixels = pixels_;
  target.width = W();
  target.height = H();
  target.key_color = Key();
  BlitPlacement placement;
  placement.angle = angle;
  placement.centre_x = ClampTo32(int64_t(x) + (int64_t(w) + 1) / 2);
  placement.centre_y = ClampTo32(int64_t(y) + (int64_t(h) + 1) / 2);
  placement.width = w;
  placement.height = h;
  // Half the diagonal, the furthest a corner gets from the centre at any angle: 30 x 40 gives 25.
  placement.radius = (w > 0 && h > 0) ? static_cast<int32_t>(std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0)))
                                      : 0;
  const ImageData& image = *desc->image;
  if (image.frames_per_row > 1) {
    // With several frames in a row a frame's pixels are not contiguous, so it is copied out first,
    // and the descriptor's left and top then count within that copy.
    ImageData frame;
    ExtractImageFrame(&frame, &image, desc->frame);
    SoftBlitter::Blit(target, &placement, frame, desc->left, desc->top, desc->width, desc->height, opacity,
                      desc->matte_color);
    FreeImageData(&frame);
  } else {
    // Frames are stacked by the image's frame height, whatever part of one
    // the descriptor names.
    const int64_t top = int64_t(desc->top) + int64_t(desc->frame) * image.height;
    if (top >= INT32_MIN && top <= INT32_MAX)
      SoftBlitter::Blit(target, &placement, image, desc->left, static_cast<int32_t>(top), desc->width,
                        desc->height, opacity, desc->matte_color);
  }
  // Only what the blit could reach: a row drawn on a tall list costs that
  // row, not the whole surface. A turned picture stays inside the circle
  // around its centre; a pixel more on each side covers the rounding.
  const int64_t cx = placement.centre_x, cy = placement.centre_y;
  const int64_t rx = angle == 0 ? (int64_t(w) + 1) / 2 : placement.radius;
  const int64_t ry = angle == 0 ? (int64_t(h) + 1) / 2 : placement.radius;
  // The blit may have written pixels of the key's colour. For x = 10 and w = 20 the centre is 20
  // and rx is 10, so columns 9 to 30 are checked.
  ApplyColourKeyIn(cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1);
}

namespace {

// Rows (or columns) `from` .. `from + count` of the frame as a descriptor of
// its own; false when they do not lie inside the frame.
bool PieceOf(const ImageDesc& desc, bool rows, int64_t from, int64_t count, ImageDesc* out) {
  const int64_t extent = rows ? desc.height : desc.width;
  if (count <= 0 || from < 0 || from + count > extent) return false;
  *out = desc;
  if (rows) {
    const bool stacked = desc.image && desc.image->frames_per_row <= 1;
    const int64_t frame_top = stacked ? int64_t(desc.frame) * desc.image->height : 0;
    const int64_t top = frame_top + from;
    if (top > INT32_MAX) return false;
    out->top = static_cast<int32_t>(top);
    out->height = static_cast<int32_t>(count);
    // The frame's offset is already in top, and DrawImage would add it a second time. Rows from 10
    // of frame 2, each frame 40 high, become top 90 in frame 0. With several frames per row the
    // frame number stays, as DrawImage needs it to copy the frame out.
    if (!(desc.image && desc.image->frames_per_row > 1)) out->frame = 0;
  } else {
    out->left = desc.left + static_cast<int32_t>(from);
    out->width = static_cast<int32_t>(count);
  }
  return true;
}

}  // namespace

// Keeps the frame's ends at their own height and stretches what lies between. With h 40, a cap of
// 10 and a total of 100, rows 0-9 go to the top, rows 10-29 are spread over 80 rows, and rows
// 30-39 go to y 90. The total is the game object's height, not H().
void Canvas::StretchVertical(ImageDesc desc) {
  if (!desc.image) return;
  const int64_t total = static_cast<int64_t>(GameObject::GetHeight());
  const int64_t h = desc.height;
  const int64_t cap = int64_t(desc.image->slice_y) + (h + 1) / 2;
  // PieceOf works out top from the frame alone, so a piece is counted from the frame's first row.
  desc.top = 0;
  ImageDesc piece;
  auto draw = [&](int64_t from, int64_t count, int64_t y, int64_t height) {
    // A height of 0 must not reach DrawImage, which would take it as the full canvas height.
    if (height > 0 && PieceOf(desc, true, from, count, &piece))
      DrawImage(&piece, 0, ClampTo32(y), 0, ClampTo32(height), 0, 1.0);
  };
  if (2 * cap < total) {
    draw(0, cap, 0, cap);
    draw(cap, h - 2 * cap, cap, total - 2 * cap);
    draw(h - cap, cap, total - cap, cap);
  } else {
    const int64_t half = (total + 1) / 2;
    draw(0, half, 0, half);
    draw(h - (total - half), total - half, total - half, total - half);
  }
}

// StretchVertical's scheme turned on its side: the caps are columns, and the height of 0 passed to
// DrawImage fills the canvas from top to bottom.
void Canvas::StretchHorizontal(ImageDesc desc) {
  if (!desc.image) return;
  const int64_t total = static_cast<int64_t>(GameObject::GetWidth());
  const int64_t w = desc.width;
  const int64_t cap = int64_t(desc.image->slice_x) + (w + 1) / 2;
  desc.left = 0;
  ImageDesc piece;
  auto draw = [&](int64_t from, int64_t count, int64_t x, int64_t width) {
    if (width > 0 && PieceOf(desc, false, from, count, &piece))
      DrawImage(&piece, ClampTo32(x), 0, ClampTo32(width), 0, 0, 1.0);
  };
  if (2 * cap < total) {
    draw(0, cap, 0, cap);
    draw(cap, w - 2 * cap, cap, total - 2 * cap);
    draw(w - cap, cap, total - cap, cap);
  } else {
    const int64_t half = (total + 1) / 2;
    draw(0, half, 0, half);
    draw(w - (total - half), total - half, total - half, total - half);
  }
}

// Draws three separate images, with the outer two at their own height and the middle one stretched
// between them. For heights 10 and 20 in a total of 100 the middle starts at y 10 and is 70 high.
// If the outer two leave no room, each is scaled to half the total and the middle is dropped.
void Canvas::DrawThreeParts(const ImageDesc* top, const ImageDesc* middle, const ImageDesc* bottom) {
  if (!top || !middle || !bottom) return;
  const int64_t total = static_cast<int64_t>(GameObject::GetHeight());
  const int64_t ht = top->height, hb = bottom->height;
  if (ht + hb < total) {
    if (ht > 0) DrawImage(top, 0, 0, 0, ClampTo32(ht), 0, 1.0);
    if (total - ht - hb > 0) DrawImage(middle, 0, ClampTo32(ht), 0, ClampTo32(total - ht - hb), 0, 1.0);
    if (hb > 0) DrawImage(bottom, 0, ClampTo32(total - hb), 0, ClampTo32(hb), 0, 1.0);
  } else {
    const int64_t half = total / 2;
    if (half <= 0) return;
    DrawImage(top, 0, 0, 0, ClampTo32(half), 0, 1.0);
    DrawImage(bottom, 0, ClampTo32(total - half), 0, ClampTo32(half), 0, 1.0);
  }
}

void Canvas::Resize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || !image_) return;
  width = std::min(width, kMaxSide);
  height = std::min(height, kMaxSide);
  // The same size keeps the pixels as they are; a copy would only cost.
  if (pixels_ && width == W() && height == H()) {
    frame_.MarkChanged();
    Refresh();
    return;
  }
  const size_t bytes = size_t(width) * size_t(height) * 4;
  // The pixels are resampled where they lie when the block is large enough and both sides grow or
  // both shrink. block_bytes_ stays, as the block itself is still the same size.
  if (KeepsBlockFor(bytes) && ResampleInPlace(pixels_, W(), H(), width, height)) {
    SetImageRecord(pixels_, width, height);
    frame_.SetSize(width, height);
    frame_.MarkChanged();
    Refresh();
    return;
  }
  uint8_t* resized = pixels_ ? ResizeImage32(pixels_, W(), H(), 0, 0, W(), H(), width, height)
                             : new (std::nothrow) uint8_t[bytes]();
  // Nothing has been changed yet, so running out of memory leaves the canvas as it was.
  if (!resized) return;
  uint8_t* old = pixels_;
  SetImageRecord(resized, width, height);
  block_bytes_ = bytes;
  frame_.SetSize(width, height);
  frame_.MarkChanged();
  // The old block goes only after the record points to the new one.
  delete[] old;
  Refresh();
}

// A block above kSmallBlock is given up once less than a quarter of it would be used, so a canvas
// that was large for a moment does not hold the memory. Such a block of 4 MB serves sizes from 1
// to 4 MB.
bool Canvas::KeepsBlockFor(size_t bytes) const {
  return pixels_ && bytes <= block_bytes_ && (block_bytes_ <= kSmallBlock || bytes >= block_bytes_ / 4);
}

// Unlike Resize it carries no pixels over. A size that is not positive, or a failed allocation,
// keeps the present surface and just clears it.
void Canvas::ResizeAndClear(int32_t width, int32_t height) {
  width = std::min(width, kMaxSide);
  height = std::min(height, kMaxSide);
  if (width > 0 && height > 0 && image_ && (!pixels_ || width != W() || height != H())) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (KeepsBlockFor(bytes)) {
      SetImageRecord(pixels_, width, height);
      frame_.SetSize(width, height);
    } else if (auto* fresh = new (std::nothrow) uint8_t[bytes]()) {
      uint8_t* old = pixels_;
      SetImageRecord(fresh, width, height);
      block_bytes_ = bytes;
      frame_.SetSize(width, height);
      delete[] old;
    }
  }
  Clear();
  Refresh();
}

void Canvas::FitHeightToText(const char* text, int32_t width) {
  const int32_t h = MeasureText(text, width);
  // SetSize is for the object, Resize for the surface; Resize does not change the object's size by
  // itself.
  SetSize(width, h);
  Resize(width, h);
}

void Canvas::SetTextColour(uint32_t colour, double opacity) {
  style_.colour = colour;
  style_.alpha = ShareToByte(opacity);
}

void Canvas::SetFont(int32_t size, int32_t weight, const char* face) {
  style_.size = size;
  style_.weight = weight;
  // A longer name is cut to leave room for the closing zero, and null gives an empty name.
  const size_t n = face ? strnlen(face, sizeof(style_.face) - 1) : 0;
  std::memcpy(style_.face, face ? face : "", n);
  style_.face[n] = 0;
}

// A negative value leaves that setting alone, so either can be changed without the other.
void Canvas::SetSpacing(int32_t pitch, int32_t row_space) {
  if (pitch >= 0) style_.pitch = pitch;
  if (row_space >= 0) style_.row_space = row_space;
}

void Canvas::SetMargins(int32_t left, int32_t right) {
  style_.left_margin = left;
  style_.right_margin = right;
}

void Canvas::SetTextStyle(const TextStyle* style) {
  if (!style) return;
  style_ = *style;
  // The caller's face may fill the whole array without a closing zero.
  style_.face[sizeof(style_.face) - 1] = 0;
}

void Canvas::DrawText(int32_t x, int32_t y, const char* text) {
  if (!renderer_ || !text) return;
  renderer_->Lock();
  // Draw uses the renderer's current style, which tags in the text can change. The renderer's own
  // style is put back before Unlock, so the next user finds it as it was.
  TextStyle saved;
  renderer_->GetStyle(&saved);
  renderer_->SetStyle(&style_);
  renderer_->Draw(pixels_, W(), H(), x, y, text);
  renderer_->SetStyle(&saved);
  renderer_->Unlock();
  frame_.MarkChanged();
}

// The style is passed along with the call, so there is none to save and restore.
void Canvas::DrawCharacter(int32_t x, int32_t y, const char* ch) {
  if (!renderer_ || !ch) return;
  renderer_->Lock();
  renderer_->DrawCharacter(pixels_, W(), H(), x, y, style_, ch);
  renderer_->Unlock();
  frame_.MarkChanged();
}

int32_t Canvas::MeasureText(const char* text, int32_t width) {
  if (!renderer_ || !text) return 0;
  TextStyle saved;
  renderer_->GetStyle(&saved);
  renderer_->SetStyle(&style_);
  const int32_t h = renderer_->MeasureHeight(width, text);
  renderer_->SetStyle(&saved);
  return h;
}

// Counts GBK text: a byte from 0x81 up starts a two-byte character. At size 16 and pitch 1 such a
// character takes 18 and any other byte 9. A lone lead byte at the end counts as a full character
// and ends the loop.
int64_t Canvas::RunWidth(std::string_view s) const {
  int64_t width = 0;
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) >= 0x81) {
      width += int64_t(style_.size) + 2 * int64_t(style_.pitch);
      i += 2;
    } else {
      width += (int64_t(style_.size) + 1) / 2 + style_.pitch;
      i += 1;
    }
  }
  return width;
}

void Canvas::DrawTextCentred(int32_t cx, int32_t cy, const char* text) {
  if (!text) return;
  const int64_t width = RunWidth(text);
  // At size 16 and pitch 0 "AB" is 16 wide, so centring on (100, 50) draws from (92, 42).
  DrawText(ClampTo32(cx - width / 2), ClampTo32(int64_t(cy) - style_.size / 2), text);
}

void Canvas::DrawPlainText(int32_t x, int32_t y, const char* text) {
  if (!text) return;
  // Escaped so that tags in the text are shown and not obeyed.
  DrawText(x, y, EscapePanelMarkup(text).c_str());
}

void Canvas::DrawPlainTextCentred(int32_t cx, int32_t cy, const char* text) {
  if (!text) return;
  // Centred on the text as shown, not on its escapes.
  const int64_t width = RunWidth(text);
  DrawText(ClampTo32(cx - width / 2), ClampTo32(int64_t(cy) - style_.size / 2), EscapePanelMarkup(text).c_str());
}

void Canvas::DrawTextLines(const char* text, int32_t y) {
  if (!text) return;
  const std::string_view s(text);
  const int64_t size = style_.size;
  const int64_t single = (size + 1) / 2 + style_.pitch;
  const int64_t wide = size + 2 * int64_t(style_.pitch);
  const int64_t room = int64_t(W()) - style_.right_margin - style_.left_margin;
  // Recognising tags applies them to the renderer's style: keep it.
  TextStyle saved;
  if (renderer_) renderer_->GetStyle(&saved);
  int64_t centre = int64_t(y) + size / 2;
  size_t i = 0;
  while (i < s.size()) {
    std::string line;
    int64_t used = 0;
    while (i < s.size()) {
      size_t n = 1;
      int64_t w = single;
      if (s[i] == '<' && renderer_) {
        const size_t end = MarkupTextRenderer::FindTagEnd(s, i);
        // A recognised tag is taken whole, both brackets included, so a line break cannot split
        // it. It counts as one narrow character.
        if (end != std::string_view::npos && renderer_->ParseTag(s.data() + i + 1, end - i - 1)) n = end - i + 1;
      } else if (static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size()) {
        n = 2;
        w = wide;
      }
      // A line takes at least one character, however narrow the room.
      if (!line.empty() && used + w > room) break;
      line.append(s.substr(i, n));
      used += w;
      i += n;
    }
    const int64_t top = centre - size / 2;
    // True when the next line would not fit but text remains, so this line must end in dots. With
    // H() 50, size 16 and row space 4 the limit is 14: the line at top 0 passes, the one at 20 is
    // cut. Three bytes are the least the longer replacement needs.
    if (int64_t(H()) - 2 * size - style_.row_space < top && i < s.size() && line.size() > 2) {
      size_t last_wide = std::string::npos;
      for (size_t k = 0; k < line.size();) {
        if (static_cast<unsigned char>(line[k]) >= 0x81 && k + 1 < line.size()) {
          last_wide = k;
          k += 2;
        } else {
          ++k;
        }
      }
      const size_t back = last_wide == std::string::npos ? 0 : line.size() - last_wide;
      // Dots must not cut a two-byte character in half. If the last one starts 2 or 4 bytes from
      // the end, two dots replace a whole character or the two bytes after it. At 3 bytes, three
      // dots replace it and the byte that follows.
      if (back == 2 || back == 4) {
        line.replace(line.size() - 2, 2, "..");
      } else {
        line.replace(line.size() - 3, 3, "...");
      }
    }
    // Reading tags may have changed the renderer's style, and DrawText keeps whatever it finds
    // there, so the saved one goes back before the line is drawn.
    if (renderer_) renderer_->SetStyle(&saved);
    DrawTextCentred(W() / 2, ClampTo32(centre), line.c_str());
    if (renderer_) renderer_->GetStyle(&saved);
    centre += size + style_.row_space;
    if (centre - size / 2 > int64_t(H()) - size) break;
  }
  if (renderer_) renderer_->SetStyle(&saved);
}

void Canvas::DrawFittedText(const char* text, int32_t fixed_size, int32_t pad_x, int32_t pad_y) {
  if (!text) return;
  // FitTextInBox gets pointers to this copy and to style_, and DrawText then uses both as the
  // fitting left them. The caller's text is not touched.
  std::string working(plat::GbkTruncate(text, 259));
  const TextOrigin at = FitTextInBox(W(), H(), &working, &style_, pad_x, pad_y, fixed_size);
  DrawText(at.x, at.y, working.c_str());
}
