#include "platform/system/page_engine.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/messages/application.h"
#include "platform/messages/message_queue.h"
#include "platform/system/engine_web_view.h"
#include "platform/system/notice_web_view.h"
#include "platform/system/page_engine_files.h"
#include "platform/system/page_engine_state.h"
#include "platform/system/remote_page_engine.h"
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

// One pump does at most this many dispatches, so a busy page cannot hold the loop.
constexpr int kMaxDispatches = 200;
// Descriptors of the engine's main loop the thread's wait watches at most.
constexpr int kMaxLoopFds = 64;

struct EngineState {
  bool tried = false;
  bool running = false;
  ThreadId thread = 0;
  const QpPageEngineApi* api = nullptr;
  // The process the engine runs in. Never ended by the program's own exit
  // handlers, which may run before views that still call it are gone: the
  // host ends when the process does (its socket closes).
  page_host::RemoteEngine* host = nullptr;
  std::vector<std::pair<void*, std::function<void()>>> views;
  // Views made while the engine is deferred, to attach when it starts.
  std::vector<std::pair<void*, std::function<void()>>> waiting;
  bool deferred = false;
  bool start_posted = false;
  bool said_unavailable = false;
};

// Never destroyed: a view held by a static made before the engine started is
// destroyed by an exit handler after this one's would have run.
EngineState& State() {
  static EngineState& state = *new EngineState;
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

// The views' pictures, after the engine ran. A view may go while its picture is taken.
void AfterPump() {
  EngineState& s = State();
  if (s.views.empty()) return;
  std::vector<std::function<void()>> after;
  after.reserve(s.views.size());
  for (auto& v : s.views) after.push_back(v.second);
  for (auto& f : after) f();
}

// The engine's main loop runs in the UI thread's own wait: the thread sleeps
// until one of GTK's descriptors or its next time-out needs it, and not
// otherwise.
std::shared_ptr<LoopSource> EngineLoop(const QpPageEngineApi* api) {
  auto source = std::make_shared<LoopSource>();
  source->prepare = [api](std::vector<pollfd>& fds) {
    QpPollFd engine[kMaxLoopFds];
    int timeout = -1;
    const int n = api->loop_prepare(engine, kMaxLoopFds, &timeout);
    for (int i = 0; i < n; ++i) fds.push_back(pollfd{engine[i].fd, engine[i].events, 0});
    return timeout;
  };
  source->dispatch = [api](const pollfd* fds, size_t count) {
    QpPollFd engine[kMaxLoopFds];
    const size_t n = count < size_t(kMaxLoopFds) ? count : size_t(kMaxLoopFds);
    for (size_t i = 0; i < n; ++i) engine[i] = QpPollFd{fds[i].fd, fds[i].events, fds[i].revents};
    const bool ran = api->loop_dispatch(engine, static_cast<int>(n)) != 0;
    if (ran) AfterPump();
    return ran;
  };
  return source;
}

}  // namespace

namespace page_engine {

const QpPageEngineApi* Api() { return State().running ? State().api : nullptr; }

void AddView(void* key, std::function<void()> after_pump) {
  State().views.emplace_back(key, std::move(after_pump));
}

void AddWaitingView(void* key, std::function<void()> attach) {
  State().waiting.emplace_back(key, std::move(attach));
}

void RemoveWaitingView(void* key) {
  auto& waiting = State().waiting;
  for (auto it = waiting.begin(); it != waiting.end(); ++it)
    if (it->first == key) {
      waiting.erase(it);
      return;
    }
}

void RemoveView(void* key) {
  auto& views = State().views;
  for (auto it = views.begin(); it != views.end(); ++it) {
    if (it->first != key) continue;
    views.erase(it);
    break;
  }
}

}  // namespace page_engine

namespace {

// What can be told without loading the engine: null when it may start.
const char* WhyEngineCannotStart(const std::string& display) {
  if (display.empty() && NoScreenDriver()) return "there is no display (SDL's offscreen video driver)";
  if (display.empty() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return "there is no display";
  if (NoEngineBackend()) return "GDK_BACKEND names no backend the browser engine can open";
  return nullptr;
}

}  // namespace

bool StartPageEngine(const std::string& display) {
  EngineState& s = State();
  if (s.tried) return s.running && s.thread == GetCurrentThreadId();
  s.tried = true;
  if (const char* why = WhyEngineCannotStart(display)) {
    SayUnavailable(why);
    return false;
  }
  // The engine's page process finds the display where GTK does.
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  // The engine runs in a host process of its own: GTK, WebKit and what they
  // load stay out of the program.
  s.host = page_host::RemoteEngine::Spawn(page_engine::HostPath(), page_engine::ModulePath()).release();
  if (!s.host) {
    SayUnavailable("the browser engine's host cannot be started");
    return false;
  }
  page_host::BindRemoteApi(s.host);
  const QpPageEngineApi* api = page_host::RemoteApi();
  const char* why = nullptr;
  if (!api->start(display.c_str(), &why)) {
    SayUnavailable(why ? why : "the browser engine did not start");
    // No view is on it yet: the host goes.
    page_host::BindRemoteApi(nullptr);
    delete s.host;
    s.host = nullptr;
    return false;
  }
  s.host->OnGone([] {
    EngineState& state = State();
    state.running = false;
    // Views made from now on are notices.
    state.said_unavailable = true;
  });
  s.api = api;
  s.thread = GetCurrentThreadId();
  s.running = true;
  MessageQueue::Current().SetLoopSource(EngineLoop(api));
  return true;
}

bool PageEngineRunning() { return State().running; }

bool PageEngineTried() { return State().tried; }

int PageEngineProcess() { return State().host && State().host->Alive() ? State().host->Pid() : 0; }

std::unique_ptr<WebView> CreatePageView() {
  EngineState& s = State();
  if (!s.tried && s.deferred && s.thread == GetCurrentThreadId()) {
    if (!WhyEngineCannotStart({})) return std::make_unique<EngineWebView>(EngineWebView::kWaitForEngine);
    StartPageEngine();
  }
  if (!s.tried) StartPageEngine();
  if (s.running && s.thread == GetCurrentThreadId()) return std::make_unique<EngineWebView>();
  if (s.running) SayUnavailable("a page was asked for outside the engine's thread");
  return std::make_unique<NoticeWebView>();
}

void PumpPageEngine() {
  EngineState& s = State();
  if (!s.running || s.thread != GetCurrentThreadId()) return;
  s.api->pump(kMaxDispatches);
  AfterPump();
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

void DeferPageEngine() {
  EngineState& s = State();
  if (s.tried) return;
  s.deferred = true;
  s.thread = GetCurrentThreadId();
}

void StartDeferredPageEngine() {
  EngineState& s = State();
  if (!s.deferred || s.start_posted || s.thread != GetCurrentThreadId()) return;
  s.start_posted = true;
  // From the loop: the caller (a frame being shown) finishes first.
  SetTimer(0, 0, 0, [](HWND, UINT, std::uintptr_t id, std::uint32_t) {
    KillTimer(0, id);
    EngineState& state = State();
    state.deferred = false;
    StartPageEngine();
    // An attached view may make or drop others.
    std::vector<std::pair<void*, std::function<void()>>> waiting;
    waiting.swap(state.waiting);
    for (auto& w : waiting) w.second();
  });
}

void TraceStartupMoment(const char* what) {
  static std::mutex mu;
  static std::vector<std::string> done;
  const char* path = std::getenv("QP_STARTUP_TRACE");
  if (!path || !*path) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::lock_guard<std::mutex> lock(mu);
  for (const std::string& d : done)
    if (d == what) return;
  done.emplace_back(what);
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %lld\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(f);
  }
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
