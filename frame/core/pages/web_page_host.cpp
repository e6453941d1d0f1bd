/*
 * Passes each request on to the process's application, looked up anew at every call. While there
 * is none, URLs come back unsigned, posts return 0 and nothing opens.
 */
#include "frame/core/pages/web_page_host.h"

#include "frame/core/app/game_frame_app.h"

std::string AppWebPageHost::MakeSignedUrl(const std::string& url, int sign) {
  return GetApp() ? GetApp()->MakeSignedUrl(url, sign) : url;
}

void AppWebPageHost::OpenUrlInBrowser(const std::string& url, int sign) {
  if (GetApp()) GetApp()->OpenUrlInBrowser(url, sign);
}

// No application counts as offline, which makes CGameUrl::Open ask for sign 0.
int AppWebPageHost::IsOffline() { return GetApp() ? GetApp()->IsOffline() : 1; }

int AppWebPageHost::GetMyUserId() { return GetApp() ? GetApp()->GetMyUserId() : 0; }

int AppWebPageHost::PostToGameHall(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
  return GetApp() ? GetApp()->PostToGameHall(message, wParam, lParam) : 0;
}

std::array<uint8_t, 16> AppWebPageHost::GetAllowListKey() {
  return GetApp() ? GetApp()->GetAllowListKey() : std::array<uint8_t, 16>{};
}
