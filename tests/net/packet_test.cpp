/*
 * Checks the packet path byte for byte: what a TestLink sends is compared with packets built by
 * hand, and hand-built or freshly sent bytes go back in through ReceiveBytes, ParsePacket and
 * DecodeMessage. Outgoing messages are laid out as a record, run through the codec and cut into
 * length-prefixed frames that become packets; receiving undoes those steps. Unread input,
 * half-assembled requests and the awaited reply belong to a QrxPeer, so cases that must not
 * influence one another take a fresh one. Where a direct route exists beside the step-by-step one,
 * both must agree exactly. The log fixture pins error texts under a fixed clock and folder.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "process_scopes.h"
#include "hex_util.h"
#include "net/qrx_codec.h"
#include "net/qrx_packet.h"
#include "net/qrx_packet_core.h"
#include "net/qrx_transforms.h"
#include "packet_fixtures.h"
#include "net/qrx_log.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "platform/text/wire_reader.h"
#include "temp_dir.h"

namespace {

// Used with a key size of 128 bits, so all 16 bytes count. Sender and receiver in a test must
// share it, and the golden ciphertext below holds for this key alone.
const uint8_t kKey16[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The message borrows the bytes of `body`: the vector must outlive it and must not be resized
// meanwhile, and such a message must not go to FreeMessageBody. An empty vector gives a null body
// with length 0, the same as passing no vector.
QrxMessage Message(uint32_t id, Bytes* body = nullptr) {
  QrxMessage m{};
  m.header[1] = id;
  if (body) {
    m.body_length = static_cast<int32_t>(body->size());
    m.body = body->empty() ? nullptr : body->data();
  }
  return m;
}

// Compares a real send with HandPacket, whose defaults (type, serial, id, index and last all 1)
// describe the first packet of a fresh link that fits in one fragment.
TEST(QrxPacket, SentRequestMatchesTheHandBuiltPacket) {
  TestLink link(kKey16, 128, QRX_CIPHER_AES, 0, 1, 4000);
  QrxPeer peer;
  QrxMessage m = Message(201001);
  ASSERT_EQ(link.SendEncoded(peer, m, 1, 0, 0, 0), 1);
  ASSERT_EQ(link.sent.size(), 1u);

  HandPacket h;
  h.reply_wanted = 1;
  // The AES golden of the same request (computed apart from this code).
  h.fragment = FromHex(
      "0001000030000000000000000000000040000000"
      "8bd7c82bf357e8c6dabdb0b8bbb8b303f0f90c6f4c7a775daf8b6ee826aa637d"
      "c6a13b37878f5b826f4f8162a1c8d879c6a13b37878f5b826f4f8162a1c8d879");
  // The fragment is 20 bytes of stage header and 64 of ciphertext, 84 in all. The packet adds the
  // length word, 13 header words and the fragment length word, 60 bytes, which gives 144.
  EXPECT_EQ(ToHex(link.sent[0].data(), link.sent[0].size()), ToHex(h.Build().data(), 144));
  EXPECT_EQ(link.sent[0].size(), 144u);

  // Both start with values that differ from the expected results, so a GetReplyState that wrote
  // nothing would be noticed.
  uint32_t expected = 0, last = 9;
  link.GetReplyState(peer, &expected, &last);
  EXPECT_EQ(expected, 1u);
  EXPECT_EQ(last, 0u);

  // A request without waiting leaves the reply state alone and uses the next ids.
  ASSERT_EQ(link.SendEncoded(peer, m, 0, 0, 0, 0), 1);
  link.GetReplyState(peer, &expected, &last);
  EXPECT_EQ(expected, 1u);
  // Offsets count from the start of the packet: 4 skips the length word, then each header word
  // takes 4 bytes. The serial is header word 1, so it lies at byte 8.
  EXPECT_EQ(WordAt(link.sent[1], 4 + 4), 2u);       // serial
  EXPECT_EQ(WordAt(link.sent[1], 4 + 6 * 4), 2u);   // message id
  EXPECT_EQ(WordAt(link.sent[1], 4 + 10 * 4), 0u);  // reply wanted
}

// Cuts at, just above and just above twice the maximum: 4000 bytes give one packet, 4001 give two
// (4000 and 1), 8001 give three (4000, 4000 and 1). The payload is filler, since framing does not
// look inside it.
TEST(QrxPacket, FragmentsAtTheMaximum) {
  for (size_t size : {4000u, 4001u, 8001u}) {
    TestLink link(nullptr, 0, 0, 0, 0, 4000);
    QrxPeer peer;
    Bytes encoded(size, 0x5A);
    CQrxBuffer frames;
    // Adding 3999 before dividing rounds up: (4001 + 3999) / 4000 = 2, while 4000 bytes still give
    // 1.
    ASSERT_EQ(FramePackets(encoded.data(), encoded.size(), frames, 4000), (size + 3999) / 4000);
    ASSERT_EQ(link.SendMessage(peer, frames, 0, 0), 1);
    ASSERT_EQ(link.sent.size(), (size + 3999) / 4000);
    for (size_t i = 0; i < link.sent.size(); ++i) {
      const Bytes& p = link.sent[i];
      // The fragment length sits after the length word and 13 header words, 4 + 13 * 4 = 56. The
      // first word counts everything after itself, hence fragment length + 56.
      uint32_t l = WordAt(p, 56);
      EXPECT_EQ(WordAt(p, 0), l + 56);
      EXPECT_EQ(l, i + 1 < link.sent.size() ? 4000u : size - 4000 * i);
      EXPECT_EQ(WordAt(p, 4 + 4), i + 1);             // serial
      EXPECT_EQ(WordAt(p, 4 + 6 * 4), 1u);            // same message id
      EXPECT_EQ(WordAt(p, 4 + 7 * 4), i + 1);         // fragment index
      EXPECT_EQ(WordAt(p, 4 + 8 * 4), i + 1 == link.sent.size() ? 1u : 0u);
      EXPECT_EQ(WordAt(p, 12), 0u);                   // no CRC asked
    }
  }
  CQrxBuffer none;
  EXPECT_EQ(FramePackets(nullptr, 0, none, 4000), 0u);
}

// Three causes of failure, each reported as 0: the socket takes nothing, the frames are malformed,
// or the message cannot be laid out.
TEST(QrxPacket, SendFailsWhenAPacketCannotGoWhole) {
  TestLink link(nullptr, 0, 0, 0, 1, 4000);
  QrxPeer peer;
  link.fail_sends = true;
  QrxMessage m = Message(5);
  EXPECT_EQ(link.SendEncoded(peer, m, 0, 0, 0, 0), 0);
  // A frame whose length word runs past its bytes.
  link.fail_sends = false;
  CQrxBuffer frames;
  // Promises 10 bytes where 3 follow. SendMessage has to notice this before anything goes out,
  // which is why `sent` must still be empty afterwards.
  uint32_t n = 10;
  frames.Append(&n, 4);
  frames.Append("abc", 3);
  EXPECT_EQ(link.SendMessage(peer, frames, 0, 0), 0);
  EXPECT_TRUE(link.sent.empty());
  // A negative body length cannot be laid out.
  QrxMessage bad = Message(5);
  bad.body_length = -1;
  EXPECT_EQ(link.SendEncoded(peer, bad, 0, 0, 0, 0), 0);
}

TEST(QrxPacket, Validation) {
  TestLink link(nullptr, 0, 0, 0, 0, 4000);
  // Starts from a good packet with a 10-byte fragment (N = 66, L = 10) and lets each case spoil
  // one thing. Build computes the CRC after applying the length overrides, so a wrong N or L still
  // carries a matching CRC and is refused for its length.
  auto with = [](auto change) {
    HandPacket h;
    h.fragment = Bytes(10, 1);
    change(h);
    return h.Build();
  };
  struct Case {
    const char* what;
    Bytes packet;
    int valid;
  } cases[] = {
      {"good", with([](HandPacket&) {}), 1},
      {"no crc, garbage in the crc word", with([](HandPacket& h) { h.crc = false; }), 1},
      {"bad crc", with([](HandPacket& h) { h.bad_crc = true; }), 0},
      {"N = 57, L = 1", with([](HandPacket& h) { h.fragment = {7}; }), 1},
      {"N = 56, no fragment", with([](HandPacket& h) { h.fragment.clear(); }), 0},
      {"L below N - 56", with([](HandPacket& h) { h.l_override = 9; }), 0},
      {"L above N - 56", with([](HandPacket& h) { h.l_override = 11; }), 0},
      {"fragment above the maximum", with([](HandPacket& h) { h.fragment = Bytes(4001, 1); }), 0},
      {"fragment at the maximum", with([](HandPacket& h) { h.fragment = Bytes(4000, 1); }), 1},
  };
  for (const auto& k : cases) EXPECT_EQ(link.ValidatePacket(k.packet.data(), k.packet.size()), k.valid) << k.what;
  // N = 24: a length that passes no test any more, and is never read past its end.
  Bytes n24;
  PutU32(n24, 24);
  // 24 + 4 = 28 bytes make the packet complete by its own length word, yet it is shorter than the
  // 60 bytes that precede a fragment. The fragment length at byte 56 would lie outside it.
  n24.resize(28, 0);
  EXPECT_EQ(link.ValidatePacket(n24.data(), n24.size()), 0);
  QrxPeer peer;
  EXPECT_EQ(link.ReceiveBytes(peer, n24.data(), n24.size()), CQrxPacketCore::Take::kError);
}

// Feeds one 131-byte packet as 4, 126 and 1 bytes. Nothing may be delivered until the last byte
// arrives, and the partial bytes have to stay in the peer's receive buffer between calls.
TEST(QrxPacket, ReceiveWaitsForWholePackets) {
  TestLink link(nullptr, 0, 0, 0, 0, 4000);
  QrxPeer peer;
  HandPacket h;
  h.fragment = PlainEncoded(211040, Bytes(3, 9));
  Bytes p = h.Build();
  // Exactly 4 bytes, then all but one: wait.
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), 4), CQrxPacketCore::Take::kOk);
  EXPECT_EQ(peer.receive_buffer.Size(), 4u);
  EXPECT_EQ(link.ReceiveBytes(peer, p.data() + 4, p.size() - 5), CQrxPacketCore::Take::kOk);
  EXPECT_TRUE(link.received.empty());
  EXPECT_EQ(link.ReceiveBytes(peer, p.data() + p.size() - 1, 1), CQrxPacketCore::Take::kOk);
  ASSERT_EQ(link.received.size(), 1u);
  // A consumed packet leaves the buffer, so the next bytes are read as a new length word.
  EXPECT_EQ(peer.receive_buffer.Size(), 0u);
  const QrxMessage* m = link.received[0].second;
  EXPECT_EQ(m->Id(), 211040u);
  ASSERT_EQ(m->body_length, 3);
  EXPECT_EQ(m->body[2], 9);
  // A length word of 0 is a connection error at once.
  Bytes zero(8, 0);
  EXPECT_EQ(link.ReceiveBytes(peer, zero.data(), zero.size()), CQrxPacketCore::Take::kError);

  // The largest packet is waited for; one byte more is refused before its bytes come.
  for (uint32_t extra : {0u, 1u}) {
    // A fresh peer for each length keeps bytes left waiting in one round from being read as part
    // of the next.
    QrxPeer fresh;
    const uint32_t n = static_cast<uint32_t>(4000 + kQrxPacketOverhead + extra);
    Bytes word;
    PutU32(word, n);
    // One byte past the length word: 5 bytes in total, far from a whole packet. The length that is
    // allowed keeps all 5 waiting; the one that is too large is an error on the word alone, and
    // the buffer is emptied.
    word.push_back(0);
    EXPECT_EQ(link.ReceiveBytes(fresh, word.data(), word.size()),
              extra ? CQrxPacketCore::Take::kError : CQrxPacketCore::Take::kOk) << n;
    EXPECT_EQ(fresh.receive_buffer.Size(), extra ? 0u : 5u) << n;
  }
}

// Lengths and CRC are right in these packets, so the error can come only from the header field
// that the case changes. The id 0x80000000 is negative when read as a signed 32-bit number.
TEST(QrxPacket, BadHeadersAreHandlingErrors) {
  struct Case {
    const char* what;
    uint32_t type, id, index;
  } cases[] = {{"type 0", 0, 1, 1}, {"type 3", 3, 1, 1}, {"id 0", 1, 0, 1},
               {"negative id", 1, 0x80000000u, 1}, {"index 0", 1, 1, 0}};
  for (const auto& k : cases) {
    TestLink link(nullptr, 0, 0, 0, 0, 4000);
    QrxPeer peer;
    HandPacket h;
    h.type = k.type;
    h.id = k.id;
    h.index = k.index;
    h.fragment = PlainEncoded(7, {});
    Bytes p = h.Build();
    EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), CQrxPacketCore::Take::kError) << k.what;
    // The refused packet must not stay behind, or it would be parsed again with the next bytes.
    EXPECT_EQ(peer.receive_buffer.Size(), 0u) << k.what;
  }
}

// The encoded reply cut into `parts` fragments of a packet each.
std::vector<Bytes> ReplyFragments(uint32_t reply_id, size_t parts) {
  Bytes encoded = PlainEncoded(reply_id, Bytes(90, 0x33));
  std::vector<Bytes> out;
  // Rounds up so that no extra piece appears. The encoded reply is 90 + 28 + 20 + 20 = 158 bytes;
  // for 3 parts the piece is 160 / 3 = 53, giving 53, 53 and 52. Rounding down to 52 would leave 2
  // bytes for a fourth.
  size_t piece = (encoded.size() + parts - 1) / parts;
  for (size_t pos = 0; pos < encoded.size(); pos += piece)
    out.emplace_back(encoded.begin() + pos, encoded.begin() + std::min(encoded.size(), pos + piece));
  return out;
}

// Unlike requests, replies are matched against the one id being waited for. A smaller id is
// ignored and the wait goes on, while a larger id or a gap in the indexes is an error that ends
// the wait, setting the expected id to 0.
TEST(QrxPacket, ReplyMatching) {
  struct Step {
    uint32_t id, index;
  };
  struct Case {
    const char* what;
    uint32_t expected;  // set by the waiting request; 0 for none
    std::vector<Step> steps;
    std::vector<CQrxPacketCore::Take> results;
    bool stored;
    uint32_t expected_after;
  };
  using T = CQrxPacketCore::Take;
  const T ok = T::kOk, err = T::kError;
  // Fragments of three parts; index 3 carries the last flag.
  Case cases[] = {
      {"in order", 5, {{5, 1}, {5, 2}, {5, 3}}, {ok, ok, ok}, true, 0},
      {"id below: a late reply", 5, {{4, 1}}, {ok}, false, 5},
      {"id above", 5, {{6, 1}}, {err}, false, 0},
      {"nothing expected", 0, {{5, 1}}, {err}, false, 0},
      {"index repeated", 5, {{5, 1}, {5, 2}, {5, 1}, {5, 3}}, {ok, ok, ok, ok}, true, 0},
      {"index gap", 5, {{5, 1}, {5, 2}, {5, 4}}, {ok, ok, err}, false, 0},
      {"first fragment missing", 5, {{5, 2}}, {err}, false, 0},
  };
  auto fragments = ReplyFragments(777, 3);
  for (const auto& k : cases) {
    TestLink link(nullptr, 0, 0, 0, 0, 4000);
    QrxPeer peer;
    // Stands in for a request that waits, without sending one. Without this call a fresh peer
    // expects nothing, which is what the "nothing expected" case needs.
    if (k.expected) link.ResetReply(peer, k.expected);
    for (size_t i = 0; i < k.steps.size(); ++i) {
      HandPacket h;
      h.type = 2;
      h.id = k.steps[i].id;
      h.index = k.steps[i].index;
      h.last = h.index == 3 ? 1 : 0;
      // Index 4 has no fragment of its own, so it borrows the third. Its bytes do not matter, as
      // the packet is refused for its index.
      h.fragment = fragments[std::min<size_t>(h.index, 3) - 1];
      Bytes p = h.Build();
      EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), k.results[i]) << k.what << " step " << i;
    }
    // The event is what a waiting caller sees, so it must be set exactly when a complete reply was
    // stored, not on errors or late replies.
    EXPECT_EQ(peer.reply_event.IsSet(), k.stored) << k.what;
    uint32_t expected = 99;
    link.GetReplyState(peer, &expected, nullptr);
    EXPECT_EQ(expected, k.expected_after) << k.what;
    QrxMessage reply{};
    // A stored reply is handed over with its body, which the caller then frees. The body length of
    // 90 also shows that the repeated fragment was not appended twice.
    EXPECT_EQ(link.TakeReply(peer, &reply), k.stored ? 1 : 0) << k.what;
    if (k.stored) {
      EXPECT_EQ(reply.Id(), 777u);
      EXPECT_EQ(reply.body_length, 90);
      FreeMessageBody(&reply);
    }
    EXPECT_TRUE(link.received.empty()) << "replies never reach the owner: " << k.what;
  }
}

TEST(QrxPacket, LateReplyIsKeptUntilANewerRequestWaits) {
  TestLink link(nullptr, 0, 0, 0, 0, 4000);
  QrxPeer peer;
  QrxMessage m = Message(201001);
  ASSERT_EQ(link.SendEncoded(peer, m, 1, 0, 0, 0), 1);  // id 1, waits
  ASSERT_EQ(link.SendEncoded(peer, m, 1, 0, 0, 0), 1);  // id 2, waits: 1 is now late
  HandPacket late;
  late.type = 2;
  late.id = 1;
  // Messages 10 and 11 tell the two replies apart later: TakeReply must return 11, so the one that
  // was never taken has to be gone.
  late.fragment = PlainEncoded(10, {});
  Bytes p = late.Build();
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), CQrxPacketCore::Take::kOk);
  EXPECT_FALSE(peer.reply_event.IsSet());
  HandPacket good = late;
  good.id = 2;
  p = good.Build();
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), CQrxPacketCore::Take::kOk);
  EXPECT_TRUE(peer.reply_event.IsSet());
  // A second reply replaces the first in the slot.
  link.ResetReply(peer, 3);
  good.id = 3;
  good.fragment = PlainEncoded(11, Bytes(4, 1));
  p = good.Build();
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), CQrxPacketCore::Take::kOk);
  QrxMessage reply{};
  ASSERT_EQ(link.TakeReply(peer, &reply), 1);
  EXPECT_EQ(reply.Id(), 11u);
  FreeMessageBody(&reply);
}

// Requests are more lenient than replies: a fragment that does not continue the message under
// reassembly is dropped and the connection goes on. A request_id of 0 means that nothing is under
// reassembly.
TEST(QrxPacket, RequestReassembly) {
  auto encoded = PlainEncoded(211160, Bytes(6068, 0x44));
  // Cuts bytes [from, to) out of the same encoded message, so a test can give any id and index to
  // either piece.
  auto packet = [&](uint32_t id, uint32_t index, size_t from, size_t to, bool last) {
    HandPacket h;
    h.id = id;
    h.index = index;
    h.last = last;
    h.reply_wanted = 0;
    h.fragment.assign(encoded.begin() + from, encoded.begin() + to);
    return h.Build();
  };
  // The largest fragment rather than an exact half: the message is 6068 + 28 + 40 = 6136 bytes, so
  // the second piece has 2136.
  size_t half = 4000;
  TestLink link(nullptr, 0, 0, 0, 0, 4000);
  // These two values are copied into the head of each delivered message, where the owner reads
  // them; the checks below look for 17 and 3.
  link.SetSocketHandle(17);
  link.SetConnectionId(3);
  QrxPeer peer;
  using T = CQrxPacketCore::Take;
  // Index 2 with nothing under reassembly: dropped without error.
  Bytes p = packet(9, 2, half, encoded.size(), true);
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  // A stranger in the middle abandons the message silently.
  p = packet(9, 1, 0, half, false);
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  p = packet(10, 2, half, encoded.size(), true);
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  EXPECT_EQ(peer.request_id, 0u);
  EXPECT_TRUE(link.received.empty());
  // Whole.
  p = packet(11, 1, 0, half, false);
  Bytes q = packet(11, 2, half, encoded.size(), true);
  // Both packets arrive in one call, so ReceiveBytes must go on to the second after taking the
  // first.
  p.insert(p.end(), q.begin(), q.end());
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  ASSERT_EQ(link.received.size(), 1u);
  const QrxPeerHead* head = link.received[0].first;
  EXPECT_EQ(head->socket, 17u);
  EXPECT_EQ(head->message_id, 11u);
  EXPECT_EQ(head->connection_id, 3u);
  EXPECT_EQ(link.received[0].second->Id(), 211160u);
  EXPECT_EQ(link.received[0].second->body_length, 6068);
  // The first fragment of a new message after an unfinished one starts the
  // new message, whole in one packet or in two.
  p = packet(12, 1, 0, half, false);
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  auto single = PlainEncoded(211240, Bytes(4, 7));
  HandPacket one;
  one.id = 13;
  one.index = 1;
  one.last = true;
  one.reply_wanted = 0;
  one.fragment = single;
  p = one.Build();
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  ASSERT_EQ(link.received.size(), 2u);
  EXPECT_EQ(link.received[1].second->Id(), 211240u);
  p = packet(14, 1, 0, half, false);
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  p = packet(15, 1, 0, half, false);
  q = packet(15, 2, half, encoded.size(), true);
  p.insert(p.end(), q.begin(), q.end());
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  ASSERT_EQ(link.received.size(), 3u);
  EXPECT_EQ(link.received[2].first->message_id, 15u);
  EXPECT_EQ(link.received[2].second->body_length, 6068);
  // Index 3 of a message under reassembly after index 1 is still dropped.
  p = packet(16, 1, 0, half, false);
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  p = packet(16, 3, half, encoded.size(), true);
  EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), T::kOk);
  EXPECT_EQ(link.received.size(), 3u);
  // The stray index also abandons what was collected for message 16, so a later index 2 could not
  // complete it.
  EXPECT_EQ(peer.request_id, 0u);
}

// The packets around these messages are well formed, so the stream stays in step: the bad message
// is lost, but the connection is kept and the result is kOk.
TEST(QrxPacket, MessagesThatDoNotParseAreDroppedSilently) {
  struct Case {
    const char* what;
    Bytes fragment;
  };
  Bytes body_too_long = PlainEncoded(5, Bytes(8, 1));
  // Two stage headers of 20 bytes come first, then the record, whose body length is its seventh
  // word, at 24. Words are little-endian, so this byte alone turns 8 into 9.
  body_too_long[40 + 24] = 9;  // body length 9, 8 bytes there
  Bytes negative = PlainEncoded(5, {});
  for (int i = 0; i < 4; ++i) negative[40 + 24 + i] = 0xFF;
  Bytes short_record = PlainEncoded(5, {});
  // The stage headers still state the full size of 48 and 28 bytes, while 2 bytes of the record
  // are gone.
  short_record.resize(short_record.size() - 2);
  Case cases[] = {
      {"body length above what remains", body_too_long},
      {"negative body length", negative},
      {"record shorter than its header", short_record},
      {"stage header cut", Bytes(10, 0)},
  };
  for (const auto& k : cases) {
    TestLink link(nullptr, 0, 0, 0, 0, 4000);
    QrxPeer peer;
    HandPacket h;
    h.fragment = k.fragment;
    Bytes p = h.Build();
    EXPECT_EQ(link.ReceiveBytes(peer, p.data(), p.size()), CQrxPacketCore::Take::kOk) << k.what;
    EXPECT_TRUE(link.received.empty()) << k.what;
  }
}

// The input here is what reassembly collects: a 24-byte head, then for each fragment a length word
// and its bytes. On success the caller owns both the head and the message.
TEST(QrxPacket, ParsePacketBounds) {
  // A head, then frames as they arrived; a frame above the maximum fails.
  Bytes bytes(24, 0);
  Bytes enc = PlainEncoded(42, Bytes(5, 2));
  PutU32(bytes, static_cast<uint32_t>(enc.size()));
  bytes.insert(bytes.end(), enc.begin(), enc.end());
  QrxPeerHead* head = nullptr;
  QrxMessage* msg = nullptr;
  ASSERT_EQ(ParsePacket(bytes.data(), bytes.size(), &head, &msg, nullptr, 0, 0, 0, 4000), 1);
  EXPECT_EQ(msg->Id(), 42u);
  FreeReceived(head, msg);
  // The encoded message is 73 bytes, above a maximum of 16. Both pointers still hold the values
  // just freed, so the null checks prove that a failing ParsePacket resets them.
  EXPECT_EQ(ParsePacket(bytes.data(), bytes.size(), &head, &msg, nullptr, 0, 0, 0, 16), 0);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(msg, nullptr);
  Bytes cut(bytes.begin(), bytes.end() - 3);
  EXPECT_EQ(ParsePacket(cut.data(), cut.size(), &head, &msg, nullptr, 0, 0, 0, 4000), 0);
  // One byte less than the head itself.
  EXPECT_EQ(ParsePacket(bytes.data(), 23, &head, &msg, nullptr, 0, 0, 0, 4000), 0);
}

// A sender that never sets the last flag must not make the receiver's memory grow without end.
// Passing the cap is an error and drops everything collected.
TEST(QrxPacket, ReassemblyIsCapped) {
  TestLink link(nullptr, 0, 0, 0, 0, 4000);
  QrxPeer peer;
  HandPacket h;
  h.crc = false;
  h.last = 0;
  h.id = 3;
  h.fragment = Bytes(4000, 0);
  // Each fragment costs 4004 bytes, its length word included, and the first one to pass the cap is
  // refused. With a cap of 10000, for example, two would fit (8008) and the third (12012) would
  // fail: 10000 / 4004 + 1 = 3.
  size_t limit = CQrxPacketCore::kMaxReassembly / 4004 + 1;
  CQrxPacketCore::Take last = CQrxPacketCore::Take::kOk;
  size_t i = 1;
  // Allows one packet beyond the expected limit, so a cap that acts too late shows up as a failed
  // check and not as an endless loop. `i` is raised once more after the refusal, hence i - 1
  // below.
  for (; i <= limit + 1 && last == CQrxPacketCore::Take::kOk; ++i) {
    h.index = static_cast<uint32_t>(i);
    Bytes p = h.Build();
    last = link.ReceiveBytes(peer, p.data(), p.size());
  }
  EXPECT_EQ(last, CQrxPacketCore::Take::kError);
  EXPECT_EQ(i - 1, limit);
  EXPECT_EQ(peer.request_id, 0u);
  EXPECT_EQ(peer.request_buffer.Size(), 0u);
}

// TCP keeps no packet boundaries, so the receiver must give the same messages however the stream
// is split, and in the order sent.
TEST(QrxPacket, AnyCutOfTheStreamGivesTheSameMessages) {
  // A server-like sender: notifications of several sizes, some in many packets.
  TestLink sender(kKey16, 128, QRX_CIPHER_AES, 0, 1, 4000);
  QrxPeer out;
  std::mt19937 rng(99);
  std::vector<Bytes> bodies;
  for (size_t n : {0u, 1u, 100u, 3971u, 3972u, 9000u, 20000u}) {
    Bytes body(n);
    for (auto& b : body) b = static_cast<uint8_t>(rng());
    bodies.push_back(body);
    // The id carries the body size, so the receiving side can tell both the order and the identity
    // of what arrives.
    QrxMessage m = Message(211000 + static_cast<uint32_t>(n), &bodies.back());
    ASSERT_EQ(sender.SendEncoded(out, m, 0, 0, 0, 0), 1);
  }
  Bytes stream;
  for (auto& p : sender.sent) stream.insert(stream.end(), p.begin(), p.end());

  for (int round = 0; round < 20; ++round) {
    TestLink receiver(kKey16, 128, QRX_CIPHER_AES, 0, 1, 4000);
    QrxPeer in;
    size_t pos = 0;
    while (pos < stream.size()) {
      // The first ten rounds use cuts of 1 to 64 bytes, which often fall inside a length word or
      // header; the others go up to 9000 bytes and can hold several packets at once. The fixed
      // seed makes a failing round repeatable.
      size_t n = std::min<size_t>(stream.size() - pos, 1 + rng() % (round < 10 ? 64 : 9000));
      ASSERT_EQ(receiver.ReceiveBytes(in, stream.data() + pos, n), CQrxPacketCore::Take::kOk);
      pos += n;
    }
    ASSERT_EQ(receiver.received.size(), bodies.size()) << round;
    for (size_t i = 0; i < bodies.size(); ++i) {
      const QrxMessage* m = receiver.received[i].second;
      EXPECT_EQ(m->Id(), 211000 + bodies[i].size());
      ASSERT_EQ(static_cast<size_t>(m->body_length), bodies[i].size());
      EXPECT_TRUE(std::equal(bodies[i].begin(), bodies[i].end(), m->body));
    }
  }
}

TEST(QrxPacket, SendingInOneGoGivesThePacketsOfTheGeneralPath) {
  // The fast path lays the ciphertext out packet by packet; blocks that cross a
  // boundary and fragments shorter than a block are where it can go wrong.
  std::mt19937 rng(7);
  for (size_t fragment : {1u, 16u, 37u, 100u, 4000u}) {
    // The record and compression headers before the body take 28 + 20 = 48 bytes, three AES
    // blocks. Bodies of 15, 16 and 17 bytes therefore end just before, on and just after a block
    // boundary, and 3952 and 3953 bring the plaintext to 4000 and 4001.
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 52u, 53u, 100u, 500u, 3952u, 3953u, 4000u, 8001u}) {
      Bytes body(n);
      for (auto& b : body) b = static_cast<uint8_t>(rng());
      QrxMessage m = Message(229510, &body);
      TestLink fast(kKey16, 128, QRX_CIPHER_AES, 0, 1, fragment);
      TestLink general(kKey16, 128, QRX_CIPHER_AES, 0, 1, fragment);
      // Without this check both links might take the general route, and the comparison would prove
      // nothing.
      ASSERT_TRUE(fast.SendsInOneCall(0, 0));
      QrxPeer a, b;
      ASSERT_EQ(fast.SendEncoded(a, m, 1, 0, 0, 0), 1);
      CQrxBuffer record, frames;
      ASSERT_EQ(LayoutMessage(m, record), 1);
      // The general route done by hand; the codec must run before framing, because frames are cuts
      // of the encrypted bytes.
      ASSERT_EQ(CQrxCodec(kKey16, 128, QRX_CIPHER_AES, 0).Process(record, 1), 1);
      ASSERT_GT(FramePackets(record.Data(), record.Size(), frames, fragment), 0u);
      ASSERT_EQ(general.SendMessage(b, frames, 1, 1), 1);
      ASSERT_EQ(fast.sent.size(), general.sent.size()) << fragment << " " << n;
      for (size_t i = 0; i < fast.sent.size(); ++i)
        ASSERT_EQ(ToHex(fast.sent[i].data(), fast.sent[i].size()),
                  ToHex(general.sent[i].data(), general.sent[i].size()))
            << fragment << " " << n << " packet " << i;
      // A second message takes the serials after the first's.
      ASSERT_EQ(fast.SendEncoded(a, m, 0, 0, 0, 0), 1);
      // Both messages have the same size and so the same number of packets. An empty body encodes
      // to 84 bytes, which at 37 per fragment makes 3 packets: serials 1 to 3, then 4 to 6.
      EXPECT_EQ(WordAt(fast.sent.back(), 4 + 4), 2 * general.sent.size());
    }
  }
}

TEST(QrxPacket, PacketsLaidOutAtOnceAreThoseOfTheGeneralPath) {
  // A server's reply or notification: its own type, message id and serials.
  std::mt19937 rng(11);
  for (size_t fragment : {1u, 37u, 4000u}) {
    for (size_t n : {0u, 1u, 16u, 17u, 3952u, 4000u, 4096u, 8001u}) {
      Bytes body(n);
      for (auto& b : body) b = static_cast<uint8_t>(rng());
      QrxMessage m = Message(10, &body);
      TestLink link(kKey16, 128, QRX_CIPHER_AES, 0, 1, fragment);
      CQrxBuffer wire, record, frames;
      // 5 is the last serial already used, so the first packet carries 6. The return value is the
      // number of packets, which the caller needs to move its serials on.
      const size_t packets = link.EncodePackets(m, kQrxTypeReply, 77, 0, 5, true, wire);
      ASSERT_EQ(LayoutMessage(m, record), 1);
      ASSERT_EQ(CQrxCodec(kKey16, 128, QRX_CIPHER_AES, 0).Process(record, 1), 1);
      ASSERT_GT(FramePackets(record.Data(), record.Size(), frames, fragment), 0u);
      Bytes general;
      plat::WireReader r(frames.Data(), frames.Size());
      uint32_t index = 0;
      while (r.Remaining() > 0) {
        ++index;
        const uint32_t len = r.U32();
        HandPacket h;
        h.type = kQrxTypeReply;
        h.serial = 5 + index;
        h.id = 77;
        h.index = index;
        std::string_view bytes = r.View(len);
        h.fragment.assign(bytes.begin(), bytes.end());
        // Must come after the fragment has been read: the last flag belongs to the frame that
        // leaves nothing behind it.
        h.last = r.Remaining() == 0 ? 1 : 0;
        Bytes p = h.Build();
        general.insert(general.end(), p.begin(), p.end());
      }
      ASSERT_EQ(packets, index) << fragment << " " << n;
      ASSERT_EQ(ToHex(wire.Data(), wire.Size()), ToHex(general.data(), general.size())) << fragment << " " << n;
    }
  }
  // Other flags are not laid out this way.
  TestLink zipped(kKey16, 128, QRX_CIPHER_AES, QRX_COMPRESS_ZLIB, 1, 4000);
  CQrxBuffer wire;
  QrxMessage m = Message(10);
  // 0 packets tells the caller that nothing was laid out and that the general route is needed.
  EXPECT_EQ(zipped.EncodePackets(m, kQrxTypeReply, 1, 0, 0, true, wire), 0u);
}

TEST(QrxPacket, MessagesDecodeWhereTheyLieAsTheGeneralPathDecodesThem) {
  // Blocks across fragments, fragments shorter than a block, and a stage
  // that is not the plain one (compressed) all give the joined decode's message.
  std::mt19937 rng(5);
  for (uint32_t zip : {0u, QRX_COMPRESS_ZLIB}) {
    for (size_t fragment : {1u, 16u, 37u, 100u, 4000u}) {
      for (size_t n : {0u, 1u, 15u, 16u, 17u, 100u, 3953u, 8001u}) {
        Bytes body(n);
        // A short repeating pattern compresses well, while random bytes hardly shrink.
        for (size_t i = 0; i < n; ++i) body[i] = static_cast<uint8_t>(zip ? i % 7 : rng());
        QrxMessage m = Message(229510, &body);
        CQrxBuffer record, frames;
        ASSERT_EQ(LayoutMessage(m, record), 1);
        ASSERT_EQ(CQrxCodec(kKey16, 128, QRX_CIPHER_AES, zip).Process(record, 1), 1);
        ASSERT_GT(FramePackets(record.Data(), record.Size(), frames, fragment), 0u);
        QrxMessage* got = nullptr;
        // The call is the same for both values of `zip`, so the decoder has to learn from the
        // encoded bytes whether to decompress.
        ASSERT_EQ(DecodeMessage(frames.Data(), frames.Size(), &got, kKey16, 128, 0, 0, fragment), 1)
            << zip << " " << fragment << " " << n;
        EXPECT_EQ(got->Id(), 229510u);
        ASSERT_EQ(static_cast<size_t>(got->body_length), n);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), got->body)) << zip << " " << fragment << " " << n;
        // The body is a separate allocation, so it goes before the struct that points to it.
        FreeMessageBody(got);
        delete got;
      }
    }
  }
  // A body length beyond the decrypted bytes, or a cipher stage cut short, is refused as before.
  Bytes body(40, 3);
  QrxMessage m = Message(5, &body);
  CQrxBuffer record, frames;
  ASSERT_EQ(LayoutMessage(m, record), 1);
  // Changes the length from 40 to 200 while the record is still plain; after Process these bytes
  // would be ciphertext.
  record.Data()[24] = 200;  // the body length word
  ASSERT_EQ(CQrxCodec(kKey16, 128, QRX_CIPHER_AES, 0).Process(record, 1), 1);
  ASSERT_GT(FramePackets(record.Data(), record.Size(), frames, 4000), 0u);
  QrxMessage* got = nullptr;
  EXPECT_EQ(DecodeMessage(frames.Data(), frames.Size(), &got, kKey16, 128, 0, 0, 4000), 0);
  EXPECT_EQ(got, nullptr);
  CQrxBuffer cut;
  // Removes exactly one AES block, so the rest is still a whole number of blocks and its size
  // alone does not give the cut away.
  ASSERT_GT(FramePackets(record.Data(), record.Size() - 16, cut, 4000), 0u);
  EXPECT_EQ(DecodeMessage(cut.Data(), cut.Size(), &got, kKey16, 128, 0, 0, 4000), 0);
}

// A copy owns its body, so freeing it leaves the source intact; here the source body belongs to a
// vector and must not be freed.
TEST(QrxPacket, CopyAndFreeMessages) {
  Bytes body = {1, 2, 3};
  QrxMessage src = Message(8, &body);
  QrxMessage dst{};
  ASSERT_EQ(CopyMessage(&dst, &src), 1);
  EXPECT_NE(dst.body, src.body);
  EXPECT_EQ(dst.body[2], 3);
  FreeMessageBody(&dst);
  EXPECT_EQ(dst.body, nullptr);
  QrxMessage empty = Message(9);
  ASSERT_EQ(CopyMessage(&dst, &empty), 1);
  EXPECT_EQ(dst.body, nullptr);
  QrxMessage lying = Message(9);
  // A length of 5 with a null body: copying has to fail before it reads from the pointer, and
  // leave the destination without a body.
  lying.body_length = 5;
  EXPECT_EQ(CopyMessage(&dst, &lying), 0);
  EXPECT_EQ(dst.body, nullptr);
}

// The log lines of bad packets and of frames that do not decompose are read
// by people chasing a broken stream: their texts stay as they are.
class PacketLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Folder and clock are in place before the log starts, so its file lands in the temporary
    // folder under the pinned date, the name NewLines reads.
    folder_.emplace(dir_.path());
    clock_scope_.emplace(&clock_);
    plat::LocalTime t;
    t.year = 2016;
    t.month = 4;
    t.day = 19;
    t.hour = 12;
    clock_.SetNow(t);
    QrxLogInit("Pin", 0);
  }
  void TearDown() override {
    // Ends the log while the test's clock and folder are still in force, then lifts them in
    // reverse order.
    QrxLogTerm();
    clock_scope_.reset();
    folder_.reset();
  }
  // The lines written since the last call, without their stamps.
  std::vector<std::string> NewLines() {
    // A file that does not exist yet counts as empty, so the result is no lines rather than a
    // failure.
    std::string all = plat::ReadWholeFile(dir_.File("Pin20160419.log")).value_or("");
    std::vector<std::string> lines;
    for (size_t pos = taken_; pos < all.size();) {
      size_t end = all.find("\r\n", pos);
      if (end == std::string::npos) break;
      // The stamp is 10 characters of date, 2 spaces, 8 of time and 2 spaces, 22 in all.
      lines.push_back(all.substr(pos + 22, end - pos - 22));  // "2016/04/19  12:00:00  "
      pos = end + 2;
    }
    taken_ = all.size();
    return lines;
  }
  TempDir dir_;
  plat::ManualClock clock_;
  // Optional so that TearDown can end the scopes at a chosen moment, before the clock and
  // directory they rely on are destroyed.
  std::optional<qp_test::ClockScope> clock_scope_;
  std::optional<qp_test::ProgramFolderScope> folder_;
  // Byte offset in the log file up to which lines were already handed out.
  size_t taken_ = 0;
};

TEST_F(PacketLogTest, BadLengthsAndDecompositionErrorsLogTheirTexts) {
  auto stream = [](auto change) {
    HandPacket h;
    h.fragment = Bytes(10, 1);
    change(h);
    return h.Build();
  };
  Bytes zero(8, 0);
  Bytes n24;
  PutU32(n24, 24);
  n24.resize(28, 0);
  struct Case {
    const char* what;
    Bytes bytes;
    const char* line;
  } cases[] = {
      {"length word 0", zero, "packet length word 0, connection error"},
      {"N = 24", n24, "bad packet length 24"},
      {"N above the maximum", stream([](HandPacket& h) { h.n_override = 4057; }), "bad packet length 4057"},
      {"L disagrees with N", stream([](HandPacket& h) { h.l_override = 9; }),
       "packet fragment length 9 disagrees with packet length 66"},
      {"bad crc", stream([](HandPacket& h) { h.bad_crc = true; }), "packet crc error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestLink link(nullptr, 0, 0, 0, 0, 4000);
    QrxPeer peer;
    EXPECT_EQ(link.ReceiveBytes(peer, k.bytes.data(), k.bytes.size()), CQrxPacketCore::Take::kError);
    // Comparing the whole list also rules out a second line for the same error.
    EXPECT_EQ(NewLines(), std::vector<std::string>{k.line});
  }

  // Reassembled frames: a head, then length words and bytes.
  auto frames = [](std::initializer_list<std::pair<int32_t, size_t>> list) {
    Bytes b(24, 0);
    for (auto [word, bytes] : list) {
      PutU32(b, static_cast<uint32_t>(word));
      b.resize(b.size() + bytes, 7);
    }
    return b;
  };
  struct Frames {
    const char* what;
    Bytes bytes;
    const char* line;
  } parse_cases[] = {
      {"frame above the maximum", frames({{17, 17}}), "packet length error! len = 17"},
      {"frame shorter than its word", frames({{12, 5}}), "packet decompose error! len = 12"},
      {"negative frame length", frames({{-5, 8}}), "packet decompose error! len = -5"},
  };
  for (const Frames& k : parse_cases) {
    SCOPED_TRACE(k.what);
    QrxPeerHead* head = nullptr;
    QrxMessage* msg = nullptr;
    // With a maximum of 16, a complete frame of 17 fails on size alone. A word of -5 is reported
    // as a decompose error, not as too long, so it must not be taken for a huge unsigned length.
    EXPECT_EQ(ParsePacket(k.bytes.data(), k.bytes.size(), &head, &msg, nullptr, 0, 0, 0, 16), 0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{k.line});
  }

  // A message whose body-length word says more (or less than nothing) than
  // the bytes that follow it.
  auto lying = [](int32_t length) {
    Bytes enc = PlainEncoded(42, Bytes(5, 3));
    std::memcpy(&enc[40 + 24], &length, 4);  // after both stage headers
    Bytes b(24, 0);
    PutU32(b, static_cast<uint32_t>(enc.size()));
    b.insert(b.end(), enc.begin(), enc.end());
    return b;
  };
  Frames lengths[] = {
      {"a body length above the bytes", lying(1000), "message 42: body length 1000, but 5 bytes follow: dropped"},
      {"the largest body length", lying(INT32_MAX), "message 42: body length 2147483647, but 5 bytes follow: dropped"},
      {"a negative body length", lying(-1), "message 42: body length -1, but 5 bytes follow: dropped"},
  };
  for (const Frames& k : lengths) {
    SCOPED_TRACE(k.what);
    QrxPeerHead* head = nullptr;
    QrxMessage* msg = nullptr;
    EXPECT_EQ(ParsePacket(k.bytes.data(), k.bytes.size(), &head, &msg, nullptr, 0, 0, 0, 4000), 0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{k.line});
  }
}

}  // namespace
