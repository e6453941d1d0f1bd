/*
 * Keeps the user records as tab-separated lines in a file, or in a map in memory when there is no
 * folder. Each lookup or change takes the lock, loads all users and works on that copy. Changes go
 * through Update, which writes the whole map back only when there is something new to keep. Load
 * and Save take no lock themselves, so the caller must hold it from the one to the other.
 */
#include "tools/qp-local-store/user_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "tools/qp-local-store/store_characters.h"

namespace {

constexpr const char* kFileName = "users.txt";
constexpr const char* kHeader = "# id\tsilver\tscore\tcharacter\tsafe box\tmachine\tname\n";
constexpr size_t kMachineIdMax = 31;

// Holds the store's lock file for one read-modify-write.
class FileLock {
 public:
  // The lock has a file of its own because Save replaces the users file by a rename: a lock on the
  // replaced file would not hold back a process that opens the new one. An empty path locks
  // nothing.
  explicit FileLock(const std::string& path) {
    if (path.empty()) return;
    fd_ = open(plat::ToNativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

bool Number(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll reports an overflow through errno and does not clear it on success, so an older error
  // must not linger here. The test of *end below refuses trailing text such as "12x".
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// One line of the file; false for a line that is not a user.
bool ParseLine(const std::string& line, StoredUser* u) {
  std::vector<std::string> f;
  size_t at = 0;
  // Files written before the machine column have five fields before the
  // name; names never hold a tab.
  const int fields = std::count(line.begin(), line.end(), '\t') >= 6 ? 6 : 5;
  // Each pass takes the text up to the next tab, and what is left after the last pass is the name.
  // A line with six tabs gives six fields, the machine id being f[5]; one with five gives five.
  for (int i = 0; i < fields; ++i) {
    const size_t tab = line.find('\t', at);
    if (tab == std::string::npos) return false;
    f.push_back(line.substr(at, tab - at));
    at = tab + 1;
  }
  if (fields == 6 && f[5].size() > kMachineIdMax) return false;
  long long id, silver, score, character, box;
  if (!Number(f[0], 1, INT32_MAX, &id) || !Number(f[1], 0, INT32_MAX, &silver) ||
      !Number(f[2], INT32_MIN, INT32_MAX, &score) || !Number(f[3], INT32_MIN, INT32_MAX, &character) ||
      !Number(f[4], 0, INT64_MAX, &box))
    return false;
  const std::string name = line.substr(at);
  u->user_id = static_cast<int32_t>(id);
  u->silver = static_cast<int32_t>(silver);
  u->score = static_cast<int32_t>(score);
  // A look the skin has no pictures of, or no figure (an older store's), becomes one it has.
  u->character = IsStoreCharacter(static_cast<int32_t>(character)) ? static_cast<int32_t>(character)
                                                                   : StoreCharacterFor(u->user_id);
  u->safe_box = box;
  u->machine_id = fields == 6 ? f[5] : std::string();
  u->name = plat::IsAscii(name) ? name : plat::Utf8ToGbk(name);
  if (u->name.size() > 31) u->name.resize(31);
  return true;
}

}  // namespace

UserStore::UserStore(std::string folder) {
  if (folder.empty()) return;
  path_ = plat::JoinPath(folder, kFileName);
  lock_path_ = path_ + ".lock";
}

std::string UserStore::DefaultName(int32_t user_id) { return "玩家" + std::to_string(user_id); }

UserStore::Users UserStore::Load() const {
  if (path_.empty()) return memory_;
  Users users;
  const auto text = plat::ReadWholeFile(path_);
  if (!text) return users;
  std::istringstream in(*text);
  std::string line;
  int bad = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    StoredUser u;
    if (ParseLine(line, &u))
      users[u.user_id] = u;
    else
      ++bad;
  }
  if (bad)
    std::fprintf(stderr, "user store %s: %d lines that are not users were skipped\n", plat::ToNativePath(path_).c_str(),
                 bad);
  return users;
}

bool UserStore::Save(const Users& users) const {
  std::string text = kHeader;
  for (const auto& [id, u] : users) {
    std::string name = plat::IsAscii(u.name) ? u.name : plat::GbkToUtf8(u.name);
    // Tabs and line ends separate fields and records, so one inside a name would shift the columns
    // or split the line when it is read back.
    for (char& c : name)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    std::string machine = u.machine_id.substr(0, kMachineIdMax);
    for (char& c : machine)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    text += std::to_string(id) + '\t' + std::to_string(u.silver) + '\t' + std::to_string(u.score) + '\t' +
            std::to_string(u.character) + '\t' + std::to_string(u.safe_box) + '\t' + machine + '\t' + name + '\n';
  }
  // Whole or not at all: the other stand-in may read at any moment.
  const std::string temp = path_ + ".new";
  const bool written = plat::WriteWholeFile(temp, text);
  if (written && write_hook_) write_hook_();
  if (!written || !plat::RenameFile(temp, path_)) {
    std::fprintf(stderr, "user store: cannot write %s\n", plat::ToNativePath(path_).c_str());
    return false;
  }
  if (write_hook_) write_hook_();
  return true;
}

std::optional<StoredUser> UserStore::Find(int32_t user_id) {
  FileLock lock(lock_path_);
  const Users users = Load();
  auto it = users.find(user_id);
  if (it == users.end()) return std::nullopt;
  return it->second;
}

StoredUser UserStore::FindOrAdd(const StoredUser& fresh) {
  StoredUser out = fresh;
  // The callback copies the record while the lock is held. For a known user nothing differs
  // afterwards, so Update writes nothing.
  Update(fresh, [&](StoredUser& u) {
    out = u;
    return true;
  });
  return out;
}

bool UserStore::Update(const StoredUser& fresh, const std::function<bool(StoredUser&)>& change) {
  FileLock lock(lock_path_);
  Users users = Load();
  auto it = users.find(fresh.user_id);
  const bool added = it == users.end();
  if (added) {
    StoredUser u = fresh;
    if (u.name.empty()) u.name = DefaultName(u.user_id);
    if (!IsStoreCharacter(u.character)) u.character = StoreCharacterFor(u.user_id);
    it = users.emplace(fresh.user_id, u).first;
  }
  // This copy undoes what a refusing callback changed, and it is what the comparison below
  // measures a change against.
  const StoredUser before = it->second;
  const bool ok = change(it->second);
  if (!ok) it->second = before;
  const StoredUser& after = it->second;
  // A field added to StoredUser must be compared here too, or a change to it alone would not be
  // saved.
  const bool same = after.name == before.name && after.silver == before.silver && after.score == before.score &&
                    after.character == before.character && after.safe_box == before.safe_box &&
                    after.machine_id == before.machine_id;
  // A new user is kept even when the callback refuses, as made from `fresh`; a known user left
  // unchanged costs no write.
  if (!added && same) return ok;
  if (path_.empty()) {
    memory_ = users;
    return ok;
  }
  // Save stands first so that it runs even when ok is false; the other way round, a refused change
  // would lose the new user.
  return Save(users) && ok;
}
