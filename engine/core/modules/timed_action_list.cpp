/*
 * Runs timed actions from one linked list and orders them in groups whose stages follow each
 * other. Between BeginGroup and EndGroup, Add puts actions into the open stage; NextGroup chains a
 * further stage, whose actions wait until the one before has finished. Run steps what is due, and
 * FinishAction counts the stage's pending down; at zero GroupFinished activates the next stage or
 * reports to the parent group. Cancelling only marks actions, and Run unlinks and frees them.
 * IdleFor tells how long Run may stay uncalled.
 */
#include "engine/core/modules/timed_action_list.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/core/modules/action_steps.h"
#include "engine/core/modules/game_core.h"
#include "engine/core/modules/object_module.h"

// Gives nullptr when the pool has no block. Actions and groups draw their ids from the same
// counter.
TimedAction* TimedActionList::NewAction() {
  void* block = module_.ActionPool().Alloc(sizeof(TimedAction));
  if (!block) return nullptr;
  auto* action = new (block) TimedAction{};
  action->id = ++id_counter_;
  return action;
}

ActionGroup* TimedActionList::NewGroup() {
  void* block = module_.GroupPool().Alloc(sizeof(ActionGroup));
  if (!block) return nullptr;
  auto* group = new (block) ActionGroup{};
  group->id = ++id_counter_;
  live_groups_.insert(group);
  handles_[group->id] = group;
  return group;
}

ActionGroup* TimedActionList::FindGroup(ActionGroupId id) const {
  auto it = handles_.find(id);
  return it == handles_.end() ? nullptr : it->second;
}

// Removes every id that leads to the group: after NextGroup has replaced an empty stage, two or
// more may.
void TimedActionList::FreeGroup(ActionGroup* group) {
  live_groups_.erase(group);
  for (auto it = handles_.begin(); it != handles_.end();) {
    it = it->second == group ? handles_.erase(it) : std::next(it);
  }
  module_.GroupPool().Free(group);
}

void TimedActionList::FreeAction(TimedAction* action) { module_.ActionPool().Free(action); }

// The message carries the pointer and not a copy, so the text must outlive the call; the callers
// here pass literals.
void TimedActionList::ReportError(const char* text) {
  if (GameCore* core = module_.GetCore()) {
    core->PostModuleMessage(kErrorSinkId, module_msg::kModuleFault, reinterpret_cast<uintptr_t>(text), 0);
  }
}

// A stage with a predecessor still has to wait, and so does everything nested in it, so the whole
// line of parents is checked.
bool TimedActionList::IsGroupActive(const ActionGroup* group) {
  for (const ActionGroup* g = group; g; g = g->parent) {
    if (g->previous) return false;
  }
  return true;
}

void TimedActionList::AppendChild(ActionGroup* parent, ActionGroup* child) {
  child->next_sibling = nullptr;
  ActionGroup** link = &parent->first_child;
  while (*link) link = &(*link)->next_sibling;
  *link = child;
}

// Only the head stage of a chain is in the parent's child list. When `from` is a later stage it is
// not found and nothing changes.
void TimedActionList::ReplaceChild(ActionGroup* parent, ActionGroup* from, ActionGroup* to) {
  if (!parent) return;
  for (ActionGroup** link = &parent->first_child; *link; link = &(*link)->next_sibling) {
    if (*link != from) continue;
    if (to) {
      to->next_sibling = from->next_sibling;
      *link = to;
    } else {
      *link = from->next_sibling;
    }
    return;
  }
}

void TimedActionList::Add(TimedAction* action) {
  if (!action) return;
  action->next = nullptr;
  if (last_) {
    last_->next = action;
  } else {
    first_ = action;
  }
  last_ = action;
  if (GameCore* core = module_.GetCore()) core->Wake();
  action->group = open_;
  if (open_) {
    // Counts unfinished work: the stage can't finish before this action does.
    ++open_->pending;
    if (!IsGroupActive(open_)) action->waiting = 1;
  }
}

void TimedActionList::BeginGroup(ActionGroup* group) {
  if (!group || !IsGroupLive(group)) return;
  group->parent = nullptr;
  if (open_) {
    group->parent = open_;
    // A nested chain counts as one item in its parent, however many stages it gets. The count is
    // given back when the last stage ends.
    ++open_->pending;
    AppendChild(open_, group);
  }
  open_ = group;
  group->previous = nullptr;
  group->pending = 0;
}

void TimedActionList::NextGroup(ActionGroup* group) {
  if (!open_) {
    ReportError("can't NextGroup without BeginGroup!");
    // The refused group would otherwise stay in the pool, since it never joined a chain.
    if (group && IsGroupLive(group)) FreeGroup(group);
    return;
  }
  if (!group || !IsGroupLive(group)) return;
  ActionGroup* open = open_;
  if (open->pending == 0) {
    // An empty stage: the new group takes its place.
    if (open->previous) open->previous->next = group;
    // Whoever holds the empty stage's id now holds the new one.
    for (auto& handle : handles_) {
      if (handle.second == open) handle.second = group;
    }
    *group = *open;
    // The copy above took over the links and the id, so the parent's list has to point at the new
    // group before the old one is freed.
    ReplaceChild(open->parent, open, group);
    FreeGroup(open);
  } else {
    // The new stage is chained behind but not added to the parent's children or count, as the
    // chain is already represented there.
    open->next = group;
    group->previous = open;
    group->parent = open->parent;
  }
  open_ = group;
  group->pending = 0;
}

void TimedActionList::EndGroup() {
  ActionGroup* open = open_;
  if (!open) {
    ReportError("can't EndGroup without BeginGroup!");
    return;
  }
  // The parent is open again from here, so taking its count to 0 below must not finish it; its own
  // EndGroup or NextGroup does that.
  open_ = open->parent;
  if (open->pending > 0) return;
  if (!open->previous) {
    if (open->parent) {
      --open->parent->pending;
      ReplaceChild(open->parent, open, nullptr);
    }
  } else {
    // An empty last stage is cut off, so the chain ends with the stage before it.
    open->previous->next = nullptr;
  }
  FreeGroup(open);
}

void TimedActionList::CancelAction(int64_t id) {
  for (TimedAction* a = first_; a; a = a->next) {
    if (static_cast<int64_t>(a->id) == id) {
      a->cancelled = 1;
      return;
    }
  }
}

void TimedActionList::CancelGroup(ActionGroupId id) {
  if (ActionGroup* group = FindGroup(id)) CancelGroupTree(group);
}

// Covers nested groups and the stages after this one, but not earlier stages. Marked actions that
// are waiting stay listed until their stage comes up.
void TimedActionList::CancelGroupTree(ActionGroup* group) {
  for (ActionGroup* child = group->first_child; child; child = child->next_sibling) CancelGroupTree(child);
  if (group->next) CancelGroupTree(group->next);
  for (TimedAction* a = first_; a; a = a->next) {
    if (a->group == group) a->cancelled = 1;
  }
}

void TimedActionList::CancelObjectActions(uint32_t object_id) {
  if (object_id == 0) return;
  for (TimedAction* a = first_; a; a = a->next) {
    if (a->target && a->target_id == object_id) {
      a->cancelled = 1;
      // The object is about to go: nothing may follow the pointer again.
      a->target = nullptr;
    }
  }
}

// Walks the list once, keeping the previous node for unlinking. Waiting is tested before
// cancelled, so stages end in order even when they are cancelled.
void TimedActionList::Run(uint32_t now) {
  // A completion handler reaching back into a run of the list is ignored.
  if (running_) return;
  running_ = true;
  GameCore* core = module_.GetCore();
  TimedAction* prev = nullptr;
  TimedAction* a = first_;
  while (a) {
    bool finish = false;
    bool completed = false;
    if (a->waiting) {
      // not yet its stage
    } else if (a->cancelled) {
      finish = true;
    } else if (a->target && module_.FindObjectById(a->target_id) != a->target) {
      // The target left the registry without its actions being cancelled.
      a->target = nullptr;
      finish = true;
    } else {
      bool due = false;
      if (!a->started) {
        a->started = 1;
        // The first step comes at once with elapsed time 0. With an interval of 20 and a start at
        // 1000, a run at 1015 skips the action, one at 1025 passes 25, and the next step comes no
        // earlier than 1045.
        a->start = a->last = now;
        due = true;
      } else if (now - a->last >= a->interval) {
        a->last = now;
        due = true;
      }
      if (due && a->step(a->target, a->params, core, a->last - a->start)) {
        finish = true;
        completed = true;
      }
    }
    if (!finish) {
      prev = a;
      a = a->next;
      continue;
    }
    // Unlink before finishing: the completion handlers may add actions.
    TimedAction* next = a->next;
    if (prev) {
      prev->next = next;
    } else {
      first_ = next;
    }
    // Moved back before the handlers run, so that Add appends to a node still in the list.
    if (last_ == a) last_ = prev;
    FinishAction(a, completed);
    // Read afresh instead of using `next`: if the finished action was the last, one added by its
    // handler is found here and runs in this same pass.
    a = prev ? prev->next : first_;
  }
  running_ = false;
}

void TimedActionList::FinishAction(TimedAction* action, bool completed) {
  // Event and group are copied out because the action's block goes back to the pool before the
  // handlers run.
  EngineEvent event = action->completion;
  ActionGroup* group = action->group;
  FreeAction(action);
  if (event.code != 0) {
    // DeliverEvent is for actions that ran to their end; DeliverEvent2 also hears of cancelled
    // ones and of those whose target has gone.
    if (completed) module_.DeliverEvent(&event);
    module_.DeliverEvent2(&event);
  }
  // The handlers may have closed or freed the group, so it is checked again before its count is
  // touched.
  if (group && IsGroupLive(group) && group->pending > 0) {
    if (--group->pending == 0) GroupFinished(group);
  }
}

void TimedActionList::GroupFinished(ActionGroup* group) {
  // A stage still open keeps taking actions; EndGroup or NextGroup settles it.
  if (group == open_) return;
  ActionGroup* next = group->next;
  ActionGroup* parent = group->parent;
  if (next) {
    // The next stage is now the head of the chain.
    next->previous = nullptr;
    ReplaceChild(parent, group, next);
    ActivateGroup(next);
  } else {
    ReplaceChild(parent, group, nullptr);
  }
  FreeGroup(group);
  // Only the last stage reports to the parent. A chain of two stages keeps the parent's count at 1
  // through the change of stage and lowers it when the second ends, which may finish the parent in
  // turn.
  if (parent && !next && IsGroupLive(parent) && parent->pending > 0) {
    if (--parent->pending == 0) GroupFinished(parent);
  }
}

void TimedActionList::ActivateGroup(ActionGroup* group) {
  if (!group) return;
  // Only the head stages of nested chains are reached, so their later stages go on waiting.
  for (ActionGroup* child = group->first_child; child; child = child->next_sibling) ActivateGroup(child);
  for (TimedAction* a = first_; a; a = a->next) {
    if (a->group == group) a->waiting = 0;
  }
}

// Answers 0 when a run is needed now and UINT32_MAX when no action sets a deadline.
uint32_t TimedActionList::IdleFor(uint32_t now) const {
  uint32_t wait = UINT32_MAX;
  for (const TimedAction* a = first_; a; a = a->next) {
    // A waiting action starts when its stage does, from another's end.
    if (a->waiting) continue;
    if (a->cancelled || !a->started) return 0;
    int64_t left = int64_t(a->last) + a->interval - now;
    // A timer is stepped on every run but knows when it ends.
    if (a->step == &TimerStep) {
      const auto* p = ActionParams<TimerParams>(const_cast<TimedAction*>(a));
      const uint32_t elapsed = now - p->start;
      // The extra 1 is there because the timer counts as over only once elapsed exceeds the
      // duration: 100 with 40 elapsed leaves 61.
      left = elapsed > p->duration ? 0 : int64_t(p->duration) + 1 - elapsed;
    } else if (a->rest) {
      // Its target may have gone: the next run finishes it then.
      if (a->target && module_.FindObjectById(a->target_id) != a->target) return 0;
      const uint32_t rest = a->rest(a->target, a->params, now - a->start);
      if (rest == kActionNeverDue) continue;
      // The later of the two counts: 3 ms left of the interval and a rest of 50 give 50.
      left = std::max<int64_t>(left, rest);
    }
    if (left <= 0) return 0;
    wait = std::min<uint32_t>(wait, static_cast<uint32_t>(left));
  }
  return wait;
}

// Includes actions still waiting for their stage.
uint32_t TimedActionList::CountPending() const {
  uint32_t n = 0;
  for (const TimedAction* a = first_; a; a = a->next) {
    if (!a->cancelled) ++n;
  }
  return n;
}

// Drops the pointers without giving any block back to the pools. The id counter runs on, so ids
// handed out earlier don't come to mean new groups.
void TimedActionList::Forget() {
  first_ = last_ = nullptr;
  open_ = nullptr;
  live_groups_.clear();
  handles_.clear();
}
