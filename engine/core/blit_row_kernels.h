#pragma once
// Vector row loops of the unrotated 32-bit routines, written once over a lane
// type K (SSE2: 4 pixels, AVX2: 8 pixels). Unpacking works within 128-bit
// halves and packing puts the halves back in order, so one body serves both.
// Include only from the file that defines K: everything here has internal
// linkage, so code built for one instruction set never stands in for another.
#include <cstdint>
#include <cstring>

// The tails and the reference, defined with the scalar rules.
void RowKeyedCopyScalar(uint8_t* d, const uint8_t* s, int32_t n);
void RowKeyedBlendScalar(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a);
void RowAlphaScalar(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a);

// Built in their own file with AVX2 enabled; run only when the processor has it.
void RowKeyedCopyAvx2(uint8_t* d, const uint8_t* s, int32_t n);
void RowKeyedBlendAvx2(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a);
void RowAlphaAvx2(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a);

namespace {

// Per pixel: mask ? a : b.
template <class K>
inline typename K::V Select(typename K::V mask, typename K::V a, typename K::V b) {
  return K::Or(K::And(mask, a), K::AndNot(mask, b));
}

// B, G, R of (x * w + y * (255 - w)) >> 8 with w per pixel in the low byte of
// each 32-bit lane; A comes out as garbage for the caller to replace.
template <class K>
inline typename K::V Mix(typename K::V x, typename K::V y, typename K::V w32) {
  using V = typename K::V;
  V w2 = K::Or(w32, K::Shl32(w32, 16));
  V wlo = K::Lo32(w2), whi = K::Hi32(w2);
  V n255 = K::Set16(255);
  V lo = K::Add16(K::Mul16(K::Lo8(x), wlo), K::Mul16(K::Lo8(y), K::Sub16(n255, wlo)));
  V hi = K::Add16(K::Mul16(K::Hi8(x), whi), K::Mul16(K::Hi8(y), K::Sub16(n255, whi)));
  return K::Pack16(K::Shr16(lo, 8), K::Shr16(hi, 8));
}

template <class K>
void KeyedCopyRow(uint8_t* d, const uint8_t* s, int32_t n) {
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  int32_t i = 0;
  for (; i + K::kPixels <= n; i += K::kPixels) {
    // No branch on the coverage: keyed pictures mix both kinds in short runs.
    V sv = K::Load(s + i * 4);
    V empty = K::Eq32(K::And(sv, amask), K::Zero());
    K::Store(d + i * 4, Select<K>(empty, K::Load(d + i * 4), sv));
  }
  RowKeyedCopyScalar(d + i * 4, s + i * 4, n - i);
}

template <class K>
void KeyedBlendRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a) {
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  const V av = K::Set32(a);
  int32_t i = 0;
  for (; i + K::kPixels <= n; i += K::kPixels) {
    V sv = K::Load(s + i * 4);
    V empty = K::Eq32(K::And(sv, amask), K::Zero());
    V dv = K::Load(d + i * 4);
    V blend = K::Or(Mix<K>(sv, dv, av), amask);
    K::Store(d + i * 4, Select<K>(empty, dv, blend));
  }
  RowKeyedBlendScalar(d + i * 4, s + i * 4, n - i, a);
}

template <class K>
void AlphaRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a) {
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  const V av = K::Set32(a);
  const bool full = a >= 256;
  auto step = [&](uint8_t* dp, const uint8_t* sp) {
    V sv = K::Load(sp);
    V sa = K::And(sv, amask);
    if (K::AllZero(sa)) return;
    V dv = K::Load(dp);
    V da = K::And(dv, amask);
    if (full && K::AllZero(K::Xor(sa, amask))) {
      // Opaque runs: onto filled pixels (s * 255) >> 8 is s - 1 for s >= 1;
      // onto empty ones the source itself.
      V over = K::Or(K::SubSatU8(sv, K::Set32(0x00010101u)), amask);
      K::Store(dp, Select<K>(K::Eq32(da, K::Zero()), sv, over));
      return;
    }
    V c = K::Shr32(sv, 24);
    if (!full) c = K::Shr32(K::Mul16(c, av), 8);
    V ca = K::Shl32(c, 24);
    V blend = K::Or(K::AndNot(amask, Mix<K>(sv, dv, c)), K::MaxU8(da, ca));
    V copy = K::Or(K::AndNot(amask, sv), ca);
    V r = Select<K>(K::Eq32(da, K::Zero()), copy, blend);
    K::Store(dp, Select<K>(K::Eq32(sa, K::Zero()), dv, r));
  };
  int32_t i = 0;
  for (; i + K::kPixels <= n; i += K::kPixels) step(d + i * 4, s + i * 4);
  if (i < n) {
    // The tail through one more vector step on copies: the padding lanes are
    // empty source pixels, which leave their (discarded) destination alone.
    // Pixel by pixel: a call to memcpy would cost more than the step.
    alignas(32) uint8_t sb[K::kPixels * 4] = {}, db[K::kPixels * 4] = {};
    const int32_t left = n - i;
    for (int32_t k = 0; k < left; ++k) {
      std::memcpy(sb + k * 4, s + (i + k) * 4, 4);
      std::memcpy(db + k * 4, d + (i + k) * 4, 4);
    }
    step(db, sb);
    for (int32_t k = 0; k < left; ++k) std::memcpy(d + (i + k) * 4, db + k * 4, 4);
  }
}

}  // namespace
