/*
 * Supplies the answers of the services that need more than a constant, for a program whose
 * application does not override them. Message and notice boxes go to the frame board. The main
 * window calls get their window from GetMainWindowHandle and do nothing, or report false, while it
 * is 0, so a derived class that overrides just the handle gets working window calls. Maximising
 * asks for the desktop's own state first and falls back to PlaceMainWindow over the work area. The
 * installed object is a plain global pointer, read anew at each GetFrameServices call.
 */
#include "frame/ui/board/frame_services.h"

#include <cstring>
#include <vector>


#include "frame/ui/board/app_frame_services.h"
#include "frame/ui/board/game_frame_board.h"
#include "platform/input/cursor.h"
#include "platform/messages/window.h"
#include "platform/display/screen_surface.h"
#include "platform/display/taskbar_flash.h"
#include "platform/input/window_input.h"

namespace {

FrameServices* g_services = nullptr;

}  // namespace

FrameServices& GetFrameServices() {
  // Built on the first call, even when another object is installed by then.
  static AppFrameServices defaults;
  return g_services ? *g_services : defaults;
}

void SetFrameServices(FrameServices* services) { g_services = services; }

GameFrameBoard* FrameServices::GetFrameBoard() { return GameFrameBoard::Instance(); }

void FrameServices::ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent* cancel,
                                   int seconds, int style, const char* face) {
  // Without a board the box is dropped, and neither event is sent from here.
  if (GameFrameBoard* board = GetFrameBoard()) board->ShowMessageBox(text, ok, cancel, seconds, style, face);
}

void FrameServices::ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) {
  if (GameFrameBoard* board = GetFrameBoard()) board->ShowNoticeBox(text, seconds, style, face);
}

// At this width of 1280 the frame board picks a 282 wide side panel and a normal window width of
// 1050.
plat::RECT FrameServices::GetWorkArea() { return plat::RECT{0, 0, 1280, 1024}; }

bool FrameServices::GetMainWindowRect(plat::RECT* out) {
  plat::HWND hwnd = GetMainWindowHandle();
  return hwnd && plat::GetWindowRect(hwnd, out);
}

void FrameServices::PlaceMainWindow(int x, int y, int width, int height) {
  plat::HWND hwnd = GetMainWindowHandle();
  if (!hwnd || width <= 0 || height <= 0) return;
  // A restore gives the window the size it had before it was maximised, which
  // is asked for again even when it is the maximised size (a screen of the normal size).
  const bool was_maximized = IsMainWindowMaximized();
  // Restored before the old rectangle is read, so the comparison below does not see the maximised
  // size.
  if (was_maximized) plat::SetScreenShowState(hwnd, plat::ShowState::kNormal);
  plat::RECT old{};
  const bool known = plat::GetWindowRect(hwnd, &old);
  // Remembered for a window that is not on screen.
  plat::SetWindowScreenRect(hwnd, plat::RECT{x, y, x + width, y + height});
  // A plain move keeps the size and skips this: an 800 x 600 window placed elsewhere at 800 x 600
  // raises no WM_SIZE.
  if (was_maximized || !known || old.right - old.left != width || old.bottom - old.top != height) {
    // With a surface the display service reports the new size itself.
    if (!plat::ResizeScreenSurface(hwnd, width, height))
      plat::PostMessage(hwnd, plat::WM_SIZE, plat::SIZE_RESTORED, plat::SizeLParam(width, height));
  }
  // After the size, so that what stays on a display is judged at the new one.
  plat::MoveScreenSurface(hwnd, x, y);
}

void FrameServices::MaximizeMainWindow() {
  plat::HWND hwnd = GetMainWindowHandle();
  // Falls through to plain sizing when the window has no show state or refuses the change.
  if (hwnd && plat::GetScreenShowState(hwnd) && plat::SetScreenShowState(hwnd, plat::ShowState::kMaximized)) return;
  const plat::RECT area = GetWorkArea();
  PlaceMainWindow(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

bool FrameServices::IsMainWindowMaximized() {
  plat::HWND hwnd = GetMainWindowHandle();
  return hwnd && plat::GetScreenShowState(hwnd) == plat::ShowState::kMaximized;
}

void FrameServices::SetMainWindowIcon(const uint8_t* pixels, int width, int height) {
  plat::HWND hwnd = GetMainWindowHandle();
  if (!hwnd || !pixels || width <= 0 || height <= 0) return;
  // Four bytes a pixel, so a 32 x 32 icon reads 4096 bytes from the caller. The casts make the
  // product size_t before it can overflow an int.
  std::vector<uint32_t> words(size_t(width) * size_t(height));
  std::memcpy(words.data(), pixels, words.size() * 4);
  plat::SetScreenIcon(hwnd, words.data(), width, height);
}

void FrameServices::MinimizeMainWindow() {
  if (plat::HWND hwnd = GetMainWindowHandle()) plat::SetScreenShowState(hwnd, plat::ShowState::kMinimized);
}

bool FrameServices::GetCursorPos(plat::POINT* out) { return plat::GetCursorPos(out); }

void FrameServices::PostCloseToMainWindow() {
  // Posted, not sent: the caller's code finishes before the window handles the close.
  if (plat::HWND hwnd = GetMainWindowHandle()) plat::PostMessage(hwnd, plat::WM_CLOSE, 0, 0);
}

void FrameServices::FlashMainWindowIfInactive() {
  if (plat::HWND hwnd = GetMainWindowHandle()) plat::FlashTaskbarIfInactive(hwnd);
}
