// Every record of the game channel against bytes laid out by hand from the
// protocol's stated offsets: a field at the wrong place, on either end, fails
// here rather than passing silently between the client and the local server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/protocol/protocol_records.h"
#include "rules/table_records.h"

namespace {

// One field of a record: where the protocol puts it and a value (or text) to put there.
template <class T>
struct Field {
  // Counted in bytes from the start of the record. It places the value in the hand-made bytes and
  // also names the field in the trace when a read goes wrong.
  size_t offset;
  // Signed, so that changes such as -20 and markers such as -1 can be listed as they are. It is
  // ignored when text is set.
  int32_t value;
  const char* text;  // null for a word
  // A function rather than a pointer to member, because a member pointer cannot name a nested
  // member or an array element such as identity.user_id or user_ids[7]. Returning void* lets words
  // and char arrays share one table.
  void* (*at)(T&);
};

// The lambda names T, so each block that uses WORD or TEXT needs its own "using T = ..." first. It
// captures nothing, which is what lets it convert to the plain function pointer in Field.
#define WORD(off, v, member) {off, v, nullptr, [](T& r) -> void* { return &r.member; }}
// For a char array the address of the whole array is also the address of its first character, so
// the same cast works for texts as for words.
#define TEXT(off, s, member) {off, 0, s, [](T& r) -> void* { return &r.member; }}

// The record's bytes as the protocol lays them out: zeros, then each field.
template <class T>
std::string HandBytes(size_t size, const std::vector<Field<T>>& fields) {
  // Bytes that no field claims stay zero. The comparison in CheckRecord covers the whole record,
  // so gaps and unlisted members must come out as zero too.
  std::string b(size, '\0');
  for (const Field<T>& f : fields) {
    if (f.text) {
      // The terminating NUL is not copied; the zero fill supplies it as long as the text is
      // shorter than its field.
      std::memcpy(&b[f.offset], f.text, std::strlen(f.text));
      continue;
    }
    // Made unsigned so that the shifts below work on the plain two's complement bits: -20 becomes
    // 0xFFFFFFEC.
    const uint32_t v = static_cast<uint32_t>(f.value);
    // Low byte first, whatever the byte order of the machine: 5001 is 0x1389 and is laid down as
    // 89 13 00 00.
    for (int i = 0; i < 4; ++i) b[f.offset + i] = static_cast<char>(v >> (8 * i));
  }
  return b;
}

// Checks one record in both directions from a single field table. T has to be given explicitly,
// since it cannot be deduced from a braced list. A word's member must be four bytes wide, because
// exactly four bytes are copied in and out of it.
template <class T>
void CheckRecord(const char* name, size_t size, const std::vector<Field<T>>& fields) {
  SCOPED_TRACE(name);
  // An ASSERT leaves only this function, so a record of the wrong size skips its own field checks
  // while the calling test goes on with its next record.
  ASSERT_EQ(sizeof(T), size);
  const std::string hand = HandBytes(size, fields);
  // Writing: the named fields make the protocol's bytes.
  T written{};
  // Members are filled through their names and never through the offsets. That keeps this side
  // independent of HandBytes, so a moved member shows up as a difference between the two.
  for (const Field<T>& f : fields) {
    if (f.text)
      std::memcpy(f.at(written), f.text, std::strlen(f.text));
    else
      std::memcpy(f.at(written), &f.value, 4);
  }
  // All the bytes are compared at once, so a value that lands outside its place fails even if no
  // listed field is there.
  EXPECT_EQ(proto::RecordBytes(written), hand);
  // Reading: the protocol's bytes give the named fields.
  T read{};
  ASSERT_TRUE(proto::ReadRecord(hand, &read));
  for (const Field<T>& f : fields) {
    // The offset is added to each failure message, since the record name alone would not tell
    // which field was misread.
    SCOPED_TRACE(f.offset);
    if (f.text) {
      // The string is built up to the first NUL, so a text in a table must be shorter than its
      // field. Otherwise this would read on into the next member.
      EXPECT_EQ(std::string(static_cast<const char*>(f.at(read))).substr(0, std::strlen(f.text)), f.text);
    } else {
      // Copied out as raw bytes, so the check does not depend on whether the member is signed or
      // on which four-byte type it has.
      int32_t v = 0;
      std::memcpy(&v, f.at(read), 4);
      EXPECT_EQ(v, f.value);
    }
  }
  // A body one byte short is no record.
  T short_read{};
  // Taking off just one byte tests the exact edge: for a 92-byte record, 91 bytes must be refused.
  EXPECT_FALSE(proto::ReadRecord(hand.substr(0, size - 1), &short_read));
}

TEST(ProtocolRecords, IdentityRecord) {
  using T = proto::IdentityRecord;
  // The text has 31 characters, the most a 32-byte field holds with its NUL. It runs from 24 up to
  // look_on at 56, so a narrower machine_id would disturb the word behind it.
  CheckRecord<T>("identity", 92,
                 {WORD(0, 5001, user_id), WORD(4, 0x1001, flags), WORD(8, 77, game_id), WORD(12, 301, room_id),
                  WORD(16, 6, table_number), WORD(20, 2, chair), TEXT(24, "MID-0123456789abcdef0123456789a", machine_id),
                  WORD(56, 1, look_on), WORD(72, 53, aux_slot), WORD(88, 7676, room_word76)});
}

TEST(ProtocolRecords, UserRecord) {
  using T = proto::UserRecord;
  // Not the identity record with a tail: result_header at 12 pushes room_id to 16, where the
  // identity record has table_number. Offsets from one cannot be used for the other.
  CheckRecord<T>("user", 72,
                 {WORD(0, 5001, user_id), WORD(4, 0x1, flags), WORD(8, 77, game_id), WORD(12, 42, result_header),
                  WORD(16, 301, room_id), WORD(20, 6, table_number), WORD(24, 3, chair),
                  TEXT(28, "MID-user", machine_id), WORD(60, 1, look_on), WORD(64, 7474, room_word74),
                  WORD(68, 7676, room_word76)});
}

TEST(ProtocolRecords, EntryRequests) {
  {
    using T = proto::EnterGameRequest;
    // The inner layout of identity has its own test, so two of its words are enough to show that
    // it sits at the very front. Its 92 bytes leave 16 more up to 108.
    CheckRecord<T>("200110", 108, {WORD(0, 5001, identity.user_id), WORD(56, 1, identity.look_on)});
    // The constant equals the size of the request, so it points to the first byte after it. Change
    // the two together.
    EXPECT_EQ(proto::kEnterGameWireAt, 108u);
  }
  {
    using T = proto::EnterMatchRequest;
    // The first and last words of the 72-byte user record, at 0 and 68, show that it is embedded
    // whole at the front. The other 104 bytes are expected to be zero.
    CheckRecord<T>("201220", 176, {WORD(0, 5001, user.user_id), WORD(68, 7676, user.room_word76)});
  }
}

TEST(ProtocolRecords, WirePlayerRecord) {
  using T = WirePlayerRecord;
  // The two texts take 32 and 16 bytes, from 36 to 68 and from 68 to 84. Changing either width
  // would move silver and every word after it.
  CheckRecord<T>("wire player", 136,
                 {WORD(0, 5001, user_id), WORD(4, 0x1000, flags), WORD(8, 12, status), WORD(12, 6, table_no),
                  WORD(16, 2, chair), WORD(20, 1, sex), WORD(32, 9, character_id), TEXT(36, "player-name", name),
                  TEXT(68, "nick", nickname), WORD(84, 1000, silver), WORD(88, 4, level_index), WORD(92, 100, score),
                  WORD(100, 11, games_won), WORD(104, 12, games_lost), WORD(108, 13, games_drawn),
                  WORD(112, 36, games_played), WORD(116, 600, value116)});
}

TEST(ProtocolRecords, SeatRequests) {
  {
    using T = proto::SeatRequest;
    // The four seat words fill bytes 0 to 15. The records below begin with the same block, so
    // their own fields can start at 16 at the earliest.
    CheckRecord<T>("seat (201160 ...)", 32,
                   {WORD(0, 5001, seat.user_id), WORD(4, 301, seat.room_id), WORD(8, 6, seat.table_number),
                    WORD(12, 3, seat.chair)});
  }
  {
    using T = proto::SeatArgsRequest;
    CheckRecord<T>("seat and two (201213, 229560, 221070)", 40,
                   {WORD(0, 5001, seat.user_id), WORD(12, 3, seat.chair), WORD(16, 5002, a), WORD(20, 1, b)});
  }
  {
    using T = proto::CallRequest;
    // A target_chair of -1 must travel as FF FF FF FF and come back as -1, which checks that the
    // sign survives both ways.
    CheckRecord<T>("201200", 40,
                   {WORD(0, 5001, seat.user_id), WORD(16, 5003, target_user_id), WORD(20, -1, target_chair)});
  }
  {
    using T = proto::SeatValueRequest;
    CheckRecord<T>("201180", 36, {WORD(12, 3, seat.chair), WORD(16, 180, value)});
  }
  {
    using T = proto::ForcedExitRequest;
    // The reason starts at 20, not right behind the seat at 16. The four bytes between them are
    // not named here and must stay zero.
    CheckRecord<T>("201212", 84, {WORD(0, 5001, seat.user_id), TEXT(20, "have to go", reason)});
  }
}

TEST(ProtocolRecords, LeaveAndChat) {
  {
    using T = proto::LeaveRequest;
    // The record holds two users and two seats. The ids differ, 5002 at 0 and 5001 at 28, so
    // exchanging user_id and own_user_id would be noticed.
    CheckRecord<T>("201125", 96,
                   {WORD(0, 5002, user_id), WORD(4, 301, room_id), WORD(8, 6, table_number), WORD(12, 1, value),
                    WORD(16, 1, other_user), WORD(20, 6, own_table), WORD(24, 3, own_chair),
                    WORD(28, 5001, own_user_id), TEXT(32, "MID-leave", machine_id)});
  }
  {
    using T = proto::ChatRequest;
    // The machine_id has bytes 16 to 47, and the text starts at 48. At most 80 bytes are left for
    // it in the 128-byte record.
    CheckRecord<T>("201211", 128,
                   {WORD(0, 5001, seat.user_id), WORD(12, 3, seat.chair), TEXT(16, "MID-chat", machine_id),
                    TEXT(48, "hello table", text)});
  }
}

TEST(ProtocolRecords, ReportsAndMatch) {
  {
    using T = proto::NetworkStatsRequest;
    CheckRecord<T>("201020", 16, {WORD(0, 5001, user_id), WORD(4, 35, average_ms), WORD(8, 90, longest_ms)});
  }
  {
    using T = proto::MatchTableRequest;
    CheckRecord<T>("201221", 32,
                   {WORD(0, 5001, user_id), WORD(4, 42, result_header), WORD(8, 301, room_id),
                    WORD(12, 7676, room_word76)});
  }
  {
    using T = proto::PlayerDetailRequest;
    // The room comes before the user here, the other way round from the sign request below, which
    // starts with user_id.
    CheckRecord<T>("201230", 32, {WORD(0, 301, room_id), WORD(4, 5001, user_id), WORD(8, 5004, value)});
  }
  {
    using T = proto::MatchSignRequest;
    CheckRecord<T>("201231", 56, {WORD(0, 5001, user_id), WORD(4, 77, game_id), WORD(8, 301, room_id)});
  }
  {
    using T = proto::NotifyErrorRequest;
    // The word at 40, between last_id and last_length, is not listed. Closing that gap would pull
    // last_length and last_tick four bytes forward and fail here.
    CheckRecord<T>("201162", 128,
                   {WORD(0, 5001, user_id), WORD(4, 301, room_id), WORD(8, 6, table_number), WORD(12, 3, chair),
                    WORD(16, 1, look_on), WORD(20, 229500, notification_id), WORD(24, 19840324, game_message_id),
                    WORD(28, 24, length), WORD(32, 123456, tick), WORD(36, 211040, last_id),
                    WORD(44, 524, last_length), WORD(48, 123000, last_tick)});
  }
}

TEST(ProtocolRecords, MoneyRequests) {
  {
    using T = proto::SafeBoxQueryRequest;
    CheckRecord<T>("200040", 76, {WORD(0, 5001, user_id), WORD(4, 77, game_id), TEXT(12, "MID-box", machine_id)});
  }
  {
    using T = proto::SafeBoxMoveRequest;
    // The machine_id starts at 48 and silver follows at 80, which is 32 bytes later. The bytes
    // from 28 to 47 are not named and must be zero.
    CheckRecord<T>("200041", 112,
                   {WORD(0, 5001, user_id), WORD(4, 77, game_id), WORD(8, 301, room_id), WORD(12, 6, table_number),
                    WORD(16, 3, chair), WORD(20, 500, amount), WORD(24, 4321, check_value),
                    TEXT(48, "MID-move", machine_id), WORD(80, 2500, silver), WORD(84, 2, kind)});
  }
  {
    using T = proto::SilverRewardRequest;
    CheckRecord<T>("201303", 192,
                   {WORD(0, 5001, user_id), WORD(4, 77, game_id), WORD(8, 301, room_id), WORD(12, 6, table_number),
                    WORD(16, 3, chair), WORD(20, 300, amount), TEXT(28, "MID-reward", machine_id)});
  }
  {
    using T = proto::AllowanceConfigRequest;
    // Only two words are named out of 320 bytes, so the size check and the zero fill do much of
    // the work. The value is at 20, one word beyond the end of the seat.
    CheckRecord<T>("214010", 320, {WORD(12, 3, seat.chair), WORD(20, 14, value)});
  }
  {
    using T = proto::AllowanceClaimRequest;
    CheckRecord<T>("214001", 136,
                   {WORD(0, 5001, seat.user_id), TEXT(16, "own-name", user_name), WORD(52, 13, value),
                    WORD(56, 1, kind), TEXT(72, "MID-allow", machine_id)});
    // The full record has 136 bytes. The short size is 104, which is 72 + 32, the point 32 bytes
    // after machine_id begins.
    EXPECT_EQ(proto::kAllowanceClaimShortSize, 104u);
  }
  {
    using T = proto::LotteryRequest;
    // The user_name starts at 28 here but at 16 in the claim above and the award below, so its
    // offset has to be stated for each record.
    CheckRecord<T>("214102", 428,
                   {WORD(0, 5001, seat.user_id), TEXT(28, "own-name", user_name), TEXT(60, "MID-lot", machine_id)});
  }
  {
    using T = proto::TaskAwardRequest;
    CheckRecord<T>("214110", 380, {WORD(12, 3, seat.chair), TEXT(16, "own-name", user_name), WORD(52, 13, value)});
  }
  {
    using T = proto::UserInfoRequest;
    CheckRecord<T>("400003", 48, {WORD(0, 5001, seat.user_id), TEXT(16, "own-name", user_name)});
  }
}

TEST(ProtocolRecords, CardGameRecords) {
  {
    using T = proto::GameMessageHeader;
    CheckRecord<T>("229510 / 229500 head", 20,
                   {WORD(0, 301, room_id), WORD(4, 5001, user_id), WORD(8, 19840340, message_id),
                    WORD(16, 8, payload_length)});
  }
  {
    using T = ThrowRecord;
    // Two neighbouring elements of play.ids fix both the start of the array, 64, and its step of
    // four bytes. The fields before it must agree with ThrowRecordHead, which ends at 64.
    CheckRecord<T>("221080 / 221170", 320,
                   {WORD(0, 5001, userId), WORD(4, 301, roomId), WORD(8, 6, tableNumber), WORD(12, 3, chair),
                    WORD(20, 2, nextChair), WORD(24, 1, finishPlace), WORD(28, 30, nextSeconds),
                    WORD(48, 2, play.type), WORD(52, 0x12, play.mask), WORD(56, 900, play.value),
                    WORD(60, 2, play.count), WORD(64, 27, play.ids[0]), WORD(68, 81, play.ids[1])});
  }
  {
    using T = PassRecord;
    // The chair is at 8 and the table at 12, the reverse of the throw record. Copying the order
    // from there would swap the two.
    CheckRecord<T>("223000 / 223100", 56,
                   {WORD(0, 5001, userId), WORD(4, 301, roomId), WORD(8, 3, chair), WORD(12, 6, tableNumber),
                    WORD(16, 2, nextChair), WORD(20, 1, trickEnded), WORD(24, 1, trickWinner),
                    WORD(28, 25, pointsWon), WORD(32, 30, nextSeconds)});
  }
}

TEST(ProtocolRecords, Replies) {
  {
    using T = proto::VersionReply;
    CheckRecord<T>("201001 reply", 8, {WORD(0, 4, major), WORD(4, 0, minor)});
  }
  {
    using T = proto::SilverLimitReply;
    CheckRecord<T>("210541", 16, {WORD(8, 900, silver), WORD(12, 1000, limit)});
  }
  {
    using T = proto::SafeBoxBalanceReply;
    CheckRecord<T>("200040 reply", 32, {WORD(0, 5001, user_id), WORD(4, 88888, balance)});
  }
  {
    using T = proto::PasswordQuestionReply;
    CheckRecord<T>("200043 reply", 24, {WORD(0, 5001, user_id), WORD(4, 12345678, n)});
  }
}

TEST(ProtocolRecords, Notifications) {
  {
    using T = proto::PlayerLeftNotice;
    CheckRecord<T>("211010", 36,
                   {WORD(0, 5002, user_id), WORD(4, 1, chair), WORD(28, 6, table_number), WORD(32, 1, agreed)});
  }
  {
    using T = proto::GameEndedNotice;
    // The two negative changes must keep their sign: -20 is laid down as EC FF FF FF and -500 as
    // 0C FE FF FF.
    CheckRecord<T>("211000", 28,
                   {WORD(0, 5002, user_id), WORD(4, 1, chair), WORD(8, 1, forced), WORD(20, -20, score_change),
                    WORD(24, -500, silver_change)});
  }
  {
    using T = proto::MoneyNotice;
    CheckRecord<T>("211600", 24,
                   {WORD(0, 5001, user_id), WORD(4, 3, chair), WORD(8, 2, kind), WORD(12, 500, amount),
                    WORD(16, 2000, silver), WORD(20, 10, base_silver)});
  }
  {
    using T = proto::ChatNoticeHead;
    CheckRecord<T>("211200 head", 36, {WORD(0, 5001, user_id), WORD(8, 8, kind)});
  }
  {
    using T = proto::UserNotice;
    CheckRecord<T>("211240 / 211020", 4, {WORD(0, 5002, user_id)});
  }
  {
    using T = proto::SeeCardsAskNotice;
    CheckRecord<T>("229550", 32, {WORD(0, 5005, asker_user_id)});
  }
  {
    using T = proto::HandShownHead;
    CheckRecord<T>("229580 head", 12, {WORD(4, 2, chair), WORD(8, 27, count)});
  }
  {
    using T = proto::VoiceLineNotice;
    CheckRecord<T>("19840340", 8, {WORD(0, 3, chair), WORD(4, 10, line)});
  }
}

TEST(ProtocolRecords, ReadNotices) {
  {
    using T = proto::TurnNotice;
    CheckRecord<T>("221165", 8, {WORD(4, 2, chair)});
  }
  {
    using T = proto::ThrowRecordHead;
    // This describes the first 64 bytes of ThrowRecord under other names; rank, for example, is at
    // 24 like finishPlace. A change to either layout has to be made in both.
    CheckRecord<T>("221080 / 221170 head", 64,
                   {WORD(0, 5001, user_id), WORD(4, 301, room_id), WORD(8, 5, table_number), WORD(12, 1, chair),
                    WORD(20, 0, next_chair), WORD(24, 1, rank), WORD(28, 20, seconds), WORD(48, 4, type),
                    WORD(52, 2, mask), WORD(56, 303, value), WORD(60, 3, count)});
  }
  {
    using T = proto::PassNoticeRecord;
    // Same size and offsets as PassRecord, with new_trick at 20 where that has trickEnded. The two
    // views must be kept in step.
    CheckRecord<T>("223100", 56,
                   {WORD(8, 2, chair), WORD(12, 5, table_number), WORD(16, 3, next_chair), WORD(20, 1, new_trick),
                    WORD(24, 1, winner), WORD(28, 25, points), WORD(32, 20, seconds)});
  }
  {
    using T = proto::ExchangeNotice;
    CheckRecord<T>("400001 / 400002", 20, {WORD(0, 5001, user_id), WORD(16, 7, value)});
  }
  {
    using T = proto::PlayerStateNotice;
    CheckRecord<T>("211430", 12, {WORD(0, 5002, user_id), WORD(4, 1, chair), WORD(8, 9, character_id)});
  }
  {
    using T = proto::PlayerFlagNotice;
    CheckRecord<T>("211440", 12, {WORD(0, 5002, user_id), WORD(4, 1, chair), WORD(8, 1, flag)});
  }
  {
    using T = proto::HallForwardNotice;
    CheckRecord<T>("211025", 4, {WORD(0, 77, value)});
  }
  {
    using T = proto::TablePlayersHead;
    // Two elements, at 12 and 16, show where user_ids begins and that its entries are four bytes
    // apart.
    CheckRecord<T>("211028 head", 64,
                   {WORD(4, 5, table_number), WORD(8, 2, count), WORD(12, 5001, user_ids[0]), WORD(16, 5002, user_ids[1])});
  }
  {
    using T = proto::TableChangeHead;
    CheckRecord<T>("211700 head", 68, {WORD(8, 6, table_number), WORD(12, 2, own_chair), WORD(16, 4, count)});
  }
  {
    using T = proto::OtherPlayersHead;
    CheckRecord<T>("210210 head", 60, {WORD(8, 3, count)});
  }
  {
    using T = proto::PlayersUpdateHead;
    CheckRecord<T>("211030 head", 20, {WORD(0, 2, count)});
  }
  {
    using T = proto::PlayersUpdateEntry;
    CheckRecord<T>("211030 entry", 52,
                   {WORD(0, 5002, user_id), WORD(8, 120, score), WORD(12, 3000, silver), WORD(16, 4, level_index),
                    TEXT(20, "level", level_name)});
  }
  {
    using T = proto::PlayerTotalsNotice;
    // The level_name starts at 48 in a 64-byte record, so it has at most 16 bytes. The update
    // entry above leaves it up to 32, from 20 to 52.
    CheckRecord<T>("211510", 64,
                   {WORD(4, 1, chair), WORD(24, 10, score_change), WORD(28, 200, silver_change), WORD(32, 120, score),
                    WORD(36, 3000, silver), WORD(44, 4, level_index), TEXT(48, "level", level_name)});
  }
  {
    using T = proto::ScoreNotice;
    CheckRecord<T>("211601", 20, {WORD(4, 1, chair), WORD(8, 0, kind), WORD(16, 130, score)});
  }
  {
    using T = proto::PlayerValueNotice;
    // The chair at 112 and chair_ex at 152 get different values, 2 and 3, so reading one for the
    // other fails. The second is the last word of the record: 152 + 4 = 156.
    CheckRecord<T>("211930 / 211931", 156,
                   {WORD(0, 5001, user_id), WORD(4, 2, delivery), WORD(8, 1, currency), WORD(12, 21264, game_id),
                    WORD(24, 900, total), WORD(32, 100, amount), WORD(40, 1, flags), WORD(112, 2, chair),
                    WORD(152, 3, chair_ex)});
  }
  {
    using T = proto::IdleRoundsNotice;
    CheckRecord<T>("211800", 12, {WORD(0, 5001, user_id), WORD(4, 2, chair), WORD(8, 3, count)});
  }
  {
    using T = proto::PlayerRoundsNotice;
    CheckRecord<T>("211134", 16, {WORD(0, 5001, user_id), WORD(12, 30, rounds)});
  }
  {
    using T = proto::CountNotice;
    CheckRecord<T>("211136 / 211210 / 211242", 12, {WORD(8, 12, count)});
  }
  {
    using T = proto::ClosedHoursNotice;
    // From starts[0] at 28 to ends[0] at 60 there are 32 bytes, room for eight words, and as many
    // again from 60 to the end at 92.
    CheckRecord<T>("211137", 92,
                   {WORD(8, 2, count), WORD(28, 800, starts[0]), WORD(32, 1400, starts[1]), WORD(60, 1200, ends[0]),
                    WORD(64, 2200, ends[1])});
  }
  {
    using T = proto::MemberNoticeRecord;
    // The first and last elements pin both arrays: user_ids[7] is at 4 + 7 * 4 = 32, points begins
    // right behind it at 36, and points[7] at 64 ends the record at 68.
    CheckRecord<T>("211900", 68,
                   {WORD(0, 1, flags), WORD(4, 5001, user_ids[0]), WORD(32, 5008, user_ids[7]), WORD(36, 20, points[0]),
                    WORD(64, 80, points[7])});
  }
  {
    using T = proto::LotteryStatusNotice;
    // This notice and the next two carry the same counts in different orders. Each count keeps its
    // value in all three tables, for example 5 for maximum, which is at 16 here, at 4 in the next
    // and at 28 in the third.
    CheckRecord<T>("214100", 40,
                   {WORD(0, 1, notice_id), WORD(4, 2, remaining), WORD(8, 3, played), WORD(12, 4, per_draw),
                    WORD(16, 5, maximum), WORD(20, 6, used)});
  }
  {
    using T = proto::LotteryProgressNotice;
    CheckRecord<T>("214101", 24,
                   {WORD(0, 1, notice_id), WORD(4, 5, maximum), WORD(8, 4, per_draw), WORD(12, 2, remaining),
                    WORD(16, 3, played), WORD(20, 6, used)});
  }
  {
    using T = proto::LotteryResultNotice;
    CheckRecord<T>("214102", 48,
                   {WORD(4, 1, kind), WORD(8, 50, prize), WORD(12, 2, remaining), WORD(16, 6, used),
                    WORD(20, 3, played), WORD(24, 4, per_draw), WORD(28, 5, maximum), TEXT(32, "prize", prize_text)});
  }
  {
    using T = proto::LotteryBroadcastNotice;
    CheckRecord<T>("214103 head", 52, {WORD(16, 1, shown), TEXT(20, "sender", sender)});
  }
  {
    using T = proto::TaskAwardNotice;
    CheckRecord<T>("214110", 36, {TEXT(8, "task", text), WORD(32, 0, result)});
  }
  {
    using T = proto::TableEndNotice;
    CheckRecord<T>("211110-211136 as sent", 64,
                   {WORD(0, 5001, user_id), WORD(8, 12, table_rounds), WORD(12, 30, player_rounds)});
  }
  {
    using T = proto::ValueReply;
    CheckRecord<T>("one-number replies", 4, {WORD(0, 1000, value)});
  }
  {
    using T = proto::PairReply;
    CheckRecord<T>("60086 / 60092", 8, {WORD(0, 300, first), WORD(4, 1000, second)});
  }
  {
    using T = proto::MonthlyLimitReply;
    // The limit is at 8, with an unnamed word before it, while the pair reply above has its second
    // number at 4. The two are not interchangeable.
    CheckRecord<T>("60095", 16, {WORD(0, 300, used), WORD(8, 1000, limit)});
  }
}

TEST(ProtocolRecords, MatchRecords) {
  {
    using T = ResultRecord;
    // Two sets of tallies must not be mixed up: the totals 7, 8 and 9 start at 108, the games 4, 5
    // and 6 at 196. The games add up to the 15 in games_played.
    CheckRecord<T>("result (211150, 210500)", 288,
                   {WORD(0, 5001, user_id), WORD(16, 9, value16), TEXT(20, "player-name", name),
                    WORD(88, 1, result_flag), WORD(96, 3, result_value), WORD(100, 250, rank_points),
                    WORD(108, 7, total_won), WORD(112, 8, total_lost),
                    WORD(116, 9, total_drawn), WORD(184, 2, rank), WORD(188, 120, match_score),
                    WORD(192, 3000, match_silver), WORD(196, 4, games_won), WORD(200, 5, games_lost),
                    WORD(204, 6, games_drawn), WORD(208, 15, games_played), WORD(264, 300, value264)});
  }
  {
    using T = MatchStateBlock;
    CheckRecord<T>("match state block", 68,
                   {WORD(8, 500, state), WORD(32, 60, seconds_left), WORD(36, 300, next_level_points),
                    WORD(40, 1, turn_number), WORD(44, 12, sign_up_count)});
  }
  {
    using T = MatchStandingsHead;
    CheckRecord<T>("211170 head", 24,
                   {WORD(4, 4, count), WORD(8, 2, top_size), WORD(12, 3, players_left), WORD(20, 1, top_group)});
  }
  {
    using T = TableHead;
    CheckRecord<T>("211150 head", 244,
                   {WORD(0, 301, room_id), WORD(4, 1, result_header), WORD(8, 5, table_number),
                    WORD(12, 4, result_count), WORD(140, 35, head_value), TEXT(144, "rule", rule_name),
                    TEXT(160, "about the rule", rule_text)});
  }
  {
    using T = MatchStandingRow;
    // The state is negative here, so -4 has to survive as FC FF FF FF. The name takes the second
    // half of the 64-byte row.
    CheckRecord<T>("211170 entry", 64,
                   {WORD(0, 5001, user_id), WORD(4, 120, match_score), WORD(8, 3000, match_silver), WORD(12, 1, rank),
                    WORD(16, -4, state), WORD(20, 1, eliminated), TEXT(32, "player-name", name)});
  }
  {
    using T = MatchResultRecord;
    // The user_id is at 12 rather than at the start, so code that takes the first word of a record
    // as the user would be wrong for this one.
    CheckRecord<T>("211191", 192,
                   {WORD(12, 5001, user_id), WORD(20, 1, rank), WORD(24, 40, rank_points), WORD(28, 5, tickets),
                    WORD(32, 3000, silver), WORD(36, 1, award_flag), TEXT(44, "award", award_text),
                    WORD(180, 2, new_rank_level), WORD(184, 240, new_rank_points), WORD(188, 300, next_level_points)});
  }
  {
    using T = TablesLeftHead;
    CheckRecord<T>("211220 head", 28, {WORD(16, 1, names_picture), WORD(20, 3, tables), WORD(24, 8, promoted)});
  }
  {
    using T = PlayerDetailRecord;
    // The name has 32 bytes, from 20 to 52, and the text 16, up to rank_level at 68. The match
    // tallies are apart from the game tallies, at 116 instead of 80.
    CheckRecord<T>("211241", 160,
                   {WORD(0, 5004, user_id), WORD(16, 9, character_id), TEXT(20, "player-name", name),
                    TEXT(52, "text", text), WORD(68, 2, rank_level), WORD(72, 240, rank_points),
                    WORD(76, 300, next_level_points), WORD(80, 4, games_won), WORD(84, 5, games_lost),
                    WORD(88, 6, games_drawn), WORD(116, 1, match_won), WORD(120, 2, match_lost),
                    WORD(124, 3, match_drawn)});
  }
}

TEST(ProtocolRecords, APrefixReadKeepsWhatCameAndZeroesTheRest) {
  using T = proto::MoneyNotice;
  // Twenty bytes end exactly where base_silver begins, so that field is missing altogether while
  // silver at 16 is complete.
  const std::string hand = HandBytes<T>(20, {WORD(4, 3, chair), WORD(16, 2000, silver)});
  proto::MoneyNotice n{};
  // Set to something other than zero first, so the zero found below proves that the read clears
  // the missing part instead of leaving old contents.
  n.base_silver = 77;
  // False means the body was too short, not that nothing was read: the fields that did arrive are
  // filled in.
  EXPECT_FALSE(proto::ReadPrefix(hand.data(), hand.size(), &n));
  EXPECT_EQ(n.chair, 3);
  EXPECT_EQ(n.silver, 2000);
  EXPECT_EQ(n.base_silver, 0);
  const std::string whole = hand + std::string(4, '\0');
  EXPECT_TRUE(proto::ReadPrefix(whole.data(), whole.size(), &n));
  // The length is right for the record, so only the null pointer can be the reason for the
  // refusal.
  EXPECT_FALSE(proto::ReadPrefix(nullptr, 24, &n));
}

TEST(ProtocolRecords, TextsStayInsideTheirFields) {
  proto::ChatRequest chat{};
  // Here the given limit decides the length: 200 characters are cut to 61, although the record has
  // more room than that behind offset 48.
  proto::PutText(chat.text, std::string(200, 'x'), proto::kChatTextLimit);
  EXPECT_EQ(proto::TextOf(chat.text), std::string(61, 'x'));
  proto::IdentityRecord id{};
  // Without a limit the field itself is the bound: 40 characters become 31, which leaves the last
  // of the 32 bytes for the NUL.
  proto::PutText(id.machine_id, std::string(40, 'm'));
  EXPECT_EQ(proto::TextOf(id.machine_id), std::string(31, 'm'));
  // The look_on word lies directly behind machine_id, so a copy that ran over would have changed
  // it.
  EXPECT_EQ(id.look_on, 0);
  // A field with no NUL ends at the field.
  std::memset(id.machine_id, 'z', sizeof id.machine_id);
  // TextOf must stop by the size of the array, since no NUL is left in it; reading on would add
  // bytes of the following members.
  EXPECT_EQ(proto::TextOf(id.machine_id), std::string(32, 'z'));
}

}  // namespace
