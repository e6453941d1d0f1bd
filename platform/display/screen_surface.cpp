/*
 * Lets windows on any thread use the display backend. Each function wraps one backend method in a
 * lambda and gives it to OnDisplay, which waits while the display thread runs it; that wait is
 * what lets the lambdas capture arguments and locals by reference. The getters fill a local
 * optional, which stays empty when the call is refused.
 */
#include "platform/display/screen_surface.h"

#include <cstdio>
#include <cstdlib>

#include "platform/display/display_service.h"
#include "platform/system/page_engine.h"

namespace plat {

namespace {
// Runs `fn` on the display thread; false without a service or when `fn` says so.
template <class Fn>
bool OnDisplay(Fn&& fn) {
  DisplayService* d = GetDisplayService();
  bool ok = false;
  // `ok` is read last, after Call has returned, so the result is true only if the function ran and
  // itself reported success.
  return d && d->Call([&](DisplayBackend& b) { ok = fn(b); }) && ok;
}
}  // namespace

bool CreateScreenSurface(HWND hwnd, int width, int height, const SurfaceOptions& options) {
  return OnDisplay([&](DisplayBackend& b) { return b.CreateSurface(hwnd, width, height, options); });
}

void DestroyScreenSurface(HWND hwnd) {
  // DestroySurface has no result; the lambda returns true only because OnDisplay needs a bool.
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

bool MoveScreenSurface(HWND hwnd, int x, int y) {
  return OnDisplay([&](DisplayBackend& b) { return b.MoveSurface(hwnd, x, y); });
}

bool SetScreenOwner(HWND hwnd, HWND owner) {
  return OnDisplay([&](DisplayBackend& b) { return b.SetOwner(hwnd, owner); });
}

bool SetScreenIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height) {
  return OnDisplay([&](DisplayBackend& b) { return b.SetIcon(hwnd, pixels, width, height); });
}


bool PresentToScreen(HWND hwnd, const std::uint32_t* pixels, int width, int height, const PixelRect* rects,
                     size_t count) {
  // A refused or failed frame is not traced. The trace call below follows each successful one,
  // with nothing here to single out the first.
  const bool shown =
      OnDisplay([&](DisplayBackend& b) { return b.Present(hwnd, pixels, width, height, rects, count); });
  // The first frame of any window, the wait tip's included.
  if (shown) TraceStartupMoment("first_frame");
  return shown;
}

bool SetScreenShowState(HWND hwnd, ShowState state) {
  return OnDisplay([&](DisplayBackend& b) { return b.SetShowState(hwnd, state); });
}

std::optional<ShowState> GetScreenShowState(HWND hwnd) {
  std::optional<ShowState> state;
  // The engine asks before each frame it draws.
  if (DisplayService* d = GetDisplayService(); d && d->backend().PeekShowState(hwnd, &state)) return state;
  // Reached when the backend keeps no state that can be read from this thread; this way waits for
  // the display thread.
  OnDisplay([&](DisplayBackend& b) {
    state = b.GetShowState(hwnd);
    return true;
  });
  return state;
}

bool ReadScreenSurface(HWND hwnd, MemorySurface& out) {
  return OnDisplay([&](DisplayBackend& b) { return b.ReadSurface(hwnd, out); });
}

std::optional<unsigned long> GetScreenX11Window(HWND hwnd) {
  std::optional<unsigned long> id;
  OnDisplay([&](DisplayBackend& b) {
    id = b.X11Window(hwnd);
    return true;
  });
  return id;
}

std::optional<PixelRect> GetScreenUsableArea(HWND hwnd) {
  // Empty both when the call could not run and when the backend has no answer, so callers cannot
  // tell the two apart.
  std::optional<PixelRect> area;
  OnDisplay([&](DisplayBackend& b) {
    area = b.UsableArea(hwnd);
    return true;
  });
  return area;
}

}  // namespace plat
