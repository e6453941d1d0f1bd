#include "net/qrx_packet_core.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "net/qrx_aes.h"
#include "net/qrx_codec.h"
#include "net/qrx_crc32.h"
#include "net/qrx_log.h"
#include "platform/text/wire_reader.h"

QrxPeer::~QrxPeer() { FreeMessageBody(&reply_slot); }

namespace {

// The room a peer keeps for reassembling messages between them.
constexpr size_t kKeptAssemblyBytes = 64 * 1024;

// Takes n numbers from a peer's counter, the first of them the one after the
// value returned. A peer's sends are made one at a time anyway (their packets
// would interleave on the socket otherwise), so this needs no locked
// instruction, which costs as much as the heads of a message.
uint32_t TakeNumbers(std::atomic<uint32_t>& counter, uint32_t n) {
  const uint32_t last = counter.load(std::memory_order_relaxed);
  counter.store(last + n, std::memory_order_relaxed);
  return last;
}

}  // namespace

CQrxPacketCore::CQrxPacketCore(const uint8_t* key, int key_bits, uint32_t cipher_flags,
                               uint32_t compress_flags, int always_crc, size_t max_fragment)
    : always_crc_(always_crc),
      max_fragment_(max_fragment == 0 || max_fragment > kQrxMaxFragment ? kQrxMaxFragment
                                                                        : max_fragment) {
  CQrxPacketCore::SetCodecParams(key, key_bits, cipher_flags, compress_flags);
}

CQrxPacketCore::~CQrxPacketCore() = default;

int CQrxPacketCore::SetCodecParams(const uint8_t* key, int key_bits, uint32_t cipher_flags,
                                   uint32_t compress_flags) {
  return codec_.Set(key, key_bits, cipher_flags, compress_flags);
}

int CQrxPacketCore::EncodeRecord(const QrxMessage& message, uint32_t cipher_flags,
                                 uint32_t compress_flags, CQrxBuffer& record) {
  uint32_t zip = compress_flags ? compress_flags : CompressFlags();
  uint32_t cipher = cipher_flags ? cipher_flags : CipherFlags();
  if (zip == 0 && (cipher & QRX_CIPHER_AES) && Key())
    return EncryptRecord(message, cipher, record, 0);
  CQrxCodec codec(Key(), KeyBits(), cipher, zip);
  if (zip == 0) {
    // The compression stage stores the record unchanged: lay the record out
    // behind its stage header at once instead of moving it there afterwards.
    if (message.body_length < 0 || (message.body_length > 0 && !message.body)) return 0;
    size_t body = static_cast<size_t>(message.body_length);
    size_t length = kQrxMessageHeaderSize + body;
    if (length > UINT32_MAX - 2 * CQrxCodec::kStageHeader - 16) return 0;
    record.Assign(nullptr, 0);
    if (!record.Reserve(CQrxCodec::kStageHeader + length)) return 0;
    QrxStageHeader stage{};
    stage.input_length = stage.payload_length = static_cast<uint32_t>(length);
    record.Append(&stage, sizeof(stage));
    record.Append(message.header, sizeof(message.header));
    record.Append(&message.body_length, 4);
    if (body) record.Append(message.body, body);
    return codec.CipherStage(record, 1);
  }
  return LayoutMessage(message, record) && codec.Process(record, 1);
}

namespace {

// The record of the cipher stage alone: the stored compression header (20
// bytes) and the message's header (28) are exactly three blocks, so the body
// starts on a block of its own.
constexpr size_t kPrefix = 3 * CQrxAes::kBlock;
constexpr size_t kBody = CQrxCodec::kStageHeader + kPrefix;  // where the body's blocks begin
static_assert(CQrxCodec::kStageHeader + kQrxMessageHeaderSize == kPrefix);
// From this fragment size on, the stage headers lie in the first packet and a
// block crosses one packet boundary at most.
constexpr size_t kWideFragment = kBody + CQrxAes::kBlock;
static_assert(kQrxOffFragment >= CQrxAes::kBlock);

// Four words stored as one: what is loaded as a block right after waits, when
// it was stored in smaller pieces still in flight, for them all.
inline void StoreWords(uint8_t* at, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b),
                                                                   static_cast<int>(c), static_cast<int>(d)));
#else
  const uint32_t words[4] = {a, b, c, d};
  std::memcpy(at, words, sizeof words);
#endif
}

// The three header blocks and the zero-padded last block, the header blocks
// stored whole for the cipher.
void LayEnds(uint8_t* ends, const QrxMessage& message, size_t body) {
  const auto inner = static_cast<uint32_t>(kQrxMessageHeaderSize + body);
  const uint32_t* h = message.header;
  const auto length = static_cast<uint32_t>(message.body_length);
  StoreWords(ends, 0, inner, 0, 0);
  StoreWords(ends + 16, inner, h[0], h[1], h[2]);
  StoreWords(ends + 32, h[3], h[4], h[5], length);
  std::memset(ends + kPrefix, 0, CQrxAes::kBlock);
  if (body % CQrxAes::kBlock)
    std::memcpy(ends + kPrefix, message.body + body / CQrxAes::kBlock * CQrxAes::kBlock, body % CQrxAes::kBlock);
}

// Copies n bytes, n at most 16, without a call.
void CopyShort(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace

int CQrxPacketCore::EncryptRecord(const QrxMessage& message, uint32_t cipher_flags,
                                  CQrxBuffer& out, size_t fragment) {
  // The game channel's case, cipher stage only: the bytes of both stages
  // encrypted straight from the message.
  if (message.body_length < 0 || (message.body_length > 0 && !message.body)) return 0;
  size_t body = static_cast<size_t>(message.body_length);
  size_t length = kPrefix + body;
  if (length > UINT32_MAX - CQrxCodec::kStageHeader - CQrxAes::kBlock) return 0;
  size_t out_len = length - length % CQrxAes::kBlock + CQrxAes::kBlock;
  const CQrxAes* schedule = CQrxAes::ForKey(Key(), KeyBits());
  if (!schedule) return 0;
  const CQrxAes& aes = *schedule;
  // Cut into packets, record byte r lies behind the heads of its own packet
  // and of every one before it; the heads are left for the sender to fill.
  const size_t record = CQrxCodec::kStageHeader + out_len;
  const size_t packets = fragment ? (record + fragment - 1) / fragment : 0;
  const size_t gap = fragment ? kQrxOffFragment : 0;
  out.Assign(nullptr, 0);
  if (!out.Reserve(record + packets * gap)) return 0;
  uint8_t* wire = out.Extend(record + packets * gap);
  if (!wire) return 0;
  alignas(16) uint8_t ends[kPrefix + CQrxAes::kBlock];
  LayEnds(ends, message, body);
  const size_t whole = body / CQrxAes::kBlock;
  if (fragment && fragment < kWideFragment) {
    // Fragments this short cut the headers and blocks anywhere.
    aes.EncryptBlocks(ends, ends, 4);
    auto at = [&](size_t r) { return wire + r + (r / fragment + 1) * gap; };
    auto place = [&](size_t r, const void* from, size_t n) {
      const auto* src = static_cast<const uint8_t*>(from);
      while (n) {
        size_t room = fragment - r % fragment;
        size_t take = room < n ? room : n;
        std::memcpy(at(r), src, take);
        r += take;
        src += take;
        n -= take;
      }
    };
    QrxStageHeader outer{};
    outer.flags = cipher_flags;
    outer.input_length = static_cast<uint32_t>(length);
    outer.payload_length = static_cast<uint32_t>(out_len);
    place(0, &outer, sizeof(outer));
    place(CQrxCodec::kStageHeader, ends, kPrefix);
    for (size_t b = 0; b < whole; ++b) {
      uint8_t block[CQrxAes::kBlock];
      aes.EncryptBlocks(message.body + b * CQrxAes::kBlock, block, 1);
      place(kBody + b * CQrxAes::kBlock, block, sizeof block);
    }
    place(kBody + whole * CQrxAes::kBlock, ends + kPrefix, CQrxAes::kBlock);
    return 1;
  }
  // Packet by packet: `frag` is where record byte `start` lies, the packet
  // holds the record up to `end`. Every block goes to the cipher as one
  // stream of runs straight to the wire, so that the blocks of no run wait
  // alone; a block across a packet's end is ciphered aside and cut after.
  constexpr size_t kChunk = 16;  // packets whose runs are ciphered at once
  struct Cut {
    uint8_t* first;  // the block's first `head` bytes, the rest in the next packet
    size_t head;
    uint8_t* rest;
  };
  CQrxAes::Run runs[2 * kChunk + 4];
  Cut cuts[kChunk + 2];
  alignas(16) uint8_t aside[(kChunk + 2) * CQrxAes::kBlock];
  size_t run_count = 0, cut_count = 0;
  auto flush = [&] {
    aes.EncryptRuns(runs, run_count);
    for (size_t i = 0; i < cut_count; ++i) {
      CopyShort(cuts[i].first, aside + i * CQrxAes::kBlock, cuts[i].head);
      CopyShort(cuts[i].rest, aside + i * CQrxAes::kBlock + cuts[i].head, CQrxAes::kBlock - cuts[i].head);
    }
    run_count = cut_count = 0;
  };
  uint8_t* frag = wire + gap;
  size_t start = 0, end = fragment ? fragment : SIZE_MAX;
  // A block from `from` to record byte `r`, which is before `end`.
  auto block_at = [&](const uint8_t* from, size_t r) {
    const size_t room = end - r;
    if (room >= CQrxAes::kBlock) {
      runs[run_count++] = {from, frag + (r - start), 1};
      return;
    }
    cuts[cut_count] = {frag + (r - start), room, frag + fragment + gap};
    runs[run_count++] = {from, aside + cut_count++ * CQrxAes::kBlock, 1};
  };
  // The outer stage header, as the CRC loads it.
  static_assert(offsetof(QrxStageHeader, payload_length) == 16);
  StoreWords(frag, cipher_flags, static_cast<uint32_t>(length), 0, 0);
  const auto payload = static_cast<uint32_t>(out_len);
  std::memcpy(frag + 16, &payload, 4);
  runs[run_count++] = {ends, frag + CQrxCodec::kStageHeader, 3};
  size_t r = kBody;
  const uint8_t* from = message.body;
  for (size_t left = whole; left;) {
    size_t n = (end - r) / CQrxAes::kBlock;
    if (n > left) n = left;
    if (n) runs[run_count++] = {from, frag + (r - start), n};
    r += n * CQrxAes::kBlock;
    from += n * CQrxAes::kBlock;
    left -= n;
    if (left && r < end) {
      block_at(from, r);
      r += CQrxAes::kBlock;
      from += CQrxAes::kBlock;
      --left;
    }
    if (r >= end) {
      start = end;
      end += fragment;
      frag += fragment + gap;
    }
    if (run_count >= 2 * kChunk) flush();
  }
  block_at(ends + kPrefix, r);
  flush();
  return 1;
}

int CQrxPacketCore::EncodeMessage(const QrxMessage& message, uint32_t cipher_flags,
                                  uint32_t compress_flags, CQrxBuffer& frames) {
  CQrxBuffer record;
  if (!EncodeRecord(message, cipher_flags, compress_flags, record)) return 0;
  frames.Assign(nullptr, 0);
  return Frame(record, frames) > 0 ? 1 : 0;
}

bool CQrxPacketCore::SendsInOneCall(uint32_t cipher_flags, uint32_t compress_flags) const {
  uint32_t cipher = cipher_flags ? cipher_flags : CipherFlags();
  return (compress_flags ? compress_flags : CompressFlags()) == 0 && (cipher & QRX_CIPHER_AES) && Key();
}

int CQrxPacketCore::SendEncoded(QrxPeer& peer, const QrxMessage& message, uint32_t wait_flag,
                                uint32_t cipher_flags, uint32_t compress_flags, int crc_flag) {
  // Reused by every message this thread sends, so encoding does not allocate.
  thread_local CQrxBuffer record;
  if (SendsInOneCall(cipher_flags, compress_flags)) {
    uint32_t cipher = cipher_flags ? cipher_flags : CipherFlags();
    if (!EncryptRecord(message, cipher, record, max_fragment_)) return 0;
    return SendInPlace(peer, record, wait_flag, crc_flag);
  }
  if (!EncodeRecord(message, cipher_flags, compress_flags, record)) return 0;
  return SendPieces(peer, record, wait_flag, crc_flag);
}

size_t CQrxPacketCore::Frame(const CQrxBuffer& input, CQrxBuffer& out) {
  return FramePackets(input.Data(), input.Size(), out, max_fragment_);
}

template <class NextPiece, class SendOne>
int CQrxPacketCore::SendFrames(QrxPeer& peer, uint32_t wait_flag, int crc_flag, NextPiece next, SendOne send) {
  QrxPacketHeader h{};
  h.type = kQrxTypeMessage;
  h.reply_wanted = wait_flag;
  h.message_id = TakeNumbers(peer.message_counter, 1) + 1;
  if (wait_flag) ResetReply(peer, h.message_id);
  uint32_t index = 0;
  uint8_t* piece = nullptr;
  size_t n = 0;
  bool more = false;
  int got;
  while ((got = next(&piece, &n, &more)) > 0) {
    h.serial = TakeNumbers(peer.serial_counter, 1) + 1;
    h.fragment_index = ++index;
    h.last_flag = more ? 0 : 1;
    if (!send(h, piece, n, crc_flag || always_crc_)) return 0;
    if (!more) break;
  }
  return got > 0 && index > 0 ? 1 : 0;
}

int CQrxPacketCore::SendMessage(QrxPeer& peer, const CQrxBuffer& frames, uint32_t wait_flag,
                                int crc_flag) {
  plat::WireReader r(frames.Data(), frames.Size());
  return SendFrames(
      peer, wait_flag, crc_flag,
      [&](uint8_t** piece, size_t* n, bool* more) {
        if (r.Remaining() == 0) return 0;
        uint32_t len = r.U32();
        std::string_view bytes = r.View(len);
        if (r.Short()) return -1;
        *piece = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
        *n = len;
        *more = r.Remaining() > 0;
        return 1;
      },
      [&](const QrxPacketHeader& h, const uint8_t* piece, size_t n, int crc) {
        return SendFragment(peer, h, piece, n, crc);
      });
}

int CQrxPacketCore::SendPieces(QrxPeer& peer, const CQrxBuffer& encoded, uint32_t wait_flag,
                               int crc_flag) {
  size_t pos = 0, size = encoded.Size();
  return SendFrames(
      peer, wait_flag, crc_flag,
      [&](uint8_t** piece, size_t* n, bool* more) {
        if (pos >= size) return 0;
        *n = size - pos < max_fragment_ ? size - pos : max_fragment_;
        *piece = const_cast<uint8_t*>(encoded.Data(pos));
        pos += *n;
        *more = pos < size;
        return 1;
      },
      [&](const QrxPacketHeader& h, const uint8_t* piece, size_t n, int crc) {
        return SendFragment(peer, h, piece, n, crc);
      });
}

namespace {

// Writes a packet's head (its CRC and reserved words 0) in front of its fragment. The CRC
// reads the packet in 16-byte pieces right after: a piece loaded across
// several smaller stores still in flight waits for them all, so the head is
// stored in pieces of that size, the last one with the fragment's first word
// stored again. Built from the fields one by one: a block copy of a header
// whose words were just written stalls the same way.
static_assert(offsetof(QrxPacketHeader, reserved4) == 16 && offsetof(QrxPacketHeader, fragment_index) == 28 &&
              offsetof(QrxPacketHeader, reserved11) == 44 && kQrxOffFragmentLength == 56);
struct HeadWords {
  uint32_t type, message_id, reply_wanted, serial, index, last;
};
void WriteHead(uint8_t* packet, const HeadWords& h, size_t n) {
  const auto length = static_cast<uint32_t>(n);
  const uint32_t total = length + static_cast<uint32_t>(kQrxPacketOverhead);
#if defined(__SSE2__)
  if (n >= 4) {
    uint32_t first;
    std::memcpy(&first, packet + kQrxOffFragment, 4);
    StoreWords(packet, total, h.type, h.serial, 0);
    StoreWords(packet + 16, 0, 0, 0, h.message_id);
    StoreWords(packet + 32, h.index, h.last, 0, h.reply_wanted);
    StoreWords(packet + 48, 0, 0, length, first);
    return;
  }
#endif
  QrxPacketHeader words{};
  words.type = h.type;
  words.serial = h.serial;
  words.message_id = h.message_id;
  words.fragment_index = h.index;
  words.last_flag = h.last;
  words.reply_wanted = h.reply_wanted;
  std::memcpy(packet, &total, 4);
  std::memcpy(packet + 4, &words, sizeof words);
  std::memcpy(packet + kQrxOffFragmentLength, &length, 4);
}

}  // namespace

// The encoded message lies cut into packets, each fragment behind room for
// its head, so each packet is written and summed in one piece and the whole
// message leaves in one go.
int CQrxPacketCore::SendInPlace(QrxPeer& peer, CQrxBuffer& wire, uint32_t wait_flag,
                                int crc_flag) {
  const size_t size = wire.Size();
  if (size <= kQrxOffFragment) return 0;
  const Head h{kQrxTypeMessage, TakeNumbers(peer.message_counter, 1) + 1, wait_flag};
  if (wait_flag) ResetReply(peer, h.message_id);
  // The message's serials, taken at once as its heads are written.
  const uint32_t serial = peer.serial_counter.load(std::memory_order_relaxed);
  const uint32_t packets = WriteHeads(wire, h, serial, crc_flag || always_crc_);
  peer.serial_counter.store(serial + packets, std::memory_order_relaxed);
  if (packets == 1) return SendAll(peer, wire.Data(), size) == size ? 1 : 0;
  // Several packets as one gathered piece: an owner that looks at what it is
  // handed packet by packet still finds them by their length words.
  const plat::SocketSlice all{wire.Data(), size};
  return SendAllGather(peer, &all, 1) == size ? 1 : 0;
}

uint32_t CQrxPacketCore::WriteHeads(CQrxBuffer& wire, const Head& h, uint32_t serial, bool crc) const {
  const size_t size = wire.Size();
  const CQrxCrc32& crc32 = QrxCrc32();
  uint32_t index = 0;
  for (size_t pos = 0; pos + kQrxOffFragment < size;) {
    uint8_t* packet = wire.Data(pos);
    const size_t n = std::min(size - pos - kQrxOffFragment, max_fragment_);
    pos += kQrxOffFragment + n;
    WriteHead(packet, {h.type, h.message_id, h.reply_wanted, ++serial, ++index, pos < size ? 0u : 1u}, n);
    if (crc) {
      // Summed with both words still 0.
      const uint32_t value = crc32.Compute(packet, n + kQrxOffFragment), one = 1;
      std::memcpy(packet + kQrxOffCrcFlag, &one, 4);
      std::memcpy(packet + kQrxOffCrc, &value, 4);
    }
  }
  return index;
}

size_t CQrxPacketCore::EncodePackets(const QrxMessage& message, uint32_t type, uint32_t message_id,
                                     uint32_t reply_wanted, uint32_t serial, bool crc, CQrxBuffer& wire) {
  if (!SendsInOneCall(0, 0) || !EncryptRecord(message, CipherFlags(), wire, max_fragment_) ||
      wire.Size() <= kQrxOffFragment)
    return 0;
  return WriteHeads(wire, Head{type, message_id, reply_wanted}, serial, crc);
}

int CQrxPacketCore::SendFragment(QrxPeer& peer, const QrxPacketHeader& header,
                                 const uint8_t* fragment, size_t length, int crc_flag) {
  // Reused by every packet this thread sends, so sending does not allocate.
  thread_local CQrxBuffer packet;
  if (!BuildPacket(header, fragment, length, crc_flag != 0, packet)) return 0;
  return SendAll(peer, packet.Data(), packet.Size()) == packet.Size() ? 1 : 0;
}

size_t CQrxPacketCore::SendAll(QrxPeer&, const uint8_t*, size_t) { return 0; }

size_t CQrxPacketCore::SendAllGather(QrxPeer& peer, const plat::SocketSlice* slices, size_t count) {
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t sent = SendAll(peer, static_cast<const uint8_t*>(slices[i].data), slices[i].size);
    total += sent;
    if (sent != slices[i].size) break;
  }
  return total;
}

CQrxPacketCore::Take CQrxPacketCore::ReceiveBytes(QrxPeer& peer, const uint8_t* bytes, size_t n) {
  if (n && peer.receive_buffer.Append(bytes, n) != n) return Take::kError;
  return TakePackets(peer);
}

CQrxPacketCore::Take CQrxPacketCore::TakePackets(QrxPeer& peer) {
  CQrxBuffer& in = peer.receive_buffer;
  // Packets are read at an offset and the buffer is compacted once at the
  // end: erasing each packet from the front would move the rest of a burst
  // once per packet.
  size_t pos = 0;
  Take result = Take::kOk;
  while (in.Size() - pos > 4) {
    const uint8_t* at = in.Data(pos);
    uint32_t n;
    std::memcpy(&n, at, 4);
    if (n < 1) {
      QrxLog("packet length word %u, connection error", n);
      pos = in.Size();
      result = Take::kError;
      break;
    }
    // A length no packet can have: the stream cannot be followed any more, so
    // do not wait for bytes that would never make a packet.
    if (n < kQrxPacketOverhead + 1 || n > max_fragment_ + kQrxPacketOverhead) {
      QrxLog("bad packet length %u", n);
      pos = in.Size();
      result = Take::kError;
      break;
    }
    size_t whole = size_t{n} + 4;
    if (in.Size() - pos < whole) break;
    int ok = ValidatePacket(at, whole) && HandlePacket(peer, at, whole);
    pos += whole;
    if (!ok) {
      result = Take::kError;
      break;
    }
  }
  if (pos) in.Erase(pos);
  return result;
}

int CQrxPacketCore::ValidatePacket(const uint8_t* packet, size_t length) {
  if (!packet || length < kQrxOffFragment) return 0;
  plat::WireReader r(packet, length);
  uint32_t n = r.U32();
  if (size_t{n} + 4 != length || n < kQrxPacketOverhead + 1 || n > max_fragment_ + kQrxPacketOverhead)
    return 0;
  uint32_t l;
  std::memcpy(&l, packet + kQrxOffFragmentLength, 4);
  if (size_t{l} + kQrxPacketOverhead != n) {
    QrxLog("packet fragment length %u disagrees with packet length %u", l, n);
    return 0;
  }
  uint32_t crc_flag, crc;
  std::memcpy(&crc_flag, packet + kQrxOffCrcFlag, 4);
  std::memcpy(&crc, packet + kQrxOffCrc, 4);
  if (crc_flag != 0 && PacketCrc(packet, length) != crc) {
    QrxLog("packet crc error");
    return 0;
  }
  return 1;
}

QrxPeerHead CQrxPacketCore::MakeHead(const QrxPacketHeader& h) const {
  QrxPeerHead head{};
  head.socket = static_cast<uint32_t>(socket_);
  head.message_id = h.message_id;
  head.reply_wanted = h.reply_wanted;
  head.connection_id = GetConnectionId();
  return head;
}

int CQrxPacketCore::HandlePacket(QrxPeer& peer, const uint8_t* packet, size_t length) {
  if (!packet || length < kQrxOffFragment) return 0;
  QrxPacketHeader h;
  std::memcpy(&h, packet + 4, sizeof(h));
  uint32_t l;
  std::memcpy(&l, packet + kQrxOffFragmentLength, 4);
  if (size_t{l} > length - kQrxOffFragment) return 0;
  const uint8_t* fragment = packet + kQrxOffFragment;
  if ((h.type != kQrxTypeMessage && h.type != kQrxTypeReply) ||
      static_cast<int32_t>(h.message_id) <= 0 || static_cast<int32_t>(h.fragment_index) <= 0) {
    QrxLog("packet with type %u, id %d, index %d refused", h.type,
           static_cast<int32_t>(h.message_id), static_cast<int32_t>(h.fragment_index));
    return 0;
  }
  return h.type == kQrxTypeMessage ? HandleRequestFragment(peer, h, fragment, l)
                                   : HandleReplyFragment(peer, h, fragment, l);
}

int CQrxPacketCore::HandleRequestFragment(QrxPeer& peer, const QrxPacketHeader& h,
                                          const uint8_t* fragment, uint32_t length) {
  auto abandon = [&] {
    peer.request_id = 0;
    peer.request_last = 0;
    // A long message's room goes with it rather than stay for the next one.
    if (peer.request_buffer.GetCapacity() > kKeptAssemblyBytes) peer.request_buffer = CQrxBuffer();
    else peer.request_buffer.Assign(nullptr, 0);
  };
  if (peer.request_id == 0) {
    if (h.fragment_index != 1) return 1;
    abandon();
    peer.request_id = h.message_id;
  } else if (h.message_id != peer.request_id || h.fragment_index != peer.request_last + 1) {
    abandon();
    // The first fragment of another message ends the unfinished one and
    // starts its own; anything else out of order is dropped.
    if (h.message_id == peer.request_id || h.fragment_index != 1) return 1;
    peer.request_id = h.message_id;
  }
  QrxPeerHead* out_head = nullptr;
  QrxMessage* out_message = nullptr;
  if (h.fragment_index == 1 && h.last_flag) {
    // A message in one packet is decoded where it lies.
    if (DecodeOne(fragment, length, &out_message)) out_head = new QrxPeerHead(MakeHead(h));
  } else {
    switch (AddFragment(peer.request_buffer, peer.request_last, h, fragment, length, "message")) {
      case Assembly::kOverflow:
        abandon();
        return 0;
      case Assembly::kMore:
        return 1;
      case Assembly::kWhole:
        break;
    }
    ParseAssembled(peer.request_buffer, &out_head, &out_message);
  }
  if (out_message) {
    if (IsQrxEventId(out_message->Id())) {
      // The owner would take it for the library's own closed or error event.
      QrxLog("message %u with id %u from the wire: the library's own event id, dropped", h.message_id,
             out_message->Id());
      FreeReceived(out_head, out_message);
    } else {
      OnMessage(out_head, out_message);
    }
  }
  abandon();
  return 1;
}

int CQrxPacketCore::HandleReplyFragment(QrxPeer& peer, const QrxPacketHeader& h,
                                        const uint8_t* fragment, uint32_t length) {
  QrxMessage* reply = nullptr;
  {
    plat::ScopedLock lock(peer.reply_lock);
    auto reset = [&] {
      peer.expected_reply = 0;
      peer.reply_last = 0;
      peer.reply_buffer.Assign(nullptr, 0);
    };
    if (peer.expected_reply == 0) {
      QrxLog("reply %u while none is expected", h.message_id);
      return 0;
    }
    if (h.message_id < peer.expected_reply) return 1;
    if (h.message_id > peer.expected_reply) {
      QrxLog("reply %u above the expected %u", h.message_id, peer.expected_reply);
      reset();
      return 0;
    }
    if (h.fragment_index <= peer.reply_last) return 1;
    if (h.fragment_index > peer.reply_last + 1) {
      QrxLog("reply %u fragment %u after %u", h.message_id, h.fragment_index, peer.reply_last);
      reset();
      return 0;
    }
    if (h.fragment_index == 1 && h.last_flag) {
      DecodeOne(fragment, length, &reply);
    } else {
      switch (AddFragment(peer.reply_buffer, peer.reply_last, h, fragment, length, "reply")) {
        case Assembly::kOverflow:
          reset();
          return 0;
        case Assembly::kMore:
          return 1;
        case Assembly::kWhole:
          break;
      }
      QrxPeerHead* out_head = nullptr;
      ParseAssembled(peer.reply_buffer, &out_head, &reply);
      delete out_head;
    }
    reset();
  }
  if (reply) OnReply(peer, reply);
  return 1;
}

CQrxPacketCore::Assembly CQrxPacketCore::AddFragment(CQrxBuffer& buffer, uint32_t& last, const QrxPacketHeader& h,
                                                     const uint8_t* fragment, uint32_t length, const char* what) {
  QrxPeerHead head = MakeHead(h);
  if (!AppendFragment(buffer, h.fragment_index == 1 ? &head : nullptr, fragment, length)) {
    QrxLog("%s %u above %zu bytes, dropped", what, h.message_id, kMaxReassembly);
    return Assembly::kOverflow;
  }
  last = h.fragment_index;
  return h.last_flag ? Assembly::kWhole : Assembly::kMore;
}

int CQrxPacketCore::DecodeOne(const uint8_t* fragment, uint32_t length, QrxMessage** message) {
  // The fragment's length word lies right before it in its packet: the
  // packet's tail is a frame of its own.
  return DecodeMessage(fragment - 4, size_t{length} + 4, message, Key(), KeyBits(), CipherFlags(), CompressFlags(),
                       max_fragment_);
}

int CQrxPacketCore::ParseAssembled(const CQrxBuffer& buffer, QrxPeerHead** head, QrxMessage** message) {
  return ParsePacket(buffer.Data(), buffer.Size(), head, message, Key(), KeyBits(), CipherFlags(), CompressFlags(),
                     max_fragment_);
}

void CQrxPacketCore::OnReply(QrxPeer& peer, QrxMessage* message) {
  {
    plat::ScopedLock lock(peer.reply_slot_lock);
    FreeMessageBody(&peer.reply_slot);
    peer.reply_slot = *message;  // the slot takes the body over
    peer.reply_present = true;
  }
  delete message;
  peer.reply_event.Set();
}

void CQrxPacketCore::OnMessage(QrxPeerHead* head, QrxMessage* message) {
  FreeReceived(head, message);
}

int CQrxPacketCore::TakeReply(QrxPeer& peer, QrxMessage* out) {
  if (!out) return 0;
  plat::ScopedLock lock(peer.reply_slot_lock);
  if (!peer.reply_present) return 0;
  // The body moves to the caller rather than being copied and freed.
  *out = peer.reply_slot;
  peer.reply_slot = QrxMessage{};
  peer.reply_present = false;
  return 1;
}

void CQrxPacketCore::ResetReply(QrxPeer& peer, uint32_t expected_id) {
  plat::ScopedLock lock(peer.reply_lock);
  peer.expected_reply = expected_id;
  peer.reply_last = 0;
  peer.reply_buffer.Assign(nullptr, 0);
}

void CQrxPacketCore::GetReplyState(QrxPeer& peer, uint32_t* expected_id, uint32_t* last_index) {
  plat::ScopedLock lock(peer.reply_lock);
  if (expected_id) *expected_id = peer.expected_reply;
  if (last_index) *last_index = peer.reply_last;
}

int CQrxPacketCore::AppendFragment(CQrxBuffer& buffer, const QrxPeerHead* head,
                                   const uint8_t* fragment, uint32_t length) {
  size_t add = (head ? sizeof(*head) : 0) + 4 + length;
  if (buffer.Size() + add > kMaxReassembly) return 0;
  if (head) buffer.Append(head, sizeof(*head));
  buffer.Append(&length, 4);
  if (length) buffer.Append(fragment, length);
  return 1;
}
