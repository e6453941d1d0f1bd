#pragma once
// The building blocks of the skin's pictures: buttons with their four state
// frames, check boxes, digit strips and glyph strings, labels, boards, the
// nine-slice templates and animated banners.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "tools/qp-skin-builder/skin_bitmap.h"
#include "tools/qp-skin-builder/skin_pack.h"
#include "tools/qp-skin-builder/skin_text.h"

namespace skin {

enum ButtonState { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

// Colour schemes of the buttons.
constexpr uint32_t kGreen = Rgb(0x2E8B3A);
constexpr uint32_t kBlue = Rgb(0x2F6DB5);
constexpr uint32_t kOrange = Rgb(0xD9822B);
constexpr uint32_t kRedButton = Rgb(0xB83A32);
constexpr uint32_t kGrey = Rgb(0x6B7480);
constexpr uint32_t kGold = Rgb(0xC99A2E);
constexpr uint32_t kWood = Rgb(0x7A4A24);
// The paper of boards and message bodies.
constexpr uint32_t kPaperTop = Rgb(0xFBF6E6);
constexpr uint32_t kPaperBottom = Rgb(0xEFE4C4);

// Draws the content of one state over the button's face.
using ButtonContent = std::function<void(Bitmap& face, ButtonState state)>;

class SkinArt {
 public:
  explicit SkinArt(TextPainter& text) : text_(text) {}
  TextPainter& Text() { return text_; }

  // Four frames: normal, hover (lighter), pressed (darker, content one pixel
  // down), disabled (grey); clear outside the rounded face.
  SkinImage Button(int w, int h, uint32_t colour, const ButtonContent& content, int radius = 5);
  SkinImage CaptionButton(int w, int h, std::string_view caption, uint32_t colour, int text_height = 0);
  // Two-character captions one under the other.
  SkinImage VerticalButton(int w, int h, std::string_view caption, uint32_t colour);
  // A round button with a white cross.
  SkinImage CloseButton(int size, uint32_t colour = kRedButton);
  // A square button with a white triangle pointing to `direction` degrees
  // (0 right, 90 down, 180 left, 270 up).
  SkinImage ArrowButton(int w, int h, double direction, uint32_t colour = kGrey);
  // Frame 0 clear, frame 1 ticked.
  SkinImage CheckBox(int size);

  // Frames "0" ... "9" and then the characters of `extra` (one frame each).
  SkinImage Digits(int w, int h, uint32_t colour, uint32_t outline, std::string_view extra = {});
  // One frame per character of `chars` (GBK), each w x h.
  SkinImage Glyphs(std::string_view chars, int w, int h, uint32_t colour, uint32_t outline);
  // A picture of the text, sized to it (plus the outline).
  SkinImage Label(std::string_view text, int height, uint32_t colour, uint32_t outline = 0);
  // A board: rounded frame, gradient body, optional title band.
  Bitmap Board(int w, int h, std::string_view title, uint32_t frame, uint32_t body_top, uint32_t body_bottom);
  // Text on a ribbon, pulsing over `frames` frames of `delay` ms each.
  SkinImage Banner(std::string_view text, int w, int h, uint32_t colour, int frames = 4, uint32_t delay = 150);

  static SkinImage Single(Bitmap b) { return Stack({std::move(b)}); }
  static SkinImage Stack(std::vector<Bitmap> frames) {
    SkinImage image;
    image.frames = std::move(frames);
    return image;
  }

 private:
  TextPainter& text_;
};

// Bold text with a dark shadow, or an outline when one is given (for text
// that lies over pictures of any colour).
TextStyle Caption(int height, uint32_t colour = Rgb(0xFFFFFF), uint32_t outline = 0);

}  // namespace skin
