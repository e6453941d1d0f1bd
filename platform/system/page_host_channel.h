#pragma once
// The socket between the program and its page host (the process that runs
// the browser engine's module): framed messages of a kind byte and a body of
// little-endian words and counted strings, and descriptors passed beside
// them (the pictures' shared memory), each tied to the message it came
// with. Both ends read what the socket has without blocking, up to a bound,
// and take whole messages from their buffer; a frame whose length is out of
// bounds, or a descriptor that comes with no message, marks the channel bad.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/wire_reader.h"

namespace plat::page_host {

// What travels; P: the program's, H: the host's. The fields of each are
// declared in page_host_messages.h.
enum Kind : uint8_t {
  kStart = 1,      // P -> kStarted
  kViewNew,        // P
  kViewFree,       // P
  kLoad,           // P
  kLoadHtml,       // P
  kHasPage,        // P -> kReply
  kReload,         // P
  kRunScriptWait,  // P -> kReply
  kRunScript,      // P
  kSetSize,        // P
  kPictureTaken,   // P: the shared picture may be drawn again
  kPointerMove,    // P
  kPointerButton,  // P
  kWheel,          // P
  kKey,            // P
  kText,           // P
  kBareLoad,       // P -> kBareLoaded? then kReply(microseconds or -1)
  kBareLoadedAck,  // P
  kMessageBox,     // P -> kReply
  kDecideAnswer,   // P
  kReply = 64,     // H
  kDecide,         // H -> kDecideAnswer
  kLoadStarted,    // H
  kLoadFinished,   // H
  kLoadFailed,     // H
  kProcessGone,    // H
  kDrawn,          // H: a new picture's memory may come with it
  kBareLoaded,     // H -> kBareLoadedAck
  kStarted = 127,  // H
};

// Frames and strings are bounded: a page's html or a script fits, a lie does not.
constexpr size_t kMaxFrame = 8u << 20;
// What one end reads ahead of what it has taken: a whole frame of the largest
// size. The rest waits in the socket.
constexpr size_t kReadAhead = kMaxFrame + 4;
// Pictures are no bigger than a screen or two.
constexpr int kMaxPictureSide = 8192;
constexpr uint32_t kMaxButtons = 16;

struct Message {
  uint8_t kind = 0;
  std::string body;
  // The descriptor that came with it, closed with the last copy; none when null.
  std::shared_ptr<const int> fd;
  int Fd() const { return fd ? *fd : -1; }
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
  Message Done() { return Message{kind_, w_.Take(), nullptr}; }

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
  // What a write does when the socket cannot take it whole at once.
  enum class Writes {
    // Waits for the other end to read, at most `send_wait_ms`: the program's
    // end, which must not hang on a host that stopped reading.
    kWait,
    // Keeps the rest and writes it as the socket takes it (Flush, Receive):
    // the host's end, which must go on reading the program's messages while
    // the program may be writing a long one itself.
    kQueue,
  };
  // Takes `fd`, a connected stream socket. `read_ahead`: how much is read
  // ahead of what is taken.
  explicit Channel(int fd, Writes writes = Writes::kWait, int send_wait_ms = 10000, size_t read_ahead = kReadAhead);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int Fd() const { return fd_; }
  // False once the other end is gone, a write failed or a frame was bad.
  bool Open() const { return open_; }
  const std::string& Why() const { return why_; }

  // Whether `m` is short enough to be sent: one that is not is the caller's
  // to refuse, as Send would end the channel.
  static bool Fits(const Message& m) { return m.body.size() + 1 <= kMaxFrame; }
  // Sends the message (and a copy of `pass_fd` with it, unless -1): whole, or
  // with kQueue what the socket did not take yet kept for later.
  bool Send(const Message& m, int pass_fd = -1);
  // Writes what was kept, as much as the socket takes now.
  bool Flush();
  // What to wait for in a poll of Fd(): reading, and writing while anything is kept.
  short Events() const;
  size_t Unsent() const { return out_bytes_; }
  // Reads what the socket has now (writing what was kept, if it can), waiting
  // at most `wait_ms` for it (0: not at all, -1: without limit). False when
  // the channel is no longer open.
  bool Receive(int wait_ms = 0);
  // The next whole message read: true with it in `out`; false when none is
  // whole yet (or the channel went bad: see Open).
  bool Take(Message* out);
  // A whole message (or a bad frame) is read already: no need to wait for the socket.
  bool Ready() const;
  // Bytes read and not yet taken.
  size_t Buffered() const { return in_.size() - in_at_; }
  // Marks the channel bad (a message that made no sense), with why.
  void Fail(std::string why);

 private:
  // A frame to write; `fd` goes with its first byte, alone in that write.
  struct Out {
    std::string bytes;
    int fd = -1;
  };
  // A descriptor read with the bytes [from, to) of the stream: it belongs to
  // the last message that starts among them (the sender writes it with that
  // message's first byte, and the socket hands it over with the first read
  // that reaches it, ending there).
  struct Passed {
    int fd;  // -1: more than one came, which no message carries
    uint64_t from, to;
  };
  bool Stray() const;

  int fd_;
  Writes writes_;
  int send_wait_ms_;
  size_t read_ahead_;
  bool open_ = true;
  std::string why_;
  std::string in_;
  size_t in_at_ = 0;
  // Where in_ begins in the stream.
  uint64_t in_base_ = 0;
  std::deque<Passed> passed_;
  std::deque<Out> out_;
  size_t out_at_ = 0, out_bytes_ = 0;
};

}  // namespace plat::page_host
