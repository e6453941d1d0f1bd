/*
 * Turns a replay file into one checked byte stream in memory, and such a stream back into a file.
 * Reading goes from the cheap header checks to inflating the body, then to the records, the
 * snapshot and the steps, and stops at the first error. Writing begins with a fresh header, to
 * which the body is appended, and ends with the body length filled in and the body compressed.
 * Both variants share the code through a table of offsets.
 */
#include "frame/core/replay/replay_file.h"

#include <cstring>

#include "engine/core/resources/zlib_buffer.h"
#include "platform/text/wire_reader.h"

namespace {

// Both header structs use the same field names, so the offsets follow the structs; the record
// sizes and the count's place have no struct here and are passed by hand.
template <class Header>
constexpr ReplayLayout LayoutOf(size_t table_size, size_t player_size, size_t record_count_word) {
  return {sizeof(Header),
          offsetof(Header, short_name),
          sizeof(Header::short_name),
          offsetof(Header, version_major),
          offsetof(Header, step_count),
          offsetof(Header, total_ms),
          offsetof(Header, snapshot_offset),
          offsetof(Header, body_length),
          offsetof(Header, user_id),
          offsetof(Header, chair),
          offsetof(Header, start_date),
          offsetof(Header, end_date),
          table_size,
          player_size,
          record_count_word};
}

// The record count sits at stream offset 108 + 4 * 2 = 116 in variant A and 172 + 4 * 3 = 184 in
// variant B.
constexpr ReplayLayout kLayoutA = LayoutOf<ReplayHeaderA>(216, 192, 2);
constexpr ReplayLayout kLayoutB = LayoutOf<ReplayHeaderB>(252, 180, 3);

// Copies at most field - 1 bytes and writes no NUL itself, so the target must already be zeroed; a
// 10-byte field keeps 9 characters of a longer name.
void PutText(std::vector<uint8_t>* out, size_t offset, std::string_view text, size_t field) {
  size_t n = text.size() < field - 1 ? text.size() : field - 1;
  std::memcpy(out->data() + offset, text.data(), n);
}

}  // namespace

const ReplayLayout& ReplayLayoutOf(ReplayVariant variant) {
  return variant == ReplayVariant::kA ? kLayoutA : kLayoutB;
}

// 7 March 2024 gives 20240307, and 09:05:30 gives 90530.
int32_t ReplayDate(const plat::LocalTime& t) { return t.year * 10000 + t.month * 100 + t.day; }
int32_t ReplayTime(const plat::LocalTime& t) { return t.hour * 10000 + t.minute * 100 + t.second; }

uint32_t ReplayWord(const std::vector<uint8_t>& stream, size_t offset) {
  // The offset is compared first because the unsigned subtraction would wrap for an offset past
  // the end.
  if (offset > stream.size() || stream.size() - offset < 4) return 0;
  return plat::WireReader(stream.data() + offset, 4).U32();
}

void SetReplayWord(std::vector<uint8_t>* stream, size_t offset, uint32_t value) {
  if (offset > stream->size() || stream->size() - offset < 4) return;
  for (int i = 0; i < 4; ++i) (*stream)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> MakeReplayHeader(ReplayVariant variant, const ReplayHeaderFields& f) {
  const ReplayLayout& l = ReplayLayoutOf(variant);
  // The zero fill ends the texts and leaves the step count, total time, body length and end date
  // at 0 until they are set later.
  std::vector<uint8_t> h(l.header_size, 0);
  // Variant B keeps the five letters without their NUL; the name follows at once.
  std::memcpy(h.data(), kReplayMagic, variant == ReplayVariant::kA ? 6 : 5);
  PutText(&h, l.name_offset, f.short_name, l.name_field);
  if (variant == ReplayVariant::kA) SetReplayWord(&h, offsetof(ReplayHeaderA, game_id), f.game_id);
  SetReplayWord(&h, l.version_offset, f.version_major);
  SetReplayWord(&h, l.version_offset + 4, f.version_minor);
  // Must be written out, since the zero fill would otherwise state a snapshot at offset 0.
  SetReplayWord(&h, l.snapshot_offset, static_cast<uint32_t>(kReplayNoSnapshot));
  SetReplayWord(&h, l.user_offset, f.user_id);
  SetReplayWord(&h, l.chair_offset, f.chair);
  SetReplayWord(&h, l.start_date_offset, ReplayDate(f.start));
  SetReplayWord(&h, l.start_date_offset + 4, ReplayTime(f.start));
  if (variant == ReplayVariant::kB) {
    PutText(&h, offsetof(ReplayHeaderB, match_title), f.match_title, sizeof(ReplayHeaderB::match_title));
    SetReplayWord(&h, offsetof(ReplayHeaderB, result_header_value), f.result_header_value);
  }
  return h;
}

const char* ReplayErrorText(ReplayError error) {
  switch (error) {
    case ReplayError::kNone: return "ok";
    case ReplayError::kTooShort: return "shorter than its header";
    case ReplayError::kWrongGame: return "of another game";
    case ReplayError::kNotReplay: return "not a replay";
    case ReplayError::kBodyTooLong: return "body too long";
    case ReplayError::kBadBody: return "body does not inflate";
    case ReplayError::kTooManyRecords: return "bad record count";
    case ReplayError::kRecordsMissing: return "table or player records missing";
    case ReplayError::kSnapshotOutside: return "snapshot outside the body";
    case ReplayError::kForeignStep: return "a step the recorder does not write";
    case ReplayError::kTooManySteps: return "more steps than a game records";
    case ReplayError::kTooLong: return "longer than a game lasts";
  }
  return "?";
}

std::optional<ReplayStep> ReadReplayStep(const std::vector<uint8_t>& stream, size_t offset) {
  if (offset > stream.size()) return std::nullopt;
  plat::WireReader in(stream.data() + offset, stream.size() - offset);
  ReplayStep s;
  s.time_ms = in.U32();
  s.id = in.U32();
  s.length = in.U32();
  // The length comes from the file, so it is held against the bytes left before a pointer or the
  // next offset is made from it.
  if (in.Short() || !in.Has(s.length)) return std::nullopt;
  // Points into the stream, so the step is valid only while the vector is neither changed nor
  // destroyed. A step at 1092 with length 8 has its data at 1104 and the next step at 1112.
  s.data = stream.data() + offset + kReplayStepHeadSize;
  s.next_offset = offset + kReplayStepHeadSize + s.length;
  return s;
}

ReplayReadResult ReadReplayFile(std::string_view file, ReplayVariant variant, std::string_view short_name) {
  ReplayReadResult r;
  const ReplayLayout& l = ReplayLayoutOf(variant);
  if (file.size() < l.header_size) {
    r.error = ReplayError::kTooShort;
    return r;
  }
  std::vector<uint8_t> header(file.begin(), file.begin() + l.header_size);
  plat::WireReader name(header.data() + l.name_offset, l.name_field);
  // This also turns away the other variant's files: the name starts at byte 6 in A and byte 5 in
  // B, so a B name read as A lacks its first letter.
  if (name.FixedString(l.name_field) != short_name) {
    // Another game's replay still begins with the replay letters; bytes that
    // do not are a damaged file, not one of another game.
    const bool lettered = std::memcmp(file.data(), kReplayMagic, 5) == 0;
    r.error = lettered ? ReplayError::kWrongGame : ReplayError::kNotReplay;
    return r;
  }
  uint32_t body_length = ReplayWord(header, l.body_length_offset);
  if (body_length > kReplayMaxBodyLength) {
    r.error = ReplayError::kBodyTooLong;
    return r;
  }
  // Told before anything is inflated: no game records that much.
  if (ReplayWord(header, l.step_count_offset) > kReplayMaxSteps) {
    r.error = ReplayError::kTooManySteps;
    return r;
  }
  if (ReplayWord(header, l.total_offset) > kReplayMaxPlayMs) {
    r.error = ReplayError::kTooLong;
    return r;
  }
  std::string_view packed = file.substr(l.header_size);
  std::vector<uint8_t> body = InflatePrefix(body_length, packed.data(), packed.size());
  // A stated length of 0 passes here and ends as kRecordsMissing below, because the table record
  // is then absent.
  if (body.empty() && body_length) {
    r.error = ReplayError::kBadBody;
    return r;
  }
  // A body cut short is noted, not refused, so the steps that arrived whole can still play.
  r.body_short = body.size() < body_length;

  ReplayImage& img = r.image;
  img.variant = variant;
  img.stream = std::move(header);
  img.stream.insert(img.stream.end(), body.begin(), body.end());
  const std::vector<uint8_t>& s = img.stream;
  img.version_major = static_cast<int32_t>(ReplayWord(s, l.version_offset));
  img.version_minor = static_cast<int32_t>(ReplayWord(s, l.version_offset + 4));
  img.user_id = static_cast<int32_t>(ReplayWord(s, l.user_offset));
  img.chair = static_cast<int32_t>(ReplayWord(s, l.chair_offset));
  img.stated_steps = ReplayWord(s, l.step_count_offset);
  img.total_ms = ReplayWord(s, l.total_offset);
  img.snapshot_offset = static_cast<int32_t>(ReplayWord(s, l.snapshot_offset));

  // Checked before the count is read, because ReplayWord gives 0 past the end and a missing table
  // would pass for one with no players.
  if (s.size() < l.header_size + l.table_size) {
    r.error = ReplayError::kRecordsMissing;
    return r;
  }
  img.record_count = static_cast<int32_t>(ReplayWord(s, l.header_size + 4 * l.record_count_word));
  // The range must hold before the cast to size_t below, where a negative count would become a
  // huge size.
  if (img.record_count < 0 || img.record_count > kReplayMaxRecordCount) {
    r.error = ReplayError::kTooManyRecords;
    return r;
  }
  // Variant A with 4 records has its first step at 108 + 216 + 4 * 192 = 1092.
  img.steps_offset = l.header_size + l.table_size + l.player_size * static_cast<size_t>(img.record_count);
  if (s.size() < img.steps_offset) {
    r.error = ReplayError::kRecordsMissing;
    return r;
  }
  // The lower bound also stops negative values other than kReplayNoSnapshot before they are
  // converted to an unsigned offset.
  if (img.snapshot_offset != kReplayNoSnapshot &&
      (img.snapshot_offset < static_cast<int32_t>(l.header_size) || !ReadReplayStep(s, img.snapshot_offset))) {
    r.error = ReplayError::kSnapshotOutside;
    return r;
  }
  // A count beyond the records present plays what is there.
  size_t at = img.steps_offset;
  // Each step moves on by at least its 12-byte head, so the walk ends even when every length is 0.
  // An error inside it leaves the image partly filled; callers must look at the error first.
  while (img.step_count < img.stated_steps) {
    std::optional<ReplayStep> step = ReadReplayStep(s, at);
    if (!step) break;
    if (step->time_ms > kReplayMaxPlayMs) {
      r.error = ReplayError::kTooLong;
      return r;
    }
    if (!IsReplayStepId(step->id)) {
      r.error = ReplayError::kForeignStep;
      // Counted from 0, as step_count still excludes this step.
      r.foreign_step = img.step_count;
      r.foreign_id = step->id;
      return r;
    }
    at = step->next_offset;
    ++img.step_count;
  }
  r.steps_short = img.step_count < img.stated_steps;
  return r;
}

std::optional<std::string> EncodeReplayFile(std::vector<uint8_t>* stream, ReplayVariant variant) {
  const ReplayLayout& l = ReplayLayoutOf(variant);
  if (stream->size() < l.header_size) return std::nullopt;
  size_t body = stream->size() - l.header_size;
  // Changes the caller's stream, and must come before the header is copied into the file. The step
  // count and total time are not touched here, so they must already be set.
  SetReplayWord(stream, l.body_length_offset, static_cast<uint32_t>(body));
  std::optional<std::vector<uint8_t>> packed = CompressBuffer(stream->data() + l.header_size, body);
  if (!packed) return std::nullopt;
  std::string file(reinterpret_cast<const char*>(stream->data()), l.header_size);
  file.append(reinterpret_cast<const char*>(packed->data()), packed->size());
  return file;
}
