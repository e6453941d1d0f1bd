#pragma once
// The balances of the users' safe boxes, kept in the user store the hall
// shares, so that a balance outlives the server's run.
#include <cstdint>
#include <string>

class UserStore;

class SafeBoxStore {
 public:
  // A user the store does not know yet starts with `start_balance`.
  SafeBoxStore(UserStore* store, int64_t start_balance);

  int64_t Balance(int32_t user_id);
  // Moves `amount` (> 0) in or out; false, with nothing changed, when the box
  // holds too little or would overflow.
  bool Deposit(int32_t user_id, int64_t amount);
  bool Withdraw(int32_t user_id, int64_t amount);

 private:
  bool Move(int32_t user_id, int64_t amount);

  UserStore* store_;
  int64_t start_balance_;
};
