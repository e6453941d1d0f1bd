/*
 * Computes the reflected CRC-32 of memory or of a file. Update carries a raw register through up
 * to three steps, carry-less folding for long runs, table slices of 16 bytes, then single bytes,
 * and each step can resume where the one before stopped. Callers start the register at all ones
 * and complement it at the end. The progress variants feed the same Update from a detached thread,
 * return a handle at once and deliver the CRC later in kMsgDone under that handle.
 */
#include "net/qrx_crc32.h"

#include "platform/files/files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QRX_CRC_CLMUL 1
#endif

namespace {

// Mirrors the low bits of v: Reflect(6, 8) turns 00000110 into 01100000, 0x60.
uint32_t Reflect(uint32_t v, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i)
    if (v & (1u << i)) r |= 1u << (bits - 1 - i);
  return r;
}

#ifdef QRX_CRC_CLMUL
// Folds 16-byte blocks with carry-less multiplication (four lanes over each
// 64-byte line), then a Barrett reduction back to 32 bits. n is a multiple of
// 16 and at least 64. The constants are x^k mod P for the reflected polynomial.
#define QRX_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
QRX_CLMUL_TARGET inline __m128i Load16(const uint8_t* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}
QRX_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

QRX_CLMUL_TARGET uint32_t ClmulFold(const uint8_t* p, size_t n,
                                                             uint32_t crc) {
  // k1k2 carries a lane 64 bytes forward and k3k4 carries it 16, so each fold must use the pair
  // that matches its distance from the data it is XORed into.
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596ll, 0x154442bd4ll);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009ell, 0x1751997d0ll);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124ll);
  const __m128i poly = _mm_set_epi64x(0x1F7011641ll, 0x1DB710641ll);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

  // The register enters through the first four bytes, just as in the table loop, so either method
  // can continue the other's value.
  __m128i x1 = _mm_xor_si128(Load16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load16(p + 16), x3 = Load16(p + 32), x4 = Load16(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x1 = _mm_xor_si128(Fold(x1, k1k2), Load16(p));
    x2 = _mm_xor_si128(Fold(x2, k1k2), Load16(p + 16));
    x3 = _mm_xor_si128(Fold(x3, k1k2), Load16(p + 32));
    x4 = _mm_xor_si128(Fold(x4, k1k2), Load16(p + 48));
    p += 64;
    n -= 64;
  }
  // The lanes merge in stream order, each fold moving x1 one block on to meet the next lane.
  x1 = _mm_xor_si128(Fold(x1, k3k4), x2);
  x1 = _mm_xor_si128(Fold(x1, k3k4), x3);
  x1 = _mm_xor_si128(Fold(x1, k3k4), x4);
  while (n >= 16) {
    x1 = _mm_xor_si128(Fold(x1, k3k4), Load16(p));
    p += 16;
    n -= 16;
  }
  // 128 -> 64 bits.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k3k4, x1, 0x01));
  // 64 -> 32 bits.
  __m128i hi = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(hi, _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00));
  // Barrett reduction.
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  // The XOR has cancelled the lowest word, so the remainder sits in word 1.
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// Must hold before ClmulFold is called, since its instructions would fault on a processor without
// them.
bool HaveClmul() {
  static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return have;
}
#endif

std::atomic<uint32_t> g_next_handle{0};

uint32_t NextHandle() {
  uint32_t h;
  // 0 means that nothing was started, so the counter skips it when it wraps from 0xFFFFFFFF.
  do h = ++g_next_handle; while (h == 0);
  return h;
}

}  // namespace

CQrxCrc32::CQrxCrc32() {
  for (uint32_t i = 0; i < 256; ++i) {
    // The division runs high bit first on mirrored input, and the result is mirrored back. Byte
    // 128 becomes 0x01000000, reaches the top bit after seven shifts, and the eighth leaves
    // 0x04C11DB7, stored as 0xEDB88320.
    uint32_t c = Reflect(i, 8) << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table_[0][i] = Reflect(c, 32);
  }
  // Slices: table_[s][i] is the effect of byte i followed by s zero bytes.
  for (int s = 1; s < 16; ++s)
    for (int i = 0; i < 256; ++i)
      table_[s][i] = (table_[s - 1][i] >> 8) ^ table_[0][table_[s - 1][i] & 0xFF];
}

uint32_t CQrxCrc32::Update(const void* bytes, size_t n, uint32_t value) const {
  const auto* p = static_cast<const uint8_t*>(bytes);
#ifdef QRX_CRC_CLMUL
  // The threshold keeps bulk above ClmulFold's 64-byte minimum. With n = 200, 192 bytes are folded
  // and 8 are left for the byte loop.
  if (n >= 128 && HaveClmul()) {
    size_t bulk = n & ~size_t{15};
    value = ClmulFold(p, bulk, value);
    p += bulk;
    n -= bulk;
  }
#endif
  while (n >= 16) {
    uint32_t a, b, c, d;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + 4, 4);
    std::memcpy(&c, p + 8, 4);
    std::memcpy(&d, p + 12, 4);
    // The register touches only the first four bytes. The first byte has 15 more behind it in the
    // block and so uses table_[15], the last uses table_[0]; this relies on little-endian loads.
    a ^= value;
    value = table_[15][a & 0xFF] ^ table_[14][(a >> 8) & 0xFF] ^ table_[13][(a >> 16) & 0xFF] ^
            table_[12][a >> 24] ^ table_[11][b & 0xFF] ^ table_[10][(b >> 8) & 0xFF] ^
            table_[9][(b >> 16) & 0xFF] ^ table_[8][b >> 24] ^ table_[7][c & 0xFF] ^
            table_[6][(c >> 8) & 0xFF] ^ table_[5][(c >> 16) & 0xFF] ^ table_[4][c >> 24] ^
            table_[3][d & 0xFF] ^ table_[2][(d >> 8) & 0xFF] ^ table_[1][(d >> 16) & 0xFF] ^
            table_[0][d >> 24];
    p += 16;
    n -= 16;
  }
  while (n--) value = table_[0][(value ^ *p++) & 0xFF] ^ (value >> 8);
  return value;
}

uint32_t CQrxCrc32::Compute(const void* bytes, size_t n) const {
  if (!bytes || n == 0) return 0;
  return ~Update(bytes, n, 0xFFFFFFFFu);
}

namespace {

// Runs `read` to exhaustion in pieces, posting the share done before each.
template <class Read>
void RunWithProgress(const CQrxCrc32& crc, CrcProgressWindow& w, uint32_t handle, uint64_t total,
                     Read read) {
  w.Post(CQrxCrc32::kMsgSetPos, 0, 0);
  w.Post(CQrxCrc32::kMsgSetRange, 0, 100);
  std::vector<uint8_t> piece(CQrxCrc32::kPiece);
  uint32_t value = 0xFFFFFFFFu;
  uint64_t done = 0;
  bool any = false;
  for (;;) {
    size_t got = read(piece.data(), piece.size());
    if (got == 0) break;
    // Posted before the piece is counted: 250000 bytes give 0, 40 and 81, and the end is told by
    // kMsgDone alone. An unknown total stays at 0, which also avoids dividing by zero.
    w.Post(CQrxCrc32::kMsgSetPos, total ? static_cast<uintptr_t>(done * 100 / total) : 0, 0);
    value = crc.Update(piece.data(), got, value);
    done += got;
    any = true;
  }
  uint32_t result = any ? ~value : 0;
  if (w.IsWindow()) w.PostToParent(CQrxCrc32::kMsgDone, handle, static_cast<intptr_t>(result));
}

}  // namespace

uint32_t CQrxCrc32::Compute(const void* bytes, size_t n,
                            std::shared_ptr<CrcProgressWindow> window) const {
  // Without a window the return value is the CRC itself, not a handle.
  if (!window) return Compute(bytes, n);
  if (!bytes || n == 0) return 0;
  auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(bytes),
                                                     static_cast<const uint8_t*>(bytes) + n);
  uint32_t handle = NextHandle();
  // The worker may outlive this object, so it uses the shared instance instead of this.
  const CQrxCrc32& crc = QrxCrc32();
  std::thread([&crc, copy, window, handle] {
    size_t pos = 0;
    RunWithProgress(crc, *window, handle, copy->size(), [&](uint8_t* dst, size_t cap) {
      size_t k = std::min(cap, copy->size() - pos);
      std::memcpy(dst, copy->data() + pos, k);
      pos += k;
      return k;
    });
  }).detach();
  return handle;
}

uint32_t CQrxCrc32::ComputeFile(const std::string& path,
                                std::shared_ptr<CrcProgressWindow> window) const {
  if (!window) return 0;
  std::FILE* f = std::fopen(plat::ToNativePath(path).c_str(), "rb");
  if (!f) return 0;
  // The size serves only the percentage; if it cannot be found, reading still runs to the end of
  // the file.
  uint64_t total = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long end = std::ftell(f);
    if (end > 0) total = static_cast<uint64_t>(end);
    std::fseek(f, 0, SEEK_SET);
  }
  uint32_t handle = NextHandle();
  const CQrxCrc32& crc = QrxCrc32();
  // The worker owns the open file from here and closes it after the last read.
  std::thread([&crc, f, window, handle, total] {
    RunWithProgress(crc, *window, handle, total,
                    [&](uint8_t* dst, size_t cap) { return std::fread(dst, 1, cap, f); });
    std::fclose(f);
  }).detach();
  return handle;
}

const CQrxCrc32& QrxCrc32() {
  // Never deleted, because detached workers may still be reading the tables while the process
  // exits.
  static const CQrxCrc32* crc = new CQrxCrc32();
  return *crc;
}
