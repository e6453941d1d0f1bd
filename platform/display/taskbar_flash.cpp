/*
 * Answers false for any window id, valid or not, touching nothing.
 */
#include "platform/display/taskbar_flash.h"

namespace plat {

bool FlashTaskbarIfInactive(uint32_t) { return false; }

}  // namespace plat
