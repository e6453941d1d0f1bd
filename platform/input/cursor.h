#pragma once
// The mouse cursor: its shape (system shapes and shapes loaded from .cur and
// .ani files), its display count and where it is on the screen. The display
// service installs the backend that really shows it; until then (and in tests)
// the null backend only remembers what it was told.
#include <cstdint>
#include <string_view>

#include "platform/input/cursor_clip.h"
#include "platform/input/cursor_file.h"

namespace plat {

// A small id; 0 is no cursor. Handles are shared like the system's: loading
// the same system shape twice gives the same handle.
using HCURSOR = std::uint32_t;

enum class SystemCursor { kArrow, kHand, kWait };

class CursorBackend {
 public:
  virtual ~CursorBackend() = default;
  [[nodiscard]] virtual bool CreateSystemCursor(HCURSOR id, SystemCursor kind) = 0;
  virtual bool CreateImageCursor(HCURSOR id, const CursorImage& image) = 0;
  // Shows `id` over the host windows; 0 shows no shape.
  virtual void ApplyCursor(HCURSOR id) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  // Screen coordinates.
  virtual bool GetCursorPosition(POINT* out) = 0;
};

class NullCursorBackend final : public CursorBackend {
 public:
  [[nodiscard]] bool CreateSystemCursor(HCURSOR id, SystemCursor kind) override;
  bool CreateImageCursor(HCURSOR id, const CursorImage& image) override;
  void ApplyCursor(HCURSOR id) override { applied_ = id; }
  void SetCursorVisible(bool visible) override { visible_ = visible; }
  bool GetCursorPosition(POINT* out) override;

  void SetCursorPosition(POINT p) { position_ = p; }
  HCURSOR applied() const { return applied_; }
  bool visible() const { return visible_; }

 private:
  HCURSOR applied_ = 0;
  bool visible_ = true;
  POINT position_;
};

// Installs `backend` (nullptr restores the null one) and forgets every
// handle and the display count. Not owned.
void SetCursorBackend(CursorBackend* backend);
// The null backend in use when none is installed (tests move its cursor).
NullCursorBackend& GetNullCursorBackend();

HCURSOR LoadCursor(SystemCursor kind);
// `path` is GBK, with '\' or '/'; 0 when the file is missing or not a cursor.
HCURSOR LoadCursorFromFile(std::string_view path);
// Answers the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Raises or lowers the display count and answers it; the cursor is shown
// while the count is 0 or more.
int ShowCursor(bool show);
bool GetCursorPos(POINT* out);

}  // namespace plat
