#pragma once
// Turns one input code on one object into the events its routes name. The
// events are posted to ObjectModule (message 1020), which delivers them on its
// next run, in order, and hands each block back (message 1044) so that the
// input side returns it, and its snapshot, to the pools they came from.
#include <cstdint>

#include "engine/core/modules/engine_event.h"
#include "engine/core/modules/memory_pool.h"

class GameCore;
class ObjectModule;

struct RoutePools {
  MemoryPool* events = nullptr;     // blocks of sizeof(EngineEvent)
  MemoryPool* snapshots = nullptr;  // blocks of sizeof(InputSnapshot)
};

// 0 when nothing was emitted: no such object, or no route for an input code.
// A code outside the input range is posted to the object itself as is.
int EmitRoutedInput(GameCore& core, ObjectModule& objects, uint32_t code, uint32_t object_id,
                    const InputSnapshot& state, const RoutePools& pools);

// For message 1044: gives the snapshot in param2 back when it came from the
// pool (a route's own value is left alone), then the event block.
void ReturnRoutedInput(EngineEvent* block, const RoutePools& pools);
