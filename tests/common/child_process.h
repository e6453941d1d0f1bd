#pragma once
// A program started by a test or a benchmark, as a user would start it: its
// environment the caller's plus some settings, both its outputs in a file (or
// the caller's, when no file is named).
// Stopped (TERM, then KILL) when the object goes, and sent TERM when the
// starting process dies first (a test stopped by ctest's time limit leaves
// no server behind).
#include <fcntl.h>
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pump_until.h"

extern char** environ;

class ChildProcess {
 public:
  ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& extra_env, const std::string& out) {
    std::vector<std::string> env_text = extra_env;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    std::vector<char*> env, args;
    for (std::string& v : env_text) env.push_back(v.data());
    env.push_back(nullptr);
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t parent = getpid();
    // The child's errno reaches us through this pipe when it could not run
    // the program; a successful exec closes it with nothing written.
    int failed[2];
    if (pipe2(failed, O_CLOEXEC) != 0) return;
    // Only async-signal-safe calls between fork and exec.
    pid_ = fork();
    if (pid_ == 0) {
      close(failed[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      const int fd = out.empty() ? -1 : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out.empty() || (fd >= 0 && dup2(fd, 1) >= 0 && dup2(fd, 2) >= 0)) execve(args[0], args.data(), env.data());
      const int error = errno;
      (void)!write(failed[1], &error, sizeof error);
      _exit(127);
    }
    close(failed[1]);
    if (pid_ < 0) {
      pid_ = 0;
    } else {
      int error = 0;
      ssize_t r;
      while ((r = read(failed[0], &error, sizeof error)) < 0 && errno == EINTR) {
      }
      if (r > 0) {
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        exec_error_ = error;
      }
    }
    close(failed[0]);
  }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // False when the program could not be run at all.
  bool started() const { return pid_ > 0; }
  // Why the program could not be run (an errno), or 0.
  int exec_error() const { return exec_error_; }
  // The exit status (128 + the signal) once it ended by itself within `wait`.
  std::optional<int> Wait(std::chrono::milliseconds wait) {
    std::optional<int> ended;
    qp_test::PumpUntil([&] {
      int status = 0;
      if (pid_ <= 0) return true;
      if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
      pid_ = 0;
      ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }, qp_test::SleepStep(qp_test::milliseconds(10)), wait);
    return ended;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!Wait(std::chrono::seconds(15))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int exec_error_ = 0;
};
