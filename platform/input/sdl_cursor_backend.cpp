/*
 * Keeps the SDL cursors made for each handle and shows the applied one. Work on the shapes and the
 * timer is sent to the display thread, which is why no lock guards them. Applying a cursor shows
 * step 0, and for an animation each timer tick moves on a step and sets the next timer. The
 * destructor frees nothing, so FreeAll has to run first.
 */
#include "platform/input/sdl_cursor_backend.h"

#include <SDL2/SDL.h>

#include "platform/display/display_service.h"
#include "platform/messages/message_queue.h"

namespace plat {
namespace {

// The surface borrows the frame's pixels, and SDL copies them into the cursor, so both may go
// afterwards. Null on failure is kept as a frame and later shown as SDL's default.
SDL_Cursor* MakeColorCursor(const CursorFrame& f) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(f.pixels.data()), f.width, f.height,
                                                      32, f.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_Cursor* c = SDL_CreateColorCursor(s, f.hotspot_x, f.hotspot_y);
  SDL_FreeSurface(s);
  return c;
}

}  // namespace

SdlCursorBackend::SdlCursorBackend() = default;

SdlCursorBackend::~SdlCursorBackend() = default;

void SdlCursorBackend::FreeAll() {
  if (timer_) KillTimer(0, timer_);
  timer_ = 0;
  for (auto& [id, shape] : shapes_)
    for (SDL_Cursor* c : shape.frames)
      if (c) SDL_FreeCursor(c);
  shapes_.clear();
  applied_ = 0;
}

bool SdlCursorBackend::CreateSystemCursor(HCURSOR id, SystemCursor kind) {
  return RunOnDisplayThread([&] {
    SDL_SystemCursor which = kind == SystemCursor::kHand   ? SDL_SYSTEM_CURSOR_HAND
                             : kind == SystemCursor::kWait ? SDL_SYSTEM_CURSOR_WAIT
                                                           : SDL_SYSTEM_CURSOR_ARROW;
    // A single step, so Show starts no timer for it.
    shapes_[id] = Shape{{SDL_CreateSystemCursor(which)}, {0}, {0}};
  });
}

bool SdlCursorBackend::CreateImageCursor(HCURSOR id, const CursorImage& image) {
  if (image.frames.empty()) return false;
  return RunOnDisplayThread([&] {
    Shape shape;
    for (const CursorFrame& f : image.frames) shape.frames.push_back(MakeColorCursor(f));
    shape.sequence = image.sequence;
    shape.delays_ms = image.delays_ms;
    shapes_[id] = std::move(shape);
  });
}

void SdlCursorBackend::Show(const Shape& shape, size_t step) {
  if (step >= shape.sequence.size()) return;
  SDL_Cursor* c = shape.frames[shape.sequence[step]];
  SDL_SetCursor(c ? c : SDL_GetDefaultCursor());
  if (shape.sequence.size() > 1) {
    // A zero delay would make the animation spin, so it becomes 100 ms.
    uint32_t delay = shape.delays_ms[step] ? shape.delays_ms[step] : 100;
    timer_ = SetTimer(0, 0, delay, [this](HWND, UINT, std::uintptr_t, std::uint32_t) { Step(); });
  }
}

void SdlCursorBackend::Step() {
  // Delays differ from step to step, so the old timer is stopped and Show sets a new one. At most
  // one is alive at a time.
  if (timer_) KillTimer(0, timer_);
  timer_ = 0;
  auto it = shapes_.find(applied_);
  if (it == shapes_.end() || it->second.sequence.empty()) return;
  step_ = (step_ + 1) % it->second.sequence.size();
  Show(it->second, step_);
}

void SdlCursorBackend::UpdateVisibility() { SDL_ShowCursor(visible_ && applied_ != 0 ? SDL_ENABLE : SDL_DISABLE); }

void SdlCursorBackend::ApplyCursor(HCURSOR id) {
  RunOnDisplayThread([&] {
    // Applying the same handle again must not restart its animation.
    if (id == applied_) return;
    if (timer_) KillTimer(0, timer_);
    timer_ = 0;
    applied_ = id;
    step_ = 0;
    auto it = shapes_.find(id);
    // An unknown handle leaves SDL's last shape in place; handle 0 is then hidden by
    // UpdateVisibility.
    if (it != shapes_.end()) Show(it->second, 0);
    UpdateVisibility();
  });
}

void SdlCursorBackend::SetCursorVisible(bool visible) {
  RunOnDisplayThread([&] {
    visible_ = visible;
    UpdateVisibility();
  });
}

bool SdlCursorBackend::GetCursorPosition(POINT* out) {
  if (!out) return false;
  if (known_ && known_(out)) return true;
  return RunOnDisplayThread([&] { SDL_GetGlobalMouseState(&out->x, &out->y); });
}

}  // namespace plat
