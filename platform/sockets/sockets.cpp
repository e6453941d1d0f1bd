#include "platform/sockets/sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/messages/message_queue.h"
#include "platform/messages/sync.h"
#include "platform/messages/window.h"

namespace plat {
namespace {

thread_local int t_last_error = 0;

int MapErrno(int e) {
  switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

int FailErrno() {
  t_last_error = MapErrno(errno);
  return kSocketError;
}

bool Failed() {
  t_last_error = MapErrno(errno);
  return false;
}

sockaddr_in ToSockaddr(const SocketAddress& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(a.port);
  sa.sin_addr.s_addr = a.ip_be;
  return sa;
}

SocketAddress FromSockaddr(const sockaddr_in& sa) { return SocketAddress{sa.sin_addr.s_addr, ntohs(sa.sin_port)}; }

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int PendingBytes(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0) return -1;
  return n;
}

// Gives up a connect that is still running.
void AbortConnect(int fd) {
  sockaddr sa{};
  sa.sa_family = AF_UNSPEC;
  connect(fd, &sa, sizeof sa);
}

int PendingSocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

struct Hub;

enum class State { kFresh, kConnecting, kConnected, kFailed, kListening };

// What the select of one socket knows. Guarded by the registry lock.
struct Entry {
  int fd = -1;
  std::uint64_t tag = 0;  // even; the connect timer uses tag + 1
  State state = State::kFresh;
  std::shared_ptr<Hub> hub;  // null while no select is set
  HWND hwnd = 0;
  UINT message = 0;
  SocketHandler handler = nullptr;  // called instead of a post (SocketSelectHandler)
  void* context = nullptr;
  long events = 0;
  bool read_armed = true;
  bool read_held = false;  // another thread reads meanwhile (SocketHoldReads)
  // Held, but by nobody any more: lent until the lender next takes a message
  // (SocketHoldReadsUntilIdle); whoever holds or lets go next settles it.
  bool hold_lent = false;
  bool write_armed = false;
  bool accept_armed = true;
  bool close_sent = false;
  std::uint32_t armed_mask = 0;  // what epoll watches now, 0 when disarmed
  // Watched edge-triggered and left armed (a connected socket whose events
  // call a handler): a receive on the select's own thread that took all
  // there was needs no call to epoll to hear of the next bytes.
  bool edge = false;
  bool hung_up = false;  // the peer's end was seen (it stays raised)
  bool in_epoll = false;
  int timer_fd = -1;
  bool timer_in_epoll = false;
  // Set once SocketRecvWait made receives without MSG_DONTWAIT wait (every
  // other call passes it), and the receive time-out it set last.
  bool recv_waits = false;
  std::uint32_t recv_timeout_ms = kInfinite;
};

// One per thread that selects sockets: an epoll set that joins the thread's
// message queue wait. Sockets of other threads change it with epoll_ctl,
// which may be called from any thread; the owner's poll wakes up by itself.
struct Hub {
  int epfd = -1;
  bool alive = true;
};

struct Post {
  HWND hwnd;
  UINT message;
  WPARAM socket;
  LPARAM reply;
  SocketHandler handler;
  void* context;
};

// The notifications one round of events makes, posted once the registry
// lock is let go: a round's few fit in place, so that no round allocates.
class Posts {
 public:
  void push_back(const Post& p) {
    if (count_ < kInPlace) in_place_[count_++] = p;
    else more_.push_back(p);
  }
  template <class F>
  void ForEach(F f) const {
    for (size_t i = 0; i < count_; ++i) f(in_place_[i]);
    for (const Post& p : more_) f(p);
  }

 private:
  static constexpr size_t kInPlace = 8;
  Post in_place_[kInPlace];
  size_t count_ = 0;
  std::vector<Post> more_;
};

struct Registry {
  std::mutex mu;
  std::unordered_map<int, std::shared_ptr<Entry>> by_fd;
  std::unordered_map<std::uint64_t, std::shared_ptr<Entry>> by_tag;
  std::uint64_t next_tag = 2;
};

// Leaked on purpose: sockets may still close while statics are destroyed.
Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

std::shared_ptr<Entry> FindLocked(int fd) {
  auto it = Reg().by_fd.find(fd);
  return it == Reg().by_fd.end() ? nullptr : it->second;
}

void UnbindLocked(Entry& e) {
  if (e.hub && e.hub->alive) {
    if (e.in_epoll) epoll_ctl(e.hub->epfd, EPOLL_CTL_DEL, e.fd, nullptr);
    if (e.timer_in_epoll) epoll_ctl(e.hub->epfd, EPOLL_CTL_DEL, e.timer_fd, nullptr);
  }
  e.in_epoll = false;
  e.timer_in_epoll = false;
  e.armed_mask = 0;
  e.edge = false;
  e.hub.reset();
  e.hwnd = 0;
  e.handler = nullptr;
  e.context = nullptr;
  e.events = 0;
}

void DropTimerLocked(Entry& e) {
  if (e.timer_fd < 0) return;
  if (e.timer_in_epoll && e.hub && e.hub->alive) epoll_ctl(e.hub->epfd, EPOLL_CTL_DEL, e.timer_fd, nullptr);
  close(e.timer_fd);
  e.timer_fd = -1;
  e.timer_in_epoll = false;
}

constexpr std::uint32_t kIn = EPOLLIN;
constexpr std::uint32_t kOut = EPOLLOUT;

std::uint32_t WantedMaskLocked(const Entry& e) {
  bool read = (e.events & FD_READ) && e.read_armed && !e.read_held;
  switch (e.state) {
    case State::kConnecting:
      return (e.events & (FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE)) ? kOut : 0u;
    case State::kListening:
      return (e.events & FD_ACCEPT) && e.accept_armed ? kIn : 0u;
    case State::kConnected: {
      if (e.close_sent) return read && PendingBytes(e.fd) > 0 ? kIn : 0u;
      std::uint32_t m = 0;
      if (read) m |= EPOLLIN;
      if ((e.events & FD_WRITE) && e.write_armed) m |= EPOLLOUT;
      // The hang-up stays raised once it came: watch it only while a read can
      // follow (else FD_CLOSE would spin until the next receive). A disarmed
      // read is re-armed by the receive that FD_READ asked for, and FD_CLOSE
      // waits for the bytes before it anyway.
      if ((e.events & FD_CLOSE) && (read || !(e.events & FD_READ))) m |= EPOLLRDHUP;
      return m;
    }
    case State::kFresh:
    case State::kFailed:
      return 0;
  }
  return 0;
}

// Watches what the entry wants next. Events fire once (EPOLLONESHOT) and are
// armed again here; nothing is armed when nothing is wanted, so a condition
// that stays raised (a hang-up) cannot spin the thread. A connected socket
// served by a handler is watched edge-triggered instead, and what it watches
// only grows here: an edge fires once whatever stays raised, and a read
// notice not yet asked for again is simply not given (HandleSocketEventLocked).
void ArmLocked(Entry& e) {
  if (!e.hub || !e.hub->alive) return;
  if (e.timer_fd >= 0 && !e.timer_in_epoll) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = e.tag + 1;
    if (epoll_ctl(e.hub->epfd, EPOLL_CTL_ADD, e.timer_fd, &ev) == 0) e.timer_in_epoll = true;
  }
  std::uint32_t mask = WantedMaskLocked(e);
  const bool edge = e.handler && e.state == State::kConnected;
  if (edge && e.edge && e.in_epoll) {
    if ((mask & ~e.armed_mask) == 0) return;
    mask |= e.armed_mask;
  } else if (mask == 0 || mask == e.armed_mask) {
    return;
  }
  epoll_event ev{};
  ev.events = mask | (edge ? EPOLLET : EPOLLONESHOT);
  ev.data.u64 = e.tag;
  int r = epoll_ctl(e.hub->epfd, e.in_epoll ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, e.fd, &ev);
  if (r != 0 && e.in_epoll && errno == ENOENT) r = epoll_ctl(e.hub->epfd, EPOLL_CTL_ADD, e.fd, &ev);
  if (r == 0) {
    e.in_epoll = true;
    e.armed_mask = mask;
    e.edge = edge;
  }
}

// The next ArmLocked asks epoll again whatever it watches, which reports
// what holds now (an edge-triggered watch that a receive or send left behind
// cannot tell otherwise).
void AskAgainLocked(Entry& e) {
  if (e.edge) e.armed_mask = 0;
}

void AddPost(Posts& posts, const Entry& e, long event, int error) {
  if (!(e.events & event) || (e.hwnd == 0 && !e.handler)) return;
  posts.push_back(
      Post{e.hwnd, e.message, static_cast<WPARAM>(e.fd), MakeSelectReply(event, error), e.handler, e.context});
}

void FinishConnectLocked(Entry& e, int err, Posts& posts) {
  DropTimerLocked(e);
  if (err != 0) {
    e.state = State::kFailed;
    AddPost(posts, e, FD_CONNECT, MapErrno(err));
    return;
  }
  e.state = State::kConnected;
  e.read_armed = true;
  e.write_armed = true;
  e.hung_up = false;
  AddPost(posts, e, FD_CONNECT, 0);
}

void HandleSocketEventLocked(Entry& e, std::uint32_t r, Posts& posts) {
  if (!e.edge) e.armed_mask = 0;  // one-shot: it fired
  if (e.state == State::kConnecting) {
    int err = PendingSocketError(e.fd);
    if (err == 0 && (r & (EPOLLERR | EPOLLHUP))) err = ECONNREFUSED;
    if (err == 0) {
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      if (getpeername(e.fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) err = ECONNREFUSED;
    }
    FinishConnectLocked(e, err, posts);
    if (e.state != State::kConnected) return;
  } else if (e.state == State::kListening) {
    if ((r & EPOLLIN) && e.accept_armed && (e.events & FD_ACCEPT)) {
      e.accept_armed = false;
      AddPost(posts, e, FD_ACCEPT, 0);
    }
    return;
  }
  if (e.state != State::kConnected) return;

  if (r & EPOLLERR) {
    int err = PendingSocketError(e.fd);
    if (err != 0 && !e.close_sent) {
      e.close_sent = true;
      AddPost(posts, e, FD_CLOSE, MapErrno(err));
      return;
    }
  }
  bool hang_up = (r & (EPOLLRDHUP | EPOLLHUP)) != 0;
  if (hang_up) e.hung_up = true;
  int pending = hang_up ? PendingBytes(e.fd) : 1;
  if ((r & EPOLLIN) && e.read_armed && (e.events & FD_READ)) {
    bool hang_up_only = hang_up && pending == 0;
    if (!hang_up_only) {
      e.read_armed = false;
      AddPost(posts, e, FD_READ, 0);
    }
  }
  if (hang_up && !e.close_sent && (e.events & FD_CLOSE) &&
      (pending <= 0 || !(e.events & FD_READ))) {
    e.close_sent = true;
    AddPost(posts, e, FD_CLOSE, 0);
  }
  if ((r & EPOLLOUT) && e.write_armed && (e.events & FD_WRITE)) {
    e.write_armed = false;
    AddPost(posts, e, FD_WRITE, 0);
  }
}

void HandleTimerLocked(Entry& e, Posts& posts) {
  std::uint64_t expirations;
  [[maybe_unused]] ssize_t n = read(e.timer_fd, &expirations, sizeof expirations);
  if (e.state != State::kConnecting) {
    DropTimerLocked(e);
    return;
  }
  AbortConnect(e.fd);
  FinishConnectLocked(e, ETIMEDOUT, posts);
  if (e.in_epoll && e.hub && e.hub->alive) epoll_ctl(e.hub->epfd, EPOLL_CTL_DEL, e.fd, nullptr);
  e.in_epoll = false;
  e.armed_mask = 0;
  e.edge = false;
}

void Deliver(const Posts& posts) {
  posts.ForEach([](const Post& p) {
    if (p.handler)
      p.handler(p.context, static_cast<SOCKET>(p.socket), SelectEvent(p.reply), SelectError(p.reply));
    else
      PostMessage(p.hwnd, p.message, p.socket, p.reply);
  });
}

// What epoll reported for the hub's sockets and timers. Data 0 is the message
// queue's own wake-up, which the queue handles.
void HubEvents(const std::shared_ptr<Hub>& hub, const epoll_event* evs, int n) {
  Posts posts;
  {
    std::lock_guard<std::mutex> lock(Reg().mu);
    if (!hub->alive) return;
    for (int i = 0; i < n; ++i) {
      std::uint64_t tag = evs[i].data.u64;
      if (tag == 0) continue;
      auto it = Reg().by_tag.find(tag & ~std::uint64_t{1});
      if (it == Reg().by_tag.end()) continue;  // closed meanwhile
      Entry& e = *it->second;
      if (e.hub != hub) continue;  // moved to another thread meanwhile
      if (tag & 1) {
        if (e.timer_fd >= 0) HandleTimerLocked(e, posts);
      } else {
        HandleSocketEventLocked(e, evs[i].events, posts);
      }
      ArmLocked(e);
    }
  }
  Deliver(posts);
}

// Runs on the hub's thread inside its message queue wait.
void HubReady(const std::shared_ptr<Hub>& hub) {
  epoll_event evs[32];
  for (;;) {
    int n = epoll_wait(hub->epfd, evs, 32, 0);
    if (n <= 0) return;
    HubEvents(hub, evs, n);
    if (n < 32) return;
  }
}

struct HubHolder {
  std::shared_ptr<Hub> hub;
  ~HubHolder() {
    if (!hub) return;
    std::lock_guard<std::mutex> lock(Reg().mu);
    for (auto& [fd, e] : Reg().by_fd)
      if (e->hub == hub) UnbindLocked(*e);
    hub->alive = false;
    close(hub->epfd);
    hub->epfd = -1;
  }
};
thread_local HubHolder t_hub;

// Whether the calling thread is the one whose wait hears of the entry: its
// events then cannot arrive between a call here and the state it leaves.
bool OnHubThreadLocked(const Entry& e) { return e.hub && t_hub.hub == e.hub; }

std::shared_ptr<Hub> CurrentHub() {
  if (t_hub.hub) return t_hub.hub;
  int epfd = epoll_create1(EPOLL_CLOEXEC);
  if (epfd < 0) return nullptr;
  auto hub = std::make_shared<Hub>();
  hub->epfd = epfd;
  MessageQueue& queue = MessageQueue::Current();
  if (!queue.AddWaitFd(epfd, POLLIN, [hub](short) { HubReady(hub); })) {
    close(epfd);
    return nullptr;
  }
  // The queue then waits on this set alone; without it, on both in one poll.
  queue.SetEpollWait(epfd, [hub](const epoll_event* evs, int n) {
    HubEvents(hub, evs, n);
    if (n == 32) HubReady(hub);
  });
  t_hub.hub = hub;
  return hub;
}

SOCKET Register(int fd, State state) {
  std::lock_guard<std::mutex> lock(Reg().mu);
  if (auto old = FindLocked(fd)) Reg().by_tag.erase(old->tag);  // closed behind our back
  auto e = std::make_shared<Entry>();
  e->fd = fd;
  e->tag = Reg().next_tag;
  Reg().next_tag += 2;
  e->state = state;
  Reg().by_fd[fd] = e;
  Reg().by_tag[e->tag] = e;
  return fd;
}

}  // namespace

int GetLastSocketError() { return t_last_error; }
void SetLastSocketError(int error) { t_last_error = error; }

SocketAddress LoopbackAddress(std::uint16_t port) { return SocketAddress{htonl(INADDR_LOOPBACK), port}; }

SOCKET SocketCreate() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return FailErrno();
  SetNoDelay(fd);
  return Register(fd, State::kFresh);
}

bool SocketClose(SOCKET s) {
  {
    std::lock_guard<std::mutex> lock(Reg().mu);
    auto e = FindLocked(s);
    if (!e) {
      t_last_error = WSAENOTSOCK;
      return false;
    }
    UnbindLocked(*e);
    if (e->timer_fd >= 0) close(e->timer_fd);
    e->timer_fd = -1;
    Reg().by_tag.erase(e->tag);
    Reg().by_fd.erase(s);
  }
  close(s);
  return true;
}

bool SocketBind(SOCKET s, const SocketAddress& address) {
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = ToSockaddr(address);
  if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return Failed();
  return true;
}

bool SocketListen(SOCKET s, int backlog) {
  if (listen(s, backlog) != 0) return Failed();
  std::lock_guard<std::mutex> lock(Reg().mu);
  if (auto e = FindLocked(s)) {
    e->state = State::kListening;
    e->accept_armed = true;
    ArmLocked(*e);
  }
  return true;
}

SOCKET SocketAccept(SOCKET s, SocketAddress* peer) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  int fd = accept4(s, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  int saved = errno;
  {
    std::lock_guard<std::mutex> lock(Reg().mu);
    if (auto e = FindLocked(s)) {
      e->accept_armed = true;
      ArmLocked(*e);
    }
  }
  if (fd < 0) {
    errno = saved;
    FailErrno();
    return kInvalidSocket;
  }
  if (peer) *peer = FromSockaddr(sa);
  SetNoDelay(fd);
  return Register(fd, State::kConnected);
}

int SocketConnect(SOCKET s, const SocketAddress& target, std::uint32_t timeout_ms) {
  std::lock_guard<std::mutex> lock(Reg().mu);
  auto e = FindLocked(s);
  if (!e) {
    t_last_error = WSAENOTSOCK;
    return kSocketError;
  }
  if (e->state == State::kConnecting) {
    t_last_error = WSAEALREADY;
    return kSocketError;
  }
  if (e->state == State::kConnected || e->state == State::kListening) {
    t_last_error = WSAEISCONN;
    return kSocketError;
  }
  sockaddr_in sa = ToSockaddr(target);
  if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) return FailErrno();
  // Even a connect that ended at once reports through FD_CONNECT, as on Winsock.
  e->state = State::kConnecting;
  e->close_sent = false;
  DropTimerLocked(*e);
  if (timeout_ms > 0) {
    int tfd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (tfd >= 0) {
      itimerspec its{};
      its.it_value.tv_sec = timeout_ms / 1000;
      its.it_value.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
      timerfd_settime(tfd, 0, &its, nullptr);
      e->timer_fd = tfd;
    }
  }
  ArmLocked(*e);
  t_last_error = WSAEWOULDBLOCK;
  return kSocketError;
}

bool SocketConnectWait(SOCKET s, const SocketAddress& target, std::uint32_t timeout_ms) {
  {
    std::lock_guard<std::mutex> lock(Reg().mu);
    auto e = FindLocked(s);
    if (!e) {
      t_last_error = WSAENOTSOCK;
      return false;
    }
    if (e->state != State::kFresh && e->state != State::kFailed) {
      t_last_error = e->state == State::kConnecting ? WSAEALREADY : WSAEISCONN;
      return false;
    }
  }
  sockaddr_in sa = ToSockaddr(target);
  int err = 0;
  if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS) return Failed();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{s, POLLOUT, 0};
      int n = poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {
        AbortConnect(s);
        err = ETIMEDOUT;
      } else if (n < 0) {
        err = errno;
      } else {
        err = PendingSocketError(s);
        if (err == 0 && (p.revents & (POLLERR | POLLHUP))) err = ECONNREFUSED;
      }
      break;
    }
  }
  std::lock_guard<std::mutex> lock(Reg().mu);
  auto e = FindLocked(s);
  if (!e) {
    t_last_error = WSAENOTSOCK;
    return false;
  }
  if (err != 0) {
    e->state = State::kFailed;
    t_last_error = MapErrno(err);
    return false;
  }
  e->state = State::kConnected;
  e->close_sent = false;
  e->read_armed = true;
  e->write_armed = true;
  ArmLocked(*e);
  return true;
}

namespace {
// After a send that would block: FD_WRITE once room is free again.
int SendBlocked(SOCKET s) {
  int saved = errno;
  if (saved == EAGAIN || saved == EWOULDBLOCK) {
    std::lock_guard<std::mutex> lock(Reg().mu);
    if (auto e = FindLocked(s)) {
      e->write_armed = true;
      // The room may have come back before the notice was asked for.
      if (!OnHubThreadLocked(*e)) AskAgainLocked(*e);
      ArmLocked(*e);
    }
  }
  errno = saved;
  return FailErrno();
}
}  // namespace

int SocketSend(SOCKET s, const void* data, int n) {
  if (n < 0 || (n > 0 && !data)) {
    t_last_error = WSAEFAULT;
    return kSocketError;
  }
  ssize_t r = send(s, data, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (r >= 0) return static_cast<int>(r);
  return SendBlocked(s);
}

int SocketSendGather(SOCKET s, const SocketSlice* slices, int count) {
  if (count < 0 || count > kSocketMaxSlices || (count > 0 && !slices)) {
    t_last_error = WSAEFAULT;
    return kSocketError;
  }
  iovec io[kSocketMaxSlices];
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) {
    if (slices[i].size > 0 && !slices[i].data) {
      t_last_error = WSAEFAULT;
      return kSocketError;
    }
    io[i].iov_base = const_cast<void*>(slices[i].data);
    io[i].iov_len = slices[i].size;
    total += slices[i].size;
  }
  if (total > static_cast<std::size_t>(INT_MAX)) {
    t_last_error = WSAEMSGSIZE;
    return kSocketError;
  }
  msghdr m{};
  m.msg_iov = io;
  m.msg_iovlen = static_cast<std::size_t>(count);
  ssize_t r = sendmsg(s, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (r >= 0) return static_cast<int>(r);
  return SendBlocked(s);
}

namespace {

bool BadBuffer(const void* data, int n) {
  if (n >= 0 && (n == 0 || data)) return false;
  t_last_error = WSAEFAULT;
  return true;
}

// A receive asks for the next read notice, as a message loop expects.
// `drained`: it took every byte there was (a full buffer may have left
// some), so that only new bytes call for one.
void RearmReads(SOCKET s, bool drained = false) {
  std::lock_guard<std::mutex> lock(Reg().mu);
  if (auto e = FindLocked(s)) {
    e->read_armed = true;
    if (!drained || e->hung_up || !OnHubThreadLocked(*e)) AskAgainLocked(*e);
    ArmLocked(*e);
  }
}

}  // namespace

int SocketRecv(SOCKET s, void* data, int n) {
  if (BadBuffer(data, n)) return kSocketError;
  ssize_t r = recv(s, data, static_cast<size_t>(n), MSG_DONTWAIT);
  int saved = errno;
  RearmReads(s, (r > 0 && r < n) || (r < 0 && (saved == EAGAIN || saved == EWOULDBLOCK)));
  if (r >= 0) return static_cast<int>(r);
  errno = saved;
  return FailErrno();
}

int SocketPeek(SOCKET s, void* data, int n) {
  if (BadBuffer(data, n)) return kSocketError;
  ssize_t r = recv(s, data, static_cast<size_t>(n), MSG_DONTWAIT | MSG_PEEK);
  int saved = errno;
  // Bytes looked at are still there: only an empty socket counts as drained.
  RearmReads(s, r < 0 && (saved == EAGAIN || saved == EWOULDBLOCK));
  if (r >= 0) return static_cast<int>(r);
  errno = saved;
  return FailErrno();
}

int SocketRecvWait(SOCKET s, void* data, int n, std::uint32_t timeout_ms) {
  if (BadBuffer(data, n)) return kSocketError;
  // A time-out of 0 is no wait, where the socket option would mean no limit.
  const bool wait = timeout_ms != 0;
  // Reads held by the caller re-enable FD_READ before the receive: nothing
  // is reported while they are held, and the receive needs no second look.
  bool rearmed = false;
  if (wait) {
    std::lock_guard<std::mutex> lock(Reg().mu);
    auto e = FindLocked(s);
    if (!e) {
      t_last_error = WSAENOTSOCK;
      return kSocketError;
    }
    if (e->read_held) {
      e->read_armed = true;
      rearmed = true;
    }
    if (!e->recv_waits) {
      const int flags = fcntl(s, F_GETFL);
      if (flags < 0 || fcntl(s, F_SETFL, flags & ~O_NONBLOCK) != 0) return FailErrno();
      e->recv_waits = true;
    }
    if (e->recv_timeout_ms != timeout_ms) {
      timeval tv{};
      if (timeout_ms != kInfinite) {
        tv.tv_sec = static_cast<time_t>(timeout_ms / 1000);
        tv.tv_usec = static_cast<suseconds_t>(timeout_ms % 1000) * 1000;
      }
      if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return FailErrno();
      e->recv_timeout_ms = timeout_ms;
    }
  }
  ssize_t r;
  do {
    r = recv(s, data, static_cast<size_t>(n), wait ? 0 : MSG_DONTWAIT);
    // A signal cut the wait short: the time-out starts again, as a poll
    // that restarts would.
  } while (r < 0 && errno == EINTR);
  int saved = errno;
  if (!rearmed) RearmReads(s);
  if (r >= 0) {
    // A closed stream is no error: callers tell it from an earlier time-out.
    t_last_error = 0;
    return static_cast<int>(r);
  }
  if (saved == EAGAIN || saved == EWOULDBLOCK) {
    t_last_error = WSAETIMEDOUT;
    return kSocketError;
  }
  errno = saved;
  return FailErrno();
}

bool SocketShutdownReads(SOCKET s) {
  if (shutdown(s, SHUT_RD) != 0) return Failed();
  return true;
}

bool SocketShutdownWrites(SOCKET s) {
  if (shutdown(s, SHUT_WR) != 0) return Failed();
  return true;
}

bool SocketGetName(SOCKET s, SocketAddress* out) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Failed();
  if (out) *out = FromSockaddr(sa);
  return true;
}

bool SocketGetPeerName(SOCKET s, SocketAddress* out) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Failed();
  if (out) *out = FromSockaddr(sa);
  return true;
}

bool SocketSetBufferSizes(SOCKET s, int send_bytes, int receive_bytes) {
  if (send_bytes > 0 && setsockopt(s, SOL_SOCKET, SO_SNDBUF, &send_bytes, sizeof send_bytes) != 0)
    return Failed();
  if (receive_bytes > 0 && setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receive_bytes, sizeof receive_bytes) != 0)
    return Failed();
  return true;
}

bool SocketSetCork(SOCKET s, bool on) {
  int v = on ? 1 : 0;
  if (setsockopt(s, IPPROTO_TCP, TCP_CORK, &v, sizeof v) != 0) return Failed();
  return true;
}

bool SocketSetAbortiveClose(SOCKET s) {
  linger l{1, 0};
  if (setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) return Failed();
  return true;
}

bool SocketSetKeepAlive(SOCKET s, int idle_s, int interval_s, int count) {
  int on = 1;
  if (setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
      setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s) != 0 ||
      setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s) != 0 ||
      setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) != 0)
    return Failed();
  return true;
}

int SocketPending(SOCKET s) {
  int n = PendingBytes(s);
  if (n < 0) FailErrno();
  return n;
}

bool SocketHoldReads(SOCKET s, bool hold) {
  std::lock_guard<std::mutex> lock(Reg().mu);
  auto e = FindLocked(s);
  if (!e) {
    t_last_error = WSAENOTSOCK;
    return false;
  }
  e->hold_lent = false;
  if (e->read_held == hold) return true;
  e->read_held = hold;
  if (!hold) {
    ArmLocked(*e);
    return true;
  }
  // Only a watch that would report a read needs changing; one that fired
  // and waits for its receive already reports nothing.
  if (!(e->armed_mask & (EPOLLIN | EPOLLRDHUP)) || !e->in_epoll || !e->hub || !e->hub->alive) return true;
  std::uint32_t mask = WantedMaskLocked(*e);
  epoll_event ev{};
  ev.events = mask | (e->edge ? EPOLLET : EPOLLONESHOT);
  ev.data.u64 = e->tag;
  if (epoll_ctl(e->hub->epfd, EPOLL_CTL_MOD, e->fd, &ev) == 0) e->armed_mask = mask;
  return true;
}

namespace {

// The sockets whose reads this thread lent: given back when it next takes a
// message, or as it ends.
struct LentReads {
  std::vector<int> sockets;
  ~LentReads() { SocketGiveBackLentReads(); }
};
thread_local LentReads t_lent;

void GiveBackOnTake() {
  if (!t_lent.sockets.empty()) SocketGiveBackLentReads();
}

}  // namespace

bool SocketHoldReadsUntilIdle(SOCKET s) {
  if (!MessageQueue::CurrentIfAny()) return SocketHoldReads(s, false);
  {
    std::lock_guard<std::mutex> lock(Reg().mu);
    auto e = FindLocked(s);
    if (!e) {
      t_last_error = WSAENOTSOCK;
      return false;
    }
    if (!e->read_held) return true;
    e->hold_lent = true;
  }
  if (std::find(t_lent.sockets.begin(), t_lent.sockets.end(), s) == t_lent.sockets.end()) t_lent.sockets.push_back(s);
  static std::once_flag hooked;
  std::call_once(hooked, [] { MessageQueue::SetBeforeTake(GiveBackOnTake); });
  return true;
}

void SocketGiveBackLentReads() {
  std::vector<int> lent;
  lent.swap(t_lent.sockets);
  if (lent.empty()) return;
  std::lock_guard<std::mutex> lock(Reg().mu);
  for (int s : lent) {
    // Closed meanwhile, held again, or let go by another thread: nothing to do.
    auto e = FindLocked(s);
    if (!e || !e->read_held || !e->hold_lent) continue;
    e->hold_lent = false;
    e->read_held = false;
    ArmLocked(*e);
  }
}

bool SocketWait(SOCKET s, bool for_write, std::uint32_t timeout_ms) {
  pollfd p{s, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    int n = poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed();
    if (n == 0) {
      t_last_error = WSAETIMEDOUT;
      return false;
    }
    return true;
  }
}

namespace {

// Where a select's events go: a window's messages, or a handler's calls.
bool Select(SOCKET s, HWND hwnd, UINT message, SocketHandler handler, void* context, long events) {
  std::shared_ptr<Hub> hub;
  if (events != 0 && (hwnd != 0 || handler)) {
    if (hwnd != 0 && GetWindowThreadId(hwnd) != GetCurrentThreadId()) {
      t_last_error = WSAEINVAL;
      return false;
    }
    hub = CurrentHub();
    if (!hub) {
      t_last_error = WSAENOBUFS;
      return false;
    }
  }
  std::lock_guard<std::mutex> lock(Reg().mu);
  auto e = FindLocked(s);
  if (!e) {
    t_last_error = WSAENOTSOCK;
    return false;
  }
  if (!hub) {
    UnbindLocked(*e);
    return true;
  }
  if (e->hub != hub) UnbindLocked(*e);
  e->hub = hub;
  e->hwnd = hwnd;
  e->message = message;
  e->handler = handler;
  e->context = context;
  e->events = events & FD_ALL_EVENTS;
  e->read_armed = true;
  e->accept_armed = true;
  if (e->state == State::kConnected) e->write_armed = true;
  e->armed_mask = 0;  // force a fresh arm: the new select reports what holds now
  e->edge = false;
  if (e->in_epoll) {
    epoll_event ev{};
    ev.events = EPOLLONESHOT;
    ev.data.u64 = e->tag;
    epoll_ctl(hub->epfd, EPOLL_CTL_MOD, e->fd, &ev);
  }
  ArmLocked(*e);
  return true;
}

}  // namespace

bool AsyncSelect(SOCKET s, HWND hwnd, UINT message, long events) {
  return Select(s, hwnd, message, nullptr, nullptr, events);
}

bool SocketSelectHandler(SOCKET s, long events, SocketHandler handler, void* context) {
  return Select(s, 0, 0, handler, context, handler ? events : 0);
}

}  // namespace plat
