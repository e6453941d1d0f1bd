#pragma once
// The two transforms under the codec's stages: AES-ECB over a zero-padded
// buffer and zlib with sync flushes. The frame also uses the AES transform on
// its own for the records it exchanges with the hall.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t QRX_ENCODE = 0x1;
constexpr uint32_t QRX_DECODE = 0x2;
constexpr uint32_t QRX_CIPHER_AES = 0x100;
constexpr uint32_t QRX_COMPRESS_ZLIB = 0x400;

// The most a message may grow to once inflated or reassembled.
constexpr size_t kQrxMaxMessageBytes = 8u << 20;

class CQrxAesTransform {
 public:
  // Needs QRX_CIPHER_AES; bit 1 encrypts, bit 2 decrypts. The output length is
  // length - length % 16 + 16 both ways; with a null output only the length is
  // computed. Decryption takes whole blocks only.
  static int Transform(const uint8_t* key, int key_bits, const uint8_t* input, size_t length,
                       uint8_t* output, size_t* out_length, uint32_t flags);
};

class CQrxZipTransform {
 public:
  // Needs QRX_COMPRESS_ZLIB; bit 1 compresses, bit 2 decompresses.
  static int Transform(const uint8_t* input, size_t length, std::vector<uint8_t>* out,
                       uint32_t flags);
};

// A sequential reader over a memory block; it refuses writes.
class QrxMemoryReadStream {
 public:
  QrxMemoryReadStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(uint8_t* dst, size_t n);
  [[nodiscard]] bool Write(const uint8_t*, size_t) { return false; }
  bool AtEnd() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A sequential writer that appends to a growable byte array up to a limit; it
// refuses reads.
class QrxArrayWriteStream {
 public:
  explicit QrxArrayWriteStream(size_t limit = SIZE_MAX) : limit_(limit) {}
  size_t Read(uint8_t*, size_t) { return 0; }
  [[nodiscard]] bool Write(const uint8_t* src, size_t n);
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t limit_;
};

// Deflate (default level, zlib header) with a sync flush per 32 KiB piece,
// never finished. 1 when the output is not empty.
[[nodiscard]] int ZlibCompress(const uint8_t* input, size_t length, std::vector<uint8_t>* out);
// Inflate with sync flushes until the input ends or zlib stops; the output is
// capped at kQrxMaxMessageBytes. 1 when the output is not empty.
[[nodiscard]] int ZlibDecompress(const uint8_t* input, size_t length, std::vector<uint8_t>* out);
