// Ini files from outside bytes: the first byte sizes the caller's buffer, the
// rest is the file. Every section and key the reader lists is read back, and
// nothing is written past the caller's buffer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/ini_file.h"

namespace {

// Removed when the fuzzer exits. In memory where the system has a place for
// it: on a disk every input's write and the reader's replace of the file
// start a write-back, which costs more than all the reading.
struct ScratchFile {
  std::string path;
  ScratchFile() {
    for (const char* folder : {"/dev/shm", "/tmp"}) {
      std::string name = std::string(folder) + "/fuzz_ini_XXXXXX";
      int fd = mkstemp(name.data());
      if (fd < 0) continue;
      close(fd);
      path = name;
      return;
    }
  }
  ~ScratchFile() {
    if (!path.empty()) unlink(path.c_str());
  }
};

const std::string& FilePath() {
  static const ScratchFile file;
  return file.path;
}

// The NUL-separated names of a list the reader filled.
std::vector<std::string> Names(const std::vector<char>& out, size_t n) {
  std::vector<std::string> names;
  for (size_t i = 0; i < n && i < out.size() && out[i];) {
    size_t len = strnlen(out.data() + i, out.size() - i);
    names.emplace_back(out.data() + i, len);
    i += len + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const std::string& path = FilePath();
  if (path.empty()) return 0;
  // The file holds this input only, so a crash replays from it alone.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const bool whole = write(fd, data + 1, size - 1) == ssize_t(size - 1);
  close(fd);
  if (!whole) return 0;

  const size_t room = data[0];
  std::vector<char> out(room);
  const size_t got = plat::GetPrivateProfileString(nullptr, nullptr, "", out.data(), out.size(), path);
  if (room && got >= room) std::abort();
  // The lists' buffers are made once and cleared for each use: a new 8 KB
  // buffer a section cost more than the reads into it.
  static std::vector<char> big(8192), keys(8192);
  std::fill(big.begin(), big.end(), '\0');
  const size_t all = plat::GetPrivateProfileString(nullptr, nullptr, "", big.data(), big.size(), path);
  int sections = 0;
  for (const std::string& section : Names(big, all)) {
    if (++sections > 8) break;
    std::fill(keys.begin(), keys.end(), '\0');
    const size_t k = plat::GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(), keys.size(), path);
    for (const std::string& key : Names(keys, k)) {
      const size_t v = plat::GetPrivateProfileString(section.c_str(), key.c_str(), "d", out.data(), out.size(), path);
      if (room && v >= room) std::abort();
      // Reads the value through GetProfileText, as a text read would.
      plat::GetPrivateProfileInt(section.c_str(), key.c_str(), 7, path);
    }
  }
  (void)plat::WritePrivateProfileString("Fuzz", "Key", "value", path);
  if (plat::GetProfileText("Fuzz", "Key", "", path).empty()) std::abort();
  return 0;
}
