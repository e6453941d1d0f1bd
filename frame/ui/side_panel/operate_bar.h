#pragma once
// A plain picture bar of the side panel with room for three buttons
// ("OpereateBar"). The side-panel layer can make it; it only matters for
// the panel's layout.
#include "engine/objects/control.h"

class OperateBar : public Control {
 public:
  static constexpr const char* kObjectName = "OpereateBar";

  OperateBar() = default;
  ~OperateBar() override = default;

  void OnCreate() override;
  virtual void Layout();

 private:
  // No one fills them yet: the layout leaves their places empty.
  GameObject* buttons_[3] = {};
};
