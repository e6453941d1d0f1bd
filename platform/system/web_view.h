#pragma once
// The web views of the frame. There is no embedded browser here: a page view
// hands each page it is asked to show to the user's browser (http and https
// only, through OpenUrl) once its owner has let the navigation go; the null
// view only records what it is asked and lets tests play the page's events.
//
// UI thread only; the sink's calls come back on the thread that navigates.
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

 protected:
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

  // The links of the page now shown, by text, and the ones clicked.
  void SetLinks(std::vector<std::string> texts) { links_ = std::move(texts); }
  const std::vector<std::string>& Clicked() const { return clicked_; }
  // Navigations to `url` fail with `status`.
  void FailUrl(std::string url, int status) { failing_.push_back({std::move(url), status}); }
  const std::vector<Request>& Requests() const { return requests_; }
  const std::vector<std::string>& Cancelled() const { return cancelled_; }
  const std::vector<int>& Refreshes() const { return refreshes_; }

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
};

}  // namespace plat
