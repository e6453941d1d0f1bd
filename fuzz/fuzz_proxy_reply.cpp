// Proxy handshake replies: the first byte picks the proxy type and whether
// credentials are set; the rest is what the proxy answers, after which it
// hangs up. Every handshake must end (ready or refused) without reading past
// what came.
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

void PumpOnce() {
  plat::Msg m;
  bool any = false;
  while (plat::PeekMessage(m, plat::PeekMode::kRemove)) {
    plat::DispatchMessage(m);
    any = true;
  }
  if (!any) plat::WaitMessage(1);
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
  plat::SOCKET peer = plat::kInvalidSocket;
  for (int i = 0; i < 400 && peer == plat::kInvalidSocket; ++i) {
    PumpOnce();
    peer = plat::SocketAccept(listener);
  }
  if (peer == plat::kInvalidSocket) return 0;
  // Let the first request arrive, then answer with the input and hang up.
  for (int i = 0; i < 400 && plat::SocketPending(peer) <= 0; ++i) PumpOnce();
  size_t sent = 0;
  for (int i = 0; i < 400 && sent < size - 1; ++i) {
    int n = plat::SocketSend(peer, data + 1 + sent, static_cast<int>(size - 1 - sent));
    if (n > 0) sent += static_cast<size_t>(n);
    else PumpOnce();
  }
  // Take what the client sends in answer (SOCKS5 sends again mid-way), so
  // that closing ends the stream orderly rather than resetting it, which
  // would drop the reply unread.
  char sink[4096];
  for (int quiet = 0; quiet < 3 && s.HandshakeRunning();) {
    PumpOnce();
    quiet = plat::SocketRecv(peer, sink, sizeof sink) > 0 ? 0 : quiet + 1;
  }
  while (plat::SocketRecv(peer, sink, sizeof sink) > 0) {
  }
  plat::SocketClose(peer);
  for (int i = 0; i < 400 && s.HandshakeRunning(); ++i) PumpOnce();
  if (s.HandshakeRunning()) __builtin_trap();  // a handshake that never ends
  return 0;
}
