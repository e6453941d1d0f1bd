#include "platform/system/engine_web_view.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/system/page_engine.h"
#include "platform/system/page_engine_state.h"
#include "platform/text/text_codec.h"

namespace plat {

namespace {

// How long a call that needs the page's answer waits for it.
constexpr unsigned kAnswerWaitMs = 5000;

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

}  // namespace

struct EngineWebView::Impl {
  EngineWebView* owner = nullptr;
  const QpPageEngineApi* api = nullptr;
  QpPageViewEvents events{};
  QpPageView* view = nullptr;
  // Loads the view starts itself, whose navigation the sink already allowed.
  int own_loads = 0;
  // The form that posts data is on its way; its own page is no page of the owner's.
  bool posting = false;
  bool load_failed = false;
  int http_status = 0;
  // While the engine is not loaded yet: the last navigation asked for.
  bool waiting = false;
  bool navigation_waits = false;
  std::string wait_url, wait_headers, wait_post;
  // The first picture of a page, for the start-up trace.
  bool completed_once = false;
  bool traced = false;

  // ---- the engine's events

  static int OnDecide(void* data, const char* uri, int own, int new_window) {
    auto* self = static_cast<Impl*>(data);
    const std::string url = Utf8ToGbk(uri);
    bool allowed;
    if (self->own_loads > 0 && own) {
      --self->own_loads;
      allowed = true;
    } else {
      allowed = self->owner->MayNavigate(url);
    }
    if (allowed && !MayLoad(url) && !StartsWithNoCase(url, "data:")) {
      std::fprintf(stderr, "plat: a page may not go to %.80s\n", uri);
      self->owner->Failed(url, kStatusNotFound);
      return QP_PAGE_REFUSE;
    }
    if (!allowed) return QP_PAGE_REFUSE;
    if (new_window) {
      // No second window: the page opens here.
      ++self->own_loads;
      return QP_PAGE_OPEN_HERE;
    }
    return QP_PAGE_GO;
  }

  static void OnLoadStarted(void* data) {
    auto* self = static_cast<Impl*>(data);
    self->load_failed = false;
    self->http_status = 0;
  }

  static void OnLoadFinished(void* data, const char* uri, unsigned status) {
    auto* self = static_cast<Impl*>(data);
    const std::string url = Utf8ToGbk(uri);
    if (self->load_failed) return;
    if (self->posting && url == "about:blank") return;
    self->posting = false;
    if (status >= 400) self->http_status = static_cast<int>(status);
    if (self->http_status) {
      self->owner->Failed(url, self->http_status);
    } else {
      self->completed_once = true;
      self->owner->Completed(url);
    }
  }

  static void OnLoadFailed(void* data, const char* uri) {
    auto* self = static_cast<Impl*>(data);
    self->load_failed = true;
    self->owner->Failed(Utf8ToGbk(uri), kStatusNotFound);
  }

  static void OnWebProcessGone(void* data, const char* uri) {
    auto* self = static_cast<Impl*>(data);
    std::fprintf(stderr, "plat: the browser engine's page process ended\n");
    self->load_failed = true;
    self->owner->Failed(Utf8ToGbk(uri), kStatusNotFound);
  }

  static void OnDrawn(void* data, const unsigned char* rows, int w, int h, int stride) {
    auto* self = static_cast<Impl*>(data);
    auto& pixels = self->owner->pixels_;
    pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(rows + size_t(y) * size_t(stride));
      uint32_t* out = pixels.data() + size_t(y) * size_t(w);
      for (int x = 0; x < w; ++x) out[x] = row[x] | 0xFF000000u;
    }
    if (self->completed_once && !self->traced) {
      self->traced = true;
      TraceStartupMoment("page_drawn");
    }
    self->owner->Drawn();
  }
};

EngineWebView::EngineWebView() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  Attach();
}

EngineWebView::EngineWebView(WaitForEngine) : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->waiting = true;
  page_engine::AddWaitingView(this, [this] { Attach(); });
}

void EngineWebView::Attach() {
  Impl& d = *impl_;
  d.waiting = false;
  d.api = page_engine::Api();
  if (!d.api) {
    // The engine did not start after all: what waited fails as an unreachable page would.
    if (d.navigation_waits) Failed(d.wait_url, kStatusNotFound);
    d.navigation_waits = false;
    return;
  }
  d.events = {&d, Impl::OnDecide, Impl::OnLoadStarted, Impl::OnLoadFinished, Impl::OnLoadFailed, Impl::OnWebProcessGone,
              Impl::OnDrawn};
  d.view = d.api->view_new(&d.events);
  SetSize(Width(), Height());
  page_engine::AddView(this, [this] { impl_->api->take_picture(impl_->view, Width(), Height()); });
  if (d.navigation_waits) {
    d.navigation_waits = false;
    // Its check was made when it was asked for.
    Load(d.wait_url, d.wait_headers, d.wait_post);
  }
}

EngineWebView::~EngineWebView() {
  if (impl_->waiting) page_engine::RemoveWaitingView(this);
  if (!impl_->view) return;
  page_engine::RemoveView(this);
  impl_->api->view_free(impl_->view);
}

void EngineWebView::Navigate(const std::string& url, const std::string& headers, const std::string& post_data) {
  if (!MayNavigate(url)) return;
  if (!MayLoad(url)) {
    std::fprintf(stderr, "plat: only web pages are shown, not %.80s\n", url.c_str());
    Failed(url, kStatusNotFound);
    return;
  }
  Impl& d = *impl_;
  if (!d.view) {
    if (!d.waiting) return Failed(url, kStatusNotFound);
    d.navigation_waits = true;
    d.wait_url = url;
    d.wait_headers = headers;
    d.wait_post = post_data;
    return;
  }
  Load(url, headers, post_data);
}

void EngineWebView::Load(const std::string& url, const std::string& headers, const std::string& post_data) {
  Impl& d = *impl_;
  const std::string uri = GbkToUtf8(url);
  if (!post_data.empty()) {
    // The page of the form, then its submission.
    d.own_loads += 2;
    d.posting = true;
    d.api->load_html(d.view, PostingPage(url, post_data).c_str(), "about:blank");
    return;
  }
  ++d.own_loads;
  d.api->load(d.view, uri.c_str(), GbkToUtf8(headers).c_str());
}

void EngineWebView::Refresh(int level) {
  Impl& d = *impl_;
  if (!d.view || !d.api->has_page(d.view)) return;
  ++d.own_loads;
  // Level 3 is a complete refresh: nothing from the cache.
  d.api->reload(d.view, level == 3);
}

int EngineWebView::ClickLinksByText(std::string_view text) {
  const std::string script =
      "(function(t){var n=0;for(var i=0;i<document.links.length;++i){var a=document.links[i];"
      "if(a.innerText===t){a.click();++n;}}return n;})(" +
      ScriptString(text) + ")";
  if (!impl_->view) return 0;
  return impl_->api->run_script_and_wait(impl_->view, script.c_str(), kAnswerWaitMs);
}

void EngineWebView::RunFunction(std::string_view name) {
  const std::string script = "(function(n){var f=window[n];if(typeof f==='function')f();})(" + ScriptString(name) + ")";
  if (impl_->view) impl_->api->run_script(impl_->view, script.c_str());
}

void EngineWebView::SetSize(int width, int height) {
  WebView::SetSize(width, height);
  const int w = Width() > 0 ? Width() : 1, h = Height() > 0 ? Height() : 1;
  if (impl_->view) impl_->api->set_size(impl_->view, w, h);
}

// Input before the engine runs has no page to go to.
void EngineWebView::PointerMove(int x, int y) {
  if (impl_->view) impl_->api->pointer_move(impl_->view, x, y);
}
void EngineWebView::PointerButton(int x, int y, int button, bool down) {
  if (impl_->view) impl_->api->pointer_button(impl_->view, x, y, button, down);
}
void EngineWebView::Wheel(int x, int y, int steps) {
  if (impl_->view) impl_->api->wheel(impl_->view, x, y, steps);
}
void EngineWebView::Key(uint32_t vk, bool down) {
  if (impl_->view) impl_->api->key(impl_->view, vk, down);
}
void EngineWebView::Char(std::string_view gbk) {
  if (impl_->view) impl_->api->text(impl_->view, GbkToUtf8(gbk).c_str());
}

}  // namespace plat
