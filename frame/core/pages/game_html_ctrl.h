#pragma once
// The frame's page control: it routes the platform's command URLs (opened in
// the page or the browser, or handed to the hall), and tracks whether its page
// loaded or failed. Its owner reads the two flags.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "frame/core/pages/game_url.h"
#include "frame/core/pages/html_ctrl.h"

// To the control or its parent: wParam names a URL to open or to close on.
// The control's own messages carry a ticket it keeps the URL under; its
// parent's carry a CGameUrl made with new, which the parent deletes.
constexpr plat::UINT WM_GAME_URL = 0x85B9;

class CGameHtmlCtrl : public CHtmlCtrl {
 public:
  explicit CGameHtmlCtrl(std::unique_ptr<plat::WebView> view = nullptr, WebPageHost* host = nullptr)
      : CHtmlCtrl(std::move(view), host) {}
  ~CGameHtmlCtrl() override { Destroy(); }

  void EnableCommandUrls(int flag) { command_urls_ = flag; }
  // Clicks every link of the page whose text is exactly `text`.
  void ClickLinkByText(const std::string& text);
  // A command for the page: its script function of that name runs.
  void RunPageFunction(const std::string& name);

  void OnBeforeNavigate2(const std::string& url, bool* cancel) override;
  virtual void OnNavigateError(const std::string& url, const std::string& frame, int status, bool* cancel);

  int IsFailed() const { return failed_; }
  int IsLoaded() const { return loaded_; }
  // URLs waiting for the control's window to open them.
  size_t PendingUrls() const { return pending_.size(); }
  // The page last shown came over https.
  bool ShowsSecurePage() const { return secure_page_; }

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;
  void OnDocumentComplete2(const std::string& url) override;
  void OnNavigateError2(const std::string& url, int status) override;

 private:
  int failed_ = 0;
  int loaded_ = 0;
  int command_urls_ = 0;
  bool secure_page_ = false;
  uintptr_t next_ticket_ = 1;
  std::map<uintptr_t, std::unique_ptr<CGameUrl>> pending_;
};
