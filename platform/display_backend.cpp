/*
 * Turns a backend's name into a new object; an unknown name gives null.
 */
#include "platform/display_backend.h"

#include "platform/null_display_backend.h"

namespace plat {

std::unique_ptr<DisplayBackend> MakeDisplayBackend(std::string_view name) {
  if (name == "null") return std::make_unique<NullDisplayBackend>();
  return nullptr;
}

}  // namespace plat
