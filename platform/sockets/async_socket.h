#pragma once
// A socket object whose notifications call its own virtual handlers (the role
// of CAsyncSocket): each thread that creates one gets a hidden notification
// window, and the socket's readiness messages reach the object through that
// window on the thread that created or attached it.
//
// Use an object on that one thread only (create, attach, detach, close and the
// handlers); its handle may move to another object or thread with Detach and
// Attach. A notification already queued when the socket is closed finds no
// object and is dropped.
#include <cstdint>
#include <memory>

#include "platform/sockets/sockets.h"

namespace plat {

class SocketNotifyWindow;

class AsyncSocket {
 public:
  AsyncSocket();
  virtual ~AsyncSocket();
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // A new TCP socket, selected for `events` on the calling thread.
  [[nodiscard]] bool Create(long events = FD_ALL_EVENTS);
  // Takes over a socket handle (a connected or accepted one).
  [[nodiscard]] bool Attach(SOCKET s, long events = FD_ALL_EVENTS);
  // Hands the socket out: no more notifications reach this object.
  SOCKET Detach();
  SOCKET handle() const { return socket_; }

  // Changes the selected events (0: none).
  bool AsyncSelect(long events);
  [[nodiscard]] bool Bind(const SocketAddress& address);
  bool Listen(int backlog = 5);
  // Attaches an accepted connection to `connected` (same thread).
  [[nodiscard]] virtual bool Accept(AsyncSocket& connected, SocketAddress* peer = nullptr);
  // False with WSAEWOULDBLOCK while the connect goes on; OnConnect tells how
  // it ended. With a time-out (ms) a connect still running then ends with
  // WSAETIMEDOUT.
  [[nodiscard]] bool Connect(const SocketAddress& target, std::uint32_t timeout_ms = 0);
  virtual int Send(const void* data, int n);
  virtual int Receive(void* data, int n);
  virtual void Close();

  static int GetLastError() { return GetLastSocketError(); }

 protected:
  friend class SocketNotifyWindow;
  virtual void OnReceive(int /*error*/) {}
  virtual void OnSend(int /*error*/) {}
  virtual void OnOutOfBandData(int /*error*/) {}
  virtual void OnAccept(int /*error*/) {}
  virtual void OnConnect(int /*error*/) {}
  virtual void OnClose(int /*error*/) {}

 private:
  bool Select(SOCKET s, long events);
  void Unbind();

  SOCKET socket_ = kInvalidSocket;
  std::shared_ptr<SocketNotifyWindow> window_;
};

}  // namespace plat
