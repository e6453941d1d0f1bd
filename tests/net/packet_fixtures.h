#pragma once
// Packets and encoded messages built byte by byte, apart from the library's
// own encoder, so that tests pin the wire format itself.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "net/qrx_packet.h"
#include "net/qrx_packet_core.h"

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The message record with both codec stages stored unchanged (flags 0).
inline Bytes PlainEncoded(uint32_t id, const Bytes& body) {
  Bytes msg;
  PutU32(msg, 0);
  PutU32(msg, id);
  for (int i = 0; i < 4; ++i) PutU32(msg, 0);
  PutU32(msg, static_cast<uint32_t>(body.size()));
  msg.insert(msg.end(), body.begin(), body.end());
  Bytes comp;
  for (uint32_t w : {0u, uint32_t(msg.size()), 0u, 0u, uint32_t(msg.size())}) PutU32(comp, w);
  comp.insert(comp.end(), msg.begin(), msg.end());
  Bytes out;
  for (uint32_t w : {0u, uint32_t(comp.size()), 0u, 0u, uint32_t(comp.size())}) PutU32(out, w);
  out.insert(out.end(), comp.begin(), comp.end());
  return out;
}

struct HandPacket {
  uint32_t type = 1, serial = 1, id = 1, index = 1, last = 1, reply_wanted = 0;
  Bytes fragment;
  bool crc = true;
  // Overrides to make malformed packets: 0 means "as it should be".
  int64_t n_override = -1, l_override = -1;
  bool bad_crc = false;

  Bytes Build() const {
    Bytes p;
    uint32_t n = n_override >= 0 ? uint32_t(n_override) : uint32_t(fragment.size() + 56);
    uint32_t l = l_override >= 0 ? uint32_t(l_override) : uint32_t(fragment.size());
    PutU32(p, n);
    uint32_t words[13] = {type, serial, 0, 0, 0, 0, id, index, last, 0, reply_wanted, 0, 0};
    for (uint32_t w : words) PutU32(p, w);
    PutU32(p, l);
    p.insert(p.end(), fragment.begin(), fragment.end());
    if (crc) {
      uint32_t c = static_cast<uint32_t>(crc32(0L, p.data(), static_cast<uInt>(p.size())));
      if (bad_crc) c ^= 1;
      p[12] = 1;
      for (int i = 0; i < 4; ++i) p[16 + i] = static_cast<uint8_t>(c >> (8 * i));
    }
    return p;
  }
};

// A gathered send cut back into its packets (each is its length word and 4
// bytes more), as a list of sends of one packet each would have left them.
inline size_t RecordPackets(std::vector<Bytes>& sent, const plat::SocketSlice* slices, size_t count) {
  Bytes stream;
  for (size_t i = 0; i < count; ++i) {
    const auto* p = static_cast<const uint8_t*>(slices[i].data);
    stream.insert(stream.end(), p, p + slices[i].size);
  }
  for (size_t at = 0; at + 4 <= stream.size();) {
    uint32_t length;
    std::memcpy(&length, stream.data() + at, 4);
    size_t end = std::min(stream.size(), at + size_t{length} + 4);
    sent.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  return stream.size();
}

// A packet path whose "socket" is a list of sent packets and a list of
// messages handed to the owner.
class TestLink : public CQrxPacketCore {
 public:
  using CQrxPacketCore::CQrxPacketCore;
  ~TestLink() override {
    for (auto& m : received) FreeReceived(m.first, m.second);
  }
  size_t SendAll(QrxPeer&, const uint8_t* data, size_t n) override {
    if (fail_sends) return 0;
    sent.emplace_back(data, data + n);
    return n;
  }
  size_t SendAllGather(QrxPeer&, const plat::SocketSlice* slices, size_t count) override {
    return fail_sends ? 0 : RecordPackets(sent, slices, count);
  }
  void OnMessage(QrxPeerHead* head, QrxMessage* message) override {
    received.emplace_back(head, message);
  }
  std::vector<Bytes> sent;
  std::vector<std::pair<QrxPeerHead*, QrxMessage*>> received;
  bool fail_sends = false;
};

inline uint32_t WordAt(const Bytes& b, size_t off) {
  return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
         uint32_t(b[off + 3]) << 24;
}
