// Request/reply round trips through the connection to the local server over
// loopback, beside a blocking TCP ping-pong (TCP_NODELAY, plain sockets, no
// layer of ours) of the same sizes between two threads. The two alternate in
// small batches within one run, so that the machine's load falls on both
// alike. Goals: a round trip within 1.5x of the plain ping-pong in wall time,
// and within 1.3x of its CPU per trip.
//
// The floor is the kernel's own socket calls: this is the one program that
// speaks to the sockets directly, to measure our layer against them.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_verdict.h"
#include "net/game_channel_socket.h"
#include "net/qrx_transforms.h"
#include "platform/messages/message_queue.h"
#include "platform/sockets/sockets.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/server_session.h"

namespace {

plat::Secrets BenchSecrets() {
  plat::Secrets s;
  for (size_t b = 0; b < s.channel_keys.size(); ++b)
    for (size_t i = 0; i < s.channel_keys[b].size(); ++i) s.channel_keys[b][i] = static_cast<uint8_t>(b + i * 3);
  s.greeting = "bench-greeting-20chr";
  return s;
}

// Answers every request with its own body.
class Echo : public ServerHandler {
 public:
  void OnRequest(ServerSession& session, const ServerRequest& request) override {
    if (request.reply_wanted) session.Reply(request, 10, request.body);
  }
};

// A blocking TCP ping-pong on loopback: a thread echoes every `n` bytes back.
class PlainPingPong {
 public:
  explicit PlainPingPong(size_t n) : buffer_(n, 'p') {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int listener = listener_;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0)
      return;
    peer_ = std::thread([listener, n] {
      const int c = accept(listener, nullptr, nullptr);
      if (c < 0) return;
      NoDelay(c);
      std::vector<char> buf(n);
      while (Exactly(c, buf.data(), n, false) && Exactly(c, buf.data(), n, true)) {
      }
      close(c);
    });
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ >= 0 && connect(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
      NoDelay(socket_);
      ok_ = true;
    }
  }
  ~PlainPingPong() {
    if (socket_ >= 0) close(socket_);  // the peer's read ends, and so does it
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);  // or its accept, had we not connected
    if (peer_.joinable()) peer_.join();
    if (listener_ >= 0) close(listener_);
  }
  bool ok() const { return ok_; }
  bool Trip() {
    return Exactly(socket_, buffer_.data(), buffer_.size(), true) &&
           Exactly(socket_, buffer_.data(), buffer_.size(), false);
  }

 private:
  static void NoDelay(int s) {
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  static bool Exactly(int s, char* buf, size_t n, bool out) {
    for (size_t done = 0; done < n;) {
      const ssize_t r = out ? send(s, buf + done, n - done, MSG_NOSIGNAL) : recv(s, buf + done, n - done, 0);
      if (r <= 0) return false;
      done += size_t(r);
    }
    return true;
  }
  std::vector<char> buffer_;
  std::thread peer_;
  int listener_ = -1;
  int socket_ = -1;
  bool ok_ = false;
};

// A request with an echoed reply through the connection to the local server.
class QrxRoundTrip {
 public:
  explicit QrxRoundTrip(size_t n) : secrets_(BenchSecrets()), server_(&echo_), channel_(secrets_, nullptr, 0, 0, 0),
                                    body_(n, 'r') {
    ServerConfig config;
    config.secrets = secrets_;
    config.record_requests = false;
    if (!server_.Start(config)) return;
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
  bool Trip() {
    QrxMessage reply{};
    int timed_out = 0;
    const bool good = channel_.SendRequest(head_, message_, &reply, &timed_out, 5000, 0, 0, 1, nullptr, 0) &&
                      reply.body_length == message_.body_length;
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

// Batches of 32 of each in turn; the counters are the wall and the CPU time
// of one trip of each and the ratios of their sums: like for like, the CPU
// that both ends spend on a trip, not only how soon it is back.
void BM_RoundTripOverPingPong(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  QrxRoundTrip qrx(n);
  PlainPingPong plain(n);
  if (!qrx.ok() || !plain.ok()) {
    state.SkipWithError("no connection");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, floor{};
  double ours_cpu = 0, floor_cpu = 0;
  constexpr int kBatch = 32;
  for (auto _ : state) {
    const double c0 = ProcessCpuMicroseconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      if (!qrx.Trip()) return state.SkipWithError("round trip failed");
    const auto t1 = Clock::now();
    const double c1 = ProcessCpuMicroseconds();
    for (int i = 0; i < kBatch; ++i)
      if (!plain.Trip()) return state.SkipWithError("ping-pong failed");
    const auto t2 = Clock::now();
    const double c2 = ProcessCpuMicroseconds();
    ours += t1 - t0;
    floor += t2 - t1;
    ours_cpu += c1 - c0;
    floor_cpu += c2 - c1;
  }
  const double trips = double(std::max<int64_t>(1, int64_t(state.iterations()) * kBatch));
  state.counters["ratio"] = floor.count() > 0 ? double(ours.count()) / double(floor.count()) : 0;
  state.counters["cpu_ratio"] = floor_cpu > 0 ? ours_cpu / floor_cpu : 0;
  state.counters["plain_us"] = std::chrono::duration<double, std::micro>(floor).count() / trips;
  state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / trips;
  state.counters["plain_cpu_us"] = floor_cpu / trips;
  state.counters["ours_cpu_us"] = ours_cpu / trips;
}

// About a second per run: 200 x 32 trips of each.
BENCHMARK(BM_RoundTripOverPingPong)->Arg(64)->Arg(4096)->UseRealTime()->Iterations(200);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  std::printf("Round trip as a multiple of the plain ping-pong, in wall time and in process CPU per trip\n");
  for (const char* size : {"64", "4096"}) {
    const std::string name = std::string("BM_RoundTripOverPingPong/") + size;
    const std::string wall = std::string("round trip / plain ping-pong, ") + size + "-byte body";
    const std::string cpu = std::string("CPU per trip / plain ping-pong's, ") + size + "-byte body";
    verdicts.AtMost(wall.c_str(), times.CounterStat(name, "ratio"), 1.5);
    verdicts.AtMost(cpu.c_str(), times.CounterStat(name, "cpu_ratio"), 1.3);
  }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
