#pragma once
// Files and folders. Paths above this layer are GBK texts that may use '\' as
// the separator; ToNativePath turns them into what the disk takes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The executable's folder, ending with '/'. Tests and tools may set another.
const std::string& ProgramFolder();
void SetProgramFolder(std::string folder);

// The folder that stands for the Windows system folder (shared ini files),
// ending with '/': the value set by the hall stand-in or a test, else
// $QP_SYSTEM_FOLDER, else "<program folder>system/".
std::string SystemFolder();
void SetSystemFolder(std::string folder);

// '\' becomes '/', GBK becomes UTF-8.
std::string ToNativePath(std::string_view path);
// A path as the disk gives it (UTF-8) in the program's text (GBK), which
// ToNativePath turns back.
std::string FromNativePath(std::string_view native);
// Joins with exactly one '/' between the parts.
std::string JoinPath(std::string_view dir, std::string_view name);

[[nodiscard]] std::optional<std::string> ReadWholeFile(std::string_view path);
// The whole of a regular file open as `fd`, from its start, into `data`;
// `size_hint` is its size when looked at. False on a read error.
[[nodiscard]] bool ReadWholeOpenFile(int fd, size_t size_hint, std::string& data);
// Writes through a temporary file and a rename, so readers never see half a file.
// On failure errno holds the write's reason.
[[nodiscard]] bool WriteWholeFile(std::string_view path, std::string_view data);
// Writes `data` over the start of the file at `path` without growing it: in
// room the file took earlier, so it can succeed on a disk that has filled up
// since. False (errno set) when the file is missing or shorter than `data`.
[[nodiscard]] bool OverwriteFileStart(std::string_view path, std::string_view data);
// A short GBK sentence for a failed write's errno ("磁盘空间不足", ...).
std::string FileErrorText(int error);
// What a WriteWholeFile cut short by a kill leaves: "<name>.tmpXXXXXX" in
// `folder`, `name` matching `name_pattern` (as FindFiles matches). Removes
// those no write has touched for `min_age_seconds`, so that another process
// writing there now keeps its file; the count removed.
int RemoveStaleWriteLeftovers(std::string_view folder, std::string_view name_pattern, int64_t min_age_seconds);
bool AppendToFile(std::string_view path, std::string_view data);
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
[[nodiscard]] std::optional<uint64_t> FileSize(std::string_view path);
bool RemoveFile(std::string_view path);
bool RenameFile(std::string_view from, std::string_view to);
// Creates every missing folder of `path`; true when it exists afterwards.
[[nodiscard]] bool CreateDirectoryTree(std::string_view path);
bool RemoveDirectoryTree(std::string_view path);

struct FoundFile {
  std::string name;  // the program's text (GBK), without the folder
  bool is_directory = false;
  uint64_t size = 0;
};
// Entries of the folder of `pattern` whose names match its last component,
// with '*' and '?' matched case-insensitively as Windows does. "." and ".."
// are never returned. Sorted by name.
std::vector<FoundFile> FindFiles(std::string_view pattern);
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace plat
