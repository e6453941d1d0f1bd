#pragma once
// A scene object that shows one frame of a cached image: card faces,
// backgrounds, icons, the frames of an animation. The image data belongs to
// the painter's cache; the picture only holds its descriptor.
#include <cstdint>

#include "engine/core/resources/image_data.h"
#include "engine/objects/game_object.h"

class Picture : public GameObject {
 public:
  Picture() = default;
  ~Picture() override = default;

  int GetType() const override { return 2; }
  ImageFrame* GetImage() override { return &frame_; }

  // With `resize` the picture takes the descriptor's size; otherwise the
  // frame is drawn stretched to the picture's own size.
  virtual void SetImageDesc(const ImageDesc* desc, int resize);
  virtual void SetMatteColor(uint32_t color) { frame_.SetMatteColor(color); }

  // None of these refreshes the picture.
  ImageDesc* GetFrameInfo(ImageDesc* out) {
    frame_.GetDesc(out);
    return out;
  }
  uint32_t GetFrameCount() { return frame_.GetFrameCount(); }
  int32_t GetFrameIndex() { return frame_.GetFrameIndex(); }
  uint32_t GetTotalDelay() { return frame_.GetTotalDelay(); }
  // Only the low 16 bits of the frame number count.
  uint32_t GetFrameDelay(int32_t frame) { return frame_.GetFrameDelay(static_cast<uint16_t>(frame)); }
  // The time from frame `from` to frame `to`, wrapping past the last frame
  // when `to` is below `from`.
  uint32_t GetDelayBetween(int32_t from, int32_t to);
  uint32_t SetFrame(int32_t frame) { return frame_.SetFrame(static_cast<uint16_t>(frame)); }
  uint32_t FrameAtTime(uint32_t time, int32_t start_frame) { return frame_.AdvanceByTime(time, start_frame); }
  uint32_t NextFrame() { return frame_.NextFrame(); }

 private:
  ImageFrame frame_;
};
