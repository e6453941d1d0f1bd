#pragma once
// The 77 chat faces: a round face whose eyes and mouth show what its name
// says (glad, sad, startled ...), its colour warm or cool with the mood,
// bobbing and blinking over its frames.
#include <array>
#include <string_view>

#include "tools/qp-skin-builder/skin_bitmap.h"

namespace skin {

constexpr int kFaceCount = 77;
constexpr int kFaceFrames = 4;
// The faces' two-character names (GBK), in the order of the face index.
extern const std::array<const char*, kFaceCount> kFaceNames;

enum class FaceEyes { kDots, kGlad, kClosed, kWide };
enum class FaceMouth { kSmile, kRound, kFrown, kFlat, kTongue };
struct FaceLook {
  FaceEyes eyes;
  FaceMouth mouth;
};
// The look of the face of that name (GBK); plain dots and a flat mouth for a
// name that is not a face's.
FaceLook FaceLookOf(std::string_view name);

Bitmap FaceFrame(int index, int frame, int size);

}  // namespace skin
