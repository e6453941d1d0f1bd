/*
 * Converts between the live table state and the fixed-size records of a replay, in two layouts.
 * The Make functions place each value at a set byte offset, and the Restore functions read the
 * same offsets back, so a change on one side needs its match on the other. In the stream the table
 * record follows the header and the player records follow the table record without gaps.
 * RestoreReplayRecords picks the layout by the image's variant and hands the data to the model,
 * whose answer decides the result.
 */
#include "frame/core/replay/replay_records.h"

#include <cstring>

#include "frame/core/app/game_info_base.h"
#include "frame/core/app/table_state_model.h"
#include "net/protocol/protocol_records.h"
#include "platform/text/wire_reader.h"

namespace {

constexpr uint32_t kRoomOptionSilverBit = 0x4;
// The head's second text lies at its byte 160 and ends with the head.
constexpr size_t kHeadTextRoom = sizeof(TableHead) - kRuleTextOffset;

void PutWord(std::vector<uint8_t>* out, size_t offset, uint32_t value) { SetReplayWord(out, offset, value); }

// A NUL-terminated text from `from` (at most `from_size` bytes) into a field of
// `field` bytes, always NUL-terminated.
void CopyText(uint8_t* to, size_t field, const void* from, size_t from_size) {
  // The bound n + 1 < field keeps one byte for the terminator: a 16-byte field takes at most 15
  // bytes of text. A source without a NUL stops at from_size, and the rest of the field is zeroed
  // so no stale bytes reach the file.
  const char* s = static_cast<const char*>(from);
  size_t n = 0;
  while (n < from_size && n + 1 < field && s[n] != '\0') ++n;
  std::memcpy(to, s, n);
  std::memset(to + n, 0, field - n);
}

}  // namespace

std::vector<uint8_t> MakeReplayTableRecordA(const ReplayTableWordsA& w) {
  // Starts as zeros because not every word is written: offsets 12, 24 and 36 to 52 stay 0.
  std::vector<uint8_t> r(ReplayLayoutOf(ReplayVariant::kA).table_size, 0);
  PutWord(&r, 0, w.room_id);
  PutWord(&r, 4, w.table_no);
  PutWord(&r, 8, w.chair_count);
  PutWord(&r, 16, w.room_options);
  // The bit is stored a second time as a plain 0 or 1: options 0x6 give 1, options 0x3 give 0.
  PutWord(&r, 20, (w.room_options & kRoomOptionSilverBit) ? 1 : 0);
  PutWord(&r, 28, w.state_word8);
  PutWord(&r, 32, w.first_chair);
  PutWord(&r, 56, w.stake1);
  PutWord(&r, 60, w.stake2);
  PutWord(&r, 64, w.room_type);
  return r;
}

ReplayTableWordsA ReplayTableWordsOf(const CTableStateModel& model, int chair_count, CGameInfoBase* info) {
  ReplayTableWordsA w;
  w.room_id = model.GetRoomId();
  w.table_no = model.GetTableNo();
  w.chair_count = chair_count;
  w.room_options = model.GetHallCommandLine().room_options;
  w.room_type = model.GetHallCommandLine().room_type;
  // Without game data these four words keep their default of 0.
  if (info) {
    w.state_word8 = info->GetTableStateWord8();
    w.first_chair = info->GetFirstChair();
    w.stake1 = info->GetStakeFactor1();
    w.stake2 = info->GetStakeFactor2();
  }
  return w;
}

std::vector<uint8_t> MakeReplayPlayerRecordA(const PlayerRecord& p) {
  std::vector<uint8_t> r(ReplayLayoutOf(ReplayVariant::kA).player_size, 0);
  PutWord(&r, 0, p.user_id);
  PutWord(&r, 4, p.flags);
  PutWord(&r, 8, p.status);
  PutWord(&r, 12, p.chair);
  PutWord(&r, 16, p.sex);
  PutWord(&r, 20, p.value72);
  PutWord(&r, 24, p.character_id);
  CopyText(r.data() + 28, 32, p.name, sizeof(p.name));
  CopyText(r.data() + 60, 16, p.nickname, sizeof(p.nickname));
  PutWord(&r, 76, p.silver);
  PutWord(&r, 80, p.level_index);
  CopyText(r.data() + 84, 16, p.level_name, sizeof(p.level_name));
  PutWord(&r, 100, p.score);
  PutWord(&r, 104, p.value112);
  const int32_t tail[] = {p.games_won, p.games_lost, p.games_drawn, p.games_played, p.value136};
  // The five words land at offsets 108, 112, 116, 120 and 124, directly after value112.
  for (size_t i = 0; i < 5; ++i) PutWord(&r, 108 + 4 * i, tail[i]);
  return r;
}

std::vector<uint8_t> MakeReplayTableRecordB(const TableHead& head) {
  std::vector<uint8_t> r(ReplayLayoutOf(ReplayVariant::kB).table_size, 0);
  const int32_t front[] = {head.room_id, head.result_header, head.table_number, head.result_count};
  for (size_t i = 0; i < 4; ++i) PutWord(&r, 4 * i, front[i]);
  // Four words fill bytes 0 to 15, these six fill 16 to 39 and head_value takes 40, so the texts
  // begin at 44. RestoreB reads the eleven words in this same order.
  for (size_t i = 0; i < 6; ++i) PutWord(&r, 16 + 4 * i, head.words116[i]);
  PutWord(&r, 40, head.head_value);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&head);
  CopyText(r.data() + 44, 16, bytes + kRuleNameOffset, kRuleNameSize);
  CopyText(r.data() + 60, 192, bytes + kRuleTextOffset, kHeadTextRoom);
  return r;
}

std::vector<uint8_t> MakeReplayPlayerRecordB(const ResultRecord& result) {
  ReplayPlayerRecordB r{};
  r.user_id = result.user_id;
  r.flags = result.flags;
  r.value8 = result.value8;
  r.value12 = result.value12;
  r.value16 = result.value16;
  proto::PutText(r.name, proto::TextOf(result.name));
  proto::PutText(r.nickname, proto::TextOf(result.nickname));
  r.result_value = result.result_value;
  r.rank_points = result.rank_points;
  // The same value under two names: RestoreB puts next_level_points back into value264.
  r.next_level_points = result.value264;
  r.rank = result.rank;
  r.match_score = result.match_score;
  r.match_silver = result.match_silver;
  r.games_won = result.games_won;
  r.games_lost = result.games_lost;
  r.games_drawn = result.games_drawn;
  r.games_played = result.games_played;
  r.value212 = result.value212;
  plat::WireWriter out;
  out.Record(r);
  const std::string& bytes = out.Data();
  std::vector<uint8_t> v(bytes.begin(), bytes.end());
  // Pads or cuts to the layout's size, since RestoreB finds player i by multiplying that size by
  // i.
  v.resize(ReplayLayoutOf(ReplayVariant::kB).player_size, 0);
  return v;
}

namespace {

int RestoreA(const ReplayImage& img, CTableStateModel* model) {
  const ReplayLayout& l = ReplayLayoutOf(ReplayVariant::kA);
  const uint8_t* table = img.stream.data() + l.header_size;
  // A refused room summary ends the restore before any player is changed.
  if (!model->ApplyRoomSummary(table, l.table_size)) return 0;
  for (int32_t i = 0; i < img.record_count; ++i) {
    // The record's position is the chair number, not the chair word stored inside it. A chair for
    // which the model gives no player is skipped and the others are still restored.
    PlayerRecord* p = model->MutableChairPlayer(i);
    if (p) model->CopyPlayerEntry(p, table + l.table_size + l.player_size * static_cast<size_t>(i));
  }
  return 1;
}

int RestoreB(const ReplayImage& img, CTableStateModel* model) {
  const ReplayLayout& l = ReplayLayoutOf(ReplayVariant::kB);
  const uint8_t* rec = img.stream.data() + l.header_size;
  plat::WireReader in(rec, l.table_size);
  // Begins with the model's present head, so that fields the replay does not store keep their
  // values.
  TableHead head = model->GetTableHead();
  head.room_id = in.I32();
  head.result_header = in.I32();
  head.table_number = in.I32();
  head.result_count = in.I32();
  for (int32_t& w : head.words116) w = in.I32();
  head.head_value = in.I32();
  auto* hb = reinterpret_cast<uint8_t*>(&head);
  CopyText(hb + kRuleNameOffset, kRuleNameSize, rec + 44, 16);
  CopyText(hb + kRuleTextOffset, kHeadTextRoom, rec + 60, 192);
  // Replaces the count just read from the table record: the body below is sized by record_count,
  // and the head must announce the same number of results.
  head.result_count = img.record_count;

  // One block as ApplyTableResult receives it: the head, then the results back to back, result i
  // at sizeof(head) + i * sizeof(ResultRecord).
  std::vector<uint8_t> body(sizeof(head) + sizeof(ResultRecord) * static_cast<size_t>(img.record_count));
  std::memcpy(body.data(), &head, sizeof(head));
  for (int32_t i = 0; i < img.record_count; ++i) {
    ReplayPlayerRecordB p{};
    plat::WireReader(rec + l.table_size + l.player_size * static_cast<size_t>(i), l.player_size).Record(p);
    ResultRecord r{};
    // A result the model already holds for this user supplies the fields the replay lacks. User id
    // 0 identifies nobody, so such a record starts from zeros.
    if (const ResultRecord* kept = model->FindResult(p.user_id); kept && p.user_id) r = *kept;
    r.user_id = p.user_id;
    r.flags = p.flags;
    r.value8 = p.value8;
    r.value12 = p.value12;
    r.value16 = p.value16;
    // The kept result may carry longer names; clearing first leaves nothing of them behind the new
    // text.
    std::memset(r.name, 0, sizeof r.name);
    std::memset(r.nickname, 0, sizeof r.nickname);
    proto::PutText(r.name, proto::TextOf(p.name));
    proto::PutText(r.nickname, proto::TextOf(p.nickname));
    r.result_value = p.result_value;
    r.rank_points = p.rank_points;
    r.value264 = p.next_level_points;
    r.rank = p.rank;
    r.match_score = p.match_score;
    r.match_silver = p.match_silver;
    r.games_won = p.games_won;
    r.games_lost = p.games_lost;
    r.games_drawn = p.games_drawn;
    r.games_played = p.games_played;
    r.value212 = p.value212;
    std::memcpy(body.data() + sizeof(head) + sizeof(ResultRecord) * static_cast<size_t>(i), &r, sizeof(r));
  }
  return model->ApplyTableResult(body.data(), body.size());
}

}  // namespace

int RestoreReplayRecords(const ReplayImage& image, CTableStateModel* model) {
  // The readers below work by offset without further length tests, so the stream must reach at
  // least to where the steps begin. They rely on the header, the table record and record_count
  // player records lying before that point.
  if (!model || image.stream.size() < image.steps_offset) return 0;
  return image.variant == ReplayVariant::kA ? RestoreA(image, model) : RestoreB(image, model);
}
