/*
 * Starts child programs with posix_spawnp, collects their exit statuses, and on top of that opens
 * web addresses and folders through xdg-open. Launches go through one spawning helper; after that
 * a child is waited for by the caller, polled for a limited time, or handed to a detached thread.
 * A started child has to be reaped by one of these ways, or it stays a zombie. The functions that
 * tell why return an empty string when there is no failure to report.
 */
#include "platform/system/process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace plat {

namespace {

// Sets `*error` to EINVAL first, so an argv refused before the spawn reads as a bad argument;
// after that it holds posix_spawnp's own return value, 0 on success. A negative `fd` passes no
// descriptor on.
std::optional<int> Spawn(const std::vector<std::string>& argv, int* error, bool quiet = false, int fd = -1,
                         int as_fd = -1) {
  *error = EINVAL;
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) {
    // An embedded NUL would silently cut the argument short, since the child gets C strings.
    if (a.find('\0') != std::string::npos) return std::nullopt;
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  // Openers and their helpers talk on the terminal when they fail; what the
  // user needs of that comes back as the exit status, told in words.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Runs after the /dev/null opens, so an `as_fd` of 1 or 2 would win over `quiet`. The duplicate
  // has no close-on-exec flag, so it survives into the new program.
  if (fd >= 0) posix_spawn_file_actions_adddup2(&actions, fd, as_fd);
  *error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (*error != 0) {
    std::fprintf(stderr, "plat: cannot start %s: %s\n", args[0], std::strerror(*error));
    return std::nullopt;
  }
  return static_cast<int>(pid);
}

// Follows the shell's convention for signals: a child killed by SIGKILL (9) gives 137.
std::optional<int> StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

}  // namespace

// Three outcomes: `started` false with `spawn_error` set; started with an exit status; or started
// without one, when the child outlives `wait_ms` or waitpid fails.
LaunchResult LaunchAndWatch(const std::vector<std::string>& argv, uint32_t wait_ms, bool quiet) {
  LaunchResult result;
  const std::optional<int> pid = Spawn(argv, &result.spawn_error, quiet);
  if (!pid) return result;
  result.started = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(*pid, &status, WNOHANG);
    if (r == *pid) {
      result.exit_status = StatusOf(status);
      if (!result.exit_status) result.exit_status = -1;
      return result;
    }
    if (r < 0 && errno != EINTR) return result;
    // Checked after the poll, so even a `wait_ms` of 0 looks at the child once.
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still running: a thread takes over the wait, so the child is reaped whenever it ends.
  std::thread([p = *pid] { (void)WaitProcess(p); }).detach();
  return result;
}

std::optional<int> SpawnProcess(const std::vector<std::string>& argv) {
  int error = 0;
  return Spawn(argv, &error);
}

std::optional<int> SpawnWithDescriptor(const std::vector<std::string>& argv, int fd, int as_fd) {
  int error = 0;
  if (fd < 0 || as_fd < 0) return std::nullopt;
  // dup2 onto itself would leave the descriptor closed on exec.
  int moved = -1;
  if (fd == as_fd) {
    // Takes the lowest free descriptor above `as_fd`, so the two always differ: with both at 3 the
    // copy is 4 or higher.
    moved = fcntl(fd, F_DUPFD_CLOEXEC, as_fd + 1);
    if (moved < 0) return std::nullopt;
    fd = moved;
  }
  std::optional<int> pid = Spawn(argv, &error, false, fd, as_fd);
  if (moved >= 0) close(moved);
  return pid;
}

// Blocks until the child ends, retrying when a signal interrupts. A pid can be reaped only once; a
// second wait gives nullopt.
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
  // Spaces, control characters and non-ASCII bytes are refused, so such characters must arrive
  // already percent-encoded.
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

// True means only that xdg-open started; its exit status is dropped.
bool OpenUrl(std::string_view url) {
  return OpenUrl(url, [](const std::vector<std::string>& argv) {
    int error = 0;
    const std::optional<int> pid = Spawn(argv, &error, true);
    if (pid) std::thread([p = *pid] { (void)WaitProcess(p); }).detach();
    return pid.has_value();
  });
}

std::string DescribeOpenFailure(const LaunchResult& launch, bool folder) {
  if (!launch.started) {
    if (launch.spawn_error == ENOENT)
      return folder ? "找不到打开文件夹的程序xdg-open，请安装xdg-utils。" : "找不到打开网页的程序xdg-open，请安装xdg-utils。";
    return std::string("xdg-open无法启动：") + std::strerror(launch.spawn_error);
  }
  // A child still running at the deadline counts as success, as does exit 0.
  if (!launch.exit_status || *launch.exit_status == 0) return {};
  // The exit codes xdg-open documents.
  switch (*launch.exit_status) {
    case 2: return folder ? "文件夹不存在。" : "xdg-open出错，退出码2。";
    case 3: return folder ? "没有找到可用的文件管理器。" : "没有找到可用的浏览器。";
    case 4: return folder ? "文件管理器没能打开这个文件夹。" : "浏览器没能打开这个网页。";
    default: return "xdg-open出错，退出码" + std::to_string(*launch.exit_status) + "。";
  }
}

std::string OpenUrlTellingWhy(std::string_view url, uint32_t wait_ms) {
  if (!IsOpenableUrl(url)) return "只能打开http或https网址。";
  return DescribeOpenFailure(LaunchAndWatch({"xdg-open", std::string(url)}, wait_ms, true), false);
}

std::string OpenFolderTellingWhy(std::string_view folder, uint32_t wait_ms) {
  // An absolute path, so that xdg-open never reads it as an option or a URL.
  if (folder.empty() || folder[0] != '/') return "只能打开本机的文件夹。";
  return DescribeOpenFailure(LaunchAndWatch({"xdg-open", std::string(folder)}, wait_ms, true), true);
}

}  // namespace plat
