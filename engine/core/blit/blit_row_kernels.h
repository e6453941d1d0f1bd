#pragma once
// Vector row loops of the unrotated 32-bit routines, written once over a lane
// type K (SSE2: 4 pixels, AVX2: 8 pixels). Unpacking works within 128-bit
// halves and packing puts the halves back in order, so one body serves both.
// Include only from the file that defines K: everything here has internal
// linkage, so code built for one instruction set never stands in for another.
#include <cstdint>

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

// Mix with one weight for every pixel: w16 holds w and n16 holds 255 - w in
// every 16-bit lane.
template <class K>
inline typename K::V MixConst(typename K::V x, typename K::V y, typename K::V w16, typename K::V n16) {
  const auto lo = K::Add16(K::Mul16(K::Lo8(x), w16), K::Mul16(K::Lo8(y), n16));
  const auto hi = K::Add16(K::Mul16(K::Hi8(x), w16), K::Mul16(K::Hi8(y), n16));
  return K::Pack16(K::Shr16(lo, 8), K::Shr16(hi, 8));
}

// The last n < kPixels pixels of a row: where the lane type has masked loads
// and stores, one more vector step on them, else the scalar rule. Lanes
// past the row load as 0, an empty source pixel, and are never stored.
template <class K, class Step, class Scalar>
inline void RowTail(uint8_t* d, const uint8_t* s, int32_t n, Step step, Scalar scalar) {
  if (n <= 0) return;
  if constexpr (K::kMasked) {
    const auto mask = K::TailMask(n);
    const auto sv = K::LoadMasked(s, mask);
    typename K::V out;
    if (step(sv, K::LoadMasked(d, mask), &out)) K::StoreMasked(d, mask, out);
  } else {
    scalar(d, s, n);
  }
}

template <class K>
void KeyedCopyRow(uint8_t* d, const uint8_t* s, int32_t n) {
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  // No branch on the coverage: keyed pictures mix both kinds in short runs.
  auto step = [&](V sv, V dv, V* out) {
    *out = Select<K>(K::Eq32(K::And(sv, amask), K::Zero()), dv, sv);
    return true;
  };
  int32_t i = 0;
  for (; i + K::kPixels <= n; i += K::kPixels) {
    V out;
    step(K::Load(s + i * 4), K::Load(d + i * 4), &out);
    K::Store(d + i * 4, out);
  }
  RowTail<K>(d + i * 4, s + i * 4, n - i, step, RowKeyedCopyScalar);
}

template <class K>
void KeyedBlendRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a) {
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  const V w16 = K::Set16(uint16_t(a)), n16 = K::Set16(uint16_t(255 - a));
  auto step = [&](V sv, V dv, V* out) {
    const V empty = K::Eq32(K::And(sv, amask), K::Zero());
    *out = Select<K>(empty, dv, K::Or(MixConst<K>(sv, dv, w16, n16), amask));
    return true;
  };
  int32_t i = 0;
  for (; i + K::kPixels <= n; i += K::kPixels) {
    V out;
    step(K::Load(s + i * 4), K::Load(d + i * 4), &out);
    K::Store(d + i * 4, out);
  }
  RowTail<K>(d + i * 4, s + i * 4, n - i, step,
             [a](uint8_t* dp, const uint8_t* sp, int32_t k) { RowKeyedBlendScalar(dp, sp, k, a); });
}

// Three bodies by the vector's coverage: clear (nothing to do), opaque (one
// weight for all pixels: the source alpha at full opacity, 255 * a >> 8 at
// partial), and mixed, which takes each pixel's weight without a branch.
template <class K>
void AlphaRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a) {
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  const V av = K::Set32(a);
  const bool full = a >= 256;
  const uint32_t opaque_c = full ? 255 : (255 * a) >> 8;
  const V opaque_w = K::Set16(uint16_t(opaque_c)), opaque_n = K::Set16(uint16_t(255 - opaque_c));
  const V opaque_ca = K::Set32(opaque_c << 24);
  auto step = [&](V sv, V dv, V* out) {
    const V sa = K::And(sv, amask);
    if (K::AllZero(sa)) return false;
    const V da = K::And(dv, amask);
    const V onto_empty = K::Eq32(da, K::Zero());
    if (K::AllZero(K::Xor(sa, amask))) {
      V over;
      if (full) {
        // (s * 255) >> 8 is s - 1 for s >= 1.
        over = K::Or(K::SubSatU8(sv, K::Set32(0x00010101u)), amask);
        *out = Select<K>(onto_empty, sv, over);
      } else {
        over = K::Or(K::AndNot(amask, MixConst<K>(sv, dv, opaque_w, opaque_n)), K::MaxU8(da, opaque_ca));
        *out = Select<K>(onto_empty, K::Or(K::AndNot(amask, sv), opaque_ca), over);
      }
      return true;
    }
    V c = K::Shr32(sv, 24);
    if (!full) c = K::Shr32(K::Mul16(c, av), 8);
    const V ca = K::Shl32(c, 24);
    const V blend = K::Or(K::AndNot(amask, Mix<K>(sv, dv, c)), K::MaxU8(da, ca));
    const V copy = K::Or(K::AndNot(amask, sv), ca);
    *out = Select<K>(K::Eq32(sa, K::Zero()), dv, Select<K>(onto_empty, copy, blend));
    return true;
  };
  int32_t i = 0;
  for (; i + K::kPixels <= n; i += K::kPixels) {
    V out;
    if (step(K::Load(s + i * 4), K::Load(d + i * 4), &out)) K::Store(d + i * 4, out);
  }
  RowTail<K>(d + i * 4, s + i * 4, n - i, step,
             [a](uint8_t* dp, const uint8_t* sp, int32_t k) { RowAlphaScalar(dp, sp, k, a); });
}

}  // namespace
