#pragma once
// Starting other programs: always with an argument vector, never through a
// shell, so no text the program passes can become a command.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Starts argv[0] (looked up in PATH when it has no '/') with `argv`. The pid, or
// nullopt when it could not be started.
[[nodiscard]] std::optional<int> SpawnProcess(const std::vector<std::string>& argv);
// The same, the child holding `fd` as its descriptor `as_fd` (its other
// descriptors as exec leaves them).
[[nodiscard]] std::optional<int> SpawnWithDescriptor(const std::vector<std::string>& argv, int fd, int as_fd);
// Waits for a process started by SpawnProcess: its exit status (128 + signal
// number when a signal ended it), or nullopt.
[[nodiscard]] std::optional<int> WaitProcess(int pid);
// Starts a process that nobody waits for; it is reaped in the background.
[[nodiscard]] bool SpawnDetached(const std::vector<std::string>& argv);

// What became of a program started and watched for a moment.
struct LaunchResult {
  bool started = false;
  int spawn_error = 0;             // errno of a start that failed
  std::optional<int> exit_status;  // set when it ended within the wait
};
// Starts argv and waits at most `wait_ms` for it to end; one still running
// then is reaped in the background. `quiet`: its output goes to /dev/null.
LaunchResult LaunchAndWatch(const std::vector<std::string>& argv, uint32_t wait_ms, bool quiet = false);

using ProcessLauncher = std::function<bool(const std::vector<std::string>& argv)>;

// Only http:// and https:// with a host, made of printable ASCII without
// spaces; anything else (other schemes, control characters, raw non-ASCII
// bytes) is refused.
bool IsOpenableUrl(std::string_view url);
// Opens the URL in the user's browser (xdg-open, the URL as its one argument).
[[nodiscard]] bool OpenUrl(std::string_view url);
bool OpenUrl(std::string_view url, const ProcessLauncher& launch);
// The same, telling the user why it failed: empty when the browser was
// started (or xdg-open still runs after `wait_ms`), else a GBK sentence.
std::string OpenUrlTellingWhy(std::string_view url, uint32_t wait_ms);
// The same for a folder of this machine (an absolute native path) in the
// desktop's file manager.
std::string OpenFolderTellingWhy(std::string_view folder, uint32_t wait_ms);
// The sentence for a launch of xdg-open that did not open the page (or the
// folder), empty for one that did.
std::string DescribeOpenFailure(const LaunchResult& launch, bool folder = false);

}  // namespace plat
