#pragma once
// Replay files: a plain header, then the body (the table record, one record
// per player, the step records) as one zlib stream. In memory a replay is the
// header followed by the uncompressed body, and every offset counts from the
// header's first byte. Variant A (108-byte header) is written in game rooms,
// variant B (172-byte header) in match rooms; each reader takes only its own.
// A file format, not a game-channel message: its layout stays here, apart
// from net/protocol/.
//
// Everything here works on bytes alone; the records' meaning for the room and
// the players is in replay_records.h.
#include <cstddef>
#include <cstdint>

#include "net/protocol/message_ids.h"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages/clock.h"

enum class ReplayVariant { kA, kB };

inline constexpr char kReplayMagic[] = "QpRep";
inline constexpr char kReplayExtension[] = ".qprep";
inline constexpr int32_t kReplayNoSnapshot = -1;
inline constexpr size_t kReplayStepHeadSize = 12;
// The snapshot record plays right after the step of this id.
// Limits of what a reader takes from a file.
inline constexpr uint32_t kReplayMaxBodyLength = 32u << 20;
inline constexpr int32_t kReplayMaxRecordCount = 8;

// The notifications the recorder writes as steps; a file may hold anything,
// and a step of any other id is not played.
inline constexpr uint32_t kReplayStepIds[] = {NOTIFY_GAME_START, NOTIFY_TABLE_PLAYERS, NOTIFY_TABLE_STATE,
                                              NOTIFY_GAME_MESSAGE, NOTIFY_PLAY,         NOTIFY_PASS,
                                              NOTIFY_GAME_OVER};
constexpr bool IsReplayStepId(uint32_t id) {
  for (uint32_t known : kReplayStepIds)
    if (id == known) return true;
  return false;
}

struct ReplayHeaderA {
  char magic[6];
  char short_name[10];
  int32_t game_id;
  int32_t version_major;
  int32_t version_minor;
  uint8_t zero28[24];
  uint32_t step_count;
  uint32_t total_ms;
  int32_t snapshot_offset;
  uint32_t body_length;
  int32_t user_id;
  int32_t chair;
  int32_t start_date;
  int32_t start_time;
  int32_t end_date;
  int32_t end_time;
  uint8_t zero92[16];
};
static_assert(sizeof(ReplayHeaderA) == 108);
static_assert(offsetof(ReplayHeaderA, step_count) == 52 && offsetof(ReplayHeaderA, user_id) == 68);
static_assert(offsetof(ReplayHeaderA, end_time) == 88);

struct ReplayHeaderB {
  char magic[5];
  char short_name[11];
  int32_t version_major;
  int32_t version_minor;
  uint8_t zero24[24];
  uint32_t step_count;
  uint32_t total_ms;
  int32_t snapshot_offset;
  uint32_t body_length;
  int32_t user_id;
  int32_t chair;
  char match_title[64];
  int32_t start_date;
  int32_t start_time;
  int32_t end_date;
  int32_t end_time;
  int32_t result_header_value;
  uint8_t zero156[16];
};
static_assert(sizeof(ReplayHeaderB) == 172);
static_assert(offsetof(ReplayHeaderB, step_count) == 48 && offsetof(ReplayHeaderB, match_title) == 72);
static_assert(offsetof(ReplayHeaderB, result_header_value) == 152);

// A player of a match replay: the parts of the table's result record that the
// replay keeps, packed.
struct ReplayPlayerRecordB {
  int32_t user_id;
  uint32_t flags;
  int32_t value8;
  int32_t value12;
  int32_t value16;
  char name[32];
  char nickname[16];
  int32_t result_value;
  int32_t rank_points;
  int32_t next_level_points;
  int32_t zero80;
  int32_t rank;
  int32_t match_score;
  int32_t match_silver;
  int32_t games_won;
  int32_t games_lost;
  int32_t games_drawn;
  int32_t games_played;
  int32_t value212;
  uint8_t zero116[64];
};
static_assert(sizeof(ReplayPlayerRecordB) == 180);
static_assert(offsetof(ReplayPlayerRecordB, name) == 20 && offsetof(ReplayPlayerRecordB, nickname) == 52);
static_assert(offsetof(ReplayPlayerRecordB, result_value) == 68 && offsetof(ReplayPlayerRecordB, next_level_points) == 76);
static_assert(offsetof(ReplayPlayerRecordB, rank) == 84 && offsetof(ReplayPlayerRecordB, value212) == 112);

// Where a variant keeps what both variants have.
struct ReplayLayout {
  size_t header_size;
  size_t name_offset, name_field;
  size_t version_offset;  // major, then minor
  size_t step_count_offset, total_offset, snapshot_offset, body_length_offset;
  size_t user_offset, chair_offset, start_date_offset, end_date_offset;  // dates, then times
  size_t table_size, player_size;
  size_t record_count_word;  // of the table record
};
const ReplayLayout& ReplayLayoutOf(ReplayVariant variant);

// Date as year * 10000 + month * 100 + day, time as hour * 10000 + minute * 100 + second.
int32_t ReplayDate(const plat::LocalTime& t);
int32_t ReplayTime(const plat::LocalTime& t);

// Little-endian words inside a replay stream; reads past the end give 0,
// writes past it do nothing.
uint32_t ReplayWord(const std::vector<uint8_t>& stream, size_t offset);
void SetReplayWord(std::vector<uint8_t>* stream, size_t offset, uint32_t value);

// A fresh header: the magic, the name, the versions, no steps, no snapshot.
struct ReplayHeaderFields {
  std::string short_name;
  int32_t game_id = 0;  // variant A
  int32_t version_major = 0, version_minor = 0;
  int32_t user_id = 0, chair = 0;
  std::string match_title;  // variant B
  int32_t result_header_value = 0;  // variant B
  plat::LocalTime start;
};
std::vector<uint8_t> MakeReplayHeader(ReplayVariant variant, const ReplayHeaderFields& fields);

enum class ReplayError {
  kNone,
  kTooShort,          // smaller than the header
  kWrongGame,         // another game's (or the other variant's) file
  kNotReplay,         // neither this game's name nor the replay letters: not a replay at all
  kBodyTooLong,       // the stated body passes the limit
  kBadBody,           // nothing could be inflated
  kTooManyRecords,    // a record count below 0 or above the limit
  kRecordsMissing,    // the body ends inside the table or player records
  kSnapshotOutside,   // the snapshot record is not inside the body
  kForeignStep,       // a step of an id the recorder never writes: not a file it wrote
};
const char* ReplayErrorText(ReplayError error);

// A replay as read from a file: the stream (header and inflated body) and
// what its header and table record say, checked against the stream.
struct ReplayImage {
  ReplayVariant variant = ReplayVariant::kA;
  std::vector<uint8_t> stream;
  int32_t version_major = 0, version_minor = 0;
  int32_t user_id = 0, chair = 0;
  uint32_t stated_steps = 0;  // as the header says
  uint32_t step_count = 0;    // the complete step records, at most stated_steps
  uint32_t total_ms = 0;
  int32_t snapshot_offset = kReplayNoSnapshot;
  int32_t record_count = 0;
  size_t steps_offset = 0;
};

struct ReplayReadResult {
  ReplayError error = ReplayError::kNone;
  ReplayImage image;
  bool body_short = false;  // the body inflated to fewer bytes than stated
  // Fewer whole steps than the header states (a body cut short, or a step
  // whose length passes the body's end).
  bool steps_short = false;
  // The first step of an id the recorder does not write: its place and id.
  uint32_t foreign_step = 0, foreign_id = 0;
};
[[nodiscard]] ReplayReadResult ReadReplayFile(std::string_view file, ReplayVariant variant, std::string_view short_name);

// One step record inside a stream; its data points into the stream.
struct ReplayStep {
  uint32_t time_ms = 0;
  uint32_t id = 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  size_t next_offset = 0;
};
// Null when the record does not lie whole inside the stream.
[[nodiscard]] std::optional<ReplayStep> ReadReplayStep(const std::vector<uint8_t>& stream, size_t offset);

// The file for a stream: its header (with the body length filled in) and the
// body compressed; null when zlib fails or the stream has no whole header.
[[nodiscard]] std::optional<std::string> EncodeReplayFile(std::vector<uint8_t>* stream, ReplayVariant variant);
