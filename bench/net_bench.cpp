// The packet path's costs beside the references they are held to: AES-ECB
// beside OpenSSL, the CRC beside zlib, and encoding plus framing of a 4 KiB
// message beside its AES and CRC alone.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "net/qrx_aes.h"
#include "net/qrx_crc32.h"
#include "net/qrx_packet_core.h"
#include "net/qrx_transforms.h"

namespace {

const uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
constexpr size_t kMiB = 1 << 20;
constexpr size_t kMessage = 4096;

std::vector<uint8_t> Data(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
  return v;
}

// OpenSSL's AES-128-ECB of `in`, the answer our code must give.
std::vector<uint8_t> OpenSslEcb(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(in.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int n = 0;
  EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
  EVP_CIPHER_CTX_free(ctx);
  out.resize(size_t(n));
  return out;
}

void QrxAesEcb(benchmark::State& state, bool tables) {
  auto in = Data(kMiB);
  std::vector<uint8_t> out(kMiB);
  CQrxAes aes;
  aes.SetKey(kKey, 128);
  aes.UseTables(tables);
  aes.EncryptBlocks(in.data(), out.data(), kMiB / 16);
  if (out != OpenSslEcb(in)) return state.SkipWithError("the ciphertext is not AES-128-ECB's");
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
  {
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(kMiB));
    if (n != int(kMiB)) return state.SkipWithError("OpenSSL encrypted less than it was given");
  }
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
  if (crc.Compute(in.data(), in.size()) != crc32(0L, in.data(), static_cast<uInt>(in.size())))
    return state.SkipWithError("the CRC is not CRC-32's");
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
    sent += n;
    return n;
  }
  size_t sent = 0;
};

// An encoded message goes out whole: its body, ciphered and framed, is more
// than the body's bytes. Empty when so.
std::string WrongEncode(NullLink& link, QrxPeer& peer, const QrxMessage& m) {
  link.sent = 0;
  link.SendEncoded(peer, m, 0, 0, 0, 0);
  return link.sent > size_t(m.body_length) ? "" : "the encoded message sent fewer bytes than its body";
}

void BM_EncodeAndFrame(benchmark::State& state) {
  auto body = Data(kMessage);
  NullLink link(kKey, 128, QRX_CIPHER_AES, 0, 1, 4000);
  QrxPeer peer;
  QrxMessage m{};
  m.header[1] = 229510;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = body.data();
  if (const std::string wrong = WrongEncode(link, peer, m); !wrong.empty()) return state.SkipWithError(wrong.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(link.SendEncoded(peer, m, 0, 0, 0, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessage);
}

// What encoding cannot avoid: the AES of the staged message (its two headers
// and padding) under a key schedule made once, as a connection keeps it, and
// the CRC of each of its packets (4000 bytes and the rest of the ciphertext,
// each behind 60 bytes).
struct Floor {
  Floor() : in(Data(Staged())), out(Staged()), wire(Data(Encoded() + 2 * 60)) { aes.SetKey(kKey, 128); }
  static size_t Staged() {
    size_t staged = kMessage + 28 + 20;
    return staged - staged % 16 + 16;
  }
  static size_t Encoded() { return Staged() + 20; }
  void Run() {
    const size_t first = 4000 + 60, second = Encoded() - 4000 + 60;
    aes.EncryptBlocks(in.data(), out.data(), Staged() / 16);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(crc.Compute(wire.data(), first));
    benchmark::DoNotOptimize(crc.Compute(wire.data() + first, second));
  }
  CQrxAes aes;
  std::vector<uint8_t> in, out, wire;
  const CQrxCrc32& crc = QrxCrc32();
};

void BM_AesAndCrcAlone(benchmark::State& state) {
  Floor floor;
  for (auto _ : state) floor.Run();
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessage);
}

// Both sides in turn, in small batches, so that the machine's load falls on
// both alike; the ratio of their sums is the overhead, its median over
// repetitions the verdict, so that one burst of load does not decide it.
void BM_FramingOverhead(benchmark::State& state) {
  auto body = Data(kMessage);
  NullLink link(kKey, 128, QRX_CIPHER_AES, 0, 1, 4000);
  QrxPeer peer;
  QrxMessage m{};
  m.header[1] = 229510;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = body.data();
  Floor floor;
  if (const std::string wrong = WrongEncode(link, peer, m); !wrong.empty()) return state.SkipWithError(wrong.c_str());
  using Clock = std::chrono::steady_clock;
  Clock::duration full{}, alone{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < 64; ++i) benchmark::DoNotOptimize(link.SendEncoded(peer, m, 0, 0, 0, 0));
    auto t1 = Clock::now();
    for (int i = 0; i < 64; ++i) floor.Run();
    auto t2 = Clock::now();
    full += t1 - t0;
    alone += t2 - t1;
  }
  state.counters["overhead"] = double(full.count()) / double(alone.count()) - 1.0;
}

// Medians of several runs, so that a busy machine does not decide a ratio.
// The reporter shows the aggregates alone but needs every run for the medians.
#define QRX_BENCH(f) BENCHMARK(f)->Repetitions(9)
QRX_BENCH(BM_QrxAes);
QRX_BENCH(BM_QrxAesTables)->Repetitions(3);
QRX_BENCH(BM_OpenSslAes);
QRX_BENCH(BM_QrxCrc);
QRX_BENCH(BM_ZlibCrc);
QRX_BENCH(BM_EncodeAndFrame);
QRX_BENCH(BM_AesAndCrcAlone);
QRX_BENCH(BM_FramingOverhead)->MinTime(0.3);

// The goals, after the runs.
void Judge(const bench::TimeReporter& times, bench::Verdicts& verdicts) {
  verdicts.AtLeast("AES-128-ECB speed, CQrxAes / OpenSSL", times.RatioStat("BM_OpenSslAes", "BM_QrxAes"), 0.5);
  bench::Verdicts::Note("AES table code speed / OpenSSL", times.RatioStat("BM_OpenSslAes", "BM_QrxAesTables"));
  verdicts.AtLeast("CRC-32 speed, CQrxCrc32 / zlib", times.RatioStat("BM_ZlibCrc", "BM_QrxCrc"), 1.0);
  // As a time ratio: the encode + frame path over its floor, goal 20% over.
  const bool framed = times.Time("BM_FramingOverhead") > 0;
  verdicts.AtMost("encode + frame / AES + CRC alone",
                  framed ? 1 + times.MedianCounter("BM_FramingOverhead", "overhead") : 0, 1.2);
  if (framed) {
    const bench::Stat o = times.CounterStat("BM_FramingOverhead", "overhead");
    std::printf("  encode + frame overhead spread %.2f-%.2fx\n", 1 + o.low, 1 + o.high);
  }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunAndJudge(argc, argv, Judge, /*cpu=*/true); }
