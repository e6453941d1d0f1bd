#pragma once
// The balances of the users' safe boxes, kept in the user store the hall
// shares, so that a balance outlives the server's run.
#include <cstdint>
#include <string>

class UserStore;
struct StoredUser;

enum class SafeBoxMoveResult {
  kDone,
  kTooLittle,    // the box holds less than is taken out
  kFull,         // the box would overflow
  kStoreFailed,  // the store could not be written: nothing moved
};

class SafeBoxStore {
 public:
  // A user the store does not know yet starts with `start_balance`.
  SafeBoxStore(UserStore* store, int64_t start_balance);

  int64_t Balance(int32_t user_id);
  // Moves `box_change` into the box (out of it when negative) and sets the
  // purse to `purse_after`, in one write of the store: a move cut short by a
  // crash either happened whole or not at all. `fresh` is the user as stored
  // when the store does not know it yet.
  SafeBoxMoveResult Move(const StoredUser& fresh, int64_t box_change, int32_t purse_after);

 private:
  UserStore* store_;
  int64_t start_balance_;
};
