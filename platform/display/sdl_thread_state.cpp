/*
 * Frees only the calling thread's SDL data, so call it there.
 */
#include "platform/display/sdl_thread_state.h"

#include <SDL2/SDL.h>

namespace plat {

void ReleaseSdlThreadState() { SDL_TLSCleanup(); }

}  // namespace plat
