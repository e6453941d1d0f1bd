#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "game/app/game_app.h"
#include "platform/messages/application.h"
#include "platform/messages/termination_signal.h"
#include "platform/messages/window.h"

namespace {

CGameApp g_app;
constexpr int kEndGraceSeconds = 4;

}  // namespace

int main(int argc, char** argv) {
  // Large buffers (a long chat line or notice as it is read and decoded, a
  // replay) go back to the system when freed: glibc's own threshold grows
  // with each large block freed, and blocks under it stay in the heap for good.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // Takes the replay file type out of the user's data folder again.
  if (argc == 2 && std::strcmp(argv[1], "--unregister-replay-type") == 0) {
    g_app.UnregisterReplayFileType();
    return 0;
  }
  // A logout, a shutdown or a kill asks the program to end: it leaves the
  // table as a drop and writes its settings, asking nothing. Whatever holds
  // it up then, it is gone a few seconds later, or at once on a second signal.
  plat::HandleTerminationSignals([](int signal) {
    static std::atomic<int> signals{0};
    if (signals++ > 0) std::_Exit(128 + signal);
    g_app.EndOnSignal();
    std::thread([signal] {
      std::this_thread::sleep_for(std::chrono::seconds(kEndGraceSeconds));
      std::_Exit(128 + signal);
    }).detach();
  });
  return plat::RunApplication(argc, argv);
}
