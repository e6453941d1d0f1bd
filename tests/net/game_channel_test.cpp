/*
 * Tests how a game channel encrypts, frames and checksums what it sends, without a network.
 * RecordingChannel replaces the two sending methods and stores whole packets in sent. The tests
 * then take those packets apart by offset, or compare them with packets built by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/game_channel_socket.h"
#include "net/qrx_transforms.h"
#include "packet_fixtures.h"
#include "test_secrets.h"

namespace {

using qp_test::TestSecrets;

class RecordingChannel : public CGameChannelSocket {
 public:
  using CGameChannelSocket::CGameChannelSocket;
  // Reports all n bytes as sent, so the caller sees a complete send and does not retry.
  size_t SendAll(QrxPeer&, const uint8_t* data, size_t n) override {
    sent.emplace_back(data, data + n);
    return n;
  }
  size_t SendAllGather(QrxPeer&, const plat::SocketSlice* slices, size_t count) override {
    return RecordPackets(sent, slices, count);
  }
  std::vector<Bytes> sent;
};
using TestChannel = QrxConnection<RecordingChannel>;

TEST(GameChannel, SelectedKeyEncryptsEveryMessageAndEveryPacketHasACrc) {
  plat::Secrets secrets = TestSecrets();
  TestChannel channel(secrets, nullptr, 0, 0, 0);
  EXPECT_EQ(channel.MaxFragment(), 4000u);
  EXPECT_EQ(channel.AlwaysCrc(), 1);
  ASSERT_EQ(channel.SelectKey(2, QRX_CIPHER_AES, 0), 1);
  QrxPeer peer;
  // 5000 bytes plus the stage headers exceed one 4000-byte fragment but not two, hence exactly two
  // packets.
  Bytes body(5000, 0x61);
  QrxMessage m{};
  m.header[1] = 229510;
  m.body_length = static_cast<int32_t>(body.size());
  m.body = body.data();
  ASSERT_EQ(channel.SendEncoded(peer, m, 1, 0, 0, 0), 1);
  ASSERT_EQ(channel.sent.size(), 2u);
  Bytes encoded;
  for (const Bytes& p : channel.sent) {
    EXPECT_EQ(WordAt(p, 12), 1u);
    Bytes zeroed = p;
    // The checksum covers the packet with bytes 12 to 19 set to zero, that is, the flag word and
    // the checksum's own field.
    for (int i = 12; i < 20; ++i) zeroed[i] = 0;
    EXPECT_EQ(WordAt(p, 16), static_cast<uint32_t>(crc32(0L, zeroed.data(), zeroed.size())));
    // The packet header takes 60 bytes; joining what follows, in order, restores the encoded
    // message.
    encoded.insert(encoded.end(), p.begin() + 60, p.end());
  }
  EXPECT_EQ(WordAt(encoded, 0), QRX_CIPHER_AES);
  // Decrypting with the first 16 bytes of block 2 shows the compression stage.
  size_t n = 0;
  // Leaves room for one extra 16-byte AES block.
  std::vector<uint8_t> plain(encoded.size() + 16);
  ASSERT_EQ(CQrxAesTransform::Transform(secrets.channel_keys[2].data(), 128, encoded.data() + 20,
                                        encoded.size() - 20, plain.data(), &n, 0x102), 1);
  // Flag 0 means the body was stored uncompressed. The length after it counts the 28-byte message
  // header and the body, and the message id is the second word after this 20-byte stage header.
  EXPECT_EQ(WordAt(plain, 0), 0u);
  EXPECT_EQ(WordAt(plain, 4), 28u + 5000u);
  EXPECT_EQ(WordAt(plain, 20 + 4), 229510u);
}

TEST(GameChannel, KeyIndexOutsideTheTableIsRefused) {
  TestChannel channel(TestSecrets(), nullptr, 0, 0, 0);
  ASSERT_EQ(channel.SelectKey(1, QRX_CIPHER_AES, 0), 1);
  // The refused calls ask for no cipher and for zlib, so the checks below would fail if a bad
  // index changed any setting before being rejected.
  for (int bad : {-1, 6, 1000}) EXPECT_EQ(channel.SelectKey(bad, 0, QRX_COMPRESS_ZLIB), 0) << bad;
  EXPECT_EQ(channel.CipherFlags(), QRX_CIPHER_AES);
  EXPECT_EQ(channel.CompressFlags(), 0u);
  EXPECT_EQ(channel.KeyBits(), 128);
}

TEST(GameChannel, NullKeyAndNoFlagsStillFrameWithACrc) {
  TestChannel channel(TestSecrets(), nullptr, 0, 0, 0);
  ASSERT_EQ(channel.SetCodecParams(nullptr, 0, 0, 0), 1);
  // A key length of 0 leaves the size at 128 bits.
  EXPECT_EQ(channel.KeyBits(), 128);
  QrxPeer peer;
  QrxMessage m{};
  m.header[1] = 201001;
  ASSERT_EQ(channel.SendEncoded(peer, m, 0, 0, 0, 0), 1);
  ASSERT_EQ(channel.sent.size(), 1u);
  HandPacket h;
  h.fragment = PlainEncoded(201001, {});
  EXPECT_EQ(channel.sent[0], h.Build());
}

TEST(GameChannel, GreetingIsTheRawFirstFrame) {
  TestChannel channel(TestSecrets(), nullptr, 0, 0, 0);
  EXPECT_EQ(channel.ChannelGreetingLength(), 20u);
  EXPECT_STREQ(channel.ChannelGreeting(), TestSecrets().greeting.c_str());
  CQrxBuffer frame;
  ASSERT_EQ(channel.GreetingFrame(frame), 1);
  Bytes want;
  // The length word counts the closing zero byte too: 20 characters plus 1.
  PutU32(want, 21);
  for (char c : TestSecrets().greeting) want.push_back(static_cast<uint8_t>(c));
  want.push_back(0);
  EXPECT_EQ(Bytes(frame.Data(), frame.Data() + frame.Size()), want);
}

}  // namespace
