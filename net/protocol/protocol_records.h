#pragma once
// The request, reply and notification records of the game channel, declared
// once for the client and the stand-in server: plain little-endian 32-bit
// words and fixed NUL-terminated byte strings whose offsets are the format.
// Bytes nobody names are zero. Records are read from the wire only through
// ReadRecord (a length check, then a copy), never by casting a buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/wire_reader.h"

// A player as server replies and notifications carry it (also the hall's
// robot records and the own record at the end of the table entry).
struct WirePlayerRecord {
  int32_t user_id;
  uint32_t flags;
  int32_t status;
  int32_t table_no;
  int32_t chair;
  int32_t sex;
  int32_t value24;
  int32_t value28;
  int32_t character_id;
  char name[32];
  char nickname[16];
  int32_t silver;
  int32_t level_index;
  int32_t score;
  int32_t value96;
  int32_t games_won;
  int32_t games_lost;
  int32_t games_drawn;
  int32_t games_played;
  int32_t value116;
  uint8_t unread120[16];
};
static_assert(sizeof(WirePlayerRecord) == 136);
static_assert(offsetof(WirePlayerRecord, table_no) == 12 && offsetof(WirePlayerRecord, chair) == 16);
static_assert(offsetof(WirePlayerRecord, character_id) == 32);
static_assert(offsetof(WirePlayerRecord, name) == 36 && offsetof(WirePlayerRecord, nickname) == 68);
static_assert(offsetof(WirePlayerRecord, silver) == 84 && offsetof(WirePlayerRecord, score) == 92);
static_assert(offsetof(WirePlayerRecord, value116) == 116);

// ---- Match records of the replies and notifications

// One player of the current table's round results, looked up by user id.
struct ResultRecord {
  int32_t user_id;
  uint32_t flags;
  int32_t value8;
  int32_t value12;
  int32_t value16;
  char name[32];
  char nickname[16];
  uint8_t reserved68[20];
  int32_t result_flag;
  int32_t reserved92;
  int32_t result_value;  // valid when result_flag is set; the rank level in a match
  int32_t rank_points;
  int32_t reserved104;
  int32_t total_won;
  int32_t total_lost;
  int32_t total_drawn;
  uint8_t reserved120[64];
  int32_t rank;
  int32_t match_score;
  int32_t match_silver;
  int32_t games_won;
  int32_t games_lost;
  int32_t games_drawn;
  int32_t games_played;
  int32_t value212;
  int32_t value216;
  uint8_t reserved220[44];
  int32_t value264;  // rank points of the next level
  uint8_t reserved268[20];
};

// The head of a table's result notification.
struct TableHead {
  int32_t words[61];  // 0 room id, 1 result header value, 2 table, 3 result count, 35 head value
};

struct MatchStateBlock {
  int32_t words[17];  // word 2: the match state
};

struct MatchStandingsHead {
  int32_t words[6];  // 1 entry count, 2 top group size, 5 top group flag
};

struct MatchStandingRow {
  int32_t user_id;
  int32_t match_score;
  int32_t match_silver;
  int32_t rank;
  int32_t state;       // -4 keeps the score shown when eliminated; -4, -2, -1 hide the players left
  int32_t eliminated;  // non-zero: out of the match
  uint8_t reserved24[8];
  char name[32];
};

// The end of the own match (notification 211191).
struct MatchResultRecord {
  int32_t words[3];
  int32_t user_id;
  int32_t word16;
  int32_t rank;
  int32_t rank_points;
  int32_t tickets;
  int32_t silver;
  int32_t award_flag;  // > 0: the award text is there
  int32_t word40;
  char award_text[136];
  int32_t new_rank_level;
  int32_t new_rank_points;
  int32_t next_level_points;
};

// The tables of the elimination turn still playing (notification 211220);
// a picture name or a notice text follows the head.
struct TablesLeftHead {
  int32_t words[4];
  int32_t names_picture;  // non-zero: the text names a picture
  int32_t tables;
  int32_t promoted;
};

// A player's match figures (notification 211241, or built from a result).
struct PlayerDetailRecord {
  int32_t user_id;
  int32_t words4[3];
  int32_t character_id;
  char name[32];
  char text[16];
  int32_t rank_level;
  int32_t rank_points;
  int32_t next_level_points;
  int32_t games_won;
  int32_t games_lost;
  int32_t games_drawn;
  int32_t words92[2];
  int32_t word100;
  int32_t words104[3];
  int32_t match_won;
  int32_t match_lost;
  int32_t match_drawn;
  int32_t words128[2];
  uint8_t zero136[24];
};

static_assert(sizeof(ResultRecord) == 288);
static_assert(offsetof(ResultRecord, result_flag) == 88 && offsetof(ResultRecord, result_value) == 96);
static_assert(offsetof(ResultRecord, rank) == 184 && offsetof(ResultRecord, games_won) == 196);
static_assert(offsetof(ResultRecord, rank_points) == 100 && offsetof(ResultRecord, total_won) == 108);
static_assert(offsetof(ResultRecord, value216) == 216 && offsetof(ResultRecord, value264) == 264);
static_assert(sizeof(TableHead) == 244);
static_assert(sizeof(MatchStateBlock) == 68 && sizeof(MatchStandingsHead) == 24);
static_assert(offsetof(MatchStandingRow, state) == 16 && offsetof(MatchStandingRow, name) == 32);
static_assert(sizeof(MatchResultRecord) == 192 && offsetof(MatchResultRecord, award_text) == 44);
static_assert(offsetof(MatchResultRecord, new_rank_level) == 180);
static_assert(sizeof(TablesLeftHead) == 28);
static_assert(sizeof(PlayerDetailRecord) == 160 && offsetof(PlayerDetailRecord, name) == 20);
static_assert(offsetof(PlayerDetailRecord, rank_level) == 68 && offsetof(PlayerDetailRecord, games_won) == 80);
static_assert(offsetof(PlayerDetailRecord, match_won) == 116 && offsetof(PlayerDetailRecord, zero136) == 136);
static_assert(sizeof(MatchStandingRow) == 64);

namespace proto {

constexpr size_t kMachineIdSize = 32;
constexpr size_t kUserNameSize = 32;

// ---- Reading and writing

// The record from the front of `body`; false, and a zeroed record, when the
// body is shorter than the record.
template <class T>
bool ReadRecord(std::string_view body, T* out) {
  static_assert(std::is_trivially_copyable_v<T>);
  plat::WireReader in(body);
  return in.Record(*out);
}

template <class T>
bool ReadRecord(const void* data, size_t size, T* out) {
  return ReadRecord(std::string_view(static_cast<const char*>(data), data ? size : 0), out);
}

// As much of the record as the body holds, the rest zero; true when the body
// held all of it. For records whose last words a sender may leave out.
template <class T>
bool ReadPrefix(const void* data, size_t size, T* out) {
  static_assert(std::is_trivially_copyable_v<T>);
  *out = T{};
  if (!data) return false;
  std::memcpy(out, data, std::min(size, sizeof(T)));
  return size >= sizeof(T);
}

// The record's first `size` bytes (all of it by default) as sent.
template <class T>
std::string RecordBytes(const T& record, size_t size = sizeof(T)) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::string(reinterpret_cast<const char*>(&record), std::min(size, sizeof(T)));
}

// At most `limit` - 1 bytes of the text (the field's size - 1 by default); the
// rest of the field stays as it was (zero in a fresh record).
template <size_t N>
void PutText(char (&field)[N], std::string_view text, size_t limit = N) {
  const size_t n = std::min({text.size(), limit > 0 ? limit - 1 : 0, N - 1});
  std::memcpy(field, text.data(), n);
}

// The text of a fixed field: up to its first NUL or the field's end.
template <size_t N>
std::string TextOf(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

// ---- Pieces shared by many requests

// Own user id, room, table number and own chair.
struct SeatWords {
  int32_t user_id;
  int32_t room_id;
  int32_t table_number;
  int32_t chair;
};
static_assert(sizeof(SeatWords) == 16);

// Who the client is at the table, at the front of the table entry.
struct IdentityRecord {
  int32_t user_id;
  uint32_t flags;
  int32_t game_id;
  int32_t room_id;
  int32_t table_number;
  int32_t chair;
  char machine_id[kMachineIdSize];
  int32_t look_on;
  int32_t zero60[3];
  int32_t aux_slot;  // the application's slot-53 value
  int32_t zero76[3];
  int32_t room_word76;
};
static_assert(sizeof(IdentityRecord) == 92);
static_assert(offsetof(IdentityRecord, room_id) == 12 && offsetof(IdentityRecord, chair) == 20);
static_assert(offsetof(IdentityRecord, machine_id) == 24 && offsetof(IdentityRecord, look_on) == 56);
static_assert(offsetof(IdentityRecord, aux_slot) == 72 && offsetof(IdentityRecord, room_word76) == 88);

// Who the client is in a match, at the front of the match entry.
struct UserRecord {
  int32_t user_id;
  uint32_t flags;
  int32_t game_id;
  int32_t result_header;
  int32_t room_id;
  int32_t table_number;
  int32_t chair;
  char machine_id[kMachineIdSize];
  int32_t look_on;
  int32_t room_word74;
  int32_t room_word76;
};
static_assert(sizeof(UserRecord) == 72);
static_assert(offsetof(UserRecord, result_header) == 12 && offsetof(UserRecord, chair) == 24);
static_assert(offsetof(UserRecord, machine_id) == 28 && offsetof(UserRecord, look_on) == 60);
static_assert(offsetof(UserRecord, room_word74) == 64 && offsetof(UserRecord, room_word76) == 68);

// ---- Requests

// 200110: the identity and four zero words; rooms whose type has bit 0x40
// send the own WirePlayerRecord after it.
struct EnterGameRequest {
  IdentityRecord identity;
  int32_t zero92[4];
};
static_assert(sizeof(EnterGameRequest) == 108);
constexpr size_t kEnterGameWireAt = sizeof(EnterGameRequest);

// 201220.
struct EnterMatchRequest {
  UserRecord user;
  uint8_t zero72[104];
};
static_assert(sizeof(EnterMatchRequest) == 176);

// 201130, 201140, 201160, 201161, 201165, 201300, 201302 and the card game's
// 229550; notification 201160 relays it.
struct SeatRequest {
  SeatWords seat;
  int32_t zero16[4];
};
static_assert(sizeof(SeatRequest) == 32);
static_assert(offsetof(SeatRequest, seat.chair) == 12);

// 201120 and 201125.
struct LeaveRequest {
  int32_t user_id;
  int32_t room_id;
  int32_t table_number;
  int32_t value;           // the leaving user's chair
  int32_t other_user;      // 1 when the leaving user is not the own user
  int32_t own_table;
  int32_t own_chair;
  int32_t own_user_id;
  char machine_id[kMachineIdSize];
  int32_t zero64[8];
};
static_assert(sizeof(LeaveRequest) == 96);
static_assert(offsetof(LeaveRequest, other_user) == 16 && offsetof(LeaveRequest, own_user_id) == 28);
static_assert(offsetof(LeaveRequest, machine_id) == 32);

// 201210 and 201211; notification 201210 relays it with the speaker's id.
struct ChatRequest {
  SeatWords seat;
  char machine_id[kMachineIdSize];
  char text[80];
};
static_assert(sizeof(ChatRequest) == 128 && offsetof(ChatRequest, text) == 48);
// The text the record keeps: 61 characters and the NUL.
constexpr size_t kChatTextLimit = 62;

// 201200; notification 201200 relays it to the target.
struct CallRequest {
  SeatWords seat;
  int32_t target_user_id;
  int32_t target_chair;  // -1 when the target is not seated
  int32_t zero24[4];
};
static_assert(sizeof(CallRequest) == 40 && offsetof(CallRequest, target_chair) == 20);

// Seat and two arguments: 201213 (asker, answer), 229560 (user, allowed) and
// 221070 (the choice); notifications 201213 and 229570 relay them.
struct SeatArgsRequest {
  SeatWords seat;
  int32_t a;
  int32_t b;
  int32_t zero24[4];
};
static_assert(sizeof(SeatArgsRequest) == 40 && offsetof(SeatArgsRequest, a) == 16 && offsetof(SeatArgsRequest, b) == 20);

// 201212; notification 201212 relays it.
struct ForcedExitRequest {
  SeatWords seat;
  int32_t zero16;
  char reason[64];
};
static_assert(sizeof(ForcedExitRequest) == 84 && offsetof(ForcedExitRequest, reason) == 20);

// 201180.
struct SeatValueRequest {
  SeatWords seat;
  int32_t value;
  int32_t zero20[4];
};
static_assert(sizeof(SeatValueRequest) == 36 && offsetof(SeatValueRequest, value) == 16);

// 201020.
struct NetworkStatsRequest {
  int32_t user_id;
  int32_t average_ms;
  int32_t longest_ms;
  int32_t zero12;
};
static_assert(sizeof(NetworkStatsRequest) == 16);

// 201221.
struct MatchTableRequest {
  int32_t user_id;
  int32_t result_header;
  int32_t room_id;
  int32_t room_word76;
  int32_t zero16[4];
};
static_assert(sizeof(MatchTableRequest) == 32 && offsetof(MatchTableRequest, room_word76) == 12);

// 201230.
struct PlayerDetailRequest {
  int32_t room_id;
  int32_t user_id;
  int32_t value;  // the user whose detail is wanted
  int32_t zero12[5];
};
static_assert(sizeof(PlayerDetailRequest) == 32 && offsetof(PlayerDetailRequest, value) == 8);

// 201231 and 201232.
struct MatchSignRequest {
  int32_t user_id;
  int32_t game_id;
  int32_t room_id;
  int32_t zero12[11];
};
static_assert(sizeof(MatchSignRequest) == 56);

// 201162: a notification whose handler failed (the game's form; the frame's
// has the table number again in the chair word).
struct NotifyErrorRequest {
  int32_t user_id;
  int32_t room_id;
  int32_t table_number;
  int32_t chair;
  int32_t look_on;
  int32_t notification_id;
  int32_t game_message_id;  // for 229500, else 0
  int32_t length;
  int32_t tick;
  int32_t last_id;
  int32_t last_zero;
  int32_t last_length;
  int32_t last_tick;
  int32_t zero52[19];
};
static_assert(sizeof(NotifyErrorRequest) == 128);
static_assert(offsetof(NotifyErrorRequest, notification_id) == 20 && offsetof(NotifyErrorRequest, tick) == 32);
static_assert(offsetof(NotifyErrorRequest, last_id) == 36 && offsetof(NotifyErrorRequest, last_tick) == 48);

// 200040 and 200043.
struct SafeBoxQueryRequest {
  int32_t user_id;
  int32_t game_id;
  int32_t zero8;
  char machine_id[kMachineIdSize];
  int32_t zero44[8];
};
static_assert(sizeof(SafeBoxQueryRequest) == 76 && offsetof(SafeBoxQueryRequest, machine_id) == 12);

// 200041 (take out, kind 2) and 200042 (deposit, kind 1).
struct SafeBoxMoveRequest {
  int32_t user_id;
  int32_t game_id;
  int32_t room_id;
  int32_t table_number;
  int32_t chair;
  int32_t amount;
  int32_t check_value;  // take out only
  int32_t zero28[5];
  char machine_id[kMachineIdSize];
  int32_t silver;  // the own in-game silver
  int32_t kind;
  int32_t zero88[6];
};
static_assert(sizeof(SafeBoxMoveRequest) == 112);
static_assert(offsetof(SafeBoxMoveRequest, amount) == 20 && offsetof(SafeBoxMoveRequest, check_value) == 24);
static_assert(offsetof(SafeBoxMoveRequest, machine_id) == 48 && offsetof(SafeBoxMoveRequest, silver) == 80);
static_assert(offsetof(SafeBoxMoveRequest, kind) == 84);
constexpr int32_t kSafeBoxDepositKind = 1;
constexpr int32_t kSafeBoxTakeOutKind = 2;

// 201303.
struct SilverRewardRequest {
  int32_t user_id;
  int32_t game_id;
  int32_t room_id;
  int32_t table_number;
  int32_t chair;
  int32_t amount;
  int32_t zero24;
  char machine_id[kMachineIdSize];
  int32_t zero60[33];
};
static_assert(sizeof(SilverRewardRequest) == 192 && offsetof(SilverRewardRequest, machine_id) == 28);

// 214010.
struct AllowanceConfigRequest {
  SeatWords seat;
  int32_t zero16;
  int32_t value;
  uint8_t zero24[296];
};
static_assert(sizeof(AllowanceConfigRequest) == 320 && offsetof(AllowanceConfigRequest, value) == 20);

// 214001; 214000 sends its first 104 bytes, without the machine identifier.
struct AllowanceClaimRequest {
  SeatWords seat;
  char user_name[kUserNameSize];
  int32_t zero48;
  int32_t value;
  int32_t kind;
  int32_t zero60[3];
  char machine_id[kMachineIdSize];
  int32_t zero104[8];
};
static_assert(sizeof(AllowanceClaimRequest) == 136);
static_assert(offsetof(AllowanceClaimRequest, value) == 52 && offsetof(AllowanceClaimRequest, kind) == 56);
static_assert(offsetof(AllowanceClaimRequest, machine_id) == 72);
constexpr size_t kAllowanceClaimShortSize = 104;

// 214102 and 214104.
struct LotteryRequest {
  SeatWords seat;
  int32_t zero16[3];
  char user_name[kUserNameSize];
  char machine_id[kMachineIdSize];
  uint8_t zero92[336];
};
static_assert(sizeof(LotteryRequest) == 428);
static_assert(offsetof(LotteryRequest, user_name) == 28 && offsetof(LotteryRequest, machine_id) == 60);

// 214110.
struct TaskAwardRequest {
  SeatWords seat;
  char user_name[kUserNameSize];
  int32_t zero48;
  int32_t value;
  uint8_t zero56[324];
};
static_assert(sizeof(TaskAwardRequest) == 380 && offsetof(TaskAwardRequest, value) == 52);

// 400003.
struct UserInfoRequest {
  SeatWords seat;
  char user_name[kUserNameSize];
};
static_assert(sizeof(UserInfoRequest) == 48);

// The head of request 229510 and notification 229500; the payload follows.
struct GameMessageHeader {
  int32_t room_id;
  int32_t user_id;
  uint32_t message_id;
  int32_t zero;
  int32_t payload_length;
};
static_assert(sizeof(GameMessageHeader) == 20 && offsetof(GameMessageHeader, payload_length) == 16);

// ---- Replies

// 201001's answer.
struct VersionReply {
  int32_t major;
  int32_t minor;
};
static_assert(sizeof(VersionReply) == 8);

// 210541 and 210542, the answers of 201165 and 201302 for silver outside
// the room's limits.
struct SilverLimitReply {
  int32_t user_id;
  int32_t chair;
  int32_t silver;
  int32_t limit;
};
static_assert(sizeof(SilverLimitReply) == 16 && offsetof(SilverLimitReply, limit) == 12);

// 200040's answer.
struct SafeBoxBalanceReply {
  int32_t user_id;
  int32_t balance;
  int32_t unread8[6];
};
static_assert(sizeof(SafeBoxBalanceReply) == 32);

// 200043's answer: the number the keypad's check value uses.
struct PasswordQuestionReply {
  int32_t user_id;
  int32_t n;
  int32_t unread8[4];
};
static_assert(sizeof(PasswordQuestionReply) == 24);

// ---- Notifications

// 211010: a player left the table.
struct PlayerLeftNotice {
  int32_t user_id;
  int32_t chair;
  int32_t unread8[5];
  int32_t table_number;
  int32_t agreed;  // the other players agreed to a forced exit
};
static_assert(sizeof(PlayerLeftNotice) == 36);
static_assert(offsetof(PlayerLeftNotice, table_number) == 28 && offsetof(PlayerLeftNotice, agreed) == 32);

// 211000: a player left and the game is over.
struct GameEndedNotice {
  int32_t user_id;
  int32_t chair;
  int32_t forced;
  int32_t unread12[2];
  int32_t score_change;
  int32_t silver_change;
};
static_assert(sizeof(GameEndedNotice) == 28);
static_assert(offsetof(GameEndedNotice, forced) == 8 && offsetof(GameEndedNotice, score_change) == 20);

// 211600: a chair's silver changed.
struct MoneyNotice {
  int32_t user_id;
  int32_t chair;
  int32_t kind;  // 1 take, 2 save, 3 allowance, 4 reward
  int32_t amount;
  int32_t silver;
  int32_t base_silver;
};
static_assert(sizeof(MoneyNotice) == 24 && offsetof(MoneyNotice, silver) == 16);

// 211200: a system or chat line; the text follows at 36.
struct ChatNoticeHead {
  int32_t user_id;
  int32_t unread4;
  int32_t kind;  // 2 a mark-up line, 8 a chat line
  int32_t unread12[6];
};
static_assert(sizeof(ChatNoticeHead) == 36 && offsetof(ChatNoticeHead, kind) == 8);
constexpr int32_t kChatNoticeMarkup = 2;
constexpr int32_t kChatNoticeLine = 8;

// 211240 and 211020: a user dropped out / stopped watching.
struct UserNotice {
  int32_t user_id;
};
static_assert(sizeof(UserNotice) == 4);

// 229550: a looker-on asks to see the cards.
struct SeeCardsAskNotice {
  int32_t asker_user_id;
  int32_t zero4[7];
};
static_assert(sizeof(SeeCardsAskNotice) == 32);

// 229580 (and game message 19840337's payload): a chair's hand shown; the
// ids follow.
struct HandShownHead {
  int32_t unread0;
  int32_t chair;
  int32_t count;
};
static_assert(sizeof(HandShownHead) == 12 && offsetof(HandShownHead, count) == 8);

// 19840340: a chair's voice line.
struct VoiceLineNotice {
  int32_t chair;
  int32_t line;
};
static_assert(sizeof(VoiceLineNotice) == 8);

}  // namespace proto
