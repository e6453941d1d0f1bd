#include "platform/system/page_engine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/messages/message_queue.h"
#include "platform/system/engine_web_view.h"
#include "platform/system/notice_web_view.h"
#include "platform/system/page_engine_state.h"
#include "platform/text/font.h"

#if defined(__SANITIZE_ADDRESS__)
// The leak checker's record of the thread-local blocks that libraries opened
// with dlopen get (through __tls_get_addr) is wrong on this glibc for the
// engine's libraries: its tracer reads a made-up range and crashes at exit.
// Without the record, a pointer held only there would be reported, not missed.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace plat {

namespace {

// How often the loop lets the engine run while views live: its load events,
// the web process's answers and its redraws wait at most this long.
constexpr uint32_t kPumpMs = 10;
// One pump does at most this many dispatches, so a busy page cannot hold the loop.
constexpr int kMaxDispatches = 200;

struct EngineState {
  bool tried = false;
  bool running = false;
  ThreadId thread = 0;
  const QpPageEngineApi* api = nullptr;
  std::uintptr_t timer = 0;
  std::vector<std::pair<void*, std::function<void()>>> views;
  bool said_unavailable = false;
};

EngineState& State() {
  static EngineState state;
  return state;
}

// GTK is driven by one thread at a time: a box's thread, or the engine's.
std::mutex& ToolkitLock() {
  static std::mutex lock;
  return lock;
}

// The module once opened for boxes (never closed, as for the engine).
const QpPageEngineApi* BoxModule() {
  static const QpPageEngineApi* api = page_engine::OpenModule(page_engine::ModulePath());
  return api;
}

void SayUnavailable(const char* why) {
  EngineState& s = State();
  if (s.said_unavailable) return;
  s.said_unavailable = true;
  std::fprintf(stderr, "plat: pages are shown as a notice only: %s\n", why);
}

bool NoScreenDriver() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// GTK opens only the backends GDK_BACKEND lists, when it is set; naming none
// it has keeps the engine out, and then it is not even loaded.
bool NoEngineBackend() {
  const char* list = std::getenv("GDK_BACKEND");
  if (!list) return false;
  const std::string_view all = list;
  size_t at = 0;
  while (at <= all.size()) {
    size_t end = all.find(',', at);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view name = all.substr(at, end - at);
    if (name == "*" || name == "x11" || name == "wayland" || name == "broadway") return false;
    at = end + 1;
  }
  return true;
}

void PumpTimer(HWND, UINT, std::uintptr_t, std::uint32_t) { PumpPageEngine(); }

void UpdateTimer() {
  EngineState& s = State();
  if (!s.views.empty() && !s.timer) {
    s.timer = SetTimer(0, 0, kPumpMs, PumpTimer);
  } else if (s.views.empty() && s.timer) {
    KillTimer(0, s.timer);
    s.timer = 0;
  }
}

}  // namespace

namespace page_engine {

// The module lies beside the executable; a program of the build tree that is
// not in its executables' folder (a test) takes the build's own.
std::string ModulePath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string exe(buf, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    std::string path = exe.substr(0, slash + 1) + QP_PAGE_ENGINE_FILE;
    if (access(path.c_str(), F_OK) == 0) return path;
  }
#ifdef QP_PAGE_ENGINE_BUILT
  return QP_PAGE_ENGINE_BUILT;
#else
  return QP_PAGE_ENGINE_FILE;
#endif
}

// Never closed: GTK cannot be unloaded once started.
const QpPageEngineApi* OpenModule(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    std::fprintf(stderr, "plat: the browser engine's module cannot be opened: %s\n", error ? error : path.c_str());
    return nullptr;
  }
  auto entry = reinterpret_cast<QpPageEngineEntry>(dlsym(module, QP_PAGE_ENGINE_ENTRY));
  const QpPageEngineApi* api = entry ? entry(QP_PAGE_ENGINE_VERSION) : nullptr;
  if (!api || api->version != QP_PAGE_ENGINE_VERSION || api->size < sizeof(QpPageEngineApi)) {
    std::fprintf(stderr, "plat: the browser engine's module %s holds no engine of this program's version\n", path.c_str());
    dlclose(module);
    return nullptr;
  }
  return api;
}

const QpPageEngineApi* Api() { return State().running ? State().api : nullptr; }

void AddView(void* key, std::function<void()> after_pump) {
  State().views.emplace_back(key, std::move(after_pump));
  UpdateTimer();
}

void RemoveView(void* key) {
  auto& views = State().views;
  for (auto it = views.begin(); it != views.end(); ++it) {
    if (it->first != key) continue;
    views.erase(it);
    break;
  }
  UpdateTimer();
}

}  // namespace page_engine

bool StartPageEngine(const std::string& display) {
  EngineState& s = State();
  if (s.tried) return s.running && s.thread == GetCurrentThreadId();
  s.tried = true;
  if (display.empty() && NoScreenDriver()) {
    SayUnavailable("there is no display (SDL's offscreen video driver)");
    return false;
  }
  if (display.empty() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    SayUnavailable("there is no display");
    return false;
  }
  if (NoEngineBackend()) {
    SayUnavailable("GDK_BACKEND names no backend the browser engine can open");
    return false;
  }
  // The engine's page process finds the display where GTK does.
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  const QpPageEngineApi* api = page_engine::OpenModule(page_engine::ModulePath());
  if (!api) {
    SayUnavailable("the browser engine is not installed");
    return false;
  }
  ShareFontconfig();
  const char* why = nullptr;
  std::lock_guard<std::mutex> hold(ToolkitLock());
  if (!api->start(display.c_str(), &why)) {
    SayUnavailable(why ? why : "the browser engine did not start");
    return false;
  }
  s.api = api;
  s.thread = GetCurrentThreadId();
  s.running = true;
  return true;
}

bool PageEngineRunning() { return State().running; }

std::unique_ptr<WebView> CreatePageView() {
  EngineState& s = State();
  if (!s.tried) StartPageEngine();
  if (s.running && s.thread == GetCurrentThreadId()) return std::make_unique<EngineWebView>();
  if (s.running) SayUnavailable("a page was asked for outside the engine's thread");
  return std::make_unique<NoticeWebView>();
}

void PumpPageEngine() {
  EngineState& s = State();
  if (!s.running || s.thread != GetCurrentThreadId()) return;
  s.api->pump(kMaxDispatches);
  // A view may go while its picture is taken.
  std::vector<std::function<void()>> after;
  after.reserve(s.views.size());
  for (auto& v : s.views) after.push_back(v.second);
  for (auto& f : after) f();
}

size_t PageEngineViewCount() { return State().views.size(); }

std::optional<int> ShowToolkitMessageBox(const std::string& title, const std::string& text, ToolkitBoxIcon icon,
                                         const std::vector<std::string>& buttons, unsigned long parent) {
  if (buttons.empty() || NoScreenDriver() || NoEngineBackend()) return std::nullopt;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) return std::nullopt;
  EngineState& s = State();
  // Once the engine runs, GTK is its thread's.
  if (s.running && s.thread != GetCurrentThreadId()) return std::nullopt;
  std::unique_lock<std::mutex> hold(ToolkitLock(), std::defer_lock);
  if (!s.running) hold.lock();
  const QpPageEngineApi* api = s.running ? s.api : BoxModule();
  if (!api || !api->message_box) return std::nullopt;
  if (!s.running) ShareFontconfig();
  std::vector<const char*> labels;
  for (const std::string& b : buttons) labels.push_back(b.c_str());
  const int kind = icon == ToolkitBoxIcon::kError     ? QP_BOX_ERROR
                   : icon == ToolkitBoxIcon::kWarning  ? QP_BOX_WARNING
                   : icon == ToolkitBoxIcon::kQuestion ? QP_BOX_QUESTION
                                                       : QP_BOX_INFO;
  const int answer = api->message_box(nullptr, title.c_str(), text.c_str(), kind, labels.data(), int(labels.size()), parent);
  if (answer == -2) return std::nullopt;
  return answer;
}

double TimeBareEngineLoad(const std::string& url, int width, int height, int timeout_ms,
                          const std::function<void()>& loaded) {
  EngineState& s = State();
  if (!s.running || s.thread != GetCurrentThreadId()) return -1;
  auto run = [](void* f) { (*static_cast<const std::function<void()>*>(f))(); };
  return s.api->time_bare_load(url.c_str(), width, height, timeout_ms, loaded ? +run : nullptr,
                               const_cast<std::function<void()>*>(&loaded));
}

}  // namespace plat
