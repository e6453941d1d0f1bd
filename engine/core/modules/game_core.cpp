/*
 * Runs the engine tick under the core lock: the modules fetch their posted messages and are ticked
 * in load order, then commands posted to the core run, then messages for absent modules are
 * dropped. A sent message reaches its handler at once on the caller's thread, while a posted one
 * waits in pending_ for a tick. An unload during the tick only blanks the list entry; FinishTick
 * closes the gaps, deletes those modules and shows fault boxes. IdleFor tells the host how long it
 * may sleep, and Wake calls the waker during such a sleep.
 */
#include "engine/core/modules/game_core.h"

#include <algorithm>
#include <exception>

#include "engine/core/util/engine_log.h"
#include "engine/core/util/error_box.h"
#include "engine/core/util/format_text.h"

GameCore::GameCore() : timer_(std::make_unique<HiResTimer>()) {}

GameCore::~GameCore() {
  UnloadAllModules();
  timer_.reset();
  // A core destroyed while its own thread still holds the lock lets it go.
  if (lock_depth_ > 0 && lock_owner_ == std::this_thread::get_id()) {
    while (lock_depth_ > 0) Unlock();
  }
}

void GameCore::SetDefaultParameters() {
  SetIntParam(3, 22);
  SetIntParam(4, 16);
  SetIntParam(5, 14);
  SetIntParam(6, 12);
  SetIntParam(7, 40);
  SetIntParam(8, 0xFFFFFF);
  SetIntParam(9, 32768);
  SetIntParam(10, 0);
  SetIntParam(11, 0xFF0080);
  SetIntParam(16, 0);
  SetIntParam(17, 19840388);
  SetStringParam(22, "ScrollBar_VertBack");
  SetStringParam(23, "ScrollBar_VertBtn");
  SetStringParam(24, "ScrollBar_VertPattern");
  SetStringParam(25, "ScrollBar_VertUpBtn");
  SetStringParam(26, "ScrollBar_VertDownBtn");
  SetStringParam(27, "ScrollBar_HorzBack");
  SetStringParam(28, "ScrollBar_HorzBtn");
  SetStringParam(29, "ScrollBar_HorzPattern");
  SetStringParam(30, "ScrollBar_HorzLeftBtn");
  SetStringParam(31, "ScrollBar_HorzRightBtn");
}

void GameCore::Start(WindowHandle hwnd) {
  SetDefaultParameters();
  hwnd_ = hwnd;
  StartRunLog();
  WriteRunLog("QuillMossVesion:%f", 1.0);
  WriteRunLog("QuillMossLastBulid:<%s>,<%s>", "Dec 23 2014", "17:26:25");
}

int32_t GameCore::LoadModule(EngineModule* module, int enable, int guarded) {
  if (!module) return QUILLMOSS_RETURN_MODULE_INITIAL_FAILD;
  uint32_t id = module->GetID();
  if (EngineModule* loaded = FindModule(id)) {
    // The address of the local id is good enough because sending is synchronous; a handler must
    // not keep the pointer.
    if (!SendModuleMessage(kErrorSinkId, module_msg::kModuleDuplicate, reinterpret_cast<uintptr_t>(&id), 0))
      WriteGameLog("GameCore::LoadModule---->QUILLMOSS_RETURN_MODULE_CRASH");
    // Loading the very module again must not free the one in the list.
    if (loaded != module) delete module;
    return QUILLMOSS_RETURN_MODULE_CRASH;
  }
  // Attached before Initial so that Initial can already reach the core, but listed only after it
  // succeeds, so FindModule does not find the module while it sets itself up.
  module->Attach(this);
  if (!(module->GetFlags() & EngineModule::kFlagSkipInitial) && module->Initial() == 0) {
    if (!SendModuleMessage(kErrorSinkId, module_msg::kModuleInitialFailed, reinterpret_cast<uintptr_t>(&id), 0)) {
      WriteGameLog("GameCore::LoadModule---->QUILLMOSS_RETURN_MODULE_INITIAL_FAILD");
      WriteGameLog("ErrorModule%s", module->GetName());
    }
    // Release is not called on this path, so what a failing Initial had set up is left to Initial
    // itself or to the destructor.
    delete module;
    return QUILLMOSS_RETURN_MODULE_INITIAL_FAILD;
  }
  if (enable) module->Enable();
  module->SetFaultGuarded(guarded != 0);
  modules_.push_back(module);
  return QUILLMOSS_RETURN_OK;
}

// The module disappears from FindModule at once in either case. Inside a tick its deletion waits
// for FinishTick, because the module may be the one now running. It is released only when its
// attach count reaches 0.
int32_t GameCore::UnloadModule(uint32_t id) {
  auto it = std::find_if(modules_.begin(), modules_.end(), [id](EngineModule* m) { return m && m->GetID() == id; });
  if (it == modules_.end()) return QUILLMOSS_RETURN_MODULE_NOT_FOUND;
  EngineModule* module = *it;
  if (in_tick_) {
    *it = nullptr;
  } else {
    modules_.erase(it);
  }
  if (module->Detach() == 0) {
    if (in_tick_) {
      doomed_.push_back(module);
    } else {
      module->Release();
      delete module;
    }
  }
  return QUILLMOSS_RETURN_OK;
}

void GameCore::UnloadAllModules() {
  // The search starts afresh each round because UnloadModule erases or blanks the entry and so
  // spoils the iterator.
  for (;;) {
    auto it = std::find_if(modules_.begin(), modules_.end(), [](EngineModule* m) { return m != nullptr; });
    if (it == modules_.end()) break;
    UnloadModule((*it)->GetID());
  }
  if (!in_tick_) modules_.clear();
}

EngineModule* GameCore::FindModule(uint32_t id) const {
  for (EngineModule* m : modules_) {
    if (m && m->GetID() == id) return m;
  }
  return nullptr;
}

uint32_t GameCore::GetTime() { return timer_ ? static_cast<uint32_t>(timer_->Elapsed()) : 0; }

void GameCore::RunModule(EngineModule* module, uint32_t now) {
  module->RunHook(module);
  module->FetchMessages(pending_);
  module->Tick(now);
  module->RunHook(module);
}

// An exception leaves the module loaded but disabled, and the walk goes on with the next one. The
// fault box is queued only when the error sink does not answer that it handled the message.
void GameCore::RunGuarded(EngineModule* module, uint32_t now) {
  try {
    RunModule(module, now);
  } catch (...) {
    module->Disable();
    uint32_t id = module->GetID();
    if (!SendModuleMessage(kErrorSinkId, module_msg::kModuleFault, reinterpret_cast<uintptr_t>(&id), 0)) {
      std::string text = FormatText("模块:<%s>因故障关闭!", module->GetName());
      fault_texts_.push_back(text);
      WriteGameLogText(text);
    }
  }
}

void GameCore::RunModules() {
  Lock();
  // The lock is recursive, so a nested call on the same thread gets past Lock and is turned away
  // only here; it gives back just its own level.
  if (in_tick_) {
    Unlock();
    return;
  }
  in_tick_ = true;
  // A destructor does the closing work so that it also happens when an unguarded module throws.
  // The lock is let go last, after the doomed modules are deleted.
  struct TickEnd {
    GameCore* core;
    ~TickEnd() {
      core->FinishTick();
      core->Unlock();
    }
  } tick_end{this};

  // One reading serves the whole tick, so modules late in the list are measured against the same
  // time as the first.
  uint32_t now = GetTime();
  // Modules loaded during the tick are appended and run in it, as the list
  // walk always did; the index stays valid because nothing is erased now.
  for (size_t i = 0; i < modules_.size(); ++i) {
    EngineModule* m = modules_[i];
    if (!m) continue;
    if (m->IsFaultGuarded()) {
      RunGuarded(m, now);
    } else {
      RunModule(m, now);
    }
  }
  // Commands come before the dropping, so a module loaded by a posted command keeps the messages
  // already waiting for it, and one just unloaded loses its own.
  RunPendingCoreCommands();
  DropUndeliverable();
}

// The flag is cleared first, so an unload made from a Release below takes effect directly. Both
// lists are swapped into locals before use, since Release or a box's message loop may come back
// here and change the members.
void GameCore::FinishTick() {
  in_tick_ = false;
  modules_.erase(std::remove(modules_.begin(), modules_.end(), nullptr), modules_.end());
  std::vector<EngineModule*> doomed;
  doomed.swap(doomed_);
  for (EngineModule* m : doomed) {
    m->Release();
    delete m;
  }
  if (fault_texts_.empty()) return;
  std::vector<std::string> texts;
  texts.swap(fault_texts_);
  // Shown with the lists no longer being walked; the box's own loop may tick.
  for (std::string& text : texts) {
    ErrorBoxRequest box;
    box.text = std::move(text);
    box.owned_by_main_window = true;
    ShowErrorBox(box);
  }
}

void GameCore::RunPendingCoreCommands() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->target == kCoreModuleId) {
      // Copied and erased before it runs, so the command is already off the list if running it
      // leads back to pending_.
      ModuleMessage m = *it;
      it = pending_.erase(it);
      RunCoreCommand(m.message, m.wparam, m.lparam);
    } else {
      ++it;
    }
  }
}

void GameCore::DropUndeliverable() {
  // Nobody will ever fetch these; keeping them would grow the list for good.
  std::map<uint32_t, size_t> dropped;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->target != kCoreModuleId && !FindModule(it->target)) {
      ++dropped[it->target];
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [target, count] : dropped)
    WriteGameLog("GameCore::RunModules---->%zu message(s) for absent module %u dropped", count, target);
}

// Takes the shortest wait among enabled modules, or kNoDeadline when none has a deadline. A module
// asking for 3 ms with an interval of 10, last run 2 ms ago, counts as 9, since Tick would refuse
// it sooner.
uint32_t GameCore::IdleFor() {
  if (!pending_.empty()) return 0;
  const uint32_t now = GetTime();
  uint32_t wait = EngineModule::kNoDeadline;
  for (EngineModule* m : modules_) {
    if (!m || !m->IsEnabled()) continue;
    uint32_t w = m->IdleFor(now);
    // A module runs only once more than its interval has passed: a wait that
    // ended sooner would find it not yet due and sleep again.
    if (w != 0 && w != EngineModule::kNoDeadline) w = std::max(w, m->RunsIn(now));
    wait = std::min(wait, w);
    if (wait == 0) break;
  }
  return wait;
}

// The handler's answer comes back directly; false covers both an absent target and one that did
// not answer QUILLMOSS_RETURN_OK.
bool GameCore::SendModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  Wake();
  if (target == kCoreModuleId) {
    RunCoreCommand(message, wparam, lparam);
    return true;
  }
  EngineModule* m = FindModule(target);
  return m && m->OnMessage(message, wparam, lparam) == QUILLMOSS_RETURN_OK;
}

uint32_t GameCore::PostModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  pending_.push_back(ModuleMessage{target, message, wparam, lparam});
  Wake();
  // Counts the messages waiting for all targets, not just this one.
  return static_cast<uint32_t>(pending_.size());
}

// For enabling, disabling and unloading, wparam points to a module id; for loading it is the
// module itself, which is why the id is read only in the cases that need it. When the command is
// posted, the pointed-to id must live until the tick that runs it.
void GameCore::RunCoreCommand(uint32_t message, uintptr_t wparam, uintptr_t /*lparam*/) {
  if (wparam == 0) return;
  auto id = [wparam] { return *reinterpret_cast<const uint32_t*>(wparam); };
  switch (message) {
    case module_msg::kEnableModule:
      if (EngineModule* m = FindModule(id())) m->Enable();
      break;
    case module_msg::kDisableModule:
      if (EngineModule* m = FindModule(id())) m->Disable();
      break;
    case module_msg::kLoadModule:
      // Loaded disabled and fault-guarded: Tick does nothing for it until something enables it.
      LoadModule(reinterpret_cast<EngineModule*>(wparam), 0, 1);
      break;
    case module_msg::kUnloadModule:
      UnloadModule(id());
      break;
    default:
      break;
  }
}

void GameCore::SetIntParam(int32_t id, int32_t value) { int_params_[id] = value; }

// A stored -1 cannot be told from an id that was never set.
int32_t GameCore::GetIntParam(int32_t id) const {
  auto it = int_params_.find(id);
  return it == int_params_.end() ? -1 : it->second;
}

void GameCore::SetStringParam(int32_t id, std::string_view text) { string_params_[id] = std::string(text); }

const char* GameCore::GetStringParam(int32_t id) const {
  auto it = string_params_.find(id);
  return it == string_params_.end() ? nullptr : it->second.c_str();
}

void GameCore::Lock() {
  lock_.Enter();
  lock_owner_ = std::this_thread::get_id();
  ++lock_depth_;
}

void GameCore::Unlock() {
  if (lock_depth_ == 0 || lock_owner_ != std::this_thread::get_id()) return;
  // The owner is cleared while the lock is still held; after Leave another thread may already have
  // written its own id there.
  if (--lock_depth_ == 0) lock_owner_ = std::thread::id();
  lock_.Leave();
}
