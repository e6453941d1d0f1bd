#pragma once
// A page view used as a child control of a window: it gets a message-only
// window of its own, through which page commands reach it, and remembers the
// window it was made for. As a child control it has a place in its parent's
// client area, an id and a shown state; the parent draws the page's picture
// there while it is shown and hands it the input that falls on it.
#include <memory>

#include "frame/core/pages/fix_html_view.h"
#include "platform/messages/window.h"

class CHtmlCtrl : public CFixHtmlView, public plat::Window {
 public:
  struct Place {
    int left = 0, top = 0, width = 0, height = 0;
  };

  explicit CHtmlCtrl(std::unique_ptr<plat::WebView> view = nullptr, WebPageHost* host = nullptr)
      : CFixHtmlView(std::move(view), host) {}
  ~CHtmlCtrl() override { Destroy(); }

  // Makes the control's window on the calling thread; `parent` may be 0.
  [[nodiscard]] bool Create(plat::HWND parent);
  plat::HWND GetParentWindow() const { return parent_; }

  // Takes the place of the parent's control `control_id`, which stood at
  // `place`: the control is made for the parent, shown, with that id.
  bool AttachToStatic(int control_id, plat::HWND parent, const Place& place);
  // The place in the parent's client area; the page is drawn at its size.
  void MoveWindow(const Place& place);
  void ShowWindow(bool shown) { shown_ = shown; }
  bool IsWindowVisible() const { return shown_; }
  const Place& GetPlace() const { return place_; }
  int GetDlgCtrlID() const { return control_id_; }

  // Pointer input the parent got at (x, y) of its client area (WM_MOUSEMOVE,
  // button and wheel messages; `wheel` in notches): true when it fell on the
  // shown page, which then has it.
  bool OnParentPointer(plat::UINT message, int x, int y, int wheel = 0);

 private:
  plat::HWND parent_ = 0;
  Place place_;
  int control_id_ = 0;
  bool shown_ = false;
};
