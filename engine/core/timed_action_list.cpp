/*
 * Defines the list's operations with empty bodies: they keep no state and ignore their arguments,
 * so call order does not matter and the pending count stays 0.
 */
#include "engine/core/timed_action_list.h"

void TimedActionList::Add(TimedAction* /*action*/) {}
void TimedActionList::BeginGroup(ActionGroup* /*group*/) {}
void TimedActionList::NextGroup(ActionGroup* /*group*/) {}
void TimedActionList::EndGroup() {}
void TimedActionList::CancelAction(int64_t /*id*/) {}
void TimedActionList::CancelGroup(ActionGroup* /*group*/) {}
void TimedActionList::CancelObjectActions(uint32_t /*object_id*/) {}
void TimedActionList::Run(ObjectModule& /*module*/) {}
uint32_t TimedActionList::CountPending() const { return 0; }
void TimedActionList::Forget() {}
