#pragma once
// Turns a laid-out message into the bytes that are framed into packets, and
// back: a compression stage, then a cipher stage, each behind a stage header
// naming what it did, so a receiver undoes exactly what the sender applied.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/qrx_buffer.h"
#include "net/qrx_transforms.h"

struct QrxStageHeader {
  uint32_t flags;         // 0: stored unchanged
  uint32_t input_length;  // the stage's input
  uint32_t reserved[2];
  uint32_t payload_length;
};
static_assert(sizeof(QrxStageHeader) == 20);

class CQrxCodec {
 public:
  static constexpr size_t kStageHeader = sizeof(QrxStageHeader);

  CQrxCodec(const uint8_t* key, int key_bits, uint32_t cipher_flags, uint32_t compress_flags);
  // The copy of the key goes with the codec.
  ~CQrxCodec();
  CQrxCodec(const CQrxCodec&) = default;
  CQrxCodec& operator=(const CQrxCodec&) = default;
  // Keeps a copy of the key's (key_bits + 7) / 8 bytes; no key unless
  // 0 < key_bits <= 256.
  int Set(const uint8_t* key, int key_bits, uint32_t cipher_flags, uint32_t compress_flags);
  const uint8_t* Key() const { return has_key_ ? key_ : nullptr; }
  int KeyBits() const { return key_bits_; }
  uint32_t CipherFlags() const { return cipher_flags_; }
  uint32_t CompressFlags() const { return compress_flags_; }
  // Mode 1 encodes (compress, then encrypt), mode 2 decodes; the buffer is
  // replaced by the result. 0 on any failure.
  int Process(CQrxBuffer& buffer, int mode);
  int CompressStage(CQrxBuffer& buffer, int mode);
  int CipherStage(CQrxBuffer& buffer, int mode);
  // Encoding writes every chunk of the source as one whole cipher stage, so
  // decoding reads the destination back stage by stage.
  int TransformFile(const std::string& source, const std::string& destination, size_t chunk_size,
                    int mode);

 private:
  uint8_t key_[32] = {};
  int key_bits_ = 0;
  bool has_key_ = false;
  uint32_t cipher_flags_ = 0;
  uint32_t compress_flags_ = 0;
};
