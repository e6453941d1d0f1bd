/*
 * Checks the byte layout of records exchanged with the hall, the block codec that encodes them,
 * and the cookie-matched wait for a sign. The layout tests fill a struct, view it as raw bytes and
 * compare it with a fixture built from explicit offsets; one of them also sends its record through
 * the codec and back. The sign tests share a fixture that gives each test a fresh request table
 * and a log in a temporary folder. There, Begin hands out a cookie, Answer delivers a raw record
 * carrying it, and Wait or Cancel ends the request.
 */
#include "process_scopes.h"
#include "frame/core/hall/hall_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <cstring>
#include <string>
#include <thread>

#include "frame/core/hall/hall_sign_requests.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/messages/sync.h"
#include "record_bytes.h"
#include "temp_dir.h"

namespace {

// Only the first 16 bytes are the AES key. The 0xEE filler would change the expected ciphertext if
// the codec let later bytes of the block into the key.
std::array<uint8_t, 128> FipsKeyBlock() {
  std::array<uint8_t, 128> block{};
  for (int i = 0; i < 128; ++i) block[i] = static_cast<uint8_t>(i < 16 ? i : 0xEE);
  return block;
}

// The unsigned loop variable keeps both digit indexes within 0 to 15: byte 0xd8 gives 13 and 8, so
// "d8". With a signed char, bytes from 0x80 up would index before the table.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Copies the whole object, including fields the test never set, so records must start from {} for
// those bytes to compare as zero. A changed struct size fails the comparison too.
template <class T>
std::string Bytes(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof(T));
}

TEST(HallCodec, WholeBlocksAreAesAndAShortTailPassesUnchanged) {
  // FIPS-197 appendix C.1: key 00..0f, plaintext 00112233..ff.
  const std::string plain("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
  const std::string cipher = "69c4e0d86a7b0430d8cdb78070b4c55a";
  CHallCodec codec(FipsKeyBlock());
  // Two equal blocks plus two bytes, 2 * 16 + 2 = 34. Repeating the block exposes chaining, which
  // would make the second ciphertext differ from the first.
  std::string record = std::string(plain.data(), 16) + std::string(plain.data(), 16) + "ab";
  ASSERT_EQ(record.size(), 34u);
  // The 16 extra X bytes are a guard area: padding the tail to a full block would overwrite some
  // of them.
  std::string out(record.size() + 16, 'X');
  codec.Encode(record.size(), record.data(), out.data());
  EXPECT_EQ(Hex(out.substr(0, 16)), cipher);
  EXPECT_EQ(Hex(out.substr(16, 16)), cipher) << "each block on its own";
  EXPECT_EQ(out.substr(32, 2), "ab") << "a partial tail is copied";
  EXPECT_EQ(out.substr(34), std::string(16, 'X')) << "nothing written past the record";

  std::string back(34, '\0');
  codec.Decode(34, out.data(), back.data());
  EXPECT_EQ(back, record);
  // In place, and records shorter than a block.
  std::string in_place = record;
  codec.Encode(in_place.size(), in_place.data(), in_place.data());
  EXPECT_EQ(in_place, out.substr(0, 34));
  std::string tiny = "abc";
  codec.Decode(3, tiny.data(), tiny.data());
  EXPECT_EQ(tiny, "abc");
  // Zero length must return without touching the null pointers.
  codec.Encode(0, nullptr, nullptr);
}

TEST(HallRecords, OutgoingRecordsHaveTheirBytesAtTheirOffsets) {
  HallStatusRecord status{};
  status.status = 0x10001;
  status.user_id = 1001;
  status.table_no = 6;
  status.chair = 2;
  status.version_word1 = 3;
  status.look_on = 1;
  status.lost_during_game = 1;
  status.game_id = 77;
  status.version_word2 = 4;
  status.room_id = 31;
  // The named fields end at byte 40; comparing all 188 bytes also requires the remainder to stay
  // zero.
  EXPECT_EQ(Bytes(status), RecordBytes(188)
                               .Word(0, 0x10001)
                               .Word(4, 1001)
                               .Word(8, 6)
                               .Word(12, 2)
                               .Word(16, 3)
                               .Word(20, 1)
                               .Word(24, 1)
                               .Word(28, 77)
                               .Word(32, 4)
                               .Word(36, 31)
                               .Str());

  HallUrlRecord url{};
  url.main_window = 0x40000123;
  url.user_id = 1001;
  url.game_id = 77;
  url.hall_room_id = 301;
  url.number = 1;
  std::strcpy(url.text, "http://shop.example/?clothesid=5");
  EXPECT_EQ(Bytes(url), RecordBytes(544)
                            .Word(0, 0x40000123)
                            .Word(4, 1001)
                            .Word(8, 77)
                            .Word(12, 301)
                            .Word(16, 1)
                            .Text(20, "http://shop.example/?clothesid=5")
                            .Str());

  HallRoomSwitchRecord sw{};
  sw.head_value = 1;
  sw.user_id = 1001;
  sw.game_id = 77;
  sw.hall_room_id = 301;
  sw.table_no = 6;
  sw.chair = 2;
  sw.target_room_id = -1;
  std::string fixture =
      RecordBytes(160).Word(0, 1).Word(4, 1001).Word(8, 77).Word(12, 301).Word(16, 6).Word(20, 2).Word(24, -1).Str();
  EXPECT_EQ(Bytes(sw), fixture);
  // 160 and 544 are whole blocks: the encoded record keeps its length and decodes back.
  CHallCodec codec(FipsKeyBlock());
  std::string encoded = codec.EncodeRecord(sw);
  ASSERT_EQ(encoded.size(), 160u);
  // Without this check, a codec that merely copied its input both ways would pass the round trip
  // below.
  EXPECT_NE(encoded, fixture);
  std::string decoded(160, '\0');
  codec.Decode(160, encoded.data(), decoded.data());
  EXPECT_EQ(decoded, fixture);
}

// The folder scope opens before the log and closes after it, so logging runs only while the scope
// is active. It is optional so that TearDown can end it explicitly, while dir_ still exists.
class SignRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace(dir_.path());
    QrxLogInit("Frame", 0);
  }
  void TearDown() override {
    QrxLogTerm();
    folder_.reset();
  }
  // An unreadable log becomes empty text, so a search for a message fails as an ordinary
  // expectation.
  std::string Log() const { return plat::ReadWholeFile(QrxLogFilePath()).value_or(""); }
  // Builds the full 288 bytes, then keeps the first size bytes. The cookie occupies bytes 268 to
  // 271, so 272 is the shortest length that holds it whole and 271 loses its last byte.
  static std::string Answer(int user, const std::string& sign, uint32_t cookie, size_t size = 288) {
    RecordBytes r(288);
    r.Word(0, user).Text(8, sign).Word(268, static_cast<int32_t>(cookie));
    return r.Str().substr(0, size);
  }

  TempDir dir_;
  std::optional<qp_test::ProgramFolderScope> folder_;
  CHallSignRequests requests_;
};

TEST_F(SignRequestsTest, AnAnswerFromAnotherThreadWakesTheWaiterWithTheText) {
  uint32_t cookie = requests_.Begin(1001);
  EXPECT_NE(cookie, 0u);
  // This second request for the same user stays pending, so the answer below has to be matched by
  // cookie, not by user.
  EXPECT_NE(requests_.Begin(1001), cookie) << "each request its own cookie";
  // The answer may arrive before or after Wait starts, and both orders must work. The lambda
  // captures cookie by reference, so the thread has to be joined before cookie is assigned again.
  std::thread hall([&] {
    std::string a = Answer(1001, "9f86d081884c7d65", cookie);
    EXPECT_EQ(requests_.Answer(a.data(), a.size()), 1);
  });
  EXPECT_EQ(requests_.Wait(cookie, plat::kInfinite), "9f86d081884c7d65");
  hall.join();
  // A record that ends right after the cookie is enough.
  cookie = requests_.Begin(1001);
  std::string a = Answer(1001, "s", cookie, 272);
  EXPECT_EQ(requests_.Answer(a.data(), a.size()), 1);
  // A zero timeout suffices because the answer was stored before the wait began.
  EXPECT_EQ(requests_.Wait(cookie, 0), "s");
}

TEST_F(SignRequestsTest, WrongUserLateAnswerAndUnknownCookieGiveNoSign) {
  uint32_t cookie = requests_.Begin(1001);
  std::string wrong = Answer(1002, "abc", cookie);
  EXPECT_EQ(requests_.Answer(wrong.data(), wrong.size()), 1) << "still wakes the waiter";
  EXPECT_EQ(requests_.Wait(cookie, plat::kInfinite), "");
  EXPECT_NE(Log().find("for user 1002, asked for 1001"), std::string::npos);

  cookie = requests_.Begin(1001);
  // Timing out also removes the request, which is why the late answer below returns 0.
  EXPECT_EQ(requests_.Wait(cookie, 0), "") << "no answer in time";
  std::string late = Answer(1001, "abc", cookie);
  EXPECT_EQ(requests_.Answer(late.data(), late.size()), 0) << "the request is gone";
  EXPECT_NE(Log().find("unknown request"), std::string::npos);

  std::string foreign = Answer(1001, "abc", 0xDEADBEEF);
  EXPECT_EQ(requests_.Answer(foreign.data(), foreign.size()), 0);
  cookie = requests_.Begin(1001);
  std::string shorter = Answer(1001, "abc", cookie, 271);
  // A record that is too short is refused and leaves the request pending, so it still needs the
  // Cancel below.
  EXPECT_EQ(requests_.Answer(shorter.data(), shorter.size()), 0);
  EXPECT_NE(Log().find("271 bytes, too short"), std::string::npos);
  EXPECT_EQ(requests_.Answer(nullptr, 0), 0);
  requests_.Cancel(cookie);
  // Zero here also shows that both earlier waits, the mismatched one and the timed-out one,
  // removed their requests.
  EXPECT_EQ(requests_.PendingCount(), 0u);
}

TEST_F(SignRequestsTest, AnUnterminatedSignIsCutAt255Bytes) {
  uint32_t cookie = requests_.Begin(7);
  RecordBytes r(288);
  // The 256 letters fill bytes 8 to 263 with no terminator among them. Getting 255 back shows that
  // the reader limits the length itself and does not rely on finding a zero.
  r.Word(0, 7).Text(8, std::string(256, 'k')).Word(268, static_cast<int32_t>(cookie));
  EXPECT_EQ(requests_.Answer(r.Data(), r.Size()), 1);
  EXPECT_EQ(requests_.Wait(cookie, 0), std::string(255, 'k'));
}

}  // namespace
