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

HWND SetCapture(HWND hwnd) {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  HWND previous = s.capture;
  if (previous && previous != hwnd && s.backend) s.backend->CaptureMouse(previous, false);
  s.capture = hwnd;
  if (hwnd && s.backend) s.backend->CaptureMouse(hwnd, true);
  return previous;
}

bool ReleaseCapture() {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.capture && s.backend) s.backend->CaptureMouse(s.capture, false);
  s.capture = 0;
  return true;
}

HWND GetCapture() {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.capture;
}

HWND SetFocus(HWND hwnd) {
  WindowInputState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  HWND previous = s.focus;
  s.focus = hwnd;
  if (hwnd && s.backend) s.backend->TakeKeyboardFocus(hwnd);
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
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.backend) return s.backend->GetWindowScreenRect(hwnd, out);
  auto it = s.rects.find(hwnd);
  if (it == s.rects.end()) return false;
  *out = it->second;
  return true;
}

}  // namespace plat
