#pragma once
// The view where no browser engine can run (no display, or the engine is
// missing): its picture is a plain notice that the page cannot be shown, and
// every navigation its owner lets go fails.
#include "platform/system/web_view.h"

namespace plat {

class NoticeWebView final : public WebView {
 public:
  // The status of a page that could not be shown.
  static constexpr int kStatusNoEngine = static_cast<int>(0x800C0005u);

  void SetSize(int width, int height) override;
  void Navigate(const std::string& url, const std::string& headers, const std::string& post_data) override;
  void Refresh(int) override {}
  int ClickLinksByText(std::string_view) override { return 0; }

 private:
  void Draw();
};

}  // namespace plat
