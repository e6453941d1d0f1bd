/*
 * Hosts the engine in a window: creates it, loads the modules, drives ticks and routes messages.
 * Create enters the handle in a process-wide table and sends itself WM_SIZE, so the size is known
 * before StartEngine hands it to the painter and the scene. From then on TimerProc finds the
 * window by handle and runs OnTick, which either keeps the fast period or stretches it to the next
 * deadline. WindowProc is the other way in; it ends an idle period before it dispatches. OnDestroy
 * undoes all this while the handle is still there.
 */
#include "engine/core/modules/quill_moss_wnd.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "engine/core/paint/gdi_paint_module.h"
#include "engine/core/input/input_module.h"
#include "engine/core/audio/music_module.h"
#include "engine/core/modules/object_module.h"
#include "engine/core/paint/paint_module.h"
#include "engine/core/resources/resource_module.h"
#include "engine/core/paint/window_presenter.h"
#include "platform/display/display_service.h"
#include "platform/messages/message_queue.h"
#include "platform/display/screen_surface.h"
#include "platform/input/window_input.h"

namespace {

// One counter for the whole process: every engine's timer has its own id.
std::atomic<uint32_t> g_next_timer_id{CQuillMossWnd::kFirstTimerId};

// Leads from a window handle back to its object, which TimerProc needs because a static callback
// is given the handle alone. The mutex guards the map, not the windows it points to.
struct HostTable {
  std::mutex lock;
  std::map<plat::HWND, CQuillMossWnd*> windows;
};

// A function-local static is built on first use, and the language makes that first call
// thread-safe.
HostTable& Hosts() {
  static HostTable table;
  return table;
}

// An unknown handle gives nullptr, so TimerProc ignores a timer call for a window that is not in
// the table.
CQuillMossWnd* FromHandle(plat::HWND hwnd) {
  HostTable& t = Hosts();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

// The cast through int16_t keeps the sign: 0xFFF6 becomes -10, as for a pointer left of the window
// while the mouse is captured.
int32_t LowWord(plat::LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
int32_t HighWord(plat::LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
// Sizes are read unsigned: 0x9C40 is 40000 here, where LowWord would give -25536. A WM_SIZE value
// of 0x02580320 unpacks to width 800 and height 600.
uint32_t ULowWord(plat::LPARAM l) { return static_cast<uint32_t>(l) & 0xFFFF; }
uint32_t UHighWord(plat::LPARAM l) { return (static_cast<uint32_t>(l) >> 16) & 0xFFFF; }

}  // namespace

CQuillMossWnd::CQuillMossWnd() = default;

CQuillMossWnd::~CQuillMossWnd() {
  // Our WM_DESTROY handler must still run: the base destructor no longer can.
  Destroy();
  HostTable& t = Hosts();
  std::lock_guard<std::mutex> hold(t.lock);
  // Goes through the entries by value, so it does not depend on what handle() answers after
  // Destroy.
  for (auto it = t.windows.begin(); it != t.windows.end();) {
    it = it->second == this ? t.windows.erase(it) : std::next(it);
  }
}

// Fails when the window already has a handle, or when the message window or its screen surface
// can't be made. The extended style and the parent are ignored, and the title is used only when
// there is a surface.
bool CQuillMossWnd::Create(std::string_view title, uint32_t style, uint32_t /*ex_style*/, const plat::RECT& rect,
                           plat::HWND /*parent*/) {
  if (handle() != 0 || !CreateMessageOnly()) return false;
  {
    HostTable& t = Hosts();
    std::lock_guard<std::mutex> hold(t.lock);
    t.windows[handle()] = this;
  }
  int32_t width = rect.right - rect.left;
  int32_t height = rect.bottom - rect.top;
  // An inverted rectangle counts as empty; no surface is made for it, yet Create can still
  // succeed.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (plat::GetDisplayService() && width > 0 && height > 0) {
    // Without a caption of the system's the program draws its own title bar and frame.
    plat::SurfaceOptions options;
    options.own_frame = (style & kCaptionStyle) == 0;
    options.maximized = (style & kMaximizeStyle) != 0;
    options.placed = true;
    options.x = rect.left;
    options.y = rect.top;
    if (!plat::CreateScreenSurface(handle(), width, height, options)) {
      Destroy();
      return false;
    }
    on_screen_ = true;
    plat::SetScreenTitle(handle(), title);
  }
  // A maximised window is as large as the display made it.
  const bool maximized = on_screen_ && (style & kMaximizeStyle);
  if (!maximized) plat::SetWindowScreenRect(handle(), rect);
  if (plat::RECT shown{}; maximized && plat::GetWindowRect(handle(), &shown)) {
    width = shown.right - shown.left;
    height = shown.bottom - shown.top;
  }
  // As the system does on creation, the window hears its client size.
  plat::SendMessage(handle(), plat::WM_SIZE, 0,
                    static_cast<plat::LPARAM>((uint32_t(height) & 0xFFFF) << 16 | (uint32_t(width) & 0xFFFF)));
  return true;
}

// Call it before StartEngine, which moves the factory into the scene; one set later stays here
// unused.
void CQuillMossWnd::SetObjectFactory(std::unique_ptr<SceneObjectFactory> factory) { factory_ = std::move(factory); }

// Also needed before StartEngine, where the presenter is moved into the paint module's
// constructor.
void CQuillMossWnd::SetPresenter(std::unique_ptr<WindowPresenter> presenter) { presenter_ = std::move(presenter); }

int32_t CQuillMossWnd::LoadEngineModule(EngineModule* module, int enable, int guarded) {
  return core_.LoadModule(module, enable, guarded);
}

// Needs a window made by Create, because the handle, width_ and height_ are read here. The modules
// are loaded first, then the scene is filled, and the timer starts last, so no tick meets a
// half-built engine.
void CQuillMossWnd::StartEngine(SceneObject* root, ResourceModule* resources) {
  EngineModule* resource_module = resources ? static_cast<EngineModule*>(resources) : new ResourceModule;
  auto* objects = new ObjectModule;
  auto* paint = new GdiPaintModule(std::move(presenter_));
  auto* music = new MusicModule;
  auto* input = new InputModule;

  core_.Start(handle());
  // The load order is the tick order.
  LoadEngineModule(resource_module, 1, 1);
  LoadEngineModule(objects, 1, 0);
  LoadEngineModule(paint, 1, 1);
  LoadEngineModule(music, 1, 0);
  LoadEngineModule(input, 1, 1);

  // Looked up again by id instead of using the pointers above: LoadEngineModule is virtual, and
  // the core's answer decides which steps follow.
  auto* painter = dynamic_cast<PaintModule*>(core_.FindModule(kPaintModuleId));
  auto* scene = dynamic_cast<ObjectModule*>(core_.FindModule(kObjectModuleId));
  if (scene) {
    if (factory_) scene->SetObjectFactory(std::move(factory_));
    // The probe captures the handle by value and not the window object. A window with no known
    // show state counts as not minimised.
    plat::HWND hwnd = handle();
    scene->SetMinimisedProbe(
        [hwnd] { return plat::GetScreenShowState(hwnd).value_or(plat::ShowState::kNormal) == plat::ShowState::kMinimized; });
  }
  if (painter && scene) {
    painter->SetScreenSize(width_, height_);
    scene->SetViewCentre(width_ / 2, height_ / 2);
    scene->SetViewSize(width_, height_);
    root_ = root;
    if (root) {
      // The root is registered before its layout, so OnLayout runs on an attached object with the
      // view size already set.
      scene->AddObject(root, nullptr);
      root->OnLayout();
    }
    scene->RedrawAll();
  }

  // fetch_add answers the old value, so the first engine gets kFirstTimerId itself.
  timer_id_ = g_next_timer_id.fetch_add(1);
  owner_thread_ = plat::GetCurrentThreadId();
  tick_period_ = kTickMs;
  plat::SetTimer(handle(), timer_id_, kTickMs, &CQuillMossWnd::TimerProc);
  plat::HWND hwnd = handle();
  // On another thread the waker only posts WM_NULL; WindowProc then calls WakeTick on the window's
  // own thread. The handle is captured so that this path need not read it from the object.
  core_.SetWaker([this, hwnd] {
    // Timers belong to the window's thread: another thread asks it to wake.
    if (plat::GetCurrentThreadId() == owner_thread_) {
      WakeTick();
    } else {
      plat::PostMessage(hwnd, plat::WM_NULL, 0, 0);
    }
  });
}

void CQuillMossWnd::WakeTick() {
  core_.SetIdle(false);
  // There is nothing to set without a timer, before the start or after OnDestroy, nor when the
  // period is already the fast one.
  if (!timer_id_ || tick_period_ == kTickMs) return;
  tick_period_ = kTickMs;
  plat::SetTimer(handle(), timer_id_, kTickMs, &CQuillMossWnd::TimerProc);
}

void CQuillMossWnd::TimerProc(plat::HWND hwnd, plat::UINT /*message*/, uintptr_t /*id*/, uint32_t /*time*/) {
  if (CQuillMossWnd* w = FromHandle(hwnd)) w->OnTick();
}

// RunModules holds the core lock for the whole tick.
void CQuillMossWnd::OnTick() {
  core_.RunModules();
  // The modules may have destroyed the window during the tick; OnDestroy then left the id at 0,
  // and the timer must not be set again.
  if (!timer_id_) return;
  // The deadline is read and the idle mark set under one hold of the lock, so a change made under
  // the same lock can't fall between the two.
  core_.Lock();
  uint32_t wait = core_.IdleFor();
  // With a 5 ms tick, a wait of 9 stays fast, 120 sets the timer to 120, and UINT32_MAX, nothing
  // due, is cut to 250.
  if (wait < 2 * kTickMs) {
    core_.Unlock();
    WakeTick();
    return;
  }
  wait = std::min(wait, kIdleTickMs);
  core_.SetIdle(true);
  core_.Unlock();
  tick_period_ = wait;
  plat::SetTimer(handle(), timer_id_, wait, &CQuillMossWnd::TimerProc);
}

// Before the modules are loaded both lookups come back empty and nothing happens; StartEngine
// applies the stored size later. The view is set before the layout, which works from it.
void CQuillMossWnd::OnResize() {
  if (auto* painter = dynamic_cast<PaintModule*>(core_.FindModule(kPaintModuleId)))
    painter->SetScreenSize(width_, height_);
  if (auto* scene = dynamic_cast<ObjectModule*>(core_.FindModule(kObjectModuleId))) {
    scene->SetViewCentre(width_ / 2, height_ / 2);
    scene->SetViewSize(width_, height_);
    if (root_) root_->OnLayout();
    scene->RedrawAll();
  }
}

InputModule* CQuillMossWnd::Input() const { return dynamic_cast<InputModule*>(core_.FindModule(kInputModuleId)); }

void CQuillMossWnd::OnPaint() { core_.SendModuleMessage(kPaintModuleId, module_msg::kPresent, 0, 0); }

void CQuillMossWnd::OnSize(plat::WPARAM /*kind*/, int32_t width, int32_t height) {
  // Minimising reports 0 x 0: the engine keeps its buffers.
  if (width == 0 || height == 0) return;
  if (width == width_ && height == height_) return;
  // Stored first, because OnResize reads the members and takes no arguments.
  width_ = width;
  height_ = height;
  OnResize();
}

// The modules go first, while the window and its surface still exist. Clearing root_ stops later
// messages from following it, and the waker is dropped because it captures this object.
void CQuillMossWnd::OnDestroy() {
  core_.UnloadAllModules();
  root_ = nullptr;
  core_.SetWaker(nullptr);
  if (timer_id_) plat::KillTimer(handle(), timer_id_);
  timer_id_ = 0;
  if (on_screen_) plat::DestroyScreenSurface(handle());
  on_screen_ = false;
  plat::ForgetWindowScreenRect(handle());
  // The capture may belong to another window by now, which must keep it.
  if (plat::GetCapture() == handle()) plat::ReleaseCapture();
}

plat::LRESULT CQuillMossWnd::OnCopyData(plat::WPARAM /*from*/, plat::LPARAM data) {
  // Only the hall link delivers this, after checking the sender.
  if (root_) root_->ExtraHook(static_cast<uintptr_t>(data));
  return 0;
}

void CQuillMossWnd::OnKillFocus() {
  if (InputModule* in = Input()) in->OnKillFocus();
}

// Every message counts as activity and ends an idle period, WM_NULL included, which is why that
// one returns only after the wake-up.
plat::LRESULT CQuillMossWnd::WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  using namespace plat;
  const int32_t x = LowWord(lParam), y = HighWord(lParam);
  // Whatever reaches the window may change the scene; a message from
  // another thread's wake-up has nothing else to do.
  core_.NoteActivity();
  if (core_.IsIdle()) WakeTick();
  if (message == WM_NULL) return 0;
  // Looked up only for the messages that use it. It stays null while no input module is loaded, so
  // each case tests it.
  InputModule* in = nullptr;
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SETCURSOR:
      in = Input();
      break;
    default:
      break;
  }
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SIZE:
      OnSize(wParam, static_cast<int32_t>(ULowWord(lParam)), static_cast<int32_t>(UHighWord(lParam)));
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_ERASEBKGND:
      // Nonzero tells the system the background is taken care of, so it is not cleared before the
      // engine's frame is shown.
      return 1;
    case WM_WINDOWPOSCHANGING:
      return 0;
    case WM_SETCURSOR:
      if (in) in->ApplyCursor();
      return 0;
    case WM_KEYDOWN:
      if (in) in->OnKeyDown(static_cast<uint32_t>(wParam), ULowWord(lParam), UHighWord(lParam));
      return 0;
    case WM_KEYUP:
      if (in) in->OnKeyUp(static_cast<uint32_t>(wParam), ULowWord(lParam), UHighWord(lParam));
      return 0;
    case WM_CHAR:
      if (in) in->OnChar(static_cast<uint32_t>(wParam));
      return 0;
    case WM_MOUSEMOVE:
      if (in) in->OnMouseMove(x, y);
      return 0;
    case WM_LBUTTONDOWN:
      plat::SetFocus(handle());
      // With the capture held, the button-up arrives even if the pointer has left the window.
      plat::SetCapture(handle());
      if (in) in->OnLButtonDown(x, y);
      return 0;
    case WM_LBUTTONUP:
      // Released before the engine hears of it, so a capture taken by the handler is not undone
      // here.
      plat::ReleaseCapture();
      if (in) in->OnLButtonUp(x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (in) in->OnLButtonDblClk(x, y);
      return 0;
    case WM_RBUTTONDOWN:
      plat::SetCapture(handle());
      if (in) in->OnRButtonDown(x, y);
      return 0;
    case WM_RBUTTONUP:
      plat::ReleaseCapture();
      if (in) in->OnRButtonUp(x, y);
      return 0;
    case WM_MBUTTONDOWN:
      if (in) in->OnMButtonDown(x, y);
      return 0;
    case WM_MBUTTONUP:
      if (in) in->OnMButtonUp(x, y);
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel step is the signed high word of wParam: 0xFF880000 gives -120.
      if (in) in->OnMouseWheel(x, y, static_cast<int16_t>((wParam >> 16) & 0xFFFF));
      return 0;
    case WM_COPYDATA:
      return OnCopyData(wParam, lParam);
    case WM_KILLFOCUS:
      OnKillFocus();
      return 0;
    default:
      return Window::WindowProc(message, wParam, lParam);
  }
}
