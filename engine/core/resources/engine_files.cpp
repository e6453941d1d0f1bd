/*
 * Wraps the platform's file calls for the engine: paths beside the program, existence tests,
 * whole-file reads and writes, and the making of directories. Failed reads go to the game log,
 * while a directory that cannot be made brings up an error box.
 */
#include "engine/core/resources/engine_files.h"

#include "engine/core/util/engine_log.h"
#include "engine/core/util/error_box.h"
#include "platform/files/files.h"
#include "platform/text/text_codec.h"

namespace {
// '\' becomes '/' only where it starts a character: a GBK trail byte may be 0x5C.
std::string WithForwardSlashes(std::string_view path) {
  std::string out(path);
  for (size_t i = 0; i < out.size();) {
    size_t len = plat::GbkCharLength(out, i);
    if (len == 1 && out[i] == '\\') out[i] = '/';
    i += len;
  }
  return out;
}

// A plain byte search is enough even for GBK text: trail bytes start at 0x40, above '*' (0x2A) and
// '?' (0x3F).
bool HasWildcard(std::string_view path) { return path.find_first_of("*?") != std::string_view::npos; }
}  // namespace

std::string GetAppDirectory() {
  return plat::ProgramFolder();
}

std::string MakeAppPath(std::string_view relative) {
  std::string path = GetAppDirectory();
  path.append(relative);
  return path;
}

bool AppFileExists(std::string_view relative) { return FileExists(MakeAppPath(relative)); }

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  // A pattern exists when at least one entry matches it; a plain path may name a file or a
  // directory.
  if (HasWildcard(path)) return !plat::FindFiles(path).empty();
  return plat::FileExists(path) || plat::DirectoryExists(path);
}

std::optional<std::string> ReadWholeFile(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::optional<std::string> data = plat::ReadWholeFile(path);
  if (!data) WriteGameLogText("文件" + std::string(path) + " 打开失败!");
  return data;
}

int WriteWholeFile(std::string_view path, const void* data, size_t size) {
  if (path.empty()) return 0;
  std::string_view bytes(static_cast<const char*>(data), data ? size : 0);
  bool ok = plat::WriteWholeFile(path, bytes);
  // A size of 0 is still passed to the platform, but the answer is then 0.
  return ok && size > 0 ? 1 : 0;
}

int MakeDirectoryTree(std::string_view path, int create) {
  std::string p = WithForwardSlashes(path);
  for (size_t pos; (pos = p.find("//")) != std::string::npos;) p.erase(pos, 1);

  size_t first = p.find('/');
  if (first == std::string::npos) return 1;
  auto ensure = [&](const std::string& prefix) {
    if (prefix.empty() || FileExists(prefix)) return true;
    if (!create) return false;
    if (plat::CreateDirectoryTree(prefix)) return true;
    ErrorBoxRequest box;
    box.text = "Build   Directory" + prefix + "   Fail!";
    box.owned_by_main_window = true;
    ShowErrorBox(box);
    return false;
  };
  // Parents come before children, and the part before the first slash is not checked by itself:
  // "D:/a/b" tries "D:/a" here and "D:/a/b" after the loop. With a slash at the end the loop has
  // already covered the whole path.
  for (size_t pos = p.find('/', first + 1); pos != std::string::npos; pos = p.find('/', pos + 1)) {
    if (!ensure(p.substr(0, pos))) return 0;
  }
  if (p.back() != '/' && !ensure(p)) return 0;
  return 1;
}
