#pragma once
// What a window does to be on screen, from any thread: each call is a request
// to the running display service (and fails without one). The window learns
// of size and state changes through WM_SIZE and of the user closing it
// through WM_CLOSE (see display_backend.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/display/display_backend.h"
#include "platform/messages/win_messages.h"

namespace plat {

[[nodiscard]] bool CreateScreenSurface(HWND hwnd, int width, int height, const SurfaceOptions& options = {});
void DestroyScreenSurface(HWND hwnd);
bool SetScreenTitle(HWND hwnd, std::string_view title_gbk);
bool ResizeScreenSurface(HWND hwnd, int width, int height);
// The window's outer top-left corner to (x, y) of the screen (kept where its
// title bar can be reached).
bool MoveScreenSurface(HWND hwnd, int x, int y);
// Keeps the window above `owner` (a box of that window's).
bool SetScreenOwner(HWND hwnd, HWND owner);
// BGRA words, rows top-down.
bool SetScreenIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height);
// Shows the rectangles of a BGRA buffer of width x height words, rows top-down.
bool PresentToScreen(HWND hwnd, const std::uint32_t* pixels, int width, int height, const PixelRect* rects,
                     size_t count);
bool SetScreenShowState(HWND hwnd, ShowState state);
[[nodiscard]] std::optional<ShowState> GetScreenShowState(HWND hwnd);
bool ReadScreenSurface(HWND hwnd, MemorySurface& out);
// The X11 window id of the window on screen, for a dialog of another program
// to be kept above it.
std::optional<unsigned long> GetScreenX11Window(HWND hwnd);
// The desktop's usable area (less its panels) where the window lies, or of
// the first display for 0; nothing when the display cannot say.
std::optional<PixelRect> GetScreenUsableArea(HWND hwnd);

}  // namespace plat
