/*
 * Holds the client's side of the talk with the hall. The main and wait-tip windows are published
 * as links that accept records from the one hall window; outgoing posts and records carry the main
 * window's handle, so PublishMainWindow comes before them. Sign answers reach the wait tip, are
 * decoded and wake the request waiting in sign_requests_. A timer polls the hall window and
 * reports once when it is gone.
 */
#include "frame/core/hall/hall_connection.h"

#include <atomic>
#include <vector>

#include "net/qrx_log.h"
#include "platform/messages/message_queue.h"

namespace {

std::atomic<CHallConnection*> g_current{nullptr};

std::unique_ptr<plat::HallLink> PublishFromHall(plat::HWND window, const char* class_name, uint32_t hall) {
  std::string error;
  auto link = plat::HallLink::Publish(window, class_name, &error);
  if (!link) {
    QrxLog("大厅连接: %s", error.c_str());
    return nullptr;
  }
  link->AcceptOnlyFrom(hall);
  // The hall answers with copied records only; every message it could post
  // would reach a handler that takes its numbers for pointers.
  link->AcceptPostsOf({});
  link->SetRefusalHandler([](const std::string& why) { QrxLog("%s", why.c_str()); });
  return link;
}

}  // namespace

CHallConnection::CHallConnection(uint32_t hall_window, const std::array<uint8_t, CHallCodec::kKeyBlockSize>& key)
    : hall_window_(hall_window), codec_(key) {
  CHallConnection* expected = nullptr;
  // The exchange fails while another connection is registered, so the first one stays current.
  g_current.compare_exchange_strong(expected, this);
}

CHallConnection::~CHallConnection() {
  StopWatch();
  // No more records arrive once the links are gone.
  main_link_.reset();
  tip_link_.reset();
  CHallConnection* self = this;
  // Clears the pointer only if it is ours, so destroying a connection that never registered leaves
  // the current one in place.
  g_current.compare_exchange_strong(self, nullptr);
}

CHallConnection* CHallConnection::Current() { return g_current.load(); }

bool CHallConnection::PublishMainWindow(plat::HWND main) {
  main_link_ = PublishFromHall(main, "QpGameFrame", hall_window_);
  return main_link_ != nullptr;
}

bool CHallConnection::PublishWaitTip(plat::HWND tip) {
  tip_link_ = PublishFromHall(tip, "QpWaitTip", hall_window_);
  return tip_link_ != nullptr;
}

uint32_t CHallConnection::HallHandleOf(plat::HWND local) const {
  if (main_link_ && local == main_link_->window()) return main_link_->handle();
  if (tip_link_ && local == tip_link_->window()) return tip_link_->handle();
  return local;
}

uint32_t CHallConnection::main_handle() const { return main_link_ ? main_link_->handle() : 0; }

bool CHallConnection::HallWindowExists() const { return hall_window_ && plat::RemoteWindowExists(hall_window_); }

bool CHallConnection::Post(plat::UINT message, uint32_t wParam, uint32_t lParam) const {
  return plat::PostRemoteMessage(main_handle(), hall_window_, message, wParam, lParam);
}

bool CHallConnection::Send(uint32_t kind, uint32_t wParam, const void* data, size_t size, uint32_t timeout_ms) const {
  return plat::SendRemoteCopyData(main_handle(), hall_window_, wParam, kind, data, size, timeout_ms);
}

bool CHallConnection::PostToHallClass(plat::UINT message, uint32_t wParam, uint32_t lParam) const {
  // Looked up on each call by class name, so it may be a different window from hall_window_.
  uint32_t hall = plat::FindRemoteWindow(kHallWindowClass);
  return hall && plat::PostRemoteMessage(main_handle(), hall, message, wParam, lParam);
}

plat::LRESULT CHallConnection::OnWaitTipCopyData(const plat::COPYDATASTRUCT& data) {
  if (data.dwData != kHallDataSignAnswer) {
    QrxLog("等待框收到大厅数据%u, 不处理", static_cast<unsigned>(data.dwData));
    return 0;
  }
  // Decoding keeps the length, so a buffer of the record's own size is enough and the sender's
  // bytes stay unchanged.
  std::vector<uint8_t> plain(data.cbData);
  codec_.Decode(plain.size(), data.lpData, plain.data());
  return sign_requests_.Answer(plain.data(), plain.size());
}

bool CHallConnection::WatchHallWindow(plat::HWND window, std::function<void()> gone) {
  StopWatch();
  on_gone_ = std::move(gone);
  watch_window_ = window;
  uintptr_t id =
      plat::SetTimer(window, kWatchTimer, kWatchPeriodMs, [this](plat::HWND, plat::UINT, uintptr_t, uint32_t) {
        if (HallWindowExists()) return;
        QrxLog("游戏大厅已经关闭");
        // StopWatch clears on_gone_, so the callback is moved to a local first. Stopping before
        // the call keeps a later tick from reporting again and leaves alone a new watch that the
        // callback may start.
        auto gone_now = std::move(on_gone_);
        StopWatch();
        if (gone_now) gone_now();
      });
  if (!id) watch_window_ = 0;
  return id != 0;
}

void CHallConnection::StopWatch() {
  if (watch_window_) plat::KillTimer(watch_window_, kWatchTimer);
  watch_window_ = 0;
  on_gone_ = nullptr;
}
