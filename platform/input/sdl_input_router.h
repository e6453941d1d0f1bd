#pragma once
// The input side of the sdl display backend, on the display thread: it turns
// each SDL input event into window messages for the window it belongs to and
// posts them there, and it answers capture, focus, window rectangles and the
// cursor, the input method's place and the clipboard for those windows while
// installed.
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/input/clipboard.h"
#include "platform/input/sdl_cursor_backend.h"
#include "platform/input/sdl_input.h"
#include "platform/input/window_input.h"

struct SDL_Window;

namespace plat {

struct InjectedInput {
  enum Kind { kMove, kLeftDown, kLeftUp, kRightDown, kRightUp, kWheel, kKeyDown, kKeyUp, kText };
  Kind kind = kMove;
  int x = 0;  // client pixels
  int y = 0;
  int wheel = 0;        // notches, positive away from the user
  int scancode = 0;     // SDL scancode for keys
  const char* text = "";  // UTF-8, for kText
};

// Through the installed router, from any thread.
bool InjectInput(HWND hwnd, const InjectedInput& input);

class SdlInputRouter final : public WindowInputBackend, public ClipboardBackend, public CursorClipBackend {
 public:
  // Makes this the window-input, cursor and clipboard backend of the process.
  void Install();
  void Uninstall();

  void AddWindow(HWND hwnd, SDL_Window* window);
  void RemoveWindow(HWND hwnd);
  // True when the event was input for one of our windows (and was posted).
  bool Route(const SDL_Event& event);
  // Puts a synthetic input event for `hwnd` into SDL's queue, as if the user
  // had made it (automatic play, smoke tests). False without such a window.
  bool Inject(HWND hwnd, const InjectedInput& input);

  void CaptureMouse(HWND hwnd, bool on) override;
  void TakeKeyboardFocus(HWND hwnd) override;
  bool GetWindowScreenRect(HWND hwnd, RECT* out) override;
  void PlaceInputMethod(HWND hwnd, POINT client) override;
  bool SetText(const std::string& utf8) override;
  [[nodiscard]] std::optional<std::string> GetText() override;
  // The clip confines the cursor to the part of the window that holds it
  // (SDL confines only within a window, while it has the mouse).
  bool GetClipCursor(RECT* out) override;
  bool ClipCursor(const RECT* rect) override;
  bool ClientToScreen(HWND hwnd, POINT* point) override;
  // A window that loses the focus or goes lets the cursor free.
  void ReleaseClip();
  // On the display thread, after its events and after each call made on it:
  // the windows' screen rectangles and, while the pointer is over one of
  // them, its position, as SDL knows them now. Other threads read these
  // instead of waiting on the display thread.
  void TakeSnapshot();

 private:
  struct Entry {
    SDL_Window* window = nullptr;
    SdlInputTranslator translator;
  };
  Entry* Find(HWND hwnd);
  bool KnownPointer(POINT* out);

  struct Snapshot {
    std::map<HWND, RECT> rects;
    bool pointer_known = false;
    POINT pointer{};
    // The last pointer event or window move: SDL's pointer is relative to
    // where the window was when the event was made, which a move in flight
    // makes wrong, so the position is taken only once both have settled.
    uint32_t stirred_at = 0;
  };
  uint32_t stirred_at_ = 0;
  std::mutex snapshot_lock_;
  Snapshot snapshot_;

  std::map<HWND, Entry> windows_;
  std::map<uint32_t, HWND> by_sdl_id_;
  SdlCursorBackend cursor_;
  bool installed_ = false;
  HWND clipped_ = 0;  // the window whose mouse rectangle is set
  RECT clip_;
  // SDL does not see the buttons of events pushed into its queue.
  uint32_t injected_buttons_ = 0;
};

}  // namespace plat
