/*
 * Stands in for a screen by keeping an entry per window in a map: pixels, title, icon, options and
 * show state. CreateSurface makes the entry, and the other methods look it up and report failure
 * for a handle that has none. Size and state changes are posted to the window as WM_SIZE, while a
 * position is not stored here but passed on through SetWindowScreenRect. The map has no lock, so
 * calls must not overlap.
 */
#include "platform/display/null_display_backend.h"

#include <cstring>

#include "platform/input/window_input.h"
#include "platform/messages/window.h"

namespace plat {

namespace {
// Keep a surface that a careless caller sizes from bad input to a sane size.
constexpr int kMaxSide = 16384;

// At the limit a surface has 16384 x 16384 = 268435456 pixels, 1 GiB at four bytes each.
bool SaneSize(int width, int height) { return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide; }
}  // namespace

bool NullDisplayBackend::CreateSurface(HWND hwnd, int width, int height, const SurfaceOptions& options) {
  if (hwnd == 0 || !SaneSize(width, height)) return false;
  // A second create for the same handle reuses the entry: pixels, state and options are replaced,
  // but title and icon stay.
  Entry& e = surfaces_[hwnd];
  // A maximised window takes the size of the usable area, so a request for 800 x 600 gives 1280 x
  // 1024 with the default area.
  if (options.maximized && SaneSize(area_.right - area_.left, area_.bottom - area_.top)) {
    width = area_.right - area_.left;
    height = area_.bottom - area_.top;
  }
  e.surface.width = width;
  e.surface.height = height;
  e.surface.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  e.state = options.maximized ? ShowState::kMaximized : ShowState::kNormal;
  e.options = options;
  // Has to follow the size assignments above, since MoveSurface builds the screen rectangle from
  // the stored width and height.
  if (options.maximized) MoveSurface(hwnd, area_.left, area_.top);
  else if (options.placed) MoveSurface(hwnd, options.x, options.y);
  return true;
}

bool NullDisplayBackend::MoveSurface(HWND hwnd, int x, int y) {
  auto it = surfaces_.find(hwnd);
  if (it == surfaces_.end()) return false;
  const MemorySurface& s = it->second.surface;
  KeepTopStripVisible(&x, &y, s.width, area_);
  SetWindowScreenRect(hwnd, RECT{x, y, x + s.width, y + s.height});
  return true;
}

bool NullDisplayBackend::SetIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height) {
  auto it = surfaces_.find(hwnd);
  if (it == surfaces_.end() || !pixels || !SaneSize(width, height)) return false;
  MemorySurface& icon = it->second.icon;
  icon.width = width;
  icon.height = height;
  icon.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
  return true;
}

bool NullDisplayBackend::SetOwner(HWND hwnd, HWND owner) {
  auto it = surfaces_.find(hwnd);
  if (it == surfaces_.end()) return false;
  it->second.options.owner = owner;
  return true;
}

const SurfaceOptions* NullDisplayBackend::FindOptions(HWND hwnd) const {
  auto it = surfaces_.find(hwnd);
  return it == surfaces_.end() ? nullptr : &it->second.options;
}

const MemorySurface* NullDisplayBackend::FindIcon(HWND hwnd) const {
  auto it = surfaces_.find(hwnd);
  // SetIcon refuses empty sizes, so an icon without pixels means none was given.
  return it == surfaces_.end() || it->second.icon.pixels.empty() ? nullptr : &it->second.icon;
}

bool NullDisplayBackend::SetTitle(HWND hwnd, std::string_view title) {
  auto it = surfaces_.find(hwnd);
  if (it == surfaces_.end()) return false;
  it->second.title.assign(title);
  return true;
}

bool NullDisplayBackend::ResizeSurface(HWND hwnd, int width, int height) {
  auto it = surfaces_.find(hwnd);
  if (it == surfaces_.end() || !SaneSize(width, height)) return false;
  MemorySurface& s = it->second.surface;
  // Returning here keeps the pixels and posts no WM_SIZE when nothing changes.
  if (s.width == width && s.height == height) return true;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  PixelRect keep{0, 0, s.width, s.height};
  // Keeps the overlap, anchored at the top left, and leaves new pixels 0. Going from 800 x 600 to
  // 640 x 700 keeps 640 x 600, and rows 600 to 699 stay 0. Rows are copied one by one because the
  // two buffers differ in row length.
  if (ClipPixelRect(keep, width, height))
    for (int y = 0; y < keep.bottom; ++y)
      std::memcpy(&pixels[size_t(y) * width], &s.pixels[size_t(y) * s.width], size_t(keep.right) * 4);
  s.width = width;
  s.height = height;
  s.pixels = std::move(pixels);
  PostMessage(hwnd, WM_SIZE, SIZE_RESTORED, SizeLParam(width, height));
  return true;
}

bool NullDisplayBackend::Present(HWND hwnd, const std::uint32_t* pixels, int width, int height,
                                 const PixelRect* rects, size_t count) {
  auto it = surfaces_.find(hwnd);
  if (it == surfaces_.end() || !pixels || width <= 0 || height <= 0) return false;
  MemorySurface& s = it->second.surface;
  for (size_t i = 0; i < count; ++i) {
    PixelRect r = rects[i];
    // Source and surface share coordinates, so clipping to both leaves what exists in each. With a
    // 200 x 100 source and a 150 x 120 surface, {100, 50, 300, 200} becomes {100, 50, 200, 100},
    // then {100, 50, 150, 100}: 50 rows of 200 bytes. A rectangle with nothing left is skipped and
    // does not make the call fail.
    if (!ClipPixelRect(r, width, height) || !ClipPixelRect(r, s.width, s.height)) continue;
    for (int y = r.top; y < r.bottom; ++y)
      std::memcpy(&s.pixels[size_t(y) * s.width + r.left], &pixels[size_t(y) * width + r.left],
                  size_t(r.right - r.left) * 4);
  }
  return true;
}

bool NullDisplayBackend::SetShowState(HWND hwnd, ShowState state) {
  auto it = surfaces_.find(hwnd);
  if (it == surfaces_.end()) return false;
  if (it->second.state == state) return true;
  it->second.state = state;
  // If the size changes, ResizeSurface posts its own WM_SIZE with SIZE_RESTORED, ahead of the
  // SIZE_MAXIMIZED one below.
  if (state == ShowState::kMaximized) {
    // As a window manager does: the usable area.
    ResizeSurface(hwnd, area_.right - area_.left, area_.bottom - area_.top);
    MoveSurface(hwnd, area_.left, area_.top);
  }
  const MemorySurface& s = it->second.surface;
  // Hiding posts nothing. Minimising reports a size of 0 although the surface keeps its real size
  // and pixels.
  if (state == ShowState::kMinimized)
    PostMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  else if (state != ShowState::kHidden)
    PostMessage(hwnd, WM_SIZE, state == ShowState::kMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                SizeLParam(s.width, s.height));
  return true;
}

std::optional<ShowState> NullDisplayBackend::GetShowState(HWND hwnd) const {
  auto it = surfaces_.find(hwnd);
  if (it == surfaces_.end()) return std::nullopt;
  return it->second.state;
}

bool NullDisplayBackend::ReadSurface(HWND hwnd, MemorySurface& out) const {
  const MemorySurface* s = FindSurface(hwnd);
  if (!s) return false;
  out = *s;
  return true;
}

// The pointer leads into the map entry: it stays valid until the surface is destroyed or the
// backend closed, and later calls change what it shows.
const MemorySurface* NullDisplayBackend::FindSurface(HWND hwnd) const {
  auto it = surfaces_.find(hwnd);
  return it == surfaces_.end() ? nullptr : &it->second.surface;
}

}  // namespace plat
