#pragma once
// The descriptor of the window system connection under an SDL window, for a
// wait that wakes when the connection brings events. Kept apart because the
// window system's own headers define names that clash with ours.
struct SDL_Window;

namespace plat {

// -1 when the video driver has no connection we can wait on (offscreen,
// dummy) or SDL does not say which.
int SdlConnectionFd(SDL_Window* window);

}  // namespace plat
