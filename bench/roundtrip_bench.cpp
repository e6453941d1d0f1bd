// Request/reply round trips through the connection to the local server over
// loopback, beside a blocking TCP ping-pong (TCP_NODELAY, plain sockets, no
// layer of ours) between two threads. The two alternate in small batches
// within one run, so that the machine's load falls on both alike. Goals: a
// round trip within 1.5x of the ping-pong in wall time, and within 1.3x of
// its CPU per trip.
//
// The floor does the work the wire format asks of any client and server:
// it carries the bytes the message's packets take each way, and each end
// encrypts what it sends, sums every packet, and checks and decrypts what it
// receives, with plain calls (the same AES and CRC code). So the ratios are
// what our layer adds (framing, the message loops, wake-ups, copies, locks);
// a ping-pong of the bare body without that work is measured beside them and
// printed as a note. So is one that does the wire format's work with the
// system calls our layer makes on a trip of a run of requests (the server
// woken by epoll on an edge-triggered watch that its receive leaves as it
// is, the client waiting for the reply in a receive with a time-out, its
// socket in an epoll set that watches nothing meanwhile): what of our
// layer's cost those calls are, and what its own code is.
//
// The floor is the kernel's own socket calls: this is the one program that
// speaks to the sockets directly, to measure our layer against them.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_verdict.h"
#include "net/game_channel_socket.h"
#include "net/qrx_aes.h"
#include "net/qrx_codec.h"
#include "net/qrx_crc32.h"
#include "net/qrx_packet.h"
#include "net/qrx_transforms.h"
#include "platform/messages/message_queue.h"
#include "platform/sockets/sockets.h"
#include "tests/common/test_secrets.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/server_session.h"

namespace {

// The cores the two ends of every trip run on: the client's (this thread,
// and the connection's worker, which it starts) and the server's (the local
// server's thread and the ping-pongs' echoing threads, started while this
// thread is on that core, whose threads inherit it). -1: not pinned.
int g_client_core = -1;
int g_server_core = -1;

void MoveToCore(int core) {
  if (core < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  sched_setaffinity(0, sizeof one, &one);
}

// Starts the server side of a kind of trip on the server's core.
class OnServerCore {
 public:
  OnServerCore() { MoveToCore(g_server_core); }
  ~OnServerCore() { MoveToCore(g_client_core); }
  OnServerCore(const OnServerCore&) = delete;
  OnServerCore& operator=(const OnServerCore&) = delete;
};

// Answers every request with its own body.
class Echo : public ServerHandler {
 public:
  void OnRequest(ServerSession& session, const ServerRequest& request) override {
    if (request.reply_wanted) session.Reply(request, 10, request.body);
  }
};

// What the wire format makes either end do with one message of a body of
// `n` bytes: the record (stage and message headers, the body, padding)
// encrypted whole, cut into packets of at most 4000 bytes each behind its
// 60-byte head, and every packet summed; on receipt every packet summed
// again and the record decrypted.
class WireWork {
 public:
  WireWork(size_t n, bool work) : work_(work) {
    const size_t record = CQrxCodec::kStageHeader + kQrxMessageHeaderSize + n;
    payload_ = record - record % CQrxAes::kBlock + CQrxAes::kBlock;
    const size_t encoded = CQrxCodec::kStageHeader + payload_;
    packets_ = (encoded + kQrxMaxFragment - 1) / kQrxMaxFragment;
    wire_ = work ? encoded + packets_ * kQrxOffFragment : n;
    plain_.assign(payload_, 'p');
  }
  size_t wire() const { return wire_; }
  // Encrypts the record into `out` (wire() bytes) and sums its packets.
  void Seal(uint8_t* out) {
    if (!work_) return;
    Aes().EncryptBlocks(plain_.data(), out + kQrxOffFragment + CQrxCodec::kStageHeader, payload_ / CQrxAes::kBlock);
    ForEachPacket(out, [](uint8_t* packet, size_t n) {
      std::memset(packet + kQrxOffCrc, 0, 4);
      const uint32_t sum = QrxCrc32().Compute(packet, n);
      std::memcpy(packet + kQrxOffCrc, &sum, 4);
    });
  }
  // Checks the sums of what `in` holds and decrypts the record.
  bool Open(uint8_t* in) {
    if (!work_) return true;
    bool good = true;
    ForEachPacket(in, [&good](uint8_t* packet, size_t n) {
      uint32_t sum;
      std::memcpy(&sum, packet + kQrxOffCrc, 4);
      std::memset(packet + kQrxOffCrc, 0, 4);
      good = good && QrxCrc32().Compute(packet, n) == sum;
    });
    Aes().DecryptBlocks(in + kQrxOffFragment + CQrxCodec::kStageHeader, plain_.data(), payload_ / CQrxAes::kBlock);
    return good;
  }

 private:
  static const CQrxAes& Aes() {
    static const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    return *CQrxAes::ForKey(kKey, 128);
  }
  template <class F>
  void ForEachPacket(uint8_t* wire, F f) {
    for (size_t pos = 0; pos < wire_;) {
      const size_t n = std::min(wire_ - pos, kQrxMaxFragment + kQrxOffFragment);
      f(wire + pos, n);
      pos += n;
    }
  }
  bool work_;
  size_t payload_ = 0;
  size_t packets_ = 0;
  size_t wire_ = 0;
  std::vector<uint8_t> plain_;
};

// How the ends of a ping-pong wait: in plain blocking calls, or with the
// calls our layer makes.
enum class Calls { kBlocking, kOurs };

// A TCP ping-pong on loopback: a thread echoes every message back, each end
// doing the wire format's work on it when `work` is set, else moving the
// bare body alone.
class PlainPingPong {
 public:
  PlainPingPong(size_t n, bool work, Calls calls = Calls::kBlocking)
      : work_(n, work), buffer_(work_.wire(), 'p'), calls_(calls) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int listener = listener_;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0)
      return;
    {
      OnServerCore there;
      peer_ = std::thread([listener, n, work, calls] {
        const int c = accept(listener, nullptr, nullptr);
        if (c < 0) return;
        NoDelay(c);
        WireWork w(n, work);
        std::vector<uint8_t> buf(w.wire());
        if (calls == Calls::kOurs) {
          EchoFromEpoll(c, w, buf);
        } else {
          while (Exactly(c, buf.data(), buf.size(), false) && w.Open(buf.data())) {
            w.Seal(buf.data());
            if (!Exactly(c, buf.data(), buf.size(), true)) break;
          }
        }
        close(c);
      });
    }
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ >= 0 && connect(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
      NoDelay(socket_);
      ok_ = true;
      if (calls_ == Calls::kOurs) {
        timeval wait{5, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // As the connection's worker holds it while requests follow each other.
        watch_ = epoll_create1(EPOLL_CLOEXEC);
        epoll_event held{};
        held.events = EPOLLONESHOT;
        ok_ = watch_ >= 0 && epoll_ctl(watch_, EPOLL_CTL_ADD, socket_, &held) == 0;
      }
    }
  }
  ~PlainPingPong() {
    if (socket_ >= 0) close(socket_);  // the peer's read ends, and so does it
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);  // or its accept, had we not connected
    if (peer_.joinable()) peer_.join();
    if (listener_ >= 0) close(listener_);
    if (watch_ >= 0) close(watch_);
  }
  bool ok() const { return ok_; }
  bool Trip() {
    work_.Seal(buffer_.data());
    const bool good = Exactly(socket_, buffer_.data(), buffer_.size(), true) &&
                      Exactly(socket_, buffer_.data(), buffer_.size(), false);
    return good && work_.Open(buffer_.data());
  }

 private:
  // The server end as the local server's thread runs it: woken by epoll,
  // a receive of what is there, and a message answered once it is whole.
  static void EchoFromEpoll(int c, WireWork& w, std::vector<uint8_t>& buf) {
    const int set = epoll_create1(EPOLL_CLOEXEC);
    epoll_event armed{};
    armed.events = EPOLLIN | EPOLLRDHUP | EPOLLOUT | EPOLLET;
    if (set < 0 || epoll_ctl(set, EPOLL_CTL_ADD, c, &armed) != 0) {
      if (set >= 0) close(set);
      return;
    }
    for (size_t have = 0;;) {
      epoll_event ready[32];
      const int n = epoll_wait(set, ready, 32, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const ssize_t r = recv(c, buf.data() + have, buf.size() - have, MSG_DONTWAIT);
      if (r == 0 || (r < 0 && errno != EAGAIN)) break;
      if (r > 0) have += size_t(r);
      if (have < buf.size()) continue;
      have = 0;
      if (!w.Open(buf.data())) break;
      w.Seal(buf.data());
      if (!Exactly(c, buf.data(), buf.size(), true)) break;
    }
    close(set);
  }
  static void NoDelay(int s) {
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  static bool Exactly(int s, uint8_t* buf, size_t n, bool out) {
    for (size_t done = 0; done < n;) {
      const ssize_t r = out ? send(s, buf + done, n - done, MSG_NOSIGNAL) : recv(s, buf + done, n - done, 0);
      if (r <= 0) return false;
      done += size_t(r);
    }
    return true;
  }
  WireWork work_;
  std::vector<uint8_t> buffer_;
  Calls calls_;
  std::thread peer_;
  int listener_ = -1;
  int socket_ = -1;
  int watch_ = -1;  // the client end's epoll set, with Calls::kOurs
  bool ok_ = false;
};

// A request with an echoed reply through the connection to the local server.
class QrxRoundTrip {
 public:
  explicit QrxRoundTrip(size_t n) : secrets_(qp_test::TestSecrets()), server_(&echo_), channel_(secrets_, nullptr, 0, 0, 0),
                                    body_(n, 'r') {
    ServerConfig config;
    config.secrets = secrets_;
    config.record_requests = false;
    {
      OnServerCore there;
      if (!server_.Start(config)) return;
    }
    plat::MessageQueue::Current();
    channel_.SelectKey(2, QRX_CIPHER_AES, 0);
    ok_ = channel_.Connect("127.0.0.1", server_.port(), 5, 0, plat::GetCurrentThreadId(), 0,
                           channel_.ChannelGreeting(), static_cast<int>(channel_.ChannelGreetingLength() + 1), 10000);
    head_.reply_wanted = 1;
    message_.header[1] = 201020;
    message_.body_length = static_cast<int32_t>(body_.size());
    message_.body = reinterpret_cast<uint8_t*>(body_.data());
  }
  ~QrxRoundTrip() {
    channel_.Close();
    server_.Stop();
  }
  bool ok() const { return ok_; }
  bool Trip(bool check_body = false) {
    QrxMessage reply{};
    int timed_out = 0;
    bool good = channel_.SendRequest(head_, message_, &reply, &timed_out, 5000, 0, 0, 1, nullptr, 0) &&
                reply.body_length == message_.body_length;
    if (good && check_body)
      good = reply.body_length == 0 || (reply.body && std::memcmp(reply.body, message_.body, reply.body_length) == 0);
    FreeMessageBody(&reply);
    return good;
  }

 private:
  plat::Secrets secrets_;
  Echo echo_;
  LocalServer server_;
  QrxConnection<CGameChannelSocket> channel_;
  std::string body_;
  QrxPeerHead head_{};
  QrxMessage message_{};
  bool ok_ = false;
};

// CPU time of the whole process (both ends of either kind of trip run in
// it), in microseconds.
double ProcessCpuMicroseconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Batches of 32 of each kind in turn; the counters are the wall and the CPU
// time of one trip of each and the ratios of their sums: like for like, the
// CPU that both ends spend on a trip, not only how soon it is back.
void BM_RoundTripOverPingPong(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  QrxRoundTrip qrx(n);
  PlainPingPong floor_kind(n, true);
  PlainPingPong bare_kind(n, false);
  PlainPingPong calls_kind(n, true, Calls::kOurs);
  if (!qrx.ok() || !floor_kind.ok() || !bare_kind.ok() || !calls_kind.ok()) {
    state.SkipWithError("no connection");
    return;
  }
  // The echo comes back as sent once before anything is timed.
  if (!qrx.Trip(true)) return state.SkipWithError("the echo did not come back as sent");
  using Clock = std::chrono::steady_clock;
  struct Sum {
    Clock::duration wall{};
    double cpu = 0;
  } ours, floor, bare, calls;
  constexpr int kBatch = 32;
  auto batch = [&](auto& kind, Sum& sum) {
    const double c0 = ProcessCpuMicroseconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      if (!kind.Trip()) return false;
    sum.wall += Clock::now() - t0;
    sum.cpu += ProcessCpuMicroseconds() - c0;
    return true;
  };
  for (auto _ : state) {
    if (!batch(qrx, ours)) return state.SkipWithError("round trip failed");
    if (!batch(floor_kind, floor)) return state.SkipWithError("ping-pong failed");
    if (!batch(bare_kind, bare)) return state.SkipWithError("bare ping-pong failed");
    if (!batch(calls_kind, calls)) return state.SkipWithError("same-calls ping-pong failed");
  }
  const double trips = double(std::max<int64_t>(1, int64_t(state.iterations()) * kBatch));
  auto us = [&](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / trips; };
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  state.counters["ratio"] = ratio(us(ours.wall), us(floor.wall));
  state.counters["cpu_ratio"] = ratio(ours.cpu, floor.cpu);
  state.counters["bare_ratio"] = ratio(us(ours.wall), us(bare.wall));
  state.counters["bare_cpu_ratio"] = ratio(ours.cpu, bare.cpu);
  state.counters["calls_cpu_ratio"] = ratio(calls.cpu, floor.cpu);
  state.counters["over_calls_cpu_ratio"] = ratio(ours.cpu, calls.cpu);
  state.counters["plain_us"] = us(floor.wall);
  state.counters["ours_us"] = us(ours.wall);
  state.counters["plain_cpu_us"] = floor.cpu / trips;
  state.counters["ours_cpu_us"] = ours.cpu / trips;
}

// About a second per run: 200 x 32 trips of each kind.
BENCHMARK(BM_RoundTripOverPingPong)->Arg(64)->Arg(4096)->UseRealTime()->Iterations(200);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  std::printf("Round trip as a multiple of the ping-pong that does the wire format's work, in wall time and in process "
              "CPU per trip\n");
  for (const char* size : {"64", "4096"}) {
    const std::string name = std::string("BM_RoundTripOverPingPong/") + size;
    const std::string wall = std::string("round trip / same-work ping-pong, ") + size + "-byte body";
    const std::string cpu = std::string("CPU per trip / same-work ping-pong's, ") + size + "-byte body";
    verdicts.AtMost(wall.c_str(), times.CounterStat(name, "ratio"), 1.5);
    verdicts.AtMost(cpu.c_str(), times.CounterStat(name, "cpu_ratio"), 1.3);
    const std::string bare = std::string("round trip / bare-body ping-pong, ") + size + " B";
    const std::string bare_cpu = std::string("CPU per trip / bare-body ping-pong's, ") + size + " B";
    bench::Verdicts::Note(bare.c_str(), times.CounterStat(name, "bare_ratio"));
    bench::Verdicts::Note(bare_cpu.c_str(), times.CounterStat(name, "bare_cpu_ratio"));
    const std::string calls = std::string("same-calls ping-pong's CPU / same-work's, ") + size + " B";
    bench::Verdicts::Note(calls.c_str(), times.CounterStat(name, "calls_cpu_ratio"));
    const std::string over_calls = std::string("CPU per trip / same-calls ping-pong's, ") + size + " B";
    bench::Verdicts::Note(over_calls.c_str(), times.CounterStat(name, "over_calls_cpu_ratio"));
  }
}

// Every kind of trip runs with its client on one core and its server on
// another, the last two the process may use, and each thread stays where it
// started: left to the scheduler, the two ends shared one core in some
// repetitions and not in others, and which it was changed a trip's cost
// more than the layer does.
void PlaceTheEnds() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
  int last[2] = {-1, -1};
  for (int cpu = CPU_SETSIZE - 1, kept = 0; cpu >= 0 && kept < 2; --cpu)
    if (CPU_ISSET(cpu, &allowed)) last[kept++] = cpu;
  g_client_core = last[1];
  g_server_core = last[0];
  MoveToCore(g_client_core);
  std::printf("Clients on core %d, servers on core %d\n", g_client_core, g_server_core);
}

}  // namespace

int main(int argc, char** argv) {
  PlaceTheEnds();
  return bench::RunAndJudge(argc, argv, Judge);
}
