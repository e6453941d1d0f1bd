#pragma once
// ObjectModule's timed actions: small jobs (blinks, fades, moves, waits ...)
// that the module steps on its runs until each says it is done, arranged in
// nested groups whose stages run one after the other. The records come from
// the module's pools; the step functions that need the object classes are
// supplied by the layer that defines them.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/modules/engine_event.h"

class GameCore;
class ObjectModule;
class SceneObject;

inline constexpr size_t kActionParamBytes = 96;

// Non-zero when the action is done. `elapsed` is the time of this step since
// the first one.
using ActionStepFunction = int (*)(SceneObject* target, uint8_t* params, GameCore* core, uint32_t elapsed);
// For a step that changes nothing between known moments (a frame animation
// between two frames): how long after `elapsed` its next step can change
// anything, kActionNeverDue when only a cancel ends it. A sleeping engine wakes
// for that moment instead of every interval.
using ActionRestFunction = uint32_t (*)(SceneObject* target, const uint8_t* params, uint32_t elapsed);
constexpr uint32_t kActionNeverDue = UINT32_MAX;

// What BeginGroup and NextGroup hand out: a group's blocks are reused once it
// has finished, so callers hold its id, never its pointer. 0 is none.
using ActionGroupId = uint64_t;

struct ActionGroup {
  uint64_t id;
  ActionGroup* parent;
  ActionGroup* previous;  // the stage this one follows; null for a first stage
  ActionGroup* next;
  ActionGroup* first_child;
  ActionGroup* next_sibling;
  uint32_t pending;  // actions and child chains of this stage not yet finished
};

struct TimedAction {
  uint64_t id;
  ActionGroup* group;
  SceneObject* target;
  // The target's id when it was started; the target is stepped only while
  // that id still names it.
  uint32_t target_id;
  uint32_t waiting;
  uint32_t cancelled;
  uint32_t started;
  uint32_t start;
  uint32_t last;
  uint32_t interval;
  alignas(8) uint8_t params[kActionParamBytes];
  ActionStepFunction step;
  ActionRestFunction rest;  // null: due every interval
  EngineEvent completion;  // code 0: none
  TimedAction* next;
};

// The typed view of an action's parameter block.
template <class P>
P* ActionParams(TimedAction* action) {
  static_assert(sizeof(P) <= kActionParamBytes && alignof(P) <= 8);
  return reinterpret_cast<P*>(action->params);
}
template <class P>
P* ActionParams(uint8_t* params) {
  static_assert(sizeof(P) <= kActionParamBytes && alignof(P) <= 8);
  return reinterpret_cast<P*>(params);
}

class TimedActionList {
 public:
  explicit TimedActionList(ObjectModule& module) : module_(module) {}
  TimedActionList(const TimedActionList&) = delete;
  TimedActionList& operator=(const TimedActionList&) = delete;

  // Zeroed records with the next id; null when the module has no pool.
  TimedAction* NewAction();
  ActionGroup* NewGroup();

  void Add(TimedAction* action);
  void BeginGroup(ActionGroup* group);
  void NextGroup(ActionGroup* group);
  void EndGroup();
  // Marks only; the next Run finishes what was marked.
  void CancelAction(int64_t id);
  // A group that has already finished is ignored, even when its block now
  // holds a newer group.
  void CancelGroup(ActionGroupId id);
  // Before an object is removed, so that no step touches it afterwards.
  void CancelObjectActions(uint32_t object_id);
  // Steps the actions that are due at `now`.
  void Run(uint32_t now);
  uint32_t CountPending() const;
  // Milliseconds until the next action is due; UINT32_MAX when none is
  // waiting for time.
  uint32_t IdleFor(uint32_t now) const;
  // The records went with their pools.
  void Forget();

  ActionGroup* OpenGroup() const { return open_; }
  bool IsGroupLive(const ActionGroup* group) const { return live_groups_.count(group) != 0; }
  // The live group an id handed out names (a stage that replaced an empty
  // one answers for both ids); null once it has finished.
  ActionGroup* FindGroup(ActionGroupId id) const;

 private:
  static bool IsGroupActive(const ActionGroup* group);
  void FinishAction(TimedAction* action, bool completed);
  void GroupFinished(ActionGroup* group);
  void ActivateGroup(ActionGroup* group);
  void CancelGroupTree(ActionGroup* group);
  void FreeGroup(ActionGroup* group);
  void FreeAction(TimedAction* action);
  static void AppendChild(ActionGroup* parent, ActionGroup* child);
  // Replaces the parent's link to `from` by `to` (removes it when `to` is null).
  static void ReplaceChild(ActionGroup* parent, ActionGroup* from, ActionGroup* to);
  void ReportError(const char* text);

  ObjectModule& module_;
  TimedAction* first_ = nullptr;
  TimedAction* last_ = nullptr;
  ActionGroup* open_ = nullptr;
  uint64_t id_counter_ = 0;
  bool running_ = false;
  std::unordered_set<const ActionGroup*> live_groups_;
  std::unordered_map<ActionGroupId, ActionGroup*> handles_;
};
