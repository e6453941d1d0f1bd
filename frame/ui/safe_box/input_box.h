#pragma once
// A framed one-line field: the "InputBoxBkg" frame stretched to the field's
// size, its inside filled with the edit's colour and the edit centred in it.
#include <cstdint>
#include <string>

#include "engine/objects/control.h"

class Canvas;
class InputEdit;

class InputBox : public Control {
 public:
  static constexpr uint32_t kEditColour = 0xDCF0E6;

  void OnCreate() override;
  // Negative sizes change nothing; 0 means the image's.
  virtual void SetBoxSize(int32_t width, int32_t height);
  virtual void SetBoxWidth(int32_t width);
  virtual void SetBoxHeight(int32_t height);
  virtual void Layout();
  virtual void Focus();
  virtual void ClearText();
  virtual void SetText(const char* text);
  virtual std::string GetText();
  // Paints x0 <= x < x1, y0 <= y < y1 of the frame unless `colour` is the key.
  virtual void FillFrameRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);

  void SetMaxLength(int32_t bytes);
  void SetEditFlags(uint32_t flags);
  uint32_t GetEditFlags();
  InputEdit* GetEdit();
  Canvas* GetFrameCanvas();
  int32_t GetBoxWidth() const { return box_width_; }
  int32_t GetBoxHeight() const { return box_height_; }

 private:
  int32_t box_width_ = 0;
  int32_t box_height_ = 0;
  uint32_t edit_id_ = 0;
  uint32_t frame_id_ = 0;
};

// The parts every framed field starts with, at the size of "InputBoxBkg"
// (at least `min_width` wide): its face, the frame canvas and the digit edit,
// `edit_margin` narrower than the field. Null when the edit could not be made.
InputEdit* BuildInputField(Control* owner, int32_t min_width, int32_t edit_margin, uint32_t* frame_id);

// Skin pictures stretched to a size, the field's frames and the input bar's
// backgrounds: a piece of `image` (source rectangle in its own coordinates)
// drawn into a rectangle of `canvas`.
void DrawImagePiece(Canvas* canvas, const ImageDesc& image, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                    int32_t dx, int32_t dy, int32_t dw, int32_t dh);
// Corners kept, edges and inside stretched to width x height.
void DrawNineSlice(Canvas* canvas, const ImageDesc& image, int32_t width, int32_t height);
// Wider than the image: both halves kept, a two-column strip from the middle
// stretched between them; narrower: the two ends cut to meet in the middle.
void DrawThreeSlice(Canvas* canvas, const ImageDesc& image, int32_t width, int32_t height);
