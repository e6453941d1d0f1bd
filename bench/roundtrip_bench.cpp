// Request/reply round trips through the connection to the local server over
// loopback, beside a plain TCP ping-pong of the same sizes between two
// threads. Goal: a round trip within 2x of the plain ping-pong.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "net/game_channel_socket.h"
#include "net/qrx_transforms.h"
#include "platform/message_queue.h"
#include "platform/sockets.h"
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

void BM_QrxRoundTrip(benchmark::State& state) {
  plat::Secrets secrets = BenchSecrets();
  Echo echo;
  LocalServer server(&echo);
  ServerConfig config;
  config.secrets = secrets;
  if (!server.Start(config)) {
    state.SkipWithError("server did not start");
    return;
  }
  plat::MessageQueue::Current();
  QrxConnection<CGameChannelSocket> channel(secrets, nullptr, 0, 0, 0);
  channel.SelectKey(2, QRX_CIPHER_AES, 0);
  if (!channel.Connect("127.0.0.1", server.port(), 5, 0, plat::GetCurrentThreadId(), 0, channel.ChannelGreeting(),
                       static_cast<int>(channel.ChannelGreetingLength() + 1), 10000)) {
    state.SkipWithError("no connection");
    return;
  }
  std::string body(static_cast<size_t>(state.range(0)), 'r');
  QrxPeerHead head{};
  head.reply_wanted = 1;
  QrxMessage m{};
  m.header[1] = 201020;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = reinterpret_cast<uint8_t*>(body.data());
  for (auto _ : state) {
    QrxMessage reply{};
    int timed_out = 0;
    if (!channel.SendRequest(head, m, &reply, &timed_out, 5000, 0, 0, 1, nullptr, 0) ||
        reply.body_length != m.body_length) {
      state.SkipWithError("round trip failed");
      break;
    }
    FreeMessageBody(&reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
  channel.Close();
  server.Stop();
}

bool ReadExactly(plat::SOCKET s, char* buf, int n) {
  int got = 0;
  while (got < n) {
    int r = plat::SocketRecv(s, buf + got, n - got);
    if (r > 0) {
      got += r;
    } else if (r == 0 || plat::GetLastSocketError() != plat::WSAEWOULDBLOCK || !plat::SocketWait(s, false, 5000)) {
      return false;
    }
  }
  return true;
}

bool WriteAll(plat::SOCKET s, const char* buf, int n) {
  int put = 0;
  while (put < n) {
    int r = plat::SocketSend(s, buf + put, n - put);
    if (r > 0) {
      put += r;
    } else if (plat::GetLastSocketError() != plat::WSAEWOULDBLOCK || !plat::SocketWait(s, true, 5000)) {
      return false;
    }
  }
  return true;
}

void BM_PlainPingPong(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  plat::SOCKET listener = plat::SocketCreate();
  plat::SocketBind(listener, plat::LoopbackAddress(0));
  plat::SocketListen(listener, 1);
  plat::SocketAddress where;
  plat::SocketGetName(listener, &where);
  std::thread peer([&] {
    plat::SOCKET c = plat::kInvalidSocket;
    if (plat::SocketWait(listener, false, 5000)) c = plat::SocketAccept(listener);
    std::vector<char> buf(static_cast<size_t>(n));
    while (c != plat::kInvalidSocket && ReadExactly(c, buf.data(), n) && WriteAll(c, buf.data(), n)) {
    }
    if (c != plat::kInvalidSocket) plat::SocketClose(c);
  });
  plat::SOCKET s = plat::SocketCreate();
  if (!plat::SocketConnectWait(s, where, 5000)) state.SkipWithError("no connection");
  std::vector<char> buf(static_cast<size_t>(n), 'p');
  for (auto _ : state) {
    if (!WriteAll(s, buf.data(), n) || !ReadExactly(s, buf.data(), n)) {
      state.SkipWithError("ping-pong failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * 2);
  plat::SocketClose(s);
  peer.join();
  plat::SocketClose(listener);
}

// Medians of several runs, so that a busy machine does not decide a ratio.
BENCHMARK(BM_QrxRoundTrip)->Arg(64)->Arg(4096)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainPingPong)->Arg(64)->Arg(4096)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      std::string key = r.run_name.function_name + "/" + r.run_name.args;
      if (r.run_type == Run::RT_Iteration) times[key] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") times[key] = r.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int failed = 0;
  std::printf("\n");
  for (const char* size : {"64", "4096"}) {
    std::string q = std::string("BM_QrxRoundTrip/") + size, p = std::string("BM_PlainPingPong/") + size;
    auto& t = reporter.times;
    if (!t.count(q) || !t.count(p) || t[p] <= 0) continue;
    double ratio = t[q] / t[p];
    bool ok = ratio <= 2.0;
    failed += !ok;
    std::printf("round trip / plain ping-pong, %4s-byte body %6.2f  (goal <= 2.00) %s\n", size, ratio,
                ok ? "ok" : "MISSED");
  }
  benchmark::Shutdown();
  return failed ? 1 : 0;
}
