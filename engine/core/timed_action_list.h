#pragma once
// ObjectModule's timed actions: the list it steps on every run, the open
// group and the cancellations. The actions themselves (blinks, fades, moves,
// waits ...) are not built yet, so nothing is ever added and every operation
// is a no-op; ObjectModule already calls each at its place.
#include <cstdint>

struct TimedAction;
struct ActionGroup;
class ObjectModule;

class TimedActionList {
 public:
  void Add(TimedAction* action);
  void BeginGroup(ActionGroup* group);
  void NextGroup(ActionGroup* group);
  void EndGroup();
  void CancelAction(int64_t id);
  void CancelGroup(ActionGroup* group);
  // Before an object is removed, so that no step touches it afterwards.
  void CancelObjectActions(uint32_t object_id);
  // Steps the actions that are due.
  void Run(ObjectModule& module);
  uint32_t CountPending() const;
  // The records went with their pools.
  void Forget();
};
