#pragma once
// While one of these is registered, the engine's failure boxes open as system
// message boxes drawn by the engine itself, with one OK button, and the call
// returns at once. Before it exists, after it is gone and on other threads
// than its own, the handler installed before it takes the boxes (the
// platform's plain message box once there is a display).
#include <thread>

#include "engine/core/util/error_box.h"
#include "engine/objects/engine_object.h"

class EngineErrorBox : public EngineObject {
 public:
  EngineErrorBox() = default;
  ~EngineErrorBox() override;

  void OnCreate() override;

 private:
  static void Show(const ErrorBoxRequest& request);

  ErrorBoxHandler previous_ = nullptr;
  std::thread::id thread_;
  bool installed_ = false;
};
