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

bool SafeBoxStore::Move(int32_t user_id, int64_t amount) {
  StoredUser fresh;
  fresh.user_id = user_id;
  fresh.safe_box = start_balance_;
  return store_->Update(fresh, [&](StoredUser& u) {
    if (amount > 0 ? u.safe_box > INT64_MAX - amount : u.safe_box < -amount) return false;
    u.safe_box += amount;
    return true;
  });
}

bool SafeBoxStore::Deposit(int32_t user_id, int64_t amount) { return amount > 0 && Move(user_id, amount); }

bool SafeBoxStore::Withdraw(int32_t user_id, int64_t amount) { return amount > 0 && Move(user_id, -amount); }
