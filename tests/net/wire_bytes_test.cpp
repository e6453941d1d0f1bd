// What a peer reads, pinned: the packets of messages of every telling size,
// under each cipher and compression the link takes, against digests recorded
// from a sender known to be right, and read back by a receiver.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "net/qrx_codec.h"
#include "net/qrx_packet_core.h"
#include "net/qrx_transforms.h"
#include "packet_fixtures.h"

namespace {

const uint8_t kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                          0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                          0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};

// The largest body whose AES packets of 4000 bytes a receiver still
// reassembles under its cap.
constexpr size_t kLargest = 8380127;

uint64_t Fnv(const std::vector<Bytes>& packets) {
  uint64_t h = 1469598103934665603ull;
  for (const Bytes& p : packets)
    for (uint8_t b : p) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Half compressible, so that the compressed stage is neither empty nor stored.
Bytes Body(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((uint32_t(i) * 2654435761u) >> 27 ^ (i & 0x40));
  return b;
}

struct Link {
  const char* name;
  int key_bits;
  uint32_t cipher, zip;
  int always_crc;
  size_t fragment;
};

struct Recorded {
  size_t link;
  size_t body;
  size_t packets;
  uint64_t digest;
};

const Link kLinks[] = {
    {"aes128", 128, QRX_CIPHER_AES, 0, 1, 4000},          {"aes256", 256, QRX_CIPHER_AES, 0, 1, 4000},
    {"aes128 no crc", 128, QRX_CIPHER_AES, 0, 0, 4000},   {"aes128 frag 37", 128, QRX_CIPHER_AES, 0, 1, 37},
    {"plain", 128, 0, 0, 1, 4000},                        {"aes128 zlib", 128, QRX_CIPHER_AES, QRX_COMPRESS_ZLIB, 1, 4000},
    {"plain zlib", 128, 0, QRX_COMPRESS_ZLIB, 1, 4000},   {"aes192 frag 16", 192, QRX_CIPHER_AES, 0, 1, 16},
    {"aes128 frag 84", 128, QRX_CIPHER_AES, 0, 1, 84},    {"aes256 frag 100", 256, QRX_CIPHER_AES, 0, 1, 100},
    {"aes128 frag 1000", 128, QRX_CIPHER_AES, 0, 1, 1000},
};

// 3919 is the last body of one AES packet of 4000 and 3920 the first of two;
// 3932 and 3933 the same for the plain stage.
const size_t kBodies[] = {0, 1, 15, 16, 17, 3919, 3920, 3932, 3933, 4000, 8001, 12345};

// Recorded from the sender as it stood before its encoding was made cheaper.
const std::vector<Recorded> kRecorded = {
#include "wire_bytes_recorded.inc"
};

// Two messages in a row, the first waiting for its reply: ids and serials
// run on from one to the next.
std::vector<Bytes> Send(const Link& l, size_t n, const Bytes& body) {
  TestLink link(kKey, l.key_bits, l.cipher, l.zip, l.always_crc, l.fragment);
  QrxPeer peer;
  QrxMessage m{};
  const uint32_t header[6] = {3, 229510, 5, 6, 7, 8};
  std::copy(std::begin(header), std::end(header), m.header);
  m.body_length = static_cast<int32_t>(n);
  m.body = n ? const_cast<uint8_t*>(body.data()) : nullptr;
  EXPECT_EQ(link.SendEncoded(peer, m, 1, 0, 0, 0), 1);
  m.header[1] = 229511;
  EXPECT_EQ(link.SendEncoded(peer, m, 0, 0, 0, 1), 1);
  return std::move(link.sent);
}

void ExpectReadBack(const Link& l, size_t n, const Bytes& body, const std::vector<Bytes>& packets) {
  TestLink receiver(kKey, l.key_bits, l.cipher, l.zip, 1, l.fragment);
  QrxPeer in;
  for (const Bytes& p : packets) ASSERT_EQ(receiver.ReceiveBytes(in, p.data(), p.size()), CQrxPacketCore::Take::kOk);
  ASSERT_EQ(receiver.received.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const QrxMessage& m = *receiver.received[i].second;
    EXPECT_EQ(m.header[0], 3u);
    EXPECT_EQ(m.Id(), 229510 + i);
    EXPECT_EQ(m.header[5], 8u);
    ASSERT_EQ(static_cast<size_t>(m.body_length), n);
    EXPECT_TRUE(n == 0 || std::equal(body.begin(), body.end(), m.body));
  }
}

// The record not cut into packets (what a sender frames itself) is the one
// the codec's stages make of the laid-out message.
TEST(QrxWireBytes, TheUncutRecordIsTheCodecs) {
  for (int bits : {128, 256})
    for (size_t n : kBodies) {
      const Bytes body = Body(n);
      QrxMessage m{};
      m.header[1] = 229510;
      m.header[4] = 7;
      m.body_length = static_cast<int32_t>(n);
      m.body = n ? const_cast<uint8_t*>(body.data()) : nullptr;
      TestLink link(kKey, bits, QRX_CIPHER_AES, 0, 1, 4000);
      CQrxBuffer fast, general;
      ASSERT_EQ(link.EncodeRecord(m, 0, 0, fast), 1);
      ASSERT_EQ(LayoutMessage(m, general), 1);
      ASSERT_EQ(CQrxCodec(kKey, bits, QRX_CIPHER_AES, 0).Process(general, 1), 1);
      ASSERT_EQ(fast.Size(), general.Size()) << bits << " " << n;
      EXPECT_TRUE(std::equal(fast.Data(), fast.Data() + fast.Size(), general.Data())) << bits << " " << n;
    }
}

TEST(QrxWireBytes, PacketsAreThoseRecorded) {
  std::vector<Recorded> cases;
  for (size_t l = 0; l < std::size(kLinks); ++l)
    for (size_t n : kBodies) cases.push_back({l, n, 0, 0});
  for (size_t l : {0u, 1u, 4u, 5u}) cases.push_back({l, kLargest, 0, 0});
  std::string table;
  size_t checked = 0;
  for (const Recorded& c : cases) {
    const Link& l = kLinks[c.link];
    const Bytes body = Body(c.body);
    const std::vector<Bytes> packets = Send(l, c.body, body);
    ExpectReadBack(l, c.body, body, packets);
    char line[96];
    std::snprintf(line, sizeof line, "    {%zu, %zu, %zu, 0x%016" PRIx64 "ull},\n", c.link, c.body, packets.size(),
                  Fnv(packets));
    table += line;
    for (const Recorded& r : kRecorded) {
      if (r.link != c.link || r.body != c.body) continue;
      ++checked;
      EXPECT_EQ(packets.size(), r.packets) << l.name << ", body " << c.body;
      EXPECT_EQ(Fnv(packets), r.digest) << l.name << ", body " << c.body;
    }
  }
  EXPECT_EQ(checked, cases.size()) << "the table as this sender makes it:\n" << table;
}

}  // namespace
