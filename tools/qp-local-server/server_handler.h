#pragma once
// What the table logic plugs into the local server: it hears of connections,
// requests and disconnections on the server's thread and answers through the
// session (now, later or not at all) or pushes notifications.
#include <cstdint>
#include <string>

class ServerSession;

struct ServerRequest {
  uint32_t session = 0;       // the session's id
  uint32_t id = 0;            // the request id (message header word 1)
  uint32_t message_id = 0;    // the packets' message id, which a reply must carry
  uint32_t reply_wanted = 0;  // the client waits for a reply
  std::string body;
};

class ServerHandler {
 public:
  virtual ~ServerHandler() = default;
  virtual void OnConnected(ServerSession&) {}
  virtual void OnRequest(ServerSession& session, const ServerRequest& request) = 0;
  virtual void OnDisconnected(ServerSession&) {}
  // Whether the client took a place (a table, a chair to watch, a match):
  // a greeted connection that holds none is let go after a short time.
  virtual bool HoldsPlace(const ServerSession&) { return false; }
};
