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

// How a surface's window stands among the desktop's windows.
struct SurfaceOptions {
  // The program draws its own title bar and frame: the window manager adds no
  // decoration, and the window's edges still resize it.
  bool own_frame = false;
  // A box of the program's own: no decoration, not in the task bar.
  bool box = false;
  // The window it belongs to and is kept above (0: none yet).
  HWND owner = 0;
  // Shown maximised over the usable area (the window manager's state, which
  // it restores); the size given is the one it is restored to.
  bool maximized = false;
  // Where the outer top-left corner goes; centred when not placed.
  bool placed = false;
  int x = 0;
  int y = 0;
};

// The class the desktop knows the program's windows by (X11 WM_CLASS,
// Wayland app id); the program's desktop entry names it.
constexpr const char* kWindowClass = "wvbn";

// The smallest size a window with its own frame can be resized to.
constexpr int kOwnFrameMinWidth = 800;
constexpr int kOwnFrameMinHeight = 600;
// Of a window moved by the program, at least this much of its top edge stays
// on a display, so that its title bar can still be taken.
constexpr int kKeepVisibleWidth = 100;
constexpr int kKeepVisibleHeight = 30;

// Moves (x, y), the top-left corner of a width-wide window, so that the top
// strip of the window meets `area` (the display's usable part).
void KeepTopStripVisible(int* x, int* y, int width, const PixelRect& area);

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
  // On the display thread after each call made on it from another thread.
  virtual void AfterCall() {}
  // A display whose connection is gone takes no more calls: its library
  // cannot be asked anything once the server has left.
  [[nodiscard]] virtual bool Lost() const { return false; }
  // The on-screen part of window `hwnd`, sized in pixels, shown at once.
  [[nodiscard]] virtual bool CreateSurface(HWND hwnd, int width, int height, const SurfaceOptions& options) = 0;
  virtual void DestroySurface(HWND hwnd) = 0;
  // `title` is GBK.
  virtual bool SetTitle(HWND hwnd, std::string_view title) = 0;
  virtual bool ResizeSurface(HWND hwnd, int width, int height) = 0;
  // Puts the window's outer top-left corner at (x, y) of the screen, kept
  // where its title bar can still be reached.
  virtual bool MoveSurface(HWND hwnd, int x, int y) = 0;
  // Keeps the window above `owner` from now on (0: no longer).
  virtual bool SetOwner(HWND hwnd, HWND owner) = 0;
  // The window's icon: BGRA words, rows top-down.
  virtual bool SetIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height) = 0;
  // Copies the rectangles `rects` of `pixels` (BGRA words, `width` x `height`,
  // rows top-down) to the same places of the surface and shows them. What lies
  // outside either is cut off.
  virtual bool Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, const PixelRect* rects,
                       size_t count) = 0;
  virtual bool SetShowState(HWND hwnd, ShowState state) = 0;
  [[nodiscard]] virtual std::optional<ShowState> GetShowState(HWND hwnd) const = 0;
  // From any thread, without the display thread: true, with GetShowState's
  // answer as of the display thread's last call or events, when the backend
  // keeps it so.
  virtual bool PeekShowState(HWND /*hwnd*/, std::optional<ShowState>* /*out*/) const { return false; }
  // The X11 window that shows it, for other programs' windows to stay above
  // (nothing when it is not an X11 window).
  [[nodiscard]] virtual std::optional<unsigned long> X11Window(HWND /*hwnd*/) const { return std::nullopt; }
  // The usable part of the display that holds most of the window (or of the
  // first display when `hwnd` is 0): the screen less the desktop's panels.
  [[nodiscard]] virtual std::optional<PixelRect> UsableArea(HWND /*hwnd*/) const { return std::nullopt; }
  // What the surface holds now (tests, screenshots).
  [[nodiscard]] virtual bool ReadSurface(HWND hwnd, MemorySurface& out) const = 0;
};

// The backend of that name ("null", "sdl"), or null for a name we do not have.
std::unique_ptr<DisplayBackend> MakeDisplayBackend(std::string_view name);

// Clips `r` to a width x height area; false when nothing is left.
bool ClipPixelRect(PixelRect& r, int width, int height);

}  // namespace plat
