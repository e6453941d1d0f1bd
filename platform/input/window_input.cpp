/*
 * Keeps the process-wide record of mouse capture, keyboard focus, window rectangles, input method
 * positions and key states. Capture, focus and input method calls change the record under one
 * lock, copy the backend pointer and tell the backend after letting the lock go, so the record
 * holds with or without a backend. Key states sit apart in an array of atomics and need no lock.
 */
#include "platform/input/window_input.h"

#include <array>
#include <atomic>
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
  std::map<HWND, POINT> ime;
};

// Built at first use, with every key up, so it can be called even while other globals are still
// being constructed.
std::array<std::atomic<bool>, 256>& Keys() {
  static std::array<std::atomic<bool>, 256> keys{};
  return keys;
}

WindowInputState& State() {
  static WindowInputState state;
  return state;
}

}  // namespace

void SetWindowInputBackend(WindowInputBackend* backend) {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.backend = backend;
  // Capture and focus start afresh with each backend, while remembered rectangles and input method
  // positions stay.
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
  // The old window lets go before the new one takes over. In the other order, a backend with a
  // single capture for all windows would end with it off. Capturing the same window again skips
  // the release.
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
  // A focus of 0 is only recorded; the backend is not told.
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
  // An installed backend's answer is final, even a false one; the remembered rectangles serve only
  // without a backend.
  if (backend) return backend->GetWindowScreenRect(hwnd, out);
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.rects.find(hwnd);
  if (it == s.rects.end()) return false;
  *out = it->second;
  return true;
}

void SetInputMethodPosition(HWND hwnd, POINT client) {
  WindowInputState& s = State();
  WindowInputBackend* backend = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.ime[hwnd] = client;
    backend = s.backend;
  }
  if (backend) backend->PlaceInputMethod(hwnd, client);
}

POINT GetInputMethodPosition(HWND hwnd) {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.ime.find(hwnd);
  return it == s.ime.end() ? POINT{} : it->second;
}

void SetKeyDown(uint32_t vk, bool down) {
  // Codes above 255 are dropped here and read as up in GetKeyState.
  if (vk < 256) Keys()[vk] = down;
}

// 0x8000 as an int16_t is -32768, so a caller can test either the high bit or for a negative
// value.
int16_t GetKeyState(uint32_t vk) { return vk < 256 && Keys()[vk] ? int16_t(0x8000) : int16_t(0); }

void ClearKeyState() {
  for (auto& k : Keys()) k = false;
}

}  // namespace plat
