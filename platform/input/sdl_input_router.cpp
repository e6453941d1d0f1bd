/*
 * Carries input between SDL and the window messages. Route finds the window by SDL's id, lets that
 * window's translator make the messages, records key presses and posts the result; Inject goes the
 * other way and pushes a made-up SDL event for Route to receive like a real one. Calls that need
 * SDL itself are handed to the display thread. Window rectangles and the pointer position are
 * instead read from a locked copy that TakeSnapshot renews, so asking for them waits on no SDL
 * call.
 */
#include "platform/input/sdl_input_router.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "platform/display/display_service.h"
#include "platform/messages/message_queue.h"
#include "platform/messages/window.h"

namespace plat {
namespace {

std::atomic<SdlInputRouter*> g_router{nullptr};

}  // namespace

bool InjectInput(HWND hwnd, const InjectedInput& input) {
  // Null before Install and after Uninstall, and the answer is then false. The lambda writes `ok`
  // by reference, so the result rests on it having run before RunOnDisplayThread returns.
  SdlInputRouter* router = g_router.load();
  bool ok = false;
  if (router) RunOnDisplayThread([&] { ok = router->Inject(hwnd, input); });
  return ok;
}

bool SdlInputRouter::Inject(HWND hwnd, const InjectedInput& input) {
  Entry* e = Find(hwnd);
  if (!e) return false;
  SDL_Event ev{};
  uint32_t id = SDL_GetWindowID(e->window);
  switch (input.kind) {
    case InjectedInput::kMove:
      ev.type = SDL_MOUSEMOTION;
      ev.motion.windowID = id;
      ev.motion.x = input.x;
      ev.motion.y = input.y;
      // Carries the buttons injected as held, so a move between a down and an up reads as a drag.
      ev.motion.state = injected_buttons_;
      break;
    case InjectedInput::kLeftDown:
    case InjectedInput::kLeftUp:
    case InjectedInput::kRightDown:
    case InjectedInput::kRightUp: {
      bool down = input.kind == InjectedInput::kLeftDown || input.kind == InjectedInput::kRightDown;
      bool left = input.kind == InjectedInput::kLeftDown || input.kind == InjectedInput::kLeftUp;
      ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      ev.button.windowID = id;
      ev.button.button = left ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
      ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      ev.button.clicks = 1;
      ev.button.x = input.x;
      ev.button.y = input.y;
      {
        uint32_t mask = left ? SDL_BUTTON_LMASK : SDL_BUTTON_RMASK;
        // Left down and then right down gives 1 | 4 = 5; left up after that leaves 4.
        injected_buttons_ = down ? (injected_buttons_ | mask) : (injected_buttons_ & ~mask);
      }
      break;
    }
    case InjectedInput::kWheel:
      ev.type = SDL_MOUSEWHEEL;
      ev.wheel.windowID = id;
      ev.wheel.y = input.wheel;
      ev.wheel.preciseY = float(input.wheel);
      ev.wheel.mouseX = input.x;
      ev.wheel.mouseY = input.y;
      break;
    case InjectedInput::kKeyDown:
    case InjectedInput::kKeyUp:
      ev.type = input.kind == InjectedInput::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.windowID = id;
      ev.key.state = input.kind == InjectedInput::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
      ev.key.keysym.scancode = static_cast<SDL_Scancode>(input.scancode);
      break;
    case InjectedInput::kText:
      ev.type = SDL_TEXTINPUT;
      ev.text.windowID = id;
      // A null text becomes an empty one, and text longer than the event's fixed buffer is cut,
      // with its terminator kept.
      SDL_strlcpy(ev.text.text, input.text ? input.text : "", sizeof(ev.text.text));
      break;
  }
  // 1 means queued; 0 is an event dropped by a filter and a negative value an error. True does not
  // yet mean that the window has its message.
  return SDL_PushEvent(&ev) == 1;
}

void SdlInputRouter::Install() {
  if (installed_) return;
  installed_ = true;
  g_router = this;
  SetWindowInputBackend(this);
  // The lambda holds `this`, so Uninstall has to take it out of the cursor backend again.
  cursor_.SetKnownPosition([this](POINT* out) { return KnownPointer(out); });
  SetCursorBackend(&cursor_);
  SetClipboardBackend(this);
  SetCursorClipBackend(this);
}

void SdlInputRouter::Uninstall() {
  if (!installed_) return;
  installed_ = false;
  g_router = nullptr;
  SetWindowInputBackend(nullptr);
  SetCursorBackend(nullptr);
  SetClipboardBackend(nullptr);
  SetCursorClipBackend(nullptr);
  // ReleaseClip finds its window through windows_, so it runs before the maps are emptied. The
  // snapshot taken after that holds no rectangles and no known pointer.
  ReleaseClip();
  cursor_.FreeAll();
  cursor_.SetKnownPosition(nullptr);
  windows_.clear();
  by_sdl_id_.clear();
  TakeSnapshot();
}

SdlInputRouter::Entry* SdlInputRouter::Find(HWND hwnd) {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

void SdlInputRouter::AddWindow(HWND hwnd, SDL_Window* window) {
  if (!window) return;
  windows_[hwnd].window = window;
  by_sdl_id_[SDL_GetWindowID(window)] = hwnd;
}

void SdlInputRouter::RemoveWindow(HWND hwnd) {
  Entry* e = Find(hwnd);
  if (!e) return;
  // Both steps need what is erased below: ReleaseClip looks the window up, and the id is read from
  // the SDL window, which must still exist here.
  if (clipped_ == hwnd) ReleaseClip();
  by_sdl_id_.erase(SDL_GetWindowID(e->window));
  windows_.erase(hwnd);
}

// True means the event belonged to one of our windows, even when the translator made no message of
// it.
bool SdlInputRouter::Route(const SDL_Event& event) {
  uint32_t id = SdlInputWindowId(event);
  if (id == 0) return false;
  auto it = by_sdl_id_.find(id);
  if (it == by_sdl_id_.end()) return false;
  HWND hwnd = it->second;
  Entry* e = Find(hwnd);
  if (!e) return false;
  // Restarts the settling time that KnownPointer waits out.
  if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
      event.type == SDL_MOUSEWHEEL)
    stirred_at_ = MessageTick();
  int x = 0, y = 0;
  SDL_GetWindowPosition(e->window, &x, &y);
  // The window may have moved since its last event, and wheel messages carry screen positions, so
  // the origin is renewed before translating.
  e->translator.SetClientOrigin(x, y);
  std::vector<WindowMessage> out;
  e->translator.Translate(hwnd, event, out);
  for (const WindowMessage& m : out) {
    // Recorded before the message is posted, so the key state is never behind the message a
    // handler is working on.
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) SetKeyDown(uint32_t(m.wParam), m.message == WM_KEYDOWN);
    if (m.message == WM_KILLFOCUS) {
      ClearKeyState();
      // A drag cut short by another window must not leave the cursor caught.
      if (clipped_ == hwnd) ReleaseClip();
    }
    PostMessage(hwnd, m.message, m.wParam, m.lParam);
  }
  return true;
}

void SdlInputRouter::CaptureMouse(HWND hwnd, bool on) {
  RunOnDisplayThread([&] {
    // SDL_CaptureMouse takes no window; the lookup only keeps a handle that is not ours from
    // switching the capture.
    if (Find(hwnd)) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
  });
}

void SdlInputRouter::TakeKeyboardFocus(HWND hwnd) {
  RunOnDisplayThread([&] {
    if (Entry* e = Find(hwnd)) SDL_RaiseWindow(e->window);
  });
}

namespace {

// Milliseconds without a pointer event or window move before the pointer position counts as known.
constexpr uint32_t kPointerSettleMs = 250;

// The outer rectangle: a client area at (100, 100) of 800 by 600, with a top border of 30 and 5 on
// the other sides, gives (95, 70, 905, 705). Borders SDL cannot tell count as 0.
RECT ScreenRectOf(SDL_Window* window) {
  int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  return RECT{x - left, y - top, x + w + right, y + h + bottom};
}

}  // namespace

void SdlInputRouter::TakeSnapshot() {
  // Filled outside the lock, so readers wait only for the comparison and the final move, not for
  // SDL's answers.
  Snapshot now;
  for (const auto& [hwnd, e] : windows_) now.rects[hwnd] = ScreenRectOf(e.window);
  {
    std::lock_guard<std::mutex> hold(snapshot_lock_);
    for (const auto& [hwnd, rect] : now.rects) {
      auto was = snapshot_.rects.find(hwnd);
      // A window seen for the first time counts as moved, just like one whose rectangle differs
      // from the last snapshot.
      if (was == snapshot_.rects.end() || was->second.left != rect.left || was->second.top != rect.top ||
          was->second.right != rect.right || was->second.bottom != rect.bottom)
        stirred_at_ = MessageTick();
    }
  }
  now.stirred_at = stirred_at_;
  SDL_Window* under = SDL_GetMouseFocus();
  // With the mouse focus on none of our windows, pointer_known stays false and KnownPointer gives
  // no position.
  if (under && by_sdl_id_.count(SDL_GetWindowID(under))) {
    int x = 0, y = 0, local_x = 0, local_y = 0;
    SDL_GetWindowPosition(under, &x, &y);
    SDL_GetMouseState(&local_x, &local_y);
    now.pointer_known = true;
    now.pointer = POINT{x + local_x, y + local_y};
  }
  std::lock_guard<std::mutex> hold(snapshot_lock_);
  snapshot_ = std::move(now);
}

bool SdlInputRouter::KnownPointer(POINT* out) {
  std::lock_guard<std::mutex> hold(snapshot_lock_);
  // After a stir at tick 1000 the answer is still false at 1249 (249 < 250) and the position is
  // given from 1250 on.
  if (!snapshot_.pointer_known || MessageTick() - snapshot_.stirred_at < kPointerSettleMs) return false;
  *out = snapshot_.pointer;
  return true;
}

bool SdlInputRouter::GetWindowScreenRect(HWND hwnd, RECT* out) {
  // The answer is as old as the last TakeSnapshot; a window added since then is not found yet.
  std::lock_guard<std::mutex> hold(snapshot_lock_);
  auto it = snapshot_.rects.find(hwnd);
  if (it == snapshot_.rects.end()) return false;
  *out = it->second;
  return true;
}

void SdlInputRouter::PlaceInputMethod(HWND hwnd, POINT client) {
  RunOnDisplayThread([&] {
    if (!Find(hwnd)) return;
    SDL_Rect r{client.x, client.y, 1, 16};
    SDL_SetTextInputRect(&r);
  });
}

bool SdlInputRouter::SetText(const std::string& utf8) {
  bool ok = false;
  RunOnDisplayThread([&] { ok = SDL_SetClipboardText(utf8.c_str()) == 0; });
  return ok;
}

std::optional<std::string> SdlInputRouter::GetText() {
  std::optional<std::string> text;
  RunOnDisplayThread([&] {
    if (!SDL_HasClipboardText()) return;
    // The string is SDL's allocation, so it is copied and then given back with SDL_free.
    if (char* t = SDL_GetClipboardText()) {
      text = std::string(t);
      SDL_free(t);
    }
  });
  return text;
}

bool SdlInputRouter::GetClipCursor(RECT* out) {
  if (!out) return false;
  bool clipped = false;
  RunOnDisplayThread([&] {
    // clip_ has a meaning only while clipped_ names a window, so it is not read otherwise.
    clipped = clipped_ != 0;
    if (clipped) *out = clip_;
  });
  if (!clipped) {
    // A free cursor is answered as a rectangle reaching from -32767 to 32767 both ways.
    constexpr int32_t kFar = std::numeric_limits<int16_t>::max();
    *out = RECT{-kFar, -kFar, kFar, kFar};
  }
  return true;
}

void SdlInputRouter::ReleaseClip() {
  if (Entry* e = Find(clipped_)) SDL_SetWindowMouseRect(e->window, nullptr);
  clipped_ = 0;
}

// The old clip goes first, so at most one window has one. The first window in map order that the
// rectangle overlaps takes its share in client coordinates: left 150 and right 350 against a
// window at x 100, 400 wide, give r.x = 50 and r.w = min(250, 400) - 50 = 200. A null rectangle,
// or one that overlaps no window, leaves the cursor free and answers true.
bool SdlInputRouter::ClipCursor(const RECT* rect) {
  bool ok = true;
  RunOnDisplayThread([&] {
    ReleaseClip();
    if (!rect) return;
    for (auto& [hwnd, e] : windows_) {
      int x = 0, y = 0, w = 0, h = 0;
      SDL_GetWindowPosition(e.window, &x, &y);
      SDL_GetWindowSize(e.window, &w, &h);
      SDL_Rect r{std::max(rect->left - x, 0), std::max(rect->top - y, 0), 0, 0};
      r.w = std::min(rect->right - x, w) - r.x;
      r.h = std::min(rect->bottom - y, h) - r.y;
      if (r.w <= 0 || r.h <= 0) continue;
      // A clip that takes in the whole window confines nothing within it.
      if (r.x == 0 && r.y == 0 && r.w == w && r.h == h) return;
      ok = SDL_SetWindowMouseRect(e.window, &r) == 0;
      if (ok) {
        clipped_ = hwnd;
        // Kept as asked for, in screen coordinates and not cut to the window, because
        // GetClipCursor hands it back.
        clip_ = *rect;
      }
      return;
    }
  });
  return ok;
}

bool SdlInputRouter::ClientToScreen(HWND hwnd, POINT* point) {
  if (!point) return false;
  bool found = false;
  RunOnDisplayThread([&] {
    Entry* e = Find(hwnd);
    if (!e) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(e->window, &x, &y);
    // Client point (10, 20) of a window at (300, 200) becomes (310, 220). For an unknown window
    // the point stays as it was.
    point->x += x;
    point->y += y;
    found = true;
  });
  return found;
}

}  // namespace plat
