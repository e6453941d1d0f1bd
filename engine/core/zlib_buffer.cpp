/*
 * Compresses or decompresses a whole buffer and returns a vector cut to the size zlib reports, or
 * nullopt on failure. The two functions are independent and keep no changing state.
 */
#include "engine/core/zlib_buffer.h"

#include <zlib.h>

std::optional<std::vector<uint8_t>> CompressBuffer(const void* source, size_t n) {
  static const Bytef kNothing = 0;
  const Bytef* src = n ? static_cast<const Bytef*>(source) : &kNothing;
  if (!src) return std::nullopt;
  // compressBound is always enough; the retry only guards a zlib that disagrees.
  uLong capacity = compressBound(static_cast<uLong>(n));
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<uint8_t> out(capacity);
    // Goes in as the room available and comes back as the bytes written, so each attempt sets it
    // afresh.
    uLongf produced = capacity;
    int rc = compress(out.data(), &produced, src, static_cast<uLong>(n));
    if (rc == Z_OK) {
      out.resize(produced);
      return out;
    }
    // More room helps only against Z_BUF_ERROR; other codes would come back the same.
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
  std::vector<uint8_t> out(length ? length : 1, 0);
  uLongf produced = static_cast<uLongf>(length);
  int rc = uncompress(out.data(), &produced, n ? static_cast<const Bytef*>(source) : &kNothing,
                      static_cast<uLong>(n));
  if (status) *status = rc;
  if (rc != Z_OK) return std::nullopt;
  // A length of 100 with 40 bytes inflated returns 40; for a length of 0 this drops the spare
  // byte.
  out.resize(produced);
  return out;
}
