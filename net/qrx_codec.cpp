/*
 * Wraps a message in two nested stages, compression inside and encryption outside, each a header
 * followed by its payload, and undoes them in reverse order. Mode 1 builds a stage and mode 2
 * takes it apart, with the result put back in the caller's buffer. Header flags of 0 mark a
 * payload stored as it is. TransformFile runs the cipher stage alone over a file, record by
 * record.
 */
#include "net/qrx_codec.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "net/qrx_aes.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/files/secure_wipe.h"
#include "platform/text/wire_reader.h"

namespace {

QrxStageHeader MakeHeader(uint32_t flags, size_t input_length, size_t payload_length) {
  QrxStageHeader h{};
  h.flags = flags;
  h.input_length = static_cast<uint32_t>(input_length);
  h.payload_length = static_cast<uint32_t>(payload_length);
  return h;
}

// The stage's output is built in a new buffer, so its bytes are copied once,
// forwards, instead of being moved up behind the header.
int StoreStage(CQrxBuffer& buffer, uint32_t flags, size_t input_length, const uint8_t* payload,
               size_t payload_length) {
  // The payload may point into buffer itself, as it does for stored stages, so buffer is replaced
  // only once the copy is complete.
  CQrxBuffer out;
  if (!out.Reserve(sizeof(QrxStageHeader) + payload_length)) return 0;
  QrxStageHeader h = MakeHeader(flags, input_length, payload_length);
  out.Append(&h, sizeof(h));
  if (payload_length) out.Append(payload, payload_length);
  buffer = std::move(out);
  return 1;
}

bool ReadHeader(const CQrxBuffer& buffer, QrxStageHeader* h) {
  plat::WireReader r(buffer.Data(), buffer.Size());
  h->flags = r.U32();
  h->input_length = r.U32();
  h->reserved[0] = r.U32();
  h->reserved[1] = r.U32();
  h->payload_length = r.U32();
  return r.Ok();
}

// The header of a stage to undo. kPlain: the stage was stored as it is (its
// input and payload lengths both the bytes after the header) and its header is
// dropped here; kUndo: the flags are exactly `flag` and the payload after the
// header has the length the header gives; kBad otherwise.
enum class Stage { kBad, kPlain, kUndo };
Stage OpenStage(CQrxBuffer& buffer, uint32_t flag, QrxStageHeader* h) {
  if (!ReadHeader(buffer, h)) return Stage::kBad;
  const size_t payload = buffer.Size() - CQrxCodec::kStageHeader;
  if (h->flags == 0) {
    if (h->payload_length != payload || h->input_length != h->payload_length) {
      QrxLog("stored stage of %zu bytes says input %u, payload %u", payload, h->input_length, h->payload_length);
      return Stage::kBad;
    }
    buffer.Erase(CQrxCodec::kStageHeader);
    return Stage::kPlain;
  }
  if (h->flags != flag) {
    QrxLog("stage flags 0x%x where 0x%x was expected", h->flags, flag);
    return Stage::kBad;
  }
  if (payload != h->payload_length) return Stage::kBad;
  return Stage::kUndo;
}

}  // namespace

CQrxCodec::CQrxCodec(const uint8_t* key, int key_bits, uint32_t cipher_flags,
                     uint32_t compress_flags) {
  Set(key, key_bits, cipher_flags, compress_flags);
}

CQrxCodec::~CQrxCodec() { plat::SecureWipe(key_, sizeof key_); }

int CQrxCodec::Set(const uint8_t* key, int key_bits, uint32_t cipher_flags,
                   uint32_t compress_flags) {
  std::memset(key_, 0, sizeof(key_));
  // A null key or a size outside 1 to 256 bits is not reported here: the codec is left without a
  // key, and CipherStage fails if it then has to encrypt or decrypt.
  has_key_ = key != nullptr && key_bits > 0 && key_bits <= 256;
  key_bits_ = has_key_ ? key_bits : 0;
  // Bits are rounded up to bytes, while AES reads whole 32-bit words: a 100-bit key copies 13
  // bytes, and the zeros set above fill the other 3.
  if (has_key_) std::memcpy(key_, key, static_cast<size_t>((key_bits + 7) / 8));
  cipher_flags_ = cipher_flags;
  compress_flags_ = compress_flags;
  return 1;
}

// With both flags 0, 100 bytes become 120 and then 140, as each stage adds a 20-byte header. If
// the second stage fails, buffer is left with the first stage's result, so do not use it after a
// 0.
int CQrxCodec::Process(CQrxBuffer& buffer, int mode) {
  if (mode == 1) return CompressStage(buffer, 1) && CipherStage(buffer, 1);
  if (mode == 2) return CipherStage(buffer, 2) && CompressStage(buffer, 2);
  return 0;
}

int CQrxCodec::CompressStage(CQrxBuffer& buffer, int mode) {
  if (mode == 1) {
    size_t n = buffer.Size();
    if (n > UINT32_MAX - kStageHeader) return 0;
    std::vector<uint8_t> packed;
    if (compress_flags_ &&
        CQrxZipTransform::Transform(buffer.Data(), n, &packed, compress_flags_ | QRX_ENCODE) &&
        packed.size() <= UINT32_MAX - kStageHeader)
      return StoreStage(buffer, compress_flags_, n, packed.data(), packed.size());
    // Also reached when compression fails or its result is too long for the 32-bit length; the
    // message is then stored uncompressed.
    return StoreStage(buffer, 0, n, buffer.Data(), n);
  }
  if (mode != 2) return 0;
  QrxStageHeader h;
  const Stage stage = OpenStage(buffer, QRX_COMPRESS_ZLIB, &h);
  if (stage != Stage::kUndo) return stage == Stage::kPlain;
  const size_t rest = h.payload_length;
  std::vector<uint8_t> plain;
  if (!CQrxZipTransform::Transform(buffer.Data(kStageHeader), rest, &plain, h.flags | QRX_DECODE))
    return 0;
  buffer.Assign(plain.data(), plain.size());
  return 1;
}

int CQrxCodec::CipherStage(CQrxBuffer& buffer, int mode) {
  if (mode == 1) {
    size_t n = buffer.Size();
    if (n > UINT32_MAX - kStageHeader - 16) return 0;
    if (cipher_flags_ == 0) return StoreStage(buffer, 0, n, buffer.Data(), n);
    size_t out_len = 0;
    // The call with a null output only asks for the length. Without a usable key the stage fails,
    // rather than storing the bytes in the clear.
    if (!has_key_ || !CQrxAesTransform::Transform(key_, key_bits_, buffer.Data(), n, nullptr,
                                                  &out_len, cipher_flags_ | QRX_ENCODE))
      return 0;
    CQrxBuffer out;
    if (!out.Reserve(kStageHeader + out_len)) return 0;
    QrxStageHeader h = MakeHeader(cipher_flags_, n, out_len);
    out.Append(&h, sizeof(h));
    uint8_t* cipher = out.Extend(out_len);
    if (!cipher || !CQrxAesTransform::Transform(key_, key_bits_, buffer.Data(), n, cipher, &out_len,
                                                cipher_flags_ | QRX_ENCODE))
      return 0;
    buffer = std::move(out);
    return 1;
  }
  if (mode != 2) return 0;
  QrxStageHeader h;
  const Stage stage = OpenStage(buffer, QRX_CIPHER_AES, &h);
  if (stage != Stage::kUndo) return stage == Stage::kPlain;
  const size_t rest = h.payload_length;
  // Truncate ignores a length beyond the contents, so without this check the padding would be
  // passed on as data.
  if (h.input_length > h.payload_length) return 0;
  if (h.payload_length % 16 != 0) {
    QrxLog("cipher payload of %u bytes is not whole blocks", h.payload_length);
    return 0;
  }
  if (!has_key_) return 0;
  // Whole blocks decrypt in place; the stage header then goes and the
  // padding with it.
  const CQrxAes* schedule = CQrxAes::ForKey(key_, key_bits_);
  // Set accepts sizes that AES has no schedule for, such as 40 bits (2 words).
  if (!schedule) return 0;
  schedule->DecryptBlocks(buffer.Data(kStageHeader), buffer.Data(kStageHeader), rest / CQrxAes::kBlock);
  buffer.Erase(kStageHeader);
  // An input length of 120 with a payload of 128 drops 8 bytes of padding.
  buffer.Truncate(h.input_length);
  return 1;
}

// Mode 1 turns each chunk into one stage record; mode 2 finds the records by their headers and
// ignores chunk_size. An empty source gives an empty destination and 1. A failure part way leaves
// what was written so far.
int CQrxCodec::TransformFile(const std::string& source, const std::string& destination,
                             size_t chunk_size, int mode) {
  if ((mode != 1 && mode != 2) || (mode == 1 && chunk_size == 0)) return 0;
  std::FILE* in = std::fopen(plat::ToNativePath(source).c_str(), "rb");
  if (!in) return 0;
  std::FILE* out = std::fopen(plat::ToNativePath(destination).c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return 0;
  }
  bool ok = true;
  CQrxBuffer buffer;
  std::vector<uint8_t> piece;
  for (;;) {
    if (mode == 1) {
      piece.resize(chunk_size);
      size_t got = std::fread(piece.data(), 1, piece.size(), in);
      if (got == 0) break;
      buffer.Assign(piece.data(), got);
    } else {
      uint8_t head[kStageHeader];
      size_t got = std::fread(head, 1, sizeof(head), in);
      if (got == 0) break;
      if (got != sizeof(head)) {
        ok = false;
        break;
      }
      plat::WireReader r(head, sizeof(head));
      // Steps over the flags, input length and two reserved words to the payload length, which is
      // checked before it sizes an allocation.
      r.Skip(16);
      uint32_t payload = r.U32();
      if (payload > kQrxMaxMessageBytes) {
        ok = false;
        break;
      }
      piece.resize(payload);
      if (std::fread(piece.data(), 1, payload, in) != payload) {
        ok = false;
        break;
      }
      buffer.Assign(head, sizeof(head));
      buffer.Append(piece.data(), payload);
    }
    if (!CipherStage(buffer, mode) ||
        std::fwrite(buffer.Data(), 1, buffer.Size(), out) != buffer.Size()) {
      ok = false;
      break;
    }
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  // Closing writes out what is still buffered, so a failed write may show only here.
  if (std::fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}
