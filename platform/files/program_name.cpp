#include "platform/files/program_name.h"

#include <unistd.h>

#include <mutex>

#include "platform/files/files.h"

namespace plat {
namespace {
std::mutex g_mutex;
std::string g_name;

std::string ExeName() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  const std::string p(buf, static_cast<size_t>(n));
  const auto slash = p.rfind('/');
  return FromNativePath(slash == std::string::npos ? p : p.substr(slash + 1));
}

// The executable's name is read once, as the program's folder is: the rules
// ask for it at every table's news.
const std::string& OwnName() {
  static const std::string name = ExeName();
  return name;
}
}  // namespace

std::string ProgramFileName() {
  std::lock_guard<std::mutex> lk(g_mutex);
  return g_name.empty() ? OwnName() : g_name;
}

void SetProgramFileName(std::string name) {
  std::lock_guard<std::mutex> lk(g_mutex);
  g_name = std::move(name);
}
}  // namespace plat
