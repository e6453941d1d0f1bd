/*
 * Binds socket handles to objects by way of a message-only window per thread. Select enters the
 * object in that window's map and asks for socket events as window messages; WindowProc looks the
 * handle up again for each message and calls the matching handler. Unbind undoes both steps and
 * has to run before the handle is closed or given away.
 */
#include "platform/sockets/async_socket.h"

#include <mutex>
#include <unordered_map>

#include "platform/messages/window.h"

namespace plat {

namespace {
constexpr UINT kSocketNotify = WM_USER + 0x373;
}

// The hidden window of one thread that turns select messages into handler calls.
class SocketNotifyWindow : public Window {
 public:
  // Destroyed here, while the map, the mutex and this WindowProc override still exist; in the base
  // destructor they would be gone.
  ~SocketNotifyWindow() override { Destroy(); }

  void Add(SOCKET s, AsyncSocket* owner) {
    std::lock_guard<std::mutex> lock(mu_);
    sockets_[s] = owner;
  }
  void Remove(SOCKET s, AsyncSocket* owner) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = sockets_.find(s);
    // The owner is compared so that an object letting go late cannot erase an entry that now
    // belongs to another object under the same handle number.
    if (it != sockets_.end() && it->second == owner) sockets_.erase(it);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kSocketNotify) return 0;
    AsyncSocket* s = nullptr;
    {
      // The lock covers the lookup alone: a handler may call Close, which reaches Remove and takes
      // this same non-recursive mutex. After the handler returns, s is not touched again.
      std::lock_guard<std::mutex> lock(mu_);
      auto it = sockets_.find(static_cast<SOCKET>(wParam));
      if (it != sockets_.end()) s = it->second;
    }
    if (!s) return 0;
    int error = SelectError(lParam);
    switch (SelectEvent(lParam)) {
      case FD_READ: s->OnReceive(error); break;
      case FD_WRITE: s->OnSend(error); break;
      case FD_OOB: s->OnOutOfBandData(error); break;
      case FD_ACCEPT: s->OnAccept(error); break;
      case FD_CONNECT: s->OnConnect(error); break;
      case FD_CLOSE: s->OnClose(error); break;
      default: break;
    }
    return 0;
  }

 private:
  std::mutex mu_;
  std::unordered_map<SOCKET, AsyncSocket*> sockets_;
};

namespace {

// Socket objects hold shared references too, so the window outlives this slot while one of them is
// still bound.
thread_local std::shared_ptr<SocketNotifyWindow> t_window;

std::shared_ptr<SocketNotifyWindow> ThreadWindow() {
  if (!t_window) {
    auto w = std::make_shared<SocketNotifyWindow>();
    if (!w->CreateMessageOnly()) return nullptr;
    t_window = std::move(w);
  }
  return t_window;
}

}  // namespace

AsyncSocket::AsyncSocket() = default;

AsyncSocket::~AsyncSocket() {
  // Not the virtual Close: a derived object is already gone here.
  if (socket_ != kInvalidSocket) {
    Unbind();
    SocketClose(socket_);
    socket_ = kInvalidSocket;
  }
}

bool AsyncSocket::Select(SOCKET s, long events) {
  window_ = ThreadWindow();
  if (!window_) {
    SetLastSocketError(WSAENOBUFS);
    return false;
  }
  // Entered before the select, so that the first notification already finds its object.
  window_->Add(s, this);
  socket_ = s;
  if (!plat::AsyncSelect(s, window_->handle(), kSocketNotify, events)) {
    // Kept aside because Unbind makes a select call of its own, which can overwrite the last
    // error.
    int err = GetLastSocketError();
    Unbind();
    socket_ = kInvalidSocket;
    SetLastSocketError(err);
    return false;
  }
  return true;
}

// Leaves socket_ set, since closing or returning the handle comes after it; each caller then
// resets the field itself.
void AsyncSocket::Unbind() {
  if (socket_ != kInvalidSocket) plat::AsyncSelect(socket_, 0, 0, 0);
  if (window_) window_->Remove(socket_, this);
  window_.reset();
}

bool AsyncSocket::Create(long events) {
  if (socket_ != kInvalidSocket) {
    SetLastSocketError(WSAEINVAL);
    return false;
  }
  SOCKET s = SocketCreate();
  if (s == kInvalidSocket) return false;
  if (!Select(s, events)) {
    int err = GetLastSocketError();
    SocketClose(s);
    SetLastSocketError(err);
    return false;
  }
  return true;
}

bool AsyncSocket::Attach(SOCKET s, long events) {
  if (socket_ != kInvalidSocket || s == kInvalidSocket) {
    SetLastSocketError(WSAEINVAL);
    return false;
  }
  // On failure the handle still belongs to the caller, which is why Create and Accept close it
  // themselves.
  return Select(s, events);
}

SOCKET AsyncSocket::Detach() {
  SOCKET s = socket_;
  Unbind();
  socket_ = kInvalidSocket;
  return s;
}

bool AsyncSocket::AsyncSelect(long events) {
  if (socket_ == kInvalidSocket || !window_) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  return plat::AsyncSelect(socket_, window_->handle(), kSocketNotify, events);
}

bool AsyncSocket::Bind(const SocketAddress& address) { return SocketBind(socket_, address); }

bool AsyncSocket::Listen(int backlog) { return SocketListen(socket_, backlog); }

bool AsyncSocket::Accept(AsyncSocket& connected, SocketAddress* peer) {
  SOCKET s = SocketAccept(socket_, peer);
  if (s == kInvalidSocket) return false;
  // An object that already has a socket is refused with WSAEINVAL, and the connection just
  // accepted is closed.
  if (!connected.Attach(s)) {
    int err = GetLastSocketError();
    SocketClose(s);
    SetLastSocketError(err);
    return false;
  }
  return true;
}

bool AsyncSocket::Connect(const SocketAddress& target, std::uint32_t timeout_ms) {
  return SocketConnect(socket_, target, timeout_ms) != kSocketError;
}

int AsyncSocket::Send(const void* data, int n) { return SocketSend(socket_, data, n); }

int AsyncSocket::Receive(void* data, int n) { return SocketRecv(socket_, data, n); }

void AsyncSocket::Close() {
  if (socket_ == kInvalidSocket) return;
  Unbind();
  SocketClose(socket_);
  socket_ = kInvalidSocket;
}

}  // namespace plat
