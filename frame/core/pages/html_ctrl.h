#pragma once
// A page view used as a child control of a window: it gets a message-only
// window of its own, through which page commands reach it, and remembers the
// window it was made for.
#include <memory>

#include "frame/core/pages/fix_html_view.h"
#include "platform/messages/window.h"

class CHtmlCtrl : public CFixHtmlView, public plat::Window {
 public:
  explicit CHtmlCtrl(std::unique_ptr<plat::WebView> view = nullptr, WebPageHost* host = nullptr)
      : CFixHtmlView(std::move(view), host) {}
  ~CHtmlCtrl() override { Destroy(); }

  // Makes the control's window on the calling thread; `parent` may be 0.
  [[nodiscard]] bool Create(plat::HWND parent);
  plat::HWND GetParentWindow() const { return parent_; }

 private:
  plat::HWND parent_ = 0;
};
