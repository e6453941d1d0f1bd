#include "engine/objects/engine_error_box.h"

#include <mutex>

namespace {

std::mutex g_lock;
EngineErrorBox* g_current = nullptr;

}  // namespace

void EngineErrorBox::OnCreate() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (installed_) return;
  // One at a time: a second box host stays idle.
  if (g_current) return;
  previous_ = GetErrorBoxHandler();
  thread_ = std::this_thread::get_id();
  g_current = this;
  installed_ = true;
  SetErrorBoxHandler(&EngineErrorBox::Show);
}

EngineErrorBox::~EngineErrorBox() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!installed_ || g_current != this) return;
  g_current = nullptr;
  SetErrorBoxHandler(previous_);
}

void EngineErrorBox::Show(const ErrorBoxRequest& request) {
  EngineErrorBox* host = nullptr;
  ErrorBoxHandler fallback = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_current) return;
    fallback = g_current->previous_;
    if (g_current->thread_ == std::this_thread::get_id() && g_current->IsRegistered()) host = g_current;
  }
  if (!host) {
    if (fallback) fallback(request);
    return;
  }
  // An OK event that names nobody: the button is there, its result is dropped.
  const EngineEvent ok{};
  host->ShowSystemMessage(request.text.c_str(), &ok, nullptr, -1);
}
