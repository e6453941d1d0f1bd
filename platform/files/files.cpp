/*
 * Carries out file work on the program's GBK paths by turning each into a UTF-8 disk path with
 * ToNativePath just before the system call; names read from the disk go back through
 * FromNativePath. The program and system folders are shared state under one mutex. Whole files are
 * replaced through a temporary file and a rename, and RemoveStaleWriteLeftovers recognises the
 * temporary names such a write can leave behind. WriteWholeFile and OverwriteFileStart keep the
 * first error in errno, ready for FileErrorText.
 */
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "platform/text/text_codec.h"

namespace plat {

namespace {
// Guards both folder texts below. It is not recursive, so no function may call ProgramFolder while
// holding it.
std::mutex g_folder_mutex;
// Reached from other globals' constructors (the application object reads its
// ini files while it is built), so made on first use.
std::string& ProgramFolderText() {
  // Never deleted, so destructors of other globals can still use it at exit.
  static auto* text = new std::string;
  return *text;
}
std::string& SystemFolderText() {
  static auto* text = new std::string;
  return *text;
}

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s.push_back('/');
  return s;
}

// Only where '\\' stands alone: in GBK it is also a second byte.
std::string WithForwardSlashes(std::string gbk) {
  for (size_t i = 0; i < gbk.size(); i += GbkCharLength(gbk, i))
    if (gbk[i] == '\\') gbk[i] = '/';
  return gbk;
}

std::string ExeFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  // readlink writes no terminating NUL, so the length has to come from `n`.
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? "./" : p.substr(0, slash + 1);
}
}  // namespace

const std::string& ProgramFolder() {
  std::lock_guard<std::mutex> lk(g_folder_mutex);
  // An empty text means not set yet; the folder found is kept for later calls.
  if (ProgramFolderText().empty()) ProgramFolderText() = FromNativePath(ExeFolder());
  return ProgramFolderText();
}

void SetProgramFolder(std::string folder) {
  std::lock_guard<std::mutex> lk(g_folder_mutex);
  ProgramFolderText() = WithSlash(WithForwardSlashes(std::move(folder)));
}

std::string SystemFolder() {
  {
    // The lock ends with this block because ProgramFolder below takes the same mutex and would
    // deadlock.
    std::lock_guard<std::mutex> lk(g_folder_mutex);
    if (!SystemFolderText().empty()) return SystemFolderText();
  }
  // Read again at each call, not kept. A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("QP_SYSTEM_FOLDER"); env && *env) return WithSlash(FromNativePath(env));
  return ProgramFolder() + "system/";
}

void SetSystemFolder(std::string folder) {
  std::lock_guard<std::mutex> lk(g_folder_mutex);
  // Empty has to stay empty, as it clears the setting; WithSlash would turn it into "/", the root
  // folder.
  SystemFolderText() = folder.empty() ? std::string() : WithSlash(WithForwardSlashes(std::move(folder)));
}

std::string ToNativePath(std::string_view path) {
  // Convert first, replace after: in UTF-8 a backslash byte is always a real backslash, while in
  // GBK it may be the second half of a character.
  std::string s = IsAscii(path) ? std::string(path) : GbkToUtf8(path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string FromNativePath(std::string_view native) {
  return IsAscii(native) ? std::string(native) : Utf8ToGbk(native);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  while (!out.empty() && (out.back() == '/' || out.back() == '\\')) out.pop_back();
  size_t skip = 0;
  while (skip < name.size() && (name[skip] == '/' || name[skip] == '\\')) ++skip;
  // A `dir` of "/" was stripped to nothing above but still needs its slash, so "/" and "a" give
  // "/a". A truly empty `dir` adds none, so "" and "a" give "a".
  if (!out.empty() || dir.size() > 0) out.push_back('/');
  out.append(name.substr(skip));
  return out;
}

bool ReadWholeOpenFile(int fd, size_t size_hint, std::string& data) {
  // A byte more than the size said, so that a file that grew meanwhile is
  // still read to its end; a size past any ini or picture is not taken on trust.
  data.resize(std::min<size_t>(size_hint, size_t(64) << 20) + 1);
  size_t have = 0;
  for (;;) {
    // A full buffer may mean more to come, so it doubles, to 65536 at least. A `size_hint` of 0
    // starts with one byte and goes straight to 65536 if that byte is filled.
    if (have == data.size()) data.resize(std::max<size_t>(data.size() * 2, 65536));
    const size_t asked = data.size() - have;
    // pread takes its own offset, so the descriptor's position neither matters nor moves.
    const ssize_t n = ::pread(fd, data.data() + have, asked, static_cast<off_t>(have));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    have += static_cast<size_t>(n);
    // A regular file's read that gives less than asked is at its end.
    if (static_cast<size_t>(n) < asked) break;
  }
  data.resize(have);
  return true;
}

std::optional<std::string> ReadWholeFile(std::string_view path) {
  std::string p = ToNativePath(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::string data;
  // The open descriptor is examined, not the path, so type and size belong to the very file that
  // is read. The type check is needed because a folder can be opened read-only too.
  const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadWholeOpenFile(fd, size_t(st.st_size), data);
  ::close(fd);
  if (!ok) return std::nullopt;
  return data;
}

namespace {
// write may take only part of the data, so this goes on from where it stopped. On failure errno is
// still that of the failed write, which the callers save.
bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

bool WriteWholeFile(std::string_view path, std::string_view data) {
  std::string p = ToNativePath(path);
  // Made beside the target because rename works only within one file system.
  std::string tmp = p + ".tmpXXXXXX";
  // mkostemp replaces the six X in place, so from here `tmp` holds the real name.
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  // Saved at once, since the calls below may overwrite errno.
  int error = ok ? 0 : errno;
  // Keep the permissions of the file we replace, else the usual 0644 less umask.
  struct stat st{};
  // For a new file a umask of 022 makes this 0644. mkostemp itself creates the file as 0600, hence
  // the fchmod.
  mode_t mode = 0666;
  if (::stat(p.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so the next line puts it back.
    mode_t um = ::umask(0);
    ::umask(um);
    mode &= ~um;
  }
  ::fchmod(fd, mode);
  // close can report a write error that was held back. It counts only if nothing failed earlier,
  // so that the first reason is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // The last step: until it succeeds the old file has not been touched.
  if (ok && ::rename(tmp.c_str(), p.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    // The caller tells the user why: the write's reason, not the clean-up's.
    errno = error;
  }
  return ok;
}

bool OverwriteFileStart(std::string_view path, std::string_view data) {
  const std::string p = ToNativePath(path);
  // Without O_CREAT a missing file is an error, and without O_TRUNC the bytes past `data` stay:
  // writing 4 bytes over a file of 10 leaves the last 6.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0;
  int error = ok ? 0 : errno;
  // Checked before the first byte is written, so a file that is too short is left as it was.
  if (ok && static_cast<uint64_t>(st.st_size) < data.size()) {
    ok = false;
    error = EFBIG;
  }
  if (ok && !WriteAll(fd, data)) {
    ok = false;
    error = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) errno = error;
  return ok;
}

std::string FileErrorText(int error) {
  switch (error) {
    case ENOSPC: return "磁盘空间不足";
    case EDQUOT: return "超出了磁盘配额";
    case EROFS: return "磁盘是只读的";
    case EACCES:
    case EPERM: return "没有写入权限";
    case ENOENT:
    case ENOTDIR: return "文件夹不存在";
    case EIO: return "磁盘读写出错";
    default: return "写入出错(" + std::string(std::strerror(error)) + ")";
  }
}

namespace {
// Must stay the same as the ending WriteWholeFile adds, or leftovers are no longer recognised.
constexpr std::string_view kWriteSuffix = ".tmpXXXXXX";

// The name mkostemp made of "<name>.tmpXXXXXX": the name, or empty.
std::string_view LeftoverBase(std::string_view file) {
  if (file.size() <= kWriteSuffix.size()) return {};
  // "a.ini.tmpAb12Cd" has 15 characters and the suffix 10, so `at` is 5 and the result is "a.ini".
  // A file named by the suffix alone was turned away above.
  const size_t at = file.size() - kWriteSuffix.size();
  if (file.substr(at, 4) != ".tmp") return {};
  for (char c : file.substr(at + 4))
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  return file.substr(0, at);
}
}  // namespace

int RemoveStaleWriteLeftovers(std::string_view folder, std::string_view name_pattern, int64_t min_age_seconds) {
  const std::string dir = ToNativePath(folder);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  const time_t now = ::time(nullptr);
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    // `base` points into the directory entry, so it is good only until the next readdir.
    const std::string_view base = LeftoverBase(e->d_name);
    if (base.empty() || !WildcardMatch(name_pattern, base)) continue;
    struct stat st{};
    // Never through a link, never a folder: only the file the write made.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // With `now` at 1000 and a minimum age of 60, a file last written at 941 stays and one at 940
    // goes.
    if (st.st_mtime > now - min_age_seconds) continue;
    if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

bool AppendToFile(std::string_view path, std::string_view data) {
  std::string p = ToNativePath(path);
  // O_APPEND puts each write at the file's current end, even if another process has added to it
  // meanwhile.
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  // close comes first in the expression so that it runs even when the write failed.
  return (::close(fd) == 0) && ok;
}

bool FileExists(std::string_view path) {
  struct stat st{};
  // stat follows symbolic links, so a link to a regular file counts as one.
  return ::stat(ToNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st{};
  return ::stat(ToNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> FileSize(std::string_view path) {
  struct stat st{};
  if (::stat(ToNativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool RemoveFile(std::string_view path) { return ::unlink(ToNativePath(path).c_str()) == 0; }

bool RenameFile(std::string_view from, std::string_view to) {
  return std::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) == 0;
}

bool CreateDirectoryTree(std::string_view path) {
  std::error_code ec;
  std::filesystem::path p(ToNativePath(path));
  std::filesystem::create_directories(p, ec);
  // Asks the disk instead of create_directories, which returns false when the folder was already
  // there.
  return std::filesystem::is_directory(p, ec);
}

bool RemoveDirectoryTree(std::string_view path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(ToNativePath(path)), ec);
  // A path that does not exist is no error for remove_all, so the result is then true.
  return !ec;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto eq = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || eq(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; `mark` remembers where in the name its run began.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes after it. For
      // "*ab" and "aab" the first try fails at the second 'a', then `mark` becomes 1 and "ab"
      // fits.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "*.*" also matches names without a dot, as on Windows.
  if (pattern.substr(p) == ".*") return true;
  // Pattern left over means the name ended too soon: "ab?" does not match "ab".
  return p == pattern.size();
}

std::vector<FoundFile> FindFiles(std::string_view pattern) {
  std::string native = ToNativePath(pattern);
  std::string dir = ".", mask = native;
  if (auto slash = native.rfind('/'); slash != std::string::npos) {
    // A slash at index 0 means the root folder, whose name would otherwise be cut to nothing.
    dir = slash == 0 ? "/" : native.substr(0, slash);
    mask = native.substr(slash + 1);
  }
  std::vector<FoundFile> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // Mask and name are both in the disk's encoding here; the name is converted only once it
    // matches.
    if (!WildcardMatch(mask, name)) continue;
    FoundFile f;
    f.name = FromNativePath(name);
    struct stat st{};
    // An entry that cannot be examined, such as a dangling link, is still listed, as a file of
    // size 0.
    if (::stat((dir + "/" + std::string(name)).c_str(), &st) == 0) {
      f.is_directory = S_ISDIR(st.st_mode);
      f.size = f.is_directory ? 0 : static_cast<uint64_t>(st.st_size);
    }
    out.push_back(std::move(f));
  }
  ::closedir(d);
  // readdir promises no order. Names compare byte by byte, so case matters here though not in the
  // match.
  std::sort(out.begin(), out.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return out;
}

}  // namespace plat
