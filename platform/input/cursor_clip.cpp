/*
 * Forwards the clip and coordinate calls to the installed backend, or to a null one that keeps the
 * rectangle in memory.
 */
#include "platform/input/cursor_clip.h"

#include <limits>

namespace plat {
namespace {

NullCursorClipBackend& NullBackend() {
  static NullCursorClipBackend backend;
  return backend;
}

CursorClipBackend* g_backend = nullptr;

CursorClipBackend& Backend() { return g_backend ? *g_backend : NullBackend(); }

}  // namespace

bool NullCursorClipBackend::GetClipCursor(RECT* out) {
  if (!out) return false;
  if (clipped_) {
    *out = clip_;
  } else {
    // A free cursor reports -32767 to 32767 on both axes, the 16-bit limit.
    constexpr int32_t kFar = std::numeric_limits<int16_t>::max();
    *out = RECT{-kFar, -kFar, kFar, kFar};
  }
  return true;
}

bool NullCursorClipBackend::ClipCursor(const RECT* rect) {
  // Null clears only the flag. The old rectangle stays in clip_ but is not reported, because
  // GetClipCursor looks at the flag first.
  clipped_ = rect != nullptr;
  if (rect) clip_ = *rect;
  return true;
}

bool NullCursorClipBackend::ClientToScreen(HWND /*hwnd*/, POINT* point) { return point != nullptr; }

void SetCursorClipBackend(CursorClipBackend* backend) { g_backend = backend; }

bool GetClipCursor(RECT* out) { return Backend().GetClipCursor(out); }
bool ClipCursor(const RECT* rect) { return Backend().ClipCursor(rect); }
bool ClientToScreen(HWND hwnd, POINT* point) { return Backend().ClientToScreen(hwnd, point); }

}  // namespace plat
