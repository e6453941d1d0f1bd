/*
 * Asks the user for a file through a dialog of the desktop and gives its path back in GBK.
 * ChooseFileWithDesktop tries the portal, then the first dialog program found in PATH, which runs
 * as a child process with its standard output read through a pipe. An empty optional means that no
 * dialog could be used, an empty string that no file was chosen. When the request names a parent
 * window, a second thread looks for the dialog's window while the child runs and ties it to that
 * parent.
 */
#include "platform/system/file_chooser.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/display/x_display_loss.h"
#include "platform/files/files.h"
#include "platform/system/portal_file_chooser.h"
#include "platform/text/text_codec.h"

extern char** environ;

namespace plat {

namespace {

// The check for a regular file matters because directories usually carry the execute permission
// too. stat follows links, so a link to a program passes.
bool IsExecutable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A name with a slash is tested as a path of its own, without a search. An empty result means
// nothing was found.
std::string InPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return IsExecutable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string rest = path && *path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // A start equal to the size is still valid: "/usr/bin:" has size 9, its colon at 8 makes start
  // 9, and substr gives an empty last entry. Empty entries are skipped, so they do not stand for
  // the working directory as they do in a shell.
  while (start <= rest.size()) {
    const size_t end = rest.find(':', start);
    std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (IsExecutable(candidate)) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

bool InDesktopSession() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The order is the preference, since FindDesktopChooser takes the first one it finds.
const std::vector<std::string>& DesktopChooserPrograms() {
  static const std::vector<std::string> programs = {"zenity", "kdialog"};
  return programs;
}

// Builds an argument list that goes to the program without a shell, so spaces and quotes in a
// title or path need no escaping.
std::vector<std::string> DesktopChooserCommand(const std::string& program, const FileChooserRequest& request) {
  const std::string title = GbkToUtf8(request.title);
  std::string folder = ToNativePath(request.folder);
  // Without the slash, folder "/home/u" and file "a.txt" would join to "/home/ua.txt".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // Both programs take a path in the folder as the name they propose.
  folder += ToNativePath(request.file_name);
  const std::string name = GbkToUtf8(request.filter_name);
  std::vector<std::string> argv;
  // The program usually comes as a full path, such as "/usr/bin/kdialog", so only its last part is
  // compared.
  if (BaseName(program) == "kdialog") {
    // The two programs want the filter in opposite order: "*.txt|Text" here, "Text | *.txt" for
    // zenity.
    argv = {program, "--title", title, "--getopenfilename", folder, request.pattern + "|" + name};
    // Inserted right after the program name, so that the folder and filter still directly follow
    // --getopenfilename.
    if (request.parent) argv.insert(argv.begin() + 1, {"--attach", std::to_string(request.parent)});
    return argv;
  }
  argv = {program, "--file-selection", "--title=" + title, "--filename=" + folder,
          "--file-filter=" + name + " | " + request.pattern};
  if (request.parent) argv.push_back("--attach=" + std::to_string(request.parent));
  return argv;
}

std::string FindDesktopChooser(const std::vector<std::string>& programs) {
  if (!InDesktopSession()) return {};
  for (const std::string& p : programs)
    if (std::string found = InPath(p); !found.empty()) return found;
  return {};
}

namespace {

// The shown top-level window of process `pid`, or 0: _NET_WM_PID on a child
// of the root, or on a child of one (a manager's frame holds the program's window).
::Window WindowOfProcess(::Display* display, ::Window under, pid_t pid, int depth) {
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands out items of format 32 as longs, even where a long has 64 bits, hence the read
    // through unsigned long.
    if (XGetWindowProperty(display, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
      // Not the toolkit's hidden leader window: the one on the screen.
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable) found = children[i];
    }
    if (data) XFree(data);
    // Called with depth 1 on the root, this reaches the children of its children and stops there.
    if (!found && depth > 0) found = WindowOfProcess(display, children[i], pid, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

// Keeps the dialog program's window above `parent` once it shows, whether
// or not the program takes the parent it is told of (zenity's file dialog
// does not).
class TransientKeeper {
 public:
  TransientKeeper(pid_t pid, unsigned long parent) {
    if (!parent) return;
    // The thread opens a display connection of its own and shares none with other threads.
    thread_ = std::thread([this, pid, parent] {
      ::Display* display = XOpenDisplay(nullptr);
      if (!display) return;
      WatchForDisplayLoss();
      // A dialog that has not shown within 20 seconds is left as it is.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        if (const ::Window w = WindowOfProcess(display, DefaultRootWindow(display), pid, 1)) {
          XSetTransientForHint(display, w, static_cast<::Window>(parent));
          XSync(display, False);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      XCloseDisplay(display);
    });
  }
  ~TransientKeeper() {
    // Set before the join, so the thread leaves at its next check, after at most one 50 ms sleep
    // and a search, instead of running to its deadline.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::optional<int> RunCapturingOutput(const std::vector<std::string>& argv, std::string* out) {
  return RunCapturingOutput(argv, out, 0);
}

std::optional<int> RunCapturingOutput(const std::vector<std::string>& argv, std::string* out, unsigned long parent) {
  return RunCapturingOutput(argv, out, parent, {});
}

// Blocks until the program has closed its output and ended. Returns its exit code, or nothing if
// it could not be started or waited for; out is cleared even then.
std::optional<int> RunCapturingOutput(const std::vector<std::string>& argv, std::string* out, unsigned long parent,
                                      const std::vector<std::string>& extra_env) {
  if (out) out->clear();
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& a : argv) {
    // The program would see such an argument cut off at the zero byte.
    if (a.find('\0') != std::string::npos) return std::nullopt;
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  // The extra settings first: the first of two entries of a name is the one read.
  std::vector<char*> env;
  for (const std::string& e : extra_env) env.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(nullptr);
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the program; the copy made on its standard output
  // does not carry the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the read below would never meet the end of the output.
  close(fds[1]);
  if (err != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::optional<TransientKeeper> keeper;
  // Lives until this function returns, so the search can go on for as long as the program runs.
  if (parent) keeper.emplace(pid, parent);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    // Output past the bound is still read, because a full pipe would block the program. The size
    // is tested before appending, so 65535 bytes held plus a full buffer can give 69631.
    if (n > 0) {
      // A path is short; anything past a generous bound is not kept.
      if (out && out->size() < (1u << 16)) out->append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(fds[0]);
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention: a program ended by SIGTERM, signal 15, gives 143.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Settings to add for the dialog program. The memory backend is chosen only when neither the bus
// address nor a socket named "bus" in the runtime directory points to a session bus.
std::vector<std::string> DesktopChooserEnvironment() {
  // The dialog's own choice stands.
  if (const char* backend = std::getenv("GSETTINGS_BACKEND"); backend && *backend) return {};
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return {};
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat bus {};
    if (stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) return {};
  }
  return {"GSETTINGS_BACKEND=memory"};
}

std::optional<std::string> ChooseFileWithDesktop(const FileChooserRequest& request,
                                                 const std::vector<std::string>& programs) {
  if (!InDesktopSession()) return std::nullopt;
  // The portal first: it is the desktop's own dialog, and the only one inside a sandbox.
  if (std::optional<std::string> chosen = ChooseFileWithPortal(request)) return chosen;
  const std::string program = FindDesktopChooser(programs);
  if (program.empty()) return std::nullopt;
  std::string out;
  const std::optional<int> status =
      RunCapturingOutput(DesktopChooserCommand(program, request), &out, request.parent, DesktopChooserEnvironment());
  if (!status) return std::nullopt;
  // Both programs answer 0 with the path on a line, 1 when the user cancelled.
  if (*status != 0) return std::string();
  const size_t end = out.find('\n');
  if (end != std::string::npos) out.resize(end);
  // Only an absolute path is taken as an answer.
  if (out.empty() || out[0] != '/') return std::string();
  return Utf8ToGbk(out);
}

}  // namespace plat
