#include "platform/null_display_backend.h"

namespace plat {

bool NullDisplayBackend::CreateSurface(HWND hwnd, int width, int height) {
  // Keep a surface that a careless caller sizes from bad input to a sane size.
  constexpr int kMaxSide = 16384;
  if (hwnd == 0 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  MemorySurface& s = surfaces_[hwnd];
  s.width = width;
  s.height = height;
  s.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return true;
}

const MemorySurface* NullDisplayBackend::FindSurface(HWND hwnd) const {
  auto it = surfaces_.find(hwnd);
  return it == surfaces_.end() ? nullptr : &it->second;
}

}  // namespace plat
