#pragma once
// A number drawn with ten digit frames, with an optional suffix and a count
// toward a target in timed steps: scores, ranks, clocks and card counts.
#include <cstdint>
#include <string>

#include "engine/objects/widgets/image_text_object.h"

class ImageNumberObject : public ImageTextObject {
 public:
  ImageNumberObject() = default;
  ~ImageNumberObject() override = default;

  // Cells twice a digit frame wide, so a digit's cell is one frame; "0" to
  // "9" are frames 0 to 9.
  virtual void BindDigits(const char* image_name, uint32_t flags);
  virtual int32_t GetNumber() const { return value_; }
  virtual void SetNumber(int32_t value);
  virtual void SetSuffix(const char* text);
  virtual void ClearSuffix();
  // Wraps as a 32-bit word.
  virtual void AddNumber(int32_t delta);
  // The suffix's characters and "-" show only when glyphs are bound to them.
  virtual void ShowNumber();
  // Counts by |step| (0 counts by 1) every interval (0: the shortest) and
  // ends on the target; answers the action's id, 0 when none was started.
  virtual uint64_t CountTo(int32_t target, int32_t step, uint32_t interval, const EngineEvent* done);
  virtual void StopCounting();

  const std::string& GetSuffix() const { return suffix_; }

 private:
  int32_t value_ = 0;
  std::string suffix_;
};

struct CountParams {
  int32_t target;
  int32_t step;  // positive
};

// One counting tick of an ImageNumberObject; done on the target.
int CountStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
