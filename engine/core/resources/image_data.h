#pragma once
// Decoded pictures and the small references by which objects draw them.
// An ImageData owns its buffers (allocated with new[], freed by
// FreeImageData); an ImageFrame only points into one that the painter owns.
#include <cstdint>

#include "engine/core/util/name_hash.h"

enum ImageFlags : uint32_t {
  IMAGE_TRANSPARENT = 1,
  IMAGE_PPS_BLOCK = 2,  // the palette field holds the 32-byte block of a pps file
  IMAGE_PALETTE = 4,
  IMAGE_ALPHA = 8,
  IMAGE_DELAYS = 16,
  IMAGE_SLICES = 32,
  IMAGE_CHANGED = 0x200,
};

constexpr uint32_t kNoColorKeyIndex = 256;  // palette image without a transparent index
constexpr uint32_t kNoColor = 0xff00ff;     // the engine's colour key: no colour
constexpr uint32_t kPpsBlockSize = 32;

// How a picture's alpha lies, worked out once from its pixels on first use.
// Only pictures whose pixels stay as decoded (those in the painter's cache)
// are ever summarised; anything else (a canvas draws into its own pixels)
// keeps kNever and is drawn the general way, with nothing assumed.
struct AlphaSummary {
  enum State : uint8_t { kNever = 0, kPending = 1, kKnown = 2 };
  uint8_t state = kNever;
  // Most 8-pixel stretches of a row are wholly clear or wholly opaque.
  uint8_t runs = 1;
  // No pixel has alpha 0.
  uint8_t no_clear = 0;
  // Rectangles of the whole picture (single-frame ones only) every pixel of
  // which covers: alpha 255 with an alpha channel, else alpha not 0. The
  // largest, then the one adding most to it (a card with round corners: a
  // wide one and a tall one). Empty when there is none.
  struct Box {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
  };
  Box opaque[2];
};

struct ImageData {
  uint32_t serial = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t* pixels = nullptr;
  uint32_t byte_size = 0;
  uint32_t color_key = 0;
  uint16_t frame_count = 0;
  uint16_t reserved1 = 0;
  uint32_t flags = 0;
  uint8_t* palette = nullptr;  // R, G, B per entry; the 32-byte block with IMAGE_PPS_BLOCK
  uint16_t palette_count = 0;
  uint16_t reserved2 = 0;
  uint32_t* delays = nullptr;  // ms per frame, with IMAGE_DELAYS
  int16_t slice_x = 0;         // pps extra A
  int16_t slice_y = 0;         // pps extra B
  int32_t frames_per_row = 0;  // > 1: a grid of that many columns (32-bit images only)
  uint32_t cache_time = 0;
  uint32_t reserved3 = 0;
  // Filled in lazily by the blitter, hence mutable; copies of the record
  // share the pixels and so the summary.
  mutable AlphaSummary alpha_summary;
};

struct ImageDesc {
  uint32_t serial = 0;
  ImageData* image = nullptr;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frame = 0;
  uint32_t matte_color = 0;  // kNoColor: blend; else 0xTTBBGGRR
  NameHashKey key;
};

class ImageFrameBase {
 public:
  virtual ~ImageFrameBase() = default;
  virtual bool SkipDraw() = 0;
  virtual bool HitTest(int32_t x, int32_t y) = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual bool IsCurrent() { return true; }
};

class ImageFrame : public ImageFrameBase {
 public:
  bool SkipDraw() override { return false; }
  // x, y within the sub-rectangle.
  bool HitTest(int32_t x, int32_t y) override;
  int32_t GetWidth() override { return desc_.width; }
  int32_t GetHeight() override { return desc_.height; }
  bool IsCurrent() override;

  virtual void SetDesc(const ImageDesc& desc) { desc_ = desc; }
  virtual ImageData* GetImage() { return desc_.image; }
  virtual void SetImage(ImageData* image) { desc_.image = image; }
  virtual void MarkChanged();
  virtual void ClearChanged();
  virtual uint32_t GetColorKey();
  virtual void GetDesc(ImageDesc* out) { *out = desc_; }
  virtual int32_t GetLeft() { return desc_.left; }
  virtual int32_t GetTop() { return desc_.top; }
  virtual uint32_t GetFrameDelay(int32_t frame);
  virtual uint32_t GetTotalDelay();
  virtual int32_t GetFrameIndex() { return desc_.frame; }
  virtual int32_t GetMatteColor() { return static_cast<int32_t>(desc_.matte_color); }
  virtual int32_t GetSliceX();
  virtual int32_t GetSliceY();
  // x, y within the whole frame; 0 outside it.
  virtual uint32_t GetColorAt(int32_t x, int32_t y);
  virtual uint8_t GetAlphaAt(int32_t x, int32_t y);
  virtual uint32_t GetFrameCount();
  virtual NameHashKey GetKey() { return desc_.key; }
  virtual int32_t GetSerial() { return static_cast<int32_t>(desc_.serial); }
  virtual void SetSize(int32_t width, int32_t height) {
    desc_.width = width;
    desc_.height = height;
  }
  virtual uint32_t SetFrame(int32_t frame);
  virtual uint32_t AdvanceByTime(uint32_t time, int32_t start);
  virtual uint32_t NextFrame();
  virtual void SetMatteColor(uint32_t color) { desc_.matte_color = color; }

  const ImageDesc& Desc() const { return desc_; }
  uint32_t refresh_time = 0;  // last refresh by the painter

 private:
  // Byte offset of pixel (x, y) of the current frame, or -1 when it lies
  // outside the frame or the pixel buffer.
  int64_t PixelOffset(int32_t x, int32_t y, uint32_t bytes_per_pixel) const;
  bool IsGrid() const { return desc_.image->frames_per_row > 1; }

  ImageDesc desc_;
};

// Frame `frame` of a 32-bit image as a new one-frame image.
ImageData* ExtractImageFrame(ImageData* out, const ImageData* source, int32_t frame);
void FreeImageData(ImageData* image);
void CopyImageData(const ImageData* source, ImageData* destination, bool copy_pixels);

// Remainder in 0 .. count - 1 for any frame number (count > 0).
inline uint32_t WrapFrameIndex(int64_t frame, uint32_t count) {
  int64_t r = frame % static_cast<int64_t>(count);
  return static_cast<uint32_t>(r < 0 ? r + count : r);
}
