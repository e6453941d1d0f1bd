/*
 * Connects a platform page view to the frame: requests go down to view_, and its events come back
 * through the sink calls, which pass them to overridable hooks. A navigation runs from
 * OnBeforeNavigate through OnBeforeNavigate2 and, when the check is enabled, on to IsUrlAllowed
 * and the allow list.
 */
#include "frame/core/pages/fix_html_view.h"

#include <cstring>

#include "frame/core/pages/url_helpers.h"
#include "net/qrx_log.h"
#include "platform/system/page_engine.h"

CFixHtmlView::CFixHtmlView(std::unique_ptr<plat::WebView> view, WebPageHost* host)
    : view_(view ? std::move(view) : plat::CreatePageView()), host_(host ? host : &app_host_) {
  view_->SetSink(this);
}

// The view is detached before the members go, so it can't call a half-destroyed sink.
CFixHtmlView::~CFixHtmlView() { view_->SetSink(nullptr); }

void CFixHtmlView::Navigate2(const std::string& url, uint32_t /*flags*/, const char* /*target*/,
                             const char* headers, const void* post_data, uint32_t post_length) {
  std::string post;
  if (post_data) {
    // With length 0 the data must end in a NUL, since it is measured as text.
    size_t n = post_length ? post_length : std::strlen(static_cast<const char*>(post_data));
    post.assign(static_cast<const char*>(post_data), n);
  }
  view_->Navigate(url, headers ? headers : "", post);
}

void CFixHtmlView::Refresh2(int level) { view_->Refresh(level); }

void CFixHtmlView::OnBeforeNavigate2(const std::string& url, bool* cancel) {
  if (url_check_ && !IsUrlAllowed(url)) {
    QrxLog("网页不在允许的网站之列: %s", url.c_str());
    *cancel = true;
  }
}

bool CFixHtmlView::IsUrlAllowed(const std::string& url) {
  std::string host = NavigationHost(url);
  if (host.empty()) return false;
  std::vector<std::string> list;
  // An empty list refuses every host. It is loaded again for each check.
  if (LoadAllowList(&list) == 0) return false;
  return IsHostOnAllowList(host, list);
}

int CFixHtmlView::LoadAllowList(std::vector<std::string>* list) {
  std::vector<std::string> hosts = LoadHostAllowList(allow_list_file_, host_->GetAllowListKey());
  // Appends, so the count returned includes hosts the caller's list already held.
  list->insert(list->end(), hosts.begin(), hosts.end());
  return static_cast<int>(list->size());
}

bool CFixHtmlView::OnBeforeNavigate(const std::string& url) {
  bool cancel = false;
  OnBeforeNavigate2(url, &cancel);
  return cancel;
}

void CFixHtmlView::OnDocumentComplete(const std::string& url) { OnDocumentComplete2(url); }

void CFixHtmlView::OnNavigateError(const std::string& url, int status) { OnNavigateError2(url, status); }

void CFixHtmlView::OnPageDrawn() {
  if (on_drawn_) on_drawn_();
}
