#include "platform/messages/termination_signal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace plat {

namespace {

// Written by the handler, read by the watcher thread: whichever thread the
// signal lands on (libraries start threads of their own, some before main),
// it only writes a byte, which is safe in a handler.
int g_signal_pipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  ssize_t ignored = write(g_signal_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

bool HandleTerminationSignals(std::function<void(int signal)> on_signal) {
  if (g_signal_pipe[0] >= 0) return false;
  if (pipe2(g_signal_pipe, O_CLOEXEC) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP})
    if (sigaction(s, &action, nullptr) != 0) return false;
  std::thread([on_signal = std::move(on_signal)] {
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = read(g_signal_pipe[0], &byte, 1);
      if (n == 1) on_signal(byte);
      else if (n < 0 && errno != EINTR) return;
    }
  }).detach();
  return true;
}

}  // namespace plat
