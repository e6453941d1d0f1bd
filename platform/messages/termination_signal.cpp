#include "platform/messages/termination_signal.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace plat {

bool HandleTerminationSignals(std::function<void(int signal)> on_signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  std::thread([set, on_signal = std::move(on_signal)] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      on_signal(signal);
    }
  }).detach();
  return true;
}

}  // namespace plat
