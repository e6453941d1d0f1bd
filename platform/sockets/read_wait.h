#pragma once
// A thread's wait for a socket to become readable that another thread can
// end early: a request that reads its own reply waits this way, and closing
// its connection ends the wait at once.
#include <cstdint>

#include "platform/sockets/sockets.h"

namespace plat {

class ReadWait {
 public:
  enum class Result { kReadable, kEnded, kTimeout, kFailed };

  ReadWait() = default;
  ~ReadWait();
  ReadWait(const ReadWait&) = delete;
  ReadWait& operator=(const ReadWait&) = delete;

  // False until the first Reset made the wait, or when it could not be
  // made (then Until answers kFailed).
  bool ok() const { return fd_ >= 0; }
  // Until `s` can be read (or has an error or its end), End is called, or
  // `timeout_ms` passes. An ended wait stays ended until Reset.
  Result Until(SOCKET s, std::uint32_t timeout_ms);
  // Any thread.
  void End();
  // Makes the wait on first use (so that its descriptor is not taken before
  // the owner's own), else takes an End back.
  void Reset();

 private:
  int fd_ = -1;
};

}  // namespace plat
