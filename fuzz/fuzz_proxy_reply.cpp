// Proxy handshake replies: the first byte picks the proxy type and whether
// credentials are set; the rest is what the proxy answers, after which it
// hangs up. Every handshake must end (ready or refused) without reading past
// what came.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "net/proxy_socket.h"
#include "platform/messages/message_queue.h"
#include "platform/sockets/sockets.h"

namespace {

plat::SOCKET Listener(uint16_t* port) {
  static plat::SOCKET s = plat::kInvalidSocket;
  static uint16_t p = 0;
  if (s == plat::kInvalidSocket) {
    s = plat::SocketCreate();
    plat::SocketBind(s, plat::LoopbackAddress(0));
    plat::SocketListen(s, 16);
    plat::SocketAddress a;
    plat::SocketGetName(s, &a);
    p = a.port;
  }
  *port = p;
  return s;
}

// Every wait below ends with the client's next notification or the peer's
// next bytes; the bound only catches a handshake that hangs.
constexpr uint32_t kBoundMs = 5000;

// Dispatches what the client's thread has queued, or waits for its next
// notification.
void Pump() {
  plat::Msg m;
  bool any = false;
  while (plat::PeekMessage(m, plat::PeekMode::kRemove)) {
    plat::DispatchMessage(m);
    any = true;
  }
  if (!any) plat::WaitMessage(kBoundMs);
}

template <typename Done>
bool PumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Pump();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16384) return 0;
  uint16_t port;
  plat::SOCKET listener = Listener(&port);
  int type = 1 + data[0] % 4;
  CProxySocket s;
  if (data[0] & 0x10)
    s.SetProxyAuth(type, "127.0.0.1", port, "user", "password");
  else
    s.SetProxy(type, "127.0.0.1", port);
  if (!s.Create() || !s.Connect("127.0.0.1", 4321)) return 0;
  // A loopback connect is taken by the kernel at once.
  if (!plat::SocketWait(listener, false, kBoundMs)) return 0;
  plat::SOCKET peer = plat::SocketAccept(listener);
  if (peer == plat::kInvalidSocket) return 0;
  // Let the first request arrive, then answer with the input and hang up.
  // The proxy's end is a half close: what the client sends meanwhile (SOCKS5
  // sends again mid-way) waits unread, where a whole close would reset the
  // stream and drop the reply unread.
  (void)PumpUntil([&] { return plat::SocketPending(peer) > 0 || !s.HandshakeRunning(); });
  size_t sent = 0;
  (void)PumpUntil([&] {
    if (sent == size - 1 || !s.HandshakeRunning()) return true;
    int n = plat::SocketSend(peer, data + 1 + sent, static_cast<int>(size - 1 - sent));
    if (n > 0) sent += static_cast<size_t>(n);
    return n < 0 && plat::GetLastSocketError() != plat::WSAEWOULDBLOCK;
  });
  (void)plat::SocketShutdownWrites(peer);
  // Whatever came, the hang-up ends the handshake.
  if (!PumpUntil([&] { return !s.HandshakeRunning(); })) __builtin_trap();  // a handshake that never ends
  plat::SocketClose(peer);
  return 0;
}
