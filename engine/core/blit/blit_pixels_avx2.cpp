// AVX2 row loops; this file is built with -mavx2 and its functions are called
// only after the processor has been asked.
#if defined(__AVX2__)
#include <immintrin.h>

#include <cstdint>

namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr int kPixels = 8;
  static constexpr bool kMasked = true;
  // Lanes below n set.
  static V TailMask(int n) { return _mm256_cmpgt_epi32(Set32(uint32_t(n)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
  static V LoadMasked(const uint8_t* p, V mask) {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
  }
  static void StoreMasked(uint8_t* p, V mask, V v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v); }
  static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V Set32(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
  static V Set16(uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V SubSatU8(V a, V b) { return _mm256_subs_epu8(a, b); }
  static V Eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
  static V Eq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
  static V Shr16(V a, int n) { return _mm256_srli_epi16(a, n); }
  static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  // The top byte of each pixel in both 16-bit halves of its lane.
  static V Weights2(V a) {
    return _mm256_shuffle_epi8(a, _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1,
                                                   3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1));
  }
  static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
  static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  // Per byte: mask ? b : a.
  static V Blend(V a, V b, V mask) { return _mm256_blendv_epi8(a, b, mask); }
  // Per pixel by the sign of mask's lane: the float blend, which more cores
  // run at once than the byte blend.
  static V BlendBySign(V a, V b, V mask) {
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _mm256_castsi256_ps(mask)));
  }
  // Bytes 0 and 2 of each pixel from e, byte 1 from o, byte 3 zero (e has
  // zeros in its odd bytes).
  static V JoinGreen(V e, V o) { return _mm256_blendv_epi8(e, o, Set32(0x0000FF00u)); }
  static V MaxU8(V a, V b) { return _mm256_max_epu8(a, b); }
  static bool AllZero(V a) { return _mm256_testz_si256(a, a) != 0; }
  // Every bit of mask set in a.
  static bool AllOf(V a, V mask) { return _mm256_testc_si256(a, mask) != 0; }
};

}  // namespace

#include "engine/core/blit/blit_row_kernels.h"

void RowsKeyedCopyAvx2(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows) {
  KeyedCopyRows<Avx2>(d, ds, s, ss, n, rows);
}
void RowsKeyedBlendAvx2(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a,
                        bool runs) {
  KeyedBlendRows<Avx2>(d, ds, s, ss, n, rows, a, runs);
}
void RowsAlphaAvx2(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a,
                   bool runs, bool filled) {
  AlphaRows<Avx2>(d, ds, s, ss, n, rows, a, runs, filled);
}
#endif
