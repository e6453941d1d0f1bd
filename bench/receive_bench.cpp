// Taking a burst of packets off one receive buffer, as the connection's
// worker does when a read pass finds many notifications waiting. Goal: the
// time per packet stays flat as the burst grows (linear in the count); the
// 32,000-packet burst is the case that once took about 1.5 s. Held to: the
// time per packet at 32,000 within 2x of that at 1,000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/bench_verdict.h"
#include "net/qrx_packet_core.h"
#include "net/qrx_transforms.h"

namespace {

const uint8_t kKey[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

// Encodes as the channel does and keeps what would go on the wire.
class Sender : public CQrxPacketCore {
 public:
  Sender() : CQrxPacketCore(kKey, 128, QRX_CIPHER_AES, 0, 1, 4000) {}
  std::vector<uint8_t> wire;

 protected:
  size_t SendAll(QrxPeer&, const uint8_t* data, size_t n) override {
    wire.insert(wire.end(), data, data + n);
    return n;
  }
};

class Receiver : public CQrxPacketCore {
 public:
  Receiver() : CQrxPacketCore(kKey, 128, QRX_CIPHER_AES, 0, 1, 4000) {}
  size_t messages = 0;
  // Bodies that came back other than sent.
  size_t wrong = 0;

 protected:
  void OnMessage(QrxPeerHead* head, QrxMessage* message) override {
    ++messages;
    if (message->Id() != 211040 || message->body_length != 48) ++wrong;
    for (int32_t i = 0; i < message->body_length && i < 48; ++i)
      if (message->body[i] != 0x5a) {
        ++wrong;
        break;
      }
    FreeReceived(head, message);
  }
};

std::vector<uint8_t> Burst(size_t count) {
  Sender s;
  QrxPeer peer;
  std::vector<uint8_t> body(48, 0x5a);
  QrxMessage m{};
  m.header[1] = 211040;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = body.data();
  for (size_t i = 0; i < count; ++i) s.SendEncoded(peer, m, 0, 0, 0, 1);
  return std::move(s.wire);
}

void BM_ReceiveBurst(benchmark::State& state) {
  size_t count = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> wire = Burst(count);
  {
    Receiver r;
    QrxPeer peer;
    if (r.ReceiveBytes(peer, wire.data(), wire.size()) != CQrxPacketCore::Take::kOk || r.messages != count ||
        r.wrong != 0)
      return state.SkipWithError("the burst did not come back as sent");
  }
  for (auto _ : state) {
    Receiver r;
    QrxPeer peer;
    if (r.ReceiveBytes(peer, wire.data(), wire.size()) != CQrxPacketCore::Take::kOk || r.messages != count) {
      state.SkipWithError("burst not taken whole");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  // Seconds per packet: flat across the counts when receiving is linear.
  state.counters["per_packet"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReceiveBurst)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  const double small = times.Time("BM_ReceiveBurst/1000") / 1000, large = times.Time("BM_ReceiveBurst/32000") / 32000;
  verdicts.AtMost("receive, time per packet at 32,000 / at 1,000", small > 0 ? large / small : 0, 2.0);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge); }
