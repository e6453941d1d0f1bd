#pragma once
// Base of the engine's modules. The core fetches each module's posted
// messages into its ring and ticks it once per engine tick; the module's Run
// decides whether to drain the ring.
#include <cstdint>

#include "engine/core/modules/module_message.h"
#include "engine/core/modules/module_message_ring.h"

class GameCore;

class EngineModule {
 public:
  static constexpr uint32_t kFlagEnabled = 1;
  static constexpr uint32_t kFlagSkipInitial = 2;
  static constexpr uint32_t kFlagFaultGuarded = 64;
  static constexpr uint32_t kInitialFlags = 16;
  static constexpr uint32_t kDefaultInterval = 10;
  static constexpr uint32_t kDefaultMaxQueue = 8192;

  EngineModule() = default;
  virtual ~EngineModule() = default;
  EngineModule(const EngineModule&) = delete;
  EngineModule& operator=(const EngineModule&) = delete;

  // Sets the module up after it is attached; non-zero is success.
  virtual int Initial() = 0;
  // Frees what the module holds before it is deleted.
  virtual void Release() = 0;
  // The module's work for one tick.
  virtual int Run() = 0;
  virtual uint32_t GetID() const = 0;
  virtual const char* GetName() const = 0;
  // QUILLMOSS_RETURN_OK means handled.
  virtual int32_t OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) = 0;
  // Most messages the ring may hold at a fetch before it is reported and emptied.
  virtual uint32_t GetMaxQueue() const { return kDefaultMaxQueue; }
  // 0 when disabled; otherwise 1, running the module when more than the
  // interval has passed since its last run.
  virtual int Tick(uint32_t now);
  // How long the module can go without running, in milliseconds on the
  // engine clock, as long as nothing reaches it from outside; 0 when it has
  // work for the next tick. A module that cannot tell answers 0 and keeps
  // the engine ticking.
  static constexpr uint32_t kNoDeadline = UINT32_MAX;
  virtual uint32_t IdleFor(uint32_t /*now*/) const { return 0; }
  // Milliseconds from `now` until Tick runs the module again (0: it would
  // run now), the interval being what it waits for.
  uint32_t RunsIn(uint32_t now) const;
  bool HasMessages() const { return ring_.Size() > 0; }

  void Enable() { flags_ |= kFlagEnabled; }
  void Disable() { flags_ &= ~kFlagEnabled; }
  bool IsEnabled() const { return (flags_ & kFlagEnabled) != 0; }
  void SetFaultGuarded(bool on);
  bool IsFaultGuarded() const { return (flags_ & kFlagFaultGuarded) != 0; }
  uint32_t GetFlags() const { return flags_; }
  void SetInterval(uint32_t ms) { interval_ = ms; }
  uint32_t GetInterval() const { return interval_; }
  uint32_t GetLastTick() const { return last_tick_; }

  void Attach(GameCore* core);
  // The attach count after this detach.
  uint32_t Detach();

  void FetchMessages(PendingList& pending);
  void DrainMessages();
  const ModuleMessageRing& Ring() const { return ring_; }

  GameCore* GetCore() const { return core_; }
  EngineModule* FindModule(uint32_t id) const;
  bool SendToModule(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam);
  uint32_t PostToModule(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam);

  // Called by the core before and after running each module.
  void RunHook(EngineModule* /*module*/) {}

 protected:
  // For modules that must be loaded without Initial (kFlagSkipInitial).
  void SetFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }

 private:
  uint32_t attach_count_ = 0;
  uint32_t interval_ = kDefaultInterval;
  uint32_t last_tick_ = 0;
  uint32_t flags_ = kInitialFlags;
  ModuleMessageRing ring_;
  GameCore* core_ = nullptr;
};
