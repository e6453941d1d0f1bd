#pragma once
// The timed-action kinds that work on an object: blink, rotate, fade,
// show/hide, move, frame animation, resize and flip. The target is always a
// GameObject (a Picture for the frame and flip kinds); the starters in
// EngineObject fill the parameter blocks.
#include <cstdint>

#include "engine/core/resources/image_data.h"
#include "engine/core/modules/timed_action_list.h"

struct BlinkParams {
  double step;
  double maximum;
  double minimum;
  int32_t count;  // 0 or less: until cancelled
};

struct RotateParams {
  double step;
  double final_angle;
};

struct FadeParams {
  double step;
  double final_alpha;
};

struct ShowHideParams {
  uint8_t show;
};

struct MoveParams {
  double speed;
  double acceleration;
  double limit;
  double x;
  double y;
};

struct FrameAnimationParams {
  uint32_t start_frame;
  uint32_t mode;
  uint32_t value;
  uint32_t length;
};

struct ResizeParams {
  int32_t width;  // tracked
  int32_t height;
  int32_t final_width;
  int32_t final_height;
  int32_t width_step;
  int32_t height_step;
};

struct FlipParams {
  int32_t step;
  int32_t final_angle;
  int32_t flipped;
  ImageDesc other_face;
  int32_t base_width;
  int32_t angle;
};

int BlinkStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int RotateStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int FadeStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int ShowHideStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int MoveStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int FrameAnimationStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
// Modes 0-2 change the frame only where one frame's delay ends, and end at their length.
uint32_t FrameAnimationRest(SceneObject* target, const uint8_t* params, uint32_t elapsed);
int ResizeStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int FlipStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
