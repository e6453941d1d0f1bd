#include "app/wvbn_frame_app.h"
#include "platform/application.h"
#include "platform/termination_signal.h"
#include "platform/window.h"

namespace {

CWvbnFrameApp g_app;

}  // namespace

int main(int argc, char** argv) {
  // A request to end closes the main window, as the user would.
  plat::HandleTerminationSignals([](int) {
    if (plat::HWND window = g_app.GetMainWindowHandle()) plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
  });
  return plat::RunApplication(argc, argv);
}
