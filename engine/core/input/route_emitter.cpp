/*
 * Allocates a pool block for an event, fills it from a route or from the bare code, and posts its
 * address to the object module. The block and its snapshot stay allocated until ReturnRoutedInput
 * gets the block back.
 */
#include "engine/core/input/route_emitter.h"

#include <new>

#include "engine/core/util/engine_log.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/modules/object_module.h"

namespace {

EngineEvent* NewEventBlock(const RoutePools& pools, const EngineEvent& e) {
  void* block = pools.events ? pools.events->Alloc(sizeof(EngineEvent)) : nullptr;
  return block ? new (block) EngineEvent(e) : nullptr;
}

void Post(GameCore& core, EngineEvent* block) {
  core.PostModuleMessage(kObjectModuleId, module_msg::kDeliverInputEvent, reinterpret_cast<uintptr_t>(block), 0);
}

}  // namespace

int EmitRoutedInput(GameCore& core, ObjectModule& objects, uint32_t code, uint32_t object_id,
                    const InputSnapshot& state, const RoutePools& pools) {
  if (object_id == 0) return 0;
  SceneObject* object = objects.FindObjectById(object_id);
  if (!object) return 0;
  if (!IsInputCode(code)) {
    EngineEvent e{object_id, code, 0, 0};
    if (EngineEvent* block = NewEventBlock(pools, e)) Post(core, block);
    return 1;
  }
  // This 0 lets callers try another code or another object.
  if (!object->FindEventRoute(code)) return 0;
  int position = 0;
  while (const EngineEvent* route = object->NextEventRoute(code, &position)) {
    EngineEvent* block = NewEventBlock(pools, *route);
    if (!block) {
      WriteGameLog("EmitRoutedInput---->no event pool, input %u of object %u dropped", code, object_id);
      // Stops at the first failed allocation; events already posted for earlier routes still go
      // out.
      return 1;
    }
    void* snap = pools.snapshots ? pools.snapshots->Alloc(sizeof(InputSnapshot)) : nullptr;
    // A route with its own param2 keeps it; otherwise param2 points to a copy of the state, or
    // stays 0 when no snapshot block could be had.
    if (route->param2 == 0) {
      if (snap) block->param2 = reinterpret_cast<uintptr_t>(new (snap) InputSnapshot(state));
    } else if (snap) {
      pools.snapshots->Free(snap);
    }
    Post(core, block);
  }
  return 1;
}

void ReturnRoutedInput(EngineEvent* block, const RoutePools& pools) {
  if (!block) return;
  // param2 may be a route's own value, so this relies on Free ignoring what the pool did not hand
  // out. It is read before the block itself is freed.
  if (pools.snapshots) pools.snapshots->Free(reinterpret_cast<void*>(block->param2));
  if (pools.events) pools.events->Free(block);
}
