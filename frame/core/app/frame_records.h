#pragma once
// The records of the room, the table and its players as the hall and the
// server send them: little-endian 32-bit words and fixed NUL-terminated texts,
// whose offsets are part of the format. Bytes the program does not read are
// carried unchanged. These are the hall's and the replay file's records, not
// game-channel messages: those are declared in net/protocol/.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "net/protocol/protocol_records.h"

constexpr int kMaxChairs = 8;
constexpr int kMaxLookersOn = 64;
constexpr int kMaxResults = 8;
constexpr int kMaxStandings = 100;
constexpr int kMaxLevels = 60;

// One player at a chair or watching.
struct PlayerRecord {
  int32_t user_id;  // 0: empty
  uint32_t flags;   // 0x1 member, 0x1000 emphasised chat lines
  int32_t status;
  uint8_t reserved12[8];
  char name[32];
  char nickname[16];
  int32_t sex;  // 1 female, 0 male
  int32_t value72;
  int32_t character_id;
  int32_t silver;
  int32_t level_index;
  char level_name[16];
  int32_t score;
  int32_t value108;  // value136 / 60
  int32_t value112;
  int32_t value116;
  int32_t games_won;
  int32_t games_lost;
  int32_t games_drawn;
  int32_t games_played;
  int32_t value136;
  int32_t table_no;
  int32_t chair;
  int32_t look_on;
  uint8_t reserved152[12];
  int32_t value164;
  uint8_t reserved168[152];
};

constexpr uint32_t kRoomOptionSilver = 0x4;
constexpr uint32_t kRoomOptionRefuseLeave = 0x4000;
constexpr uint32_t kRoomTypeBit1 = 0x2;
constexpr uint32_t kRoomTypeRandomTables = 0x8;
constexpr uint32_t kRoomTypeBit6 = 0x40;
constexpr uint32_t kRoomTypeBit7 = 0x80;
constexpr uint32_t kRoomTypeSitDuringGame = 0x1000;
constexpr uint32_t kRoomTypeSafeBox = 0x1000000;

// The current room (in a match room the first bytes of the hall's longer record).
struct RoomRecord {
  int32_t room_id;
  uint8_t reserved4[8];
  int32_t notice_file_tag;
  uint32_t options;
  char name[64];
  char advert_host[64];
  char notice_host[64];
  char location[76];
  int32_t notice_period;  // match room only
  uint32_t type_flags;
  int32_t word74;
  int32_t word75;
  int32_t word76;
  uint32_t extra_options;
  uint8_t reserved312[8];
  int32_t level_names_follow;
  int32_t word81;
  int32_t room_list_count;
  uint8_t reserved332[112];
};
constexpr size_t kMatchRoomRecordSize = 572;

struct TableRecord {
  int32_t table_no;  // 0-based
  int32_t word1;
  int32_t seated_count;
  int32_t looker_count;
  uint8_t reserved16[160];
};

// The last game's result.
struct GameResultRecord {
  int32_t word0;
  int32_t word1;
  int32_t entry_count;  // match room
  uint8_t reserved12[84];
  int32_t a[8];  // score before the game
  int32_t b[8];  // silver before the game
  int32_t c[8];  // score change
  int32_t d[8];  // silver change
  uint8_t reserved224[32];
  int32_t level_index[8];
  char level_name[8][16];
  int32_t word104;
  uint32_t chair_mask;  // a set bit leaves that chair unchanged
  uint8_t reserved424[8];
};

struct MatchRecord {
  uint8_t bytes[1480];  // title text at 72, award URL text at 200
};
constexpr size_t kMatchTitleOffset = 72;
constexpr size_t kMatchAwardUrlOffset = 200;

// The room list of the hall's data.
struct RoomListHead {
  int32_t words0[2];
  int32_t count;       // must equal the room record's
  int32_t head_value;  // which of the entries' limits apply
  int32_t words16[28];
};
struct RoomListEntry {
  int32_t room_id;
  int32_t silver_floor;   // head value 1
  int32_t score_ceiling;  // head value 1
  int32_t score_low;      // head value 0
  int32_t score_high;     // head value 0
  int32_t words20[11];
};

// A replay file's table and player entries (the first variant's).
struct ReplayTableEntry {
  int32_t room_id;
  int32_t table_no;
  int32_t seated_count;
  int32_t word12;
  uint32_t options;
  int32_t words20[11];
  uint32_t type_flags;
};
struct ReplayPlayerEntry {
  int32_t user_id;
  uint32_t flags;
  int32_t status;
  int32_t chair;
  int32_t sex;
  int32_t value72;
  int32_t character_id;
  char name[32];
  char nickname[16];
  int32_t silver;
  int32_t level_index;
  char level_name[16];
  int32_t score;
  int32_t value112;
  int32_t games_won;
  int32_t games_lost;
  int32_t games_drawn;
  int32_t games_played;
  int32_t value136;
};
static_assert(sizeof(ReplayTableEntry) == 68 && offsetof(ReplayTableEntry, type_flags) == 64);
static_assert(sizeof(ReplayPlayerEntry) == 128 && offsetof(ReplayPlayerEntry, name) == 28);
static_assert(offsetof(ReplayPlayerEntry, silver) == 76 && offsetof(ReplayPlayerEntry, score) == 100);

static_assert(std::is_trivially_copyable_v<PlayerRecord>);
static_assert(sizeof(PlayerRecord) == 320);
static_assert(offsetof(PlayerRecord, name) == 20 && offsetof(PlayerRecord, nickname) == 52);
static_assert(offsetof(PlayerRecord, character_id) == 76 && offsetof(PlayerRecord, silver) == 80);
static_assert(offsetof(PlayerRecord, level_name) == 88 && offsetof(PlayerRecord, score) == 104);
static_assert(offsetof(PlayerRecord, games_won) == 120 && offsetof(PlayerRecord, value136) == 136);
static_assert(offsetof(PlayerRecord, chair) == 144 && offsetof(PlayerRecord, look_on) == 148);
static_assert(offsetof(PlayerRecord, value164) == 164);
static_assert(sizeof(RoomRecord) == 444);
static_assert(offsetof(RoomRecord, options) == 16 && offsetof(RoomRecord, name) == 20);
static_assert(offsetof(RoomRecord, advert_host) == 84 && offsetof(RoomRecord, notice_host) == 148);
static_assert(offsetof(RoomRecord, location) == 212 && offsetof(RoomRecord, notice_period) == 288);
static_assert(offsetof(RoomRecord, type_flags) == 292 && offsetof(RoomRecord, word76) == 304);
static_assert(offsetof(RoomRecord, extra_options) == 308);
static_assert(offsetof(RoomRecord, level_names_follow) == 320 && offsetof(RoomRecord, room_list_count) == 328);
static_assert(sizeof(TableRecord) == 176 && offsetof(TableRecord, looker_count) == 12);
static_assert(sizeof(GameResultRecord) == 432);
static_assert(offsetof(GameResultRecord, a) == 96 && offsetof(GameResultRecord, d) == 192);
static_assert(offsetof(GameResultRecord, level_index) == 256 && offsetof(GameResultRecord, level_name) == 288);
static_assert(offsetof(GameResultRecord, chair_mask) == 420);
static_assert(sizeof(MatchRecord) == 1480);
static_assert(sizeof(RoomListHead) == 128 && sizeof(RoomListEntry) == 64);
static_assert(offsetof(RoomListHead, count) == 8 && offsetof(RoomListEntry, score_high) == 16);
