/*
 * Advances running actions on scene objects, one step per call: blinking, turning, fading, moving,
 * resizing, flipping and playing frames. A step function returns nonzero once its action is
 * finished, and a null target counts as finished. Progress such as the current speed, angle or
 * remaining count is written back into the parameter block, so the same block must be passed on
 * every call. FrameAnimationRest changes nothing; it works out how long a frame animation can wait
 * before its next step matters.
 */
#include "engine/objects/object_action_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/blit/render_geometry.h"
#include "engine/objects/game_object.h"
#include "engine/objects/picture.h"

namespace {

// These casts are unchecked. The frame and flip actions must be given a Picture, the others a
// GameObject; null stays null and is tested by each caller.
GameObject* Object(SceneObject* target) { return static_cast<GameObject*>(target); }
Picture* PictureOf(SceneObject* target) { return static_cast<Picture*>(target); }

// One step of `speed` from `from` toward `to`.
double Toward(double from, double to, double speed) { return from + (from <= to ? 1.0 : -1.0) * speed; }

// A dimension one step nearer its final value, compared unsigned.
int32_t ResizeToward(int32_t value, int32_t final_value, int32_t step) {
  // The step is a size without direction; the signed comparison below picks the direction. From
  // 100 to 30 by 40 gives 60, then 30, because 20 would pass the final value.
  auto v = static_cast<uint32_t>(value);
  auto f = static_cast<uint32_t>(final_value);
  auto s = static_cast<uint32_t>(step);
  if (value > final_value) return static_cast<int32_t>(v - s > f ? v - s : f);
  if (value < final_value) return static_cast<int32_t>(v + s < f ? v + s : f);
  return value;
}

}  // namespace

// Swings the alpha between minimum and maximum, reversing the step at either end. Only a turn at
// the maximum lowers the count, so the blink ends at its brightest. With limits 0.2 and 1.0 and a
// step of 0.3, 0.8 would become 1.1, so it is held at 1.0, the step turns to -0.3 and one blink is
// counted.
int BlinkStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t) {
  GameObject* t = Object(target);
  if (!t) return 1;
  auto* p = ActionParams<BlinkParams>(params);
  double v = t->GetAlpha() + p->step;
  if (v > p->minimum) {
    if (v > p->maximum) {
      v = p->maximum;
      if (p->step > 0) {
        p->step = -p->step;
        --p->count;
      }
    }
  } else {
    v = p->minimum;
    if (p->step < 0) p->step = -p->step;
  }
  t->SetAlpha(v);
  t->Refresh();
  return p->count == 0;
}

int RotateStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t) {
  GameObject* t = Object(target);
  if (!t) return 1;
  auto* p = ActionParams<RotateParams>(params);
  t->AddAngle(p->step);
  t->Refresh();
  // In doubles: a far final angle is beyond any integer type.
  double d = t->GetAngle() - p->final_angle;
  // Lands exactly on the final angle once less than a whole step is left, in whole units. With a
  // step of 10 and a final angle of 90, a reading of 95 snaps to 90, while 80 still has 10 to go
  // and runs on.
  if (std::abs(std::trunc(d)) < std::abs(std::trunc(p->step))) {
    t->SetAngle(p->final_angle);
    t->Refresh();
    return 1;
  }
  return 0;
}

int FadeStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t) {
  GameObject* t = Object(target);
  if (!t) return 1;
  auto* p = ActionParams<FadeParams>(params);
  double alpha = t->GetAlpha();
  // Arrival is tested before stepping, so the call that reaches the final alpha still returns 0
  // and the next one ends the fade. From 0 to 1 by 0.5 takes three calls.
  if ((p->step < 0 && alpha <= p->final_alpha) || (p->step > 0 && alpha >= p->final_alpha)) {
    t->SetAlpha(p->final_alpha);
    t->Refresh();
    return 1;
  }
  t->SetAlpha(std::clamp(alpha + p->step, 0.0, 1.0));
  t->Refresh();
  return 0;
}

int ShowHideStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t) {
  GameObject* t = Object(target);
  if (!t) return 1;
  if (ActionParams<ShowHideParams>(params)->show) {
    t->Show();
  } else {
    t->Hide();
  }
  t->Refresh();
  return 1;
}

int MoveStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t) {
  GameObject* t = Object(target);
  if (!t) return 1;
  auto* p = ActionParams<MoveParams>(params);
  // The speed changes before the move, so the first step is already accelerated. The limit is a
  // ceiling when speeding up and a floor when slowing down; without acceleration it is ignored.
  p->speed += p->acceleration;
  if (p->acceleration > 0 && p->speed > p->limit) p->speed = p->limit;
  if (p->acceleration < 0 && p->speed < p->limit) p->speed = p->limit;
  double x = t->GetX();
  double y = t->GetY();
  const double X = p->x;
  const double Y = p->y;
  if (x == X && y == Y) {
    // there already
  } else if (x == X) {
    if (p->speed < std::abs(std::trunc(y - Y))) {
      y = Toward(y, Y, p->speed);
    } else {
      y = Y;
    }
  } else if (y == Y && std::abs(std::trunc(x - X)) > p->speed) {
    x = Toward(x, X, p->speed);
  } else {
    // Both axes share the step in proportion: from (0, 0) to (30, 40) at speed 10 the distance is
    // 50 and the move is (6, 8). When the speed covers the truncated distance, the target's own
    // coordinates are assigned, which lets the exact comparison at the end succeed.
    double dist = std::trunc(std::sqrt((X - x) * (X - x) + (Y - y) * (Y - y)));
    if (p->speed < dist) {
      double nx = x + p->speed * (X - x) / dist;
      double ny = y + p->speed * (Y - y) / dist;
      x = nx;
      y = ny;
    } else {
      x = X;
      y = Y;
    }
  }
  t->MoveTo(x, y);
  t->Refresh();
  return x == X && y == Y;
}

int FrameAnimationStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t elapsed) {
  Picture* t = PictureOf(target);
  if (!t) return 1;
  ImageFrame* image = t->GetImage();
  if (!image || image->GetFrameCount() == 0) return 1;
  auto* p = ActionParams<FrameAnimationParams>(params);
  uint32_t count = t->GetFrameCount();
  switch (p->mode) {
    case 0:
    case 1:
    case 2: {
      // FrameAtTime moves the frame index itself, so the old one is kept to redraw only when the
      // picture really changes.
      int32_t before = t->GetFrameIndex();
      t->FrameAtTime(elapsed, static_cast<int32_t>(p->start_frame));
      if (t->GetFrameIndex() != before) t->Refresh();
      // A length of 0 plays without end.
      if (p->length == 0 || elapsed < p->length) return 0;
      if (p->mode == 0) {
        // Ends on the frame before the start frame, closing the loop: starting at 2 of 5 frames
        // asks for 6, which wraps to 1. The sum is 64 bits wide so that a large start frame cannot
        // overflow it.
        t->SetFrame(static_cast<int32_t>(WrapFrameIndex(int64_t(p->start_frame) + count - 1, count)));
      } else if (p->mode == 2) {
        t->SetFrame(static_cast<int32_t>(p->length));
      }
      t->Refresh();
      return 1;
    }
    case 3:
      t->SetFrame(static_cast<int32_t>(p->value));
      t->Refresh();
      return 1;
    case 4:
      t->NextFrame();
      t->Refresh();
      // Here the length counts calls, not time: 3 advances three frames and ends with the third.
      --p->length;
      return p->length == 0;
    default:
      return 0;
  }
}

uint32_t FrameAnimationRest(SceneObject* target, const uint8_t* params, uint32_t elapsed) {
  Picture* t = PictureOf(target);
  ImageFrame* image = t ? t->GetImage() : nullptr;
  const auto* p = reinterpret_cast<const FrameAnimationParams*>(params);
  // A null target also leaves here, through its null image. Modes above 2 do not depend on elapsed
  // time, so they get no wait.
  if (!image || image->GetFrameCount() == 0 || p->mode > 2) return 0;
  uint32_t rest = kActionNeverDue;
  if (p->length != 0) rest = p->length > elapsed ? p->length - elapsed : 0;
  const uint32_t count = t->GetFrameCount(), total = t->GetTotalDelay();
  // Nothing changes on screen by itself here, so only the end of the animation matters; this also
  // keeps the modulo below from dividing by zero.
  if (count <= 1 || total == 0) return rest;
  // The frame changes where the running sum of delays from the start frame passes the time in the loop.
  const uint32_t in_loop = elapsed % total;
  uint32_t sum = 0;
  for (uint32_t k = 0; k < count; ++k) {
    sum += t->GetFrameDelay(static_cast<int32_t>(WrapFrameIndex(int64_t(k) + p->start_frame, count)));
    // With delays 100, 200, 300, start frame 1 and 650 elapsed, the loop is at 50 and the first
    // sum is 200, so 150 remain, or less if the animation ends sooner.
    if (in_loop < sum) return std::min(rest, sum - in_loop);
  }
  return rest;
}

int ResizeStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t) {
  GameObject* t = Object(target);
  if (!t) return 1;
  auto* p = ActionParams<ResizeParams>(params);
  // The block holds the size set last time; only when the object still has it does the size
  // advance.
  if (t->GetWidth() == p->width && t->GetHeight() == p->height) {
    p->width = ResizeToward(p->width, p->final_width, p->width_step);
    p->height = ResizeToward(p->height, p->final_height, p->height_step);
  }
  // Someone else's resize is undone without a step.
  t->SetSize(p->width, p->height);
  t->Refresh();
  return p->width == p->final_width && p->height == p->final_height;
}

int FlipStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t) {
  Picture* t = PictureOf(target);
  if (!t) return 1;
  auto* p = ActionParams<FlipParams>(params);
  if (p->angle == 0) {
    t->SetSize(p->base_width, t->GetHeight());
  } else {
    p->angle = std::min(p->angle, p->final_angle);
    // The cosine of the angle narrows the width: a base of 100 is about 50 wide at 60 degrees, and
    // again at 120, where the negative sign calls for the other face.
    float c = std::cos(static_cast<float>(p->angle) * 3.1415927f / 180.0f);
    if ((c < 0 && !p->flipped) || (c >= 0 && p->flipped)) {
      ImageDesc shown;
      // The shown face is read before it is replaced, then stored as the other one, so the next
      // change of sign can bring it back.
      t->GetFrameInfo(&shown);
      t->SetImageDesc(&p->other_face, 1);
      p->other_face = shown;
      p->flipped = !p->flipped;
    }
    t->SetSize(std::abs(c) * p->base_width, t->GetHeight());
  }
  t->Refresh();
  // Saturated: a large step must still end the flip, not wrap below it.
  p->angle = static_cast<int32_t>(std::clamp<int64_t>(int64_t(p->angle) + p->step, INT32_MIN, INT32_MAX));
  return p->final_angle <= p->angle;
}
