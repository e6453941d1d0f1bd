#pragma once
// The frame's connection to the game server: the game channel, reached
// directly or through the proxy the hall's ini names, with the one send
// operation every request goes through and the version check that comes first.
// The definitions are split by concern: game_frame_connect.cpp (connection,
// proxy, the send), _entry (table and match entry), _tables (table requests),
// _reports (reports, match, lottery), _safe_box, _allowances.
#include <cstdint>
#include <memory>
#include <string>

#include "net/game_channel_socket.h"
#include "frame/core/app/frame_records.h"
#include "net/protocol/message_ids.h"
#include "net/protocol/protocol_records.h"
#include "net/proxy_socket.h"

class CGameFrameApp;

// What the connection reports of the notification handler with an error
// report: the last notification's id, a zero word, its length and the tick
// count when it was handled.
struct NotifyHandlerState {
  uint32_t last_id = 0;
  uint32_t zero = 0;
  int32_t last_length = 0;
  uint32_t last_tick = 0;
};

// The table board's part that the connection reaches: the frame interface's
// table board implements it.
class TableBoardIdleTimer {
 public:
  virtual ~TableBoardIdleTimer() = default;
  virtual void StopIdleTimer() = 0;
};

// The connection of the frame. Build it as QrxConnection<CGameFrameConnect>
// (or of the class derived from it): the connection's worker must stop first.
class CGameFrameConnect : public CGameChannelSocket {
 public:
  static constexpr size_t kTextSize = 32;

  CGameFrameConnect(const plat::Secrets& secrets, const uint8_t* key, int key_bits, uint32_t cipher_flags,
                    uint32_t compress_flags);
  ~CGameFrameConnect() override;

  virtual void SelectChannelKey();
  // Closes the proxy tunnel, then the connection.
  virtual void Disconnect();
  // Closes any earlier connection first. `proxy_failed` is 1 when the proxy
  // tunnel could not be opened.
  [[nodiscard]] virtual int ConnectServer(const char* name, const char* host, int port, int* proxy_failed);
  virtual std::string GetProxyHost() const { return proxy_host_; }
  // The thread that receives the connection's messages.
  virtual void SetThreadId(plat::ThreadId thread) { thread_id_ = thread; }
  // Section "PROXY" of the hall's ini.
  virtual void LoadProxySettings(const std::string& ini_path);
  // The send every request goes through. `length` is the record's length on
  // the way in and the reply body's on the way out; `reply_data` is a new
  // buffer the caller frees with delete[] (null without a body).
  virtual int SyncRequest(std::string* error, uint32_t request_id, int32_t* length, const void* data,
                          uint32_t* reply_id, uint8_t** reply_data, uint32_t wait);
  virtual int GetRequestTimeout(uint32_t request_id);
  // A waited request keeps the engine windows ticking and every window
  // painting, every step of its wait; input, notifications and the other
  // timers wait in the queue. A request from there fails at once (1031); a
  // disconnect from there ends the wait and comes after it.
  static constexpr uint32_t kWaitStepMs = 10;
  uint32_t WaitStepMs() override;
  bool WhileWaiting() override;
  bool IsWaiting() const { return waiting_; }
  // The wait of a request: its time-out, a game request's cut to `cap_ms`
  // when set (tests, whose stalls are short), and to a second while the server is silent, so
  // that a link that says nothing holds no box and no window for long.
  uint32_t GetRequestWaitMs(uint32_t request_id);
  void SetWaitCapMs(uint32_t cap_ms) { wait_cap_ms_ = cap_ms; }
  static constexpr uint32_t kSilentWaitMs = 1000;
  virtual void GetReplyText(std::string* text, uint32_t reply_id);
  virtual CGameFrameApp* GetApp();
  // 1 when the server takes this client's version; else the text says why,
  // and a newer major or minor version the server wants is given back.
  [[nodiscard]] virtual int CheckVersion(std::string* error, int32_t* newer_major, int32_t* newer_minor);
  // The table and match entry; the reply reaches the application's hooks.
  virtual int RequestEnterMatch(std::string* error);
  virtual int RequestEnterGame(std::string* error);

  // The requests of the frame. Methods with an error text empty it first
  // and leave the reason in it; each answers 1 or 0 as its reply says.
  // `reply_id`, when given, receives the reply's id (1030 or 1031 when none came).
  [[nodiscard]] virtual int RefreshRoomOptions(uint32_t* reply_id = nullptr);
  virtual int Request201140();
  virtual int Request201165(std::string* error);
  virtual int ClaimSilverReward(std::string* error, int32_t amount);
  virtual int Request201160(std::string* error);
  virtual int Request201161(std::string* error);
  virtual int RequestLeave(int32_t user_id, int32_t value);
  // 1 when the server refused the leave; the text says why.
  [[nodiscard]] virtual int RequestLeaveChecked(std::string* error, int32_t user_id, int32_t value);
  virtual int Request201210(const std::string& text);
  virtual int SendChat(const std::string& text);
  virtual int CallPlayer(int32_t target_user_id);
  virtual int Request201180(int32_t value);
  // Sends the average and longest round trip since the last report and
  // starts counting again.
  virtual int ReportNetworkStats();
  virtual int Request201221();
  // A notification whose handler failed: its id and length, never its body.
  virtual int ReportNotifyError(uint32_t notification_id, const void* data, int32_t length);
  virtual int Request201230(int32_t value);
  virtual int Request201231();
  virtual int Request201232();
  virtual int RequestForcedExit(const std::string& reason);
  virtual int AnswerExitRequest(int32_t a, int32_t b);
  virtual int SetWatchCardsAllowed(int32_t a, int32_t b);
  virtual int Request214102();
  virtual int Request214104();
  virtual int Request214110(int32_t value);
  virtual int RequestChangeTable(std::string* error);
  virtual int Request201302(std::string* error);
  // The 32-byte safe-box record of the reply.
  virtual int SafeBoxOpen(std::string* error, void* record_out);
  // `amount` may come back lowered to what the server allows.
  virtual int SafeBoxDeposit(std::string* error, int32_t* amount, uint32_t* reply_id);
  virtual int SafeBoxTakeOut(std::string* error, int32_t amount, int32_t check_value);
  // The 24-byte password record of the reply.
  virtual int SafeBoxQueryPassword(std::string* error, void* record_out, uint32_t* reply_id);
  virtual void GetSafeBoxReplyText(std::string* text, uint32_t code);
  virtual void GetServiceReplyText(std::string* text, uint32_t code);
  // The 124-byte allowance record of the reply.
  virtual int GetAllowanceConfig(std::string* error, int32_t value, void* record_out);
  virtual int ClaimAllowance(std::string* error, int32_t value, int32_t kind, int32_t* amount);
  virtual int ClaimAllowance2(std::string* error, int32_t value, int32_t kind, int32_t* amount);

  // Records of the own player; 0 (nothing written) when he is not in the model.
  virtual int FillOwnWireRecord(WirePlayerRecord* out);
  virtual int FillIdentityRecord(proto::IdentityRecord* out);
  virtual int FillUserRecord(proto::UserRecord* out);
  // Reply bodies into the game's buffers, never past their ends.
  virtual void CopyReplyToGame(const void* data, int32_t length);
  virtual void CopyEnterReply(const void* data, int32_t length);
  virtual void CopyStateReply(const void* data, int32_t length);
  int seated_entry() const { return seated_entry_; }

  bool proxy_in_use() const { return proxy_in_use_ != 0; }
  int proxy_port() const { return proxy_port_; }
  int proxy_type() const { return proxy_type_; }
  const std::string& server_host() const { return server_host_; }
  int server_port() const { return server_port_; }
  plat::ThreadId thread_id() const { return thread_id_; }
  // Round trips of waiting requests since the last report.
  int64_t round_trip_sum_ms() const { return rtt_sum_ms_; }
  int32_t round_trip_count() const { return rtt_count_; }
  int32_t round_trip_max_ms() const { return rtt_max_ms_; }

 protected:
  // The four seat words (own user id, room, table, own chair) at the front of
  // most requests; zeros without an application.
  proto::SeatWords Seat();
  // The notification handler's state words for an error report: what the
  // application's handler last took; zeros without one.
  virtual NotifyHandlerState GetNotifyHandlerState();
  // The table board's idle-leave timer, when the board has one.
  virtual void StopTableIdleTimer();

 private:
  // A reply as the request methods read it.
  struct Reply {
    uint32_t id = 0;
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> data;
    // The reply's record: as much as the reply holds, the rest zero.
    template <class T>
    T As() const {
      T out;
      proto::ReadPrefix(data.get(), data ? static_cast<size_t>(length) : 0, &out);
      return out;
    }
  };
  // Sends a fixed record (waiting or not); the result of SyncRequest.
  int Send(std::string* error, uint32_t request_id, const std::string& record, uint32_t wait, Reply* reply = nullptr);
  int ClaimAllowanceWith(uint32_t request_id, size_t size, std::string* error, int32_t value, int32_t kind,
                         int32_t* amount);
  int SafeBoxMove(uint32_t request_id, std::string* error, int32_t amount, int32_t check_value, Reply* reply);
  // The safe box's two queries: the reply's first `words` words into the record.
  int SafeBoxQuery(uint32_t request_id, std::string* error, size_t words, void* record_out, uint32_t* reply_id);
  // The answers of the two table-start requests 201165 and 201302.
  int TableStartReply(const Reply& reply);
  // 214102 and 214104: seat, own name and machine identifier.
  int SendNamedNotice(uint32_t request_id);

  // Sends an entry record and waits; a failure of any kind reads as no answer.
  int SendEntry(std::string* error, uint32_t request_id, const std::string& record, int32_t* length,
                uint32_t* reply_id, uint8_t** data);

  int server_port_ = 0;
  std::string server_name_;
  std::string server_host_;
  int proxy_in_use_ = 0;
  int proxy_port_ = 0;
  int proxy_type_ = 0;
  std::string proxy_host_;
  std::string proxy_user_;
  std::string proxy_password_;
  plat::ThreadId thread_id_ = 0;
  CProxyEventSocket tunnel_;
  int seated_entry_ = 0;
  int64_t rtt_sum_ms_ = 0;
  int32_t rtt_count_ = 0;
  int32_t rtt_max_ms_ = 0;
  uint32_t wait_cap_ms_ = 0;
  bool waiting_ = false;
  bool disconnect_after_wait_ = false;
};
