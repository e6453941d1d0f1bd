#include "platform/display/sdl_display_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/display/sdl_connection_fd.h"
#include "platform/display/x_display_loss.h"
#include "platform/messages/message_queue.h"
#include "platform/text/text_codec.h"
#include "platform/messages/window.h"

namespace plat {

namespace {
constexpr int kMaxSide = 16384;
// Where the connection cannot be waited on, and for a while after an event:
// some replies come on other channels (an input method's) or are settled by
// SDL a moment later (focus changes).
constexpr std::uint32_t kPumpMs = 10;
constexpr std::uint32_t kSettleMs = 500;
// Otherwise a slow pump keeps SDL's own duties going (the screen saver held off).
constexpr std::uint32_t kSlowPumpMs = 5000;

bool SaneSize(int width, int height) { return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide; }

// How near the edge of a window with its own frame a press resizes it.
constexpr int kResizeEdge = 5;

SDL_HitTestResult HitOwnFrame(SDL_Window* window, const SDL_Point* at, void*) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) return SDL_HITTEST_NORMAL;
  return static_cast<SDL_HitTestResult>(OwnFrameHit(at->x, at->y, w, h));
}

// The usable part of the display that holds most of the rectangle.
PixelRect UsableAreaFor(const SDL_Rect& r) {
  PixelRect best{0, 0, 0, 0};
  long best_overlap = -1;
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect a{};
    if (SDL_GetDisplayUsableBounds(i, &a) != 0 && SDL_GetDisplayBounds(i, &a) != 0) continue;
    const long ow = std::max(0, std::min(r.x + r.w, a.x + a.w) - std::max(r.x, a.x));
    const long oh = std::max(0, std::min(r.y + r.h, a.y + a.h) - std::max(r.y, a.y));
    if (ow * oh > best_overlap) {
      best_overlap = ow * oh;
      best = PixelRect{a.x, a.y, a.x + a.w, a.y + a.h};
    }
  }
  return best;
}

// Drivers without a window manager: what is asked of a window is what it gets.
bool NoWindowManager() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

PixelRect FirstUsableArea() {
  SDL_Rect a{};
  if (SDL_GetDisplayUsableBounds(0, &a) != 0 && SDL_GetDisplayBounds(0, &a) != 0) return {};
  return PixelRect{a.x, a.y, a.x + a.w, a.y + a.h};
}

// Asks the window manager to take back a full-screen state the program never
// asked for: some managers give it to an undecorated window as large as the
// screen, and then keep it at that size.
void LeaveFullScreenState(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* display = info.info.x11.display;
  const ::Window id = info.info.x11.window;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 0;  // remove
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  XFlush(display);
}

// Window surfaces whose words are laid out as B, G, R and A (or unused) bytes.
bool SameLayout(std::uint32_t format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}
}  // namespace

int OwnFrameHit(int x, int y, int width, int height) {
  const bool left = x < kResizeEdge, right = x >= width - kResizeEdge;
  const bool top = y < kResizeEdge, bottom = y >= height - kResizeEdge;
  if (top && left) return SDL_HITTEST_RESIZE_TOPLEFT;
  if (top && right) return SDL_HITTEST_RESIZE_TOPRIGHT;
  if (bottom && left) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
  if (bottom && right) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
  if (top) return SDL_HITTEST_RESIZE_TOP;
  if (bottom) return SDL_HITTEST_RESIZE_BOTTOM;
  if (left) return SDL_HITTEST_RESIZE_LEFT;
  if (right) return SDL_HITTEST_RESIZE_RIGHT;
  return SDL_HITTEST_NORMAL;
}

SdlDisplayBackend::SdlDisplayBackend() = default;

SdlDisplayBackend::~SdlDisplayBackend() { Close(); }

bool SdlDisplayBackend::Open() {
  if (open_) return true;
  // Ctrl+C and TERM must still end the program, not become an SDL event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // We hand over finished software pictures: the driver's own framebuffer,
  // not one drawn through a GL renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Read when the video driver starts; the program may run under another file name.
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "plat: SDL video could not start: %s\n", SDL_GetError());
    return false;
  }
  open_ = true;
  input_.Install();
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  // Offscreen and dummy windows get events only from our own calls, taken
  // before the thread sleeps; X brings them on its connection, waited on once
  // the first window gives it; any other driver is polled.
  wake_ = name == "offscreen" || name == "dummy" ? Wake::kOwnCalls : name == "x11" ? Wake::kConnection : Wake::kPoll;
  if (name == "x11") WatchForDisplayLoss();
  MessageQueue::Current().SetBeforeSleep([this] { PumpEvents(); });
  if (wake_ == Wake::kPoll) SetPumpPeriod(kPumpMs);
  return true;
}

void SdlDisplayBackend::SetPumpPeriod(std::uint32_t ms) {
  if (pump_timer_ && pump_period_ == ms) return;
  if (pump_timer_) KillTimer(0, pump_timer_);
  pump_period_ = ms;
  pump_timer_ = SetTimer(0, 0, ms, [this](HWND, UINT, std::uintptr_t, std::uint32_t) {
    PumpEvents();
    if (wake_ == Wake::kConnection && pump_period_ == kPumpMs && MessageTick() - last_event_tick_ >= kSettleMs)
      SetPumpPeriod(kSlowPumpMs);
  });
}

void SdlDisplayBackend::WaitOnConnection(SDL_Window* window) {
  if (wake_ != Wake::kConnection || connection_fd_ >= 0) return;
  const int fd = SdlConnectionFd(window);
  if (fd < 0 || !MessageQueue::Current().AddWaitFd(fd, POLLIN, [this](short) { PumpEvents(); })) {
    wake_ = Wake::kPoll;
    SetPumpPeriod(kPumpMs);
    return;
  }
  connection_fd_ = fd;
  waits_on_connection_ = true;
  SetPumpPeriod(kSlowPumpMs);
}

void SdlDisplayBackend::Close() {
  if (!open_) return;
  if (pump_timer_) KillTimer(0, pump_timer_);
  pump_timer_ = 0;
  MessageQueue::Current().SetBeforeSleep(nullptr);
  if (connection_fd_ >= 0) MessageQueue::Current().RemoveWaitFd(connection_fd_);
  connection_fd_ = -1;
  waits_on_connection_ = false;
  input_.Uninstall();
  // After a lost connection SDL's windows and connections are left as they
  // are: taking them down asks the server, and the process is ending.
  const bool lost = Lost();
  if (!lost)
    for (auto& [hwnd, e] : windows_) SDL_DestroyWindow(e.window);
  windows_.clear();
  TakeSnapshot();
  by_sdl_id_.clear();
  if (!lost) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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

SdlDisplayBackend::Entry* SdlDisplayBackend::FindBySdlWindow(SDL_Window* window) {
  if (!window) return nullptr;
  auto id = by_sdl_id_.find(SDL_GetWindowID(window));
  return id == by_sdl_id_.end() ? nullptr : Find(id->second);
}

bool SdlDisplayBackend::CreateSurface(HWND hwnd, int width, int height, const SurfaceOptions& options) {
  if (!open_ || hwnd == 0 || !SaneSize(width, height)) return false;
  if (Find(hwnd)) {  // asked again: the new size holds
    return ResizeSurface(hwnd, width, height) && SetShowState(hwnd, ShowState::kNormal);
  }
  Entry* owner = options.owner ? Find(options.owner) : nullptr;
  // A window with its own frame is shown once its size limits are set: set
  // later, SDL asks for the size again, which a manager may take for a
  // full-screen request when the window is maximised.
  uint32_t flags = options.own_frame ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (options.own_frame) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE;
  // Asked before the window is mapped, so that the manager maximises it to its
  // work area from the start and remembers the size to restore. (A window
  // without decoration made the size of the screen is taken for a full-screen
  // one by some managers, and never given back.)
  if (options.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  // The program's boxes draw their own frames and belong to the main window.
  if (options.box) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (options.placed) {
    x = options.x;
    y = options.y;
    KeepTopStripVisible(&x, &y, width, UsableAreaFor(SDL_Rect{x, y, width, height}));
  } else if (owner) {
    int ox = 0, oy = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(owner->window, &ox, &oy);
    SDL_GetWindowSize(owner->window, &ow, &oh);
    x = ox + (ow - width) / 2;
    y = oy + (oh - height) / 2;
    KeepTopStripVisible(&x, &y, width, UsableAreaFor(SDL_Rect{x, y, width, height}));
  }
  if (options.maximized && NoWindowManager()) {
    const PixelRect area = FirstUsableArea();
    if (SaneSize(area.right - area.left, area.bottom - area.top)) {
      x = area.left;
      y = area.top;
      width = area.right - area.left;
      height = area.bottom - area.top;
    }
  }
  // A box is no window of its own to the desktop: a dialog of the window it
  // belongs to, or (the wait tip while the program starts) a splash.
  if (options.box)
    SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, owner ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_SPLASH");
  SDL_Window* w = SDL_CreateWindow("", x, y, width, height, flags);
  if (options.box) SDL_ResetHint(SDL_HINT_X11_WINDOW_TYPE);
  if (!w) {
    std::fprintf(stderr, "plat: no window of %d x %d: %s\n", width, height, SDL_GetError());
    return false;
  }
  if (options.own_frame) {
    SDL_SetWindowMinimumSize(w, std::min(width, kOwnFrameMinWidth), std::min(height, kOwnFrameMinHeight));
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool on_screen = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    if (SDL_SetWindowHitTest(w, HitOwnFrame, nullptr) != 0 && on_screen)
      std::fprintf(stderr, "plat: the window's edges cannot resize it here: %s\n", SDL_GetError());
    SDL_ShowWindow(w);
  }
  // Above the owner and out of the task bar (a transient window on X11).
  if (owner) SDL_SetWindowModalFor(w, owner->window);
  // A fresh surface is black until the first picture arrives.
  if (SDL_Surface* s = SDL_GetWindowSurface(w)) {
    SDL_FillRect(s, nullptr, 0);
    SDL_UpdateWindowSurface(w);
  }
  const ShowState state = options.maximized ? ShowState::kMaximized : ShowState::kNormal;
  windows_[hwnd] = Entry{w, state, options.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, SizeLParam(width, height),
                         options.own_frame, options.box};
  if (options.box) GiveProgramIcon(w);
  by_sdl_id_[SDL_GetWindowID(w)] = hwnd;
  input_.AddWindow(hwnd, w);
  WaitOnConnection(w);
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
  const bool restored = std::exchange(e->restored, false);
  if (w == width && h == height && !restored) return true;
  SDL_SetWindowSize(e->window, width, height);
  // Drivers report the change (or not) later; the window hears of it now.
  Tell(hwnd, *e, width, height);
  return true;
}

bool SdlDisplayBackend::MoveSurface(HWND hwnd, int x, int y) {
  Entry* e = Find(hwnd);
  if (!e) return false;
  int w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowSize(e->window, &w, &h);
  if (SDL_GetWindowBordersSize(e->window, &top, &left, &bottom, &right) != 0) top = left = 0;
  KeepTopStripVisible(&x, &y, w, UsableAreaFor(SDL_Rect{x, y, w, h}));
  // SDL places the client area; (x, y) is the outer corner.
  SDL_SetWindowPosition(e->window, x + left, y + top);
  return true;
}

bool SdlDisplayBackend::SetOwner(HWND hwnd, HWND owner) {
  Entry* e = Find(hwnd);
  Entry* o = owner ? Find(owner) : nullptr;
  if (!e || (owner && !o)) return false;
  // SDL cannot undo it; a box whose owner went is taken down with it anyway.
  return !o || SDL_SetWindowModalFor(e->window, o->window) == 0;
}

bool SdlDisplayBackend::SetIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height) {
  Entry* e = Find(hwnd);
  if (!e || !pixels || !SaneSize(width, height)) return false;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                         width * 4, SDL_PIXELFORMAT_BGRA32);
  if (!icon) return false;
  SDL_SetWindowIcon(e->window, icon);  // SDL copies the pixels
  SDL_FreeSurface(icon);
  // The program's boxes show the icon of its main window, not a generic one.
  if (!e->box) {
    program_icon_.assign(pixels, pixels + size_t(width) * size_t(height));
    program_icon_width_ = width;
    program_icon_height_ = height;
    for (auto& [other, entry] : windows_)
      if (entry.box) GiveProgramIcon(entry.window);
  }
  return true;
}

void SdlDisplayBackend::GiveProgramIcon(SDL_Window* window) {
  if (program_icon_.empty()) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(program_icon_.data(), program_icon_width_,
                                                         program_icon_height_, 32, program_icon_width_ * 4,
                                                         SDL_PIXELFORMAT_BGRA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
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
      if (NoWindowManager()) {
        const PixelRect area = UsableArea(hwnd).value_or(PixelRect{});
        if (SaneSize(area.right - area.left, area.bottom - area.top)) {
          SDL_SetWindowPosition(e->window, area.left, area.top);
          SDL_SetWindowSize(e->window, area.right - area.left, area.bottom - area.top);
        }
      }
      break;
    case ShowState::kNormal:
      SDL_ShowWindow(e->window);
      if (e->own_frame && e->state == ShowState::kMaximized) LeaveFullScreenState(e->window);
      if (e->state == ShowState::kMaximized) e->restored = true;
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

std::optional<unsigned long> SdlDisplayBackend::X11Window(HWND hwnd) const {
  const Entry* e = Find(hwnd);
  if (!e) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(e->window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return static_cast<unsigned long>(info.info.x11.window);
}

std::optional<PixelRect> SdlDisplayBackend::UsableArea(HWND hwnd) const {
  if (!open_) return std::nullopt;
  const Entry* e = hwnd ? Find(hwnd) : nullptr;
  PixelRect area;
  if (e) {
    SDL_Rect r{};
    SDL_GetWindowPosition(e->window, &r.x, &r.y);
    SDL_GetWindowSize(e->window, &r.w, &r.h);
    area = UsableAreaFor(r);
  } else {
    area = FirstUsableArea();
  }
  if (!SaneSize(area.right - area.left, area.bottom - area.top)) return std::nullopt;
  return area;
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

bool SdlDisplayBackend::Lost() const { return DisplayLost(); }

void SdlDisplayBackend::PumpEvents() {
  if (!open_) return;
  if (Lost()) {
    // A dead connection reads as ready for good: waiting on it would spin.
    if (connection_fd_ >= 0) MessageQueue::Current().RemoveWaitFd(connection_fd_);
    connection_fd_ = -1;
    waits_on_connection_ = false;
    if (pump_timer_) KillTimer(0, pump_timer_);
    pump_timer_ = 0;
    return;
  }
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (wake_ == Wake::kConnection) {
      last_event_tick_ = MessageTick();
      SetPumpPeriod(kPumpMs);
    }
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
      // A window's owner that polls the pointer against its edge may sleep
      // while it rests: crossing the edge wakes it.
      case SDL_WINDOWEVENT_ENTER:
      case SDL_WINDOWEVENT_LEAVE: PostMessage(hwnd, WM_NULL, 0, 0); break;
      default: break;
    }
  }
  TakeSnapshot();
}

void SdlDisplayBackend::TakeSnapshot() {
  input_.TakeSnapshot();
  std::map<HWND, ShowState> now;
  for (const auto& [hwnd, e] : windows_) now[hwnd] = e.state;
  std::lock_guard<std::mutex> hold(states_lock_);
  states_ = std::move(now);
}

bool SdlDisplayBackend::PeekShowState(HWND hwnd, std::optional<ShowState>* out) const {
  std::lock_guard<std::mutex> hold(states_lock_);
  auto it = states_.find(hwnd);
  *out = it == states_.end() ? std::nullopt : std::optional<ShowState>(it->second);
  return true;
}

}  // namespace plat
