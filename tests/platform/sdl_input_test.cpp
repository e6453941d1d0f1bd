// SDL events as window messages, without a window: the events are built by
// hand the way SDL fills them.
#include "platform/input/sdl_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

// Fields not set here stay zero, as in the other builders; `state` is SDL's mask of the buttons
// held during the move.
SDL_Event Motion(int x, int y, uint32_t state = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  return e;
}

SDL_Event Button(bool down, uint8_t button, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.clicks = 2;  // never a double-click message
  return e;
}

// Only the scancode is filled, not keysym.sym, so the expected virtual keys have to follow from
// the key's position.
SDL_Event Key(bool down, SDL_Scancode sc, uint16_t mod = 0, uint8_t repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

// SDL gives the turn twice, as whole notches in `y` and as a fraction in `preciseY`; the cases set
// them apart to show which one counts.
SDL_Event Wheel(int y, float precise, int mx, int my, uint32_t direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.preciseY = precise;
  e.wheel.mouseX = mx;
  e.wheel.mouseY = my;
  e.wheel.direction = direction;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof(e.text.text), "%s", utf8);
  return e;
}

SDL_Event WindowEvent(uint8_t what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// Returns the messages of this one event, while held buttons and keys stay in `t` between calls.
// The handle 0x10001 comes back as the wParam of WM_SETCURSOR.
std::vector<WindowMessage> Feed(SdlInputTranslator& t, const SDL_Event& e) {
  std::vector<WindowMessage> out;
  t.Translate(0x10001, e, out);
  return out;
}

TEST(SdlInput, MouseMessagesCarryClientPointsAndButtonFlags) {
  SdlInputTranslator t;
  auto m = Feed(t, Motion(-3, 700, SDL_BUTTON_LMASK));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].message, WM_SETCURSOR);
  EXPECT_EQ(m[0].wParam, 0x10001u);
  // Hit test in the low word, mouse message in the high word: 1 | 0x0200 << 16 = 0x02000001.
  EXPECT_EQ(m[0].lParam, HTCLIENT | LPARAM(WM_MOUSEMOVE) << 16);
  EXPECT_EQ(m[1].message, WM_MOUSEMOVE);
  EXPECT_EQ(m[1].wParam, MK_LBUTTON);
  EXPECT_EQ(PointX(m[1].lParam), -3);
  EXPECT_EQ(PointY(m[1].lParam), 700);

  // The flags are those after the event, so the rows depend on their order: left is held from the
  // motion above, then right down gives L+R, left up R, middle down R+M, middle up R, right up 0,
  // left down L.
  struct Case {
    SDL_Event event;
    UINT message;
    WPARAM flags;
  } cases[] = {
      {Button(true, SDL_BUTTON_RIGHT, 5, 6), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
      {Button(false, SDL_BUTTON_LEFT, 5, 6), WM_LBUTTONUP, MK_RBUTTON},
      {Button(true, SDL_BUTTON_MIDDLE, 5, 6), WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON},
      {Button(false, SDL_BUTTON_MIDDLE, 5, 6), WM_MBUTTONUP, MK_RBUTTON},
      {Button(false, SDL_BUTTON_RIGHT, 5, 6), WM_RBUTTONUP, 0},
      {Button(true, SDL_BUTTON_LEFT, 5, 6), WM_LBUTTONDOWN, MK_LBUTTON},
  };
  for (const Case& c : cases) {
    auto out = Feed(t, c.event);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().message, c.message);
    EXPECT_EQ(out.back().wParam, c.flags) << std::hex << c.message;
    EXPECT_EQ(out.back().lParam, MakePointLParam(5, 6));
  }
  // The X1 button yields no message at all.
  EXPECT_TRUE(Feed(t, Button(true, SDL_BUTTON_X1, 1, 1)).empty());
  // Shift and Ctrl held show in the flags.
  Feed(t, Key(true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT | KMOD_LCTRL));
  // A motion event has no modifier field; Shift and Ctrl are remembered from the key event's
  // `mod`, where Ctrl shows although only Shift was pressed.
  EXPECT_EQ(Feed(t, Motion(1, 1, SDL_BUTTON_LMASK)).back().wParam, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
}

TEST(SdlInput, WheelNotchesOf120AtTheScreenPosition) {
  SdlInputTranslator t;
  t.SetClientOrigin(1000, 200);
  struct Case {
    SDL_Event event;
    // 120 for a notch: 0.5 gives 60, a flipped wheel turns the sign, and a zero `preciseY` beside
    // y = 1 falls back to the whole notch.
    int delta;
  } cases[] = {
      {Wheel(1, 1.0f, 10, 20), 120},
      {Wheel(-2, -2.0f, 10, 20), -240},
      {Wheel(1, 1.0f, 10, 20, SDL_MOUSEWHEEL_FLIPPED), -120},
      {Wheel(0, 0.5f, 10, 20), 60},
      {Wheel(1, 0.0f, 10, 20), 120},
  };
  for (const Case& c : cases) {
    auto m = Feed(t, c.event);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_MOUSEWHEEL);
    // Read as signed 16 bits, since -240 is stored as 0xFF10.
    EXPECT_EQ(int16_t(m[0].wParam >> 16), c.delta);
    // Wheel points are in screen coordinates: origin 1000,200 plus mouse 10,20.
    EXPECT_EQ(PointX(m[0].lParam), 1010);
    EXPECT_EQ(PointY(m[0].lParam), 220);
  }
  EXPECT_TRUE(Feed(t, Wheel(0, 0.0f, 1, 1)).empty());
}

TEST(SdlInput, KeysAsVirtualKeysWithFlagWord) {
  SdlInputTranslator t;
  struct Case {
    SDL_Event event;
    UINT message;
    WPARAM vk;
    // Low byte the scan code, then 0x0100 extended, 0x2000 Alt held, 0x4000 down before, 0x8000
    // released: A going up is 0x8000 + 0x4000 + 0x1E = 0xC01E. Alt with F5 still comes as
    // WM_KEYDOWN.
    uint32_t flags;  // the high word of lParam
  } cases[] = {
      {Key(true, SDL_SCANCODE_A), WM_KEYDOWN, 'A', 0x001E},
      {Key(true, SDL_SCANCODE_A, 0, 1), WM_KEYDOWN, 'A', 0x401E},  // auto repeat: was down
      {Key(false, SDL_SCANCODE_A), WM_KEYUP, 'A', 0xC01E},
      {Key(true, SDL_SCANCODE_LEFT), WM_KEYDOWN, 0x25, 0x014B},  // extended
      {Key(true, SDL_SCANCODE_F5, KMOD_LALT), WM_KEYDOWN, 0x74, 0x203F},
      {Key(true, SDL_SCANCODE_0), WM_KEYDOWN, '0', 0x000B},
      {Key(true, SDL_SCANCODE_KP_ENTER), WM_KEYDOWN, 0x0D, 0x011C},
      {Key(true, SDL_SCANCODE_RCTRL, KMOD_RCTRL), WM_KEYDOWN, 0x11, 0x011D},
  };
  for (const Case& c : cases) {
    auto m = Feed(t, c.event);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].message, c.message);
    EXPECT_EQ(m[0].wParam, c.vk);
    EXPECT_EQ(uint32_t(m[0].lParam) >> 16, c.flags) << std::hex << c.vk;
    EXPECT_EQ(m[0].lParam & 0xFFFF, 1) << "repeat count";
  }
  EXPECT_TRUE(Feed(t, Key(true, SDL_SCANCODE_MUTE)).empty()) << "no virtual key";
  // Enter, Tab, Backspace and Escape also give their control character.
  auto enter = Feed(t, Key(true, SDL_SCANCODE_RETURN));
  ASSERT_EQ(enter.size(), 2u);
  EXPECT_EQ(enter[1].message, WM_CHAR);
  EXPECT_EQ(enter[1].wParam, 13u);
  // B also arrives as an SDL_TEXTINPUT event, so a WM_CHAR here would double it.
  EXPECT_EQ(Feed(t, Key(true, SDL_SCANCODE_B)).size(), 1u) << "letters come as text";
}

TEST(SdlInput, TextBecomesGbkBytesLeadFirst) {
  SdlInputTranslator t;
  // Four UTF-8 bytes become three WM_CHAR messages, one per GBK byte: 'a', then 0xD6 and 0xD0 for
  // the one character.
  auto m = Feed(t, Text("a\xE4\xB8\xAD"));  // "a中" in UTF-8
  std::vector<WPARAM> bytes;
  for (const WindowMessage& w : m) {
    EXPECT_EQ(w.message, WM_CHAR);
    bytes.push_back(w.wParam);
  }
  EXPECT_EQ(bytes, (std::vector<WPARAM>{'a', 0xD6, 0xD0}));
}

TEST(SdlInput, FocusLossForgetsHeldButtonsAndKeys) {
  SdlInputTranslator t;
  Feed(t, Button(true, SDL_BUTTON_LEFT, 1, 1));
  Feed(t, Key(true, SDL_SCANCODE_A));
  auto m = Feed(t, WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  // Only WM_KILLFOCUS, with no releases made up for the held button and key.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, WM_KILLFOCUS);
  EXPECT_EQ(Feed(t, Motion(2, 2)).back().wParam, 0u);
  // No key-up was fed for A, yet bit 0x4000 is clear: the loss of focus dropped the held state.
  EXPECT_EQ(uint32_t(Feed(t, Key(true, SDL_SCANCODE_A))[0].lParam) >> 16, 0x001Eu) << "a fresh press";
  EXPECT_EQ(Feed(t, WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED))[0].message, WM_SETFOCUS);
  EXPECT_TRUE(Feed(t, WindowEvent(SDL_WINDOWEVENT_MOVED)).empty());
}

TEST(SdlInput, WindowOfAnInputEvent) {
  SDL_Event e = Button(true, SDL_BUTTON_LEFT, 1, 1);
  e.button.windowID = 7;
  // SDL numbers windows from 1, so 0 can mean that the event is not window input.
  EXPECT_EQ(SdlInputWindowId(e), 7u);
  SDL_Event focus = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  focus.window.windowID = 3;
  EXPECT_EQ(SdlInputWindowId(focus), 3u);
  SDL_Event moved = WindowEvent(SDL_WINDOWEVENT_MOVED);
  moved.window.windowID = 3;
  EXPECT_EQ(SdlInputWindowId(moved), 0u) << "the display backend's own";
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(SdlInputWindowId(quit), 0u);
}

}  // namespace
}  // namespace plat
