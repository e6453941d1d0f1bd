#pragma once
// What the display service drives: `null` (windows are memory surfaces, for
// tests and machines without a display) and `sdl` (real windows).
//
// A window that wants to be on screen asks for a surface under its handle;
// the backend tells the window about size and state changes with WM_SIZE
// (wParam SIZE_RESTORED, SIZE_MINIMIZED or SIZE_MAXIMIZED, lParam the client
// width in the low and the height in the high 16 bits) and about the user
// closing it with WM_CLOSE, both posted to the window's thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/messages/win_messages.h"

namespace plat {

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

inline LPARAM SizeLParam(int width, int height) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(height) & 0xFFFF) << 16 |
                             (static_cast<std::uint32_t>(width) & 0xFFFF));
}

// Right and bottom are exclusive.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

enum class ShowState { kNormal, kMinimized, kMaximized, kHidden };

struct MemorySurface {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // BGRA, rows top-down
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual const char* name() const = 0;
  // Called on the display thread, before and after every other call.
  [[nodiscard]] virtual bool Open() = 0;
  virtual void Close() = 0;
  // The on-screen part of window `hwnd`, sized in pixels, shown at once.
  [[nodiscard]] virtual bool CreateSurface(HWND hwnd, int width, int height) = 0;
  virtual void DestroySurface(HWND hwnd) = 0;
  // `title` is GBK.
  virtual bool SetTitle(HWND hwnd, std::string_view title) = 0;
  virtual bool ResizeSurface(HWND hwnd, int width, int height) = 0;
  // Copies the rectangles `rects` of `pixels` (BGRA words, `width` x `height`,
  // rows top-down) to the same places of the surface and shows them. What lies
  // outside either is cut off.
  virtual bool Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, const PixelRect* rects,
                       size_t count) = 0;
  virtual bool SetShowState(HWND hwnd, ShowState state) = 0;
  [[nodiscard]] virtual std::optional<ShowState> GetShowState(HWND hwnd) const = 0;
  // What the surface holds now (tests, screenshots).
  [[nodiscard]] virtual bool ReadSurface(HWND hwnd, MemorySurface& out) const = 0;
};

// The backend of that name ("null", "sdl"), or null for a name we do not have.
std::unique_ptr<DisplayBackend> MakeDisplayBackend(std::string_view name);

// Clips `r` to a width x height area; false when nothing is left.
bool ClipPixelRect(PixelRect& r, int width, int height);

}  // namespace plat
