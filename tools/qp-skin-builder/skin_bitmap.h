#pragma once
// A 32-bit drawing surface for the skin's pictures: straight (not
// premultiplied) 0xAARRGGBB words, rows top to bottom, the layout the engine's
// images use. Shapes are anti-aliased by sampling a 4 x 4 grid in each pixel.
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace skin {

// 0xAARRGGBB helpers.
constexpr uint32_t Rgb(uint32_t rgb) { return 0xFF000000u | rgb; }
constexpr uint32_t Argb(uint32_t a, uint32_t rgb) { return (a << 24) | (rgb & 0xFFFFFF); }
// `c` moved towards white (amount > 0) or black (amount < 0), alpha kept.
uint32_t Shade(uint32_t c, double amount);
// Grey of the same lightness, alpha kept.
uint32_t Greyed(uint32_t c);
uint32_t Mix(uint32_t a, uint32_t b, double t);

class Bitmap {
 public:
  using Inside = std::function<bool(double x, double y)>;

  Bitmap() = default;
  Bitmap(int width, int height, uint32_t fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  uint32_t& At(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

  void Fill(uint32_t c);
  // Paints `c` over what is there, `coverage` 0..1 scaling its alpha.
  void Blend(int x, int y, uint32_t c, double coverage = 1.0);
  void FillRect(int x, int y, int w, int h, uint32_t c);
  // Replaces pixels, alpha included (for holes).
  void ClearRect(int x, int y, int w, int h, uint32_t c = 0);
  void FrameRect(int x, int y, int w, int h, uint32_t c, int thickness = 1);
  // Top-to-bottom gradient.
  void VerticalGradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom);
  void HorizontalGradient(int x, int y, int w, int h, uint32_t left, uint32_t right);
  // Any shape: `inside` is asked for sample points of the box's pixels.
  void FillShape(double x0, double y0, double x1, double y1, uint32_t c, const Inside& inside);
  void FillRoundRect(double x, double y, double w, double h, double r, uint32_t c);
  void FillEllipse(double cx, double cy, double rx, double ry, uint32_t c);
  void Ring(double cx, double cy, double r, double thickness, uint32_t c);
  void FillPolygon(const std::vector<std::pair<double, double>>& points, uint32_t c);
  void Line(double x0, double y0, double x1, double y1, double thickness, uint32_t c);
  // A rounded panel: border colour, a vertical gradient body and a light
  // line inside the top edge.
  void Panel(int x, int y, int w, int h, int radius, uint32_t border, uint32_t top, uint32_t bottom);
  // `source` over this at (x, y).
  void Draw(const Bitmap& source, int x, int y);
  // `source` scaled to w x h (box filter when shrinking) over this at (x, y).
  void DrawScaled(const Bitmap& source, int x, int y, int w, int h);
  // Copy of a rectangle.
  Bitmap Crop(int x, int y, int w, int h) const;
  // Visible pixels whose RGB is exactly the engine's colour key get one step
  // off it, so they stay visible on keyed canvases; clear pixels become 0.
  void AvoidColourKey();

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace skin
