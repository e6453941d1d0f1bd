#pragma once
// The timed-action kinds that need nothing of the object classes: waits,
// timers, repeated events, delayed sounds, delayed destruction and callbacks.
// Each parameter block is what the starter fills in.
#include <cstdint>

#include "engine/core/modules/engine_event.h"
#include "engine/core/modules/timed_action_list.h"

struct WaitParams {
  uint32_t duration;
};

struct TimerParams {
  uint32_t start;  // engine time at the call
  uint32_t duration;
};

struct RepeatEventParams {
  uint32_t period;
  int32_t count;  // below 1: until cancelled
  int32_t fired;
  EngineEvent event;
};

inline constexpr uint32_t kSoundNameBytes = 32;

struct PlaySoundParams {
  char name[kSoundNameBytes];  // zero-filled
  uint32_t plays;
  EngineEvent event;  // for the sound player; code 0: none
};

using ActionCallback = void (*)(void* data);
inline constexpr uint32_t kCallbackDataBytes = 60;

struct CallbackParams {
  ActionCallback function;
  alignas(8) uint8_t data[kCallbackDataBytes];
};

int WaitStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int TimerStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int RepeatEventStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
// Does nothing (and is done) when no sound module is loaded.
int PlaySoundStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int DestroyStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
int CallbackStep(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
