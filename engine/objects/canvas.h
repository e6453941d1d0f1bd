#pragma once
// A scene object with its own 32-bit pixel surface that code draws into:
// fills, lines, borders, images and (marked-up) text. The render pass draws
// it like a picture of one frame; the paint module frees its pixels when the
// canvas goes.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/resources/image_data.h"
#include "engine/objects/game_object.h"
#include "engine/objects/text_style.h"

class MarkupTextRenderer;

class Canvas : public GameObject {
 public:
  // Larger surfaces are cut to this on each side.
  static constexpr int32_t kMaxSide = 4096;

  Canvas() = default;
  ~Canvas() override;

  int GetType() const override { return 3; }
  ImageFrame* GetImage() override { return &frame_; }

  virtual void Create(int32_t width, int32_t height, uint32_t background, MarkupTextRenderer* renderer);
  // Blue, green, red, alpha bytes as one little-endian word; alpha 0 for the key.
  virtual uint32_t ToPixel(uint32_t colour, uint32_t key) const;
  virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  virtual void Clear();
  virtual void SetPixel(int32_t x, int32_t y, uint32_t colour);
  virtual void SetPixelAlpha(int32_t x, int32_t y, double alpha);
  virtual void DrawBorder(uint32_t colour, int32_t thickness);
  virtual void DrawDottedBorder(uint32_t colour);
  virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  virtual void DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int filled);
  // DrawRect's pixels without marking the image changed or refreshing: for
  // many rectangles drawn together and refreshed once.
  void PaintRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int filled);
  virtual void DrawDottedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  virtual void DrawImage(const ImageDesc* desc, int32_t x, int32_t y, int32_t w, int32_t h, double angle,
                         double opacity);
  virtual void DrawThreeParts(const ImageDesc* top, const ImageDesc* middle, const ImageDesc* bottom);
  virtual void StretchVertical(ImageDesc desc);
  virtual void StretchHorizontal(ImageDesc desc);
  virtual void InvertRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  virtual void FitHeightToText(const char* text, int32_t width);
  // The surface resampled to a new size; the object's own size stays. A new
  // size whose pixels fit the surface's block keeps the block (see
  // KeepsBlockFor), so that a canvas sized back and forth allocates nothing.
  using GameObject::Resize;
  virtual void Resize(int32_t width, int32_t height);
  // A surface of the new size, cleared: for a surface drawn again from
  // nothing, whose old pixels a resample would only copy to be wiped.
  void ResizeAndClear(int32_t width, int32_t height);
  // The bytes the surface's block holds, of which its pixels use width x height x 4.
  size_t BlockBytes() const { return block_bytes_; }
  // Blocks up to this size are kept for any surface that fits them; a
  // larger one only while the surface uses a quarter of it or more, so a
  // canvas never holds more than four times its pixels or this.
  static constexpr size_t kSmallBlock = 16 * 1024;
  virtual void ApplyColourKey();
  // The colour key over a rectangle only (left, top inclusive; clamped to the surface).
  void ApplyColourKeyIn(int64_t left, int64_t top, int64_t right, int64_t bottom);
  virtual void Tint(uint32_t colour, double amount);
  virtual void MaskByImage(const ImageDesc* desc);
  virtual void Darken();
  virtual void SetBackgroundColour(uint32_t colour) { background_ = colour; }
  virtual void SetMatteColor(uint32_t colour) { frame_.SetMatteColor(colour); }
  virtual void SetColourKey(uint32_t key);
  virtual void SetTextColour(uint32_t colour, double opacity);
  virtual void SetFont(int32_t size, int32_t weight, const char* face);
  virtual void SetSpacing(int32_t pitch, int32_t row_space);
  virtual void SetItalic(int flag) { style_.italic = flag; }
  virtual void SetUnderline(int flag) { style_.underline = flag; }
  virtual void SetMargins(int32_t left, int32_t right);
  virtual void SetTextStyle(const TextStyle* style);
  virtual void DrawText(int32_t x, int32_t y, const char* text);
  virtual void DrawTextCentred(int32_t cx, int32_t cy, const char* text);
  // One character (one or two GBK bytes) of a text laid out elsewhere, drawn
  // exactly as DrawText would draw it alone, without the mark-up's layout.
  void DrawCharacter(int32_t x, int32_t y, const char* ch);
  // Text that is never mark-up (other players' names and words): drawn as it came.
  void DrawPlainText(int32_t x, int32_t y, const char* text);
  void DrawPlainTextCentred(int32_t cx, int32_t cy, const char* text);
  virtual void DrawTextLines(const char* text, int32_t y);
  virtual void DrawFittedText(const char* text, int32_t fixed_size, int32_t pad_x, int32_t pad_y);
  virtual uint32_t GetTextColour() const { return style_.colour; }
  virtual int32_t MeasureText(const char* text, int32_t width);
  virtual uint32_t GetColourKey();
  virtual uint32_t GetBackgroundColour() const { return background_; }
  virtual uint32_t GetMatteColor() { return static_cast<uint32_t>(frame_.GetMatteColor()); }
  // Outside the surface: 0.
  virtual uint32_t GetPixel(int32_t x, int32_t y) const;
  virtual uint8_t GetPixelAlpha(int32_t x, int32_t y) const;
  // The surface's size; through a const canvas or a GameObject the object's.
  using GameObject::GetHeight;
  using GameObject::GetWidth;
  virtual int32_t GetWidth() { return frame_.GetWidth(); }
  virtual int32_t GetHeight() { return frame_.GetHeight(); }
  virtual ImageDesc* GetFrameInfo(ImageDesc* out) {
    frame_.GetDesc(out);
    return out;
  }
  virtual uint8_t* GetPixels() { return pixels_; }
  // What draws its texts (null: it draws none); Create takes it again.
  MarkupTextRenderer* GetTextRenderer() const { return renderer_; }
  virtual void GetTextStyle(TextStyle* out) const {
    if (out) *out = style_;
  }

 private:
  // The width the renderer gives a run of text in the current style.
  int64_t RunWidth(std::string_view s) const;
  void SetImageRecord(uint8_t* pixels, int32_t width, int32_t height);
  bool KeepsBlockFor(size_t bytes) const;
  void PutPixel(int32_t x, int32_t y, uint32_t pixel);
  void FillRow(int32_t y, int32_t left, int32_t right, uint32_t pixel);
  // Rows top..bottom (exclusive) filled from left to right: the first filled, the others copies of it.
  void FillRows(int32_t top, int32_t bottom, int32_t left, int32_t right, uint32_t pixel);
  // Orders and clamps a rectangle to the surface; false when it is empty.
  bool ClampRect(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) const;
  uint32_t Key() { return frame_.GetColorKey(); }
  int32_t W() const { return width_; }
  int32_t H() const { return height_; }

  ImageFrame frame_;
  ImageData* image_ = nullptr;
  uint8_t* pixels_ = nullptr;
  size_t block_bytes_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  TextStyle style_;
  MarkupTextRenderer* renderer_ = nullptr;
  uint32_t background_ = kNoColor;
};
