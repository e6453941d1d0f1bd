/*
 * Gets the X11 socket through SDL's window info; Xlib still owns it.
 */
#include "platform/display/sdl_connection_fd.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace plat {

int SdlConnectionFd(SDL_Window* window) {
  if (!window) return -1;
  SDL_SysWMinfo info;
  // The query below fails unless the version is filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

}  // namespace plat
