/*
 * Keeps one process-wide record of which window has the mouse capture and the keyboard focus, and
 * passes changes on to an installed backend. The setters change the record under the lock, copy
 * the backend pointer, and call it once the lock is released. A window's rectangle comes from the
 * backend when there is one, otherwise from what SetWindowScreenRect recorded.
 */
#include "platform/window_input.h"

#include <map>
#include <mutex>

namespace plat {
namespace {

struct WindowInputState {
  std::mutex lock;
  WindowInputBackend* backend = nullptr;
  HWND capture = 0;
  HWND focus = 0;
  std::map<HWND, RECT> rects;
};

WindowInputState& State() {
  static WindowInputState state;
  return state;
}

}  // namespace

// Capture and focus go back to 0 without a call to either backend, while recorded rectangles stay.
// The pointer is not owned and is used outside the lock, so it must outlive calls already under
// way.
void SetWindowInputBackend(WindowInputBackend* backend) {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.backend = backend;
  s.capture = 0;
  s.focus = 0;
}

void SetWindowScreenRect(HWND hwnd, const RECT& rect) {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.rects[hwnd] = rect;
}

void ForgetWindowScreenRect(HWND hwnd) {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.rects.erase(hwnd);
}

// The backend is called without the lock held: it may wait for the display
// thread, and a thread waiting there still handles messages sent to it.
HWND SetCapture(HWND hwnd) {
  WindowInputState& s = State();
  HWND previous = 0;
  WindowInputBackend* backend = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    previous = s.capture;
    s.capture = hwnd;
    backend = s.backend;
  }
  // The old window lets go before the new one takes hold. Capturing the same window again skips
  // the release but repeats the grab.
  if (backend && previous && previous != hwnd) backend->CaptureMouse(previous, false);
  if (backend && hwnd) backend->CaptureMouse(hwnd, true);
  return previous;
}

bool ReleaseCapture() {
  WindowInputState& s = State();
  HWND previous = 0;
  WindowInputBackend* backend = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    previous = s.capture;
    s.capture = 0;
    backend = s.backend;
  }
  if (backend && previous) backend->CaptureMouse(previous, false);
  return true;
}

HWND GetCapture() {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.capture;
}

HWND SetFocus(HWND hwnd) {
  WindowInputState& s = State();
  HWND previous = 0;
  WindowInputBackend* backend = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    previous = s.focus;
    s.focus = hwnd;
    backend = s.backend;
  }
  if (backend && hwnd) backend->TakeKeyboardFocus(hwnd);
  return previous;
}

HWND GetFocus() {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.focus;
}

bool GetWindowRect(HWND hwnd, RECT* out) {
  if (!out) return false;
  WindowInputState& s = State();
  WindowInputBackend* backend = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    backend = s.backend;
  }
  if (backend) return backend->GetWindowScreenRect(hwnd, out);
  // The first guard's block has ended, so locking this non-recursive mutex again does not block on
  // itself.
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.rects.find(hwnd);
  if (it == s.rects.end()) return false;
  *out = it->second;
  return true;
}

}  // namespace plat
