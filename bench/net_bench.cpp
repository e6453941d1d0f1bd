// The packet path's costs beside the references they are held to: AES-ECB
// beside OpenSSL, the CRC beside zlib, and encoding plus framing of a 4 KiB
// message beside its AES and CRC alone.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "net/qrx_aes.h"
#include "net/qrx_crc32.h"
#include "net/qrx_packet_core.h"
#include "net/qrx_transforms.h"

namespace {

const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
constexpr size_t kMiB = 1 << 20;
constexpr size_t kMessage = 4096;
double g_overhead = -1;

std::vector<uint8_t> Data(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
  return v;
}

void QrxAesEcb(benchmark::State& state, bool tables) {
  auto in = Data(kMiB);
  std::vector<uint8_t> out(kMiB);
  CQrxAes aes;
  aes.SetKey(kKey, 128);
  aes.UseTables(tables);
  for (auto _ : state) {
    aes.EncryptBlocks(in.data(), out.data(), kMiB / 16);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kMiB);
}
void BM_QrxAes(benchmark::State& s) { QrxAesEcb(s, false); }
void BM_QrxAesTables(benchmark::State& s) { QrxAesEcb(s, true); }

void BM_OpenSslAes(benchmark::State& state) {
  auto in = Data(kMiB);
  std::vector<uint8_t> out(kMiB + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (auto _ : state) {
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(kMiB));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(int64_t(state.iterations()) * kMiB);
}

void BM_QrxCrc(benchmark::State& state) {
  auto in = Data(kMiB);
  const CQrxCrc32& crc = QrxCrc32();
  for (auto _ : state) benchmark::DoNotOptimize(crc.Compute(in.data(), in.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * kMiB);
}

void BM_ZlibCrc(benchmark::State& state) {
  auto in = Data(kMiB);
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, in.data(), static_cast<uInt>(in.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * kMiB);
}

// A connection whose socket swallows the packets.
class NullLink : public CQrxPacketCore {
 public:
  using CQrxPacketCore::CQrxPacketCore;
  size_t SendAll(QrxPeer&, const uint8_t* data, size_t n) override {
    benchmark::DoNotOptimize(data);
    return n;
  }
};

void BM_EncodeAndFrame(benchmark::State& state) {
  auto body = Data(kMessage);
  NullLink link(kKey, 128, QRX_CIPHER_AES, 0, 1, 4000);
  QrxPeer peer;
  QrxMessage m{};
  m.header[1] = 229510;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = body.data();
  for (auto _ : state) benchmark::DoNotOptimize(link.SendEncoded(peer, m, 0, 0, 0, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessage);
}

// What encoding cannot avoid: the AES of the staged message (its two headers
// and padding, keyed afresh as every transform is) and the CRC of each of its
// packets (4000 bytes and the rest of the ciphertext, each behind 60 bytes).
void BM_AesAndCrcAlone(benchmark::State& state) {
  size_t staged = kMessage + 28 + 20;
  staged = staged - staged % 16 + 16;
  size_t encoded = staged + 20;
  auto in = Data(staged);
  std::vector<uint8_t> out(staged);
  auto wire = Data(encoded + 2 * 60);
  size_t first = 4000 + 60, second = encoded - 4000 + 60;
  const CQrxCrc32& crc = QrxCrc32();
  for (auto _ : state) {
    CQrxAes aes;
    aes.SetKey(kKey, 128);
    aes.EncryptBlocks(in.data(), out.data(), staged / 16);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(crc.Compute(wire.data(), first));
    benchmark::DoNotOptimize(crc.Compute(wire.data() + first, second));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessage);
}

// Both sides in turn, in small batches, so that the machine's load falls on
// both alike; the ratio of their sums is the overhead.
void BM_FramingOverhead(benchmark::State& state) {
  auto body = Data(kMessage);
  NullLink link(kKey, 128, QRX_CIPHER_AES, 0, 1, 4000);
  QrxPeer peer;
  QrxMessage m{};
  m.header[1] = 229510;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = body.data();
  size_t staged = kMessage + 28 + 20;
  staged = staged - staged % 16 + 16;
  size_t encoded = staged + 20;
  auto in = Data(staged);
  std::vector<uint8_t> out(staged);
  auto wire = Data(encoded + 2 * 60);
  size_t first = 4000 + 60, second = encoded - 4000 + 60;
  const CQrxCrc32& crc = QrxCrc32();
  using Clock = std::chrono::steady_clock;
  Clock::duration full{}, alone{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < 64; ++i) benchmark::DoNotOptimize(link.SendEncoded(peer, m, 0, 0, 0, 0));
    auto t1 = Clock::now();
    for (int i = 0; i < 64; ++i) {
      CQrxAes aes;
      aes.SetKey(kKey, 128);
      aes.EncryptBlocks(in.data(), out.data(), staged / 16);
      benchmark::DoNotOptimize(out.data());
      benchmark::DoNotOptimize(crc.Compute(wire.data(), first));
      benchmark::DoNotOptimize(crc.Compute(wire.data() + first, second));
    }
    auto t2 = Clock::now();
    full += t1 - t0;
    alone += t2 - t1;
  }
  state.counters["overhead"] = double(full.count()) / double(alone.count()) - 1.0;
  g_overhead = state.counters["overhead"];
}

// Medians of several runs, so that a busy machine does not decide a ratio.
#define QRX_BENCH(f) BENCHMARK(f)->Repetitions(9)->ReportAggregatesOnly(true)
QRX_BENCH(BM_QrxAes);
QRX_BENCH(BM_QrxAesTables)->Repetitions(3);
QRX_BENCH(BM_OpenSslAes);
QRX_BENCH(BM_QrxCrc);
QRX_BENCH(BM_ZlibCrc);
QRX_BENCH(BM_EncodeAndFrame);
QRX_BENCH(BM_AesAndCrcAlone);
BENCHMARK(BM_FramingOverhead)->MinTime(2.0);

// Keeps the time per iteration of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration) times[r.run_name.function_name] = r.GetAdjustedCPUTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        times[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  auto have = [&](const char* a, const char* b) { return t.count(a) && t.count(b) && t[a] > 0; };
  int failed = 0;
  auto line = [&](const char* what, double value, double goal, bool above) {
    bool ok = above ? value >= goal : value < goal;
    failed += !ok;
    std::printf("%-44s %6.2f  (goal %s %.2f) %s\n", what, value, above ? ">=" : "<", goal,
                ok ? "ok" : "MISSED");
  };
  std::printf("\n");
  if (have("BM_QrxAes", "BM_OpenSslAes"))
    line("AES-128-ECB speed, CQrxAes / OpenSSL", t["BM_OpenSslAes"] / t["BM_QrxAes"], 0.5, true);
  if (have("BM_QrxAesTables", "BM_OpenSslAes"))
    std::printf("%-44s %6.2f  (reference)\n", "AES table code / OpenSSL",
                t["BM_OpenSslAes"] / t["BM_QrxAesTables"]);
  if (have("BM_QrxCrc", "BM_ZlibCrc"))
    line("CRC-32 speed, CQrxCrc32 / zlib", t["BM_ZlibCrc"] / t["BM_QrxCrc"], 1.0, true);
  if (g_overhead >= -0.5) line("encode + frame overhead over AES + CRC", g_overhead, 0.20, false);
  benchmark::Shutdown();
  return failed ? 1 : 0;
}
