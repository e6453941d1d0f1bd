#pragma once
// The 77 chat faces: a round face whose colour, eyes and mouth together are
// different for every face, bobbing and blinking over its frames.
#include <array>

#include "tools/qp-skin-builder/skin_bitmap.h"

namespace skin {

constexpr int kFaceCount = 77;
constexpr int kFaceFrames = 4;
// The faces' two-character names (GBK), in the order of the face index.
extern const std::array<const char*, kFaceCount> kFaceNames;

Bitmap FaceFrame(int index, int frame, int size);

}  // namespace skin
