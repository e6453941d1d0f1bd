/*
 * Wraps zlib so that callers get vectors they own. Compressing and full decompressing are all or
 * nothing: the vector is cut to the size zlib reports, or nullopt comes back. The prefix reader
 * drives inflate itself and keeps whatever came out before the data stopped. The functions share
 * no changing state.
 */
#include "engine/core/resources/zlib_buffer.h"

#include <zlib.h>

#include <cstdint>

std::optional<std::vector<uint8_t>> CompressBuffer(const void* source, size_t n) {
  static const Bytef kNothing = 0;
  // An empty input may come with a null pointer; zlib then gets the address of a static byte and
  // length 0, and writes a valid empty stream.
  const Bytef* src = n ? static_cast<const Bytef*>(source) : &kNothing;
  if (!src) return std::nullopt;
  // compressBound is always enough; the retry only guards a zlib that disagrees.
  uLong capacity = compressBound(static_cast<uLong>(n));
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<uint8_t> out(capacity);
    uLongf produced = capacity;
    int rc = compress(out.data(), &produced, src, static_cast<uLong>(n));
    if (rc == Z_OK) {
      out.resize(produced);
      return out;
    }
    if (rc != Z_BUF_ERROR) return std::nullopt;
    capacity *= 2;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> UncompressBuffer(size_t length, const void* source, size_t n, int* status) {
  if (status) *status = Z_OK;
  if (!source && n) {
    if (status) *status = Z_STREAM_ERROR;
    return std::nullopt;
  }
  static const Bytef kNothing = 0;
  // The spare byte keeps out.data() non-null for a length of 0, while produced still carries the
  // true limit.
  std::vector<uint8_t> out(length ? length : 1, 0);
  uLongf produced = static_cast<uLongf>(length);
  int rc = uncompress(out.data(), &produced, n ? static_cast<const Bytef*>(source) : &kNothing,
                      static_cast<uLong>(n));
  if (status) *status = rc;
  if (rc != Z_OK) return std::nullopt;
  out.resize(produced);
  return out;
}

std::vector<uint8_t> InflatePrefix(size_t length, const void* source, size_t n, bool* complete) {
  if (complete) *complete = false;
  if (!source || n == 0) return {};
  // Deflate expands at most about 1032 times, so a stated length beyond that is never reached.
  if (n < (SIZE_MAX - 64) / 1032 && length > n * 1032 + 64) length = n * 1032 + 64;
  std::vector<uint8_t> out(length);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(source));
  z.next_out = out.data();
  int rc = Z_OK;
  size_t in_left = n, out_left = length;
  // zlib counts in uInt; feed and drain in pieces that fit.
  constexpr size_t kPiece = 1u << 30;
  while (rc == Z_OK) {
    if (z.avail_in == 0 && in_left) {
      z.avail_in = static_cast<uInt>(in_left < kPiece ? in_left : kPiece);
      in_left -= z.avail_in;
    }
    if (z.avail_out == 0 && out_left) {
      z.avail_out = static_cast<uInt>(out_left < kPiece ? out_left : kPiece);
      out_left -= z.avail_out;
    }
    if (z.avail_out == 0) break;
    uInt before_in = z.avail_in, before_out = z.avail_out;
    rc = inflate(&z, Z_NO_FLUSH);
    // Leaving when a call neither reads nor writes keeps a truncated stream from spinning here.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == before_in && z.avail_out == before_out)) break;
  }
  // Bytes written before an error are counted too; only Z_STREAM_END sets *complete.
  size_t produced = z.total_out;
  if (complete) *complete = rc == Z_STREAM_END;
  inflateEnd(&z);
  out.resize(produced);
  return out;
}
