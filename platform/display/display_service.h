#pragma once
// The display service owns the backend on the process's main thread. Other
// threads reach it with Call(), which waits for the answer while still
// handling messages sent to the caller, so two threads that both ask each
// other never lock up.
#include <atomic>
#include <functional>
#include <memory>

#include "platform/display/display_backend.h"
#include "platform/messages/message_queue.h"
#include "platform/messages/window.h"

namespace plat {

class DisplayService {
 public:
  explicit DisplayService(std::unique_ptr<DisplayBackend> backend);
  ~DisplayService();
  DisplayService(const DisplayService&) = delete;
  DisplayService& operator=(const DisplayService&) = delete;

  // On the thread that is to serve (the main thread): opens the backend.
  [[nodiscard]] bool Open();
  // Serves requests until Stop(); then closes the backend.
  void Serve();
  // Any thread.
  void Stop();
  // On the service thread, once the backend's connection is gone: serves
  // until Stop(), refusing every call, and leaves the backend as it is.
  void ServeLost();

  // Runs `fn` on the service thread and waits for it; false when the service
  // is not serving.
  bool Call(const std::function<void(DisplayBackend&)>& fn);

  ThreadId thread_id() const { return thread_; }
  DisplayBackend& backend() { return *backend_; }

 private:
  class Port;
  std::unique_ptr<DisplayBackend> backend_;
  std::unique_ptr<Port> port_;        // service thread only
  std::atomic<HWND> port_handle_{0};  // what other threads send to
  ThreadId thread_ = 0;
};

// The running service, or null outside RunApplication.
DisplayService* GetDisplayService();
void SetDisplayService(DisplayService* service);

// Runs `fn` on the display thread (directly when already there) and waits for
// it; false without a running service.
bool RunOnDisplayThread(const std::function<void()>& fn);

}  // namespace plat
