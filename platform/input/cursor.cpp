#include "platform/input/cursor.h"

#include <map>
#include <mutex>

#include "platform/files/files.h"
#include "platform/text/text_codec.h"

namespace plat {
namespace {

struct CursorState {
  std::mutex lock;
  CursorBackend* backend = nullptr;
  HCURSOR next_id = 1;
  std::map<SystemCursor, HCURSOR> system;
  HCURSOR current = 0;
  int display_count = 0;
};

CursorState& State() {
  static CursorState state;
  return state;
}

CursorBackend& Backend(CursorState& s) { return s.backend ? *s.backend : GetNullCursorBackend(); }

// The backend is called without the lock held: it may wait for the display
// thread, and a thread waiting there still handles messages sent to it.
CursorBackend& CurrentBackend() {
  CursorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return Backend(s);
}

}  // namespace

bool NullCursorBackend::CreateSystemCursor(HCURSOR /*id*/, SystemCursor /*kind*/) { return true; }
bool NullCursorBackend::CreateImageCursor(HCURSOR /*id*/, const CursorImage& image) { return !image.frames.empty(); }

bool NullCursorBackend::GetCursorPosition(POINT* out) {
  if (!out) return false;
  *out = position_;
  return true;
}

NullCursorBackend& GetNullCursorBackend() {
  static NullCursorBackend backend;
  return backend;
}

void SetCursorBackend(CursorBackend* backend) {
  CursorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.backend = backend;
  s.system.clear();
  s.current = 0;
  s.display_count = 0;
}

HCURSOR LoadCursor(SystemCursor kind) {
  CursorState& s = State();
  HCURSOR id = 0;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.system.find(kind);
    if (it != s.system.end()) return it->second;
    id = s.next_id++;
  }
  if (!CurrentBackend().CreateSystemCursor(id, kind)) return 0;
  std::lock_guard<std::mutex> hold(s.lock);
  // Another thread may have made the shape meanwhile; the first one stays.
  return s.system.emplace(kind, id).first->second;
}

HCURSOR LoadCursorFromFile(std::string_view path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return 0;
  std::optional<CursorImage> image = ParseCursorFile(*bytes);
  if (!image) return 0;
  CursorState& s = State();
  HCURSOR id = 0;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    id = s.next_id++;
  }
  return CurrentBackend().CreateImageCursor(id, *image) ? id : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorState& s = State();
  HCURSOR previous = 0;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    previous = s.current;
    s.current = cursor;
  }
  // The host window sets its cursor on every pointer move; only a change
  // needs the display.
  if (cursor != previous) CurrentBackend().ApplyCursor(cursor);
  return previous;
}

HCURSOR GetCursor() {
  CursorState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.current;
}

int ShowCursor(bool show) {
  CursorState& s = State();
  int count = 0;
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    bool was_visible = s.display_count >= 0;
    s.display_count += show ? 1 : -1;
    count = s.display_count;
    changed = (count >= 0) != was_visible;
  }
  if (changed) CurrentBackend().SetCursorVisible(count >= 0);
  return count;
}

bool GetCursorPos(POINT* out) { return CurrentBackend().GetCursorPosition(out); }

}  // namespace plat
