/*
 * Posts events one at a time, with busy_ set while one is outstanding. Enqueue copies the payload
 * and either posts the event or appends it to the queue; PostNext clears the busy state and posts
 * the next event that has a live receiver.
 */
#include "engine/objects/deferred_message_object.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/util/engine_log.h"

DeferredMessageObject::~DeferredMessageObject() {
  for (EngineEvent& event : queue_) FreePayload(&event);
  queue_.clear();
}

void DeferredMessageObject::FreePayload(EngineEvent* event) {
  std::free(reinterpret_cast<void*>(event->param1));
  event->param1 = 0;
}

bool DeferredMessageObject::TargetExists(uint32_t id) { return id != 0 && FindObject(id) != nullptr; }

void DeferredMessageObject::Post(const EngineEvent& event) {
  busy_ = true;
  if (event.target == 0 || event.code == 0 || !TargetExists(event.target)) {
    WriteGameLog("DeferredMessageObject: event %u for object %u reaches nobody", event.code, event.target);
    EngineEvent lost = event;
    FreePayload(&lost);
    // busy_ stays set although nothing was posted; posted_lost_ lets the next Enqueue move on.
    posted_target_ = 0;
    posted_lost_ = true;
    return;
  }
  posted_target_ = event.target;
  posted_lost_ = false;
  PostEvent(&event);
}

int DeferredMessageObject::Enqueue(uint32_t target, uint32_t code, const void* data, size_t length) {
  EngineEvent event{target, code, 0, length};
  if (length > 0) {
    if (!data) return 0;
    void* copy = std::malloc(length);
    if (!copy) return 0;
    std::memcpy(copy, data, length);
    event.param1 = reinterpret_cast<uintptr_t>(copy);
  }
  // The queue moves on before the new event is placed, so older events keep their turn: if
  // PostNext posts one, busy_ is set again and the new event waits. After Hold both conditions are
  // false, so a held queue stays held.
  if (busy_ && (posted_lost_ || (posted_target_ != 0 && !TargetExists(posted_target_)))) PostNext();
  if (busy_) {
    queue_.push_back(event);
  } else {
    Post(event);
  }
  return 1;
}

int DeferredMessageObject::PostNext() {
  busy_ = false;
  posted_target_ = 0;
  posted_lost_ = false;
  while (!queue_.empty()) {
    EngineEvent event = queue_.front();
    queue_.pop_front();
    // Nobody would ask for the next one after an event that reaches nobody.
    if (event.code == 0 || !TargetExists(event.target)) {
      WriteGameLog("DeferredMessageObject: queued event %u for object %u reaches nobody", event.code, event.target);
      FreePayload(&event);
      continue;
    }
    Post(event);
    return 1;
  }
  return 0;
}

void DeferredMessageObject::Hold() {
  busy_ = true;
  posted_target_ = 0;
  posted_lost_ = false;
}
