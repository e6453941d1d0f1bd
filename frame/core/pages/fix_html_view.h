#pragma once
// A page view with navigation (headers and post data), page refresh and an
// optional check of every navigation against the platform's allow list of
// hosts. The page itself is shown by a platform WebView: by default the
// browser engine's, or its notice where there is no display.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/core/pages/web_page_host.h"
#include "platform/system/web_view.h"

class CFixHtmlView : public plat::WebViewSink {
 public:
  // A null view is the platform's page view; a null host is the application.
  explicit CFixHtmlView(std::unique_ptr<plat::WebView> view = nullptr, WebPageHost* host = nullptr);
  ~CFixHtmlView() override;
  CFixHtmlView(const CFixHtmlView&) = delete;
  CFixHtmlView& operator=(const CFixHtmlView&) = delete;

  // Post data of `post_length` bytes (its text's length when 0) goes with the request.
  void Navigate2(const std::string& url, uint32_t flags = 0, const char* target = nullptr,
                 const char* headers = nullptr, const void* post_data = nullptr, uint32_t post_length = 0);
  void EnableUrlCheck(int flag) { url_check_ = flag; }
  int IsUrlCheckEnabled() const { return url_check_; }
  void SetAllowListFile(const std::string& path) { allow_list_file_ = path; }
  const std::string& GetAllowListFile() const { return allow_list_file_; }
  void Refresh2(int level);

  // Before each navigation: *cancel set stops it.
  virtual void OnBeforeNavigate2(const std::string& url, bool* cancel);
  // The host of the url, its parent domain or its last two labels is on the
  // list; any other scheme than http and https is refused.
  virtual bool IsUrlAllowed(const std::string& url);
  // Reads the list file again; the number of hosts.
  virtual int LoadAllowList(std::vector<std::string>* list);

  plat::WebView* view() const { return view_.get(); }
  WebPageHost* host() const { return host_; }
  // Called whenever the page's picture changed (the owner draws it).
  void SetOnDrawn(std::function<void()> on_drawn) { on_drawn_ = std::move(on_drawn); }

  // plat::WebViewSink.
  bool OnBeforeNavigate(const std::string& url) override;
  void OnDocumentComplete(const std::string& url) override;
  void OnNavigateError(const std::string& url, int status) override;
  void OnPageDrawn() override;

 protected:
  virtual void OnDocumentComplete2(const std::string& /*url*/) {}
  virtual void OnNavigateError2(const std::string& /*url*/, int /*status*/) {}

 private:
  std::unique_ptr<plat::WebView> view_;
  std::function<void()> on_drawn_;
  AppWebPageHost app_host_;
  WebPageHost* host_;
  int url_check_ = 0;
  std::string allow_list_file_;
};
