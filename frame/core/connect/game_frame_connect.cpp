#include "frame/core/connect/game_frame_connect.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frame/core/app/frame_helpers.h"
#include "engine/objects/engine_object.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_notify.h"
#include "frame/core/wait/wait_cursor.h"
#include "net/qrx_log.h"
#include "net/qrx_packet.h"
#include "net/qrx_transforms.h"
#include "platform/messages/clock.h"
#include "platform/files/ini_file.h"
#include "platform/files/secure_wipe.h"
#include "platform/text/wire_reader.h"

namespace {

constexpr int kProxyTimeoutS = 10;
constexpr int kTunnelConnectTimeoutS = 5;
constexpr int kConnectTimeoutS = 10;
constexpr uint32_t kFirstDataTimeoutMs = 10000;

std::string Bounded(const std::string& text) { return text.substr(0, CGameFrameConnect::kTextSize - 1); }

}  // namespace

CGameFrameConnect::CGameFrameConnect(const plat::Secrets& secrets, const uint8_t* key, int key_bits,
                                     uint32_t cipher_flags, uint32_t compress_flags)
    : CGameChannelSocket(secrets, key, key_bits, cipher_flags, compress_flags) {}

CGameFrameConnect::~CGameFrameConnect() {
  // The worker was stopped before this runs (QrxConnection).
  tunnel_.Close();
  plat::SecureWipe(proxy_password_);
}

void CGameFrameConnect::SelectChannelKey() { SelectKey(2, QRX_CIPHER_AES, 0); }

void CGameFrameConnect::Disconnect() {
  tunnel_.Close();
  Close();
}

void CGameFrameConnect::LoadProxySettings(const std::string& ini_path) {
  proxy_in_use_ = plat::GetPrivateProfileInt("PROXY", "Need", 0, ini_path);
  proxy_port_ = plat::GetPrivateProfileInt("PROXY", "Port", 1080, ini_path);
  proxy_type_ = plat::GetPrivateProfileInt("PROXY", "Sock", kProxySocks5, ini_path);
  proxy_host_ = Bounded(plat::GetProfileText("PROXY", "Host", "", ini_path));
  proxy_user_ = Bounded(plat::GetProfileText("PROXY", "User", "", ini_path));
  plat::SecureWipe(proxy_password_);
  proxy_password_ = Bounded(plat::GetProfileText("PROXY", "pwd", "", ini_path));
}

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
    ok = Attach(tunnel_.Detach(), 0, thread_id_, 0, ChannelGreeting(), int(ChannelGreetingLength() + 1),
                kFirstDataTimeoutMs, nullptr, 0, kTunnelConnectTimeoutS);
  } else {
    ok = Connect(host, port, kConnectTimeoutS, 0, thread_id_, 0, ChannelGreeting(),
                 int(ChannelGreetingLength() + 1), kFirstDataTimeoutMs);
  }
  if (ok) {
    server_port_ = port;
    server_name_ = Bounded(name ? name : "");
    server_host_ = Bounded(host ? host : "");
  }
  return ok;
}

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

CGameFrameApp* CGameFrameConnect::GetApp() { return ::GetApp(); }

int CGameFrameConnect::SyncRequest(std::string* error, uint32_t request_id, int32_t* length, const void* data,
                                   uint32_t* reply_id, uint8_t** reply_data, uint32_t wait) {
  WaitCursor cursor;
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
  int32_t n = length && data ? std::max<int32_t>(*length, 0) : 0;
  message.body_length = n;
  message.body = n > 0 ? static_cast<uint8_t*>(const_cast<void*>(data)) : nullptr;
  uint32_t timeout_ms = static_cast<uint32_t>(GetRequestTimeout(request_id)) * 1000;
  uint32_t start = plat::GetTickCount();

  QrxMessage reply{};
  int timed_out = 0;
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
  if (!wait) {
    if (reply_id) *reply_id = 0;
    if (length) *length = 0;
    return 1;
  }
  uint32_t elapsed = plat::GetTickCount() - start;
  rtt_sum_ms_ += elapsed;
  ++rtt_count_;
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
    FreeMessageBody(&reply);
    if (length) *length = 0;
    return 0;
  }
  if (length) *length = body_length;
  if (reply_data && body_length) {
    *reply_data = new uint8_t[static_cast<size_t>(body_length)];
    std::memcpy(*reply_data, reply.body, static_cast<size_t>(body_length));
  }
  FreeMessageBody(&reply);
  GetReplyText(error, id);
  return 1;
}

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
  std::memset(w, 0, kIdentityRecordWords * 4);
  w[0] = own->user_id;
  w[1] = static_cast<int32_t>(own->flags);
  w[2] = app->GetGameId();
  w[3] = app->GetRoomId();
  w[4] = app->GetMyTableNo();
  w[5] = app->GetMyChairNo();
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
  GetMachineUniqueId(reinterpret_cast<char*>(w + 7));
  w[15] = app->IsLookOn();
  w[16] = app->GetRoomWord74();
  w[17] = app->GetRoomWord76();
  return 1;
}

namespace {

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
  if (app->IsRandomTableRoom() && !app->IsLookOn()) {
    app->UpdateOtherPlayers(data, static_cast<size_t>(length));
    // The state follows the players; a count that points past the reply copies nothing.
    plat::WireReader in(data, static_cast<size_t>(length));
    in.Skip(8);
    int64_t count = in.I32();
    int64_t offset = 60 + 136 * count;
    if (count < 0 || offset >= length) return;
    CopyBounded(app->GetStateBuffer(), app->GetStateBufferSize(), static_cast<const uint8_t*>(data) + offset,
                static_cast<int32_t>(length - offset));
    return;
  }
  CopyStateReply(data, length);
}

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
  if (!app || !FillIdentityRecord(identity) || identity[0] == 0) {
    if (error) *error = "对象不存在。";
    return 0;
  }
  plat::WireWriter record;
  for (int32_t w : identity) record.I32(w);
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
    default:
      break;
  }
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
  for (int32_t w : user) record.I32(w);
  while (record.Size() < 176) record.U8(0);
  int32_t length = 0;
  uint32_t reply_id = 0;
  uint8_t* data = nullptr;
  if (!SendEntry(error, kRequestEnterMatch, record.Data(), &length, &reply_id, &data)) return 0;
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

// ---- The requests

namespace {

// A fixed request record: zero-filled, words and texts written at their places.
class FixedRecord {
 public:
  explicit FixedRecord(size_t size) : bytes_(size, '\0') {}
  void Word(size_t index, int32_t value) {
    if (index * 4 + 4 > bytes_.size()) return;
    for (int i = 0; i < 4; ++i) bytes_[index * 4 + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  }
  // At most size - 1 bytes of the text, and its zero.
  void Text(size_t offset, size_t size, const std::string& text) {
    if (offset + size > bytes_.size() || size == 0) return;
    std::memcpy(&bytes_[offset], text.data(), std::min(text.size(), size - 1));
  }
  void MachineId(size_t offset) {
    char id[33] = {};
    GetMachineUniqueId(id);
    Text(offset, 32, std::string(id, strnlen(id, 32)));
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

constexpr int32_t kRoundTripCapMs = 60000;

}  // namespace

int32_t CGameFrameConnect::Reply::Word(size_t index) const {
  plat::WireReader in(data.get(), data ? static_cast<size_t>(length) : 0);
  in.Skip(index * 4);
  return in.I32();
}

int64_t CGameFrameConnect::Reply::Word64(size_t index) const {
  plat::WireReader in(data.get(), data ? static_cast<size_t>(length) : 0);
  in.Skip(index * 8);
  return static_cast<int64_t>(in.U64());
}

int CGameFrameConnect::Send(std::string* error, uint32_t request_id, const std::string& record, uint32_t wait,
                            Reply* reply) {
  std::string ignored;
  int32_t length = static_cast<int32_t>(record.size());
  uint32_t reply_id = reply ? reply->id : 0;
  uint8_t* data = nullptr;
  int ok = SyncRequest(error ? error : &ignored, request_id, &length, record.data(), &reply_id, &data, wait);
  if (reply) {
    reply->id = reply_id;
    reply->length = data ? length : 0;
    reply->data.reset(data);
  } else {
    delete[] data;
  }
  return ok;
}

std::string CGameFrameConnect::SeatRecord(size_t size) {
  FixedRecord r(size);
  if (CGameFrameApp* app = GetApp()) {
    r.Word(0, app->GetMyUserId());
    r.Word(1, app->GetRoomId());
    r.Word(2, app->GetMyTableNo());
    r.Word(3, app->GetMyChairNo());
  }
  return std::move(r.bytes());
}

void CGameFrameConnect::StopTableIdleTimer() {
  CGameFrameApp* app = GetApp();
  if (auto* board = dynamic_cast<TableBoardIdleTimer*>(app ? app->GetTableBoard() : nullptr)) board->StopIdleTimer();
}

int CGameFrameConnect::RefreshRoomOptions(uint32_t* reply_id) {
  Reply reply;
  const int sent = Send(nullptr, kRequestRoomOptions, SeatRecord(32), 1, &reply);
  if (reply_id) *reply_id = reply.id;
  if (!sent) return 0;
  CGameFrameApp* app = GetApp();
  if (app && reply.length >= 4) app->SetRoomOptions(static_cast<uint32_t>(reply.Word(0)));
  return reply.id == 210030 ? 1 : 0;
}

int CGameFrameConnect::Request201140() {
  Reply reply;
  if (!Send(nullptr, kRequest201140, SeatRecord(32), 1, &reply)) return 0;
  if (reply.id != kReplyDone || !reply.data) return 0;
  CopyStateReply(reply.data.get(), reply.length);
  return 1;
}

int CGameFrameConnect::TableStartReply(const Reply& reply) {
  CGameFrameApp* app = GetApp();
  switch (reply.id) {
    case 210541:
      if (app) app->OnSilverBelowMinimum(reply.data.get(), reply.length);
      return 0;
    case 210542:
      if (app) app->OnSilverAboveMaximum(reply.data.get(), reply.length);
      return 0;
    case kReplyDone:
      StopTableIdleTimer();
      return 1;
    default:
      return 0;
  }
}

int CGameFrameConnect::Request201165(std::string* error) {
  if (error) error->clear();
  Reply reply;
  if (!Send(error, kRequest201165, SeatRecord(32), 1, &reply)) return 0;
  return TableStartReply(reply);
}

int CGameFrameConnect::ClaimSilverReward(std::string* error, int32_t amount) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (amount < 0 || !app) return 0;
  FixedRecord r(192);
  r.Word(0, app->GetMyUserId());
  r.Word(1, app->GetGameId());
  r.Word(2, app->GetRoomId());
  r.Word(3, app->GetMyTableNo());
  r.Word(4, app->GetMyChairNo());
  r.Word(5, amount);
  r.MachineId(28);
  Reply reply;
  if (!Send(error, kRequestSilverReward, r.bytes(), 1, &reply)) return 0;
  std::string text;
  switch (reply.id) {
    case kReplyDone: return 1;
    case 10100: text = "请求处理失败。"; break;
    case 229604: text = Format("高于房间最高银子限制【%d两】。", reply.Word(0)); break;
    case 60042: text = Format("系统禁止在【%s】里存放银子。", app->GetAppTitle().c_str()); break;
    default: GetServiceReplyText(&text, reply.id); break;
  }
  if (error && !text.empty()) *error = text;
  return 0;
}

int CGameFrameConnect::Request201160(std::string* error) {
  if (error) error->clear();
  return Send(error, kRequest201160, SeatRecord(32), 0);
}

int CGameFrameConnect::Request201161(std::string* error) {
  if (error) error->clear();
  return Send(error, kRequest201161, SeatRecord(32), 0);
}

namespace {

std::string LeaveRecord(CGameFrameApp* app, int32_t user_id, int32_t value) {
  FixedRecord r(96);
  if (app) {
    r.Word(0, user_id);
    r.Word(1, app->GetRoomId());
    r.Word(2, app->GetMyTableNo());
    r.Word(3, value);
    r.Word(4, user_id != app->GetMyUserId() ? 1 : 0);
    r.Word(5, app->GetMyTableNo());
    r.Word(6, app->GetMyChairNo());
    r.Word(7, app->GetMyUserId());
    r.MachineId(32);
  }
  return std::move(r.bytes());
}

}  // namespace

int CGameFrameConnect::RequestLeave(int32_t user_id, int32_t value) {
  return Send(nullptr, kRequestLeave, LeaveRecord(GetApp(), user_id, value), 0);
}

int CGameFrameConnect::RequestLeaveChecked(std::string* error, int32_t user_id, int32_t value) {
  if (error) error->clear();
  Reply reply;
  if (!Send(error, kRequestLeaveChecked, LeaveRecord(GetApp(), user_id, value), 1, &reply)) return 0;
  std::string text;
  switch (reply.id) {
    case 210086:
      text = "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
      break;
    case 210085:
      text = Format("系统已经为您分配了随机桌位，\r\n\r\n必须再等 %d 秒钟才能离开。", reply.Word(0));
      break;
    case 210087: text = "离开游戏失败，请等待本局结果提交。"; break;
    default: return 0;
  }
  if (error) *error = text;
  return 1;
}

namespace {

// Seat, machine identifier and at most 61 characters of text.
std::string ChatRecord(const std::string& seat, const std::string& text) {
  FixedRecord r(128);
  std::memcpy(r.bytes().data(), seat.data(), std::min<size_t>(seat.size(), 16));
  r.MachineId(16);
  r.Text(48, 62, text);
  return std::move(r.bytes());
}

}  // namespace

int CGameFrameConnect::Request201210(const std::string& text) {
  return Send(nullptr, kRequest201210, ChatRecord(SeatRecord(16), text), 0);
}

int CGameFrameConnect::SendChat(const std::string& text) {
  return Send(nullptr, kRequestChat, ChatRecord(SeatRecord(16), text), 0);
}

int CGameFrameConnect::CallPlayer(int32_t target_user_id) {
  FixedRecord r(40);
  r.bytes().replace(0, 16, SeatRecord(16));
  CGameFrameApp* app = GetApp();
  r.Word(4, target_user_id);
  r.Word(5, app && app->IsSeatedUser(target_user_id) ? app->GetChairOfUser(target_user_id) : -1);
  return Send(nullptr, kRequestCallPlayer, r.bytes(), 0);
}

int CGameFrameConnect::Request201180(int32_t value) {
  FixedRecord r(36);
  r.bytes().replace(0, 16, SeatRecord(16));
  r.Word(4, value);
  return Send(nullptr, kRequest201180, r.bytes(), 0);
}

int CGameFrameConnect::ReportNetworkStats() {
  int32_t average = 0, longest = 0;
  if (rtt_count_ > 0) {
    average = static_cast<int32_t>(std::min<int64_t>(rtt_sum_ms_ / rtt_count_, kRoundTripCapMs));
    longest = std::min(rtt_max_ms_, kRoundTripCapMs);
  }
  rtt_sum_ms_ = 0;
  rtt_count_ = 0;
  rtt_max_ms_ = 0;
  CGameFrameApp* app = GetApp();
  FixedRecord r(16);
  r.Word(0, app ? app->GetMyUserId() : 0);
  r.Word(1, average);
  r.Word(2, longest);
  return Send(nullptr, kRequestNetworkStats, r.bytes(), 0);
}

int CGameFrameConnect::Request201221() {
  CGameFrameApp* app = GetApp();
  FixedRecord r(32);
  if (app) {
    r.Word(0, app->GetMyUserId());
    r.Word(1, app->GetResultHeaderValue());
    r.Word(2, app->GetRoomId());
    r.Word(3, app->GetRoomWord76());
  }
  return Send(nullptr, kRequest201221, r.bytes(), 0);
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

int CGameFrameConnect::ReportNotifyError(uint32_t notification_id, const void*, int32_t length) {
  CGameFrameApp* app = GetApp();
  NotifyHandlerState state = GetNotifyHandlerState();
  FixedRecord r(128);
  if (app) {
    r.Word(0, app->GetMyUserId());
    r.Word(1, app->GetRoomId());
    r.Word(2, app->GetMyTableNo());
    r.Word(3, app->GetMyTableNo());
    r.Word(4, app->IsLookOn());
  }
  r.Word(5, static_cast<int32_t>(notification_id));
  r.Word(7, length);
  r.Word(8, static_cast<int32_t>(plat::GetTickCount()));
  r.Word(9, static_cast<int32_t>(state.last_id));
  r.Word(10, static_cast<int32_t>(state.zero));
  r.Word(11, state.last_length);
  r.Word(12, static_cast<int32_t>(state.last_tick));
  return Send(nullptr, kRequestReportNotifyError, r.bytes(), 0);
}

int CGameFrameConnect::Request201230(int32_t value) {
  CGameFrameApp* app = GetApp();
  FixedRecord r(32);
  r.Word(0, app ? app->GetRoomId() : 0);
  r.Word(1, app ? app->GetMyUserId() : 0);
  r.Word(2, value);
  return Send(nullptr, kRequest201230, r.bytes(), 0);
}

namespace {

std::string UserGameRoom(CGameFrameApp* app) {
  FixedRecord r(56);
  if (app) {
    r.Word(0, app->GetMyUserId());
    r.Word(1, app->GetGameId());
    r.Word(2, app->GetRoomId());
  }
  return std::move(r.bytes());
}

}  // namespace

int CGameFrameConnect::Request201231() { return Send(nullptr, kRequest201231, UserGameRoom(GetApp()), 0); }

int CGameFrameConnect::Request201232() { return Send(nullptr, kRequest201232, UserGameRoom(GetApp()), 0); }

int CGameFrameConnect::RequestForcedExit(const std::string& reason) {
  FixedRecord r(84);
  r.bytes().replace(0, 16, SeatRecord(16));
  r.Text(20, 64, reason);
  return Send(nullptr, kRequestForcedExit, r.bytes(), 0);
}

int CGameFrameConnect::AnswerExitRequest(int32_t a, int32_t b) {
  FixedRecord r(40);
  r.bytes().replace(0, 16, SeatRecord(16));
  r.Word(4, a);
  r.Word(5, b);
  return Send(nullptr, kRequestAnswerExit, r.bytes(), 0);
}

int CGameFrameConnect::SetWatchCardsAllowed(int32_t a, int32_t b) {
  FixedRecord r(40);
  r.bytes().replace(0, 16, SeatRecord(16));
  r.Word(4, a);
  r.Word(5, b);
  return Send(nullptr, kRequestWatchCards, r.bytes(), 0);
}

namespace {

std::string NameRecord(const std::string& seat, CGameFrameApp* app, size_t size, size_t name_at) {
  FixedRecord r(size);
  r.bytes().replace(0, 16, seat);
  if (app) r.Text(name_at, 32, app->GetUserName(app->GetMyUserId()));
  return std::move(r.bytes());
}

}  // namespace

int CGameFrameConnect::SendNamedNotice(uint32_t request_id) {
  FixedRecord r(0);
  r.bytes() = NameRecord(SeatRecord(16), GetApp(), 428, 28);
  r.MachineId(60);
  Send(nullptr, request_id, r.bytes(), 0);
  return 1;
}

int CGameFrameConnect::Request214102() { return SendNamedNotice(kRequest214102); }

int CGameFrameConnect::Request214104() { return SendNamedNotice(kRequest214104); }

int CGameFrameConnect::Request214110(int32_t value) {
  CGameFrameApp* app = GetApp();
  if (!app) return 0;
  FixedRecord r(0);
  r.bytes() = NameRecord(SeatRecord(16), app, 380, 16);
  r.Word(13, value);
  return Send(nullptr, kRequest214110, r.bytes(), 0);
}

int CGameFrameConnect::RequestChangeTable(std::string* error) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return 0;
  Reply reply;
  if (!Send(error, kRequestChangeTable, SeatRecord(32), 1, &reply)) return 0;
  if (reply.id == kReplyDone) return 1;
  if (reply.id == 210550) {
    std::string text = " <z=qp系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n";
    if (error) *error = text;
    app->ShowSystemMessage(text);
  }
  return 0;
}

int CGameFrameConnect::Request201302(std::string* error) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn() || !app->IsSeatedUser(app->GetMyUserId()) || !app->IsRoomTypeBit1() ||
      !app->IsRoomTypeBit7())
    return 0;
  Reply reply;
  if (!Send(error, kRequest201302, SeatRecord(32), 1, &reply)) return 0;
  return TableStartReply(reply);
}

namespace {

std::string SafeBoxRecord(CGameFrameApp* app) {
  FixedRecord r(76);
  r.Word(0, app->GetMyUserId());
  r.Word(1, app->GetGameId());
  r.MachineId(12);
  return std::move(r.bytes());
}

// Copies the first `words` words of the reply into `out` (zeros past its end).
void CopyWords(const uint8_t* data, int32_t length, size_t words, void* out) {
  plat::WireReader in(data, data && length > 0 ? static_cast<size_t>(length) : 0);
  auto* w = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < words; ++i) {
    uint32_t v = in.U32();
    std::memcpy(w + 4 * i, &v, 4);
  }
}

}  // namespace

int CGameFrameConnect::SafeBoxQuery(uint32_t request_id, std::string* error, size_t words, void* record_out,
                                    uint32_t* reply_id) {
  CGameFrameApp* app = GetApp();
  if (error) error->clear();
  Reply reply;
  int ok = Send(error, request_id, SafeBoxRecord(app), 1, &reply);
  if (reply_id) *reply_id = reply.id;
  if (!ok) return 0;
  if (reply.id == kReplyDone && reply.data) {
    if (record_out) CopyWords(reply.data.get(), reply.length, words, record_out);
    return 1;
  }
  GetSafeBoxReplyText(error, reply.id);
  return 0;
}

int CGameFrameConnect::SafeBoxOpen(std::string* error, void* record_out) {
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn()) return 0;
  return SafeBoxQuery(kRequestSafeBoxOpen, error, 8, record_out, nullptr);
}

int CGameFrameConnect::SafeBoxQueryPassword(std::string* error, void* record_out, uint32_t* reply_id) {
  if (!GetApp()) return 0;
  return SafeBoxQuery(kRequestSafeBoxPassword, error, 6, record_out, reply_id);
}

int CGameFrameConnect::SafeBoxMove(uint32_t request_id, std::string* error, int32_t amount, int32_t check_value,
                                   Reply* reply) {
  CGameFrameApp* app = GetApp();
  if (!app || !app->CanOfferSafeBox()) return 0;
  const PlayerRecord* own = app->FindPlayer(app->GetMyUserId());
  FixedRecord r(112);
  r.Word(0, app->GetMyUserId());
  r.Word(1, app->GetGameId());
  r.Word(2, app->GetRoomId());
  r.Word(3, app->GetMyTableNo());
  r.Word(4, app->GetMyChairNo());
  r.Word(5, amount);
  r.Word(6, check_value);
  r.MachineId(48);
  r.Word(20, own ? own->silver : 0);
  r.Word(21, request_id == kRequestSafeBoxDeposit ? 1 : 2);
  return Send(error, request_id, r.bytes(), 1, reply);
}

int CGameFrameConnect::SafeBoxTakeOut(std::string* error, int32_t amount, int32_t check_value) {
  if (error) error->clear();
  Reply reply;
  if (!SafeBoxMove(kRequestSafeBoxTakeOut, error, amount, check_value, &reply)) return 0;
  CGameFrameApp* app = GetApp();
  std::string title = app ? app->GetAppTitle() : std::string();
  std::string text;
  switch (reply.id) {
    case kReplyDone:
      if (error) *error = "银子已经成功划入您指定的游戏。";
      return 1;
    case 60042: text = Format("系统禁止在【%s】里存放银子。", title.c_str()); break;
    case 60005: text = "您的保险箱里的银子不够。"; break;
    case 1011: text = "保护密码计算结果错误。"; break;
    case 229601: text = "正在玩的游戏不能划帐。"; break;
    case 229600: text = "已经准备的游戏不能划帐。"; break;
    case 229604: text = Format("高于房间最高银子限制【%d两】。", reply.Word(0)); break;
    case 60029: text = "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。"; break;
    case 60086: {
      int32_t used = reply.Word(0), limit = reply.Word(1);
      int64_t left = int64_t{limit} - used;
      text = left > 0 ? Format("系统限定每日划入【%s】不能超过%d两，\r\n今天您最多还可以划入%lld两。", title.c_str(),
                               limit, static_cast<long long>(left))
                      : Format("系统限定每日划入【%s】不能超过%d两，\r\n今天您已经超限，到明天才能划银。",
                               title.c_str(), limit);
      break;
    }
    case 60095: {
      int64_t used = reply.Word64(0), limit = reply.Word64(1);
      // Wraps as the server's 64-bit words would rather than overflowing.
      int64_t left = static_cast<int64_t>(static_cast<uint64_t>(limit) - static_cast<uint64_t>(used));
      text = left > 0 ? Format("系统限定每月划入游戏总额不能超过%lld两，\r\n本月您最多还可以划入%lld两。",
                               static_cast<long long>(limit), static_cast<long long>(left))
                      : Format("系统限定每月划入游戏不能超过%lld两，\r\n本月您已经超限，到下个月才能划银。",
                               static_cast<long long>(limit));
      break;
    }
    default: GetSafeBoxReplyText(&text, reply.id); break;
  }
  if (error) *error = text;
  return 0;
}

int CGameFrameConnect::SafeBoxDeposit(std::string* error, int32_t* amount, uint32_t* reply_id) {
  if (error) error->clear();
  Reply reply;
  int ok = SafeBoxMove(kRequestSafeBoxDeposit, error, amount ? *amount : 0, 0, &reply);
  if (reply_id) *reply_id = reply.id;
  if (!ok) return 0;
  CGameFrameApp* app = GetApp();
  std::string title = app ? app->GetAppTitle() : std::string();
  std::string text;
  switch (reply.id) {
    case kReplyDone: return 1;
    case 60042: text = Format("系统禁止在【%s】里存放银子。", title.c_str()); break;
    case 60005: text = "您的划帐数额超过现在拥有的金额。"; break;
    case 229601: text = "正在玩的游戏不能划帐。"; break;
    case 229600: text = "已经准备的游戏不能划帐。"; break;
    case 229603: text = Format("低于房间最低银子限制【%d两】。", reply.Word(0)); break;
    case 60070:
      text = Format("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 局才能转出。", reply.Word(0));
      break;
    case 60071:
      text = Format("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 分钟才能转出。", reply.Word(0));
      break;
    case 60092: {
      int32_t keep = reply.Word(1);
      int32_t n = static_cast<int32_t>(static_cast<uint32_t>(reply.Word(0)) - static_cast<uint32_t>(keep));
      text = Format("很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出%d两。(至少保留%d两)", n, keep);
      if (amount) *amount = n;
      break;
    }
    default: GetSafeBoxReplyText(&text, reply.id); break;
  }
  if (error) *error = text;
  return 0;
}

void CGameFrameConnect::GetSafeBoxReplyText(std::string* text, uint32_t code) {
  if (!text) return;
  switch (code) {
    case 60017: *text = "该功能暂不支持。"; break;
    case 60019: *text = "非常抱歉，系统正在维护中，请稍候再操作。"; break;
    case 60023:
    case 60027: *text = "请求失败，请您重新登录大厅进行身份验证。"; break;
    case 60038: *text = "密码位数不正确。"; break;
    case 60039: *text = "请先登录游戏大厅。"; break;
    case 60040: *text = "对不起，此房间已关闭，请到别的房间。"; break;
    case 60050: *text = "该房间暂时关闭，请换一个房间。"; break;
    case 60078: *text = "房间未开放。"; break;
    case 60087: *text = "服务器繁忙！"; break;
    case 60101: *text = "帐户已被禁用，请与管理员联系。"; break;
    default: *text = "操作失败！"; break;
  }
}

void CGameFrameConnect::GetServiceReplyText(std::string* text, uint32_t code) {
  if (!text) return;
  switch (code) {
    case 1000: *text = "对象不存在。"; break;
    case 1001: *text = "对象已存在。"; break;
    case 1010: *text = "请求处理失败。"; break;
    case 1011: *text = "密码错误。"; break;
    case 1020: *text = "无效的参数。"; break;
    case 10000: *text = "不支持的请求。"; break;
    case 60017: *text = "该功能暂不支持。"; break;
    case 60019: *text = "非常抱歉，系统正在维护中，请稍候再操作。"; break;
    case 60021: *text = "密码太简单，容易被盗号，请换一个密码。"; break;
    case 60023: *text = "与服务器连接已经断开。"; break;
    case 60027: *text = "请求失败，请您重新登录大厅进行身份验证。"; break;
    case 60035: *text = "没有许可！"; break;
    case 60038: *text = "密码位数不正确。"; break;
    case 60039: *text = "请先登录游戏大厅。"; break;
    case 60040: *text = "对不起，此房间已关闭，请到别的房间。"; break;
    case 60043: *text = "用户名位数不正确。"; break;
    case 60050: *text = "该房间暂时关闭，请换一个房间。"; break;
    case 60060: *text = "身份证号码无效，请准确输入您本人的身份证号码。"; break;
    case 60061: *text = "真实姓名无效，请准确输入您本人的真实姓名。"; break;
    case 60078: *text = "房间未开放。"; break;
    case 60087: *text = "服务器繁忙！"; break;
    case 60101: *text = "帐户已被禁用，请与管理员联系。"; break;
    default: break;
  }
}

int CGameFrameConnect::GetAllowanceConfig(std::string* error, int32_t value, void* record_out) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (!app) return 0;
  FixedRecord r(320);
  r.bytes().replace(0, 16, SeatRecord(16));
  r.Word(5, value);
  Reply reply;
  if (!Send(error, kRequestAllowanceConfig, r.bytes(), 1, &reply)) return 0;
  if (reply.id != kReplyDone || !reply.data) return 0;
  if (record_out) {
    std::memset(record_out, 0, 124);
    CopyWords(reply.data.get(), reply.length, 31, record_out);
  }
  return 1;
}

int CGameFrameConnect::ClaimAllowanceWith(uint32_t request_id, size_t size, std::string* error, int32_t value,
                                          int32_t kind, int32_t* amount) {
  if (error) error->clear();
  CGameFrameApp* app = GetApp();
  if (!app || app->IsLookOn() || (kind != 0 && kind != 1)) return 0;
  if (amount) *amount = 0;
  FixedRecord r(0);
  r.bytes() = NameRecord(SeatRecord(16), app, size, 16);
  r.Word(13, value);
  r.Word(14, kind);
  if (size >= 104 + 32) r.MachineId(72);
  Reply reply;
  if (!Send(error, request_id, r.bytes(), 1, &reply) || reply.id != kReplyDone) return 0;
  if (amount) *amount = reply.Word(0);
  return 1;
}

int CGameFrameConnect::ClaimAllowance(std::string* error, int32_t value, int32_t kind, int32_t* amount) {
  return ClaimAllowanceWith(kRequestAllowance, 104, error, value, kind, amount);
}

int CGameFrameConnect::ClaimAllowance2(std::string* error, int32_t value, int32_t kind, int32_t* amount) {
  return ClaimAllowanceWith(kRequestAllowance2, 136, error, value, kind, amount);
}
