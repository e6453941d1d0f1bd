#pragma once
// One client connection of the local server: the greeting check, the packet
// path (reassembly and decoding of requests through the library's own packet
// state machine) and the sending of replies and notifications with their
// faults. Lives on the server's thread.
#include <cstdint>
#include <string>

#include "net/qrx_packet_core.h"
#include "platform/sockets/sockets.h"
#include "tools/qp-local-server/server_handler.h"

class LocalServer;

class ServerSession : public CQrxPacketCore {
 public:
  ServerSession(LocalServer& server, uint32_t id, plat::SOCKET socket);
  ~ServerSession() override;

  uint32_t id() const { return id_; }
  plat::SOCKET socket() const { return socket_; }
  bool greeted() const { return greeted_; }
  bool closed() const { return closed_; }
  // Tick counts of the connection's start and of the last bytes it sent.
  uint32_t started_at() const { return started_at_; }
  uint32_t last_heard_at() const { return last_heard_at_; }
  uint32_t greeted_at() const { return greeted_at_; }
  // The peer's IPv4 address in network order (0 when unknown).
  uint32_t peer_ip() const { return peer_ip_; }

  // A reply (type 2) carrying the request's message id; `delay_ms` sends it later.
  bool Reply(const ServerRequest& request, uint32_t reply_id, const std::string& body, uint32_t delay_ms = 0);
  // A notification (type 1) with the session's own message id.
  bool Notify(uint32_t id, const std::string& body);
  // Closes once the bytes queued so far are out.
  void CloseAfterSending();
  void Close();

  // Socket events from the server's window.
  void OnReadable();
  void OnWritable();
  void OnPeerClosed(int error);
  // Queues raw bytes and sends what the socket takes.
  void Write(const std::string& bytes);
  void Write(const void* data, size_t size);

  // What the table logic keeps about this client (not owned).
  void* context = nullptr;

 protected:
  void OnMessage(QrxPeerHead* head, QrxMessage* message) override;

 private:
  bool SendRecord(uint32_t type, uint32_t message_id, uint32_t id, const std::string& body, uint32_t delay_ms);
  void TakeGreeting(const uint8_t*& data, size_t& n);
  void Flush();

  LocalServer& server_;
  uint32_t id_;
  plat::SOCKET socket_;
  QrxPeer peer_;
  bool greeted_ = false;
  bool closed_ = false;
  bool close_after_flush_ = false;
  std::string greeting_;  // bytes of the greeting so far
  ServerRequest request_;  // reused, so that a request's body finds its storage there
  std::string out_;
  uint32_t serial_ = 0;
  uint32_t notify_id_ = 0;
  uint32_t started_at_ = 0;
  uint32_t last_heard_at_ = 0;
  uint32_t greeted_at_ = 0;
  uint32_t peer_ip_ = 0;
};
