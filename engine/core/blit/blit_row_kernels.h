#pragma once
// Vector row loops of the unrotated 32-bit routines, written once over a lane
// type K (SSE2: 4 pixels, AVX2: 8 pixels). Unpacking works within 128-bit
// halves and packing puts the halves back in order, so one body serves both.
// Include only from the file that defines K: everything here has internal
// linkage, so code built for one instruction set never stands in for another.
#include <algorithm>
#include <cstdint>

// The tails and the reference, defined with the scalar rules.
void RowKeyedCopyScalar(uint8_t* d, const uint8_t* s, int32_t n);
void RowKeyedBlendScalar(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a);
void RowAlphaScalar(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a);

// Built in their own file with AVX2 enabled; run only when the processor
// has it. `rows` rows of n pixels, each `ds` and `ss` bytes after the last.
void RowsKeyedCopyAvx2(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows);
void RowsKeyedBlendAvx2(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a,
                        bool runs);
void RowsAlphaAvx2(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a,
                   bool runs, bool filled);

namespace {

// Per pixel: mask ? a : b (mask lanes all ones or all zeros).
template <class K>
inline typename K::V Select(typename K::V mask, typename K::V a, typename K::V b) {
  return K::Blend(b, a, mask);
}

// Each of B, G, R: (x * w + y * (255 - w)) >> 8, w in the 16-bit lanes of
// w16 (the same weight for a pixel's even and odd bytes); A is y's. The sum
// is 256 y + t with t = (x - y) * w - y, so the result is y + floor(t / 256),
// and modulo 256 that is y plus the high byte of t: t is worked out modulo
// 2^16 on the even (B, R) and odd (G, A) bytes, one multiply per half, and
// the high bytes of B, G, R are added to y bytewise. xo and yo are the odd
// bytes, x and y shifted down by 8 in each 16-bit lane, which callers also
// test alphas by.
template <class K>
inline typename K::V MixHalves(typename K::V x, typename K::V y, typename K::V w16, typename K::V xo,
                               typename K::V yo) {
  using V = typename K::V;
  const V even = K::Set32(0x00FF00FFu);
  const V xe = K::And(x, even), ye = K::And(y, even);
  const V te = K::Sub16(K::Mul16(K::Sub16(xe, ye), w16), ye);
  const V to = K::Sub16(K::Mul16(K::Sub16(xo, yo), w16), yo);
  return K::Add8(y, K::JoinGreen(K::Shr16(te, 8), to));
}

template <class K>
inline typename K::V MixBytes(typename K::V x, typename K::V y, typename K::V w16) {
  return MixHalves<K>(x, y, w16, K::Shr16(x, 8), K::Shr16(y, 8));
}

// Per pixel: the sign of mask's lane ? a : b. The top 16 bits of the odd
// halves xo and yo above are a pixel's alpha, so Eq16 on them gives that
// sign exactly where the alpha is 0.
template <class K>
inline typename K::V SelectBySign(typename K::V mask, typename K::V a, typename K::V b) {
  return K::BlendBySign(b, a, mask);
}

// Mix with one weight for every pixel: w16 holds w in every 16-bit lane.
template <class K>
inline typename K::V MixConst(typename K::V x, typename K::V y, typename K::V w16) {
  return MixBytes<K>(x, y, w16);
}

// The last n < kPixels pixels of a row: where the lane type has masked loads
// and stores, one more vector step on them, else the scalar rule. Lanes
// past the row load as 0, an empty source pixel, and are never stored.
template <class K, class Step, class Scalar>
inline void RowTail(uint8_t* d, const uint8_t* s, int32_t n, const Step& step, const Scalar& scalar) {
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

// How far ahead of the loop rows are fetched: with three streams (source,
// destination read and written back) the loop otherwise waits on memory at
// many of its lines. A fetch past the end of a buffer is harmless; its
// address is worked out as a number, not as a pointer past the buffer.
constexpr uintptr_t kFetchAhead = 4096;
inline void FetchAhead(const uint8_t* p) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + kFetchAhead));
}

// Rows a block fetches ahead of the one it draws. A short row of a frame
// much wider than it starts in a page of its own, where the processor's own
// fetching does not follow it, so each row would wait on memory at its first
// line; fetched this far ahead it finds them there.
constexpr int32_t kRowsAhead = 6;
// The lines a short row's fetch covers; a longer row is fetched along itself.
constexpr uintptr_t kRowFetchBytes = 512;

// One row of n pixels through step(source, destination, &out), which says
// whether to store out. Each pixel's result depends on its own source and
// destination alone, so a row longer than a vector ends on the vector of
// its last kPixels pixels, read before the loop writes any of them: the
// pixels it shares with the loop's last vector come out the same twice, and
// no masked or scalar tail is needed (masked stores are slow on some cores).
template <class K, class Step, class Scalar>
inline void RowLoop(uint8_t* d, const uint8_t* s, int32_t n, const Step& step, const Scalar& scalar) {
  using V = typename K::V;
  constexpr int32_t kP = K::kPixels;
  if (n < kP) return RowTail<K>(d, s, n, step, scalar);
  const int32_t last = n - kP;
  const V ls = K::Load(s + size_t(last) * 4), ld = K::Load(d + size_t(last) * 4);
  int32_t i = 0;
  // A short row's lines were fetched with the rows ahead of it (EachRow):
  // fetching kFetchAhead along it would only bring in lines of other pieces.
  const bool along = uintptr_t(n) * 4 > kRowFetchBytes;
  // One vector a turn: a pair a turn ran slower, its stores waiting on both
  // tests. One fetch every two vectors of each stream (a line at AVX2).
  for (; i < last; i += kP) {
    if (along && i % (2 * kP) == 0) {
      FetchAhead(s + size_t(i) * 4);
      FetchAhead(d + size_t(i) * 4);
    }
    V out;
    if (step(K::Load(s + size_t(i) * 4), K::Load(d + size_t(i) * 4), &out)) K::Store(d + size_t(i) * 4, out);
  }
  V out;
  if (step(ls, ld, &out)) K::Store(d + size_t(last) * 4, out);
}

template <class K>
void KeyedCopyRow(uint8_t* d, const uint8_t* s, int32_t n) {
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  // No branch on the coverage: keyed pictures mix both kinds in short runs,
  // and a test a vector would guess wrong at every other one of them.
  auto step = [&](V sv, V dv, V* out) {
    *out = Select<K>(K::Eq32(K::And(sv, amask), K::Zero()), dv, sv);
    return true;
  };
  RowLoop<K>(d, s, n, step, RowKeyedCopyScalar);
}

// With kRuns (see AlphaRow) wholly clear vectors are skipped: neither mixed
// nor written.
template <class K, bool kRuns>
void KeyedBlendRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a) {
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  const V w16 = K::Set16(uint16_t(a));
  auto step = [&](V sv, V dv, V* out) {
    if constexpr (kRuns) {
      if (K::AllZero(K::And(sv, amask))) return false;
    }
    const V xo = K::Shr16(sv, 8);
    const V empty = K::Eq16(xo, K::Zero());
    *out = SelectBySign<K>(empty, dv, K::Or(MixHalves<K>(sv, dv, w16, xo, K::Shr16(dv, 8)), amask));
    return true;
  };
  RowLoop<K>(d, s, n, step,
             [a](uint8_t* dp, const uint8_t* sp, int32_t k) { RowKeyedBlendScalar(dp, sp, k, a); });
}

// Each pixel's weight c is the source alpha at full opacity (kFull, a =
// 256), else source alpha * a >> 8. With kRuns (pictures mostly made of
// wholly clear and wholly opaque stretches) each vector is first tested for
// those two, opaque first as the commoner, which skip the per-pixel weights;
// without, every vector takes the general body, which is cheaper than the
// tests where coverage changes all the time. Both are fixed for a whole
// picture, so they are chosen once. With kFilled (full opacity only) the
// caller knows no destination pixel is empty: the rule's case for one is
// never tested, and a wholly opaque vector needs no destination at all.
template <class K, bool kFull, bool kRuns, bool kFilled = false>
void AlphaRow(uint8_t* d, const uint8_t* s, int32_t n, uint32_t a) {
  static_assert(kFull || !kFilled);
  using V = typename K::V;
  const V amask = K::Set32(0xFF000000u);
  // (sa << 8) * (a << 8) >> 16 in the top half of each lane is sa * a; its
  // top byte is c.
  const V amul = K::Set32(kFull ? 0u : a << 24);
  const uint32_t opaque_c = kFull ? 255 : (255 * a) >> 8;
  const V opaque_w = K::Set16(uint16_t(opaque_c));
  const V opaque_ca = K::Set32(opaque_c << 24);
  auto step = [&](V sv, V dv, V* out) {
    const V sa = K::And(sv, amask);
    if constexpr (kRuns) {
      if (K::AllOf(sa, amask)) {
        if constexpr (kFull && kFilled) {
          *out = K::Or(K::SubSatU8(sv, K::Set32(0x00010101u)), amask);
          return true;
        }
        const V onto_empty = K::Eq32(K::And(dv, amask), K::Zero());
        if constexpr (kFull) {
          // (s * 255) >> 8 is s - 1 for s >= 1.
          *out = Select<K>(onto_empty, sv, K::Or(K::SubSatU8(sv, K::Set32(0x00010101u)), amask));
        } else {
          // The mix keeps the destination's alpha: the larger one wins.
          const V over = K::MaxU8(MixConst<K>(sv, dv, opaque_w), opaque_ca);
          *out = Select<K>(onto_empty, Select<K>(amask, opaque_ca, sv), over);
        }
        return true;
      }
      if (K::AllZero(sa)) return false;
    }
    const V xo = K::Shr16(sv, 8), yo = K::Shr16(dv, 8);
    V ca, copy;
    if constexpr (kFull) {
      // The weight is the source's own alpha, and onto an empty pixel the
      // source goes as it is.
      ca = sa;
      copy = sv;
    } else {
      ca = K::And(K::MulHiU16(sa, amul), amask);
      copy = Select<K>(amask, ca, sv);
    }
    // At full opacity the weights come straight from the source (Weights2
    // looks at the top byte alone), one step sooner.
    const V blend = K::MaxU8(MixHalves<K>(sv, dv, K::Weights2(kFull ? sv : ca), xo, yo), ca);
    const V clear = K::Eq16(xo, K::Zero());
    if constexpr (kFilled) {
      *out = SelectBySign<K>(clear, dv, blend);
    } else {
      const V empty = K::Eq16(yo, K::Zero());
      *out = SelectBySign<K>(clear, dv, SelectBySign<K>(empty, copy, blend));
    }
    return true;
  };
  RowLoop<K>(d, s, n, step, [a](uint8_t* dp, const uint8_t* sp, int32_t k) { RowAlphaScalar(dp, sp, k, a); });
}

// The lines of the rows kRowsAhead below row r of the block, as numbers (see
// FetchAhead): none past the block's last row.
inline void FetchRowAhead(const uint8_t* p, size_t stride, int32_t r, int32_t rows, int32_t n) {
  if (r + kRowsAhead >= rows) return;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) + uintptr_t(r + kRowsAhead) * stride;
  const uintptr_t bytes = std::min<uintptr_t>(uintptr_t(n) * 4, kRowFetchBytes);
  for (uintptr_t line = at & ~uintptr_t(63); line < at + bytes; line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// The first kRowsAhead rows of a block, fetched before its first row is drawn.
inline void FetchFirstRows(const uint8_t* p, size_t stride, int32_t rows, int32_t n) {
  for (int32_t r = 0; r < std::min(rows, kRowsAhead); ++r) FetchRowAhead(p, stride, r - kRowsAhead, rows, n);
}

// Runs `row(r)` for every row of a block, the destination's rows fetched
// ahead. A picture's rows lie close together, where the processor follows
// them by itself.
template <class Row>
inline void EachRow(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, const Row& row) {
  if (rows > 1) FetchFirstRows(d, ds, rows, n);
  for (int32_t r = 0; r < rows; ++r) {
    FetchRowAhead(d, ds, r, rows, n);
    row(d + size_t(r) * ds, s + size_t(r) * ss);
  }
}

// Many rows in one call: narrow pieces (what is left of a card under the
// cards above it) would otherwise pay a call and a dispatch per short row.
template <class K>
void KeyedCopyRows(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows) {
  EachRow(d, ds, s, ss, n, rows, [n](uint8_t* dr, const uint8_t* sr) { KeyedCopyRow<K>(dr, sr, n); });
}
template <class K, bool kRuns>
void KeyedBlendRowsOf(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a) {
  EachRow(d, ds, s, ss, n, rows, [n, a](uint8_t* dr, const uint8_t* sr) { KeyedBlendRow<K, kRuns>(dr, sr, n, a); });
}
template <class K>
void KeyedBlendRows(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a,
                    bool runs) {
  if (runs) return KeyedBlendRowsOf<K, true>(d, ds, s, ss, n, rows, a);
  KeyedBlendRowsOf<K, false>(d, ds, s, ss, n, rows, a);
}
template <class K, bool kFull, bool kRuns, bool kFilled = false>
void AlphaRowsOf(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a) {
  EachRow(d, ds, s, ss, n, rows,
          [n, a](uint8_t* dr, const uint8_t* sr) { AlphaRow<K, kFull, kRuns, kFilled>(dr, sr, n, a); });
}
template <class K>
void AlphaRows(uint8_t* d, size_t ds, const uint8_t* s, size_t ss, int32_t n, int32_t rows, uint32_t a, bool runs,
               bool filled) {
  const bool full = a >= 256;
  if (full && runs && filled) return AlphaRowsOf<K, true, true, true>(d, ds, s, ss, n, rows, a);
  if (full && runs) return AlphaRowsOf<K, true, true>(d, ds, s, ss, n, rows, a);
  if (full && filled) return AlphaRowsOf<K, true, false, true>(d, ds, s, ss, n, rows, a);
  if (full) return AlphaRowsOf<K, true, false>(d, ds, s, ss, n, rows, a);
  if (runs) return AlphaRowsOf<K, false, true>(d, ds, s, ss, n, rows, a);
  AlphaRowsOf<K, false, false>(d, ds, s, ss, n, rows, a);
}

}  // namespace
