#pragma once
// A scene object's geometry and drawing state, copied whole between the
// object, ObjectModule's registry and the painter's draw records.
#include <cstdint>

#include "engine/core/util/make_rect.h"

enum ObjectFlags : uint32_t {
  OBJECT_INPUT = 0x1,             // considered when looking for the object under the pointer
  OBJECT_CLIP = 0x2,              // drawing and hit tests limited to the clip rectangle
  OBJECT_EXACT_HIT = 0x4,         // hit only where the image is not transparent
  OBJECT_ONTO_OPAQUE = 0x8,       // alpha image painted only onto opaque destination pixels
  OBJECT_SMOOTH_ROTATE = 0x20,
  OBJECT_TOP_LAYER = 0x40,
  OBJECT_INPUT_THROUGH = 0x80,    // never the object under the pointer
  OBJECT_FOCUSABLE = 0x100,
  OBJECT_HAS_FOCUS = 0x200,
  OBJECT_CLIP_MOVES = 0x400,      // the clip rectangle moves with the object
  OBJECT_INVERT = 0x800,
  OBJECT_NOT_DRAWN = 0x1000,
  OBJECT_SMOOTH_SCALE = 0x4000,
  OBJECT_CONFINE_CURSOR = 0x8000,  // cursor kept in the clip rectangle while the left button is held
};

inline constexpr uint32_t kMaxLayer = 1000000;
inline constexpr uint32_t kTopLayer = 1000100;
inline constexpr double kMaxZ = 999989.0;

struct ObjectTransform {
  double x = 0;  // centre, scene coordinates
  double y = 0;
  double z = 0;      // order within the layer; greater is in front
  double angle = 0;  // degrees, counter-clockwise on screen
  double alpha = 0;
  double width = 0;
  double height = 0;
  uint32_t flags = 0;
  uint32_t layer = 0;
  uint32_t shown = 0;
  Rect clip;  // scene coordinates, with OBJECT_CLIP
};

// Shown and not switched off: the object is drawn.
inline bool IsDrawn(const ObjectTransform& t) { return t.shown != 0 && (t.flags & OBJECT_NOT_DRAWN) == 0; }
