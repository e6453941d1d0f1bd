#include "frame/core/pages/html_ctrl.h"

bool CHtmlCtrl::Create(plat::HWND parent) {
  parent_ = parent;
  return handle() != 0 || CreateMessageOnly();
}
