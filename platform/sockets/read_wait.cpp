#include "platform/sockets/read_wait.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/messages/sync.h"

namespace plat {

ReadWait::~ReadWait() {
  if (fd_ >= 0) close(fd_);
}

void ReadWait::End() {
  if (fd_ < 0) return;
  std::uint64_t one = 1;
  // A full counter is ended too; nothing else can fail here.
  [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
}

void ReadWait::Reset() {
  if (fd_ < 0) {
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return;
  }
  std::uint64_t count;
  [[maybe_unused]] ssize_t n = read(fd_, &count, sizeof count);
}

ReadWait::Result ReadWait::Until(SOCKET s, std::uint32_t timeout_ms) {
  if (fd_ < 0 || s < 0) return Result::kFailed;
  pollfd p[2] = {{fd_, POLLIN, 0}, {s, POLLIN, 0}};
  // The first wait takes the whole time-out; the clock is read again only
  // when a signal cut it short.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int wait = timeout_ms == kInfinite ? -1 : static_cast<int>(std::min<std::uint32_t>(timeout_ms, INT_MAX));
  for (;;) {
    int n = poll(p, 2, wait);
    if (n < 0 && errno == EINTR) {
      if (timeout_ms != kInfinite) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        wait = static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
      }
      continue;
    }
    if (n < 0) return Result::kFailed;
    if (n == 0) return Result::kTimeout;
    if (p[0].revents) return Result::kEnded;
    return Result::kReadable;
  }
}

}  // namespace plat
