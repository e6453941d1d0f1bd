#include <cstring>

#include "game/app/game_app.h"
#include "platform/messages/application.h"
#include "platform/messages/termination_signal.h"
#include "platform/messages/window.h"

namespace {

CGameApp g_app;

}  // namespace

int main(int argc, char** argv) {
  // Takes the replay file type out of the user's data folder again.
  if (argc == 2 && std::strcmp(argv[1], "--unregister-replay-type") == 0) {
    g_app.UnregisterReplayFileType();
    return 0;
  }
  // A request to end closes the main window, as the user would.
  plat::HandleTerminationSignals([](int) {
    if (plat::HWND window = g_app.GetMainWindowHandle()) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
  });
  return plat::RunApplication(argc, argv);
}
