#pragma once
// A game server of its own, built from the wire protocol's description alone
// (its own packets, CRC, AES, zlib and reassembly; nothing of the library or
// of the local server): it greets, answers the client's entry, and sends
// whatever a test or a bench asks, in turn AES-encrypted, AES-encrypted over
// zlib, and stored, or with the faults a hostile server would put in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/secrets.h"

namespace hostile_test {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kUser = 1001;  // the hall's own user, at table 0, chair 0
constexpr auto kStepWait = std::chrono::seconds(60);
constexpr uint32_t kGameMessageRequest = 229510;
constexpr int32_t kAtTheTable = 19840325;

inline void Put(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t Get(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline Bytes Words(std::initializer_list<int32_t> words, size_t size = 0) {
  Bytes b;
  for (int32_t w : words) Put(b, static_cast<uint32_t>(w));
  if (b.size() < size) b.resize(size, 0);
  return b;
}

// A request as the server took it apart.
struct Request {
  uint32_t id = 0;
  Bytes body;
};

// How one notification is put on the wire.
struct Send {
  uint32_t id;
  Bytes body;
  std::optional<int64_t> told_length = std::nullopt;  // the message's body-length word, when it lies
  bool bad_crc = false;
  bool cut_after_header = false;                         // the connection goes mid-packet
  std::optional<uint32_t> packet_length = std::nullopt;  // the packet's length word, when it lies
  std::optional<int> stages = std::nullopt;              // a Stages value; by default the server's turn
  std::optional<uint32_t> cipher_flags = std::nullopt;   // the AES stage's flags word, when it lies
  std::optional<uint32_t> stored_length = std::nullopt;  // the stored stage's payload length, when it lies
  bool first_fragment_only = false;                      // a message of several fragments left unfinished
};

// How a message is encoded: each a server may use.
enum Stages { kAes = 0, kAesOverZlib = 1, kStoredOnly = 2 };

class HostileServer {
 public:
  explicit HostileServer(const plat::Secrets& secrets) : secrets_(secrets) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    reader_ = std::thread([this] { Serve(); });
  }
  ~HostileServer() {
    stop_ = true;
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    {
      std::lock_guard<std::mutex> lock(send_mu_);
      if (conn_ >= 0) shutdown(conn_, SHUT_RDWR);
    }
    if (reader_.joinable()) reader_.join();
    if (deflating_) deflateEnd(&deflater_);
    if (conn_ >= 0) close(conn_);
    if (listener_ >= 0) close(listener_);
  }
  int port() const { return port_; }

  // Waits for a request that `match` takes; requests before it are kept.
  std::optional<Request> WaitRequest(const std::function<bool(const Request&)>& match,
                                     std::chrono::seconds wait = kStepWait) {
    std::unique_lock<std::mutex> lock(mu_);
    const auto deadline = Clock::now() + wait;
    for (;;) {
      for (auto it = requests_.begin(); it != requests_.end(); ++it)
        if (match(*it)) {
          Request r = *it;
          requests_.erase(requests_.begin(), it + 1);
          return r;
        }
      if (!serving_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
        for (auto it = requests_.begin(); it != requests_.end(); ++it)
          if (match(*it)) return *it;
        return std::nullopt;
      }
    }
  }
  // Requests of `request_id` that wait for a reply get `reply_id` and `body`.
  void SetReply(uint32_t request_id, uint32_t reply_id, Bytes body) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_[request_id] = {reply_id, std::move(body)};
  }
  // How many requests of this id came in all.
  int RequestCount(uint32_t id) {
    std::lock_guard<std::mutex> lock(mu_);
    return request_counts_[id];
  }
  bool ClientClosed() {
    std::lock_guard<std::mutex> lock(mu_);
    return closed_by_client_;
  }
  bool WaitClientClosed(std::chrono::seconds wait = kStepWait) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, wait, [&] { return !serving_; });
    return closed_by_client_;
  }

  bool Notify(const Send& s) {
    Bytes message;
    Put(message, 0);
    Put(message, s.id);
    for (int i = 0; i < 4; ++i) Put(message, 0);
    Put(message, static_cast<uint32_t>(s.told_length ? *s.told_length : int64_t(s.body.size())));
    message.insert(message.end(), s.body.begin(), s.body.end());
    const int stages = s.stages ? *s.stages : NextStages();
    return SendMessage(1, ++serial_id_, Encode(message, stages, s.cipher_flags, s.stored_length), s.bad_crc,
                       s.cut_after_header, s.packet_length, s.first_fragment_only);
  }
  bool Notify(uint32_t id, const Bytes& body) { return Notify(Send{id, body, std::nullopt}); }

  // Ends the server's half of the connection, as a server that goes away
  // does; the client must close its own.
  void Cut() {
    std::lock_guard<std::mutex> lock(send_mu_);
    if (conn_ >= 0) shutdown(conn_, SHUT_WR);
    server_cut_ = true;
  }
  bool ServerCut() {
    std::lock_guard<std::mutex> lock(send_mu_);
    return server_cut_;
  }
  // Messages sent in each encoding.
  int sent_in(int stages) const { return sent_in_[stages]; }

 private:
  int NextStages() { return stage_turn_++ % 3; }

  // A codec stage: its header, then the payload.
  static Bytes Stage(uint32_t flags, size_t input, const Bytes& payload, std::optional<uint32_t> told = std::nullopt) {
    Bytes out;
    for (uint32_t w : {flags, uint32_t(input), 0u, 0u, told ? *told : uint32_t(payload.size())}) Put(out, w);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  }
  // A codec stage that stores its input unchanged (flags 0).
  static Bytes Stored(const Bytes& in, std::optional<uint32_t> told = std::nullopt) {
    return Stage(0, in.size(), in, told);
  }
  // The compression stage, deflated (flags 0x400): the bytes compress2
  // gives, from one stream kept and reset. A stream made for each message
  // takes its quarter megabyte of fresh pages from the system every time,
  // which a bench of many small notices would time as the client's.
  Bytes Zlib(const Bytes& in) {
    std::lock_guard<std::mutex> lock(deflate_mu_);
    if (!deflating_) {
      deflater_ = z_stream{};
      if (deflateInit(&deflater_, Z_BEST_SPEED) != Z_OK) return {};
      deflating_ = true;
    } else if (deflateReset(&deflater_) != Z_OK) {
      return {};
    }
    Bytes z(deflateBound(&deflater_, static_cast<uLong>(in.size())));
    deflater_.next_in = const_cast<Bytef*>(in.data());
    deflater_.avail_in = static_cast<uInt>(in.size());
    deflater_.next_out = z.data();
    deflater_.avail_out = static_cast<uInt>(z.size());
    if (deflate(&deflater_, Z_FINISH) != Z_STREAM_END) return {};
    z.resize(z.size() - deflater_.avail_out);
    return Stage(0x400, in.size(), z);
  }
  // The cipher stage: AES-128-ECB with key block 2 over the input padded
  // with zeros to whole blocks, one whole block more on an exact multiple.
  Bytes Aes(const Bytes& in, uint32_t flags) {
    Bytes plain = in;
    plain.resize(in.size() - in.size() % 16 + 16, 0);
    Bytes out(plain.size() + 16);
    int n1 = 0, n2 = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, secrets_.channel_keys[2].data(), nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
              EVP_EncryptUpdate(ctx, out.data(), &n1, plain.data(), int(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return {};
    out.resize(size_t(n1 + n2));
    return Stage(flags, in.size(), out);
  }
  Bytes Encode(const Bytes& message, int stages, std::optional<uint32_t> cipher_flags = std::nullopt,
               std::optional<uint32_t> stored_length = std::nullopt) {
    ++sent_in_[stages];
    if (stages == kStoredOnly) return Stored(Stored(message, stored_length));
    const Bytes inner = stages == kAesOverZlib ? Zlib(message) : Stored(message, stored_length);
    return Aes(inner, cipher_flags ? *cipher_flags : 0x100);
  }

  bool SendMessage(uint32_t type, uint32_t message_id, const Bytes& encoded, bool bad_crc, bool cut,
                   std::optional<uint32_t> packet_length = std::nullopt, bool first_only = false) {
    std::lock_guard<std::mutex> lock(send_mu_);
    if (conn_ < 0) return false;
    size_t at = 0, index = 1;
    do {
      const size_t n = std::min<size_t>(4000, encoded.size() - at);
      const bool last = at + n == encoded.size();
      Bytes p;
      Put(p, uint32_t(n + 56));
      for (uint32_t w :
           {type, ++packet_serial_, 0u, 0u, 0u, 0u, message_id, uint32_t(index), last ? 1u : 0u, 0u, 0u, 0u, 0u})
        Put(p, w);
      Put(p, uint32_t(n));
      p.insert(p.end(), encoded.begin() + at, encoded.begin() + at + n);
      uint32_t crc = static_cast<uint32_t>(crc32(0L, p.data(), static_cast<uInt>(p.size())));
      if (bad_crc) crc ^= 0x5A5A5A5A;
      std::memcpy(&p[12], "\x01\0\0\0", 4);
      std::memcpy(&p[16], &crc, 4);
      if (packet_length) {
        const uint32_t n_word = *packet_length;
        std::memcpy(&p[0], &n_word, 4);
        return WriteAll(p.data(), p.size());
      }
      if (cut) {
        // The header and half the fragment, then nothing more.
        WriteAll(p.data(), 60 + n / 2);
        shutdown(conn_, SHUT_WR);
        server_cut_ = true;
        return true;
      }
      if (!WriteAll(p.data(), p.size())) return false;
      if (first_only) return true;
      at += n;
      ++index;
    } while (at < encoded.size());
    return true;
  }

  // A client that takes nothing more (a flood's backlog) holds a write up
  // only until the server stops.
  bool WriteAll(const uint8_t* p, size_t n) {
    while (n) {
      ssize_t w = send(conn_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (stop_) return false;
        pollfd pf{conn_, POLLOUT, 0};
        poll(&pf, 1, 200);
        continue;
      }
      if (w <= 0) return false;
      p += w;
      n -= size_t(w);
    }
    return true;
  }

  bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n) {
      pollfd pf{fd, POLLIN, 0};
      if (poll(&pf, 1, 200) == 0) {
        if (stop_) return false;
        continue;
      }
      ssize_t r = recv(fd, p, n, 0);
      if (r <= 0) {
        // The end of the stream, or a reset: the client closed its side.
        if (!stop_) peer_closed_ = true;
        return false;
      }
      p += r;
      n -= size_t(r);
    }
    return true;
  }

  // Undoes the client's stages: AES-128-ECB with key block 2, then a stored
  // compression stage. Empty on any inconsistency.
  std::optional<Bytes> Decode(const Bytes& in) {
    auto stage = [](const Bytes& b, uint32_t* flags, uint32_t* input) -> std::optional<Bytes> {
      if (b.size() < 20) return std::nullopt;
      *flags = Get(&b[0]);
      *input = Get(&b[4]);
      if (Get(&b[16]) != b.size() - 20) return std::nullopt;
      return Bytes(b.begin() + 20, b.end());
    };
    uint32_t flags = 0, input = 0;
    auto cipher = stage(in, &flags, &input);
    if (!cipher) return std::nullopt;
    Bytes plain = *cipher;
    if (flags & 0x100) {
      if (plain.size() % 16 || input > plain.size()) return std::nullopt;
      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      Bytes out(plain.size() + 16);
      int n1 = 0, n2 = 0;
      bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, secrets_.channel_keys[2].data(), nullptr) == 1 &&
                EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                EVP_DecryptUpdate(ctx, out.data(), &n1, plain.data(), int(plain.size())) == 1 &&
                EVP_DecryptFinal_ex(ctx, out.data() + n1, &n2) == 1;
      EVP_CIPHER_CTX_free(ctx);
      if (!ok) return std::nullopt;
      out.resize(input);
      plain = out;
    } else if (flags != 0) {
      return std::nullopt;
    }
    auto stored = stage(plain, &flags, &input);
    if (!stored || flags != 0) return std::nullopt;
    return stored;
  }

  void Reply(uint32_t message_id, uint32_t id, const Bytes& body) {
    Bytes message;
    Put(message, 0);
    Put(message, id);
    for (int i = 0; i < 4; ++i) Put(message, 0);
    Put(message, uint32_t(body.size()));
    message.insert(message.end(), body.begin(), body.end());
    SendMessage(2, message_id, Encode(message, NextStages()), false, false);
  }

  void Serve() {
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(send_mu_);
      conn_ = fd;
    }
    uint8_t greeting[25];
    bool ok = ReadAll(fd, greeting, sizeof greeting) && Get(greeting) == 21 &&
              std::memcmp(greeting + 4, secrets_.greeting.data(), 20) == 0;
    std::map<uint32_t, Bytes> partial;
    while (ok && !stop_) {
      uint8_t n_word[4];
      if (!ReadAll(fd, n_word, 4)) break;
      const uint32_t n = Get(n_word);
      if (n < 57 || n > 4056) break;
      Bytes p(4 + n);
      std::memcpy(p.data(), n_word, 4);
      if (!ReadAll(fd, p.data() + 4, n)) break;
      const uint32_t crc_flag = Get(&p[12]), crc = Get(&p[16]);
      std::memset(&p[12], 0, 8);
      if (crc_flag && static_cast<uint32_t>(crc32(0L, p.data(), static_cast<uInt>(p.size()))) != crc) break;
      const uint32_t message_id = Get(&p[28]), last = Get(&p[36]), wanted = Get(&p[44]), l = Get(&p[56]);
      if (l != n - 56) break;
      Bytes& whole = partial[message_id];
      whole.insert(whole.end(), p.begin() + 60, p.end());
      if (!last) continue;
      std::optional<Bytes> m = Decode(whole);
      partial.erase(message_id);
      if (!m || m->size() < 28) continue;
      Request r;
      r.id = Get(&(*m)[4]);
      const uint32_t length = Get(&(*m)[24]);
      if (length > m->size() - 28) continue;
      r.body.assign(m->begin() + 28, m->begin() + 28 + length);
      std::optional<std::pair<uint32_t, Bytes>> set_reply;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (auto it = replies_.find(r.id); it != replies_.end()) set_reply = it->second;
      }
      if (wanted && set_reply) {
        Reply(message_id, set_reply->first, set_reply->second);
      } else if (wanted) {
        if (r.id == 201001)
          Reply(message_id, 10, Words({4, 0}));
        else if (r.id == 200110)
          Reply(message_id, 210200, Bytes(1096, 0));  // at the table, no game running
        else if (r.id == 201125)
          Reply(message_id, 210087, {});  // a leave refused: the window stays for the next attack
        else
          Reply(message_id, 10, {});
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        ++request_counts_[r.id];
        requests_.push_back(std::move(r));
      }
      cv_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mu_);
    // Only the client's own close counts; a stop of this server or a packet
    // it could not take is not one.
    closed_by_client_ = peer_closed_;
    serving_ = false;
    cv_.notify_all();
  }

  plat::Secrets secrets_;
  int listener_ = -1, port_ = 0;
  int conn_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex send_mu_;
  std::mutex deflate_mu_;
  z_stream deflater_{};  // under deflate_mu_, made on first use
  bool deflating_ = false;
  uint32_t packet_serial_ = 0, serial_id_ = 1000;
  bool server_cut_ = false;  // under send_mu_
  std::atomic<int> stage_turn_{0};
  std::atomic<int> sent_in_[3] = {};
  std::atomic<bool> peer_closed_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Request> requests_;
  std::map<uint32_t, int> request_counts_;
  std::map<uint32_t, std::pair<uint32_t, Bytes>> replies_;
  bool closed_by_client_ = false;
  bool serving_ = true;
};

inline bool IsAtTheTable(const Request& r) {
  return r.id == kGameMessageRequest && r.body.size() >= 12 && int32_t(Get(&r.body[4])) == kUser &&
         int32_t(Get(&r.body[8])) == kAtTheTable;
}

// A player's wire record (136 bytes): user id, status, table, chair,
// character, name, silver, level, score.
inline Bytes WirePlayer(int user_id, int chair, const std::string& name, int score = 100, int silver = 1000) {
  Bytes b = Words({user_id, 0, 0, 0, chair, 0, 0, 0, 0}, 136);
  std::memcpy(&b[36], name.data(), std::min<size_t>(name.size(), 31));
  const Bytes money = Words({silver, 0, score});
  std::copy(money.begin(), money.end(), b.begin() + 84);
  return b;
}

}  // namespace hostile_test
