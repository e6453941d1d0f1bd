/*
 * Runs AES-128 over the whole 16-byte blocks of a record; Encode and Decode share one template
 * that differs only in direction.
 */
#include "frame/core/hall/hall_records.h"

#include <cstring>

#include "net/qrx_aes.h"
#include "platform/files/secure_wipe.h"

namespace {

template <bool kEncode>
void Transform(const std::array<uint8_t, 16>& key, size_t length, const void* in, void* out) {
  const auto* src = static_cast<const uint8_t*>(in);
  auto* dst = static_cast<uint8_t*>(out);
  if (!length || !src || !dst) return;
  CQrxAes aes;
  aes.SetKey(key.data(), 128);
  size_t blocks = length / CQrxAes::kBlock;
  if (kEncode)
    aes.EncryptBlocks(src, dst, blocks);
  else
    aes.DecryptBlocks(src, dst, blocks);
  size_t done = blocks * CQrxAes::kBlock;
  // The tail is copied as it is: of 188 bytes, 11 blocks cover 176 and the last 12 pass through.
  // When working in place they are already there.
  if (src != dst && done < length) std::memmove(dst + done, src + done, length - done);
}

}  // namespace

CHallCodec::CHallCodec(const std::array<uint8_t, kKeyBlockSize>& key_block) {
  std::memcpy(key_.data(), key_block.data(), key_.size());
}

// The key copy is overwritten before its memory is released.
CHallCodec::~CHallCodec() { plat::SecureWipe(key_.data(), key_.size()); }

void CHallCodec::Encode(size_t length, const void* in, void* out) const { Transform<true>(key_, length, in, out); }
void CHallCodec::Decode(size_t length, const void* in, void* out) const { Transform<false>(key_, length, in, out); }
