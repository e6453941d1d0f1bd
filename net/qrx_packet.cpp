#include "net/qrx_packet.h"

#include <cstring>
#include <new>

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

int ParsePacket(const uint8_t* bytes, size_t length, QrxPeerHead** head, QrxMessage** message,
                const uint8_t* key, int key_bits, uint32_t cipher_flags, uint32_t compress_flags,
                size_t maximum) {
  if (!head || !message) return 0;
  *head = nullptr;
  *message = nullptr;
  if (!bytes || length < sizeof(QrxPeerHead)) return 0;
  auto* h = new QrxPeerHead;
  std::memcpy(h, bytes, sizeof(*h));

  CQrxBuffer joined;
  CQrxCodec codec(key, key_bits, cipher_flags, compress_flags);
  if (UnframePackets(bytes + sizeof(*h), length - sizeof(*h), joined, maximum) == 0 ||
      !codec.Process(joined, 2)) {
    delete h;
    return 0;
  }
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
    delete h;
    return 0;
  }
  if (m->body_length > 0) {
    m->body = new uint8_t[static_cast<size_t>(m->body_length)];
    r.Bytes(m->body, static_cast<size_t>(m->body_length));
  }
  *head = h;
  *message = m;
  return 1;
}
