#pragma once
// The frame's connection to the game server: the game channel, reached
// directly or through the proxy the hall's ini names, with the one send
// operation every request goes through and the version check that comes first.
#include <cstdint>
#include <string>

#include "net/game_channel_socket.h"
#include "frame/core/frame_records.h"
#include "net/proxy_socket.h"

class CGameFrameApp;

// Request ids of the start-up and the table entry.
constexpr uint32_t kRequestCheckVersion = 201001;
constexpr uint32_t kRequestEnterGame = 200110;
constexpr uint32_t kRequestEnterMatch = 201220;

constexpr size_t kIdentityRecordWords = 23;
constexpr size_t kUserRecordWords = 18;

// Reply ids every caller knows.
constexpr uint32_t kReplyFailed = 60031;   // the body is the server's text
constexpr uint32_t kReplyTimedOut = 1030;
constexpr uint32_t kReplyNoConnection = 1031;
constexpr uint32_t kReplyDone = 10;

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
  virtual int ConnectServer(const char* name, const char* host, int port, int* proxy_failed);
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
  virtual void GetReplyText(std::string* text, uint32_t reply_id);
  virtual CGameFrameApp* GetApp();
  // 1 when the server takes this client's version; else the text says why,
  // and a newer major or minor version the server wants is given back.
  virtual int CheckVersion(std::string* error, int32_t* newer_major, int32_t* newer_minor);
  // The table and match entry; the reply reaches the application's hooks.
  virtual int RequestEnterMatch(std::string* error);
  virtual int RequestEnterGame(std::string* error);

  // Records of the own player; 0 (nothing written) when he is not in the model.
  virtual int FillOwnWireRecord(WirePlayerRecord* out);
  virtual int FillIdentityRecord(int32_t* words /* 23 */);
  virtual int FillUserRecord(int32_t* words /* 18 */);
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

 private:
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
};
