#pragma once
// The animated bar of the wait tip: six segments shaded from the foreground
// colour (segment 3) towards the background, whose colours turn round by one
// segment on every animation step.
#include <array>
#include <cstdint>

class CWaitBarCtrl {
 public:
  static constexpr int kSegments = 6;
  static constexpr uint32_t kDefaultForeground = 0x1A462E;  // 46, 70, 26
  static constexpr uint32_t kDefaultBackground = 0x429473;  // 115, 148, 66

  CWaitBarCtrl();

  // Colours are 0x00BBGGRR.
  void SetColors(uint32_t foreground, uint32_t background);
  // One animation step: with the direction set every colour moves one segment
  // up (the last one's to the first), else one down.
  void Step();
  void SetHorizontal(bool horizontal) { horizontal_ = horizontal; }
  void SetForward(bool forward) { forward_ = forward; }

  // Paints the bar into a 32-bit B, G, R, A buffer of `stride` words a row, in
  // the rectangle [x, x + width) x [y, y + height).
  void Paint(uint32_t* pixels, int stride, int x, int y, int width, int height) const;

  uint32_t SegmentColour(int i) const { return segments_[i]; }
  uint32_t foreground() const { return foreground_; }
  uint32_t background() const { return background_; }

  // The animation period the tip runs the bar with.
  static constexpr uint32_t kStepMs = 200;

 private:
  void BuildGradient();
  uint32_t StepColour(uint32_t colour) const;

  std::array<uint32_t, kSegments> segments_{};
  uint32_t foreground_ = 0;
  uint32_t background_ = 0xFFFFFF;
  bool horizontal_ = true;
  bool forward_ = true;
  int steps_[3] = {0, 0, 0};  // red, green, blue
};

// 0x00BBGGRR as a B, G, R, A pixel.
inline uint32_t ColourToPixel(uint32_t colour) {
  return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}
