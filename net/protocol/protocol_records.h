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
  int32_t room_id;
  int32_t result_header;
  int32_t table_number;
  int32_t result_count;  // the ResultRecords that follow
  int32_t words16[25];
  int32_t words116[6];
  int32_t head_value;
  char rule_name[16];  // the match rule's
  char rule_text[84];
};

struct MatchStateBlock {
  int32_t word0;
  int32_t word4;
  int32_t state;  // < 500 before the start, >= 500 started, >= 600 a later stage
  int32_t words12[5];
  int32_t seconds_left;       // until the start
  int32_t next_level_points;  // rank points the next level needs
  int32_t turn_number;        // of the elimination turn, 0 none
  int32_t sign_up_count;
  int32_t words48[5];
};

struct MatchStandingsHead {
  int32_t word0;
  int32_t count;  // the rows that follow
  int32_t top_size;
  int32_t players_left;
  int32_t word16;
  int32_t top_group;  // non-zero: the first top_size rows are the top group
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
static_assert(sizeof(TableHead) == 244 && offsetof(TableHead, result_count) == 12);
static_assert(offsetof(TableHead, words116) == 116 && offsetof(TableHead, head_value) == 140);
static_assert(offsetof(TableHead, rule_name) == 144 && offsetof(TableHead, rule_text) == 160);
static_assert(sizeof(MatchStateBlock) == 68 && sizeof(MatchStandingsHead) == 24);
static_assert(offsetof(MatchStateBlock, state) == 8 && offsetof(MatchStateBlock, seconds_left) == 32);
static_assert(offsetof(MatchStateBlock, sign_up_count) == 44);
static_assert(offsetof(MatchStandingsHead, players_left) == 12 && offsetof(MatchStandingsHead, top_group) == 20);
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

// As much of the record as the body holds, the rest zero; true when the body
// held at least `need` bytes of it.
template <class T>
bool ReadAtLeast(const void* data, size_t size, size_t need, T* out) {
  ReadPrefix(data, size, out);
  return data && size >= need;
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

// A reply that carries one number: the room's silver limit (229603,
// 229604), the games or minutes still to play (60070, 60071), the seconds
// before leaving (210086), the room options (201130's answer) or the
// allowance paid (214000 and 214001's answer).
struct ValueReply {
  int32_t value;
};
static_assert(sizeof(ValueReply) == 4);

// 60086: the silver moved into the game today and the daily limit; 60092:
// what may be moved and what must stay.
struct PairReply {
  int32_t first;
  int32_t second;
};
static_assert(sizeof(PairReply) == 8);

// 60095: the silver moved into games this month and the monthly limit.
struct MonthlyLimitReply {
  int64_t used;
  int64_t limit;
};
static_assert(sizeof(MonthlyLimitReply) == 16 && offsetof(MonthlyLimitReply, limit) == 8);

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

// 211110-211136 as the stand-in sends them: who ended the table's games
// and the limits they passed; each reader takes the words it knows.
struct TableEndNotice {
  int32_t user_id;
  int32_t unread4;
  int32_t table_rounds;
  int32_t player_rounds;
  int32_t zero16[12];
};
static_assert(sizeof(TableEndNotice) == 64 && offsetof(TableEndNotice, player_rounds) == 12);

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

// 221165: the turn moves on from a chair without a play.
struct TurnNotice {
  int32_t unread0;
  int32_t chair;
};
static_assert(sizeof(TurnNotice) == 8 && offsetof(TurnNotice, chair) == 4);

// The head of request 221080 and of notification 221170 that relays it: a
// 320-byte record of which the card ids after the count go as far as the
// play has cards.
struct ThrowRecordHead {
  int32_t user_id;
  int32_t room_id;
  int32_t table_number;
  int32_t chair;
  int32_t zero16;
  int32_t next_chair;
  int32_t rank;     // the finishing place the play reached: 0, 1 first out, 2 second out
  int32_t seconds;  // of the next turn
  int32_t zero32[4];
  uint32_t type;
  uint32_t mask;
  uint32_t value;
  int32_t count;
};
static_assert(sizeof(ThrowRecordHead) == 64 && offsetof(ThrowRecordHead, chair) == 12);
static_assert(offsetof(ThrowRecordHead, next_chair) == 20 && offsetof(ThrowRecordHead, seconds) == 28);
static_assert(offsetof(ThrowRecordHead, type) == 48 && offsetof(ThrowRecordHead, count) == 60);
constexpr size_t kThrowRecordSize = 320;

// The whole record, as the table view takes a play.
struct PlayNotice {
  ThrowRecordHead head;
  int32_t ids[64];  // the play's cards first, -1 after them
};
static_assert(sizeof(PlayNotice) == kThrowRecordSize && offsetof(PlayNotice, ids) == 64);

// 223000: the own chair passes, after the play of `last_chair`.
struct PassRequest {
  int32_t user_id;
  int32_t room_id;
  int32_t chair;
  int32_t table_number;
  int32_t last_chair;
  int32_t zero20[9];
};
static_assert(sizeof(PassRequest) == 56 && offsetof(PassRequest, chair) == 8);
static_assert(offsetof(PassRequest, table_number) == 12 && offsetof(PassRequest, last_chair) == 16);

// 223100: a chair passed.
struct PassNoticeRecord {
  int32_t user_id;
  int32_t room_id;
  int32_t chair;
  int32_t table_number;
  int32_t next_chair;
  int32_t new_trick;  // the pass closed the trick
  int32_t winner;     // of the trick
  int32_t points;
  int32_t seconds;  // of the next turn
  int32_t zero36[5];
};
static_assert(sizeof(PassNoticeRecord) == 56 && offsetof(PassNoticeRecord, chair) == 8);
static_assert(offsetof(PassNoticeRecord, next_chair) == 16 && offsetof(PassNoticeRecord, winner) == 24);
static_assert(offsetof(PassNoticeRecord, seconds) == 32);

// 400001 (an exchange activity's id) and 400002 (exchange tickets won).
struct ExchangeNotice {
  int32_t user_id;
  int32_t unread4[3];
  int32_t value;
};
static_assert(sizeof(ExchangeNotice) == 20 && offsetof(ExchangeNotice, value) == 16);

// 19840341: kept, not read.
struct ExtraInfoNotice {
  uint8_t unread[260];
};
static_assert(sizeof(ExtraInfoNotice) == 260);

// The payload of game messages 19840324, 19840329 and 19840330.
struct ChairPayload {
  int32_t chair;
};
static_assert(sizeof(ChairPayload) == 4);

// 211430: a player's character changed.
struct PlayerStateNotice {
  int32_t user_id;
  int32_t chair;
  int32_t character_id;
};
static_assert(sizeof(PlayerStateNotice) == 12 && offsetof(PlayerStateNotice, character_id) == 8);


// 211025: a word the client passes on to the hall.
struct HallForwardNotice {
  int32_t value;
};
static_assert(sizeof(HallForwardNotice) == 4);

// 211028: the players of the table the user was put at; their
// WirePlayerRecords follow the head, then the start of the game.
struct TablePlayersHead {
  int32_t unread0;
  int32_t table_number;
  int32_t count;
  int32_t user_ids[13];
};
static_assert(sizeof(TablePlayersHead) == 64 && offsetof(TablePlayersHead, user_ids) == 12);

// 211700: the table the user was moved to; the WirePlayerRecords follow.
struct TableChangeHead {
  int32_t unread0[2];
  int32_t table_number;
  int32_t own_chair;
  int32_t count;
  int32_t unread20[12];
};
static_assert(sizeof(TableChangeHead) == 68 && offsetof(TableChangeHead, count) == 16);

// Reply 210210 in a random-table room: the other players before the state.
struct OtherPlayersHead {
  int32_t unread0[2];
  int32_t count;
  int32_t unread12[12];
};
static_assert(sizeof(OtherPlayersHead) == 60 && offsetof(OtherPlayersHead, count) == 8);

// 211030: the head and the entries that follow it.
struct PlayersUpdateHead {
  int32_t count;
  int32_t unread4[4];
};
struct PlayersUpdateEntry {
  int32_t user_id;
  int32_t unread4;
  int32_t score;
  int32_t silver;
  int32_t level_index;
  char level_name[32];
};
static_assert(sizeof(PlayersUpdateHead) == 20 && sizeof(PlayersUpdateEntry) == 52);
static_assert(offsetof(PlayersUpdateEntry, level_name) == 20);

// 211510: a player's totals after a game.
struct PlayerTotalsNotice {
  int32_t user_id;
  int32_t chair;
  int32_t unread8[4];
  int32_t score_change;
  int32_t silver_change;
  int32_t score;
  int32_t silver;
  int32_t unread40;
  int32_t level_index;
  char level_name[16];
};
static_assert(sizeof(PlayerTotalsNotice) == 64 && offsetof(PlayerTotalsNotice, score_change) == 24);
static_assert(offsetof(PlayerTotalsNotice, level_index) == 44 && offsetof(PlayerTotalsNotice, level_name) == 48);

// 211601: a chair's score changed.
struct ScoreNotice {
  int32_t user_id;
  int32_t chair;
  int32_t kind;  // negative: nothing to apply
  int32_t unread12;
  int32_t score;
};
static_assert(sizeof(ScoreNotice) == 20 && offsetof(ScoreNotice, score) == 16);

// 211930 (the chair at 112) and 211931 (the chair at 152): an amount
// delivered to a user.
struct PlayerValueNotice {
  int32_t user_id;
  int32_t delivery;  // 2: into a game
  int32_t currency;  // 0 silver, 1 score, 2 tongbao
  int32_t game_id;
  int32_t unread16[2];
  int32_t total;
  int32_t unread28;
  int32_t amount;
  int32_t unread36;
  int32_t flags;  // bit 0 a recharge, bit 1 a campaign's reward
  int32_t unread44[17];
  int32_t chair;
  int32_t unread116[9];
  int32_t chair_ex;
};
static_assert(sizeof(PlayerValueNotice) == 156 && offsetof(PlayerValueNotice, total) == 24);
static_assert(offsetof(PlayerValueNotice, amount) == 32 && offsetof(PlayerValueNotice, flags) == 40);
static_assert(offsetof(PlayerValueNotice, chair) == 112 && offsetof(PlayerValueNotice, chair_ex) == 152);

// 211910: one name per chair.
struct PlayerNameEntry {
  char name[52];
};
static_assert(sizeof(PlayerNameEntry) == 52);

// 211440: a player's member flag.
struct PlayerFlagNotice {
  int32_t user_id;
  int32_t chair;
  int32_t flag;
};
static_assert(sizeof(PlayerFlagNotice) == 12);

// 211800: the user sat out games in a row.
struct IdleRoundsNotice {
  int32_t user_id;
  int32_t chair;
  int32_t count;
};
static_assert(sizeof(IdleRoundsNotice) == 12);

// 211134: a player's games over the limit.
struct PlayerRoundsNotice {
  int32_t user_id;
  int32_t unread4[2];
  int32_t rounds;
};
static_assert(sizeof(PlayerRoundsNotice) == 16 && offsetof(PlayerRoundsNotice, rounds) == 12);

// 211136 (the table's games over the limit), 211210 (the players promoted)
// and 211242 (the sign-up count): one number in word 2.
struct CountNotice {
  int32_t unread0[2];
  int32_t count;
};
static_assert(sizeof(CountNotice) == 12 && offsetof(CountNotice, count) == 8);

// 211137: the hours the room is open, HHMM each.
constexpr int kClosedHoursPeriods = 8;
struct ClosedHoursNotice {
  int32_t unread0[2];
  int32_t count;
  int32_t unread12[4];
  int32_t starts[kClosedHoursPeriods];
  int32_t ends[kClosedHoursPeriods];
};
static_assert(sizeof(ClosedHoursNotice) == 92 && offsetof(ClosedHoursNotice, starts) == 28);
static_assert(offsetof(ClosedHoursNotice, ends) == 60);

// 211900: the member amulet: eight chairs of user ids, then of points.
struct MemberNoticeRecord {
  int32_t flags;  // bit 0: the notice is on
  int32_t user_ids[8];
  int32_t points[8];
};
static_assert(sizeof(MemberNoticeRecord) == 68 && offsetof(MemberNoticeRecord, points) == 36);

// 214100: the lottery's state; a text from 40 replaces the figures.
struct LotteryStatusNotice {
  int32_t notice_id;
  int32_t remaining;
  int32_t played;
  int32_t per_draw;
  int32_t maximum;
  int32_t used;
  int32_t unread24[4];
};
static_assert(sizeof(LotteryStatusNotice) == 40);

// 214101: the same figures in another order; a text follows at 24.
struct LotteryProgressNotice {
  int32_t notice_id;
  int32_t maximum;
  int32_t per_draw;
  int32_t remaining;
  int32_t played;
  int32_t used;
};
static_assert(sizeof(LotteryProgressNotice) == 24);

// 214102: a draw's result; the code text follows at 48.
struct LotteryResultNotice {
  int32_t unread0;
  int32_t kind;
  int32_t prize;
  int32_t remaining;
  int32_t used;
  int32_t played;
  int32_t per_draw;
  int32_t maximum;
  char prize_text[16];
};
static_assert(sizeof(LotteryResultNotice) == 48 && offsetof(LotteryResultNotice, prize_text) == 32);

// 214103: a lottery broadcast; the message follows at 52.
struct LotteryBroadcastNotice {
  int32_t unread0[4];
  int32_t shown;  // 1: the broadcast is shown
  char sender[32];
};
static_assert(sizeof(LotteryBroadcastNotice) == 52 && offsetof(LotteryBroadcastNotice, sender) == 20);

// 214110: a task award failed when result is 0.
struct TaskAwardNotice {
  int32_t unread0[2];
  char text[24];
  int32_t result;
};
static_assert(sizeof(TaskAwardNotice) == 36 && offsetof(TaskAwardNotice, result) == 32);

// Where the text of a notice that is a head and a text begins.
constexpr size_t kServerTextAt = 16;       // 60031
constexpr size_t kGameEndTextAt = 8;       // 211138
constexpr size_t kMatchFailedTextAt = 16;  // 211205, 211206
constexpr size_t kMatchTextAt = 24;        // 211243
constexpr size_t kAdvertTextAt = 32;       // 211400
constexpr size_t kClosedTextAt = 32;       // 211410

}  // namespace proto
