/*
 * Sorts each navigation by what CGameUrl::Intercept says of the url: ordinary pages go on to the
 * base class and its allow-list check, urls to open wait in pending_ until WindowProc runs them,
 * and handled ones end here, some with a message to the parent window. The last two routes cancel
 * the navigation.
 */
#include "frame/core/pages/game_html_ctrl.h"

#include "net/qrx_log.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

void CGameHtmlCtrl::ClickLinkByText(const std::string& text) { view()->ClickLinksByText(text); }

void CGameHtmlCtrl::RunPageFunction(const std::string& name) { view()->RunFunction(name); }

void CGameHtmlCtrl::OnBeforeNavigate2(const std::string& url, bool* cancel) {
  auto game_url = std::make_unique<CGameUrl>(this, url);
  switch (game_url->Intercept()) {
    case CGameUrl::Route::kNavigate:
      // The browser's own page for a cancelled navigation.
      if (Lower(url).find("navcancl.") != std::string::npos) failed_ = 1;
      game_url.reset();
      // A link the allow list refuses leaves the page that is shown as it was.
      CHtmlCtrl::OnBeforeNavigate2(url, cancel);
      return;
    case CGameUrl::Route::kOpen: {
      uintptr_t ticket = next_ticket_++;
      // The message carries a ticket number, and the map keeps the object until it arrives. If the
      // post fails, nothing is stored and the object goes with this scope.
      if (handle() && plat::PostMessage(handle(), WM_GAME_URL, ticket, 0))
        pending_.emplace(ticket, std::move(game_url));
      else
        QrxLog("网页命令无法执行: %s", url.c_str());
      break;
    }
    case CGameUrl::Route::kHandled:
      if (command_urls_ && game_url->IsMemberCloseUrl() && GetParentWindow()) {
        // Once posted, the object belongs to the receiver, so it is released first; after a failed
        // post it is still ours to delete.
        CGameUrl* raw = game_url.release();
        if (!plat::PostMessage(GetParentWindow(), WM_GAME_URL, reinterpret_cast<plat::WPARAM>(raw), 0)) delete raw;
      }
      break;
  }
  *cancel = true;
}

plat::LRESULT CGameHtmlCtrl::WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (message != WM_GAME_URL) return CHtmlCtrl::WindowProc(message, wParam, lParam);
  auto it = pending_.find(static_cast<uintptr_t>(wParam));
  if (it == pending_.end()) return 0;
  // Taken out of the map before Open, so a ticket works once and a repeated or unknown one gives
  // 0.
  std::unique_ptr<CGameUrl> url = std::move(it->second);
  pending_.erase(it);
  url->Open();
  return 1;
}

void CGameHtmlCtrl::OnDocumentComplete2(const std::string& url) {
  secure_page_ = Lower(url.substr(0, 6)) == "https:";
  // An earlier failure wins: a page that completes after failed_ is set doesn't count as loaded.
  if (!url.empty() && Lower(url).find("about:blank") == std::string::npos && !failed_) loaded_ = 1;
}

void CGameHtmlCtrl::OnNavigateError(const std::string& /*url*/, const std::string& /*frame*/, int /*status*/,
                                    bool* cancel) {
  *cancel = false;
  failed_ = 1;
}

void CGameHtmlCtrl::OnNavigateError2(const std::string& url, int status) {
  bool cancel = false;
  OnNavigateError(url, std::string(), status, &cancel);
}
