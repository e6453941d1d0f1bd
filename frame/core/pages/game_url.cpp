/*
 * Sorts a URL by its scheme prefix and carries out the platform's commands. Intercept comes first:
 * old and new scheme URLs are answered with kOpen and left for a later Open, two app commands are
 * posted to the hall at once, and other URLs are left to the page. Open then swaps the scheme for
 * http or https and loads the signed URL in the owner's page or passes it to the browser.
 */
#include "frame/core/pages/game_url.h"

#include <strings.h>

#include "frame/core/pages/game_html_ctrl.h"
#include "frame/core/hall/hall_records.h"

namespace {

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

}  // namespace

bool CGameUrl::IsOldSchemeUrl() const { return StartsWithNoCase(url_, "qpzold:"); }
bool CGameUrl::IsNewSchemeUrl() const { return StartsWithNoCase(url_, "qpznew:"); }
bool CGameUrl::IsBlankUrl() const { return url_ == "about:blank"; }
bool CGameUrl::IsHttpUrl() const { return StartsWithNoCase(url_, "http:"); }
bool CGameUrl::IsAppSchemeUrl() const { return StartsWithNoCase(url_, "qpzapp:"); }

bool CGameUrl::IsAppCommand(const char* command) const {
  std::string full = std::string("qpzapp:") + "//" + command + "/";
  return strcasecmp(url_.c_str(), full.c_str()) == 0;
}

bool CGameUrl::IsChangeClothingUrl() const { return IsAppCommand("changeclothing"); }
bool CGameUrl::IsBecomeMemberUrl() const { return IsAppCommand("becomemember"); }
bool CGameUrl::IsMemberCloseUrl() const { return IsAppCommand("memberclose"); }

CGameUrl::Route CGameUrl::Intercept() {
  if (IsOldSchemeUrl() || IsNewSchemeUrl()) return Route::kOpen;
  if (!IsAppSchemeUrl()) return Route::kNavigate;
  WebPageHost* host = owner_ ? owner_->host() : nullptr;
  if (IsChangeClothingUrl()) {
    if (host) host->PostToGameHall(kHallMsgChangeClothing, static_cast<plat::WPARAM>(host->GetMyUserId()), 0);
    return Route::kHandled;
  }
  if (IsBecomeMemberUrl()) {
    if (host) host->PostToGameHall(kHallMsgBecomeMember, static_cast<plat::WPARAM>(host->GetMyUserId()), 0);
    return Route::kHandled;
  }
  // Closing posts nothing here and is only reported as handled; an app URL with an unknown command
  // navigates like an ordinary one.
  return IsMemberCloseUrl() ? Route::kHandled : Route::kNavigate;
}

void CGameUrl::Open() {
  if (!owner_) return;
  WebPageHost* host = owner_->host();
  std::string u = ToHttpUrl();
  // A command link on a secure page does not fall back to the clear, where
  // the user's sign would not go.
  if (owner_->ShowsSecurePage()) u.insert(4, "s");
  int sign = host->IsOffline() ? 0 : 1;
  if (IsNewSchemeUrl())
    host->OpenUrlInBrowser(u, sign);
  else if (IsOldSchemeUrl())
    owner_->Navigate2(host->MakeSignedUrl(u, sign));
}

std::string CGameUrl::ToHttpUrl() const {
  size_t colon = url_.find(':');
  return colon == std::string::npos ? std::string("http") : "http" + url_.substr(colon);
}
