/*
 * Translates SDL input events into Windows-style messages appended to the caller's list. A fixed
 * table gives each SDL scancode its virtual key and PC scan code. The translator remembers held
 * buttons, held keys and modifiers between events, since a message also reports state that its own
 * event may lack. Events must therefore reach it in the order they happened, focus changes
 * included.
 */
#include "platform/input/sdl_input.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <string>

#include "platform/text/text_codec.h"

namespace plat {
namespace {

struct KeyEntry {
  // Zero marks a scancode with no entry; FindKey relies on it.
  uint8_t vk = 0;
  uint8_t scan = 0;  // PC set-1 make code
  bool extended = false;
};

struct KeyTable {
  KeyEntry keys[SDL_NUM_SCANCODES];

  void Set(int sc, uint8_t vk, uint8_t scan, bool ext = false) { keys[sc] = KeyEntry{vk, scan, ext}; }

  KeyTable() {
    // Scan codes follow the keys' places on the keyboard, not the alphabet, so letters need a
    // table, listed from A to Z.
    static const uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) Set(SDL_SCANCODE_A + i, uint8_t('A' + i), kLetterScans[i]);
    // Digits 1 to 9 count up in both codes, ending at '9' with 0x0A. Zero comes after 9 on the
    // keyboard and in SDL's numbering, so it is set apart.
    for (int i = 0; i < 9; ++i) Set(SDL_SCANCODE_1 + i, uint8_t('1' + i), uint8_t(0x02 + i));
    Set(SDL_SCANCODE_0, '0', 0x0B);
    Set(SDL_SCANCODE_RETURN, 0x0D, 0x1C);
    Set(SDL_SCANCODE_ESCAPE, 0x1B, 0x01);
    Set(SDL_SCANCODE_BACKSPACE, 0x08, 0x0E);
    Set(SDL_SCANCODE_TAB, 0x09, 0x0F);
    Set(SDL_SCANCODE_SPACE, 0x20, 0x39);
    Set(SDL_SCANCODE_MINUS, 0xBD, 0x0C);
    Set(SDL_SCANCODE_EQUALS, 0xBB, 0x0D);
    Set(SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A);
    Set(SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B);
    Set(SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B);
    Set(SDL_SCANCODE_SEMICOLON, 0xBA, 0x27);
    Set(SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28);
    Set(SDL_SCANCODE_GRAVE, 0xC0, 0x29);
    Set(SDL_SCANCODE_COMMA, 0xBC, 0x33);
    Set(SDL_SCANCODE_PERIOD, 0xBE, 0x34);
    Set(SDL_SCANCODE_SLASH, 0xBF, 0x35);
    Set(SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A);
    for (int i = 0; i < 10; ++i) Set(SDL_SCANCODE_F1 + i, uint8_t(0x70 + i), uint8_t(0x3B + i));
    Set(SDL_SCANCODE_F11, 0x7A, 0x57);
    Set(SDL_SCANCODE_F12, 0x7B, 0x58);
    Set(SDL_SCANCODE_PRINTSCREEN, 0x2C, 0x37, true);
    Set(SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46);
    Set(SDL_SCANCODE_PAUSE, 0x13, 0x45);
    // The keys of this block share scan codes with the number pad, as Insert and pad 0 share 0x52.
    // The extended flag tells them apart.
    Set(SDL_SCANCODE_INSERT, 0x2D, 0x52, true);
    Set(SDL_SCANCODE_HOME, 0x24, 0x47, true);
    Set(SDL_SCANCODE_PAGEUP, 0x21, 0x49, true);
    Set(SDL_SCANCODE_DELETE, 0x2E, 0x53, true);
    Set(SDL_SCANCODE_END, 0x23, 0x4F, true);
    Set(SDL_SCANCODE_PAGEDOWN, 0x22, 0x51, true);
    Set(SDL_SCANCODE_RIGHT, 0x27, 0x4D, true);
    Set(SDL_SCANCODE_LEFT, 0x25, 0x4B, true);
    Set(SDL_SCANCODE_DOWN, 0x28, 0x50, true);
    Set(SDL_SCANCODE_UP, 0x26, 0x48, true);
    Set(SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45, true);
    Set(SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x35, true);
    Set(SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37);
    Set(SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A);
    Set(SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E);
    Set(SDL_SCANCODE_KP_ENTER, 0x0D, 0x1C, true);
    static const uint8_t kPadScans[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int i = 0; i < 9; ++i) Set(SDL_SCANCODE_KP_1 + i, uint8_t(0x61 + i), kPadScans[i]);
    Set(SDL_SCANCODE_KP_0, 0x60, 0x52);
    Set(SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53);
    Set(SDL_SCANCODE_APPLICATION, 0x5D, 0x5D, true);
    // Left and right modifiers give the same virtual key. The extended flag separates the two Ctrl
    // and Alt keys, while the Shift keys differ in scan code.
    Set(SDL_SCANCODE_LCTRL, 0x11, 0x1D);
    Set(SDL_SCANCODE_LSHIFT, 0x10, 0x2A);
    Set(SDL_SCANCODE_LALT, 0x12, 0x38);
    Set(SDL_SCANCODE_LGUI, 0x5B, 0x5B, true);
    Set(SDL_SCANCODE_RCTRL, 0x11, 0x1D, true);
    Set(SDL_SCANCODE_RSHIFT, 0x10, 0x36);
    Set(SDL_SCANCODE_RALT, 0x12, 0x38, true);
    Set(SDL_SCANCODE_RGUI, 0x5C, 0x5C, true);
  }
};

const KeyEntry* FindKey(int scancode) {
  static const KeyTable table;
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES || table.keys[scancode].vk == 0) return nullptr;
  return &table.keys[scancode];
}

// Zero stands for buttons without a message here, such as the side buttons, and Translate then
// drops the event.
UINT ButtonMessage(uint8_t button, bool down) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
      return 0;
  }
}

WPARAM ButtonFlag(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MK_LBUTTON;
    case SDL_BUTTON_RIGHT:
      return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE:
      return MK_MBUTTON;
    default:
      return 0;
  }
}

WPARAM ButtonsOfMask(uint32_t state) {
  WPARAM b = 0;
  if (state & SDL_BUTTON_LMASK) b |= MK_LBUTTON;
  if (state & SDL_BUTTON_RMASK) b |= MK_RBUTTON;
  if (state & SDL_BUTTON_MMASK) b |= MK_MBUTTON;
  return b;
}

// The control characters a Windows message loop makes of these key presses.
int ControlCharacterOf(uint32_t vk) {
  switch (vk) {
    case 0x08:
    case 0x09:
    case 0x0D:
    case 0x1B:
      return int(vk);
    default:
      return -1;
  }
}

}  // namespace

uint32_t SdlInputWindowId(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return event.button.windowID;
    case SDL_MOUSEWHEEL:
      return event.wheel.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return event.key.windowID;
    case SDL_TEXTINPUT:
      return event.text.windowID;
    case SDL_WINDOWEVENT:
      // Other window events answer 0, the same as events that belong to no window.
      return event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED
                 ? event.window.windowID
                 : 0;
    default:
      return 0;
  }
}

uint32_t VirtualKeyOfScancode(int scancode) {
  const KeyEntry* k = FindKey(scancode);
  return k ? k->vk : 0;
}

// Builds the upper half of a key message's lParam. Up arrow pressed is 0x48 with the extended bit,
// 0x148; its release adds 0x4000 and 0x8000, giving 0xC148.
uint32_t KeyFlagWord(int scancode, bool down, bool was_down, bool alt_held) {
  const KeyEntry* k = FindKey(scancode);
  uint32_t flags = k ? k->scan : 0;
  if (k && k->extended) flags |= 0x100;
  if (alt_held) flags |= 0x2000;
  if (was_down) flags |= 0x4000;
  if (!down) flags |= 0x8000;
  return flags;
}

WPARAM SdlInputTranslator::KeyStateFlags() const {
  WPARAM f = buttons_;
  if (modifiers_ & KMOD_SHIFT) f |= MK_SHIFT;
  if (modifiers_ & KMOD_CTRL) f |= MK_CONTROL;
  return f;
}

// Forgets what is held, because releases that happen while another window has the focus may not
// arrive here and the keys would seem stuck down.
void SdlInputTranslator::Clear() {
  buttons_ = 0;
  keys_down_.clear();
}

size_t SdlInputTranslator::Translate(HWND hwnd, const SDL_Event& event, std::vector<WindowMessage>& out) {
  const size_t before = out.size();
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      // A motion event carries the full button state, so it replaces the remembered one and
      // corrects any missed press or release.
      buttons_ = ButtonsOfMask(event.motion.state);
      // WM_SETCURSOR goes first, so the window can choose its shape before it handles the move.
      // Its lParam holds the hit test in the low word and the mouse message in the high word.
      out.push_back({WM_SETCURSOR, hwnd, HTCLIENT | static_cast<LPARAM>(WM_MOUSEMOVE) << 16});
      out.push_back({WM_MOUSEMOVE, KeyStateFlags(), MakePointLParam(event.motion.x, event.motion.y)});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      UINT message = ButtonMessage(event.button.button, down);
      if (!message) break;
      WPARAM flag = ButtonFlag(event.button.button);
      // The state changes before the message is built: a press therefore lists its own button
      // among those held, and a release does not.
      buttons_ = down ? (buttons_ | flag) : (buttons_ & ~flag);
      // Our windows take no double-click messages: every press is a press.
      if (down) out.push_back({WM_SETCURSOR, hwnd, HTCLIENT | static_cast<LPARAM>(message) << 16});
      out.push_back({message, KeyStateFlags(), MakePointLParam(event.button.x, event.button.y)});
      break;
    }
    case SDL_MOUSEWHEEL: {
      float notches = event.wheel.preciseY;
      // Fractions of a notch are kept: with a WHEEL_DELTA of 120, half a notch gives 60. If that
      // rounds to 0, the whole-notch count is used instead.
      int delta = static_cast<int>(std::lround(double(notches) * WHEEL_DELTA));
      if (delta == 0) delta = event.wheel.y * WHEEL_DELTA;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      if (delta == 0) break;
      // The delta travels as a signed 16-bit value. Without the limit, 36000 would arrive as
      // -29536 and scroll the other way.
      if (delta > 32767) delta = 32767;
      if (delta < -32768) delta = -32768;
      WPARAM w = (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | KeyStateFlags();
      // Wheel messages carry screen coordinates, unlike the other mouse messages here, so the
      // origin is added.
      out.push_back(
          {WM_MOUSEWHEEL, w, MakePointLParam(event.wheel.mouseX + origin_x_, event.wheel.mouseY + origin_y_)});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = event.type == SDL_KEYDOWN;
      int sc = event.key.keysym.scancode;
      // Taken before the table lookup, so that a key without an entry still updates the modifiers.
      modifiers_ = event.key.keysym.mod;
      uint32_t vk = VirtualKeyOfScancode(sc);
      if (!vk) break;
      // SDL's repeat flag counts as well, because a key still held after Clear is no longer in the
      // set.
      bool was_down = keys_down_.count(sc) != 0 || (down && event.key.repeat != 0);
      if (down) {
        keys_down_.insert(sc);
      } else {
        keys_down_.erase(sc);
        was_down = true;  // a release always follows a press
      }
      uint32_t flags = KeyFlagWord(sc, down, was_down, (modifiers_ & KMOD_ALT) != 0);
      // The low word is the repeat count, 1 for each event. Up arrow pressed for the first time
      // gives 0x01480001.
      LPARAM l = static_cast<LPARAM>(static_cast<uint32_t>(flags) << 16 | 1u);
      out.push_back({down ? WM_KEYDOWN : WM_KEYUP, vk, l});
      int control = down ? ControlCharacterOf(vk) : -1;
      // SDL sends no text event for these keys, so their WM_CHAR is made here. Printable
      // characters come through SDL_TEXTINPUT instead, which keeps them from arriving twice.
      if (control >= 0 && !(modifiers_ & (KMOD_CTRL | KMOD_ALT)))
        out.push_back({WM_CHAR, static_cast<WPARAM>(control), l});
      break;
    }
    case SDL_TEXTINPUT: {
      std::string gbk = Utf8ToGbk(event.text.text);
      // Each GBK byte is its own message, so a Chinese character takes two, lead byte first: 0xD6
      // then 0xD0 for U+4E2D. The unsigned type keeps bytes from 0x80 up from turning negative.
      for (unsigned char c : gbk) out.push_back({WM_CHAR, c, 1});
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Only the remembered state is dropped; no release messages are made up, so the window has
        // to reset its own on WM_KILLFOCUS.
        Clear();
        out.push_back({WM_KILLFOCUS, 0, 0});
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        out.push_back({WM_SETFOCUS, 0, 0});
      }
      break;
    default:
      break;
  }
  return out.size() - before;
}

}  // namespace plat
