#pragma once
// The program folder and whole-file helpers. Paths are GBK texts and may use
// '\' or '/' as the separator; the platform layer turns them into disk paths.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The program folder (GBK), ending with a separator.
std::string GetAppDirectory();
// The program folder followed by `relative`.
std::string MakeAppPath(std::string_view relative);
bool AppFileExists(std::string_view relative);
// True when the path names a file or a folder; '*' and '?' in the last
// component match as a file search would.
bool FileExists(std::string_view path);

// The whole file, or nullopt (with a line in the game log) when it cannot be
// read. std::string keeps a NUL after the data, so text files can be used as C
// strings.
[[nodiscard]] std::optional<std::string> ReadWholeFile(std::string_view path);
// 1 when the data was written; a size of 0 leaves an empty file and answers 0.
[[nodiscard]] int WriteWholeFile(std::string_view path, const void* data, size_t size);
// Makes sure every folder of the path exists, creating the missing ones when
// `create` is non-zero. The first component is taken as existing. 1 or 0.
[[nodiscard]] int MakeDirectoryTree(std::string_view path, int create);
