/*
 * Turns message bytes into their encrypted or compressed form and back, keeping no state of its
 * own between calls. The flag word carries both the algorithm and the direction, and both
 * transforms test the encode bit first, so it wins when both bits are set. The zlib pair pulls its
 * input through a QrxMemoryReadStream in pieces and collects the result in a QrxArrayWriteStream,
 * whose limit bounds an inflated message. The caller's vector is replaced only on success.
 */
#include "net/qrx_transforms.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "net/qrx_aes.h"
#include "net/qrx_log.h"

int CQrxAesTransform::Transform(const uint8_t* key, int key_bits, const uint8_t* input,
                                size_t length, uint8_t* output, size_t* out_length,
                                uint32_t flags) {
  if (!(flags & QRX_CIPHER_AES) || !out_length) return 0;
  if (length && !input) return 0;
  bool encrypt = flags & QRX_ENCODE;
  if (!encrypt && !(flags & QRX_DECODE)) return 0;
  if (!encrypt && length % CQrxAes::kBlock != 0) return 0;
  // Encrypting 20 bytes gives 20 - 4 + 16 = 32; 16 bytes also give 32, the second block being all
  // padding. The length is stored before the key is looked up, so a caller can ask with a null
  // output, allocate that much and call again.
  size_t out_len = length - length % CQrxAes::kBlock + CQrxAes::kBlock;
  *out_length = out_len;
  if (!output) return 1;
  const CQrxAes* schedule = CQrxAes::ForKey(key, key_bits);
  if (!schedule) return 0;
  const CQrxAes& aes = *schedule;
  if (encrypt) {
    // Whole blocks straight from the input; the last one zero-padded.
    size_t whole = length / CQrxAes::kBlock;
    aes.EncryptBlocks(input, output, whole);
    uint8_t last[CQrxAes::kBlock] = {};
    if (length % CQrxAes::kBlock)
      std::memcpy(last, input + whole * CQrxAes::kBlock, length % CQrxAes::kBlock);
    aes.EncryptBlock(last, output + whole * CQrxAes::kBlock);
  } else {
    aes.DecryptBlocks(input, output, length / CQrxAes::kBlock);
    // The reported length exceeds the decrypted blocks by 16 (32 bytes in, 48 out), and the zeros
    // keep that tail defined.
    std::memset(output + length, 0, out_len - length);
  }
  return 1;
}

int CQrxZipTransform::Transform(const uint8_t* input, size_t length, std::vector<uint8_t>* out,
                                uint32_t flags) {
  if (!(flags & QRX_COMPRESS_ZLIB) || !out) return 0;
  if (flags & QRX_ENCODE) return ZlibCompress(input, length, out);
  if (flags & QRX_DECODE) return ZlibDecompress(input, length, out);
  return 0;
}

size_t QrxMemoryReadStream::Read(uint8_t* dst, size_t n) {
  size_t k = std::min(n, size_ - pos_);
  if (k) std::memcpy(dst, data_ + pos_, k);
  pos_ += k;
  return k;
}

bool QrxArrayWriteStream::Write(const uint8_t* src, size_t n) {
  // The held size never passes the limit, so this subtraction cannot wrap, while adding n to the
  // size could. A piece that does not fit is left out whole.
  if (n > limit_ - bytes_.size()) return false;
  bytes_.insert(bytes_.end(), src, src + n);
  return true;
}

namespace {
constexpr size_t kDeflateIn = 32768, kDeflateOut = 4096;
constexpr size_t kInflateIn = 4096, kInflateOut = 32768;
}  // namespace

int ZlibCompress(const uint8_t* input, size_t length, std::vector<uint8_t>* out) {
  if (!out || (length && !input)) return 0;
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
  QrxMemoryReadStream in(input, length);
  QrxArrayWriteStream sink;
  uint8_t piece[kDeflateIn], chunk[kDeflateOut];
  bool ok = true;
  while (ok && !in.AtEnd()) {
    size_t got = in.Read(piece, sizeof(piece));
    z.next_in = piece;
    z.avail_in = static_cast<uInt>(got);
    do {
      z.next_out = chunk;
      z.avail_out = sizeof(chunk);
      int rc = deflate(&z, Z_SYNC_FLUSH);
      // Z_BUF_ERROR is no failure here: it comes when the round before filled the chunk exactly
      // and nothing was left to flush.
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        ok = false;
        break;
      }
      if (!sink.Write(chunk, sizeof(chunk) - z.avail_out)) ok = false;
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  if (!ok || sink.Bytes().empty()) return 0;
  *out = std::move(sink.Bytes());
  return 1;
}

int ZlibDecompress(const uint8_t* input, size_t length, std::vector<uint8_t>* out) {
  if (!out || (length && !input)) return 0;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  QrxMemoryReadStream in(input, length);
  QrxArrayWriteStream sink(kQrxMaxMessageBytes);
  uint8_t piece[kInflateIn];
  std::vector<uint8_t> chunk(kInflateOut);
  bool ok = true, stop = false;
  while (!stop && !in.AtEnd()) {
    size_t got = in.Read(piece, sizeof(piece));
    z.next_in = piece;
    z.avail_in = static_cast<uInt>(got);
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      int rc = inflate(&z, Z_SYNC_FLUSH);
      if (!sink.Write(chunk.data(), chunk.size() - z.avail_out)) {
        QrxLog("inflate output above %zu bytes, message dropped", kQrxMaxMessageBytes);
        ok = false;
        stop = true;
        break;
      }
      // Z_BUF_ERROR only says this piece is used up; go on with the next.
      if (rc == Z_BUF_ERROR) break;
      // Z_STREAM_END lands here too and ends the reading; the bytes written so far are kept.
      if (rc != Z_OK) {
        stop = true;
        break;
      }
    } while (z.avail_out == 0);
  }
  inflateEnd(&z);
  if (!ok || sink.Bytes().empty()) return 0;
  *out = std::move(sink.Bytes());
  return 1;
}
