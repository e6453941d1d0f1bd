#pragma once
// Helpers for the connection tests: secrets of their own, an owner thread's
// inbox for WM_QRX_PACKET, a channel with test hooks, and a request helper.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pump_until.h"
#include "test_secrets.h"
#include "net/game_channel_socket.h"
#include "net/qrx_packet.h"
#include "net/qrx_transforms.h"
#include "platform/messages/message_queue.h"
#include "platform/files/secrets.h"
#include "platform/sockets/sockets.h"

namespace conn_test {

struct Received {
  uint32_t id = 0;
  uint32_t message_id = 0;
  uint32_t connection_id = 0;
  uint32_t socket = 0;
  std::string body;
  bool event = false;  // the library's own closed or error event
};

// The records a connection posts to the calling thread.
class Inbox {
 public:
  Inbox() {
    plat::MessageQueue::Current();
    thread_ = plat::GetCurrentThreadId();
  }
  ~Inbox() {
    Pump([] { return false; }, 0);
  }
  plat::ThreadId thread() const { return thread_; }

  // Runs this thread's messages until `done` or `ms` passed; true when done.
  bool Pump(const std::function<bool()>& done, int ms) {
    return qp_test::PumpUntil(
        [&] {
          Drain();
          return done();
        },
        [](qp_test::milliseconds left) {
          // In slices: `done` may turn true without a message to this thread.
          plat::WaitMessage(static_cast<uint32_t>(std::min<long>(left.count(), 10)));
          return true;
        },
        qp_test::milliseconds(ms));
  }
  bool WaitFor(size_t n, int ms = 10000) {
    return Pump([&] { return got.size() >= n; }, ms);
  }
  int count(uint32_t id) const {
    int n = 0;
    for (const Received& r : got) n += r.id == id;
    return n;
  }

  std::vector<Received> got;

 private:
  // Takes the records posted here and dispatches every other message.
  void Drain() {
    plat::Msg m;
    while (plat::PeekMessage(m, plat::PeekMode::kRemove)) {
      if (m.message == WM_QRX_PACKET || m.message == WM_QRX_EVENT) {
        auto* head = reinterpret_cast<QrxPeerHead*>(m.wParam);
        auto* msg = reinterpret_cast<QrxMessage*>(m.lParam);
        Received r{msg->Id(), head->message_id, head->connection_id, head->socket, {}, m.message == WM_QRX_EVENT};
        if (msg->body_length > 0 && msg->body)
          r.body.assign(reinterpret_cast<const char*>(msg->body), static_cast<size_t>(msg->body_length));
        FreeReceived(head, msg);
        got.push_back(std::move(r));
      } else {
        plat::DispatchMessage(m);
      }
    }
  }

  plat::ThreadId thread_ = 0;
};

class TestChannelBase : public CGameChannelSocket {
 public:
  explicit TestChannelBase(const plat::Secrets& s) : CGameChannelSocket(s, nullptr, 0, 0, 0) {
    SelectKey(2, QRX_CIPHER_AES, 0);
  }

  int ConnectTo(uint16_t port, plat::ThreadId owner, int wait_first = 0, uint32_t first_timeout_ms = 10000) {
    return Connect("127.0.0.1", port, 5, 0, owner, wait_first, ChannelGreeting(),
                   static_cast<int>(ChannelGreetingLength() + 1), first_timeout_ms);
  }
  bool HasStoredReply() {
    auto p = PeerForTest();
    if (!p) return false;
    plat::ScopedLock lock(p->reply_slot_lock);
    return p->reply_present;
  }
  int send_buffer = 0;

 protected:
  plat::SOCKET CreateSocket() override {
    plat::SOCKET s = CQrxSocket::CreateSocket();
    if (s != plat::kInvalidSocket && send_buffer > 0) plat::SocketSetBufferSizes(s, send_buffer, 0);
    return s;
  }
};

using TestChannel = QrxConnection<TestChannelBase>;

struct Outcome {
  int result = 0;
  int timed_out = -1;
  uint32_t reply_id = 0;
  std::string body;
};

inline Outcome Request(CQrxSocket& c, uint32_t id, const std::string& body, uint32_t wait, uint32_t timeout_ms) {
  QrxPeerHead head{};
  head.socket = static_cast<uint32_t>(c.GetSocket());
  head.reply_wanted = wait;
  QrxMessage m{};
  m.header[1] = id;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = body.empty() ? nullptr : reinterpret_cast<uint8_t*>(const_cast<char*>(body.data()));
  QrxMessage reply{};
  reply.header[1] = 0xDEAD;  // a request without waiting must leave it alone
  Outcome o;
  o.result = c.SendRequest(head, m, &reply, &o.timed_out, timeout_ms, 0, 0, 1, nullptr, 0);
  o.reply_id = reply.header[1];
  if (reply.body_length > 0 && reply.body)
    o.body.assign(reinterpret_cast<const char*>(reply.body), static_cast<size_t>(reply.body_length));
  if (reply.header[1] != 0xDEAD) FreeMessageBody(&reply);
  return o;
}

inline std::string Words(std::initializer_list<uint32_t> words) {
  std::string s;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(w >> (8 * i)));
  return s;
}

}  // namespace conn_test
