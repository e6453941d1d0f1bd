#include "platform/display/sdl_display_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/messages/message_queue.h"
#include "platform/text/text_codec.h"
#include "platform/messages/window.h"

namespace plat {

namespace {
constexpr int kMaxSide = 16384;
constexpr std::uint32_t kPumpMs = 10;

bool SaneSize(int width, int height) { return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide; }

// Window surfaces whose words are laid out as B, G, R and A (or unused) bytes.
bool SameLayout(std::uint32_t format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}
}  // namespace

SdlDisplayBackend::SdlDisplayBackend() = default;

SdlDisplayBackend::~SdlDisplayBackend() { Close(); }

bool SdlDisplayBackend::Open() {
  if (open_) return true;
  // Ctrl+C and TERM must still end the program, not become an SDL event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // We hand over finished software pictures: the driver's own framebuffer,
  // not one drawn through a GL renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "plat: SDL video could not start: %s\n", SDL_GetError());
    return false;
  }
  open_ = true;
  input_.Install();
  pump_timer_ = SetTimer(0, 0, kPumpMs, [this](HWND, UINT, std::uintptr_t, std::uint32_t) { PumpEvents(); });
  return true;
}

void SdlDisplayBackend::Close() {
  if (!open_) return;
  if (pump_timer_) KillTimer(0, pump_timer_);
  pump_timer_ = 0;
  input_.Uninstall();
  for (auto& [hwnd, e] : windows_) SDL_DestroyWindow(e.window);
  windows_.clear();
  by_sdl_id_.clear();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  open_ = false;
}

SdlDisplayBackend::Entry* SdlDisplayBackend::Find(HWND hwnd) {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

const SdlDisplayBackend::Entry* SdlDisplayBackend::Find(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

bool SdlDisplayBackend::CreateSurface(HWND hwnd, int width, int height) {
  if (!open_ || hwnd == 0 || !SaneSize(width, height)) return false;
  if (Find(hwnd)) {  // asked again: the new size holds
    return ResizeSurface(hwnd, width, height) && SetShowState(hwnd, ShowState::kNormal);
  }
  SDL_Window* w = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_SHOWN);
  if (!w) {
    std::fprintf(stderr, "plat: no window of %d x %d: %s\n", width, height, SDL_GetError());
    return false;
  }
  // A fresh surface is black until the first picture arrives.
  if (SDL_Surface* s = SDL_GetWindowSurface(w)) {
    SDL_FillRect(s, nullptr, 0);
    SDL_UpdateWindowSurface(w);
  }
  windows_[hwnd] = Entry{w, ShowState::kNormal, SIZE_RESTORED, SizeLParam(width, height)};
  by_sdl_id_[SDL_GetWindowID(w)] = hwnd;
  input_.AddWindow(hwnd, w);
  return true;
}

void SdlDisplayBackend::DestroySurface(HWND hwnd) {
  Entry* e = Find(hwnd);
  if (!e) return;
  input_.RemoveWindow(hwnd);
  by_sdl_id_.erase(SDL_GetWindowID(e->window));
  SDL_DestroyWindow(e->window);
  windows_.erase(hwnd);
}

bool SdlDisplayBackend::SetTitle(HWND hwnd, std::string_view title) {
  Entry* e = Find(hwnd);
  if (!e) return false;
  SDL_SetWindowTitle(e->window, GbkToUtf8(title).c_str());
  return true;
}

bool SdlDisplayBackend::ResizeSurface(HWND hwnd, int width, int height) {
  Entry* e = Find(hwnd);
  if (!e || !SaneSize(width, height)) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(e->window, &w, &h);
  if (w == width && h == height) return true;
  SDL_SetWindowSize(e->window, width, height);
  // Drivers report the change (or not) later; the window hears of it now.
  Tell(hwnd, *e, width, height);
  return true;
}

bool SdlDisplayBackend::Present(HWND hwnd, const std::uint32_t* pixels, int width, int height,
                                const PixelRect* rects, size_t count) {
  Entry* e = Find(hwnd);
  if (!e || !pixels || width <= 0 || height <= 0) return false;
  SDL_Surface* s = SDL_GetWindowSurface(e->window);  // made anew after a resize
  if (!s) return false;
  std::vector<SDL_Rect> shown;
  shown.reserve(count);
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  const bool same = SameLayout(s->format->format);
  for (size_t i = 0; i < count; ++i) {
    PixelRect r = rects[i];
    if (!ClipPixelRect(r, width, height) || !ClipPixelRect(r, s->w, s->h)) continue;
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    const std::uint32_t* src = pixels + size_t(r.top) * width + r.left;
    std::uint8_t* dst = static_cast<std::uint8_t*>(s->pixels) + size_t(r.top) * s->pitch +
                        size_t(r.left) * s->format->BytesPerPixel;
    if (same) {
      for (int y = 0; y < rh; ++y)
        std::memcpy(dst + size_t(y) * s->pitch, src + size_t(y) * width, size_t(rw) * 4);
    } else {
      SDL_ConvertPixels(rw, rh, SDL_PIXELFORMAT_BGRA32, src, width * 4, s->format->format, dst, s->pitch);
    }
    shown.push_back(SDL_Rect{r.left, r.top, rw, rh});
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (!shown.empty()) SDL_UpdateWindowSurfaceRects(e->window, shown.data(), int(shown.size()));
  return true;
}

void SdlDisplayBackend::Tell(HWND hwnd, Entry& e, int width, int height) {
  WPARAM kind = SIZE_RESTORED;
  LPARAM size = SizeLParam(width, height);
  if (e.state == ShowState::kHidden) return;
  if (e.state == ShowState::kMinimized) {
    kind = SIZE_MINIMIZED;
    size = 0;
  } else if (e.state == ShowState::kMaximized) {
    kind = SIZE_MAXIMIZED;
  }
  if (kind == e.told_kind && size == e.told_size) return;
  e.told_kind = kind;
  e.told_size = size;
  PostMessage(hwnd, WM_SIZE, kind, size);
}

void SdlDisplayBackend::ChangeState(HWND hwnd, Entry& e, ShowState state) {
  if (e.state == state) return;
  e.state = state;
  int w = 0, h = 0;
  SDL_GetWindowSize(e.window, &w, &h);
  Tell(hwnd, e, w, h);
}

bool SdlDisplayBackend::SetShowState(HWND hwnd, ShowState state) {
  Entry* e = Find(hwnd);
  if (!e) return false;
  switch (state) {
    case ShowState::kHidden: SDL_HideWindow(e->window); break;
    case ShowState::kMinimized: SDL_MinimizeWindow(e->window); break;
    case ShowState::kMaximized:
      SDL_ShowWindow(e->window);
      SDL_MaximizeWindow(e->window);
      break;
    case ShowState::kNormal:
      SDL_ShowWindow(e->window);
      SDL_RestoreWindow(e->window);
      break;
  }
  // Some drivers (offscreen among them) never report these; the request is the state.
  ChangeState(hwnd, *e, state);
  return true;
}

std::optional<ShowState> SdlDisplayBackend::GetShowState(HWND hwnd) const {
  const Entry* e = Find(hwnd);
  if (!e) return std::nullopt;
  return e->state;
}

bool SdlDisplayBackend::ReadSurface(HWND hwnd, MemorySurface& out) const {
  const Entry* e = Find(hwnd);
  if (!e) return false;
  SDL_Surface* s = SDL_GetWindowSurface(e->window);
  if (!s) return false;
  out.width = s->w;
  out.height = s->h;
  out.pixels.assign(size_t(s->w) * size_t(s->h), 0);
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  bool ok = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_BGRA32,
                              out.pixels.data(), s->w * 4) == 0;
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return ok;
}

void SdlDisplayBackend::PumpEvents() {
  if (!open_) return;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (input_.Route(ev)) continue;
    if (ev.type != SDL_WINDOWEVENT) continue;
    auto id = by_sdl_id_.find(ev.window.windowID);
    if (id == by_sdl_id_.end()) continue;
    HWND hwnd = id->second;
    Entry* e = Find(hwnd);
    if (!e) continue;
    switch (ev.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED: Tell(hwnd, *e, ev.window.data1, ev.window.data2); break;
      case SDL_WINDOWEVENT_MINIMIZED: ChangeState(hwnd, *e, ShowState::kMinimized); break;
      case SDL_WINDOWEVENT_MAXIMIZED: ChangeState(hwnd, *e, ShowState::kMaximized); break;
      case SDL_WINDOWEVENT_RESTORED: ChangeState(hwnd, *e, ShowState::kNormal); break;
      case SDL_WINDOWEVENT_EXPOSED: SDL_UpdateWindowSurface(e->window); break;  // the surface still holds the picture
      case SDL_WINDOWEVENT_CLOSE: PostMessage(hwnd, WM_CLOSE, 0, 0); break;
      default: break;
    }
  }
}

}  // namespace plat
