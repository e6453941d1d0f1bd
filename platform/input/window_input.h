#pragma once
// Which window has the mouse captured and the keyboard focus, and where a
// window lies on the screen. The display service installs the backend that
// asks the windowing system; the null backend only remembers (tests place
// windows themselves with SetWindowScreenRect).
#include <cstdint>

#include "platform/input/cursor_clip.h"
#include "platform/messages/win_messages.h"

namespace plat {

class WindowInputBackend {
 public:
  virtual ~WindowInputBackend() = default;
  virtual void CaptureMouse(HWND hwnd, bool on) = 0;
  virtual void TakeKeyboardFocus(HWND hwnd) = 0;
  virtual bool GetWindowScreenRect(HWND hwnd, RECT* out) = 0;
  // Client coordinates of where the input method's composition shows.
  virtual void PlaceInputMethod(HWND hwnd, POINT client) = 0;
};

// Installs `backend` (nullptr: back to remembering only). Not owned.
void SetWindowInputBackend(WindowInputBackend* backend);
// What the null backend answers for GetWindowRect; the sdl backend keeps it
// up to date as well.
void SetWindowScreenRect(HWND hwnd, const RECT& rect);
void ForgetWindowScreenRect(HWND hwnd);

// Answer the previous window (0 for none).
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// The window's outer rectangle in screen coordinates; false for an unknown window.
bool GetWindowRect(HWND hwnd, RECT* out);

// The input method's composition window at a client point of `hwnd`.
void SetInputMethodPosition(HWND hwnd, POINT client);
// Where it was last put (0, 0 when never).
POINT GetInputMethodPosition(HWND hwnd);

// Key state as the key messages tell it: the high bit (0x8000 as a short's
// sign) is set while the key is down. Virtual-key codes 0 to 255.
void SetKeyDown(uint32_t vk, bool down);
int16_t GetKeyState(uint32_t vk);
void ClearKeyState();

}  // namespace plat
