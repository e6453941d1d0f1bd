#pragma once
// What the display service drives: `null` (windows are memory surfaces, for
// tests and machines without a display) now, `sdl` later.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/win_messages.h"

namespace plat {

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual const char* name() const = 0;
  // Called on the display thread, before and after every other call.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The on-screen part of window `hwnd`, sized in pixels.
  virtual bool CreateSurface(HWND hwnd, int width, int height) = 0;
  virtual void DestroySurface(HWND hwnd) = 0;
};

// The backend of that name ("null"), or null for a name we do not have.
std::unique_ptr<DisplayBackend> MakeDisplayBackend(std::string_view name);

}  // namespace plat
