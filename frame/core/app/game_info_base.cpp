/*
 * Drops a pending forced exit by zeroing count and tick together.
 */
#include "frame/core/app/game_info_base.h"

void CGameInfoBase::ClearForcedExitState() {
  forced_exit_requests = 0;
  forced_exit_tick = 0;
}
