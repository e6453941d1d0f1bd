/*
 * Connects the client to the game server, directly or through a proxy tunnel, and runs the request
 * and reply exchanges that let a player in. LoadProxySettings and the receiving thread must be set
 * before ConnectServer, which reads both. The version check and the two entry requests build a
 * record, pass it to SyncRequest and act on the reply id that comes back. Own-player data is read
 * from the application's model, and reply bodies go to the application's buffers and hooks before
 * they are freed. SyncRequest also gathers the round-trip figures.
 */
#include "frame/core/game_frame_connect.h"

#include <algorithm>
#include <cstring>

#include "frame/core/frame_helpers.h"
#include "frame/core/game_frame_app.h"
#include "frame/core/wait_cursor.h"
#include "net/qrx_log.h"
#include "net/qrx_packet.h"
#include "net/qrx_transforms.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/secure_wipe.h"
#include "platform/wire_reader.h"

namespace {

constexpr int kProxyTimeoutS = 10;
constexpr int kTunnelConnectTimeoutS = 5;
constexpr int kConnectTimeoutS = 10;
// In milliseconds, unlike the three timeouts above, which are in seconds.
constexpr uint32_t kFirstDataTimeoutMs = 10000;

// Keeps at most 31 bytes, kTextSize less one for an ending zero; a 40-byte name loses its last 9.
std::string Bounded(const std::string& text) { return text.substr(0, CGameFrameConnect::kTextSize - 1); }

}  // namespace

CGameFrameConnect::CGameFrameConnect(const plat::Secrets& secrets, const uint8_t* key, int key_bits,
                                     uint32_t cipher_flags, uint32_t compress_flags)
    : CGameChannelSocket(secrets, key, key_bits, cipher_flags, compress_flags) {}

CGameFrameConnect::~CGameFrameConnect() {
  tunnel_.Close();
  // The worker calls our overrides until it is stopped.
  Close();
  // Wiped while the string still owns its buffer; its own destructor would only release the
  // memory.
  plat::SecureWipe(proxy_password_);
}

void CGameFrameConnect::SelectChannelKey() { SelectKey(2, QRX_CIPHER_AES, 0); }

void CGameFrameConnect::Disconnect() {
  tunnel_.Close();
  Close();
}

// Missing keys mean no proxy, port 1080 and SOCKS5. The values only take effect at the next
// ConnectServer; an open connection stays as it is.
void CGameFrameConnect::LoadProxySettings(const std::string& ini_path) {
  proxy_in_use_ = plat::GetPrivateProfileInt("PROXY", "Need", 0, ini_path);
  proxy_port_ = plat::GetPrivateProfileInt("PROXY", "Port", 1080, ini_path);
  proxy_type_ = plat::GetPrivateProfileInt("PROXY", "Sock", kProxySocks5, ini_path);
  proxy_host_ = Bounded(plat::GetProfileText("PROXY", "Host", "", ini_path));
  proxy_user_ = Bounded(plat::GetProfileText("PROXY", "User", "", ini_path));
  // The old password is wiped first, because assigning a new one may release the old buffer or
  // overwrite only part of it.
  plat::SecureWipe(proxy_password_);
  proxy_password_ = Bounded(plat::GetProfileText("PROXY", "pwd", "", ini_path));
}

// Returns nonzero once connected. `proxy_failed` tells the two failures of the proxy path apart:
// it is 1 when the tunnel itself did not open, and stays 0 when the tunnel opened but attaching
// the channel to it failed.
int CGameFrameConnect::ConnectServer(const char* name, const char* host, int port, int* proxy_failed) {
  WaitCursor cursor;
  if (proxy_failed) *proxy_failed = 0;
  Disconnect();
  int ok = 0;
  if (proxy_in_use_) {
    if (!tunnel_.ProxyConnect(host, port, proxy_type_, proxy_host_.c_str(), proxy_port_, proxy_user_.c_str(),
                              proxy_password_.c_str(), kProxyTimeoutS)) {
      QrxLog("代理服务器%s:%d连接失败(%d)", proxy_host_.c_str(), proxy_port_, int(tunnel_.GetProxyError()));
      tunnel_.Close();
      if (proxy_failed) *proxy_failed = 1;
      return 0;
    }
    // The tunnel gives up its socket here and the channel carries on with it, so from now on the
    // game traffic runs on the channel's side.
    ok = Attach(tunnel_.Detach(), 0, thread_id_, 0, ChannelGreeting(), int(ChannelGreetingLength() + 1),
                kFirstDataTimeoutMs, nullptr, 0, kTunnelConnectTimeoutS);
  } else {
    ok = Connect(host, port, kConnectTimeoutS, 0, thread_id_, 0, ChannelGreeting(),
                 int(ChannelGreetingLength() + 1), kFirstDataTimeoutMs);
  }
  // Stored only on success; after a failed attempt these fields still describe the last server
  // reached.
  if (ok) {
    server_port_ = port;
    server_name_ = Bounded(name ? name : "");
    server_host_ = Bounded(host ? host : "");
  }
  return ok;
}

// Seconds, which SyncRequest turns into milliseconds: the version check, 201001, may wait 15000 ms
// and an id not listed 10000 ms.
int CGameFrameConnect::GetRequestTimeout(uint32_t request_id) {
  switch (request_id) {
    case 200110:
    case 201220:
    case 214000:
    case 214001:
    case 214010:
      return 30;
    case 201001:
      return 15;
    case 201130:
      return 5;
    default:
      return 10;
  }
}

// An id not listed leaves the text untouched, so whatever the caller had in it stays.
void CGameFrameConnect::GetReplyText(std::string* text, uint32_t reply_id) {
  if (!text) return;
  switch (reply_id) {
    case 1000: *text = "对象不存在。"; break;
    case 1001: *text = "对象已存在。"; break;
    case 1010: *text = "请求处理失败。"; break;
    case 10000: *text = "不支持的请求。"; break;
    case 210008: *text = "用户认证失败。"; break;
    case 210010: *text = "游戏还没有准备好,请稍候再旁观。"; break;
    case 210020: *text = "没有空余的旁观位置。"; break;
    case 210060:
    case 210070:
    case 210078:
    case 210535: *text = "进入游戏失败，请重新开始。"; break;
    default: break;
  }
}

// The leading :: picks the global function; without it this method would call itself without end.
CGameFrameApp* CGameFrameConnect::GetApp() { return ::GetApp(); }

// Returns 1 when a reply came with an id other than kReplyFailed, even one that means refusal, so
// callers must also look at `reply_id`. With `wait` 0, 1 only means that the request was sent.
int CGameFrameConnect::SyncRequest(std::string* error, uint32_t request_id, int32_t* length, const void* data,
                                   uint32_t* reply_id, uint8_t** reply_data, uint32_t wait) {
  WaitCursor cursor;
  // Cleared before anything can fail, so a caller may use delete[] on it after any outcome.
  if (reply_data) *reply_data = nullptr;
  if (!IsConnected()) {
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
  // A null length, null data or negative length sends a request without a body.
  int32_t n = length && data ? std::max<int32_t>(*length, 0) : 0;
  message.body_length = n;
  message.body = n > 0 ? static_cast<uint8_t*>(const_cast<void*>(data)) : nullptr;
  uint32_t timeout_ms = static_cast<uint32_t>(GetRequestTimeout(request_id)) * 1000;
  uint32_t start = plat::GetTickCount();

  QrxMessage reply{};
  int timed_out = 0;
  // A failure other than a timeout leaves `reply_id` as the caller set it, which is why the
  // callers here start it at 0.
  if (!SendRequest(head, message, &reply, &timed_out, timeout_ms, 0, 0, 1, nullptr, 0)) {
    if (timed_out) {
      if (reply_id) *reply_id = kReplyTimedOut;
      if (error) *error = "请求处理超时。";
    } else if (error) {
      *error = "请求发送失败。";
    }
    if (length) *length = 0;
    return 0;
  }
  // Leaves before the timing below, so requests that want no reply do not distort the round-trip
  // average.
  if (!wait) {
    if (reply_id) *reply_id = 0;
    if (length) *length = 0;
    return 1;
  }
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32
  // ms.
  uint32_t elapsed = plat::GetTickCount() - start;
  rtt_sum_ms_ += elapsed;
  ++rtt_count_;
  // Capped before the cast, since a larger unsigned value would turn negative and never count as
  // the maximum.
  rtt_max_ms_ = std::max<int32_t>(rtt_max_ms_, static_cast<int32_t>(std::min<uint32_t>(elapsed, INT32_MAX)));

  uint32_t id = reply.Id();
  // A missing body or a negative length counts as empty, so the copies below never see a bad size.
  int32_t body_length = reply.body && reply.body_length > 0 ? reply.body_length : 0;
  if (reply_id) *reply_id = id;
  if (id == kReplyFailed) {
    // The text ends at the body's end, whether or not the server ended it.
    if (error) {
      const char* text = reinterpret_cast<const char*>(reply.body);
      *error = body_length ? std::string(text, strnlen(text, static_cast<size_t>(body_length))) : std::string();
    }
    FreeMessageBody(&reply);
    if (length) *length = 0;
    return 0;
  }
  // The length is reported even when the caller passed no `reply_data` and so gets no copy.
  if (length) *length = body_length;
  if (reply_data && body_length) {
    *reply_data = new uint8_t[static_cast<size_t>(body_length)];
    std::memcpy(*reply_data, reply.body, static_cast<size_t>(body_length));
  }
  // The caller has its own new[] copy by now; the message's body is released here, as on the
  // failure path above.
  FreeMessageBody(&reply);
  // May set a text although 1 is returned: reply 210008 gives its refusal text along with success.
  GetReplyText(error, id);
  return 1;
}

// The server's text is not passed on; no reply, a failed one or a body under 8 bytes all give the
// same busy text.
int CGameFrameConnect::CheckVersion(std::string* error, int32_t* newer_major, int32_t* newer_minor) {
  int32_t length = 0;
  uint32_t reply_id = 0;
  uint8_t* data = nullptr;
  std::string text;
  int ok = SyncRequest(&text, kRequestCheckVersion, &length, nullptr, &reply_id, &data, 1);
  if (!ok || !data || length < 8) {
    delete[] data;
    if (error) *error = "服务器繁忙，请稍候再试。";
    return 0;
  }
  int32_t major = 0, minor = 0;
  std::memcpy(&major, data, 4);
  std::memcpy(&minor, data + 4, 4);
  delete[] data;
  CGameFrameApp* app = GetApp();
  int32_t own_major = app ? app->GetVersionMajor() : 0;
  int32_t own_minor = app ? app->GetVersionMinor() : 0;
  // Both numbers must match exactly. With own version 3.2, a server at 3.5 gives 5 in
  // `newer_minor`, one at 4.0 gives 4 in `newer_major`, and one at 3.1 gives neither, only the
  // text that the service is being updated.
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

// ---- Table entry

int CGameFrameConnect::FillOwnWireRecord(WirePlayerRecord* out) {
  CGameFrameApp* app = GetApp();
  const PlayerRecord* own = app ? app->FindPlayer(app->GetMyUserId()) : nullptr;
  if (!own || !out) return 0;
  app->PlayerToWireRecord(out, *own);
  return 1;
}

int CGameFrameConnect::FillIdentityRecord(int32_t* w) {
  CGameFrameApp* app = GetApp();
  const PlayerRecord* own = app ? app->FindPlayer(app->GetMyUserId()) : nullptr;
  if (!own || !w) return 0;
  // The caller's array must hold all 23 words. Those not set below go out as zero.
  std::memset(w, 0, kIdentityRecordWords * 4);
  w[0] = own->user_id;
  w[1] = static_cast<int32_t>(own->flags);
  w[2] = app->GetGameId();
  w[3] = app->GetRoomId();
  w[4] = app->GetMyTableNo();
  w[5] = app->GetMyChairNo();
  // The id has words 6 to 13, 32 bytes, before word 14 begins.
  GetMachineUniqueId(reinterpret_cast<char*>(w + 6));
  w[14] = app->IsLookOn();
  w[18] = app->GetAuxObject() ? 1 : 0;
  w[22] = app->GetRoomWord76();
  return 1;
}

int CGameFrameConnect::FillUserRecord(int32_t* w) {
  CGameFrameApp* app = GetApp();
  const PlayerRecord* own = app ? app->FindPlayer(app->GetMyUserId()) : nullptr;
  if (!own || !w) return 0;
  std::memset(w, 0, kUserRecordWords * 4);
  w[0] = own->user_id;
  w[1] = static_cast<int32_t>(own->flags);
  w[2] = app->GetGameId();
  w[3] = app->GetResultHeaderValue();
  w[4] = app->GetRoomId();
  w[5] = app->GetMyTableNo();
  w[6] = app->GetMyChairNo();
  // Here the id starts one word later than in the identity record, in words 7 to 14, because word
  // 3 holds an extra value.
  GetMachineUniqueId(reinterpret_cast<char*>(w + 7));
  w[15] = app->IsLookOn();
  w[16] = app->GetRoomWord74();
  w[17] = app->GetRoomWord76();
  return 1;
}

namespace {

// Cuts a reply that is too long and logs it. A shorter one overwrites only the start of the
// buffer, and the rest keeps its old bytes.
void CopyBounded(void* destination, size_t room, const void* data, int32_t length) {
  if (!destination || !data || length <= 0 || room == 0) return;
  size_t n = std::min(room, static_cast<size_t>(length));
  if (n < static_cast<size_t>(length)) QrxLog("回应%d字节,只存%zu字节", length, n);
  std::memcpy(destination, data, n);
}

}  // namespace

void CGameFrameConnect::CopyReplyToGame(const void* data, int32_t length) {
  CGameFrameApp* app = GetApp();
  if (app) CopyBounded(app->GetTableInfoBuffer(), app->GetTableInfoBufferSize(), data, length);
}

void CGameFrameConnect::CopyStateReply(const void* data, int32_t length) {
  CGameFrameApp* app = GetApp();
  if (app) CopyBounded(app->GetStateBuffer(), app->GetStateBufferSize(), data, length);
}

void CGameFrameConnect::CopyEnterReply(const void* data, int32_t length) {
  CGameFrameApp* app = GetApp();
  if (!app || length <= 0 || !data) return;
  // Only a seated player in such a room gets the player list before the state; otherwise the whole
  // body is the state.
  if (app->IsRandomTableRoom() && !app->IsLookOn()) {
    app->UpdateOtherPlayers(data, static_cast<size_t>(length));
    // The state follows the players; a count that points past the reply copies nothing.
    plat::WireReader in(data, static_cast<size_t>(length));
    in.Skip(8);
    int64_t count = in.I32();
    // 60 fixed bytes, then 136 per player: 3 players put the state at byte 468. The 64-bit
    // arithmetic keeps a huge count from overflowing and slipping past the check below.
    int64_t offset = 60 + 136 * count;
    if (count < 0 || offset >= length) return;
    CopyBounded(app->GetStateBuffer(), app->GetStateBufferSize(), static_cast<const uint8_t*>(data) + offset,
                static_cast<int32_t>(length - offset));
    return;
  }
  CopyStateReply(data, length);
}

// `length` carries the record's size in and the reply body's size out. On failure any text
// SyncRequest set is replaced by one general text.
int CGameFrameConnect::SendEntry(std::string* error, uint32_t request_id, const std::string& record, int32_t* length,
                                 uint32_t* reply_id, uint8_t** data) {
  *length = static_cast<int32_t>(record.size());
  if (SyncRequest(error, request_id, length, record.data(), reply_id, data, 1)) return 1;
  if (error) *error = "服务器未回应登入请求!";
  delete[] *data;
  *data = nullptr;
  return 0;
}

int CGameFrameConnect::RequestEnterGame(std::string* error) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  int32_t identity[kIdentityRecordWords] = {};
  // A user id of 0 is refused like a missing player, before anything is sent.
  if (!app || !FillIdentityRecord(identity) || identity[0] == 0) {
    if (error) *error = "对象不存在。";
    return 0;
  }
  plat::WireWriter record;
  for (int32_t w : identity) record.I32(w);
  // With the 23 identity words these zeros make 108 bytes; the player record, when the room type
  // calls for one, follows at that offset.
  for (int i = 0; i < 4; ++i) record.I32(0);
  if (app->IsRoomTypeBit6()) {
    WirePlayerRecord wire{};
    FillOwnWireRecord(&wire);
    record.Record(wire);
  }
  int32_t length = 0;
  uint32_t reply_id = 0;
  uint8_t* data = nullptr;
  if (!SendEntry(error, kRequestEnterGame, record.Data(), &length, &reply_id, &data)) return 0;
  int result = 0;
  // The buffer is filled before the hook runs, so the hook can already read the new data there. A
  // reply without a body reaches the hooks as null with length 0.
  switch (reply_id) {
    case 210200:
      CopyReplyToGame(data, length);
      app->OnEnterReplyWaiting(data, length);
      result = 1;
      break;
    case 210210:
      seated_entry_ = app->IsLookOn() ? 0 : 1;
      CopyEnterReply(data, length);
      app->OnEnterReplyPlaying(data, length);
      result = 1;
      break;
    case 210220:
      seated_entry_ = 0;
      CopyStateReply(data, length);
      app->OnEnterReplyState(data, length);
      result = 1;
      break;
    case 210087:
      if (error) *error = "进入游戏失败，请等待本局结果提交。";
      break;
    // Returns 0 with whatever text GetReplyText found for the id.
    default:
      break;
  }
  // The hooks saw this buffer only for the length of their call; what they need later they must
  // copy.
  delete[] data;
  return result;
}

int CGameFrameConnect::RequestEnterMatch(std::string* error) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  int32_t user[kUserRecordWords] = {};
  if (!app || !FillUserRecord(user) || user[0] == 0) {
    if (error) *error = "对象不存在。";
    return 0;
  }
  // The 176-byte record: the user record and zeros.
  plat::WireWriter record;
  // 18 words are 72 bytes, so 104 zero bytes follow.
  for (int32_t w : user) record.I32(w);
  while (record.Size() < 176) record.U8(0);
  int32_t length = 0;
  uint32_t reply_id = 0;
  uint8_t* data = nullptr;
  if (!SendEntry(error, kRequestEnterMatch, record.Data(), &length, &reply_id, &data)) return 0;
  // 1 means that a hook took the reply, not that the match was entered: 210539, a rejection, also
  // returns 1. Only an id not listed gives 0.
  int result = 1;
  switch (reply_id) {
    case 210500: app->OnMatchReplyResult(data, length); break;
    case 210521: app->OnMatchReplyNoSignUp(data, length); break;
    case 210531: app->OnMatchReplyWashout(data, length); break;
    case 210533: app->OnMatchReplyStarted(data, length); break;
    case 210534: app->OnMatchReplyEnded(data, length); break;
    case 210536: app->OnMatchReplySystemCancel(data, length); break;
    case 210537: app->OnMatchReplySelfCancel(data, length); break;
    case 210538: app->OnMatchReplyWaitCheck(data, length); break;
    case 210539: app->OnMatchReplyRejected(data, length); break;
    case 210540: app->OnMatchReplyLate(data, length); break;
    case 210530: app->OnCloseWithText(reinterpret_cast<const char*>(data), length); break;
    default: result = 0; break;
  }
  delete[] data;
  return result;
}
