#include "platform/system/process.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace plat {

std::optional<int> SpawnProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) {
    if (a.find('\0') != std::string::npos) return std::nullopt;
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (err != 0) {
    std::fprintf(stderr, "plat: cannot start %s: %s\n", args[0], std::strerror(err));
    return std::nullopt;
  }
  return static_cast<int>(pid);
}

std::optional<int> WaitProcess(int pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

bool SpawnDetached(const std::vector<std::string>& argv) {
  auto pid = SpawnProcess(argv);
  if (!pid) return false;
  std::thread([p = *pid] { (void)WaitProcess(p); }).detach();
  return true;
}

bool IsOpenableUrl(std::string_view url) {
  auto starts = [&url](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  size_t rest;
  if (starts("http://"))
    rest = 7;
  else if (starts("https://"))
    rest = 8;
  else
    return false;
  // A host must follow: "http://" and "http:///x" name nothing.
  if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
  for (char ch : url) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

bool OpenUrl(std::string_view url, const ProcessLauncher& launch) {
  if (!IsOpenableUrl(url)) {
    std::fprintf(stderr, "plat: refused to open a URL that is not http or https\n");
    return false;
  }
  return launch && launch({"xdg-open", std::string(url)});
}

bool OpenUrl(std::string_view url) { return OpenUrl(url, SpawnDetached); }

}  // namespace plat
