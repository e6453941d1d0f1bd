/*
 * Creates a display backend by name, null for an unknown one, and does the pixel arithmetic for
 * clipping rectangles and keeping windows reachable.
 */
#include "platform/display/display_backend.h"

#include <algorithm>

#include "platform/display/null_display_backend.h"
#include "platform/display/sdl_display_backend.h"

namespace plat {

std::unique_ptr<DisplayBackend> MakeDisplayBackend(std::string_view name) {
  if (name == "null") return std::make_unique<NullDisplayBackend>();
  if (name == "sdl") return std::make_unique<SdlDisplayBackend>();
  return nullptr;
}

// Changes r even when it returns false, which means nothing is left inside.
bool ClipPixelRect(PixelRect& r, int width, int height) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, width);
  r.bottom = std::min(r.bottom, height);
  return r.left < r.right && r.top < r.bottom;
}

void KeepTopStripVisible(int* x, int* y, int width, const PixelRect& area) {
  // A window narrower than kKeepVisibleWidth needs only its own width in view, but at least one
  // pixel.
  const int keep = std::min(kKeepVisibleWidth, std::max(width, 1));
  *x = std::max(std::min(*x, area.right - keep), area.left + keep - width);
  *y = std::max(std::min(*y, area.bottom - kKeepVisibleHeight), area.top);
}

}  // namespace plat
