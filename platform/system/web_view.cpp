/*
 * Two web views that draw nothing here: one passes an allowed URL to OpenUrl, the other records it
 * and reports a preset outcome.
 */
#include "platform/system/web_view.h"

namespace plat {

void BrowserWebView::Navigate(const std::string& url, const std::string& /*headers*/,
                              const std::string& /*post_data*/) {
  if (!MayNavigate(url)) return;
  if (!OpenUrl(url, launch_)) {
    Failed(url, kStatusNotOpened);
    return;
  }
  // Reports only that the launch succeeded; the page itself may still fail to load.
  Completed(url);
}

// The page lives in the browser now; there is nothing here to reload.
void BrowserWebView::Refresh(int /*level*/) {}

void NullWebView::Navigate(const std::string& url, const std::string& headers, const std::string& post_data) {
  if (!MayNavigate(url)) {
    cancelled_.push_back(url);
    return;
  }
  // Recorded before the outcome is chosen, so failed requests are kept too.
  requests_.push_back({url, headers, post_data});
  for (const Failing& f : failing_) {
    if (f.url == url) {
      Failed(url, f.status);
      return;
    }
  }
  Completed(url);
}

int NullWebView::ClickLinksByText(std::string_view text) {
  int clicked = 0;
  for (const std::string& link : links_) {
    // Whole text must match; duplicates count, so "a" against a, b, a gives 2.
    if (link != text) continue;
    clicked_.push_back(link);
    ++clicked;
  }
  return clicked;
}

}  // namespace plat
