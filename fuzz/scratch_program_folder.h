#pragma once
// For LLVMFuzzerInitialize of targets whose code looks up or writes files
// beside the program (ini files, logs): an empty folder of the target's own
// stands for the program folder. The build's folder holds every binary and
// the logs of every run before, and a lookup there lists all of it on every
// input; in its own folder a lookup lists nothing and a log starts empty.
// The folder is known writable, so no log line asks the system again. It is
// removed when the fuzzer ends normally; the input has no say in any of it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files/files.h"
#include "platform/files/user_folders.h"

inline void UseScratchProgramFolder() {
  static std::string folder;
  if (!folder.empty()) return;
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "qp-fuzz-XXXXXX").string();
  if (ec || !mkdtemp(pattern.data())) return;
  folder = pattern;
  plat::SetProgramFolder(folder);
  plat::SetProgramFolderWritable(1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}
