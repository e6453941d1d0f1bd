#pragma once
// Windows that another program may reach: the hall and the client find each
// other's windows, post messages and hand over copied data (WM_COPYDATA).
//
// A published window is a Unix seqpacket socket in a folder that only the
// user may enter (0700, checked), named "<handle>.<pid>.<class>". Its handle
// is a random 32-bit number that both programs pass around in place of a
// window handle; it is not the local HWND. Each message is one connection:
// the sender connects, sends one framed record and, for copied data, waits
// for the receiver's answer. The receiver takes records only from peers of
// its own user (SO_PEERCRED), checks that the sending handle belongs to the
// peer's process, and can be told to take records from one window only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages/win_messages.h"
#include "platform/messages/window.h"

namespace plat {

// lParam of a WM_COPYDATA that came over the link; valid during the call.
struct COPYDATASTRUCT {
  std::uintptr_t dwData = 0;
  std::uint32_t cbData = 0;
  const void* lpData = nullptr;
  std::uint32_t sender = 0;  // the sending window's published handle, checked
};

// The biggest copied record the link carries.
constexpr std::size_t kMaxLinkData = 128 * 1024;

// The folder of published windows: $QP_HALL_LINK_DIR when set, else
// "qp-hall-link" in $XDG_RUNTIME_DIR, else "/tmp/qp-hall-link-<uid>". Made
// when missing; nullopt (with `error`) when it is not a folder of this user
// closed to everybody else.
[[nodiscard]] std::optional<std::string> HallLinkFolder(std::string* error = nullptr);

class HallLink {
 public:
  // Publishes `window` under `class_name` (letters, digits, '_' and '-'). A
  // thread of the link takes the records: posts are posted to the window,
  // copied data is sent to it (so it is handled on the window's thread, in
  // its message loop). Null (with `error`) when the folder or socket fails.
  static std::unique_ptr<HallLink> Publish(HWND window, std::string_view class_name, std::string* error = nullptr);
  // Unpublishes. Safe on any thread, also inside the window's handling of a
  // record of this link.
  ~HallLink();
  HallLink(const HallLink&) = delete;
  HallLink& operator=(const HallLink&) = delete;

  std::uint32_t handle() const { return handle_; }
  HWND window() const { return window_; }
  // Records from any other window than `sender` are dropped (0: any window).
  void AcceptOnlyFrom(std::uint32_t sender);
  // Posted messages other than these are dropped (by default every message is
  // taken). A post carries two numbers only: a receiver whose messages carry
  // pointers inside its own process takes none of those from another program.
  void AcceptPostsOf(std::vector<UINT> messages);
  // Where refused records are reported (by default standard error); called
  // on the link's thread.
  void SetRefusalHandler(std::function<void(const std::string&)> handler);
  // How long a copied record waits for the window's thread to take it.
  void SetDeliveryTimeout(std::uint32_t ms);

 private:
  struct State;
  HallLink() = default;
  static void Main(std::shared_ptr<State> state);

  std::uint32_t handle_ = 0;
  HWND window_ = 0;
  std::shared_ptr<State> state_;
};

// Any thread. A published window exists while its process lives and its
// socket takes connections.
bool RemoteWindowExists(std::uint32_t handle);
// The first live published window of the class, 0 for none.
std::uint32_t FindRemoteWindow(std::string_view class_name);
// Posts to a published window; `from` is one of the caller's published
// windows (0: none, which receivers that name a sender refuse).
[[nodiscard]] bool PostRemoteMessage(std::uint32_t from, std::uint32_t to, UINT message, std::uint32_t wParam, std::uint32_t lParam);
// WM_COPYDATA to a published window. False when it is not there, refused the
// record or did not answer within `timeout_ms`; `result` gets its answer.
[[nodiscard]] bool SendRemoteCopyData(std::uint32_t from, std::uint32_t to, std::uint32_t wParam, std::uint32_t data_word,
                        const void* data, std::size_t size, std::uint32_t timeout_ms, LRESULT* result = nullptr);

}  // namespace plat
