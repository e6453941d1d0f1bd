#pragma once
// The play (221170) and pass (223100) notifications as the table view reads
// them. Bodies are checked once here: a short body is refused, a play's card
// count is held to the 64 ids of its PlayUnit and ids the body does not hold
// read as -1, so the handlers index nothing they were not sent.
#include <cstddef>
#include <cstdint>

#include "net/protocol/protocol_records.h"
#include "rules/table_records.h"

struct PlayNotice {
  int32_t chair = -1;
  int32_t next_chair = -1;
  int32_t rank = 0;  // 0 none, 1 first out, 2 second out
  int32_t seconds = 0;
  PlayUnit play{};
};

struct PassNotice {
  int32_t chair = -1;
  int32_t next_chair = -1;
  int32_t new_trick = 0;
  int32_t winner = -1;
  int32_t seconds = 0;
};

inline constexpr size_t kPlayNoticeHeadSize = sizeof(proto::ThrowRecordHead);
// A pass notice may leave out its last words.
inline constexpr size_t kPassNoticeSize = offsetof(proto::PassNoticeRecord, zero36);

// False (and a log line) when the body is too short.
[[nodiscard]] bool ReadPlayNotice(const void* body, size_t size, PlayNotice* out);
bool ReadPassNotice(const void* body, size_t size, PassNotice* out);
