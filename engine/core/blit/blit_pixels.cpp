/*
 * Applies three pixel rules (keyed copy, keyed blend, alpha blend) to rows of 32-bit pixels,
 * picking scalar, SSE2 or AVX2 loops at run time. The multi-row functions branch on one
 * process-wide level, set on first use from what the processor supports; the single-row functions
 * call them with one row. Sse2 gives the shared row templates their vector operations, so it has
 * to be defined before the kernels header is included.
 */
#include "engine/core/blit/blit_pixels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define QP_BLIT_X86 1
#endif

void RowKeyedCopyScalar(uint8_t* d, const uint8_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t sp = LoadPixel(s + i * 4);
    // A covered pixel is copied whole, its own alpha included, even when that is partial.
    if (PixelAlpha(sp) != 0) StorePixel(d + i * 4, sp);
  }
}

void RowKeyedBlendScalar(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t sp = LoadPixel(s + i * 4);
    // Source alpha only decides whether the pixel counts; `a` alone sets the weight. The weights
    // sum to 255 but the shift divides by 256, so white over white gives 255 * 255 >> 8 = 254.
    if (PixelAlpha(sp) != 0) StorePixel(d + i * 4, KeyedBlend(LoadPixel(d + i * 4), sp, a));
  }
}

void RowAlphaScalar(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t sp = LoadPixel(s + i * 4);
    uint32_t sa = PixelAlpha(sp);
    // Needed because AlphaOver at coverage 0 still changes a non-empty destination: a channel of
    // 200 would become 200 * 255 >> 8 = 199.
    if (sa == 0) continue;
    // 256 bypasses the scaling so that opaque stays 255; with `a` = 255 it would drop to 255 * 255
    // >> 8 = 254.
    uint32_t c = a >= 256 ? sa : (sa * a) >> 8;
    StorePixel(d + i * 4, AlphaOver(LoadPixel(d + i * 4), sp, c));
  }
}

#ifdef QP_BLIT_X86
namespace {

struct Sse2 {
  using V = __m128i;
  static constexpr int kPixels = 4;
  // No masked loads worth having: tails take the scalar rule.
  static constexpr bool kMasked = false;
  // These three only match the AVX2 interface: they load zeros and store nothing, so a tail sent
  // through them would be lost.
  static V TailMask(int) { return Zero(); }
  static V LoadMasked(const uint8_t*, V) { return Zero(); }
  static void StoreMasked(uint8_t*, V, V) {}
  static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Set32(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
  static V Set16(uint16_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  // Complements the first operand, not the second: ~a & b.
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  static V SubSatU8(V a, V b) { return _mm_subs_epu8(a, b); }
  static V Eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
  static V Eq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
  static V Shr16(V a, int n) { return _mm_srli_epi16(a, n); }
  static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  // No byte shuffle in SSE2: the top byte is shifted down and doubled.
  static V Weights2(V a) {
    // A pixel 0x80112233 becomes 0x00800080, one weight for each 16-bit half.
    const V c = _mm_srli_epi32(a, 24);
    return _mm_or_si128(c, _mm_slli_epi32(c, 16));
  }
  static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
  static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V Blend(V a, V b, V mask) { return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a)); }
  // The arithmetic shift spreads the top bit over the lane, as Blend needs whole-byte masks.
  static V BlendBySign(V a, V b, V mask) { return Blend(a, b, _mm_srai_epi32(mask, 31)); }
  // `e` is not masked, so anything in its odd bytes would leak into green and alpha.
  static V JoinGreen(V e, V o) { return _mm_or_si128(e, _mm_and_si128(o, Set32(0x0000FF00u))); }
  static V MaxU8(V a, V b) { return _mm_max_epu8(a, b); }
  static bool AllZero(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, Zero())) == 0xFFFF; }
  // Every bit of mask set in a.
  static bool AllOf(V a, V mask) { return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(a, mask), mask)) == 0xFFFF; }
};

}  // namespace

#include "engine/core/blit/blit_row_kernels.h"

namespace {

// SSE2 is part of every x86-64 processor, so only AVX2 is asked for.
int BestLevel() { return __builtin_cpu_supports("avx2") ? 2 : 1; }

}  // namespace
#else
namespace {
int BestLevel() { return 0; }
}  // namespace
#endif

namespace {
int& Level() {
  static int level = BestLevel();
  return level;
}
}  // namespace

int BlitVectorLevel() { return Level(); }

void SetBlitVectorLevel(int level) {
  int best = BestLevel();
  // Clamped so an unsupported loop cannot be chosen: asking for 2 where the best is 1 gives 1.
  Level() = level < 0 ? 0 : level > best ? best : level;
}

void RowsKeyedCopy(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows) {
#ifdef QP_BLIT_X86
  if (Level() >= 2) return RowsKeyedCopyAvx2(d, ds, s, ss, n, rows);
  if (Level() == 1) return KeyedCopyRows<Sse2>(d, ds, s, ss, n, rows);
#endif
  for (int32_t r = 0; r < rows; ++r) RowKeyedCopyScalar(d + size_t(r) * ds, s + size_t(r) * ss, n);
}

void RowsKeyedBlend(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a,
                    bool runs) {
#ifdef QP_BLIT_X86
  if (Level() >= 2) return RowsKeyedBlendAvx2(d, ds, s, ss, n, rows, a, runs);
  if (Level() == 1) return KeyedBlendRows<Sse2>(d, ds, s, ss, n, rows, a, runs);
#endif
  (void)runs;
  for (int32_t r = 0; r < rows; ++r) RowKeyedBlendScalar(d + size_t(r) * ds, s + size_t(r) * ss, n, a);
}

void RowsAlpha(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a, bool runs,
               bool filled) {
#ifdef QP_BLIT_X86
  if (Level() >= 2) return RowsAlphaAvx2(d, ds, s, ss, n, rows, a, runs, filled);
  if (Level() == 1) return AlphaRows<Sse2>(d, ds, s, ss, n, rows, a, runs, filled);
#endif
  (void)runs;
  (void)filled;
  for (int32_t r = 0; r < rows; ++r) RowAlphaScalar(d + size_t(r) * ds, s + size_t(r) * ss, n, a);
}

// Strides of 0 do no harm, since only row 0 is visited.
void RowKeyedCopy(uint8_t* d, const uint8_t* s, int32_t n) { RowsKeyedCopy(d, 0, s, 0, n, 1); }
void RowKeyedBlend(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a, bool runs) {
  RowsKeyedBlend(d, 0, s, 0, n, 1, a, runs);
}
void RowAlpha(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a, bool runs) {
  RowsAlpha(d, 0, s, 0, n, 1, a, runs);
}
