#pragma once
// The client's end of the hall link: the main window and the wait tip
// published for the hall, the posts and records sent to the hall window, the
// AES stage, the sign requests and the watch that notices the hall going away.
// Records are taken only from the hall window the command line names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frame/core/hall/hall_records.h"
#include "frame/core/hall/hall_sign_requests.h"
#include "platform/system/hall_link.h"
#include "platform/messages/win_messages.h"

class CHallConnection {
 public:
  static constexpr uintptr_t kWatchTimer = 0x4857;
  static constexpr uint32_t kWatchPeriodMs = 1000;

  CHallConnection(uint32_t hall_window, const std::array<uint8_t, CHallCodec::kKeyBlockSize>& key_block);
  ~CHallConnection();
  CHallConnection(const CHallConnection&) = delete;
  CHallConnection& operator=(const CHallConnection&) = delete;

  // The one connection of the process (the wait tip reaches it), or null.
  static CHallConnection* Current();

  uint32_t hall_window() const { return hall_window_; }
  // The main window receives the hall's records, the wait tip its sign answers.
  bool PublishMainWindow(plat::HWND main);
  bool PublishWaitTip(plat::HWND tip);
  // The handle the hall knows a published local window by; other values as they are.
  uint32_t HallHandleOf(plat::HWND local) const;
  uint32_t main_handle() const;

  bool HallWindowExists() const;
  // From the main window to the hall window.
  [[nodiscard]] bool Post(plat::UINT message, uint32_t wParam, uint32_t lParam) const;
  bool Send(uint32_t kind, uint32_t wParam, const void* data, size_t size, uint32_t timeout_ms) const;
  // To the first window of the hall's class (the hall need not be ours).
  [[nodiscard]] bool PostToHallClass(plat::UINT message, uint32_t wParam, uint32_t lParam) const;

  const CHallCodec& codec() const { return codec_; }
  CHallSignRequests& sign_requests() { return sign_requests_; }
  // The wait tip's handling of a copied record: a sign answer is decoded and
  // handed to the waiting request; anything else is refused.
  plat::LRESULT OnWaitTipCopyData(const plat::COPYDATASTRUCT& data);

  // Checks the hall window every second on the calling thread (the timer
  // belongs to `window`); `gone` runs once when it has disappeared.
  bool WatchHallWindow(plat::HWND window, std::function<void()> gone);
  void StopWatch();

 private:
  uint32_t hall_window_;
  CHallCodec codec_;
  CHallSignRequests sign_requests_;
  std::unique_ptr<plat::HallLink> main_link_;
  std::unique_ptr<plat::HallLink> tip_link_;
  plat::HWND watch_window_ = 0;
  std::function<void()> on_gone_;
};
