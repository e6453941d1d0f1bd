#include "platform/system/page_engine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/messages/message_queue.h"
#include "platform/system/engine_web_view.h"
#include "platform/system/notice_web_view.h"
#include "platform/system/page_engine_state.h"
#include "platform/text/font.h"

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
  WebKitWebContext* context = nullptr;
  std::uintptr_t timer = 0;
  std::vector<std::pair<void*, std::function<void()>>> views;
  bool said_unavailable = false;
};

EngineState& State() {
  static EngineState state;
  return state;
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

void* Context() { return State().running ? State().context : nullptr; }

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
  // The engine's page process finds the display where GTK does.
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  ShareFontconfig();
  // The program keeps its own locale; GTK must not set the process's.
  gtk_disable_setlocale();
  std::string program = "wvbn", flag = "--display", name = display;
  char* args[] = {program.data(), flag.data(), name.data(), nullptr};
  int argc = display.empty() ? 1 : 3;
  char** argv = args;
  if (!gtk_init_check(&argc, &argv)) {
    SayUnavailable("the browser engine cannot open the display");
    return false;
  }
  // Nothing a page stores outlives the program: no cookies, cache or local
  // storage on disk. The web process runs in the engine's sandbox.
  s.context = webkit_web_context_new_ephemeral();
  if (!s.context) {
    SayUnavailable("the browser engine did not start");
    return false;
  }
  webkit_web_context_set_sandbox_enabled(s.context, TRUE);
  webkit_web_context_set_cache_model(s.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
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
  for (int i = 0; i < kMaxDispatches && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  // A view may go while its picture is taken.
  std::vector<std::function<void()>> after;
  after.reserve(s.views.size());
  for (auto& v : s.views) after.push_back(v.second);
  for (auto& f : after) f();
}

size_t PageEngineViewCount() { return State().views.size(); }

namespace {

struct BareLoad {
  bool done = false;
};

void OnBareLoad(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<BareLoad*>(data)->done = true;
}

}  // namespace

double TimeBareEngineLoad(const std::string& url, int width, int height, int timeout_ms,
                          const std::function<void()>& loaded) {
  EngineState& s = State();
  if (!s.running || s.thread != GetCurrentThreadId()) return -1;
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* view = webkit_web_view_new_with_context(s.context);
  gtk_widget_set_size_request(view, width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  BareLoad load;
  g_signal_connect(view, "load-changed", G_CALLBACK(OnBareLoad), &load);
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeout_ms);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  // A wake-up now and then, so that a page that never finishes ends the wait.
  const guint tick = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!load.done && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  if (load.done && loaded) loaded();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  g_signal_handlers_disconnect_by_data(view, &load);
  gtk_widget_destroy(window);
  return load.done ? ms : -1;
}

}  // namespace plat
