#pragma once
// Confining the mouse cursor to a rectangle of the screen, and where a
// window's client area lies on it. The display service installs the real
// backend; until then (and in tests) the clip is only remembered and client
// coordinates are screen coordinates.
#include <cstdint>

#include "platform/messages/win_messages.h"

namespace plat {

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
};

class CursorClipBackend {
 public:
  virtual ~CursorClipBackend() = default;
  virtual bool GetClipCursor(RECT* out) = 0;
  // nullptr frees the cursor.
  virtual bool ClipCursor(const RECT* rect) = 0;
  virtual bool ClientToScreen(HWND hwnd, POINT* point) = 0;
};

// Remembers the clip; the free cursor's clip is the whole virtual screen.
class NullCursorClipBackend final : public CursorClipBackend {
 public:
  bool GetClipCursor(RECT* out) override;
  bool ClipCursor(const RECT* rect) override;
  bool ClientToScreen(HWND hwnd, POINT* point) override;

 private:
  bool clipped_ = false;
  RECT clip_;
};

// Installs `backend` (nullptr restores the null backend). Not owned.
void SetCursorClipBackend(CursorClipBackend* backend);

bool GetClipCursor(RECT* out);
bool ClipCursor(const RECT* rect);
bool ClientToScreen(HWND hwnd, POINT* point);

}  // namespace plat
