/*
 * Gives a page view a place inside a parent window and passes on the pointer input that falls
 * there. AttachToStatic makes the window, then sets place and visibility, and OnParentPointer
 * relies on both to decide what the page gets.
 */
#include "frame/core/pages/html_ctrl.h"

bool CHtmlCtrl::Create(plat::HWND parent) {
  parent_ = parent;
  // An existing window is kept, so a second call only changes the remembered parent.
  return handle() != 0 || CreateMessageOnly();
}

bool CHtmlCtrl::AttachToStatic(int control_id, plat::HWND parent, const Place& place) {
  if (!Create(parent)) return false;
  control_id_ = control_id;
  MoveWindow(place);
  ShowWindow(true);
  return true;
}

void CHtmlCtrl::MoveWindow(const Place& place) {
  place_ = place;
  view()->SetSize(place.width, place.height);
}

bool CHtmlCtrl::OnParentPointer(plat::UINT message, int x, int y, int wheel) {
  if (!shown_) return false;
  const int px = x - place_.left, py = y - place_.top;
  // Right and bottom edges are outside: left 10 and width 100 take x from 10 to 109.
  if (px < 0 || py < 0 || px >= place_.width || py >= place_.height) return false;
  plat::WebView* v = view();
  switch (message) {
    case plat::WM_MOUSEMOVE: v->PointerMove(px, py); break;
    case plat::WM_LBUTTONDOWN: v->PointerButton(px, py, 1, true); break;
    case plat::WM_LBUTTONUP: v->PointerButton(px, py, 1, false); break;
    case plat::WM_RBUTTONDOWN: v->PointerButton(px, py, 3, true); break;
    case plat::WM_RBUTTONUP: v->PointerButton(px, py, 3, false); break;
    case plat::WM_MOUSEWHEEL: v->Wheel(px, py, wheel); break;
    default: return false;
  }
  return true;
}
