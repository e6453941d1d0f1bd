#include "platform/display/screen_surface.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/display/display_service.h"

namespace plat {

namespace {
// Runs `fn` on the display thread; false without a service or when `fn` says so.
template <class Fn>
bool OnDisplay(Fn&& fn) {
  DisplayService* d = GetDisplayService();
  bool ok = false;
  return d && d->Call([&](DisplayBackend& b) { ok = fn(b); }) && ok;
}
}  // namespace

bool CreateScreenSurface(HWND hwnd, int width, int height, const SurfaceOptions& options) {
  return OnDisplay([&](DisplayBackend& b) { return b.CreateSurface(hwnd, width, height, options); });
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

bool MoveScreenSurface(HWND hwnd, int x, int y) {
  return OnDisplay([&](DisplayBackend& b) { return b.MoveSurface(hwnd, x, y); });
}

bool SetScreenOwner(HWND hwnd, HWND owner) {
  return OnDisplay([&](DisplayBackend& b) { return b.SetOwner(hwnd, owner); });
}

bool SetScreenIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height) {
  return OnDisplay([&](DisplayBackend& b) { return b.SetIcon(hwnd, pixels, width, height); });
}

namespace {
// With $QP_STARTUP_TRACE set, the moment of the first frame shown is written
// there (CLOCK_MONOTONIC, shared by every process), for the start-up benchmark.
void TraceFirstFrame() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  const char* path = std::getenv("QP_STARTUP_TRACE");
  if (!path || !*path) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "first_frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(f);
  }
}
}  // namespace

bool PresentToScreen(HWND hwnd, const std::uint32_t* pixels, int width, int height, const PixelRect* rects,
                     size_t count) {
  const bool shown =
      OnDisplay([&](DisplayBackend& b) { return b.Present(hwnd, pixels, width, height, rects, count); });
  if (shown) TraceFirstFrame();
  return shown;
}

bool SetScreenShowState(HWND hwnd, ShowState state) {
  return OnDisplay([&](DisplayBackend& b) { return b.SetShowState(hwnd, state); });
}

std::optional<ShowState> GetScreenShowState(HWND hwnd) {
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

std::optional<unsigned long> GetScreenX11Window(HWND hwnd) {
  std::optional<unsigned long> id;
  OnDisplay([&](DisplayBackend& b) {
    id = b.X11Window(hwnd);
    return true;
  });
  return id;
}

std::optional<PixelRect> GetScreenUsableArea(HWND hwnd) {
  std::optional<PixelRect> area;
  OnDisplay([&](DisplayBackend& b) {
    area = b.UsableArea(hwnd);
    return true;
  });
  return area;
}

}  // namespace plat
