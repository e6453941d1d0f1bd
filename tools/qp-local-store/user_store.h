#pragma once
// The users both stand-ins know: name, silver, score, character, the safe
// box's balance and the machine id the hall gave the user, in one text file of the stand-ins' folder ("users.txt", a
// line a user, names in UTF-8) kept across runs. Every call reads the file
// afresh and every change is written at once under a lock, so that the hall
// and the server, separate processes, see one another's changes.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

// What a user the store has never seen starts with.
constexpr int32_t kStoreStartSilver = 100000;
constexpr int32_t kStoreStartScore = 500;
constexpr int64_t kStoreStartSafeBox = 10000;

struct StoredUser {
  int32_t user_id = 0;
  std::string name;  // GBK, as the program speaks
  int32_t silver = kStoreStartSilver;
  int32_t score = kStoreStartScore;
  int32_t character = 0;
  int64_t safe_box = kStoreStartSafeBox;
  // The machine id of the hall that last started the user's client (the
  // shared ini's); empty when no local hall started one. The server lets a
  // client be this user only from that machine.
  std::string machine_id;
};

class UserStore {
 public:
  // An empty folder keeps the users in memory only.
  explicit UserStore(std::string folder);

  std::optional<StoredUser> Find(int32_t user_id);
  // The user as stored; `fresh` is stored first when the user is new.
  StoredUser FindOrAdd(const StoredUser& fresh);
  // Changes one user (made from `fresh` when new) and writes the file; false
  // when `change` refuses (returns false) or the file cannot be written.
  bool Update(const StoredUser& fresh, const std::function<bool(StoredUser&)>& change);

  const std::string& path() const { return path_; }
  // Called as each write of the file is about to replace it and once it has
  // (tests that end the process at every point of a change).
  void SetWriteHook(std::function<void()> hook) { write_hook_ = std::move(hook); }
  // The default name of a user without one.
  static std::string DefaultName(int32_t user_id);

 private:
  using Users = std::map<int32_t, StoredUser>;
  Users Load() const;
  bool Save(const Users& users) const;

  std::string path_;
  std::string lock_path_;
  Users memory_;  // without a folder
  std::function<void()> write_hook_;
};
