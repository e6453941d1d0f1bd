/*
 * Keeps one table's state: room and table records, seated players, lookers-on, results, standings
 * and score rounds. Bodies from the hall or server are read into local records and checked first,
 * and members change after that, so a short body leaves the old state as it was. The own user's
 * id, chair and look-on mark live in hall_ and must be set before the hall data is loaded, which
 * is matched against them. In a match room score and silver belong to the result rows, elsewhere
 * to the chair records. Changes the user can see are followed by posts that refresh the lists.
 */
#include "frame/core/app/table_state_model.h"

#include <algorithm>
#include <climits>

#include <cstring>
#include <utility>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_info_base.h"
#include "net/protocol/protocol_records.h"
#include "net/qrx_log.h"
#include "platform/text/text_codec.h"
#include "platform/text/wire_reader.h"

namespace {

// Fixed size of the level-name block in the hall data. SetLevelNames copies no more than this, so
// its buffer has one byte more for the terminator.
constexpr size_t kLevelNameBlock = 360;

template <size_t N>
void SetFieldText(char (&field)[N], const std::string& text) {
  // Clearing the whole field leaves nothing of a longer earlier text behind, and the cut at N - 1
  // bytes keeps the last byte zero.
  std::memset(field, 0, N);
  // Cut on a character boundary: half a GBK character would join the next text.
  std::string_view cut = plat::GbkTruncate(text, N - 1);
  std::memcpy(field, cut.data(), cut.size());
}

// Both offsets count from the start of the record and end is exclusive. The text stops at the
// first zero or at end, so a field without a terminator does not run into the next one.
std::string MatchText(const MatchRecord& m, size_t offset, size_t end) {
  size_t n = offset;
  while (n < end && m.bytes[n]) ++n;
  return std::string(reinterpret_cast<const char*>(m.bytes + offset), n - offset);
}

// The body's record, of which the first `need` bytes (all of it by default)
// must be there before any field is read.
template <class T>
bool ReadBody(const void* body, size_t size, T* out, const char* what, size_t need = sizeof(T)) {
  if (proto::ReadAtLeast(body, size, need, out)) return true;
  QrxLog("%s: body of %zu bytes is too short", what, size);
  return false;
}

// Bounds from above alone: a negative count passes through unchanged, so callers refuse it
// beforehand or go through ChairCountOf, which turns -3 into 0.
int Capped(int32_t n, int cap) { return n > cap ? cap : n; }
// A count of players from the wire, kept within the chairs.
int ChairCountOf(int32_t n) { return n < 0 ? 0 : Capped(n, kMaxChairs); }

// Sums of values from the wire wrap as the 32-bit words they are.
int32_t Add32(int32_t a, int32_t b) {
  // Signed overflow is undefined in C++, so the sum is made unsigned: 2147483647 plus 1 becomes
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

CTableStateModel::CTableStateModel() {
  // Zeroed records matter beyond tidiness: a user_id of 0 marks an empty chair, looker-on slot or
  // result row in the searches below.
  std::memset(&room_, 0, sizeof(room_));
  std::memset(&table_, 0, sizeof(table_));
  std::memset(&match_, 0, sizeof(match_));
  std::memset(&game_result_, 0, sizeof(game_result_));
  std::memset(chairs_, 0, sizeof(chairs_));
  std::memset(lookers_, 0, sizeof(lookers_));
  std::memset(&table_head_, 0, sizeof(table_head_));
  std::memset(results_, 0, sizeof(results_));
  std::memset(&match_state_, 0, sizeof(match_state_));
  std::memset(&standings_head_, 0, sizeof(standings_head_));
  std::memset(history_, 0, sizeof(history_));
  std::memset(totals_, 0, sizeof(totals_));
}

// InitGameFromHallData looks for a record that agrees with these three values, so they must be in
// place before it runs.
void CTableStateModel::SetOwnPlayer(int user_id, int chair, int look_on) {
  hall_.user_id = user_id;
  hall_.chair = chair;
  hall_.look_on = look_on;
}

void CTableStateModel::SetHallCommandLine(const HallCommandLine& line) {
  hall_ = line;
  // Until the hall's data arrives the room words are the command line's.
  room_.options = line.room_options;
  room_.type_flags = line.room_type;
  room_.extra_options = line.extra_options;
}

// The reverse of SetHallCommandLine. The room words come from room_, since the hall data or a room
// summary may have replaced the ones first given.
HallCommandLine CTableStateModel::GetCurrentCommandLine() const {
  HallCommandLine line = hall_;
  line.room_options = room_.options;
  line.room_type = room_.type_flags;
  line.extra_options = room_.extra_options;
  return line;
}

int CTableStateModel::GetTableHeadValue() const { return table_head_.head_value; }

// The name lies at a byte offset inside the head record. The search stops at kRuleNameSize - 1
// bytes, so an unterminated name cannot run on into the bytes behind it.
std::string CTableStateModel::GetMatchRuleName() const {
  const auto* bytes = reinterpret_cast<const char*>(&table_head_);
  return std::string(bytes + kRuleNameOffset, strnlen(bytes + kRuleNameOffset, kRuleNameSize - 1));
}

std::string CTableStateModel::GetMatchRuleText() const {
  const auto* bytes = reinterpret_cast<const char*>(&table_head_);
  // The rule text may fill the record to its end, so the rest of the record is the limit and no
  // terminator is needed.
  size_t room = sizeof(table_head_) - kRuleTextOffset;
  return std::string(bytes + kRuleTextOffset, strnlen(bytes + kRuleTextOffset, room));
}

void CTableStateModel::SetMatchStateBlock(const MatchStateBlock& block) { match_state_ = block; }

// Hands out row 0 for the caller to read or write. It is never null, but its user_id is 0 until
// results are loaded, and the next ApplyTableResult overwrites it.
ResultRecord* CTableStateModel::GetOwnResultRecord() { return &results_[0]; }

// Holds the count within 0 to kMaxChairs, so the loops that use it stay inside the chair arrays
// whatever GetChairCount returns.
int CTableStateModel::ChairCount() {
  int n = GetChairCount();
  if (n < 0) return 0;
  return n > kMaxChairs ? kMaxChairs : n;
}

std::string CTableStateModel::GetRoomName() const { return FieldText(room_.name); }
std::string CTableStateModel::GetLocationName() const { return FieldText(room_.location); }
std::string CTableStateModel::GetNoticeHost() const { return FieldText(room_.notice_host); }
std::string CTableStateModel::GetAdvertHost() const { return FieldText(room_.advert_host); }
// The title ends at the latest where the award field begins, so a title that fills its place does
// not take that text along.
std::string CTableStateModel::GetMatchTitle() const {
  return MatchText(match_, kMatchTitleOffset, kMatchAwardUrlOffset);
}
std::string CTableStateModel::GetMatchAwardUrl() const {
  return MatchText(match_, kMatchAwardUrlOffset, sizeof(match_.bytes));
}

// The result 0 stands both for an empty chair and for a number ValidChair refuses.
int CTableStateModel::GetChairUserId(int chair) const {
  return ValidChair(chair) ? chairs_[chair].user_id : 0;
}

// The test for 0 is needed because empty chairs hold that id and would match it.
bool CTableStateModel::IsSeatedUser(int user_id) const {
  for (const PlayerRecord& p : chairs_)
    if (p.user_id == user_id && user_id != 0) return true;
  return false;
}

// Someone recorded both at a chair and among the lookers-on counts as seated, so the chairs are
// asked first.
bool CTableStateModel::IsLookerOnUser(int user_id) const {
  if (user_id == 0 || IsSeatedUser(user_id)) return false;
  for (const PlayerRecord& p : lookers_)
    if (p.user_id == user_id) return true;
  return false;
}

// Searches the chairs before the lookers-on, so a user in both is found at the chair. The pointer
// leads into the model's own arrays: a later load or leave changes or clears the record under it,
// so it should not be kept.
const PlayerRecord* CTableStateModel::FindPlayer(int user_id) const {
  if (user_id == 0) return nullptr;
  for (const PlayerRecord& p : chairs_)
    if (p.user_id == user_id) return &p;
  for (const PlayerRecord& p : lookers_)
    if (p.user_id == user_id) return &p;
  return nullptr;
}

PlayerRecord* CTableStateModel::FindPlayer(int user_id) {
  // Casting const away is allowed here because this object is not const, and it keeps a single
  // search for both forms.
  return const_cast<PlayerRecord*>(std::as_const(*this).FindPlayer(user_id));
}

// An empty chair still gives a record, with user_id 0; null means the chair number itself is
// refused.
const PlayerRecord* CTableStateModel::GetChairPlayer(int chair) const {
  return ValidChair(chair) ? &chairs_[chair] : nullptr;
}

const PlayerRecord* CTableStateModel::GetLookerOn(int slot) const {
  return slot >= 0 && slot < kMaxLookersOn ? &lookers_[slot] : nullptr;
}

// Unknown users give -1, since 0 is a real chair. For a looker-on it is the chair named in the
// looker-on's record.
int CTableStateModel::GetChairOfUser(int user_id) const {
  const PlayerRecord* p = FindPlayer(user_id);
  return p ? p->chair : -1;
}

int CTableStateModel::GetUserValue164(int user_id) const {
  const PlayerRecord* p = FindPlayer(user_id);
  return p ? p->value164 : 0;
}

// Tests the same lowest bit of flags that SetPlayerFlagBit sets and clears.
int CTableStateModel::IsMemberUser(int user_id) const {
  const PlayerRecord* p = FindPlayer(user_id);
  return p && (p->flags & 0x1) ? 1 : 0;
}

// Here the lookers-on come first, the other way round from FindPlayer: for a user in both arrays
// the looker-on's flags decide.
int CTableStateModel::IsEmphasisedUser(int user_id) const {
  if (user_id == 0) return 0;
  for (const PlayerRecord& p : lookers_)
    if (p.user_id == user_id) return p.flags & 0x1000 ? 1 : 0;
  const PlayerRecord* p = FindPlayer(user_id);
  return p && (p->flags & 0x1000) ? 1 : 0;
}

const ResultRecord* CTableStateModel::FindResult(int user_id) const {
  if (user_id == 0) return nullptr;
  for (const ResultRecord& r : results_)
    if (r.user_id == user_id) return &r;
  return nullptr;
}

const ResultRecord* CTableStateModel::GetResult(int index) const {
  return index >= 0 && index < kMaxResults ? &results_[index] : nullptr;
}

// Goes through the user id and not the row number, so the row is still found when the player sits
// at a chair with another number.
ResultRecord* CTableStateModel::ResultOfChair(int chair) {
  if (!ValidChair(chair) || chairs_[chair].user_id == 0) return nullptr;
  return FindResult(chairs_[chair].user_id);
}

// The value -1 means there is no result to show: not a match room, an empty or refused chair, no
// row for the user, or a row whose result_flag is 0.
int CTableStateModel::GetMatchResultValue(int chair) const {
  if (!match_room_ || !ValidChair(chair) || chairs_[chair].user_id == 0) return -1;
  const ResultRecord* r = FindResult(chairs_[chair].user_id);
  return r && r->result_flag ? r->result_value : -1;
}

namespace {
// A name as a part of a line: a lone lead byte at its end would take the
// next character's first byte.
std::string NamePart(const std::string& field) { return std::string(plat::GbkWithoutLoneLead(field)); }

// Name Ann with nickname Bo gives Ann[Bo]; without a nickname the name stands alone, with no
// brackets.
std::string DisplayName(const PlayerRecord& p) {
  std::string name = NamePart(FieldText(p.name));
  std::string nick = NamePart(FieldText(p.nickname));
  return nick.empty() ? name : name + "[" + nick + "]";
}
}  // namespace

std::string CTableStateModel::GetChairName(int chair) const {
  return ValidChair(chair) ? NamePart(FieldText(chairs_[chair].name)) : std::string();
}
std::string CTableStateModel::GetChairDisplayName(int chair) const {
  return ValidChair(chair) ? DisplayName(chairs_[chair]) : std::string();
}
std::string CTableStateModel::GetUserName(int user_id) const {
  const PlayerRecord* p = FindPlayer(user_id);
  return p ? NamePart(FieldText(p->name)) : std::string();
}
std::string CTableStateModel::GetUserDisplayName(int user_id) const {
  const PlayerRecord* p = FindPlayer(user_id);
  return p ? DisplayName(*p) : std::string();
}
// An index that was never loaded gives an empty text, which WireToPlayerRecord then stores as the
// level name.
std::string CTableStateModel::GetLevelName(int index) const {
  auto it = level_names_.find(index);
  return it == level_names_.end() ? std::string() : it->second;
}

// The round is a slot of the ring that AddScoreRound fills, not a running number, so once the ring
// is full slot 0 no longer holds the first round.
int CTableStateModel::GetScoreHistory(int chair, int round) const {
  if (!ValidChair(chair) || round < 0 || round >= kScoreHistoryRounds) return 0;
  return history_[chair][round];
}
// The total covers the rounds since the last ClearScoreHistory, also those whose slots have been
// overwritten.
int CTableStateModel::GetScoreTotal(int chair) const { return ValidChair(chair) ? totals_[chair] : 0; }

void CTableStateModel::SetAdvertText(std::string_view text) {
  // Without a zero byte find returns npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  advert_text_ = std::string(plat::GbkTruncate(text, 255));
}

void CTableStateModel::SetLevelNames(const char* block, size_t size) {
  // The block need not end in a zero. Copying it into a cleared buffer one byte longer gives the
  // splitter a terminated text.
  char text[kLevelNameBlock + 1] = {};
  std::memcpy(text, block, size < kLevelNameBlock ? size : kLevelNameBlock);
  char* fields[kMaxLevels] = {};
  char* rest = nullptr;
  int n = SplitByBar(text, fields, kMaxLevels, &rest);
  // Stops at the first empty field. Names from an earlier block stay at the indexes this one does
  // not reach.
  for (int i = 0; i < n && fields[i][0]; ++i) level_names_[i] = fields[i];
}

// Reads, in this order, the room, the table, the seated players, the lookers-on, the level-name
// block and the room list. Everything goes into locals until the checks are passed; a refusal
// returns 0 with the model unchanged.
int CTableStateModel::InitGameFromHallData(const void* data, size_t size) {
  plat::WireReader in(data, size);
  RoomRecord room;
  TableRecord table;
  in.Record(room);
  in.Record(table);
  // The counts in these records decide how much is read next, so both records must be complete
  // before the counts are looked at.
  if (in.Short()) {
    QrxLog("hall data: %zu bytes, too short for the room and table", size);
    return 0;
  }
  // The counts size the vectors below, where a negative one would turn into a huge size.
  if (table.seated_count < 0 || table.looker_count < 0 ||
      table.seated_count > kMaxLookersOn || table.looker_count > kMaxLookersOn) {
    QrxLog("hall data: bad player counts %d and %d", table.seated_count, table.looker_count);
    return 0;
  }
  std::vector<PlayerRecord> seated(table.seated_count), lookers(table.looker_count);
  for (PlayerRecord& p : seated) in.Record(p);
  for (PlayerRecord& p : lookers) in.Record(p);
  // The level-name block has its place whether or not names are in it; the
  // room list lies behind it.
  std::string_view levels;
  if (room.level_names_follow || room.room_list_count > 0) levels = in.View(kLevelNameBlock);
  // When just the room list follows, the view served to move the reader past the block, and its
  // bytes are not names.
  if (!room.level_names_follow) levels = {};
  RoomListHead list_head{};
  std::vector<RoomListEntry> list;
  if (room.room_list_count > 0) {
    in.Record(list_head);
    // The space for the whole list is checked before the resize, so a huge count costs a log line
    // and not memory.
    if (!in.Has(sizeof(RoomListEntry) * static_cast<size_t>(room.room_list_count))) {
      QrxLog("hall data: room list of %d entries does not fit", room.room_list_count);
      return 0;
    }
    list.resize(room.room_list_count);
    for (RoomListEntry& e : list) in.Record(e);
  }
  // This one check covers the players, the level names and the room list read since the first
  // check.
  if (in.Short()) {
    QrxLog("hall data: %zu bytes, too short for %d seated and %d watching", size,
           table.seated_count, table.looker_count);
    return 0;
  }
  // Each chair number becomes an index into chairs below, so one bad number refuses the whole
  // body.
  for (const PlayerRecord& p : seated) {
    if (!ValidChair(p.chair)) {
      QrxLog("hall data: player %d at chair %d", p.user_id, p.chair);
      return 0;
    }
  }

  // Seated first, then lookers-on, as FindPlayer looks: the own player is
  // checked before anything is replaced.
  PlayerRecord chairs[kMaxChairs] = {};
  int copied = 0;
  // True when bit 6 is set and bit 1 is clear. Records with status 12 are then left out, except at
  // the own chair, because the own player still has to be found below.
  bool skip_waiting = (room.type_flags & kRoomTypeBit6) && !(room.type_flags & kRoomTypeBit1);
  for (const PlayerRecord& p : seated) {
    if (skip_waiting && p.chair != hall_.chair && p.status == 12) continue;
    chairs[p.chair] = p;
    ++copied;
  }
  const PlayerRecord* me = nullptr;
  if (hall_.user_id != 0) {
    for (const PlayerRecord& p : chairs)
      if (!me && p.user_id == hall_.user_id) me = &p;
    // Runs when no chair matched, and looks no further than the slots that will be copied, so the
    // own player cannot be found in a record that is then dropped.
    for (size_t i = 0; !me && i < lookers.size() && i < kMaxLookersOn; ++i)
      if (lookers[i].user_id == hall_.user_id) me = &lookers[i];
  }
  // An own id of 0 leaves me null and is refused too. Id alone is not enough: chair and look-on
  // mark must agree with what hall_ was given.
  if (!me || me->look_on != hall_.look_on || me->chair != hall_.chair) {
    QrxLog("hall data: own player %d not there as chair %d, look-on %d", hall_.user_id, hall_.chair, hall_.look_on);
    return 0;
  }

  // Nothing can be refused from here on, so the members change together.
  room_ = room;
  table_ = table;
  std::memcpy(chairs_, chairs, sizeof(chairs_));
  // There may be fewer lookers-on than before, and the slots behind them must not keep old users.
  std::memset(lookers_, 0, sizeof(lookers_));
  for (size_t i = 0; i < lookers.size() && i < kMaxLookersOn; ++i) lookers_[i] = lookers[i];
  if (!levels.empty()) SetLevelNames(levels.data(), levels.size());
  // Set after table_ was copied, because the count from the wire still includes the records left
  // out above. With 4 records of which 1 was skipped it becomes 3.
  table_.seated_count = Capped(copied, kMaxChairs);
  // A list whose own count disagrees with the room's is ignored: the earlier list stays and the
  // load still succeeds.
  if (room.room_list_count > 0 && list_head.count == room.room_list_count) {
    room_list_ = std::move(list);
    room_list_head_value_ = list_head.head_value;
  }
  return 1;
}

// The match form of the hall data carries one player, the own one, who is put at chair 0 with
// hall_.chair to match.
int CTableStateModel::InitMatchFromHallData(const void* data, size_t size) {
  plat::WireReader in(data, size);
  RoomRecord room;
  TableRecord table;
  PlayerRecord me;
  MatchRecord match;
  in.Record(room);
  // The room record is longer in this form. Its tail has to be skipped or the table would be read
  // from the wrong place.
  in.Skip(kMatchRoomRecordSize - sizeof(RoomRecord));
  in.Record(table);
  in.Record(me);
  in.Record(match);
  if (in.Short()) {
    QrxLog("match hall data: %zu bytes, too short", size);
    return 0;
  }
  room_ = room;
  table_ = table;
  table_.seated_count = ChairCountOf(table.seated_count);
  chairs_[0] = me;
  match_ = match;
  hall_.chair = 0;
  // GetMatchTitle reads match_, so the title can be set only after the record is stored.
  SetMainWindowTitle(GetMatchTitle());
  return 1;
}

// Fills just the fields the wire record carries. The others, such as look_on, keep their old
// values, so callers that seat a new player clear the record first.
void CTableStateModel::WireToPlayerRecord(PlayerRecord* p, const WirePlayerRecord& w) const {
  p->user_id = w.user_id;
  p->flags = w.flags;
  p->status = w.status;
  p->table_no = w.table_no;
  p->chair = w.chair;
  p->sex = w.sex;
  // The numbers in the field names differ between the two records: the wire's value28 goes to
  // value116 here, while the wire's own value116 goes to value136.
  p->value72 = w.value24;
  p->value116 = w.value28;
  p->character_id = w.character_id;
  // Copied by the size of the player's field, and by the wire's in PlayerToWireRecord, so both
  // fields must keep the same length.
  std::memcpy(p->name, w.name, sizeof(p->name));
  std::memcpy(p->nickname, w.nickname, sizeof(p->nickname));
  p->silver = w.silver;
  p->level_index = w.level_index;
  // The wire gives the index alone. The name comes from the loaded level names, so those must be
  // set before players are converted.
  SetFieldText(p->level_name, GetLevelName(w.level_index));
  p->score = w.score;
  p->value112 = w.value96;
  p->games_won = w.games_won;
  p->games_lost = w.games_lost;
  p->games_drawn = w.games_drawn;
  p->games_played = w.games_played;
  p->value136 = w.value116;
  // A whole-number division that drops the rest: 150 gives 2.
  p->value108 = w.value116 / 60;
}

// The reverse of WireToPlayerRecord. The level name and value108 are not sent, as the receiving
// side derives them from level_index and value116.
void CTableStateModel::PlayerToWireRecord(WirePlayerRecord* w, const PlayerRecord& p) const {
  w->user_id = p.user_id;
  w->flags = p.flags;
  w->status = p.status;
  w->table_no = p.table_no;
  w->chair = p.chair;
  w->sex = p.sex;
  w->value24 = p.value72;
  w->value28 = p.value116;
  w->character_id = p.character_id;
  std::memcpy(w->name, p.name, sizeof(w->name));
  std::memcpy(w->nickname, p.nickname, sizeof(w->nickname));
  w->silver = p.silver;
  w->level_index = p.level_index;
  w->score = p.score;
  w->value96 = p.value112;
  w->games_won = p.games_won;
  w->games_lost = p.games_lost;
  w->games_drawn = p.games_drawn;
  w->games_played = p.games_played;
  w->value116 = p.value136;
}

// Not const like the other converters: when the row is the own user's, hall_ takes over the new
// chair and table as well.
void CTableStateModel::ResultToPlayerRecord(PlayerRecord* p, const ResultRecord& r, int chair,
                                            int table_no) {
  p->user_id = r.user_id;
  p->flags = r.flags;
  std::memcpy(p->name, r.name, sizeof(p->name));
  std::memcpy(p->nickname, r.nickname, sizeof(p->nickname));
  p->sex = r.value8;
  p->value72 = r.value12;
  p->character_id = r.value16;
  p->silver = r.match_silver;
  p->value112 = r.value212;
  p->games_won = r.games_won;
  p->games_lost = r.games_lost;
  p->games_drawn = r.games_drawn;
  p->games_played = r.games_played;
  p->value136 = r.value216;
  p->table_no = table_no;
  p->chair = chair;
  // Clears bytes 148 to 171 by raw offset, so a change to the layout of PlayerRecord has to be
  // followed here.
  std::memset(reinterpret_cast<uint8_t*>(p) + 148, 0, 24);
  if (r.user_id == hall_.user_id && r.user_id != 0) {
    hall_.chair = chair;
    hall_.table_no = table_no;
  }
}

namespace {
// Reads `n` wire records from `offset`; false (and a log line) when they are not all there.
bool ReadWireRecords(const void* body, size_t size, size_t offset, int n, WirePlayerRecord* out,
                     const char* what) {
  // The caller caps n to the size of out. After a failure out may be partly filled, which is why
  // callers read into a local array.
  plat::WireReader in(body, size);
  in.Skip(offset);
  for (int i = 0; i < n; ++i) in.Record(out[i]);
  if (in.Short()) {
    QrxLog("%s: %zu bytes, too short for %d players", what, size, n);
    return false;
  }
  return true;
}
}  // namespace

// Seats the players by their place in the body: record i goes to chair i.
int CTableStateModel::LoadTablePlayersById(const void* body, size_t size) {
  proto::TablePlayersHead head;
  if (!ReadBody(body, size, &head, "table players")) return 0;
  int32_t n = head.count;
  if (n < 0) {
    QrxLog("table players: count %d", n);
    return 0;
  }
  n = Capped(n, kMaxChairs);
  WirePlayerRecord wire[kMaxChairs];
  if (!ReadWireRecords(body, size, sizeof(head), n, wire, "table players")) return 0;
  int own = -1;
  // The own chair is the position of the own id in the list: an id in third place means chair 2.
  for (int i = 0; i < n; ++i)
    if (head.user_ids[i] == hall_.user_id) own = i;
  // A player is always among the players of the table it was put at.
  if (own < 0 && !hall_.look_on && hall_.user_id != 0) {
    QrxLog("table players: %d players without the own user %d, dropped", n, hall_.user_id);
    return 0;
  }
  // A looker-on may be missing from the list and then keeps the chair it had.
  if (own >= 0) hall_.chair = own;
  hall_.table_no = table_.table_no = head.table_number;
  table_.seated_count = n;
  // The table may have fewer players than before, and the conversion leaves some fields alone, so
  // the old records are cleared first.
  std::memset(chairs_, 0, sizeof(chairs_));
  for (int i = 0; i < n; ++i) WireToPlayerRecord(&chairs_[i], wire[i]);
  return 1;
}

// Unlike LoadTablePlayersById, the seat is the chair written in each record, and the head names
// the own chair.
int CTableStateModel::LoadTablePlayersByChair(const void* body, size_t size) {
  proto::TableChangeHead head;
  if (!ReadBody(body, size, &head, "table change")) return 0;
  int32_t own_chair = head.own_chair;
  int32_t n = head.count;
  if (n < 0 || !ValidChair(own_chair)) {
    QrxLog("table change: count %d, own chair %d", n, own_chair);
    return 0;
  }
  n = Capped(n, kMaxChairs);
  WirePlayerRecord wire[kMaxChairs];
  if (!ReadWireRecords(body, size, sizeof(head), n, wire, "table change")) return 0;
  bool own_there = false;
  for (int i = 0; i < n; ++i) {
    // All chairs are checked in this pass, before any record is stored, since they index chairs_
    // below.
    if (!ValidChair(wire[i].chair)) {
      QrxLog("table change: player %d at chair %d", wire[i].user_id, wire[i].chair);
      return 0;
    }
    own_there = own_there || (wire[i].chair == own_chair && wire[i].user_id == hall_.user_id);
  }
  // A player is moved with its own record at its own chair.
  if (!own_there && !hall_.look_on && hall_.user_id != 0) {
    QrxLog("table change: no record of the own user %d at chair %d, dropped", hall_.user_id, own_chair);
    return 0;
  }
  hall_.chair = own_chair;
  hall_.table_no = table_.table_no = head.table_number;
  table_.seated_count = n;
  std::memset(chairs_, 0, sizeof(chairs_));
  // Chairs may have gaps: records for chairs 0 and 3 leave 1 and 2 empty.
  for (int i = 0; i < n; ++i) WireToPlayerRecord(&chairs_[wire[i].chair], wire[i]);
  return 1;
}

int CTableStateModel::UpdateOtherPlayers(const void* body, size_t size) {
  proto::OtherPlayersHead head;
  if (!ReadBody(body, size, &head, "other players")) return 0;
  int32_t n = head.count;
  if (n < 0) {
    QrxLog("other players: count %d", n);
    return 0;
  }
  n = Capped(n, kMaxChairs);
  WirePlayerRecord wire[kMaxChairs];
  if (!ReadWireRecords(body, size, sizeof(head), n, wire, "other players")) return 0;
  // A record that names the own chair is passed over. Nothing is cleared, so chairs without a
  // record in the body keep theirs.
  for (int i = 0; i < n; ++i)
    if (wire[i].chair != hall_.chair) WireToPlayerRecord(&chairs_[i], wire[i]);
  return 1;
}

// Replaces the results and rebuilds the chairs from them: row i becomes the player at chair i.
int CTableStateModel::ApplyTableResult(const void* body, size_t size) {
  plat::WireReader in(body, size);
  TableHead head;
  in.Record(head);
  int32_t n = head.result_count;
  if (in.Short() || n < 0) {
    // When the head itself is short its count was not read properly, so 0 is logged for it.
    QrxLog("table result: %zu bytes, count %d", size, in.Short() ? 0 : n);
    return 0;
  }
  n = Capped(n, kMaxResults);
  // Starts zeroed and is later copied whole, so rows beyond n end up empty and no old result
  // remains.
  ResultRecord results[kMaxResults] = {};
  for (int i = 0; i < n; ++i) in.Record(results[i]);
  if (in.Short()) {
    QrxLog("table result: %zu bytes, too short for %d results", size, n);
    return 0;
  }
  table_head_ = head;
  std::memcpy(results_, results, sizeof(results_));
  room_.room_id = head.room_id;
  result_header_value_ = head.result_header;
  table_.table_no = head.table_number;
  table_.seated_count = n;
  std::memset(chairs_, 0, sizeof(chairs_));
  for (int i = 0; i < n; ++i) ResultToPlayerRecord(&chairs_[i], results_[i], i, head.table_number);
  return 1;
}

// The arrays a and b hold the values before the game, c and d the changes to score and silver.
// Match rooms store the sums in the result rows, other rooms in the chairs, where the game counts
// and the history are kept too.
void CTableStateModel::ApplyGameResult(const GameResultRecord& r) {
  game_result_ = r;
  const GameResultRecord& g = game_result_;
  if (match_room_) {
    int n = g.entry_count < 0 ? 0 : Capped(g.entry_count, kMaxResults);
    for (int i = 0; i < n; ++i) {
      results_[i].match_score = Add32(g.a[i], g.c[i]);
      results_[i].match_silver = Add32(g.b[i], g.d[i]);
    }
  } else {
    bool silver = IsSilverRoom();
    int chairs = ChairCount();
    for (int c = 0; c < chairs; ++c) {
      PlayerRecord& p = chairs_[c];
      // A set bit leaves its chair out: a mask of 5, binary 101, skips chairs 0 and 2.
      if (p.user_id == 0 || (g.chair_mask & (1u << c))) continue;
      p.level_index = g.level_index[c];
      SetFieldText(p.level_name, FieldText(g.level_name[c]));
      p.score = Add32(g.a[c], g.c[c]);
      p.silver = Add32(g.b[c], g.d[c]);
      p.games_played = Add32(p.games_played, 1);
      // In a silver room the silver change decides, elsewhere the score change: 50 counts as won,
      // -20 as lost and 0 as drawn.
      int v = silver ? g.d[c] : g.c[c];
      int32_t& count = v > 0 ? p.games_won : v < 0 ? p.games_lost : p.games_drawn;
      count = Add32(count, 1);
    }
    // The round takes the changes of all chairs at the table, also of those skipped by the mask or
    // empty.
    AddScoreRound(silver ? g.d : g.c);
  }
  PostAdvertRefresh();
  PostUserListRefresh();
  PostUserListReload();
  RefreshPlayerDetail();
}

int CTableStateModel::ApplyRoomSummary(const void* body, size_t size) {
  ReplayTableEntry entry;
  if (!ReadBody(body, size, &entry, "room summary")) return 0;
  room_.room_id = entry.room_id;
  table_.table_no = entry.table_no;
  // No player records come with the summary, so the count is taken from the wire and held within
  // the chairs.
  table_.seated_count = ChairCountOf(entry.seated_count);
  room_.options = entry.options;
  room_.type_flags = entry.type_flags;
  return 1;
}

void CTableStateModel::CopyPlayerEntry(PlayerRecord* p, const void* entry) const {
  ReplayPlayerEntry e;
  // The entry is a raw pointer that need not be aligned, hence the copy. No size is passed, so the
  // caller must make sure a whole entry is there.
  std::memcpy(&e, entry, sizeof(e));
  p->user_id = e.user_id;
  p->flags = e.flags;
  p->status = e.status;
  p->chair = e.chair;
  p->sex = e.sex;
  p->value72 = e.value72;
  p->character_id = e.character_id;
  std::memcpy(p->name, e.name, sizeof(p->name));
  std::memcpy(p->nickname, e.nickname, sizeof(p->nickname));
  p->silver = e.silver;
  p->level_index = e.level_index;
  // The level name comes with the entry and needs no loaded level names. The table number is not
  // set here.
  std::memcpy(p->level_name, e.level_name, sizeof(p->level_name));
  p->score = e.score;
  p->value112 = e.value112;
  p->games_won = e.games_won;
  p->games_lost = e.games_lost;
  p->games_drawn = e.games_drawn;
  p->games_played = e.games_played;
  p->value136 = e.value136;
}

int CTableStateModel::ApplyPlayerTotals(const void* body, size_t size) {
  proto::PlayerTotalsNotice totals;
  if (!ReadBody(body, size, &totals, "player totals")) return 0;
  int chair = totals.chair;
  if (!ValidChair(chair) || !chairs_[chair].user_id) return 0;
  PlayerRecord& p = chairs_[chair];
  p.level_index = totals.level_index;
  SetFieldText(p.level_name, FieldText(totals.level_name));
  // The notice brings the old value and its change, and their sum replaces the stored one: 1000
  // and -50 give 950.
  p.score = Add32(totals.score, totals.score_change);
  p.silver = Add32(totals.silver, totals.silver_change);
  p.games_played = Add32(p.games_played, 1);
  // The notice counts as one lost game, whatever the sign of the change.
  p.games_lost = Add32(p.games_lost, 1);
  PostUserListRefresh();
  RefreshPlayerDetail();
  return 1;
}

// More lenient than the other loads: with a count of 5 and room for 3 entries, the 3 are applied,
// and a negative count applies none; both return 1.
int CTableStateModel::ApplyPlayersUpdate(const void* body, size_t size) {
  constexpr size_t kHead = sizeof(proto::PlayersUpdateHead), kEntry = sizeof(proto::PlayersUpdateEntry);
  proto::PlayersUpdateHead head;
  if (!ReadBody(body, size, &head, "players update")) return 0;
  int32_t n = head.count;
  // ReadBody has already required the head, so the subtraction cannot wrap below zero.
  size_t room = (size - kHead) / kEntry;
  if (n < 0 || static_cast<size_t>(n) > room) {
    QrxLog("players update: count %d, room for %zu", n, room);
    n = n < 0 ? 0 : static_cast<int32_t>(room);
  }
  const auto* entries = static_cast<const uint8_t*>(body) + kHead;
  for (int32_t i = 0; i < n; ++i) {
    proto::PlayersUpdateEntry entry;
    proto::ReadRecord(entries + kEntry * i, kEntry, &entry);
    const int32_t user = entry.user_id, score = entry.score, silver = entry.silver, level = entry.level_index;
    const std::string level_name = proto::TextOf(entry.level_name);
    PlayerRecord* p = FindPlayer(user);
    // Users not at the table are passed over without a log line. Lookers-on are updated too, since
    // FindPlayer covers them.
    if (!p) continue;
    p->score = score;
    p->silver = silver;
    p->level_index = level;
    SetFieldText(p->level_name, level_name);
  }
  return 1;
}

int CTableStateModel::SetPlayerSilver(const void* body, size_t size) {
  // The base silver at the end may be left out.
  proto::MoneyNotice notice;
  if (!ReadBody(body, size, &notice, "player silver", offsetof(proto::MoneyNotice, base_silver))) return 0;
  if (notice.kind == 0) return 0;
  const int chair = notice.chair;
  if (!ValidChair(chair) || !chairs_[chair].user_id) return 0;
  const int value = notice.silver;
  // A match player's silver lives in the result row. Without a row nothing is stored, yet the
  // refresh and the forwarding still follow.
  if (match_room_) {
    ResultRecord* r = ResultOfChair(chair);
    if (r) r->match_silver = value;
  } else {
    chairs_[chair].silver = value;
  }
  PostUserListRefresh();
  RefreshPlayerDetail();
  // Forwarded last, so whoever receives it finds the new silver already stored.
  ForwardSilverChanged(body, size);
  return 1;
}

int CTableStateModel::SetPlayerScore(const void* body, size_t size) {
  proto::ScoreNotice notice;
  if (!ReadBody(body, size, &notice, "player score")) return 0;
  // Kind 0 is accepted here, while SetPlayerSilver refuses it.
  if (notice.kind < 0) return 0;
  int chair = notice.chair;
  if (!ValidChair(chair) || !chairs_[chair].user_id) return 0;
  int value = notice.score;
  if (match_room_) {
    ResultRecord* r = ResultOfChair(chair);
    if (r) r->match_score = value;
  } else {
    chairs_[chair].score = value;
  }
  PostUserListRefresh();
  RefreshPlayerDetail();
  return 1;
}

int CTableStateModel::SetPlayerValueAt(const void* body, size_t size, bool ex) {
  proto::PlayerValueNotice notice;
  // The two forms of the notice keep the chair in different fields. The body has to reach the end
  // of the one in use; what lies behind it may be missing.
  const size_t chair_at = ex ? offsetof(proto::PlayerValueNotice, chair_ex) : offsetof(proto::PlayerValueNotice, chair);
  if (!ReadBody(body, size, &notice, "player value", chair_at + sizeof(int32_t))) return 0;
  int chair = ex ? notice.chair_ex : notice.chair;
  // The user must match as well as the chair, or a notice for a player who has left would change
  // the one now sitting there.
  if (!ValidChair(chair) || chairs_[chair].user_id == 0 || chairs_[chair].user_id != notice.user_id)
    return 0;
  // A value is stored just for delivery 2 and the own game. Other notices skip this block but are
  // still passed on below.
  if (notice.delivery == 2 && notice.game_id == hall_.game_id) {
    int kind = notice.currency;
    // The total replaces the stored value and is not added to it. Currency 0 is silver, 1 is
    // score, and other kinds change nothing here.
    int value = notice.total;
    ResultRecord* r = match_room_ ? ResultOfChair(chair) : nullptr;
    if (kind == 0) {
      if (match_room_) {
        if (r) r->match_silver = value;
      } else {
        chairs_[chair].silver = value;
      }
    } else if (kind == 1) {
      if (match_room_) {
        if (r) r->match_score = value;
      } else {
        chairs_[chair].score = value;
      }
    }
    if (kind == 0 || kind == 1) PostUserListRefresh();
  }
  if (ex)
    OnPlayerAmountApplied(body, size);
  else
    ForwardRecharge(body, size);
  return 1;
}

int CTableStateModel::SetPlayerValue(const void* body, size_t size) {
  return SetPlayerValueAt(body, size, false);
}
int CTableStateModel::SetPlayerValueEx(const void* body, size_t size) {
  return SetPlayerValueAt(body, size, true);
}

int CTableStateModel::SetPlayerNames(const void* names, size_t size) {
  constexpr size_t kEntry = sizeof(proto::PlayerNameEntry);
  int chairs = ChairCount();
  // The body has one entry per chair in chair order, empty chairs included, so its length is
  // checked against the chair count and not the player count.
  if (size < kEntry * static_cast<size_t>(chairs)) {
    QrxLog("player names: %zu bytes for %d chairs", size, chairs);
    return 0;
  }
  const auto* base = static_cast<const char*>(names);
  for (int c = 0; c < chairs; ++c) {
    if (!chairs_[c].user_id) continue;
    proto::PlayerNameEntry entry;
    proto::ReadRecord(base + kEntry * c, kEntry, &entry);
    SetFieldText(chairs_[c].name, proto::TextOf(entry.name));
  }
  ForwardChairRecords(names, size);
  return 1;
}

int CTableStateModel::SetPlayerState(const void* body, size_t size) {
  proto::PlayerStateNotice notice;
  if (!ReadBody(body, size, &notice, "player state")) return 0;
  int user = notice.user_id, chair = notice.chair, character = notice.character_id;
  if (!ValidChair(chair) || character < 0) return 0;
  PlayerRecord* p = FindPlayer(user);
  // An unchanged character returns 0, so a repeated notice causes no refresh.
  if (!p || p->chair != chair || p->character_id == character) return 0;
  // In such a room a seated player takes over changes of its own character alone; those of the
  // others are dropped.
  if (IsRandomTableRoom() && !hall_.look_on && user != hall_.user_id) return 0;
  p->character_id = character;
  PostUserListRefresh();
  // For a looker-on the character is stored and the list refreshed by now; the 0 just means that
  // no player detail was refreshed.
  if (IsLookerOnUser(user)) return 0;
  RefreshPlayerDetailOf(user);
  return 1;
}

// Returns 1 when the bit really changed: flags 0x1000 with flag 1 become 0x1001 and give 1, and
// the same notice again gives 0. It posts no refresh itself.
int CTableStateModel::SetPlayerFlagBit(const void* body, size_t size) {
  proto::PlayerFlagNotice notice;
  if (!ReadBody(body, size, &notice, "player flag")) return 0;
  int user = notice.user_id, chair = notice.chair, flag = notice.flag;
  if (!ValidChair(chair)) return 0;
  PlayerRecord* p = FindPlayer(user);
  if (!p || p->chair != chair) return 0;
  uint32_t before = p->flags;
  p->flags = flag ? (before | 0x1u) : (before & ~0x1u);
  return p->flags != before ? 1 : 0;
}

int CTableStateModel::LoadMatchStandings(const void* body, size_t size) {
  plat::WireReader in(body, size);
  MatchStandingsHead head;
  in.Record(head);
  int32_t n = head.count;
  if (in.Short() || n < 0) {
    QrxLog("match standings: %zu bytes, count %d", size, in.Short() ? 0 : n);
    return 0;
  }
  // Capped before the rows are allocated; entries beyond kMaxStandings are not read.
  std::vector<MatchStandingRow> rows(Capped(n, kMaxStandings));
  for (MatchStandingRow& r : rows) in.Record(r);
  if (in.Short()) {
    QrxLog("match standings: %zu bytes, too short for %d entries", size, n);
    return 0;
  }
  standings_head_ = head;
  // The head's count may be larger than what was kept, so it is brought in line with the rows.
  standings_head_.count = static_cast<int32_t>(rows.size());
  standings_ = std::move(rows);
  return 1;
}

int CTableStateModel::ApplyMatchStandings(const void* body, size_t size) {
  if (!LoadMatchStandings(body, size)) return 0;
  for (const MatchStandingRow& row : standings_) {
    ResultRecord* r = FindResult(row.user_id);
    // The standings can list users without a result row here, and those are skipped.
    if (!r) continue;
    r->match_score = row.match_score;
    r->match_silver = row.match_silver;
    r->rank = row.rank;
  }
  return 1;
}

// Changes the first row as the list now stands, so it depends on whether SortMatchStandings has
// run. The result rows are not touched.
void CTableStateModel::SetFirstStandingResult(int32_t rank, int32_t word16) {
  if (standings_.empty()) return;
  standings_[0].rank = rank;
  standings_[0].state = word16;
}

int32_t CTableStateModel::GetMatchRecordWord(size_t offset) const {
  plat::WireReader in(match_.bytes, sizeof(match_.bytes));
  in.Skip(offset);
  return in.I32();
}

// Puts the own row first, then the top group, then the rest by rank. An own rank of 40 outside the
// group gives key -9999960, a group row of rank 5 gives -999995, and another row keeps its rank as
// key.
void CTableStateModel::SortMatchStandings() {
  size_t n = standings_.size();
  std::vector<int64_t> keys(n);
  int top = standings_head_.top_group ? standings_head_.top_size : 0;
  for (size_t i = 0; i < n; ++i) {
    keys[i] = standings_[i].rank;
    if (standings_[i].user_id == hall_.user_id) keys[i] -= 10000000;
    // Membership goes by the position on entry, not by rank, so the order in which the rows were
    // loaded matters.
    if (static_cast<int64_t>(i) < top) keys[i] -= 1000000;
  }
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (keys[j] < keys[i]) {
        // The keys are swapped along with the rows, so key i always belongs to row i. Rows with
        // equal keys may change their order.
        std::swap(keys[i], keys[j]);
        std::swap(standings_[i], standings_[j]);
      }
  SendStandingsChanged();
}

// Returns the chair taken, or -1 when the user id is not positive or the chair is refused.
int CTableStateModel::SeatWirePlayer(const WirePlayerRecord& wire) {
  if (wire.user_id <= 0) return -1;
  if (!ValidChair(wire.chair)) {
    QrxLog("player %d not seated: chair %d is not one of this table's %d", wire.user_id, wire.chair, ChairCount());
    return -1;
  }
  PlayerRecord& p = chairs_[wire.chair];
  // The count rises just when the chair was empty, so a new record for an occupied chair is not
  // counted twice.
  if (!p.user_id && table_.seated_count < ChairCount()) ++table_.seated_count;
  std::memset(&p, 0, sizeof(p));
  WireToPlayerRecord(&p, wire);
  return wire.chair;
}

const PlayerRecord* CTableStateModel::FindLeavingPlayer(int user_id, int chair, int table_no) const {
  if (!ValidChair(chair) || user_id == 0) return nullptr;
  // A user who is not found gives null, which fails the first comparison below before any field is
  // read.
  const PlayerRecord* p = FindPlayer(user_id);
  // The slot and the record must be one: a record that merely names the
  // chair would clear whoever sits there.
  if (p != &chairs_[chair] || p->chair != chair || p->table_no != table_no || p->look_on) return nullptr;
  return p;
}

// A repeated leave returns 0 and does not lower the count again, because the first one cleared the
// record.
int CTableStateModel::LeaveChair(int user_id, int chair, int table_no) {
  if (!FindLeavingPlayer(user_id, chair, table_no)) return 0;
  std::memset(&chairs_[chair], 0, sizeof(PlayerRecord));
  if (table_.seated_count > 0) --table_.seated_count;
  return 1;
}

int CTableStateModel::ClearPlayerRecord(int user_id) {
  PlayerRecord* p = FindPlayer(user_id);
  if (!p) return 0;
  // The address tells a chair from a looker-on slot, and seated_count falls for a chair alone.
  if (p >= chairs_ && p < chairs_ + kMaxChairs && table_.seated_count > 0) --table_.seated_count;
  std::memset(p, 0, sizeof(PlayerRecord));
  return 1;
}

int CTableStateModel::GetSeatedCountInChairs() {
  int n = GetPlayerCount();
  int chairs = ChairCount();
  // A count of 9 at a table with 4 chairs gives 4.
  return n < 0 ? 0 : n > chairs ? chairs : n;
}

// Takes the first free slot and returns its index, or -1 when all are taken. It does not look
// whether the user is already there.
int CTableStateModel::AddLookerOn(const PlayerRecord& player) {
  if (player.user_id <= 0) return -1;
  for (int i = 0; i < kMaxLookersOn; ++i) {
    if (lookers_[i].user_id != 0) continue;
    lookers_[i] = player;
    table_.looker_count = Capped(table_.looker_count + 1, kMaxLookersOn);
    return i;
  }
  QrxLog("no room for looker-on %d", player.user_id);
  return -1;
}

int CTableStateModel::RemoveLookerOn(int user_id) {
  if (user_id == 0) return 0;
  for (PlayerRecord& p : lookers_) {
    if (p.user_id == user_id) {
      // A zero user_id makes the slot free for the next AddLookerOn.
      std::memset(&p, 0, sizeof(p));
      return 1;
    }
  }
  return 0;
}

// Leaves hall_ alone, so the own id and chair survive for the next load.
void CTableStateModel::ClearPlayers() {
  std::memset(chairs_, 0, sizeof(chairs_));
  std::memset(lookers_, 0, sizeof(lookers_));
  table_.seated_count = 0;
  table_.looker_count = 0;
}

void CTableStateModel::ClearScoreHistory() {
  std::memset(history_, 0, sizeof(history_));
  std::memset(totals_, 0, sizeof(totals_));
  // The next round starts again at slot 0.
  round_count_ = 0;
}

// The caller passes at least ChairCount() values, one for each chair.
void CTableStateModel::AddScoreRound(const int32_t* values) {
  // The slots form a ring: round number kScoreHistoryRounds falls on slot 0 again and overwrites
  // the oldest round.
  int r = round_count_ % kScoreHistoryRounds;
  int chairs = ChairCount();
  for (int c = 0; c < chairs; ++c) {
    history_[c][r] = values[c];
    totals_[c] = Add32(totals_[c], values[c]);
  }
  // Stepping back by whole rounds of slots keeps every slot in place.
  if (round_count_ > INT_MAX - kScoreHistoryRounds) round_count_ -= kScoreHistoryRounds;
  ++round_count_;
}

int CTableStateModel::CanRequestForcedExit() {
  if (IsRoomTypeBit1()) return 0;
  CGameInfoBase* info = GetGameInfo();
  // Without a game-data object no request counts as made. Counts of 0 and 1 still allow another,
  // and from 2 on it is refused until ClearForcedExitState zeroes the count.
  int requests = info ? info->forced_exit_requests : 0;
  return requests < 2 ? 1 : 0;
}

int CTableStateModel::CanOfferSafeBox() const {
  // All three must hold: the own user plays and does not look on, the room is a silver room, and
  // its type has the safe-box bit.
  return !hall_.look_on && IsSilverRoom() && (room_.type_flags & kRoomTypeSafeBox) ? 1 : 0;
}
