#pragma once
// Hands events that carry a payload to their receivers one at a time: the
// first is posted at once, later ones wait in arrival order, each with its
// own copy of the payload, until the receiver asks for the next. The copy
// (param1, null for an empty payload; param2 is its length) belongs to the
// receiver once posted, which frees it with std::free.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/objects/control.h"

class DeferredMessageObject : public Control {
 public:
  DeferredMessageObject() = default;
  // Frees the payloads still queued; posted ones belong to their receivers.
  ~DeferredMessageObject() override;

  // 1 when the event was taken; 0 only without its data or memory for the
  // copy. An event without target or code, or for a target that is gone,
  // reaches nobody: the object is busy with it all the same, and the next
  // event moves the queue on, as nobody will ask for it.
  virtual int Enqueue(uint32_t target, uint32_t code, const void* data, size_t length);
  // Idle again, or busy with the oldest queued event that reaches a live
  // receiver posted (those before it are dropped): 1 when one was posted, 0
  // when the queue had nothing for a live receiver.
  virtual int PostNext();
  // Busy without posting, so that every later event queues until PostNext.
  virtual void Hold();

  int IsBusy() const { return busy_ ? 1 : 0; }
  size_t GetQueuedCount() const { return queue_.size(); }

 private:
  bool TargetExists(uint32_t id);
  void Post(const EngineEvent& event);
  static void FreePayload(EngineEvent* event);

  std::deque<EngineEvent> queue_;
  bool busy_ = false;
  // The receiver of the event last posted (0 while held or idle): when it is
  // gone nobody will ask for the next one, so the queue moves on by itself.
  uint32_t posted_target_ = 0;
  // The event last posted could reach nobody.
  bool posted_lost_ = false;
};
