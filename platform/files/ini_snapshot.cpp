#include "platform/files/ini_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <mutex>

#include "platform/files/files.h"

namespace plat {

namespace ini {
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  std::string_view name = close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1);
  return Trim(name);
}

bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}
}  // namespace ini

IniSnapshot::IniSnapshot(std::string text) : text_(std::move(text)) {
  const std::string_view data = text_;
  bool in_section = false;
  for (size_t pos = 0; pos < data.size();) {
    const size_t nl = data.find('\n', pos);
    const size_t stop = nl == std::string_view::npos ? data.size() : nl;
    std::string_view line = data.substr(pos, stop - pos);
    pos = nl == std::string_view::npos ? data.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto name = ini::SectionName(line)) {
      sections_.push_back({*name, entries_.size(), entries_.size()});
      in_section = true;
      continue;
    }
    // Keys above the first section belong to none.
    std::string_view k, v;
    if (in_section && ini::KeyValue(line, k, v)) {
      entries_.push_back({k, v});
      sections_.back().end = entries_.size();
    }
  }
}

std::vector<std::string_view> IniSnapshot::SectionNames() const {
  std::vector<std::string_view> names;
  names.reserve(sections_.size());
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string_view> IniSnapshot::Keys(std::string_view section) const {
  std::vector<std::string_view> keys;
  for (const Section& s : sections_)
    if (ini::EqualNoCase(s.name, section))
      for (size_t i = s.first; i < s.end; ++i) keys.push_back(entries_[i].key);
  return keys;
}

std::optional<std::string_view> IniSnapshot::Value(std::string_view section, std::string_view key) const {
  for (const Section& s : sections_) {
    if (!ini::EqualNoCase(s.name, section)) continue;
    for (size_t i = s.first; i < s.end; ++i)
      if (ini::EqualNoCase(entries_[i].key, key)) return entries_[i].value;
    return std::nullopt;  // only the first section of a name counts
  }
  return std::nullopt;
}

namespace {

// A file kept open: while it is, its inode cannot name another file, so a
// path that still leads to the same inode, type, owner and rights is the
// same file, whatever its times say; its text is read again all the same.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  static Identity Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_mode, st.st_uid, st.st_gid}; }
  bool operator==(const Identity&) const = default;
};

struct KeptFile {
  std::string given;  // as the caller named it
  std::string path;   // native
  int fd = -1;
  Identity id;
  std::shared_ptr<const IniSnapshot> snapshot;
  uint64_t used = 0;
};

// Settings, skin and server files read key by key; a larger file is read
// and parsed each time, as it is read seldom.
constexpr size_t kKeptFiles = 4;
constexpr size_t kKeptBytes = 1 << 20;

// Made at the first read, which may come from a static's constructor, and
// never destroyed, as a static's destructor may read too.
struct Kept {
  std::mutex mutex;
  std::array<KeptFile, kKeptFiles> files;
  uint64_t uses = 0;
  std::string text;  // each read's text, compared with what was kept
};
Kept& TheKept() {
  static Kept* const kept = new Kept;
  return *kept;
}

void Drop(KeptFile& k) {
  if (k.fd >= 0) ::close(k.fd);
  k = KeptFile{};
}

const std::shared_ptr<const IniSnapshot>& Empty() {
  static const auto* const empty =
      new std::shared_ptr<const IniSnapshot>(std::make_shared<const IniSnapshot>(std::string()));
  return *empty;
}

}  // namespace

std::shared_ptr<const IniSnapshot> ReadIniSnapshot(std::string_view file) {
  Kept& all = TheKept();
  std::lock_guard<std::mutex> lk(all.mutex);
  std::array<KeptFile, kKeptFiles>& files = all.files;
  std::string& text = all.text;
  uint64_t& uses = all.uses;
  KeptFile* kept = nullptr;
  for (KeptFile& k : files)
    if (k.fd >= 0 && k.given == file) kept = &k;
  std::string path;  // while no file is kept for it
  if (!kept) {
    path = ToNativePath(file);
    for (KeptFile& k : files)
      if (k.fd >= 0 && k.path == path) kept = &k;
  }
  struct stat st{};
  if (kept && (::stat(kept->path.c_str(), &st) != 0 || !(kept->id == Identity::Of(st)))) {
    path = kept->path;
    Drop(*kept);
    kept = nullptr;
  }
  int fd = kept ? kept->fd : -1;
  if (!kept) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Empty();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Empty();
    }
  }
  if (!ReadWholeOpenFile(fd, static_cast<size_t>(st.st_size), text)) {
    if (kept)
      Drop(*kept);
    else
      ::close(fd);
    return Empty();
  }
  if (kept && kept->snapshot->text() == text) {
    kept->used = ++uses;
    return kept->snapshot;
  }
  auto snapshot = std::make_shared<const IniSnapshot>(text);
  if (snapshot->text().size() > kKeptBytes) {
    std::string().swap(text);
    if (kept)
      Drop(*kept);
    else
      ::close(fd);
    return snapshot;
  }
  if (!kept) {
    kept = &*std::min_element(files.begin(), files.end(),
                              [](const KeptFile& a, const KeptFile& b) { return a.used < b.used; });
    Drop(*kept);
    kept->path = path;
    kept->fd = fd;
    kept->id = Identity::Of(st);
  }
  // Another spelling of the path finds the file next time under this one.
  kept->given = file;
  kept->snapshot = snapshot;
  kept->used = ++uses;
  return snapshot;
}

}  // namespace plat
