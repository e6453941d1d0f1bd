#pragma once
// The local server's first table logic: a script of request id -> reply id
// and body, with notifications pushed after chosen requests. Waited requests
// without an entry get the failure reply 60031 with a short text, so a client
// never hangs on the stand-in.
//
// Script text, one entry a line ('#' starts a comment):
//   reply <request id> <reply id> [hex body] [delay=<ms>] [always]
//   push <after request id> <notification id> [hex body]
// "always" answers the request even when the client does not wait for it.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/protocol/message_ids.h"
#include "tools/qp-local-server/server_handler.h"

class RequestScript : public ServerHandler {
 public:
  static constexpr uint32_t kFailureReply = kReplyFailed;

  struct Answer {
    uint32_t reply_id = 0;
    std::string body;
    uint32_t delay_ms = 0;
    bool always = false;
  };
  struct Push {
    uint32_t id = 0;
    std::string body;
  };

  void SetReply(uint32_t request_id, Answer answer);
  void AddPushAfter(uint32_t request_id, Push push);
  void Clear();
  // Adds the entries of a script text; false (and nothing added) on a bad line.
  bool Load(const std::string& text, std::string* error = nullptr);

  void OnRequest(ServerSession& session, const ServerRequest& request) override;

 private:
  std::mutex mu_;
  std::map<uint32_t, Answer> answers_;
  std::map<uint32_t, std::vector<Push>> pushes_;
};
