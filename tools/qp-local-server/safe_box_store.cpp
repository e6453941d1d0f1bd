/*
 * Reads and moves safe box balances through the user store; no balance is held here.
 */
#include "tools/qp-local-server/safe_box_store.h"

#include <cstdint>

#include "tools/qp-local-store/user_store.h"

SafeBoxStore::SafeBoxStore(UserStore* store, int64_t start_balance) : store_(store), start_balance_(start_balance) {}

int64_t SafeBoxStore::Balance(int32_t user_id) {
  StoredUser fresh;
  fresh.user_id = user_id;
  fresh.safe_box = start_balance_;
  return store_->FindOrAdd(fresh).safe_box;
}

SafeBoxMoveResult SafeBoxStore::Move(const StoredUser& fresh, int64_t box_change, int32_t purse_after) {
  StoredUser start = fresh;
  start.safe_box = start_balance_;
  SafeBoxMoveResult refused = SafeBoxMoveResult::kDone;
  const bool written = store_->Update(start, [&](StoredUser& u) {
    // Compared by subtraction, since adding first could overflow the very sum being checked.
    if (box_change > 0 && u.safe_box > INT64_MAX - box_change) refused = SafeBoxMoveResult::kFull;
    if (box_change < 0 && u.safe_box < -box_change) refused = SafeBoxMoveResult::kTooLittle;
    if (refused != SafeBoxMoveResult::kDone) return false;
    u.safe_box += box_change;
    u.silver = purse_after;
    return true;
  });
  // Asked before `written`: a refusal makes the callback return false too, and would otherwise
  // pass for a failed write.
  if (refused != SafeBoxMoveResult::kDone) return refused;
  return written ? SafeBoxMoveResult::kDone : SafeBoxMoveResult::kStoreFailed;
}
