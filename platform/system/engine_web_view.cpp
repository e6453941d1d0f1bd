#include "platform/system/engine_web_view.h"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/system/page_engine_state.h"
#include "platform/text/text_codec.h"

namespace plat {

namespace {

// How long a call that needs the page's answer waits for it.
constexpr guint kAnswerWaitMs = 5000;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// Only web pages load; every other scheme was a command for the sink or is refused.
bool MayLoad(std::string_view url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") || url == "about:blank";
}

// A JavaScript string literal of a GBK text.
std::string ScriptString(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  // Line and paragraph separators end a literal in older engines.
  for (size_t at; (at = out.find("\xE2\x80\xA8")) != std::string::npos;) out.replace(at, 3, "\\u2028");
  for (size_t at; (at = out.find("\xE2\x80\xA9")) != std::string::npos;) out.replace(at, 3, "\\u2029");
  return out + "\"";
}

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FormDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The engine has no way to send a body with a request it is told to load, so
// posted form data goes the way a page sends it: a form of its fields that
// submits itself (the fields in GBK, as the platform's pages take them).
std::string PostingPage(std::string_view url, std::string_view post_data) {
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
      "<form method=\"post\" accept-charset=\"GBK\" action=\"" +
      HtmlEscape(GbkToUtf8(url)) + "\">";
  size_t at = 0;
  while (at <= post_data.size()) {
    size_t end = post_data.find('&', at);
    if (end == std::string_view::npos) end = post_data.size();
    std::string_view pair = post_data.substr(at, end - at);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      const std::string name = FormDecode(pair.substr(0, eq));
      const std::string value = eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1));
      page += "<input type=\"hidden\" name=\"" + HtmlEscape(GbkToUtf8(name)) + "\" value=\"" +
              HtmlEscape(GbkToUtf8(value)) + "\">";
    }
    at = end + 1;
  }
  return page + "</form><script>document.forms[0].submit();</script></body></html>";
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

struct EngineWebView::Impl {
  EngineWebView* owner = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* widget = nullptr;
  WebKitWebView* view = nullptr;
  GCancellable* cancellable = nullptr;
  cairo_surface_t* picture = nullptr;
  bool dirty = false;
  bool focused = false;
  // Loads the view starts itself, whose navigation the sink already allowed.
  int own_loads = 0;
  // The form that posts data is on its way; its own page is no page of the owner's.
  bool posting = false;
  bool load_failed = false;
  int http_status = 0;

  // ---- the engine's signals

  static gboolean OnDamage(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Impl*>(data)->dirty = true;
    return FALSE;
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    const std::string url = Utf8ToGbk(uri ? uri : "");
    bool allowed;
    if (self->own_loads > 0 && webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        !webkit_navigation_action_is_user_gesture(action)) {
      --self->own_loads;
      allowed = true;
    } else {
      allowed = self->owner->MayNavigate(url);
    }
    if (allowed && !MayLoad(url) && !StartsWithNoCase(url, "data:")) {
      std::fprintf(stderr, "plat: a page may not go to %.80s\n", uri ? uri : "");
      webkit_policy_decision_ignore(decision);
      self->owner->Failed(url, kStatusNotFound);
      return TRUE;
    }
    if (!allowed) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // No second window: the page opens here.
      webkit_policy_decision_ignore(decision);
      ++self->own_loads;
      webkit_web_view_load_request(self->view, request);
      return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    const std::string url = Utf8ToGbk(uri ? uri : "");
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        self->load_failed = false;
        self->http_status = 0;
        break;
      case WEBKIT_LOAD_FINISHED: {
        if (self->load_failed) break;
        if (self->posting && url == "about:blank") break;
        self->posting = false;
        WebKitWebResource* main = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
        const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
        if (status >= 400) self->http_status = static_cast<int>(status);
        if (self->http_status)
          self->owner->Failed(url, self->http_status);
        else
          self->owner->Completed(url);
        break;
      }
      default: break;
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // A navigation stopped by the policy or by a newer one is no failure of a page.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
      return FALSE;
    self->load_failed = true;
    self->owner->Failed(Utf8ToGbk(failing_uri ? failing_uri : ""), kStatusNotFound);
    // No error page of the engine's: it would load after the owner may have
    // moved on, over the next page. The owner knows from the failure.
    return TRUE;
  }

  static void OnWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::fprintf(stderr, "plat: the browser engine's page process ended\n");
    const char* uri = webkit_web_view_get_uri(view);
    self->load_failed = true;
    self->owner->Failed(Utf8ToGbk(uri ? uri : ""), kStatusNotFound);
  }

  // ---- the picture

  void TakePicture() {
    if (!dirty || !window) return;
    dirty = false;
    const int w = owner->Width(), h = owner->Height();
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
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    owner->pixels_.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
      uint32_t* out = owner->pixels_.data() + size_t(y) * size_t(w);
      for (int x = 0; x < w; ++x) out[x] = row[x] | 0xFF000000u;
    }
    owner->Drawn();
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

  void KeyEvent(guint keyval, bool down, const std::string& utf8) {
    GdkWindow* target = Target();
    if (!target || !keyval) return;
    Focus();
    GdkEvent* e = gdk_event_new(down ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    e->key.window = target;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = keyval;
    e->key.string = g_strdup(utf8.c_str());
    e->key.length = static_cast<gint>(utf8.size());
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

  int RunAndWait(const std::string& script) {
    auto answer = std::make_shared<ScriptAnswer>();
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        cancellable, OnScriptDone, new std::shared_ptr<ScriptAnswer>(answer));
    auto timed_out = std::make_shared<bool>(false);
    const guint timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kAnswerWaitMs,
        [](gpointer flag) -> gboolean {
          **static_cast<std::shared_ptr<bool>*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<bool>(timed_out), [](gpointer flag) { delete static_cast<std::shared_ptr<bool>*>(flag); });
    while (!answer->done && !*timed_out) g_main_context_iteration(nullptr, TRUE);
    if (!*timed_out) g_source_remove(timer);
    if (!answer->done) std::fprintf(stderr, "plat: the page did not answer in time\n");
    return answer->value;
  }
};

EngineWebView::EngineWebView() : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.owner = this;
  d.cancellable = g_cancellable_new();
  d.window = gtk_offscreen_window_new();
  auto* context = static_cast<WebKitWebContext*>(page_engine::Context());
  d.widget = context ? webkit_web_view_new_with_context(context) : webkit_web_view_new();
  d.view = WEBKIT_WEB_VIEW(d.widget);
  WebKitSettings* settings = webkit_web_view_get_settings(d.view);
  // Drawn by the CPU into the off-screen window, whose picture is read back.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_default_charset(settings, "GBK");
  gtk_container_add(GTK_CONTAINER(d.window), d.widget);
  g_signal_connect(d.window, "damage-event", G_CALLBACK(Impl::OnDamage), &d);
  g_signal_connect(d.view, "decide-policy", G_CALLBACK(Impl::OnDecidePolicy), &d);
  g_signal_connect(d.view, "load-changed", G_CALLBACK(Impl::OnLoadChanged), &d);
  g_signal_connect(d.view, "load-failed", G_CALLBACK(Impl::OnLoadFailed), &d);
  g_signal_connect(d.view, "web-process-terminated", G_CALLBACK(Impl::OnWebProcessGone), &d);
  SetSize(1, 1);
  gtk_widget_show_all(d.window);
  page_engine::AddView(this, [this] { impl_->TakePicture(); });
}

EngineWebView::~EngineWebView() {
  page_engine::RemoveView(this);
  Impl& d = *impl_;
  g_cancellable_cancel(d.cancellable);
  g_signal_handlers_disconnect_by_data(d.view, &d);
  g_signal_handlers_disconnect_by_data(d.window, &d);
  webkit_web_view_stop_loading(d.view);
  gtk_widget_destroy(d.window);
  g_object_unref(d.cancellable);
  if (d.picture) cairo_surface_destroy(d.picture);
}

void EngineWebView::Navigate(const std::string& url, const std::string& headers, const std::string& post_data) {
  if (!MayNavigate(url)) return;
  if (!MayLoad(url)) {
    std::fprintf(stderr, "plat: only web pages are shown, not %.80s\n", url.c_str());
    Failed(url, kStatusNotFound);
    return;
  }
  Impl& d = *impl_;
  const std::string uri = GbkToUtf8(url);
  if (!post_data.empty()) {
    // The page of the form, then its submission.
    d.own_loads += 2;
    d.posting = true;
    webkit_web_view_load_html(d.view, PostingPage(url, post_data).c_str(), "about:blank");
    return;
  }
  WebKitURIRequest* request = webkit_uri_request_new(uri.c_str());
  if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(request)) {
    size_t at = 0;
    while (at < headers.size()) {
      size_t end = headers.find('\n', at);
      if (end == std::string::npos) end = headers.size();
      std::string line = headers.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t colon = line.find(':');
      if (colon != std::string::npos && colon > 0) {
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        soup_message_headers_replace(fields, GbkToUtf8(name).c_str(), GbkToUtf8(value).c_str());
      }
      at = end + 1;
    }
  }
  ++d.own_loads;
  webkit_web_view_load_request(d.view, request);
  g_object_unref(request);
}

void EngineWebView::Refresh(int level) {
  Impl& d = *impl_;
  if (!webkit_web_view_get_uri(d.view)) return;
  ++d.own_loads;
  // Level 3 is a complete refresh: nothing from the cache.
  if (level == 3)
    webkit_web_view_reload_bypass_cache(d.view);
  else
    webkit_web_view_reload(d.view);
}

int EngineWebView::ClickLinksByText(std::string_view text) {
  const std::string script =
      "(function(t){var n=0;for(var i=0;i<document.links.length;++i){var a=document.links[i];"
      "if(a.innerText===t){a.click();++n;}}return n;})(" +
      ScriptString(text) + ")";
  return impl_->RunAndWait(script);
}

void EngineWebView::RunFunction(std::string_view name) {
  const std::string script = "(function(n){var f=window[n];if(typeof f==='function')f();})(" + ScriptString(name) + ")";
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, impl_->cancellable, nullptr, nullptr);
}

void EngineWebView::SetSize(int width, int height) {
  WebView::SetSize(width, height);
  Impl& d = *impl_;
  const int w = Width() > 0 ? Width() : 1, h = Height() > 0 ? Height() : 1;
  gtk_widget_set_size_request(d.widget, w, h);
  gtk_window_resize(GTK_WINDOW(d.window), w, h);
  d.dirty = true;
}

void EngineWebView::PointerMove(int x, int y) { impl_->Motion(x, y); }
void EngineWebView::PointerButton(int x, int y, int button, bool down) { impl_->Button(x, y, button, down); }
void EngineWebView::Wheel(int x, int y, int steps) { impl_->Scroll(x, y, steps); }

void EngineWebView::Key(uint32_t vk, bool down) { impl_->KeyEvent(KeyvalOfVk(vk), down, std::string()); }

void EngineWebView::Char(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  const gunichar c = g_utf8_get_char_validated(utf8.c_str(), static_cast<gssize>(utf8.size()));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || c < 0x20) return;
  const guint keyval = gdk_unicode_to_keyval(c);
  impl_->KeyEvent(keyval, true, utf8);
  impl_->KeyEvent(keyval, false, utf8);
}

}  // namespace plat
