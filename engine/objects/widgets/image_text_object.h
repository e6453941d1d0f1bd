#pragma once
// Text written with glyphs cut from images instead of a font: each GBK
// character code is bound to one frame of a multi-frame image, and the text
// is composed on a canvas (the face) placed left of, right of or centred on
// the object's own position. Glyphs go into fixed cells (a single-byte
// character's half as wide) or, proportional, keep their own sizes.
#include <cstdint>
#include <map>
#include <string_view>

#include "engine/core/resources/image_data.h"
#include "engine/objects/control.h"

class Canvas;

class ImageTextObject : public Control {
 public:
  enum Flags : uint32_t {
    kLeftAligned = 1,  // the object's x is the text's left edge
    kCentred = 2,      // neither 1 nor 4: callers pass 2
    kRightAligned = 4,
    kSuffix = 8,  // ImageNumberObject's suffix is shown
    kProportional = 16,
  };
  // DrawText's pen: at x, or back from it by a quarter or half of the cells.
  static constexpr int kPenAtX = 1, kPenQuarterBack = 2, kPenHalfBack = 0;
  static constexpr uint32_t kColourKey = 0xFF00FF;

  ImageTextObject() = default;
  ~ImageTextObject() override { glyphs_.clear(); }

  // The move, then the canvas re-aligned to the new position.
  void MoveBy(double dx, double dy) override;

  virtual void Create(int32_t cell_width, int32_t cell_height, uint32_t flags);
  // The code is the first byte, or the first two as one double-byte code;
  // it replaces any earlier binding. False for a null string or glyph.
  virtual bool AddGlyph(const char* character, const ImageDesc* desc);
  // The n-th character gets frame n of the image, as far as both go.
  virtual void BindCharacters(const char* characters, const char* image_name);
  // Rebuilds the canvas at the text's width.
  virtual void SetText(const char* text);
  virtual void DrawText(Canvas* canvas, int32_t x, int32_t y, const char* text, int mode);
  virtual void Align();
  // Takes effect at the next SetText.
  virtual void SetSpacing(int32_t pixels) { spacing_ = pixels; }

  // Null before Create.
  Canvas* GetCanvas();
  int32_t MeasureWidth(std::string_view text) const;
  const ImageDesc* FindGlyph(uint32_t code) const;
  size_t GetGlyphCount() const { return glyphs_.size(); }
  uint32_t GetTextFlags() const { return flags_; }
  int32_t GetCellWidth() const { return cell_width_; }
  int32_t GetCellHeight() const { return cell_height_; }
  int32_t GetSpacing() const { return spacing_; }

 protected:
  void SetTextFlags(uint32_t flags) { flags_ = flags; }

 private:
  bool Proportional() const { return (flags_ & kProportional) != 0; }

  std::map<uint32_t, ImageDesc> glyphs_;
  uint32_t flags_ = 0;
  int32_t cell_width_ = 0;
  int32_t cell_height_ = 0;
  int32_t spacing_ = 0;
};
