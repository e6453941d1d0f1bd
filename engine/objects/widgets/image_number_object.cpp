/*
 * Shows an integer by turning it into text for the glyph drawing of the base class, and counts it
 * toward a target in timed steps. CountTo fills an action and posts it to the object module;
 * CountStep then moves the value on each tick through SetNumber or AddNumber, which redraw it.
 */
#include "engine/objects/widgets/image_number_object.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/modules/game_core.h"
#include "engine/core/modules/module_message.h"
#include "engine/core/modules/object_module.h"

void ImageNumberObject::BindDigits(const char* image_name, uint32_t flags) {
  ImageDesc first;
  GetImageDesc(&first, image_name, 0);
  // A single-byte character gets half a cell: a frame 16 wide makes a cell of 32 and a digit of 16
  // again.
  Create(2 * first.width, first.height, flags);
  for (int32_t digit = 0; digit < 10; ++digit) {
    char name[4];
    std::snprintf(name, sizeof(name), "%d", digit);
    ImageDesc frame;
    GetImageDesc(&frame, image_name, digit);
    AddGlyph(name, &frame);
  }
}

void ImageNumberObject::SetNumber(int32_t value) {
  value_ = value;
  ShowNumber();
}

void ImageNumberObject::AddNumber(int32_t delta) {
  // Added as unsigned because signed overflow is undefined: 2147483647 plus 1 becomes -2147483648.
  value_ = static_cast<int32_t>(static_cast<uint32_t>(value_) + static_cast<uint32_t>(delta));
  ShowNumber();
}

// Stores the suffix without redrawing; it appears at the next ShowNumber. ClearSuffix redraws at
// once.
void ImageNumberObject::SetSuffix(const char* text) {
  suffix_ = text ? text : "";
  SetTextFlags(GetTextFlags() | kSuffix);
}

void ImageNumberObject::ClearSuffix() {
  SetTextFlags(GetTextFlags() & ~uint32_t(kSuffix));
  ShowNumber();
}

void ImageNumberObject::ShowNumber() {
  std::string text = std::to_string(value_);
  if (GetTextFlags() & kSuffix) text += suffix_;
  SetText(text.c_str());
}

uint64_t ImageNumberObject::CountTo(int32_t target, int32_t step, uint32_t interval, const EngineEvent* done) {
  ObjectModule* objects = GetObjectModule();
  TimedAction* action = objects && IsRegistered() ? objects->NewTimedAction() : nullptr;
  if (!action) return 0;
  // A step of 0 would never arrive and a negative one would count away.
  int64_t magnitude = std::llabs(int64_t(step));
  if (magnitude == 0) magnitude = 1;
  // A step of -2147483648 has a magnitude one above what the 32-bit field can hold.
  if (magnitude > INT32_MAX) magnitude = INT32_MAX;
  action->target = this;
  action->target_id = GetID();
  action->interval = interval ? interval : GetMinActionInterval();
  action->step = CountStep;
  if (done) action->completion = *done;
  *ActionParams<CountParams>(action) = CountParams{target, static_cast<int32_t>(magnitude)};
  const uint64_t id = action->id;
  GetCore()->PostModuleMessage(kObjectModuleId, module_msg::kAddAction, reinterpret_cast<uintptr_t>(action), 0);
  return id;
}

void ImageNumberObject::StopCounting() { CancelObjectActions(GetID()); }

int CountStep(SceneObject* target, uint8_t* params, GameCore*, uint32_t) {
  auto* number = dynamic_cast<ImageNumberObject*>(target);
  if (!number) return 1;
  const auto* p = ActionParams<CountParams>(params);
  const int64_t value = number->GetNumber();
  const int64_t distance = int64_t(p->target) - value;
  // The last step is cut short to land on the target: from 95 to 100 by 3 goes 98, then 100. The
  // distance is 64-bit, since two 32-bit values can lie further apart than 32 bits hold.
  if (std::llabs(distance) <= p->step) {
    number->SetNumber(p->target);
    return 1;
  }
  number->AddNumber(distance > 0 ? p->step : -p->step);
  return 0;
}
