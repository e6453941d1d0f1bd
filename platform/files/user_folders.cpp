/*
 * Chooses the folder the program writes to. WritableFolder gives the program folder or falls back
 * to UserDataFolder, which joins DataHome with the current name and creates the result. One mutex
 * guards the name and the override, and is held only to read or set them, not during file system
 * calls.
 */
#include "platform/files/user_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/files/files.h"

namespace plat {

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::string& Name() {
  static std::string name = "wvbn";
  return name;
}

int& WritableOverride() {
  static int state = -1;
  return state;
}

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

void SetUserFolderName(std::string name) {
  std::lock_guard<std::mutex> hold(Lock());
  Name() = name.empty() ? "wvbn" : std::move(name);
}

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only an absolute path counts, as the base directory rules say.
  if (xdg && xdg[0] == '/') return WithSlash(FromNativePath(xdg));
  const char* home = std::getenv("HOME");
  // With HOME unset or relative the result is /tmp/.local/share/.
  return FromNativePath(home && home[0] == '/' ? home : "/tmp") + "/.local/share/";
}

std::string UserDataFolder() {
  std::string name;
  {
    std::lock_guard<std::mutex> hold(Lock());
    name = Name();
  }
  std::string folder = WithSlash(JoinPath(DataHome(), name));
  (void)CreateDirectoryTree(folder);
  return folder;
}

void SetProgramFolderWritable(int writable) {
  std::lock_guard<std::mutex> hold(Lock());
  WritableOverride() = writable;
}

std::string WritableFolder() {
  const std::string& program = ProgramFolder();
  int state;
  {
    std::lock_guard<std::mutex> hold(Lock());
    state = WritableOverride();
  }
  // An override of 0 or 1 decides without asking the system. At -1 access() decides, and an empty
  // program folder counts as not writable.
  bool writable = state >= 0 ? state == 1 : !program.empty() && ::access(ToNativePath(program).c_str(), W_OK) == 0;
  return writable ? program : UserDataFolder();
}

}  // namespace plat
