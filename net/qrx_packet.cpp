#include "net/qrx_packet.h"

#include <cstring>
#include <new>

#include "net/qrx_aes.h"
#include "net/qrx_codec.h"
#include "net/qrx_crc32.h"
#include "net/qrx_log.h"
#include "platform/messages/message_queue.h"
#include "platform/text/wire_reader.h"

void FreeMessageBody(QrxMessage* message) {
  if (!message) return;
  delete[] message->body;
  message->body = nullptr;
}

int CopyMessage(QrxMessage* destination, const QrxMessage* source) {
  if (!destination || !source) return 0;
  std::memcpy(destination->header, source->header, sizeof(source->header));
  destination->body_length = source->body_length;
  destination->body = nullptr;
  if (source->body_length <= 0) return source->body_length == 0 ? 1 : 0;
  if (!source->body) {
    destination->body_length = 0;
    return 0;
  }
  destination->body = new (std::nothrow) uint8_t[static_cast<size_t>(source->body_length)];
  if (!destination->body) {
    destination->body_length = 0;
    return 0;
  }
  std::memcpy(destination->body, source->body, static_cast<size_t>(source->body_length));
  return 1;
}

void FreeReceived(QrxPeerHead* head, QrxMessage* message) {
  FreeMessageBody(message);
  delete message;
  delete head;
}

namespace {

void DisposeReceived(plat::WPARAM head, plat::LPARAM message) {
  FreeReceived(reinterpret_cast<QrxPeerHead*>(head), reinterpret_cast<QrxMessage*>(message));
}

}  // namespace

void RegisterReceivedDisposers() {
  // What we post owns its records: a window that goes away with some still
  // queued must not leak them.
  static const bool registered = [] {
    plat::SetMessageDisposer(WM_QRX_PACKET, DisposeReceived);
    plat::SetMessageDisposer(WM_QRX_EVENT, DisposeReceived);
    return true;
  }();
  (void)registered;
}

int LayoutMessage(const QrxMessage& message, CQrxBuffer& out) {
  if (message.body_length < 0 || (message.body_length > 0 && !message.body)) return 0;
  plat::WireWriter w;
  for (uint32_t word : message.header) w.U32(word);
  w.I32(message.body_length);
  out.Assign(w.Data().data(), w.Size());
  if (message.body_length > 0 &&
      out.Append(message.body, static_cast<size_t>(message.body_length)) == 0)
    return 0;
  return 1;
}

int LayoutRawFrame(const void* data, size_t length, CQrxBuffer& out) {
  if (length > UINT32_MAX || (length && !data)) return 0;
  uint32_t n = static_cast<uint32_t>(length);
  out.Assign(&n, 4);
  if (length) out.Append(data, length);
  return 1;
}

size_t FramePackets(const uint8_t* input, size_t length, CQrxBuffer& out, size_t maximum) {
  if (maximum == 0 || (length && !input)) return 0;
  size_t frames = 0;
  for (size_t pos = 0; pos < length; pos += maximum) {
    uint32_t n = static_cast<uint32_t>(length - pos < maximum ? length - pos : maximum);
    out.Append(&n, 4);
    out.Append(input + pos, n);
    ++frames;
  }
  return frames;
}

size_t UnframePackets(const uint8_t* input, size_t length, CQrxBuffer& out, size_t maximum) {
  plat::WireReader r(input, length);
  size_t frames = 0;
  while (r.Remaining() >= 5) {
    int32_t n = r.I32();
    if (n > 0 && static_cast<size_t>(n) > maximum) {
      QrxLog("packet length error! len = %ld", static_cast<long>(n));
      return 0;
    }
    std::string_view bytes = n >= 0 ? r.View(static_cast<size_t>(n)) : std::string_view();
    if (n < 0 || r.Short() || (n > 0 && out.Append(bytes.data(), bytes.size()) == 0)) {
      QrxLog("packet decompose error! len = %ld", static_cast<long>(n));
      return 0;
    }
    ++frames;
  }
  return frames;
}

uint32_t PacketCrc(const uint8_t* packet, size_t length) {
  if (!packet || length < kQrxOffCrc + 4) return QrxCrc32().Compute(packet, length);
  const CQrxCrc32& crc = QrxCrc32();
  static const uint8_t kZeros[8] = {};
  uint32_t v = crc.Update(packet, kQrxOffCrcFlag, 0xFFFFFFFFu);
  v = crc.Update(kZeros, 8, v);
  v = crc.Update(packet + kQrxOffCrc + 4, length - kQrxOffCrc - 4, v);
  return ~v;
}

int BuildPacket(const QrxPacketHeader& header, const uint8_t* fragment, size_t length, bool crc,
                CQrxBuffer& out) {
  if (length > UINT32_MAX - kQrxPacketOverhead || (length && !fragment)) return 0;
  QrxPacketHeader h = header;
  h.crc_flag = 0;
  h.crc = 0;
  uint32_t n = static_cast<uint32_t>(length + kQrxPacketOverhead);
  uint32_t l = static_cast<uint32_t>(length);
  out.Assign(&n, 4);
  out.Append(&h, sizeof(h));
  out.Append(&l, 4);
  if (length) out.Append(fragment, length);
  if (out.Size() != length + kQrxOffFragment) return 0;
  if (crc) {
    // Words 2 and 3 are still 0 here, so the packet's CRC is that of its bytes.
    uint32_t value = QrxCrc32().Compute(out.Data(), out.Size());
    uint32_t one = 1;
    std::memcpy(out.Data(kQrxOffCrcFlag), &one, 4);
    std::memcpy(out.Data(kQrxOffCrc), &value, 4);
  }
  return 1;
}

namespace {

// Reads the bytes of length-prefixed frames in order as if they were joined,
// without joining them. The frames are those UnframePackets would join: it
// stops where fewer than five bytes are left.
class FrameCursor {
 public:
  FrameCursor(const uint8_t* frames, size_t length) : next_(frames), end_(frames + length) { Advance(); }
  // The bytes left of the current frame (none only at the end).
  const uint8_t* Here() const { return here_; }
  size_t HereSize() const { return left_; }
  void Skip(size_t n) {
    here_ += n;
    left_ -= n;
    if (left_ == 0) Advance();
  }
  // Copies n bytes on across frames; false when fewer are left.
  bool Read(uint8_t* out, size_t n) {
    while (n) {
      if (left_ == 0) return false;
      const size_t take = n < left_ ? n : left_;
      std::memcpy(out, here_, take);
      out += take;
      n -= take;
      Skip(take);
    }
    return true;
  }

 private:
  void Advance() {
    while (left_ == 0 && end_ - next_ >= 5) {
      uint32_t n;
      std::memcpy(&n, next_, 4);
      here_ = next_ + 4;
      left_ = n;
      next_ = here_ + n;
    }
  }
  const uint8_t* next_;
  const uint8_t* end_;
  const uint8_t* here_ = nullptr;
  size_t left_ = 0;
};

// The frames' joined length, with UnframePackets' checks and log lines;
// false where it would fail.
bool MeasureFrames(const uint8_t* input, size_t length, size_t maximum, size_t* total) {
  plat::WireReader r(input, length);
  size_t frames = 0, bytes = 0;
  while (r.Remaining() >= 5) {
    int32_t n = r.I32();
    if (n > 0 && static_cast<size_t>(n) > maximum) {
      QrxLog("packet length error! len = %ld", static_cast<long>(n));
      return false;
    }
    if (n < 0 || (n > 0 && !r.Skip(static_cast<size_t>(n)))) {
      QrxLog("packet decompose error! len = %ld", static_cast<long>(n));
      return false;
    }
    bytes += static_cast<size_t>(n);
    ++frames;
  }
  *total = bytes;
  return frames > 0;
}

// The game channel's case, a cipher stage over a stored compression stage:
// the headers are decrypted on their own and the body straight from the
// frames into its own storage. False, with nothing made, for anything else
// (the general path then decodes it, or tells why it cannot).
bool DecodeEncrypted(const uint8_t* frames, size_t length, size_t total, const uint8_t* key, int key_bits,
                     QrxMessage** message) {
  constexpr size_t kBlock = CQrxAes::kBlock;
  constexpr size_t kStage = CQrxCodec::kStageHeader;
  constexpr size_t kHeads = kStage + kQrxMessageHeaderSize;  // the inner stage's and the record's: three blocks
  static_assert(kHeads == 3 * kBlock);
  if (!key || (key_bits != 128 && key_bits != 192 && key_bits != 256) || total < kStage) return false;
  FrameCursor c(frames, length);
  uint8_t outer[kStage];
  if (!c.Read(outer, sizeof outer)) return false;
  plat::WireReader o(outer, sizeof outer);
  const uint32_t flags = o.U32(), input_length = o.U32();
  o.Skip(8);
  const uint32_t payload = o.U32();
  // Anything but the plain AES stage over a stored one is the general path's
  // to judge (and to refuse when its words lie).
  if (flags != QRX_CIPHER_AES || total - kStage != payload || payload % kBlock != 0 || input_length > payload ||
      input_length < kHeads)
    return false;
  const CQrxAes* aes = CQrxAes::ForKey(key, key_bits);
  if (!aes) return false;
  uint8_t heads[kHeads];
  if (!c.Read(heads, sizeof heads)) return false;
  aes->DecryptBlocks(heads, heads, kHeads / kBlock);
  plat::WireReader r(heads, sizeof heads);
  if (r.U32() != 0) return false;  // compressed: the general path inflates it
  const uint32_t inner_input = r.U32();
  r.Skip(8);
  const uint32_t inner_payload = r.U32();
  if (inner_input != input_length - kStage || inner_payload != inner_input) return false;
  auto* m = new QrxMessage{};
  for (uint32_t& word : m->header) word = r.U32();
  m->body_length = r.I32();
  if (m->body_length < 0 || static_cast<size_t>(m->body_length) > input_length - kHeads) {
    delete m;
    return false;
  }
  const size_t body = static_cast<size_t>(m->body_length);
  if (body > 0) {
    m->body = new uint8_t[body];
    uint8_t* out = m->body;
    // Whole blocks in runs as long as a frame holds them; a block across two
    // frames, and the last part block, through a block of their own.
    for (size_t blocks = body / kBlock; blocks > 0;) {
      size_t run = c.HereSize() / kBlock;
      if (run > blocks) run = blocks;
      if (run > 0) {
        aes->DecryptBlocks(c.Here(), out, run);
        c.Skip(run * kBlock);
      } else {
        run = 1;
        uint8_t block[kBlock];
        if (!c.Read(block, kBlock)) break;  // cannot happen: the payload is whole blocks
        aes->DecryptBlocks(block, out, 1);
      }
      out += run * kBlock;
      blocks -= run;
    }
    if (const size_t rest = body % kBlock) {
      uint8_t block[kBlock] = {};
      c.Read(block, kBlock);
      aes->DecryptBlocks(block, block, 1);
      std::memcpy(out, block, rest);
    }
  }
  *message = m;
  return true;
}

}  // namespace

int DecodeMessage(const uint8_t* frames, size_t length, QrxMessage** message, const uint8_t* key, int key_bits,
                  uint32_t cipher_flags, uint32_t compress_flags, size_t maximum) {
  if (!message) return 0;
  *message = nullptr;
  size_t total = 0;
  if (!frames || !MeasureFrames(frames, length, maximum, &total)) return 0;
  if (DecodeEncrypted(frames, length, total, key, key_bits, message)) return 1;

  CQrxBuffer joined;
  CQrxCodec codec(key, key_bits, cipher_flags, compress_flags);
  if (UnframePackets(frames, length, joined, maximum) == 0 || !codec.Process(joined, 2)) return 0;
  plat::WireReader r(joined.Data(), joined.Size());
  auto* m = new QrxMessage{};
  for (uint32_t& word : m->header) word = r.U32();
  m->body_length = r.I32();
  // The body must be there whole: never allocate by a declared size alone.
  if (r.Short() || m->body_length < 0 ||
      static_cast<size_t>(m->body_length) > r.Remaining()) {
    if (r.Short())
      QrxLog("message of %zu bytes: shorter than its header, dropped", joined.Size());
    else
      QrxLog("message %u: body length %d, but %zu bytes follow: dropped", m->Id(), m->body_length, r.Remaining());
    delete m;
    return 0;
  }
  if (m->body_length > 0) {
    m->body = new uint8_t[static_cast<size_t>(m->body_length)];
    r.Bytes(m->body, static_cast<size_t>(m->body_length));
  }
  *message = m;
  return 1;
}

int ParsePacket(const uint8_t* bytes, size_t length, QrxPeerHead** head, QrxMessage** message,
                const uint8_t* key, int key_bits, uint32_t cipher_flags, uint32_t compress_flags,
                size_t maximum) {
  if (!head || !message) return 0;
  *head = nullptr;
  *message = nullptr;
  if (!bytes || length < sizeof(QrxPeerHead)) return 0;
  if (!DecodeMessage(bytes + sizeof(QrxPeerHead), length - sizeof(QrxPeerHead), message, key, key_bits, cipher_flags,
                     compress_flags, maximum))
    return 0;
  auto* h = new QrxPeerHead;
  std::memcpy(h, bytes, sizeof(*h));
  *head = h;
  return 1;
}
