/*
 * Opens the game connection, directly or through a proxy tunnel, and carries the requests over it.
 * ConnectServer reads the proxy settings and the receiving thread id, so LoadProxySettings and
 * SetThreadId have to come before it. Requests meet in SyncRequest, which blocks until the reply
 * while WhileWaiting dispatches a narrow choice of window messages. Code run by those messages can
 * call back into this object, so waiting_ turns away a nested request and disconnect_after_wait_
 * postpones a disconnect until the wait is over.
 */
#include "frame/core/connect/game_frame_connect.h"

#include <algorithm>
#include <cstring>

#include "engine/core/modules/quill_moss_wnd.h"
#include "engine/objects/engine_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect_helpers.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/wait/wait_cursor.h"
#include "net/qrx_log.h"
#include "net/qrx_packet.h"
#include "net/qrx_transforms.h"
#include "platform/messages/clock.h"
#include "platform/messages/message_queue.h"
#include "platform/files/ini_file.h"
#include "platform/files/secure_wipe.h"
#include "platform/text/wire_reader.h"

namespace {

// The first three limits are in seconds and the last in milliseconds, as their suffixes say.
constexpr int kProxyTimeoutS = 10;
constexpr int kTunnelConnectTimeoutS = 5;
constexpr int kConnectTimeoutS = 10;
constexpr uint32_t kFirstDataTimeoutMs = 10000;

// Keeps at most 31 bytes, kTextSize less one: a host of 40 bytes comes back as its first 31.
std::string Bounded(const std::string& text) { return text.substr(0, CGameFrameConnect::kTextSize - 1); }

}  // namespace

CGameFrameConnect::CGameFrameConnect(const plat::Secrets& secrets, const uint8_t* key, int key_bits,
                                     uint32_t cipher_flags, uint32_t compress_flags)
    : CGameChannelSocket(secrets, key, key_bits, cipher_flags, compress_flags) {}

CGameFrameConnect::~CGameFrameConnect() {
  // The worker was stopped before this runs (QrxConnection).
  tunnel_.Close();
  // Wiped here because the string's own destructor frees its memory without clearing it.
  plat::SecureWipe(proxy_password_);
}

void CGameFrameConnect::SelectChannelKey() { SelectKey(2, QRX_CIPHER_AES, 0); }

void CGameFrameConnect::Disconnect() {
  // Closing waits for the sends under way, the waiting one among them.
  if (waiting_) {
    // Only notes the wish. WhileWaiting then returns false, and SyncRequest calls Disconnect again
    // once waiting_ is cleared.
    disconnect_after_wait_ = true;
    return;
  }
  tunnel_.Close();
  Close();
}

// Missing entries mean no proxy, port 1080 and SOCKS5. The new values are read by the next
// ConnectServer; a connection already open is not touched.
void CGameFrameConnect::LoadProxySettings(const std::string& ini_path) {
  proxy_in_use_ = plat::GetPrivateProfileInt("PROXY", "Need", 0, ini_path);
  proxy_port_ = plat::GetPrivateProfileInt("PROXY", "Port", 1080, ini_path);
  proxy_type_ = plat::GetPrivateProfileInt("PROXY", "Sock", kProxySocks5, ini_path);
  proxy_host_ = Bounded(plat::GetProfileText("PROXY", "Host", "", ini_path));
  proxy_user_ = Bounded(plat::GetProfileText("PROXY", "User", "", ini_path));
  // Wiped before the assignment, which may release the old buffer with the former password still
  // in it.
  plat::SecureWipe(proxy_password_);
  proxy_password_ = Bounded(plat::GetProfileText("PROXY", "pwd", "", ini_path));
}

int CGameFrameConnect::ConnectServer(const char* name, const char* host, int port, int* proxy_failed) {
  WaitCursor cursor;
  if (proxy_failed) *proxy_failed = 0;
  // Also resets the tunnel, so both paths below start from closed sockets.
  Disconnect();
  int ok = 0;
  if (proxy_in_use_) {
    if (!tunnel_.ProxyConnect(host, port, proxy_type_, proxy_host_.c_str(), proxy_port_, proxy_user_.c_str(),
                              proxy_password_.c_str(), kProxyTimeoutS)) {
      // The proxy's error code is read before Close, while the tunnel still stands as it failed.
      QrxLog("代理服务器%s:%d连接失败(%d)", proxy_host_.c_str(), proxy_port_, int(tunnel_.GetProxyError()));
      tunnel_.Close();
      if (proxy_failed) *proxy_failed = 1;
      return 0;
    }
    // What the tunnel's Detach returns becomes the channel's socket, so the greeting and all later
    // traffic run through the proxy. The greeting is passed with one byte more than its stated
    // length, as on the direct path.
    ok = Attach(tunnel_.Detach(), 0, thread_id_, 0, ChannelGreeting(), int(ChannelGreetingLength() + 1),
                kFirstDataTimeoutMs, nullptr, 0, kTunnelConnectTimeoutS);
  } else {
    ok = Connect(host, port, kConnectTimeoutS, 0, thread_id_, 0, ChannelGreeting(),
                 int(ChannelGreetingLength() + 1), kFirstDataTimeoutMs);
  }
  if (ok) {
    // Remembered only after success; a failed attempt leaves the previous server's name, host and
    // port in place.
    server_port_ = port;
    server_name_ = Bounded(name ? name : "");
    server_host_ = Bounded(host ? host : "");
  }
  return ok;
}

// In seconds; GetRequestWaitMs turns it into milliseconds and may shorten it.
int CGameFrameConnect::GetRequestTimeout(uint32_t request_id) {
  switch (request_id) {
    case kRequestEnterGame:
    case kRequestEnterMatch:
    case kRequestAllowance:
    case kRequestAllowance2:
    case kRequestAllowanceConfig:
      return 30;
    case kRequestCheckVersion:
      return 15;
    case kRequestRoomOptions:
      return 5;
    default:
      return 10;
  }
}

uint32_t CGameFrameConnect::GetRequestWaitMs(uint32_t request_id) {
  // A negative time-out from an override counts as 0; cast to unsigned it would become an enormous
  // wait.
  uint32_t ms = static_cast<uint32_t>(std::max(GetRequestTimeout(request_id), 0)) * 1000u;
  // The limits combine by taking the smallest. A default request starts at 10000 ms; a cap of 200
  // makes it 200, and a silent server's limit of 1000 then changes nothing. Ids up to
  // kLastFrameRequestId ignore the cap.
  if (wait_cap_ms_ && request_id > kLastFrameRequestId) ms = std::min(ms, wait_cap_ms_);
  CGameFrameApp* app = GetApp();
  if (app && app->IsServerSilent()) ms = std::min(ms, kSilentWaitMs);
  return ms;
}

// An id not listed leaves the text as it was, so callers that want an empty text must clear it
// first.
void CGameFrameConnect::GetReplyText(std::string* text, uint32_t reply_id) {
  if (!text) return;
  switch (reply_id) {
    case 1000:
    case 1001:
    case 1010:
    case kReplyUnsupported: *text = frame_connect::ServiceReplyText(reply_id); break;
    case kReplyAuthFailed: *text = "用户认证失败。"; break;
    case kReplyTooEarlyToWatch: *text = "游戏还没有准备好,请稍候再旁观。"; break;
    case kReplyNoLookerPlace: *text = "没有空余的旁观位置。"; break;
    case kReplyEnterFailed60:
    case kReplyEnterFailed70:
    case kReplyEnterFailed78:
    case kReplyEnterFailed535: *text = "进入游戏失败，请重新开始。"; break;
    default: break;
  }
}

// The leading colons reach the global function; without them the method would call itself without
// end.
CGameFrameApp* CGameFrameConnect::GetApp() { return ::GetApp(); }

// Returns 1 when a reply other than kReplyFailed arrived, or when an unwaited request was sent.
// That does not mean the server agreed: the caller still has to look at the reply id.
int CGameFrameConnect::SyncRequest(std::string* error, uint32_t request_id, int32_t* length, const void* data,
                                   uint32_t* reply_id, uint8_t** reply_data, uint32_t wait) {
  WaitCursor cursor;
  if (reply_data) *reply_data = nullptr;
  // From inside another request's wait: nesting would answer the wrong waiter.
  if (waiting_ || !IsConnected()) {
    if (reply_id) *reply_id = kReplyNoConnection;
    if (error) *error = "与服务器连接断开。";
    if (length) *length = 0;
    return 0;
  }
  QrxPeerHead head{};
  head.socket = static_cast<uint32_t>(GetSocket());
  head.reply_wanted = wait;
  QrxMessage message{};
  message.header[1] = request_id;
  // Without data the length is ignored, and a negative length counts as 0, so the request goes out
  // with no body.
  int32_t n = length && data ? std::max<int32_t>(*length, 0) : 0;
  message.body_length = n;
  message.body = n > 0 ? static_cast<uint8_t*>(const_cast<void*>(data)) : nullptr;
  uint32_t timeout_ms = GetRequestWaitMs(request_id);
  uint32_t start = plat::GetTickCount();

  QrxMessage reply{};
  int timed_out = 0;
  // Set only around SendRequest. An early return between the two assignments would leave the
  // object refusing requests and putting off disconnects for good.
  waiting_ = true;
  const int sent = SendRequest(head, message, &reply, &timed_out, timeout_ms, 0, 0, 1, nullptr, 0);
  waiting_ = false;
  // The postponed disconnect wins even over a reply that has arrived: its body is freed and the
  // caller sees a lost connection. waiting_ is already false here, otherwise Disconnect would only
  // set the flag again.
  if (disconnect_after_wait_) {
    disconnect_after_wait_ = false;
    if (sent) FreeMessageBody(&reply);
    Disconnect();
    if (reply_id) *reply_id = kReplyNoConnection;
    if (error) *error = "与服务器连接断开。";
    if (length) *length = 0;
    return 0;
  }
  if (!sent) {
    // Only a time-out is reported to the application and sets the reply id; a failed send leaves
    // the caller's id unchanged.
    if (timed_out) {
      if (reply_id) *reply_id = kReplyTimedOut;
      if (error) *error = "请求处理超时。";
      if (CGameFrameApp* app = GetApp()) app->OnServerNotAnswering(request_id);
    } else if (error) {
      *error = "请求发送失败。";
    }
    if (length) *length = 0;
    return 0;
  }
  if (!wait) {
    if (reply_id) *reply_id = 0;
    if (length) *length = 0;
    return 1;
  }
  if (CGameFrameApp* app = GetApp()) app->OnServerHeard();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
  // ms.
  uint32_t elapsed = plat::GetTickCount() - start;
  rtt_sum_ms_ += elapsed;
  ++rtt_count_;
  // Clamped before the cast, so that a huge value cannot turn negative and lose the comparison.
  rtt_max_ms_ = std::max<int32_t>(rtt_max_ms_, static_cast<int32_t>(std::min<uint32_t>(elapsed, INT32_MAX)));

  uint32_t id = reply.Id();
  int32_t body_length = reply.body && reply.body_length > 0 ? reply.body_length : 0;
  if (reply_id) *reply_id = id;
  if (id == kReplyFailed) {
    // The text ends at the body's end, whether or not the server ended it.
    if (error) {
      const char* text = reinterpret_cast<const char*>(reply.body);
      *error = body_length ? std::string(text, strnlen(text, static_cast<size_t>(body_length))) : std::string();
    }
    // Freed only after the text has been copied out of the body.
    FreeMessageBody(&reply);
    if (length) *length = 0;
    return 0;
  }
  if (length) *length = body_length;
  // The caller gets its own copy, because the reply's body is released just below. An empty body
  // leaves the pointer null.
  if (reply_data && body_length) {
    *reply_data = new uint8_t[static_cast<size_t>(body_length)];
    std::memcpy(*reply_data, reply.body, static_cast<size_t>(body_length));
  }
  FreeMessageBody(&reply);
  GetReplyText(error, id);
  return 1;
}

namespace {

// What a request's wait serves: the engine's ticks and what keeps windows
// drawn, nothing that runs the program's own logic.
bool KeepsWindowsAlive(const plat::Msg& m) {
  switch (m.message) {
    case plat::WM_PAINT:
    case plat::WM_ERASEBKGND:
    case plat::WM_SIZE:
    case plat::WM_MOVE:
    case plat::WM_NULL:
      // Messages without a window, such as thread messages, stay queued for the normal loop.
      return m.hwnd != 0;
    case plat::WM_TIMER: {
      // A timer without a callback would reach a window procedure and run program logic, so it
      // waits.
      if (m.hwnd == 0 || m.lParam == 0) return false;
      using Proc = void (*)(plat::HWND, plat::UINT, uintptr_t, uint32_t);
      plat::TimerCallback callback = plat::MessageQueue::Current().FindTimerCallback(m.hwnd, m.wParam);
      // target gives null when the callback holds something other than a plain function of this
      // type, so only timers registered with TimerProc itself pass.
      const Proc* proc = callback.target<Proc>();
      return proc && *proc == &CQuillMossWnd::TimerProc;
    }
    default:
      return false;
  }
}

}  // namespace

// A thread without a message queue gets 0, since it has no messages to dispatch.
uint32_t CGameFrameConnect::WaitStepMs() { return plat::MessageQueue::CurrentIfAny() ? kWaitStepMs : 0; }

bool CGameFrameConnect::WhileWaiting() {
  // Bounded, so that a flood of paints cannot hold the wait past its time.
  constexpr int kMostPerStep = 32;
  plat::Msg m;
  // The flag is tested before each peek, so a dispatched message that asks for a disconnect is the
  // last one served.
  for (int i = 0; i < kMostPerStep && !disconnect_after_wait_ && plat::PeekMessageIf(m, KeepsWindowsAlive); ++i)
    plat::DispatchMessage(m);
  return !disconnect_after_wait_;
}

int CGameFrameConnect::CheckVersion(std::string* error, int32_t* newer_major, int32_t* newer_minor) {
  int32_t length = 0;
  uint32_t reply_id = 0;
  uint8_t* data = nullptr;
  std::string text;
  int ok = SyncRequest(&text, kRequestCheckVersion, &length, nullptr, &reply_id, &data, 1);
  // Two 32-bit words are the least a usable answer holds. Whatever SyncRequest gave as the reason,
  // the caller sees one general text.
  if (!ok || !data || length < 8) {
    delete[] data;
    if (error) *error = "服务器繁忙，请稍候再试。";
    return 0;
  }
  proto::VersionReply version{};
  proto::ReadRecord(data, static_cast<size_t>(length), &version);
  delete[] data;
  const int32_t major = version.major, minor = version.minor;
  CGameFrameApp* app = GetApp();
  int32_t own_major = app ? app->GetVersionMajor() : 0;
  int32_t own_minor = app ? app->GetVersionMinor() : 0;
  // Major decides before minor. With own version 3.5, a server at 4.0 gives back major 4 and one
  // at 3.7 gives back minor 7; one at 3.4 or 2.9 only yields the text that the service is being
  // updated.
  if (major == own_major && minor == own_minor) return 1;
  if (major > own_major) {
    if (error) *error = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
    if (newer_major) *newer_major = major;
  } else if (major < own_major) {
    if (error) *error = "服务正在更新中，请稍候再试。";
  } else if (minor > own_minor) {
    if (error) *error = "您的游戏程序需要更新。";
    if (newer_minor) *newer_minor = minor;
  } else {
    if (error) *error = "服务正在更新中，请稍候再试。";
  }
  return 0;
}

int CGameFrameConnect::Send(std::string* error, uint32_t request_id, const std::string& record, uint32_t wait,
                            Reply* reply) {
  std::string ignored;
  int32_t length = static_cast<int32_t>(record.size());
  // Starts from the caller's id, because SyncRequest does not set one when a send fails without
  // timing out.
  uint32_t reply_id = reply ? reply->id : 0;
  uint8_t* data = nullptr;
  int ok = SyncRequest(error ? error : &ignored, request_id, &length, record.data(), &reply_id, &data, wait);
  if (reply) {
    reply->id = reply_id;
    reply->length = data ? length : 0;
    // The Reply takes ownership of the buffer; without a Reply it is freed here, so no caller of
    // Send handles a raw pointer.
    reply->data.reset(data);
  } else {
    delete[] data;
  }
  return ok;
}

proto::SeatWords CGameFrameConnect::Seat() {
  CGameFrameApp* app = GetApp();
  if (!app) return {};
  return {app->GetMyUserId(), app->GetRoomId(), app->GetMyTableNo(), app->GetMyChairNo()};
}

void CGameFrameConnect::StopTableIdleTimer() {
  CGameFrameApp* app = GetApp();
  // A missing application, a missing board or a board without this interface all give null, and
  // nothing happens.
  if (auto* board = dynamic_cast<TableBoardIdleTimer*>(app ? app->GetTableBoard() : nullptr)) board->StopIdleTimer();
}

NotifyHandlerState CGameFrameConnect::GetNotifyHandlerState() {
  CGameFrameApp* app = GetApp();
  CGameFrameNotify* notify = app ? app->GetNotify() : nullptr;
  if (!notify) return {};
  NotifyHandlerState state;
  state.last_id = notify->GetLastId();
  state.last_length = static_cast<int32_t>(notify->GetLastLength());
  state.last_tick = notify->GetLastTick();
  return state;
}
