#pragma once
// The queue of messages a module has fetched from the core's pending list.
// It grows by doubling and never shrinks, so a module that drains every run
// allocates only while its peak load grows.
#include <cstdint>
#include <vector>

#include "engine/core/modules/module_message.h"

class ModuleMessageRing {
 public:
  static constexpr uint32_t kInitialCapacity = 16;

  ModuleMessageRing();

  void Push(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam);
  void PushRecord(const ModuleMessage& m);
  // The head message; an empty ring answers a zeroed message.
  ModuleMessage Pop();
  uint32_t Size() const { return count_; }
  uint32_t Capacity() const { return static_cast<uint32_t>(storage_.size()); }
  void Clear();
  void Grow();
  // Moves every message addressed to `module_id` from `pending` into the
  // ring, keeping their order. Returns how many were taken.
  uint32_t TakePending(uint32_t module_id, PendingList& pending);

 private:
  std::vector<ModuleMessage> storage_;
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
  uint32_t count_ = 0;
};
