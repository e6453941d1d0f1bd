/*
 * Asks SDL for the desktop size on the display thread when the backend is "sdl", and otherwise
 * uses the environment setting or the default.
 */
#include "platform/display/screen_metrics.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display/display_service.h"

namespace plat {

namespace {

constexpr ScreenSize kDefault{1280, 1024};

ScreenSize FromSetting() {
  const char* text = std::getenv("QP_SCREEN_SIZE");
  int w = 0, h = 0;
  // Both numbers must pass, or the whole default is used: "70000x768" gives 1280 x 1024.
  if (text && std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 65535 && h <= 65535) return {w, h};
  return kDefault;
}

}  // namespace

ScreenSize GetScreenSize() {
  DisplayService* service = GetDisplayService();
  ScreenSize size{};
  if (service && std::strcmp(service->backend().name(), "sdl") == 0) {
    service->Call([&](DisplayBackend&) {
      SDL_DisplayMode mode;
      if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) size = {mode.w, mode.h};
    });
  }
  // Width is still 0 if the call was refused or SDL failed.
  return size.width > 0 ? size : FromSetting();
}

}  // namespace plat
