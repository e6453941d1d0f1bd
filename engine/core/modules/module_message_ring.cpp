/*
 * A circular queue over a vector: records go in at tail_ and come out at head_, both indexes wrap
 * at the capacity, and count_ tells how many slots are in use.
 */
#include "engine/core/modules/module_message_ring.h"

ModuleMessageRing::ModuleMessageRing() : storage_(kInitialCapacity) {}

void ModuleMessageRing::Push(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  PushRecord(ModuleMessage{target, message, wparam, lparam});
}

void ModuleMessageRing::PushRecord(const ModuleMessage& m) {
  // One slot stays free so that a full ring never looks empty.
  if (count_ + 1 >= Capacity()) Grow();
  storage_[tail_] = m;
  tail_ = (tail_ + 1) % Capacity();
  ++count_;
}

ModuleMessage ModuleMessageRing::Pop() {
  if (count_ == 0) return ModuleMessage{};
  ModuleMessage m = storage_[head_];
  head_ = (head_ + 1) % Capacity();
  --count_;
  return m;
}

void ModuleMessageRing::Clear() { head_ = tail_ = count_ = 0; }

void ModuleMessageRing::Grow() {
  std::vector<ModuleMessage> bigger(storage_.size() * 2);
  // Copies in queue order: with capacity 16, head_ 14 and count_ 15, slots 14, 15, 0, 1 land in 0,
  // 1, 2, 3, so head_ can restart at 0.
  for (uint32_t i = 0; i < count_; ++i) bigger[i] = storage_[(head_ + i) % Capacity()];
  storage_.swap(bigger);
  head_ = 0;
  tail_ = count_;
}

uint32_t ModuleMessageRing::TakePending(uint32_t module_id, PendingList& pending) {
  uint32_t taken = 0;
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->target == module_id) {
      PushRecord(*it);
      it = pending.erase(it);
      ++taken;
    } else {
      ++it;
    }
  }
  return taken;
}
