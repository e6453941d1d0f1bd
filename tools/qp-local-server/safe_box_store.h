#pragma once
// The balances of the users' safe boxes, kept in a small ini file
// ([balance] <user id>=<amount>) that is rewritten after every change.
#include <cstdint>
#include <map>
#include <string>

class SafeBoxStore {
 public:
  // An empty path keeps the balances in memory only.
  SafeBoxStore(std::string path, int64_t start_balance);

  int64_t Balance(int32_t user_id);
  // Moves `amount` (> 0) in or out; false, with nothing changed, when the box
  // holds too little or would overflow.
  bool Deposit(int32_t user_id, int64_t amount);
  bool Withdraw(int32_t user_id, int64_t amount);

 private:
  void Save(int32_t user_id);

  std::string path_;
  int64_t start_balance_;
  std::map<int32_t, int64_t> balances_;
};
