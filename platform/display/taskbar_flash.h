#pragma once
// Drawing the user's eye to a window that is not in front. The Linux desktops
// we run on have no portable taskbar flash, so this is a no-op that reports
// whether anything was done.
#include <cstdint>

namespace plat {

// Flashes the taskbar button of `window` once unless it is the foreground
// window. False when nothing was flashed.
bool FlashTaskbarIfInactive(uint32_t window);

}  // namespace plat
