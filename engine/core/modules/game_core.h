#pragma once
// The hub of the engine: holds the modules in load order and ticks them, routes
// module messages (sent now or posted for a later tick), runs its own core
// commands, keeps the shared integer and text parameters and the engine clock,
// and owns the core lock that serialises engine work with the frame's
// network dispatch.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/modules/engine_module.h"
#include "engine/core/modules/hi_res_timer.h"
#include "engine/core/modules/module_message.h"
#include "platform/messages/sync.h"
#include "platform/messages/win_messages.h"

using WindowHandle = plat::HWND;

class GameCore {
 public:
  GameCore();
  virtual ~GameCore();
  GameCore(const GameCore&) = delete;
  GameCore& operator=(const GameCore&) = delete;

  virtual void SetDefaultParameters();

  // Sets the defaults, remembers the host window and starts the run log.
  void Start(WindowHandle hwnd);
  WindowHandle GetWindow() const { return hwnd_; }

  // Takes ownership of `module` whatever the outcome; on failure it is deleted.
  int32_t LoadModule(EngineModule* module, int enable, int guarded);
  int32_t UnloadModule(uint32_t id);
  void UnloadAllModules();
  EngineModule* FindModule(uint32_t id) const;

  // Milliseconds on the engine clock.
  uint32_t GetTime();

  // One engine tick. A call from inside a tick (a nested message loop) returns
  // at once.
  void RunModules();
  void RunModule(EngineModule* module, uint32_t now);

  // Milliseconds until a module has work, as far as the modules know; 0 when
  // the next tick has some. The host ticks fast only while this is small.
  uint32_t IdleFor();
  // The host says the engine sleeps until its next deadline; from then on the
  // first change made to it (a module message, a scene change) calls the
  // waker, on whatever thread made it.
  void SetIdle(bool idle) { idle_.store(idle, std::memory_order_release); }
  bool IsIdle() const { return idle_.load(std::memory_order_acquire); }
  void SetWaker(std::function<void()> waker) { waker_ = std::move(waker); }
  void Wake() {
    NoteActivity();
    if (idle_.load(std::memory_order_acquire) && waker_) waker_();
  }
  // Counts what may have changed the scene: every wake (module messages,
  // scene changes) and whatever reached the host window. A module that only
  // looks for changes compares it.
  void NoteActivity() { activity_.fetch_add(1, std::memory_order_relaxed); }
  uint32_t Activity() const { return activity_.load(std::memory_order_relaxed); }

  // Target 0 runs a core command and answers true; otherwise true only when
  // the loaded target answers QUILLMOSS_RETURN_OK.
  bool SendModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam);
  // Queues the message for a later tick; answers the pending count.
  uint32_t PostModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam);
  void RunCoreCommand(uint32_t message, uintptr_t wparam, uintptr_t lparam);
  size_t GetPendingCount() const { return pending_.size(); }

  void SetIntParam(int32_t id, int32_t value);
  // -1 when the id was never set.
  int32_t GetIntParam(int32_t id) const;
  void SetStringParam(int32_t id, std::string_view text);
  // nullptr when the id was never set; valid until the id is set again.
  const char* GetStringParam(int32_t id) const;

  // Recursive; held by RunModules for a whole tick.
  void Lock();
  void Unlock();

 private:
  void RunGuarded(EngineModule* module, uint32_t now);
  void RunPendingCoreCommands();
  void DropUndeliverable();
  void FinishTick();

  std::unique_ptr<HiResTimer> timer_;
  // Load order. During a tick an unloaded module leaves a null in its place
  // and is deleted after the tick, so the walk never touches freed modules.
  std::vector<EngineModule*> modules_;
  std::vector<EngineModule*> doomed_;
  PendingList pending_;
  std::map<int32_t, int32_t> int_params_;
  std::map<int32_t, std::string> string_params_;
  WindowHandle hwnd_ = 0;

  plat::CriticalSection lock_;
  // Written by the holder only; atomic because Unlock on any other thread
  // reads them to find out that it holds nothing.
  std::atomic<uint32_t> lock_depth_{0};
  std::atomic<std::thread::id> lock_owner_{};

  bool in_tick_ = false;
  std::atomic<bool> idle_{false};
  std::atomic<uint32_t> activity_{0};
  std::function<void()> waker_;
  // Fault boxes wait until the tick is over: their modal loop runs ticks of
  // its own.
  std::vector<std::string> fault_texts_;
};
