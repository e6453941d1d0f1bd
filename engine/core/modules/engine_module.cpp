/*
 * Gates a module's work by its interval, collects posted messages in the module's ring and passes
 * lookups and messages on to the attached core. Fetching only fills the ring; OnMessage sees those
 * messages when DrainMessages is called. Before Attach there is no core, so lookups give null,
 * sends false and posts 0.
 */
#include "engine/core/modules/engine_module.h"

#include "engine/core/modules/game_core.h"

int EngineModule::Tick(uint32_t now) {
  if (!IsEnabled()) return 0;
  if (now - last_tick_ > interval_) {
    last_tick_ = now;
    Run();
  }
  return 1;
}

// Tick wants strictly more than the interval, hence the + 1: with an interval of 10 and 4 ms gone,
// the answer is 7.
uint32_t EngineModule::RunsIn(uint32_t now) const {
  const uint32_t since = now - last_tick_;
  return since > interval_ ? 0 : interval_ + 1 - since;
}

void EngineModule::SetFaultGuarded(bool on) { SetFlag(kFlagFaultGuarded, on); }

void EngineModule::Attach(GameCore* core) {
  core_ = core;
  ++attach_count_;
}

uint32_t EngineModule::Detach() {
  if (attach_count_ > 0) --attach_count_;
  return attach_count_;
}

void EngineModule::FetchMessages(PendingList& pending) {
  if (ring_.Size() > GetMaxQueue()) {
    SendToModule(kErrorSinkId, module_msg::kRingOverflow, GetID(), 0);
    ring_.Clear();
  }
  ring_.TakePending(GetID(), pending);
}

void EngineModule::DrainMessages() {
  while (ring_.Size() > 0) {
    ModuleMessage m = ring_.Pop();
    OnMessage(m.message, m.wparam, m.lparam);
  }
  ring_.Clear();
}

EngineModule* EngineModule::FindModule(uint32_t id) const {
  return core_ ? core_->FindModule(id) : nullptr;
}

bool EngineModule::SendToModule(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  return core_ ? core_->SendModuleMessage(target, message, wparam, lparam) : false;
}

uint32_t EngineModule::PostToModule(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  return core_ ? core_->PostModuleMessage(target, message, wparam, lparam) : 0;
}
