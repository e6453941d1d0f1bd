#pragma once
// What the frame's page views reach beyond the page: the browser and the
// signing of the platform's pages, the hall, and the allow-list key. The
// application answers through AppWebPageHost; tests put doubles in its place.
#include <array>
#include <cstdint>
#include <string>

#include "platform/messages/win_messages.h"

class WebPageHost {
 public:
  virtual ~WebPageHost() = default;
  virtual std::string MakeSignedUrl(const std::string& url, int sign) = 0;
  virtual void OpenUrlInBrowser(const std::string& url, int sign) = 0;
  virtual int IsOffline() = 0;
  virtual int GetMyUserId() = 0;
  virtual int PostToGameHall(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) = 0;
  virtual std::array<uint8_t, 16> GetAllowListKey() = 0;
};

// The process's application (GetApp); does nothing without one.
class AppWebPageHost final : public WebPageHost {
 public:
  std::string MakeSignedUrl(const std::string& url, int sign) override;
  void OpenUrlInBrowser(const std::string& url, int sign) override;
  int IsOffline() override;
  int GetMyUserId() override;
  int PostToGameHall(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override;
  std::array<uint8_t, 16> GetAllowListKey() override;
};
