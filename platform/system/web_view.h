#pragma once
// The web views of the frame. A view shows its pages as a picture its owner
// draws where the page belongs (in the engine's back buffer or a dialog's),
// and takes the pointer, wheel and keys forwarded from there. The engine view
// (page_engine.h) renders with a real browser engine; the notice view stands
// in where there is none; the null view only records what it is asked and
// lets tests play the page's events; the browser view hands each page to the
// user's browser.
//
// UI thread only; the sink's calls come back on the thread that navigates.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/process.h"

namespace plat {

class WebViewSink {
 public:
  virtual ~WebViewSink() = default;
  // Before every navigation; true cancels it.
  virtual bool OnBeforeNavigate(const std::string& url) = 0;
  virtual void OnDocumentComplete(const std::string& url) = 0;
  virtual void OnNavigateError(const std::string& url, int status) = 0;
  // The page's picture changed.
  virtual void OnPageDrawn() {}
};

class WebView {
 public:
  virtual ~WebView() = default;

  void SetSink(WebViewSink* sink) { sink_ = sink; }
  WebViewSink* sink() const { return sink_; }

  // Headers and post data go with the request where the view can send them.
  virtual void Navigate(const std::string& url, const std::string& headers, const std::string& post_data) = 0;
  virtual void Refresh(int level) = 0;
  // Clicks every link of the page whose text is exactly `text`; the number clicked.
  virtual int ClickLinksByText(std::string_view text) = 0;
  // The page last shown, empty before the first.
  const std::string& CurrentUrl() const { return current_; }

  // The size of the page's picture in pixels.
  virtual void SetSize(int width, int height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // B, G, R, A words (A always 255), Width() x Height() row after row; empty
  // while nothing was drawn.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  // True when pages are really shown (a browser engine runs behind the view).
  virtual bool ShowsPages() const { return false; }

  // Input forwarded from where the picture is drawn, in its pixels. Buttons:
  // 1 left, 2 middle, 3 right. Wheel steps: positive away from the user.
  virtual void PointerMove(int /*x*/, int /*y*/) {}
  virtual void PointerButton(int /*x*/, int /*y*/, int /*button*/, bool /*down*/) {}
  virtual void Wheel(int /*x*/, int /*y*/, int /*steps*/) {}
  // A Windows virtual-key code (editing and moving keys; characters come as Char).
  virtual void Key(uint32_t /*vk*/, bool /*down*/) {}
  // One typed character, GBK.
  virtual void Char(std::string_view /*gbk*/) {}
  // Calls the page's script function of that name, when it has one.
  virtual void RunFunction(std::string_view /*name*/) {}

 protected:
  void Drawn() {
    if (sink_) sink_->OnPageDrawn();
  }
  std::vector<uint32_t> pixels_;

  // Asks the sink; true when the navigation may go on.
  bool MayNavigate(const std::string& url) { return !sink_ || !sink_->OnBeforeNavigate(url); }
  void Completed(const std::string& url) {
    current_ = url;
    if (sink_) sink_->OnDocumentComplete(url);
  }
  void Failed(const std::string& url, int status) {
    if (sink_) sink_->OnNavigateError(url, status);
  }

 private:
  WebViewSink* sink_ = nullptr;
  std::string current_;
  int width_ = 0, height_ = 0;
};

// Pages open in the user's browser. A page that is not http or https, or that
// the browser could not be started for, is a failed navigation. The browser
// gets no headers or post data.
class BrowserWebView final : public WebView {
 public:
  static constexpr int kStatusNotOpened = static_cast<int>(0x800C0005u);  // the "resource not found" status of a failed load

  explicit BrowserWebView(ProcessLauncher launch = SpawnDetached) : launch_(std::move(launch)) {}

  void Navigate(const std::string& url, const std::string& headers, const std::string& post_data) override;
  void Refresh(int level) override;
  int ClickLinksByText(std::string_view) override { return 0; }

 private:
  ProcessLauncher launch_;
};

// Shows nothing. Navigations that the sink lets go are recorded and complete
// at once unless a test marked the URL as failing.
class NullWebView final : public WebView {
 public:
  struct Request {
    std::string url, headers, post_data;
  };

  void Navigate(const std::string& url, const std::string& headers, const std::string& post_data) override;
  void Refresh(int level) override { refreshes_.push_back(level); }
  int ClickLinksByText(std::string_view text) override;
  void RunFunction(std::string_view name) override { functions_.emplace_back(name); }
  void PointerButton(int x, int y, int button, bool down) override {
    if (down) presses_.push_back({x, y, button});
  }

  // The links of the page now shown, by text, and the ones clicked.
  void SetLinks(std::vector<std::string> texts) { links_ = std::move(texts); }
  const std::vector<std::string>& Clicked() const { return clicked_; }
  // Navigations to `url` fail with `status`.
  void FailUrl(std::string url, int status) { failing_.push_back({std::move(url), status}); }
  const std::vector<Request>& Requests() const { return requests_; }
  const std::vector<std::string>& Cancelled() const { return cancelled_; }
  const std::vector<int>& Refreshes() const { return refreshes_; }
  const std::vector<std::string>& Functions() const { return functions_; }
  struct Press {
    int x, y, button;
  };
  const std::vector<Press>& Presses() const { return presses_; }
  // Plays a new picture of the page, all of one colour.
  void Paint(uint32_t colour) {
    pixels_.assign(size_t(Width()) * size_t(Height()), colour | 0xFF000000u);
    Drawn();
  }

 private:
  struct Failing {
    std::string url;
    int status;
  };
  std::vector<Request> requests_;
  std::vector<std::string> cancelled_;
  std::vector<int> refreshes_;
  std::vector<std::string> links_, clicked_;
  std::vector<Failing> failing_;
  std::vector<std::string> functions_;
  std::vector<Press> presses_;
};

}  // namespace plat
