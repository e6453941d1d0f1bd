/*
 * Carries work on a window's screen surface to the display backend: each function wraps its
 * backend call in a lambda, and OnDisplay passes that to the display service. A false result does
 * not tell a missing service or a failed call from a backend that said no.
 */
#include "platform/screen_surface.h"

#include "platform/display_service.h"

namespace plat {

namespace {
// Runs `fn` on the display thread; false without a service or when `fn` says so.
template <class Fn>
bool OnDisplay(Fn&& fn) {
  DisplayService* d = GetDisplayService();
  // Written by the lambda through a reference, so this relies on Call coming back only after fn
  // has run.
  bool ok = false;
  return d && d->Call([&](DisplayBackend& b) { ok = fn(b); }) && ok;
}
}  // namespace

bool CreateScreenSurface(HWND hwnd, int width, int height) {
  return OnDisplay([&](DisplayBackend& b) { return b.CreateSurface(hwnd, width, height); });
}

void DestroyScreenSurface(HWND hwnd) {
  OnDisplay([&](DisplayBackend& b) {
    b.DestroySurface(hwnd);
    return true;
  });
}

bool SetScreenTitle(HWND hwnd, std::string_view title_gbk) {
  return OnDisplay([&](DisplayBackend& b) { return b.SetTitle(hwnd, title_gbk); });
}

bool ResizeScreenSurface(HWND hwnd, int width, int height) {
  return OnDisplay([&](DisplayBackend& b) { return b.ResizeSurface(hwnd, width, height); });
}

bool PresentToScreen(HWND hwnd, const std::uint32_t* pixels, int width, int height, const PixelRect* rects,
                     size_t count) {
  return OnDisplay([&](DisplayBackend& b) { return b.Present(hwnd, pixels, width, height, rects, count); });
}

bool SetScreenShowState(HWND hwnd, ShowState state) {
  return OnDisplay([&](DisplayBackend& b) { return b.SetShowState(hwnd, state); });
}

std::optional<ShowState> GetScreenShowState(HWND hwnd) {
  // Stays empty when the lambda never ran, which is why OnDisplay's own result can be ignored
  // here.
  std::optional<ShowState> state;
  OnDisplay([&](DisplayBackend& b) {
    state = b.GetShowState(hwnd);
    return true;
  });
  return state;
}

bool ReadScreenSurface(HWND hwnd, MemorySurface& out) {
  return OnDisplay([&](DisplayBackend& b) { return b.ReadSurface(hwnd, out); });
}

}  // namespace plat
