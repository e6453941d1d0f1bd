/*
 * Carries functions from any thread to the one that owns the backend. Call sends the function's
 * address to the port window, whose WindowProc runs it there and answers 1. Open has to run first,
 * on the thread that will serve, because it creates the port and records the thread id there.
 */
#include "platform/display/display_service.h"

#include <atomic>

namespace plat {

namespace {
constexpr UINT kCallMessage = WM_USER + 1;
std::atomic<DisplayService*> g_service{nullptr};
}  // namespace

// The service's hidden window: requests arrive as sent messages.
class DisplayService::Port final : public Window {
 public:
  explicit Port(DisplayBackend& backend) : backend_(backend) {}
  ~Port() override { Destroy(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kCallMessage) return Window::WindowProc(message, wParam, lParam);
    // The 0 makes Call return false, so the caller learns that its function never ran.
    if (backend_.Lost()) return 0;
    (*reinterpret_cast<const std::function<void(DisplayBackend&)>*>(wParam))(backend_);
    backend_.AfterCall();
    return 1;
  }

 private:
  DisplayBackend& backend_;
};

DisplayService::DisplayService(std::unique_ptr<DisplayBackend> backend) : backend_(std::move(backend)) {}

DisplayService::~DisplayService() = default;

bool DisplayService::Open() {
  if (!backend_ || port_) return false;
  if (!backend_->Open()) return false;
  port_ = std::make_unique<Port>(*backend_);
  if (!port_->CreateMessageOnly()) {
    port_.reset();
    backend_->Close();
    return false;
  }
  thread_ = GetCurrentThreadId();
  port_handle_ = port_->handle();
  return true;
}

void DisplayService::Serve() {
  if (!port_) return;
  Msg m;
  while (GetMessage(m)) DispatchMessage(m);
  // Cleared before the port goes, so that a later Call fails its zero test instead of sending to a
  // destroyed window.
  port_handle_ = 0;
  port_.reset();
  backend_->Close();
}

void DisplayService::ServeLost() {
  Msg m;
  while (GetMessage(m)) DispatchMessage(m);
}

void DisplayService::Stop() {
  if (thread_ != 0) PostThreadMessage(thread_, WM_QUIT, 0, 0);
}

bool DisplayService::Call(const std::function<void(DisplayBackend&)>& fn) {
  HWND h = port_handle_.load();
  // The pointer to `fn` stays good because SendMessage returns only once the request is answered.
  return h != 0 && SendMessage(h, kCallMessage, reinterpret_cast<WPARAM>(&fn), 0) == 1;
}

DisplayService* GetDisplayService() { return g_service.load(); }

bool RunOnDisplayThread(const std::function<void()>& fn) {
  DisplayService* service = GetDisplayService();
  if (!service) return false;
  // Running directly bypasses the port, so its Lost() test is repeated here; AfterCall is not run
  // on this path.
  if (service->thread_id() == GetCurrentThreadId()) {
    if (service->backend().Lost()) return false;
    fn();
    return true;
  }
  return service->Call([&](DisplayBackend&) { fn(); });
}

void SetDisplayService(DisplayService* service) { g_service.store(service); }

}  // namespace plat
