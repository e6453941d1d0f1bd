#include "tools/qp-local-server/safe_box_store.h"

#include <cerrno>
#include <cstdlib>

#include "platform/files/ini_file.h"
#include "tools/qp-local-server/server_log.h"

SafeBoxStore::SafeBoxStore(std::string path, int64_t start_balance)
    : path_(std::move(path)), start_balance_(start_balance) {}

int64_t SafeBoxStore::Balance(int32_t user_id) {
  auto it = balances_.find(user_id);
  if (it != balances_.end()) return it->second;
  int64_t v = start_balance_;
  if (!path_.empty()) {
    const std::string text = plat::GetProfileText("balance", std::to_string(user_id), "", path_);
    char* end = nullptr;
    errno = 0;
    const long long n = text.empty() ? -1 : std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && (errno || *end || n < 0))
      ServerLog("safe box file %s: the balance of user %d is not a number, starting again", path_.c_str(), user_id);
    else if (n >= 0)
      v = n;
  }
  balances_[user_id] = v;
  return v;
}

bool SafeBoxStore::Deposit(int32_t user_id, int64_t amount) {
  const int64_t have = Balance(user_id);
  if (amount <= 0 || have > INT64_MAX - amount) return false;
  balances_[user_id] = have + amount;
  Save(user_id);
  return true;
}

bool SafeBoxStore::Withdraw(int32_t user_id, int64_t amount) {
  const int64_t have = Balance(user_id);
  if (amount <= 0 || amount > have) return false;
  balances_[user_id] = have - amount;
  Save(user_id);
  return true;
}

void SafeBoxStore::Save(int32_t user_id) {
  if (path_.empty()) return;
  if (!plat::WritePrivateProfileString("balance", std::to_string(user_id).c_str(),
                                       std::to_string(balances_[user_id]).c_str(), path_))
    ServerLog("cannot write the safe box file %s", path_.c_str());
}
