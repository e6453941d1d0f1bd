// The browser engine's module: everything that calls WebKitGTK and GTK, behind
// the table of page_engine_api.h. The program keeps the views' rules (which
// pages load, texts in GBK); this side only drives the engine.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/page_engine/load_turns.h"
#include "platform/system/page_engine_api.h"

namespace {

WebKitWebContext* g_context = nullptr;
// The views alive, oldest first: a new one joins the oldest one's web process.
std::vector<QpPageView*> g_views;
// Their loads, which share that process, one at a time until its page starts.
plat::page_engine::LoadTurns g_turns;
// A load whose start never comes (the engine dropped it unsaid) holds the others no longer than this.
constexpr guint kTurnMs = 5000;
guint g_turn_timer = 0;

// Runs `load` in its turn; the turn's time runs from then.
void TakeTurn(QpPageView* view, std::function<void()> load) {
  g_turns.Ask(view, [load = std::move(load)] {
    if (g_turn_timer) g_source_remove(g_turn_timer);
    const uint64_t turn = g_turns.Turn();
    g_turn_timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kTurnMs,
        [](gpointer data) -> gboolean {
          g_turn_timer = 0;
          g_turns.RanOut(*static_cast<uint64_t*>(data));
          return G_SOURCE_REMOVE;
        },
        new uint64_t(turn), [](gpointer data) { delete static_cast<uint64_t*>(data); });
    load();
  });
}

guint KeyvalOfVk(uint32_t vk) {
  switch (vk) {
    case 0x08: return GDK_KEY_BackSpace;
    case 0x09: return GDK_KEY_Tab;
    case 0x0D: return GDK_KEY_Return;
    case 0x1B: return GDK_KEY_Escape;
    case 0x21: return GDK_KEY_Page_Up;
    case 0x22: return GDK_KEY_Page_Down;
    case 0x23: return GDK_KEY_End;
    case 0x24: return GDK_KEY_Home;
    case 0x25: return GDK_KEY_Left;
    case 0x26: return GDK_KEY_Up;
    case 0x27: return GDK_KEY_Right;
    case 0x28: return GDK_KEY_Down;
    case 0x2E: return GDK_KEY_Delete;
    default: return 0;
  }
}

struct ScriptAnswer {
  bool done = false;
  int value = 0;
};

}  // namespace

struct QpPageView {
  const QpPageViewEvents* events = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* widget = nullptr;
  WebKitWebView* view = nullptr;
  GCancellable* cancellable = nullptr;
  cairo_surface_t* picture = nullptr;
  bool dirty = false;
  bool focused = false;

  // ---- the engine's signals

  static gboolean OnDamage(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<QpPageView*>(data)->dirty = true;
    return FALSE;
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<QpPageView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    const int own = webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                    !webkit_navigation_action_is_user_gesture(action);
    const int answer = self->events->decide(self->events->owner, uri ? uri : "", own,
                                            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
    if (answer == QP_PAGE_REFUSE) {
      // A load of the program's that is refused never starts.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) g_turns.Done(self);
      webkit_policy_decision_ignore(decision);
    } else if (answer == QP_PAGE_OPEN_HERE) {
      webkit_policy_decision_ignore(decision);
      webkit_web_view_load_request(self->view, request);
    } else {
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<QpPageView*>(data);
    if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_FINISHED) g_turns.Done(self);
    if (event == WEBKIT_LOAD_STARTED) {
      self->events->load_started(self->events->owner);
    } else if (event == WEBKIT_LOAD_FINISHED) {
      const char* uri = webkit_web_view_get_uri(view);
      WebKitWebResource* main = webkit_web_view_get_main_resource(view);
      WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
      const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
      self->events->load_finished(self->events->owner, uri ? uri : "", status);
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
    auto* self = static_cast<QpPageView*>(data);
    g_turns.Done(self);
    // A navigation stopped by the policy or by a newer one is no failure of a page.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
      return FALSE;
    self->events->load_failed(self->events->owner, failing_uri ? failing_uri : "");
    // No error page of the engine's: it would load after the owner may have
    // moved on, over the next page. The owner knows from the failure.
    return TRUE;
  }

  static void OnWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto* self = static_cast<QpPageView*>(data);
    g_turns.Done(self);
    const char* uri = webkit_web_view_get_uri(view);
    self->events->process_gone(self->events->owner, uri ? uri : "");
  }

  // ---- the picture

  void TakePicture(int w, int h) {
    if (!dirty || !window) return;
    dirty = false;
    if (w <= 0 || h <= 0) return;
    cairo_surface_t* shown = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(window));
    if (!shown) return;
    if (!picture || cairo_image_surface_get_width(picture) != w || cairo_image_surface_get_height(picture) != h) {
      if (picture) cairo_surface_destroy(picture);
      picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    }
    cairo_t* cr = cairo_create(picture);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, shown, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    events->drawn(events->owner, cairo_image_surface_get_data(picture), w, h, cairo_image_surface_get_stride(picture));
  }

  // ---- input

  GdkDevice* Pointer() const {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
  }
  GdkDevice* Keyboard() const {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    return seat ? gdk_seat_get_keyboard(seat) : nullptr;
  }

  // The window of an off-screen widget has no X window of its own; what GDK
  // asks the X server about it while an event is handled is answered with an
  // error that must not end the program.
  void Deliver(GdkEvent* event, GdkDevice* device) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (device) gdk_event_set_device(event, device);
    gdk_x11_display_error_trap_push(display);
    gtk_main_do_event(event);
    gdk_x11_display_error_trap_pop_ignored(display);
    gdk_event_free(event);
  }

  void Focus() {
    if (focused || !window) return;
    focused = true;
    // The page's window has no mnemonics of GTK's (a page's access keys are
    // the engine's own). With a modifier for them, GTK asks the pointer's
    // state at the window's focus-in of its X window, which an off-screen
    // window does not have: a GLib warning on the terminal at the first click.
    gtk_window_set_mnemonic_modifier(GTK_WINDOW(window), GdkModifierType(0));
    GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
    e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    e->focus_change.send_event = TRUE;
    e->focus_change.in = TRUE;
    Deliver(e, Keyboard());
    gtk_widget_grab_focus(widget);
  }

  GdkWindow* Target() const {
    GdkWindow* w = gtk_widget_get_window(widget);
    return w ? GDK_WINDOW(g_object_ref(w)) : nullptr;
  }

  void Motion(int x, int y) {
    GdkWindow* target = Target();
    if (!target) return;
    GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
    e->motion.window = target;
    e->motion.time = GDK_CURRENT_TIME;
    e->motion.x = e->motion.x_root = x;
    e->motion.y = e->motion.y_root = y;
    Deliver(e, Pointer());
  }

  void Button(int x, int y, int button, bool down) {
    GdkWindow* target = Target();
    if (!target) return;
    if (down) Focus();
    GdkEvent* e = gdk_event_new(down ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
    e->button.window = target;
    e->button.time = GDK_CURRENT_TIME;
    e->button.x = e->button.x_root = x;
    e->button.y = e->button.y_root = y;
    e->button.button = static_cast<guint>(button);
    if (!down) e->button.state = button == 1 ? GDK_BUTTON1_MASK : button == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK;
    Deliver(e, Pointer());
  }

  void Scroll(int x, int y, int steps) {
    GdkWindow* target = Target();
    if (!target || steps == 0) return;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) {
      GdkEvent* e = gdk_event_new(GDK_SCROLL);
      e->scroll.window = GDK_WINDOW(g_object_ref(target));
      e->scroll.time = GDK_CURRENT_TIME;
      e->scroll.x = e->scroll.x_root = x;
      e->scroll.y = e->scroll.y_root = y;
      e->scroll.direction = steps > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
      Deliver(e, Pointer());
    }
    g_object_unref(target);
  }

  void KeyEvent(guint keyval, bool down, const char* utf8) {
    GdkWindow* target = Target();
    if (!target || !keyval) return;
    Focus();
    GdkEvent* e = gdk_event_new(down ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    e->key.window = target;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = keyval;
    e->key.string = g_strdup(utf8);
    e->key.length = static_cast<gint>(std::char_traits<char>::length(utf8));
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)), keyval, &keys,
                                          &n) &&
        n > 0) {
      e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      e->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    Deliver(e, Keyboard());
  }

  // ---- scripts

  static void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ScriptAnswer>> answer(static_cast<std::shared_ptr<ScriptAnswer>*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
      if (jsc_value_is_number(value)) (*answer)->value = jsc_value_to_int32(value);
      g_object_unref(value);
    }
    if (error) g_error_free(error);
    (*answer)->done = true;
  }

  int RunAndWait(const char* script, unsigned wait_ms) {
    auto answer = std::make_shared<ScriptAnswer>();
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, cancellable, OnScriptDone,
                                        new std::shared_ptr<ScriptAnswer>(answer));
    auto timed_out = std::make_shared<bool>(false);
    const guint timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, wait_ms,
        [](gpointer flag) -> gboolean {
          **static_cast<std::shared_ptr<bool>*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<bool>(timed_out), [](gpointer flag) { delete static_cast<std::shared_ptr<bool>*>(flag); });
    while (!answer->done && !*timed_out) g_main_context_iteration(nullptr, TRUE);
    if (!*timed_out) g_source_remove(timer);
    if (!answer->done) std::fprintf(stderr, "plat: the page did not answer in time\n");
    return answer->done ? answer->value : 0;
  }
};

namespace {

bool StartToolkit(const char* display);

// The local stand-ins serve their https pages with a certificate of their
// own, named by their setting: it is trusted for loopback only, and every
// other certificate is checked as always.
void TrustLocalPageCertificate() {
  const char* file = std::getenv("QP_LOCAL_PAGE_CERTIFICATE");
  if (!file || !*file) return;
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(file, &error);
  if (!certificate) {
    std::fprintf(stderr, "plat: the local pages' certificate %s cannot be read: %s\n", file,
                 error ? error->message : "?");
    if (error) g_error_free(error);
    return;
  }
  for (const char* host : {"127.0.0.1", "localhost"})
    webkit_web_context_allow_tls_certificate_for_host(g_context, certificate, host);
  g_object_unref(certificate);
}

int Start(const char* display, const char** why) {
  if (!StartToolkit(display)) {
    *why = "the browser engine cannot open the display";
    return 0;
  }
  // Nothing a page stores outlives the program: no cookies, cache or local
  // storage on disk. The web process runs in the engine's sandbox.
  g_context = webkit_web_context_new_ephemeral();
  if (!g_context) {
    *why = "the browser engine did not start";
    return 0;
  }
  webkit_web_context_set_sandbox_enabled(g_context, TRUE);
  webkit_web_context_set_cache_model(g_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  TrustLocalPageCertificate();
  return 1;
}

void Pump(int max_dispatches) {
  for (int i = 0; i < max_dispatches && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

// The context's descriptors and the priority of the prepare in progress,
// between a loop_prepare and its loop_dispatch.
struct Loop {
  std::vector<GPollFD> fds = std::vector<GPollFD>(16);
  gint priority = 0;
  gint count = 0;
  bool prepared = false;
} g_loop;

int LoopPrepare(QpPollFd* out, int max, int* timeout_ms) {
  GMainContext* context = g_main_context_default();
  *timeout_ms = -1;
  // Held from here to the dispatch: a box's thread may run GTK meanwhile
  // (before the engine starts) and have it; then the host looks again soon.
  if (!g_main_context_acquire(context)) {
    *timeout_ms = 50;
    return 0;
  }
  const gboolean ready = g_main_context_prepare(context, &g_loop.priority);
  gint timeout = -1;
  for (;;) {
    g_loop.count = g_main_context_query(context, g_loop.priority, &timeout, g_loop.fds.data(),
                                        static_cast<gint>(g_loop.fds.size()));
    if (g_loop.count <= static_cast<gint>(g_loop.fds.size())) break;
    g_loop.fds.resize(static_cast<size_t>(g_loop.count));
  }
  g_loop.prepared = true;
  int shown = g_loop.count < max ? g_loop.count : max;
  // Descriptors the host has no room for are looked at again soon.
  if (shown < g_loop.count && (timeout < 0 || timeout > 10)) timeout = 10;
  *timeout_ms = ready ? 0 : timeout;
  for (int i = 0; i < shown; ++i) out[i] = QpPollFd{g_loop.fds[size_t(i)].fd, static_cast<short>(g_loop.fds[size_t(i)].events), 0};
  return shown;
}

int LoopDispatch(const QpPollFd* fds, int count) {
  if (!g_loop.prepared) return 0;
  g_loop.prepared = false;
  for (int i = 0; i < g_loop.count; ++i)
    g_loop.fds[size_t(i)].revents = i < count ? static_cast<gushort>(fds[i].revents) : 0;
  GMainContext* context = g_main_context_default();
  const bool due = g_main_context_check(context, g_loop.priority, g_loop.fds.data(), g_loop.count);
  if (due) g_main_context_dispatch(context);
  g_main_context_release(context);
  return due ? 1 : 0;
}

QpPageView* ViewNew(const QpPageViewEvents* events) {
  auto* d = new QpPageView;
  d->events = events;
  d->cancellable = g_cancellable_new();
  d->window = gtk_offscreen_window_new();
  // One web process serves every view: each more would cost as much memory
  // as the first (some 60-90 MB) for pages of a few hundred pixels.
  if (!g_views.empty())
    d->widget = webkit_web_view_new_with_related_view(g_views.front()->view);
  else
    d->widget = g_context ? webkit_web_view_new_with_context(g_context) : webkit_web_view_new();
  d->view = WEBKIT_WEB_VIEW(d->widget);
  WebKitSettings* settings = webkit_web_view_get_settings(d->view);
  // Drawn by the CPU into the off-screen window, whose picture is read back.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_default_charset(settings, "GBK");
  // The platform's pages are text and pictures: no sound, film, 3D or
  // speech, whose machinery (GStreamer and its GL, Mesa) would load for them.
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_mediasource(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
  webkit_settings_set_enable_encrypted_media(settings, FALSE);
  gtk_container_add(GTK_CONTAINER(d->window), d->widget);
  g_signal_connect(d->window, "damage-event", G_CALLBACK(QpPageView::OnDamage), d);
  g_signal_connect(d->view, "decide-policy", G_CALLBACK(QpPageView::OnDecidePolicy), d);
  g_signal_connect(d->view, "load-changed", G_CALLBACK(QpPageView::OnLoadChanged), d);
  g_signal_connect(d->view, "load-failed", G_CALLBACK(QpPageView::OnLoadFailed), d);
  g_signal_connect(d->view, "web-process-terminated", G_CALLBACK(QpPageView::OnWebProcessGone), d);
  gtk_widget_set_size_request(d->widget, 1, 1);
  gtk_window_resize(GTK_WINDOW(d->window), 1, 1);
  d->dirty = true;
  gtk_widget_show_all(d->window);
  g_views.push_back(d);
  return d;
}

void ViewFree(QpPageView* d) {
  g_views.erase(std::remove(g_views.begin(), g_views.end(), d), g_views.end());
  g_turns.Forget(d);
  g_cancellable_cancel(d->cancellable);
  g_signal_handlers_disconnect_by_data(d->view, d);
  g_signal_handlers_disconnect_by_data(d->window, d);
  webkit_web_view_stop_loading(d->view);
  gtk_widget_destroy(d->window);
  g_object_unref(d->cancellable);
  if (d->picture) cairo_surface_destroy(d->picture);
  delete d;
}

void StartLoad(QpPageView* d, const std::string& uri, const std::string& all) {
  WebKitURIRequest* request = webkit_uri_request_new(uri.c_str());
  if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(request)) {
    size_t at = 0;
    while (at < all.size()) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t colon = line.find(':');
      if (colon != std::string::npos && colon > 0) {
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        soup_message_headers_replace(fields, name.c_str(), value.c_str());
      }
      at = end + 1;
    }
  }
  webkit_web_view_load_request(d->view, request);
  g_object_unref(request);
}

void Load(QpPageView* d, const char* uri, const char* headers) {
  TakeTurn(d, [d, uri = std::string(uri), all = std::string(headers ? headers : "")] { StartLoad(d, uri, all); });
}

void LoadHtml(QpPageView* d, const char* html, const char* base_uri) {
  std::optional<std::string> base;
  if (base_uri) base = base_uri;
  TakeTurn(d, [d, html = std::string(html), base] {
    webkit_web_view_load_html(d->view, html.c_str(), base ? base->c_str() : nullptr);
  });
}

// A load waiting for its turn is the view's page already.
int HasPage(QpPageView* d) { return webkit_web_view_get_uri(d->view) != nullptr || g_turns.Waiting(d); }

void Reload(QpPageView* d, int bypass_cache) {
  TakeTurn(d, [d, bypass_cache] {
    if (bypass_cache)
      webkit_web_view_reload_bypass_cache(d->view);
    else
      webkit_web_view_reload(d->view);
  });
}

int RunScriptAndWait(QpPageView* d, const char* script, unsigned wait_ms) { return d->RunAndWait(script, wait_ms); }

void RunScript(QpPageView* d, const char* script) {
  webkit_web_view_evaluate_javascript(d->view, script, -1, nullptr, nullptr, d->cancellable, nullptr, nullptr);
}

void SetSize(QpPageView* d, int w, int h) {
  gtk_widget_set_size_request(d->widget, w, h);
  gtk_window_resize(GTK_WINDOW(d->window), w, h);
  d->dirty = true;
}

void TakePicture(QpPageView* d, int w, int h) { d->TakePicture(w, h); }
void PointerMove(QpPageView* d, int x, int y) { d->Motion(x, y); }
void PointerButton(QpPageView* d, int x, int y, int button, int down) { d->Button(x, y, button, down != 0); }
void Wheel(QpPageView* d, int x, int y, int steps) { d->Scroll(x, y, steps); }
void Key(QpPageView* d, uint32_t vk, int down) { d->KeyEvent(KeyvalOfVk(vk), down != 0, ""); }

void Text(QpPageView* d, const char* utf8) {
  const gunichar c = g_utf8_get_char_validated(utf8, -1);
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || c < 0x20) return;
  const guint keyval = gdk_unicode_to_keyval(c);
  d->KeyEvent(keyval, true, utf8);
  d->KeyEvent(keyval, false, utf8);
}

struct BareLoad {
  bool done = false;
};

void OnBareLoad(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<BareLoad*>(data)->done = true;
}

double TimeBareLoad(const char* uri, int width, int height, int timeout_ms, void (*loaded)(void*), void* data) {
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* view = webkit_web_view_new_with_context(g_context);
  gtk_widget_set_size_request(view, width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  BareLoad load;
  g_signal_connect(view, "load-changed", G_CALLBACK(OnBareLoad), &load);
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeout_ms);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  // A wake-up now and then, so that a page that never finishes ends the wait.
  const guint tick = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!load.done && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  if (load.done && loaded) loaded(data);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  g_signal_handlers_disconnect_by_data(view, &load);
  gtk_widget_destroy(window);
  return load.done ? ms : -1;
}

bool g_toolkit_up = false;

bool StartToolkit(const char* display) {
  if (g_toolkit_up) return true;
  // The program keeps its own locale; GTK must not set the process's.
  gtk_disable_setlocale();
  // The page's pictures come back in shared memory, not as GPU buffers, and
  // GTK draws nothing with GL here: it does not look for a GL driver either.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("GDK_GL", "disable", 0);
  // Named, the render device is not looked up through EGL on this side, which
  // would map Mesa and its LLVM (some 20 MB) beside the engine for nothing:
  // the pages are drawn by the CPU and come back in shared memory, so no
  // device is named on purpose.
  setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", 0);
  // The platform's pages run a few lines of script: the interpreter is
  // enough, and the web process keeps neither the JIT's compilers nor its
  // code in memory (some 2 MB).
  setenv("JSC_useJIT", "false", 0);
  std::string program = "wvbn", flag = "--display", name = display ? display : "";
  char* args[] = {program.data(), flag.data(), name.data(), nullptr};
  int argc = name.empty() ? 1 : 3;
  char** argv = args;
  // GTK puts a handler of a lost X server of its own over the process's, and
  // it exit()s from whichever thread met the loss. A program that set one
  // (the module opened in the program for a box) keeps it; Xlib's own (in
  // the page host) gives way to GTK's as before.
  const XIOErrorHandler before = XSetIOErrorHandler(nullptr);
  const XIOErrorHandler xlib = XSetIOErrorHandler(before);
  g_toolkit_up = gtk_init_check(&argc, &argv);
  if (before != xlib) XSetIOErrorHandler(before);
  return g_toolkit_up;
}

// The window manager keeps the box above the program's window.
void StayAbove(GtkWidget* dialog, unsigned long parent) {
  GdkWindow* own = gtk_widget_get_window(dialog);
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (!own || !parent || !GDK_IS_X11_DISPLAY(display)) return;
  gdk_x11_display_error_trap_push(display);
  XSetTransientForHint(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(own), parent);
  gdk_x11_display_error_trap_pop_ignored(display);
}

int MessageBox(const char* display, const char* title, const char* text, int icon, const char* const* buttons,
               int count, unsigned long parent) {
  if (!StartToolkit(display) || count < 1) return -2;
  const GtkMessageType type = icon == QP_BOX_ERROR     ? GTK_MESSAGE_ERROR
                              : icon == QP_BOX_WARNING ? GTK_MESSAGE_WARNING
                              : icon == QP_BOX_QUESTION ? GTK_MESSAGE_QUESTION
                                                        : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  for (int i = 0; i < count; ++i) gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i], i);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  gtk_widget_realize(dialog);
  StayAbove(dialog, parent);
  const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // The box leaves the screen now, not at the next pump of someone else's.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  return answer >= 0 && answer < count ? answer : -1;
}

const QpPageEngineApi kApi = {
    QP_PAGE_ENGINE_VERSION, sizeof(QpPageEngineApi), Start, Pump, ViewNew, ViewFree, Load, LoadHtml, HasPage, Reload,
    RunScriptAndWait, RunScript, SetSize, TakePicture, PointerMove, PointerButton, Wheel, Key, Text, TimeBareLoad,
    LoopPrepare, LoopDispatch, MessageBox,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QpPageEngineApi* qp_page_engine_entry(uint32_t version) {
  return version == QP_PAGE_ENGINE_VERSION ? &kApi : nullptr;
}
