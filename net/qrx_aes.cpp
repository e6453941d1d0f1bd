/*
 * Expands an AES key into schedules for both directions and runs whole 16-byte blocks through
 * them, with lookup tables or with the CPU's AES instructions. SetKey must succeed first: it fills
 * word schedules for the table code and byte schedules for the instructions, and picks the path.
 * The block calls follow that choice, the hardware path grouping up to eight blocks and the table
 * path taking one at a time. While no key is set the round count is zero and they return without
 * writing.
 */
#include "net/qrx_aes.h"

#include <cstring>
#include <mutex>

#include "platform/files/secure_wipe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QRX_AES_NI 1
#endif

namespace {

// te and td join the byte substitution with the column mixing, so a round is four lookups and XORs
// for each column. te[k] and td[k] are te[0] and td[0] rotated right by k bytes.
struct AesTables {
  uint8_t sbox[256];
  uint8_t inv_sbox[256];
  uint32_t rcon[11];
  uint32_t te[4][256];
  uint32_t td[4][256];
};

// Multiplies by 2 in GF(2^8): a bit shifted out of the top is folded back with the AES polynomial,
// so 0x80 gives 0x1B while 0x40 gives plain 0x80.
uint8_t XTime(uint8_t x) { return static_cast<uint8_t>(x << 1 ^ ((x & 0x80) ? 0x1B : 0)); }

uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return r;
}

uint32_t Ror8(uint32_t v) { return v >> 8 | v << 24; }

void BuildTables(AesTables& t) {
  // Multiplicative inverses through powers of the generator 3.
  uint8_t exp[256], log[256] = {};
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = x;
    log[x] = static_cast<uint8_t>(i);
    // x ^ XTime(x) is 3x, and the powers of 3 pass through every nonzero byte once in 255 steps,
    // so log is filled for all values but 0.
    x = static_cast<uint8_t>(x ^ XTime(x));
  }
  for (int i = 0; i < 256; ++i) {
    // Zero has no inverse and maps to itself. The modulo is for i = 1, whose log is 0: index 255
    // would lie past the entries filled above.
    uint8_t inv = i == 0 ? 0 : exp[(255 - log[i]) % 255];
    uint8_t s = inv;
    // XORs the inverse with its rotations by 1 to 4 bits. For i = 1 the inverse is 1, the XOR
    // gives 0x1F, and with 0x63 the entry becomes 0x7C.
    for (int k = 1; k < 5; ++k) s ^= static_cast<uint8_t>(inv << k | inv >> (8 - k));
    s ^= 0x63;
    t.sbox[i] = s;
    t.inv_sbox[s] = static_cast<uint8_t>(i);
  }
  uint8_t rc = 1;
  t.rcon[0] = 0;
  for (int i = 1; i < 11; ++i) {
    t.rcon[i] = uint32_t(rc) << 24;
    rc = XTime(rc);
  }
  for (int i = 0; i < 256; ++i) {
    uint8_t s = t.sbox[i];
    uint32_t e = uint32_t(Mul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | Mul(s, 3);
    uint8_t v = t.inv_sbox[i];
    uint32_t d = uint32_t(Mul(v, 14)) << 24 | uint32_t(Mul(v, 9)) << 16 | uint32_t(Mul(v, 13)) << 8 |
                 Mul(v, 11);
    for (int k = 0; k < 4; ++k) {
      t.te[k][i] = e;
      t.td[k][i] = d;
      e = Ror8(e);
      d = Ror8(d);
    }
  }
}

// Several threads may make the first call together: one builds, the others wait. The tables are
// not freed, so the reference holds until the process ends.
const AesTables& Tables() {
  static AesTables* tables = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    tables = new AesTables();
    BuildTables(*tables);
  });
  return *tables;
}

uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void Store32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

uint32_t SubWord(const AesTables& t, uint32_t w) {
  return uint32_t(t.sbox[w >> 24]) << 24 | uint32_t(t.sbox[(w >> 16) & 0xFF]) << 16 |
         uint32_t(t.sbox[(w >> 8) & 0xFF]) << 8 | t.sbox[w & 0xFF];
}

#ifdef QRX_AES_NI
// Tests both features because the functions below are compiled for both; they may be entered only
// when this is true, as another CPU would fault on their instructions.
bool HaveAesNi() {
  static const bool have = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
  return have;
}

#define QRX_AES_TARGET __attribute__((target("aes,sse4.1")))
QRX_AES_TARGET inline __m128i LoadKey(const uint8_t* p) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
QRX_AES_TARGET inline void StoreKey(uint8_t* p, __m128i v) {
  _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

// Builds the key order aesdec expects: the last encryption key first, the inner ones backwards
// through InvMixColumns, the first one last. With 10 rounds dk[1] comes from ek[9], and dk[10] is
// ek[0] unchanged.
QRX_AES_TARGET void InvMixKeys(const uint8_t (*ek)[16], uint8_t (*dk)[16], int rounds) {
  StoreKey(dk[0], LoadKey(ek[rounds]));
  for (int i = 1; i < rounds; ++i) StoreKey(dk[i], _mm_aesimc_si128(LoadKey(ek[rounds - i])));
  StoreKey(dk[rounds], LoadKey(ek[0]));
}

template <bool kEncrypt>
QRX_AES_TARGET inline __m128i Round(__m128i v, __m128i key) {
  if constexpr (kEncrypt) return _mm_aesenc_si128(v, key);
  else return _mm_aesdec_si128(v, key);
}
template <bool kEncrypt>
QRX_AES_TARGET inline __m128i LastRound(__m128i v, __m128i key) {
  if constexpr (kEncrypt) return _mm_aesenclast_si128(v, key);
  else return _mm_aesdeclast_si128(v, key);
}

// N blocks side by side, so that their rounds overlap.
template <bool kEncrypt, int N>
QRX_AES_TARGET inline void HwGroup(const __m128i* k, int rounds, const uint8_t* in, uint8_t* out) {
  // The blocks must live in registers: without the unroll pragmas an -O2
  // build keeps b[] on the stack and runs at a quarter of the speed.
  __m128i b[N];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
    b[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * j)), k[0]);
  // All blocks are loaded by now and none is stored yet, which is what allows out to equal in.
  for (int r = 1; r < rounds; ++r) {
    const __m128i key = k[r];
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) b[j] = Round<kEncrypt>(b[j], key);
  }
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), LastRound<kEncrypt>(b[j], k[rounds]));
}

// The same for N blocks each at its own place.
template <int N>
QRX_AES_TARGET inline void HwGroupAt(const __m128i* k, int rounds, const uint8_t* const* in, uint8_t* const* out) {
  __m128i b[N];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) b[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in[j])), k[0]);
  for (int r = 1; r < rounds; ++r) {
    const __m128i key = k[r];
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) b[j] = _mm_aesenc_si128(b[j], key);
  }
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out[j]), _mm_aesenclast_si128(b[j], k[rounds]));
}

// Gathers blocks across run boundaries so that groups stay full. Runs of 3, 0 and 10 blocks go as
// one group of 8 (3 from the first, 5 from the third) and one of 5, rather than as 3, 8 and 2.
QRX_AES_TARGET void HwRuns(const uint8_t (*keys)[16], int rounds, const CQrxAes::Run* runs, size_t count) {
  __m128i k[15];
  for (int i = 0; i <= rounds; ++i) k[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys[i]));
  const uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  size_t left = 0, next = 0;
  auto more = [&] {
    while (left == 0 && next < count) {
      in = runs[next].in;
      out = runs[next].out;
      left = runs[next].blocks;
      ++next;
    }
    return left != 0;
  };
  const uint8_t* from[8];
  uint8_t* to[8];
  while (more()) {
    if (left >= 8) {
      HwGroup<true, 8>(k, rounds, in, out);
      in += 128;
      out += 128;
      left -= 8;
      continue;
    }
    // Eight blocks, or what is left of them all, gathered across runs.
    int n = 0;
    // more() has to run before in and out are read: once left falls to 0 they point past the
    // finished run until it loads the next one that is not empty.
    for (; n < 8 && more(); ++n, in += 16, out += 16, --left) {
      from[n] = in;
      to[n] = out;
    }
    switch (n) {
      case 8: HwGroupAt<8>(k, rounds, from, to); break;
      case 7: HwGroupAt<7>(k, rounds, from, to); break;
      case 6: HwGroupAt<6>(k, rounds, from, to); break;
      case 5: HwGroupAt<5>(k, rounds, from, to); break;
      case 4: HwGroupAt<4>(k, rounds, from, to); break;
      case 3: HwGroupAt<3>(k, rounds, from, to); break;
      case 2: HwGroupAt<2>(k, rounds, from, to); break;
      // n is 1 here, since the outer more() has already found a block.
      default: HwGroupAt<1>(k, rounds, from, to); break;
    }
  }
}

// Splits the count into groups of 8, then 4, then the rest: 15 blocks go as 8, 4 and 3. The keys
// must match the direction, ekb_ to encrypt and dkb_ to decrypt.
template <bool kEncrypt>
QRX_AES_TARGET void HwBlocks(const uint8_t (*keys)[16], int rounds, const uint8_t* in, uint8_t* out,
                            size_t blocks) {
  __m128i k[15];
  for (int i = 0; i <= rounds; ++i) k[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys[i]));
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) HwGroup<kEncrypt, 8>(k, rounds, in, out);
  // A short tail (a message's headers and its last block, the blocks of a
  // packet after its last eight) side by side too: one block alone waits
  // for each of its rounds.
  if (blocks >= 4) {
    HwGroup<kEncrypt, 4>(k, rounds, in, out);
    in += 64;
    out += 64;
    blocks -= 4;
  }
  switch (blocks) {
    case 3: return HwGroup<kEncrypt, 3>(k, rounds, in, out);
    case 2: return HwGroup<kEncrypt, 2>(k, rounds, in, out);
    case 1: return HwGroup<kEncrypt, 1>(k, rounds, in, out);
    default: return;
  }
}
#endif

}  // namespace

// The word and byte schedules hold the same secret twice, and the first words of ek_ are the key
// itself, so all four arrays are wiped.
CQrxAes::~CQrxAes() {
  plat::SecureWipe(ek_, sizeof ek_);
  plat::SecureWipe(dk_, sizeof dk_);
  plat::SecureWipe(ekb_, sizeof ekb_);
  plat::SecureWipe(dkb_, sizeof dkb_);
}

// The result points at the thread's one kept schedule. The next call on this thread with another
// key rewrites it, so use it at once and do not store it or hand it to another thread.
const CQrxAes* CQrxAes::ForKey(const uint8_t* key, int key_bits) {
  struct Kept {
    ~Kept() { plat::SecureWipe(key, sizeof key); }
    CQrxAes aes;
    uint8_t key[32] = {};
    int bits = -1;
  };
  thread_local Kept kept;
  const int nk = (key_bits + 31) / 32;
  if (!key || (nk != 4 && nk != 6 && nk != 8)) return nullptr;
  const size_t bytes = size_t(nk) * 4;
  if (kept.bits != key_bits || std::memcmp(kept.key, key, bytes) != 0) {
    if (!kept.aes.SetKey(key, key_bits)) {
      kept.bits = -1;
      return nullptr;
    }
    std::memcpy(kept.key, key, bytes);
    kept.bits = key_bits;
  }
  return &kept.aes;
}

int CQrxAes::SetKey(const uint8_t* key, int key_bits) {
  const AesTables& t = Tables();
  int nk = (key_bits + 31) / 32;
  if (!key || (nk != 4 && nk != 6 && nk != 8)) {
    // Zero rounds turn the block calls into no-ops, so an earlier schedule is not used after a
    // refused key.
    key_words_ = rounds_ = 0;
    return 0;
  }
  key_words_ = nk;
  // 10, 12 or 14 rounds need one round key more than that, so total is 44, 52 or 60 words; 60 is
  // what ek_ and dk_ hold.
  rounds_ = nk + 6;
  int total = 4 * (rounds_ + 1);
  for (int i = 0; i < nk; ++i) ek_[i] = Load32(key + 4 * i);
  for (int i = nk; i < total; ++i) {
    uint32_t temp = ek_[i - 1];
    // Every nk-th word is rotated by a byte, substituted and mixed with a round constant. Only
    // 256-bit keys (nk 8) also substitute the word halfway between, at i = 12, 20 and so on.
    if (i % nk == 0) temp = SubWord(t, temp << 8 | temp >> 24) ^ t.rcon[i / nk];
    else if (nk > 6 && i % nk == 4) temp = SubWord(t, temp);
    ek_[i] = ek_[i - nk] ^ temp;
  }
  // The equivalent inverse cipher: round keys in reverse order, the inner
  // ones through InvMixColumns (done as Td of S, which cancels the S-box).
  for (int r = 0; r <= rounds_; ++r)
    for (int c = 0; c < 4; ++c) dk_[4 * r + c] = ek_[4 * (rounds_ - r) + c];
  for (int i = 4; i < 4 * rounds_; ++i) {
    uint32_t w = dk_[i];
    dk_[i] = t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[(w >> 16) & 0xFF]] ^
             t.td[2][t.sbox[(w >> 8) & 0xFF]] ^ t.td[3][t.sbox[w & 0xFF]];
  }
  for (int r = 0; r <= rounds_; ++r)
    for (int c = 0; c < 4; ++c) {
      Store32(ekb_[r] + 4 * c, ek_[4 * r + c]);
      Store32(dkb_[r] + 4 * c, dk_[4 * r + c]);
    }
#ifdef QRX_AES_NI
  hw_available_ = HaveAesNi();
  if (hw_available_) InvMixKeys(ekb_, dkb_, rounds_);
#endif
  // A successful SetKey goes back to the hardware where there is any, so UseTables has to be
  // called after it.
  use_hw_ = hw_available_;
  return 1;
}

// s0 to s3 are the state's columns. Taking each next byte from the following column does
// ShiftRows, and the te lookup does SubBytes and MixColumns at once. The new columns go to t0 to
// t3 first because each one needs all four old ones.
void CQrxAes::EncryptTable(const uint8_t* in, uint8_t* out) const {
  const AesTables& t = Tables();
  const uint32_t* rk = ek_;
  uint32_t s0 = Load32(in) ^ rk[0], s1 = Load32(in + 4) ^ rk[1], s2 = Load32(in + 8) ^ rk[2],
           s3 = Load32(in + 12) ^ rk[3];
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    uint32_t t0 = t.te[0][s0 >> 24] ^ t.te[1][(s1 >> 16) & 0xFF] ^ t.te[2][(s2 >> 8) & 0xFF] ^
                  t.te[3][s3 & 0xFF] ^ rk[0];
    uint32_t t1 = t.te[0][s1 >> 24] ^ t.te[1][(s2 >> 16) & 0xFF] ^ t.te[2][(s3 >> 8) & 0xFF] ^
                  t.te[3][s0 & 0xFF] ^ rk[1];
    uint32_t t2 = t.te[0][s2 >> 24] ^ t.te[1][(s3 >> 16) & 0xFF] ^ t.te[2][(s0 >> 8) & 0xFF] ^
                  t.te[3][s1 & 0xFF] ^ rk[2];
    uint32_t t3 = t.te[0][s3 >> 24] ^ t.te[1][(s0 >> 16) & 0xFF] ^ t.te[2][(s1 >> 8) & 0xFF] ^
                  t.te[3][s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const uint8_t* S = t.sbox;
  // The last round has no MixColumns, so it uses the plain S-box.
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (uint32_t(S[a >> 24]) << 24 | uint32_t(S[(b >> 16) & 0xFF]) << 16 |
            uint32_t(S[(c >> 8) & 0xFF]) << 8 | S[d & 0xFF]) ^ k;
  };
  Store32(out, last(s0, s1, s2, s3, rk[0]));
  Store32(out + 4, last(s1, s2, s3, s0, rk[1]));
  Store32(out + 8, last(s2, s3, s0, s1, rk[2]));
  Store32(out + 12, last(s3, s0, s1, s2, rk[3]));
}

// Mirrors EncryptTable with dk_ and td. The row shift runs the other way, so t0 takes its bytes
// from s0, s3, s2 and s1. This order of steps works only with inner round keys that went through
// InvMixColumns, as SetKey leaves them.
void CQrxAes::DecryptTable(const uint8_t* in, uint8_t* out) const {
  const AesTables& t = Tables();
  const uint32_t* rk = dk_;
  uint32_t s0 = Load32(in) ^ rk[0], s1 = Load32(in + 4) ^ rk[1], s2 = Load32(in + 8) ^ rk[2],
           s3 = Load32(in + 12) ^ rk[3];
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    uint32_t t0 = t.td[0][s0 >> 24] ^ t.td[1][(s3 >> 16) & 0xFF] ^ t.td[2][(s2 >> 8) & 0xFF] ^
                  t.td[3][s1 & 0xFF] ^ rk[0];
    uint32_t t1 = t.td[0][s1 >> 24] ^ t.td[1][(s0 >> 16) & 0xFF] ^ t.td[2][(s3 >> 8) & 0xFF] ^
                  t.td[3][s2 & 0xFF] ^ rk[1];
    uint32_t t2 = t.td[0][s2 >> 24] ^ t.td[1][(s1 >> 16) & 0xFF] ^ t.td[2][(s0 >> 8) & 0xFF] ^
                  t.td[3][s3 & 0xFF] ^ rk[2];
    uint32_t t3 = t.td[0][s3 >> 24] ^ t.td[1][(s2 >> 16) & 0xFF] ^ t.td[2][(s1 >> 8) & 0xFF] ^
                  t.td[3][s0 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const uint8_t* S = t.inv_sbox;
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (uint32_t(S[a >> 24]) << 24 | uint32_t(S[(b >> 16) & 0xFF]) << 16 |
            uint32_t(S[(c >> 8) & 0xFF]) << 8 | S[d & 0xFF]) ^ k;
  };
  Store32(out, last(s0, s3, s2, s1, rk[0]));
  Store32(out + 4, last(s1, s0, s3, s2, rk[1]));
  Store32(out + 8, last(s2, s1, s0, s3, rk[2]));
  Store32(out + 12, last(s3, s2, s1, s0, rk[3]));
}

void CQrxAes::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const { EncryptBlocks(in, out, 1); }

void CQrxAes::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const { DecryptBlocks(in, out, 1); }

void CQrxAes::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
  if (rounds_ == 0) return;
#ifdef QRX_AES_NI
  if (use_hw_) return HwBlocks<true>(ekb_, rounds_, in, out, blocks);
#endif
  for (size_t i = 0; i < blocks; ++i) EncryptTable(in + 16 * i, out + 16 * i);
}

void CQrxAes::EncryptRuns(const Run* runs, size_t count) const {
  if (rounds_ == 0) return;
#ifdef QRX_AES_NI
  if (use_hw_) return HwRuns(ekb_, rounds_, runs, count);
#endif
  for (size_t i = 0; i < count; ++i)
    for (size_t b = 0; b < runs[i].blocks; ++b) EncryptTable(runs[i].in + 16 * b, runs[i].out + 16 * b);
}

void CQrxAes::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
  if (rounds_ == 0) return;
#ifdef QRX_AES_NI
  if (use_hw_) return HwBlocks<false>(dkb_, rounds_, in, out, blocks);
#endif
  for (size_t i = 0; i < blocks; ++i) DecryptTable(in + 16 * i, out + 16 * i);
}
