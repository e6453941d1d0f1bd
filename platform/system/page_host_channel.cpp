#include "platform/system/page_host_channel.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace plat::page_host {

Channel::Channel(int fd, int send_wait_ms) : fd_(fd), send_wait_ms_(send_wait_ms) {}

Channel::~Channel() {
  for (int fd : fds_) close(fd);
  if (fd_ >= 0) close(fd_);
}

void Channel::Fail(std::string why) {
  if (!open_) return;
  open_ = false;
  why_ = std::move(why);
}

bool Channel::Send(const Message& m, int pass_fd) {
  if (!open_) return false;
  if (m.body.size() + 1 > kMaxFrame) {
    Fail("a message too long to send");
    return false;
  }
  std::string frame;
  const uint32_t length = static_cast<uint32_t>(m.body.size() + 1);
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>(length >> (8 * i)));
  frame.push_back(static_cast<char>(m.kind));
  frame += m.body;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(send_wait_ms_);
  size_t sent = 0;
  bool fd_sent = pass_fd < 0;
  while (sent < frame.size()) {
    iovec io{frame.data() + sent, frame.size() - sent};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (!fd_sent) {
      std::memset(control, 0, sizeof control);
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &pass_fd, sizeof(int));
    }
    const ssize_t n = sendmsg(fd_, &msg, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The other end reads slower than this one writes: wait for room, not for ever.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      pollfd p{fd_, POLLOUT, 0};
      if (left <= 0 || (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)) {
        Fail("the other end stopped reading");
        return false;
      }
      continue;
    }
    if (n <= 0) break;
    fd_sent = true;
    sent += static_cast<size_t>(n);
  }
  if (sent < frame.size()) {
    Fail(std::string("the socket failed: ") + std::strerror(errno));
    return false;
  }
  return true;
}

bool Channel::Receive(int wait_ms) {
  if (!open_) return false;
  if (wait_ms != 0) {
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, wait_ms);
    if (r <= 0) return open_;
  }
  // What was taken already goes, so the buffer holds only what is still to read.
  if (in_at_ > 0) {
    in_.erase(0, in_at_);
    in_at_ = 0;
  }
  for (;;) {
    char buf[65536];
    iovec io{buf, sizeof buf};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // A peer that ended before reading what it was sent resets the socket.
    if (n < 0 && errno != ECONNRESET) {
      Fail(std::string("the socket failed: ") + std::strerror(errno));
      return false;
    }
    if (n <= 0) {
      Fail("the other end closed the socket");
      return false;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        fds_.push_back(fd);
      }
    }
    if (msg.msg_flags & MSG_CTRUNC) {
      Fail("more descriptors came than a message carries");
      return false;
    }
    in_.append(buf, static_cast<size_t>(n));
    if (static_cast<size_t>(n) < sizeof buf) return true;
  }
}

bool Channel::Take(Message* out) {
  if (!open_) return false;
  const size_t have = in_.size() - in_at_;
  if (have < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(in_.data() + in_at_);
  const uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  if (length < 1 || length > kMaxFrame) {
    Fail("a message of " + std::to_string(length) + " bytes");
    return false;
  }
  if (have - 4 < length) return false;
  out->kind = p[4];
  out->body.assign(in_.data() + in_at_ + 5, length - 1);
  in_at_ += 4 + size_t(length);
  return true;
}

bool Channel::Ready() const {
  if (!open_) return false;
  const size_t have = in_.size() - in_at_;
  if (have < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(in_.data() + in_at_);
  const uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return length < 1 || length > kMaxFrame || have - 4 >= length;
}

int Channel::TakeFd() {
  if (fds_.empty()) return -1;
  const int fd = fds_.front();
  fds_.pop_front();
  return fd;
}

}  // namespace plat::page_host
