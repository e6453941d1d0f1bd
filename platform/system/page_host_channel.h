#pragma once
// The socket between the program and its page host (the process that runs
// the browser engine's module): framed messages of a kind byte and a body of
// little-endian words and counted strings, and descriptors passed beside
// them (the pictures' shared memory). Both ends read whatever the socket has
// without blocking and take whole messages from their buffer; a frame whose
// length is out of bounds marks the channel bad.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/text/wire_reader.h"

namespace plat::page_host {

// What travels; P: the program's, H: the host's.
enum Kind : uint8_t {
  kStart = 1,          // P seq display -> kReply(ok, why)
  kViewNew,            // P id
  kViewFree,           // P id
  kLoad,               // P id uri headers
  kLoadHtml,           // P id html base
  kHasPage,            // P seq id -> kReply
  kReload,             // P id bypass
  kRunScriptWait,      // P seq id script wait_ms -> kReply
  kRunScript,          // P id script
  kSetSize,            // P id w h
  kPictureTaken,       // P id: the shared picture may be drawn again
  kPointerMove,        // P id x y
  kPointerButton,      // P id x y button down
  kWheel,              // P id x y steps
  kKey,                // P id vk down
  kText,               // P id utf8
  kBareLoad,           // P seq uri w h timeout_ms -> kBareLoaded? then kReply(microseconds or -1)
  kBareLoadedAck,      // P seq
  kMessageBox,         // P seq title text icon parent count labels... -> kReply
  kDecideAnswer,       // P seq answer
  kReply = 64,         // H seq value text
  kDecide,             // H seq id uri own new_window
  kLoadStarted,        // H id
  kLoadFinished,       // H id uri status
  kLoadFailed,         // H id uri
  kProcessGone,        // H id uri
  kDrawn,              // H id w h stride with_fd; the descriptor of a new picture's memory beside it
  kBareLoaded,         // H seq
};

// Frames and strings are bounded: a page's html or a script fits, a lie does not.
constexpr size_t kMaxFrame = 8u << 20;
// Pictures are no bigger than a screen or two.
constexpr int kMaxPictureSide = 8192;
constexpr uint32_t kMaxButtons = 16;

struct Message {
  uint8_t kind = 0;
  std::string body;
};

// A body being written.
class MessageWriter {
 public:
  explicit MessageWriter(uint8_t kind) : kind_(kind) {}
  MessageWriter& U32(uint32_t v) {
    w_.U32(v);
    return *this;
  }
  MessageWriter& I32(int32_t v) {
    w_.I32(v);
    return *this;
  }
  MessageWriter& U64(uint64_t v) {
    w_.U32(static_cast<uint32_t>(v));
    w_.U32(static_cast<uint32_t>(v >> 32));
    return *this;
  }
  MessageWriter& Str(std::string_view s) {
    w_.U32(static_cast<uint32_t>(s.size()));
    w_.Bytes(s.data(), s.size());
    return *this;
  }
  Message Done() { return Message{kind_, w_.Take()}; }

 private:
  uint8_t kind_;
  WireWriter w_;
};

// A body being read: a string's count is checked against what is left.
class MessageReader {
 public:
  explicit MessageReader(const Message& m) : r_(m.body) {}
  uint32_t U32() { return r_.U32(); }
  int32_t I32() { return r_.I32(); }
  uint64_t U64() { return r_.U64(); }
  std::string Str() {
    const uint32_t n = r_.U32();
    return std::string(r_.View(n));
  }
  // Everything was there, and no more.
  bool Whole() const { return r_.Ok() && r_.Remaining() == 0; }

 private:
  WireReader r_;
};

class Channel {
 public:
  // Takes `fd`, a connected stream socket. On a socket that does not block,
  // a write waits at most `send_wait_ms` for the other end to read.
  explicit Channel(int fd, int send_wait_ms = 10000);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int Fd() const { return fd_; }
  // False once the other end is gone, a write failed or a frame was bad.
  bool Open() const { return open_; }
  const std::string& Why() const { return why_; }

  // Writes the whole message (and `pass_fd` beside it, unless -1).
  bool Send(const Message& m, int pass_fd = -1);
  // Reads what the socket has now, waiting at most `wait_ms` for it (0: not
  // at all, -1: without limit). False when the channel is no longer open.
  bool Receive(int wait_ms = 0);
  // The next whole message read: true with it in `out`; false when none is
  // whole yet (or the channel went bad: see Open).
  bool Take(Message* out);
  // A whole message (or a bad frame) is read already: no need to wait for the socket.
  bool Ready() const;
  // The next descriptor that came beside a message, or -1. The caller owns it.
  int TakeFd();
  // Marks the channel bad (a message that made no sense), with why.
  void Fail(std::string why);

 private:
  int fd_;
  int send_wait_ms_;
  bool open_ = true;
  std::string why_;
  std::string in_;
  size_t in_at_ = 0;
  std::deque<int> fds_;
};

}  // namespace plat::page_host
