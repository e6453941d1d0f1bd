/*
 * Step functions for object actions: each reads its parameters, if it has any, from a raw byte
 * block and answers 1 when finished or 0 to be called again. Steps that need the core or a module
 * finish at once without it.
 */
#include "engine/core/modules/action_steps.h"

#include <cstring>
#include <string_view>

#include "engine/core/modules/game_core.h"
#include "engine/core/audio/music_module.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/modules/scene_object.h"

int WaitStep(SceneObject*, uint8_t* params, GameCore*, uint32_t elapsed) {
  // Finished as soon as elapsed reaches the duration.
  return ActionParams<WaitParams>(params)->duration <= elapsed;
}

int TimerStep(SceneObject*, uint8_t* params, GameCore* core, uint32_t) {
  auto* p = ActionParams<TimerParams>(params);
  if (!core) return 1;
  // Strictly greater: with start 1000 and duration 200 it finishes at 1201, not 1200.
  return core->GetTime() - p->start > p->duration;
}

int RepeatEventStep(SceneObject*, uint8_t* params, GameCore* core, uint32_t elapsed) {
  auto* p = ActionParams<RepeatEventParams>(params);
  auto* objects = core ? static_cast<ObjectModule*>(core->FindModule(kObjectModuleId)) : nullptr;
  if (!objects || p->period == 0) return 1;
  // With period 100 and count 3, elapsed 250 makes two deliveries due; the third comes at 300 and
  // ends the step. A count below 1 repeats without end.
  uint32_t due = elapsed / p->period;
  // Late runs catch up; the module delivers by id, so a handler that
  // destroys the receiver ends the deliveries.
  while (static_cast<uint32_t>(p->fired) < due && (p->fired < p->count || p->count < 1)) {
    // The receiver gets a copy, so its changes do not reach later repeats.
    EngineEvent event = p->event;
    ++p->fired;
    if (!objects->FindObjectById(event.target)) return 1;
    objects->DeliverEvent(&event);
  }
  return p->count >= 1 && p->fired >= p->count;
}

int PlaySoundStep(SceneObject*, uint8_t* params, GameCore* core, uint32_t) {
  auto* p = ActionParams<PlaySoundParams>(params);
  auto* music = core ? static_cast<MusicModule*>(core->FindModule(kMusicModuleId)) : nullptr;
  if (!music) return 1;
  // The length is bounded because a name may fill its array without a terminator.
  std::string_view name(p->name, strnlen(p->name, kSoundNameBytes));
  music->PlaySoundByName(name, static_cast<int32_t>(p->plays), p->event.code ? &p->event : nullptr);
  return 1;
}

int DestroyStep(SceneObject* target, uint8_t*, GameCore* core, uint32_t) {
  if (target && core) {
    // Removal is requested by message, not done inside the object's own step.
    core->PostModuleMessage(kObjectModuleId, module_msg::kRemoveObject, reinterpret_cast<uintptr_t>(target),
                            target->GetID());
  }
  return 1;
}

int CallbackStep(SceneObject*, uint8_t* params, GameCore*, uint32_t) {
  auto* p = ActionParams<CallbackParams>(params);
  if (p->function) p->function(p->data);
  return 1;
}
