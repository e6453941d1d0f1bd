#pragma once
// SDL's input events as the window messages the windows handle: mouse
// positions in client pixels with the MK_ button flags, wheel turns of 120 a
// notch at the screen position, keys as Windows virtual-key codes with the
// repeat count and key-flag word, typed text as GBK bytes (one WM_CHAR a
// byte, lead byte first), focus changes and WM_SETCURSOR. The display backend
// feeds every event of a window through that window's translator and posts
// what comes out; SDL itself stays inside this folder.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/messages/win_messages.h"

union SDL_Event;

namespace plat {

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr LPARAM HTCLIENT = 1;
constexpr int WHEEL_DELTA = 120;

struct WindowMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

inline LPARAM MakePointLParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
}
inline int PointX(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int PointY(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

class SdlInputTranslator {
 public:
  // Where the window's client area starts on the screen, for wheel messages.
  void SetClientOrigin(int x, int y) {
    origin_x_ = x;
    origin_y_ = y;
  }
  // Appends the messages for `event` of window `hwnd` to `out`; answers how
  // many. Events that are not input add nothing.
  size_t Translate(HWND hwnd, const SDL_Event& event, std::vector<WindowMessage>& out);

 private:
  WPARAM KeyStateFlags() const;
  void Clear();

  int origin_x_ = 0;
  int origin_y_ = 0;
  WPARAM buttons_ = 0;
  uint16_t modifiers_ = 0;
  std::set<int> keys_down_;  // scancodes
};

// The SDL window an input event belongs to; 0 for events the translator
// does not take.
uint32_t SdlInputWindowId(const SDL_Event& event);

// The Windows virtual-key code of an SDL scancode; 0 for keys without one.
uint32_t VirtualKeyOfScancode(int scancode);
// The key-flag word (the high word of a key message's lParam) for a press or
// release: PC scan code, extended bit, Alt held, previous state, transition.
uint32_t KeyFlagWord(int scancode, bool down, bool was_down, bool alt_held);

}  // namespace plat
