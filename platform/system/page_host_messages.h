#pragma once
// The messages of the page host channel, each declared once: its fields in
// the order they travel, which both ends write and read through the same
// list. A message is whole or refused: a field past the end, bytes after the
// last one or a list longer than its bound make it no message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/page_host_channel.h"

namespace plat::page_host {

// Changed with any message's fields or a kind's number. The start and its
// answer keep their kinds and put it first, so that builds that differ in
// everything else still tell each other apart.
constexpr uint32_t kChannelVersion = 2;

// The kinds a record travels as.
template <uint8_t First, uint8_t... Rest>
struct KindsOf {
  static constexpr uint8_t kFirst = First;
  static constexpr size_t kCount = 1 + sizeof...(Rest);
  static constexpr bool Has(uint8_t kind) { return kind == First || ((kind == Rest) || ...); }
};

class FieldWriter {
 public:
  explicit FieldWriter(uint8_t kind) : w_(kind) {}
  void operator()(uint32_t v) { w_.U32(v); }
  void operator()(int32_t v) { w_.I32(v); }
  void operator()(uint64_t v) { w_.U64(v); }
  void operator()(const std::string& s) { w_.Str(s); }
  void operator()(const std::vector<std::string>& list) {
    w_.U32(static_cast<uint32_t>(list.size()));
    for (const std::string& s : list) w_.Str(s);
  }
  Message Done() { return w_.Done(); }

 private:
  MessageWriter w_;
};

class FieldReader {
 public:
  explicit FieldReader(const Message& m) : r_(m) {}
  void operator()(uint32_t& v) { v = r_.U32(); }
  void operator()(int32_t& v) { v = r_.I32(); }
  void operator()(uint64_t& v) { v = r_.U64(); }
  void operator()(std::string& s) { s = r_.Str(); }
  // A list is no longer than the most buttons a box has.
  void operator()(std::vector<std::string>& list) {
    const uint32_t n = r_.U32();
    if (n > kMaxButtons) {
      bad_ = true;
      return;
    }
    list.clear();
    for (uint32_t i = 0; i < n && !bad_; ++i) list.push_back(r_.Str());
  }
  bool Whole() const { return !bad_ && r_.Whole(); }

 private:
  MessageReader r_;
  bool bad_ = false;
};

// ---- The program's

struct StartMessage : KindsOf<kStart> {
  uint32_t version = kChannelVersion;
  uint32_t seq = 0;
  std::string display;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.version);
    f(s.seq);
    f(s.display);
  }
};

// A view made, freed or its picture copied; a page began to load (the host's).
struct ViewMessage : KindsOf<kViewNew, kViewFree, kPictureTaken, kLoadStarted> {
  uint32_t id = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
  }
};

// A page by its address and headers, or by its html and base address.
struct LoadMessage : KindsOf<kLoad, kLoadHtml> {
  uint32_t id = 0;
  std::string what, with;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.what);
    f(s.with);
  }
};

// A view and one text: a script to run, text typed; the host's news of a
// page that failed or whose process ended, with its address.
struct ViewTextMessage : KindsOf<kRunScript, kText, kLoadFailed, kProcessGone> {
  uint32_t id = 0;
  std::string text;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.text);
  }
};

struct HasPageMessage : KindsOf<kHasPage> {
  uint32_t seq = 0, id = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.seq);
    f(s.id);
  }
};

struct ReloadMessage : KindsOf<kReload> {
  uint32_t id = 0, bypass = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.bypass);
  }
};

struct RunScriptWaitMessage : KindsOf<kRunScriptWait> {
  uint32_t seq = 0, id = 0;
  std::string script;
  uint32_t wait_ms = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.seq);
    f(s.id);
    f(s.script);
    f(s.wait_ms);
  }
};

struct SetSizeMessage : KindsOf<kSetSize> {
  uint32_t id = 0;
  int32_t width = 0, height = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.width);
    f(s.height);
  }
};

struct PointerMoveMessage : KindsOf<kPointerMove> {
  uint32_t id = 0;
  int32_t x = 0, y = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.x);
    f(s.y);
  }
};

struct PointerButtonMessage : KindsOf<kPointerButton> {
  uint32_t id = 0;
  int32_t x = 0, y = 0, button = 0, down = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.x);
    f(s.y);
    f(s.button);
    f(s.down);
  }
};

struct WheelMessage : KindsOf<kWheel> {
  uint32_t id = 0;
  int32_t x = 0, y = 0, steps = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.x);
    f(s.y);
    f(s.steps);
  }
};

struct KeyMessage : KindsOf<kKey> {
  uint32_t id = 0, vk = 0;
  int32_t down = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.vk);
    f(s.down);
  }
};

struct BareLoadMessage : KindsOf<kBareLoad> {
  uint32_t seq = 0;
  std::string uri;
  int32_t width = 0, height = 0, timeout_ms = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.seq);
    f(s.uri);
    f(s.width);
    f(s.height);
    f(s.timeout_ms);
  }
};

// The program's leave for a timed load to go on; the host's news that it loaded.
struct SeqMessage : KindsOf<kBareLoadedAck, kBareLoaded> {
  uint32_t seq = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.seq);
  }
};

struct MessageBoxMessage : KindsOf<kMessageBox> {
  uint32_t seq = 0;
  std::string title, text;
  int32_t icon = 0;
  uint64_t parent = 0;
  std::vector<std::string> labels;  // at most kMaxButtons
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.seq);
    f(s.title);
    f(s.text);
    f(s.icon);
    f(s.parent);
    f(s.labels);
  }
};

struct DecideAnswerMessage : KindsOf<kDecideAnswer> {
  uint32_t seq = 0, answer = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.seq);
    f(s.answer);
  }
};

// ---- The host's

// The answer to the start: the host's version first.
struct StartedMessage : KindsOf<kStarted> {
  uint32_t version = kChannelVersion;
  uint32_t seq = 0;
  int32_t ok = 0;
  std::string why;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.version);
    f(s.seq);
    f(s.ok);
    f(s.why);
  }
};

struct ReplyMessage : KindsOf<kReply> {
  uint32_t seq = 0;
  int32_t value = 0;
  std::string text;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.seq);
    f(s.value);
    f(s.text);
  }
};

struct DecideMessage : KindsOf<kDecide> {
  uint32_t seq = 0, id = 0;
  std::string uri;
  uint32_t own = 0, new_window = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.seq);
    f(s.id);
    f(s.uri);
    f(s.own);
    f(s.new_window);
  }
};

struct LoadFinishedMessage : KindsOf<kLoadFinished> {
  uint32_t id = 0;
  std::string uri;
  uint32_t status = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.uri);
    f(s.status);
  }
};

// with_fd 1: the new picture's memory comes with the message, sealed at its size.
struct DrawnMessage : KindsOf<kDrawn> {
  uint32_t id = 0;
  int32_t width = 0, height = 0, stride = 0;
  uint32_t with_fd = 0;
  template <class S, class F>
  static void Fields(S& s, F& f) {
    f(s.id);
    f(s.width);
    f(s.height);
    f(s.stride);
    f(s.with_fd);
  }
};

// The version a start or its answer comes with, of whatever build: their
// first word.
inline uint32_t VersionOf(const Message& m) { return MessageReader(m).U32(); }

// The message of `kind` (one of the record's kinds).
template <class M>
Message Encode(uint8_t kind, const M& record) {
  FieldWriter w(M::Has(kind) ? kind : 0);
  M::Fields(record, w);
  return w.Done();
}
template <class M>
Message Encode(const M& record) {
  static_assert(M::kCount == 1, "a record of several kinds is sent as one of them");
  FieldWriter w(M::kFirst);
  M::Fields(record, w);
  return w.Done();
}

// The record of `m`: false when `m` is not of its kinds or not whole.
template <class M>
bool Decode(const Message& m, M* out) {
  if (!M::Has(m.kind)) return false;
  FieldReader r(m);
  M::Fields(*out, r);
  return r.Whole();
}

}  // namespace plat::page_host
