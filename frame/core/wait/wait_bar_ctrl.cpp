/*
 * Keeps six segment colours shaded between two colours, turns them round and paints them as a bar.
 * SetColors rebuilds the shades and thereby undoes any turning done by Step; Paint reads the
 * segments as they stand. Six calls of Step in one direction bring the first arrangement back.
 */
#include "frame/core/wait/wait_bar_ctrl.h"

#include <algorithm>

namespace {

int Channel(uint32_t colour, int i) { return static_cast<int>(colour >> (8 * i) & 0xFF); }

}  // namespace

CWaitBarCtrl::CWaitBarCtrl() { SetColors(kDefaultForeground, kDefaultBackground); }

void CWaitBarCtrl::SetColors(uint32_t foreground, uint32_t background) {
  foreground_ = foreground & 0xFFFFFF;
  background_ = background & 0xFFFFFF;
  BuildGradient();
}

uint32_t CWaitBarCtrl::StepColour(uint32_t colour) const {
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    int c = Channel(colour, i);
    int bg = Channel(background_, i);
    // The step points from the background to the foreground: moving back by it
    // goes towards the background and stops there.
    int next = c - steps_[i];
    // The sign of the step tells on which side the background lies, hence which limit applies. A
    // step of 0 leaves the channel unchanged.
    if (steps_[i] > 0) next = std::max(next, bg);
    if (steps_[i] < 0) next = std::min(next, bg);
    out |= static_cast<uint32_t>(std::clamp(next, 0, 255)) << (8 * i);
  }
  return out;
}

void CWaitBarCtrl::BuildGradient() {
  // Integer division drops the remainder. With the default colours red gives (46 - 115) / 3 = -23,
  // so segments 3 to 0 have red 46, 69, 92 and 115.
  for (int i = 0; i < 3; ++i) steps_[i] = (Channel(foreground_, i) - Channel(background_, i)) / 3;
  segments_[3] = foreground_;
  for (int i = 2; i >= 0; --i) segments_[i] = StepColour(segments_[i + 1]);
  for (int i = 4; i < kSegments; ++i) segments_[i] = StepColour(segments_[i - 1]);
}

void CWaitBarCtrl::Step() {
  if (forward_)
    std::rotate(segments_.rbegin(), segments_.rbegin() + 1, segments_.rend());
  else
    std::rotate(segments_.begin(), segments_.begin() + 1, segments_.end());
}

void CWaitBarCtrl::Paint(uint32_t* pixels, int stride, int x, int y, int width, int height) const {
  if (!pixels || width <= 0 || height <= 0) return;
  auto fill = [&](int left, int top, int right, int bottom, uint32_t colour) {
    uint32_t p = ColourToPixel(colour);
    for (int row = top; row < bottom; ++row) std::fill(pixels + row * stride + left, pixels + row * stride + right, p);
  };
  fill(x, y, x + width, y + height, background_);
  int extent = horizontal_ ? width : height;
  // The last segment takes the remainder: an extent of 100 gives five segments of 16 and a last
  // one of 20. Below 6 the size is 0 and the last segment covers the whole bar.
  int size = extent / kSegments;
  for (int i = 0; i < kSegments; ++i) {
    int from = i * size;
    int to = i == kSegments - 1 ? extent : (i + 1) * size;
    if (horizontal_)
      fill(x + from, y, x + to, y + height, segments_[i]);
    else
      fill(x, y + from, x + width, y + to, segments_[i]);
  }
}
