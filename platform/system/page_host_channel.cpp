/*
 * Carries framed messages, and descriptors with them, over a non-blocking stream socket. Send
 * turns a message into a frame on the out queue and Flush writes the queue in order; Receive
 * appends bytes to one buffer, from which Take cuts whole messages. Positions are counted from the
 * stream's start, so a descriptor can be matched to its message after the buffer has been trimmed.
 * The first failure closes the channel for good: Send, Receive and Take then return false, and the
 * reason is kept.
 */
#include "platform/system/page_host_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace plat::page_host {

namespace {

// What a queueing end keeps for a reader that does not read: a program that
// fell this far behind is not coming back.
constexpr size_t kMaxUnsent = 8 * kMaxFrame;
// How many queued frames one sendmsg gathers at most; Flush loops for the rest.
constexpr int kMaxGather = 64;

std::shared_ptr<const int> Own(int fd) {
  return std::shared_ptr<const int>(new int(fd), [](const int* p) {
    close(*p);
    delete p;
  });
}

// Assembled byte by byte, lowest first, so neither alignment nor the machine's byte order matters.
// The caller makes sure four bytes are there.
uint32_t LengthAt(const std::string& in, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data() + at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

Channel::Channel(int fd, Writes writes, int send_wait_ms, size_t read_ahead)
    : fd_(fd), writes_(writes), send_wait_ms_(send_wait_ms), read_ahead_(read_ahead) {}

// Descriptors received but not claimed by a message, and copies not yet sent, still belong to the
// channel and are closed with it.
Channel::~Channel() {
  for (const Passed& p : passed_)
    if (p.fd >= 0) close(p.fd);
  for (const Out& o : out_)
    if (o.fd >= 0) close(o.fd);
  if (fd_ >= 0) close(fd_);
}

// Only the first reason is kept, since later errors usually follow from it. The socket itself
// stays open until the destructor.
void Channel::Fail(std::string why) {
  if (!open_) return;
  open_ = false;
  why_ = std::move(why);
}

short Channel::Events() const { return short(POLLIN | (out_.empty() ? 0 : POLLOUT)); }

bool Channel::Send(const Message& m, int pass_fd) {
  if (!open_) return false;
  if (!Fits(m)) {
    Fail("a message too long to send");
    return false;
  }
  Out o;
  // The length counts the kind byte and the body but not itself: a body of 3 bytes gives length 4
  // and a frame of 8 bytes.
  const uint32_t length = static_cast<uint32_t>(m.body.size() + 1);
  o.bytes.reserve(5 + m.body.size());
  for (int i = 0; i < 4; ++i) o.bytes.push_back(static_cast<char>(length >> (8 * i)));
  o.bytes.push_back(static_cast<char>(m.kind));
  o.bytes += m.body;
  if (pass_fd >= 0) {
    // The queue owns a duplicate, so the caller may close its own descriptor as soon as Send
    // returns, even if the frame is still waiting.
    o.fd = fcntl(pass_fd, F_DUPFD_CLOEXEC, 0);
    if (o.fd < 0) {
      Fail(std::string("a descriptor cannot be passed: ") + std::strerror(errno));
      return false;
    }
  }
  out_bytes_ += o.bytes.size();
  out_.push_back(std::move(o));
  if (!Flush()) return false;
  if (writes_ == Writes::kQueue) {
    // Checked after the flush, so only what the socket refused counts against the limit.
    if (out_bytes_ > kMaxUnsent) Fail("the other end stopped reading");
    return open_;
  }
  // One deadline for the whole queue: partial progress does not extend it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(send_wait_ms_);
  while (!out_.empty()) {
    // The other end reads slower than this one writes: wait for room, not for ever.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    pollfd p{fd_, POLLOUT, 0};
    if (left <= 0 || (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)) {
      Fail("the other end stopped reading");
      return false;
    }
    if (!Flush()) return false;
  }
  return true;
}

// Writes until the queue is empty or the socket is full. A full socket is not a failure: the
// answer is true with frames still queued, so callers look at out_ to know whether all went.
bool Channel::Flush() {
  while (open_ && !out_.empty()) {
    iovec io[kMaxGather];
    int count = 0;
    msghdr msg{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    // A descriptor goes only with its frame's first byte; once part of the frame is out, it has
    // already been passed.
    const int fd = out_at_ == 0 ? out_.front().fd : -1;
    if (fd >= 0) {
      // The descriptor and its message in a write of their own, so the reader
      // can tell which message it came with.
      io[count++] = iovec{out_.front().bytes.data(), out_.front().bytes.size()};
      std::memset(control, 0, sizeof control);
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    } else {
      for (size_t i = 0; i < out_.size() && count < kMaxGather; ++i) {
        // Gathering stops before a later frame that has a descriptor, which then starts the next
        // write.
        if (i > 0 && out_[i].fd >= 0) break;
        const size_t skip = i == 0 ? out_at_ : 0;
        io[count++] = iovec{out_[i].bytes.data() + skip, out_[i].bytes.size() - skip};
      }
    }
    msg.msg_iov = io;
    msg.msg_iovlen = size_t(count);
    // MSG_NOSIGNAL turns a vanished reader into an EPIPE error instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
      Fail(std::string("the socket failed: ") + std::strerror(n < 0 ? errno : EPIPE));
      return false;
    }
    // Even a partial write has handed the descriptor over, so the copy is closed and cleared now;
    // otherwise it would be closed twice.
    if (fd >= 0) {
      close(fd);
      out_.front().fd = -1;
    }
    size_t sent = static_cast<size_t>(n);
    out_bytes_ -= sent;
    // With frames of 10 and 20 bytes, 4 already written and 15 sent now, the first frame's 6
    // remaining bytes are used up and it is popped, and out_at_ becomes 9 in the second.
    while (sent > 0) {
      const size_t left = out_.front().bytes.size() - out_at_;
      if (sent < left) {
        out_at_ += sent;
        break;
      }
      sent -= left;
      out_.pop_front();
      out_at_ = 0;
    }
  }
  return open_;
}

bool Channel::Receive(int wait_ms) {
  if (!open_) return false;
  if (!out_.empty() && !Flush()) return false;
  if (wait_ms != 0) {
    pollfd p{fd_, Events(), 0};
    const int r = poll(&p, 1, wait_ms);
    // A timeout or an interrupted wait is no failure; the caller just finds nothing new.
    if (r <= 0) return open_;
    if ((p.revents & POLLOUT) && !Flush()) return false;
    // Room to write can end the wait by itself, before any bytes have come in.
    if (!(p.revents & ~POLLOUT)) return open_;
  }
  // What was taken already goes, so the buffer holds only what is still to read.
  if (in_at_ > 0) {
    // in_base_ grows by what is erased, so in_base_ + in_at_ remains the same stream position and
    // the ranges in passed_ stay valid.
    in_.erase(0, in_at_);
    in_base_ += in_at_;
    in_at_ = 0;
  }
  // The bound is tested before each read, so the buffer may pass it by less than one read's 65536
  // bytes.
  while (in_.size() < read_ahead_) {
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
    std::vector<int> fds;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        fds.push_back(fd);
      }
    }
    // Stream position of this read's first byte, taken before the bytes are appended.
    const uint64_t from = in_base_ + in_.size();
    if ((msg.msg_flags & MSG_CTRUNC) || fds.size() > 1) {
      // Bad, but the messages before it are good: the channel fails where its message is taken.
      for (int fd : fds) close(fd);
      passed_.push_back(Passed{-1, from, from + uint64_t(n)});
    } else if (!fds.empty()) {
      passed_.push_back(Passed{fds[0], from, from + uint64_t(n)});
    }
    in_.append(buf, static_cast<size_t>(n));
    // A short read ends the loop, though more may remain: the kernel also stops a read at a
    // descriptor's boundary. The rest is left for the next call.
    if (static_cast<size_t>(n) < sizeof buf) return true;
  }
  return true;
}

// A descriptor read with bytes all taken, and no message among them took it.
bool Channel::Stray() const { return !passed_.empty() && passed_.front().to <= in_base_ + in_at_; }

// Returns false both for an incomplete frame, which stays buffered, and for a bad one, which
// closes the channel. The length is checked as soon as its four bytes are in, so an absurd one is
// refused without waiting for its body.
bool Channel::Take(Message* out) {
  if (!open_) return false;
  if (Stray()) {
    Fail("a descriptor came with no message that carries one");
    return false;
  }
  const size_t have = in_.size() - in_at_;
  if (have < 4) return false;
  const uint32_t length = LengthAt(in_, in_at_);
  if (length < 1 || length > kMaxFrame) {
    Fail("a message of " + std::to_string(length) + " bytes");
    return false;
  }
  if (have - 4 < length) return false;
  const uint64_t at = in_base_ + in_at_, end = at + 4 + length;
  out->kind = static_cast<uint8_t>(in_[in_at_ + 4]);
  out->body.assign(in_.data() + in_at_ + 5, length - 1);
  out->fd.reset();
  // The owner starts within the descriptor's read and reaches its end. For a read of [100, 160)
  // holding frames [100, 120) and [120, 200), the first ends too early and the second gets the
  // descriptor.
  if (!passed_.empty() && passed_.front().from <= at && end >= passed_.front().to) {
    if (passed_.front().fd < 0) {
      Fail("more descriptors came than a message carries");
      return false;
    }
    out->fd = Own(passed_.front().fd);
    passed_.pop_front();
  }
  in_at_ += 4 + size_t(length);
  return true;
}

// True also for a stray descriptor or a bad length, so that the caller goes on to Take, which
// reports the failure, instead of sleeping on the socket.
bool Channel::Ready() const {
  if (!open_) return false;
  if (Stray()) return true;
  const size_t have = in_.size() - in_at_;
  if (have < 4) return false;
  const uint32_t length = LengthAt(in_, in_at_);
  return length < 1 || length > kMaxFrame || have - 4 >= length;
}

}  // namespace plat::page_host
