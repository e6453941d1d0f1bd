/*
 * Runs the part of a table that does not depend on the game: who sits or looks on, groups, whose
 * turn it is and for how long, the state word and the countdown. m_users owns the user entries,
 * while m_players and m_lookers only point at them, so the code here drops those pointers before
 * an entry is deleted, under m_userLock. Time is kept as start ticks that the queries compare with
 * Now(), so nothing happens by itself when a limit passes; somebody has to ask. Reset(1) clears
 * everything but the table info, Reset(0) readies the next game with the same players, and
 * ResetRound starts the count of games anew.
 */
#include "rules/game_table_base.h"

#include <algorithm>
#include <cstring>

#include "platform/messages/clock.h"
#include "rules/rules_random.h"
#include "rules/table_records.h"

namespace {
// The per-chair arrays have kTableChairMax entries and many loops run to m_chairCount, so the
// count may not exceed that. A negative count becomes 0.
int ClampChairCount(int32_t n) { return n < 0 ? 0 : (n > kTableChairMax ? kTableChairMax : n); }
}  // namespace

CGameTableBase::CGameTableBase(int32_t tableNumber, int32_t tableWord2, int32_t tableWord3,
                               int32_t chairCount, int32_t options, int32_t tableWord6, int32_t)
    : m_tableNumber(tableNumber),
      m_tableWord2(tableWord2),
      m_tableWord3(tableWord3),
      m_chairCount(ClampChairCount(chairCount)),
      m_options(options),
      m_tableWord6(tableWord6) {
  std::fill(std::begin(m_group), std::end(m_group), -1);
  // Named with its class because a derived override cannot run yet; each derived constructor has
  // to reset its own fields.
  CGameTableBase::Reset(1);
  CGameTableBase::ClearTableInfo();
  std::memset(m_savedScores, 0, sizeof m_savedScores);
}

CGameTableBase::~CGameTableBase() { CGameTableBase::Reset(1); }

// Ticks are unsigned 32-bit milliseconds that wrap round. Now() minus an earlier tick still gives
// the time passed: from 0xFFFFFF00 to 0x00000100 is 512 ms. Comparing two ticks directly would not
// survive the wrap.
uint32_t CGameTableBase::Now() { return plat::GetTickCount(); }

int CGameTableBase::SetTableInfo(const void* block, int length) {
  // A block that is too short leaves the old info in place; of a longer one only the first part is
  // copied.
  if (!block || length < static_cast<int>(sizeof m_tableInfo)) return 0;
  std::memcpy(m_tableInfo, block, sizeof m_tableInfo);
  m_gameNumber = m_tableInfo[30];
  m_stateTick = Now();
  StampActivity();
  // Replaces the whole state word, so playing and paused bits are dropped as well.
  SetState(kStateInfoArrived);
  return 1;
}

int CGameTableBase::ClearTableInfo() {
  std::memset(m_tableInfo, 0, sizeof m_tableInfo);
  return 0;
}

// Word 1 is the mark: a block that was copied in with 0 there still counts as no info.
int CGameTableBase::HasTableInfo() { return m_tableInfo[1] != 0 ? 1 : 0; }
int32_t CGameTableBase::GetTableInfoWord1() { return m_tableInfo[1]; }
int32_t CGameTableBase::GetTableInfoWord(int index) const {
  return index >= 0 && index < kTableInfoWords ? m_tableInfo[index] : 0;
}

// What a new round clears and a full reset clears too: the match's counters
// and saved parameters, and the robots' buffers.
void CGameTableBase::ClearRoundFields() {
  m_allHave2 = m_allHave4 = m_allHave4000 = 0;
  m_stakeA = m_stakeB = 0;
  m_startParams = {};
  m_firstGameMark = 0;
  // 0 means that no game of the match has begun, which IsReturnWindow relies on.
  m_gameNumber = 0;
  m_startChair = 0;
  StampActivity();
  std::memset(m_robotStats, 0, sizeof m_robotStats);
  std::memset(m_robotNames, 0, sizeof m_robotNames);
}

// What every reset and a new round clear: the state, the turn clocks and
// counters, the saved scores and the scratch result.
void CGameTableBase::ClearTurnFields() {
  m_state = 0;
  // IsIdleTooLong and the idle case of IsTableStuck count from this tick, so a reset gives the
  // table its full time again.
  m_stateTick = Now();
  m_currentChair = -1;
  // 0 means that no turn is running, so AddRunningTime charges nobody for the time between games.
  m_turnTick = m_turnTick2 = 0;
  m_allowance = 0;
  m_gameKind = 0;
  std::memset(m_chairTurnTime, 0, sizeof m_chairTurnTime);
  std::memset(m_chairCounter, 0, sizeof m_chairCounter);
  std::memset(m_chairTurnStart, 0, sizeof m_chairTurnStart);
  std::memset(m_savedScores, 0, sizeof m_savedScores);
  std::memset(m_robotAdjust, 0, sizeof m_robotAdjust);
  m_scratchResult.clear();
  SetSharedValue(0);
}

// Without full, the users, options, status, groups, absence counts and the round's fields such as
// the game number and the stakes stay for the next game.
int CGameTableBase::Reset(int full) {
  if (full) {
    {
      plat::ScopedLock lock(m_userLock);
      // The plain pointers go first, since clearing m_users deletes the entries they point to.
      for (auto& lookers : m_lookers) lookers.clear();
      std::fill(std::begin(m_players), std::end(m_players), nullptr);
      m_users.clear();
    }
    std::memset(m_chairOption, 0, sizeof m_chairOption);
    std::memset(m_chairStatus, 0, sizeof m_chairStatus);
    ClearRoundFields();
    std::fill(std::begin(m_group), std::end(m_group), -1);
    std::memset(m_chairLeaveTick, 0, sizeof m_chairLeaveTick);
    std::memset(m_absenceCount, 0, sizeof m_absenceCount);
  }
  // A new round keeps these.
  std::memset(m_gameId, 0, sizeof m_gameId);
  m_gameStartTick = 0;
  std::memset(m_chairFlags, 0, sizeof m_chairFlags);
  ClearCountdown();
  m_gameStartTime = 0;
  ClearTurnFields();
  // ResetRound only empties this buffer and may keep its memory; a reset asks to give the memory
  // back too.
  m_scratchResult.shrink_to_fit();
  return 0;
}

// Players, lookers-on, groups, the game identifier and the chair flags stay.
void CGameTableBase::ResetRound() {
  ClearRoundFields();
  ClearTurnFields();
}

// Clears the seat but not m_users: the player and the lookers-on of the chair stay owned there
// until they are removed by id.
void CGameTableBase::ClearChair(int chair) {
  if (!ValidChair(chair)) return;
  {
    plat::ScopedLock lock(m_userLock);
    m_players[chair] = nullptr;
    m_lookers[chair].clear();
  }
  m_chairOption[chair] = 0;
  m_chairStatus[chair] = 0;
  m_group[chair] = -1;
  m_chairTurnStart[chair] = 0;
  m_chairLeaveTick[chair] = 0;
  m_chairTurnTime[chair] = 0;
  m_chairCounter[chair] = 0;
  m_absenceCount[chair] = 0;
  m_chairFlags[chair] = 0;
}

// Players and lookers-on

int CGameTableBase::AddUser(CTableUser* entry) {
  if (!entry) return -1;
  // On success the table owns the entry and returns the number of users, lookers-on included. On
  // -1 nothing has changed and the entry still belongs to the caller.
  const int chair = entry->chair;
  plat::ScopedLock lock(m_userLock);
  // An entry under a chair we do not have, or a second entry for a user we
  // already hold, would be left unreachable or would orphan the first one.
  if (!ValidChair(chair) || m_users.count(entry->userId)) return -1;
  if (entry->isLooker) {
    m_lookers[chair][entry->userId] = entry;
  } else {
    // SeatedCount takes no lock, so it may be called here with m_userLock held. A taken chair is
    // refused even when others are free.
    if (SeatedCount() >= m_chairCount || m_players[chair]) return -1;
    m_players[chair] = entry;
    // A ready mark left by the chair's former player must not count for the new one.
    m_chairFlags[chair] &= ~kChairReady;
  }
  m_users.emplace(entry->userId, std::unique_ptr<CTableUser>(entry));
  return static_cast<int>(m_users.size());
}

// Works for players only; a looker-on's id gives -1 and changes nothing. Otherwise returns the
// chair that became free.
int CGameTableBase::RemoveUser(int32_t userId, int deleteEntry) {
  int chair = -1;
  {
    plat::ScopedLock lock(m_userLock);
    auto it = m_users.find(userId);
    if (it == m_users.end() || it->second->isLooker) return -1;
    // Read before the erase below, which may delete the entry.
    chair = it->second->chair;
    if (ValidChair(chair) && m_players[chair] == it->second.get()) m_players[chair] = nullptr;
    // With deleteEntry 0 the entry outlives the call and the table no longer owns it; the caller
    // must hold a pointer to it and see to its deletion.
    if (!deleteEntry) it->second.release();
    m_users.erase(it);
  }
  // ClearChair takes m_userLock itself, so it is called after the block has let go of it.
  ClearChair(chair);
  return chair;
}

// The id is not tested for being a looker-on: a player's id is taken off its chair and deleted as
// well, though the chair's flags and group stay. An id unknown to m_users is still struck from the
// given chair's list.
void CGameTableBase::RemoveLooker(int32_t userId, int chair) {
  plat::ScopedLock lock(m_userLock);
  if (ValidChair(chair)) m_lookers[chair].erase(userId);
  auto it = m_users.find(userId);
  if (it == m_users.end()) return;
  // An entry still reachable from another chair's lookers-on must not dangle.
  for (auto& lookers : m_lookers) lookers.erase(userId);
  for (CTableUser*& p : m_players)
    if (p == it->second.get()) p = nullptr;
  m_users.erase(it);
}

// With fromMap 0 the user only stops looking on and the entry lives on. Otherwise it is deleted
// too, but the chair's group, flags and clocks stay, unlike after RemoveUser.
void CGameTableBase::ForgetUser(int32_t userId, int fromMap) {
  plat::ScopedLock lock(m_userLock);
  for (auto& lookers : m_lookers) lookers.erase(userId);
  if (!fromMap) return;
  auto it = m_users.find(userId);
  if (it == m_users.end()) return;
  for (CTableUser*& p : m_players)
    if (p == it->second.get()) p = nullptr;
  m_users.erase(it);
}

// The lock ends with the call, so the pointer is good only until the user is removed or the table
// is fully reset.
CTableUser* CGameTableBase::FindPlayer(int32_t userId) {
  plat::ScopedLock lock(m_userLock);
  auto it = m_users.find(userId);
  return it != m_users.end() && !it->second->isLooker ? it->second.get() : nullptr;
}

CTableUser* CGameTableBase::FindLooker(int32_t userId) {
  plat::ScopedLock lock(m_userLock);
  auto it = m_users.find(userId);
  return it != m_users.end() && it->second->isLooker ? it->second.get() : nullptr;
}

int CGameTableBase::IsPlayer(int32_t userId) { return FindPlayer(userId) ? 1 : 0; }
int CGameTableBase::IsLooker(int32_t userId) { return FindLooker(userId) ? 1 : 0; }
int CGameTableBase::GetUserCount() {
  plat::ScopedLock lock(m_userLock);
  return static_cast<int>(m_users.size());
}
// Takes no lock itself; AddUser and IsTableFull call it with m_userLock held.
int CGameTableBase::SeatedCount() const {
  int n = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (m_players[c]) ++n;
  return n;
}

// Lookers-on share the user map; only seated players fill the table.
int CGameTableBase::IsTableFull() {
  plat::ScopedLock lock(m_userLock);
  return SeatedCount() == m_chairCount ? 1 : 0;
}
// Lookers-on count here, so a table with free chairs all round but one looker-on is not empty.
int CGameTableBase::IsTableEmpty() { return GetUserCount() == 0 ? 1 : 0; }
int CGameTableBase::IsTableReady() { return IsTableFull() && HasTableInfo() ? 1 : 0; }
int CGameTableBase::IsChairIndex(int chair) { return ValidChair(chair) ? 1 : 0; }
int CGameTableBase::HasUsers() { return GetUserCount() != 0 ? 1 : 0; }

CTableUser* CGameTableBase::GetChairPlayer(int chair) {
  return ValidChair(chair) ? m_players[chair] : nullptr;
}

int CGameTableBase::CountChairLookers(int chair) {
  if (!ValidChair(chair)) return 0;
  plat::ScopedLock lock(m_userLock);
  return static_cast<int>(m_lookers[chair].size());
}

// Game steps

int CGameTableBase::DealCards() {
  // Only chooses who starts. GetStartChair may be overridden, so a derived game can keep this step
  // and change the choice.
  m_startChair = GetStartChair();
  return 1;
}

int CGameTableBase::PrepareNextGame(const int32_t* record, int32_t x) {
  m_startChair = GetLeadChair(record, x);
  BeforeNextGame();
  AfterLeadChair();
  m_lastRecordWord1 = GetRecordWord1(record);
  // Last, because it clears the turn fields, saved scores and scratch result that the steps above
  // may still want to read. It leaves m_startChair alone, so the lead chair chosen first survives.
  Reset(0);
  return 1;
}

int CGameTableBase::FillTableInfo(void* record, int size) {
  // Nothing is written to a record that is too small. A larger one is filled only up to
  // kTableInfoBaseSize and the rest keeps its contents.
  if (!record || size < kTableInfoBaseSize) return 0;
  auto* w = static_cast<int32_t*>(record);
  std::memset(record, 0, kTableInfoBaseSize);
  w[0] = m_tableNumber;
  w[1] = m_tableWord2;
  w[2] = m_chairCount;
  w[3] = m_stakeA;
  w[4] = m_stakeB;
  // The flags have words 5 to 12, room for eight chairs, before the game number at 13. More chairs
  // would need a new layout.
  for (int c = 0; c < kTableChairMax; ++c) w[5 + c] = m_chairFlags[c];
  w[13] = m_gameNumber;
  w[14] = GetKickTime();
  return 1;
}

int CGameTableBase::FillState(void* record, int size) {
  if (!record || size < 1) return 0;
  // The whole given size is zeroed, as no layout is known at this level.
  std::memset(record, 0, static_cast<size_t>(size));
  return 1;
}

// The class name keeps the call on the plain zeroing above, even where a derived class overrides
// FillState.
int CGameTableBase::FillStartInfo(void* record, int size) { return CGameTableBase::FillState(record, size); }

int CGameTableBase::IsIdle() { return (m_state & kStatePlaying) == 0 ? 1 : 0; }
int CGameTableBase::IsPlaying() { return (m_state & kStatePlaying) != 0 ? 1 : 0; }

// Groups

int CGameTableBase::GetChairGroup(int chair) { return ValidChair(chair) ? m_group[chair] : -1; }
void CGameTableBase::SetChairGroup(int chair, int group) {
  if (ValidChair(chair)) m_group[chair] = group;
}

// Counts the different group numbers in use: 0, 1, 0, 1 makes 2. Numbers outside 0..kTableChairMax
// - 1, such as the -1 of a chair without a group, are skipped, which also keeps seen within
// bounds.
int CGameTableBase::CountGroups() {
  bool seen[kTableChairMax] = {};
  int groups = 0;
  for (int c = 0; c < kTableChairMax; ++c) {
    const int g = m_group[c];
    if (g < 0 || g >= kTableChairMax || seen[g]) continue;
    seen[g] = true;
    ++groups;
  }
  return groups;
}

int CGameTableBase::CountGroupMembers(int group) {
  if (group < 0 || group >= kTableChairMax) return 0;
  int n = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (m_group[c] == group) ++n;
  return n;
}

// Chairs without a group are on nobody's side: with groups 0, 1, 0, -1 only one chair is outside
// group 0.
int CGameTableBase::CountOutsideGroup(int group) {
  int n = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (m_group[c] >= 0 && m_group[c] != group) ++n;
  return n;
}

// Bounded by the chair count: a chair outside the table never closes the cycle.
int CGameTableBase::FindNextInGroup(int chair, int group) {
  // Walks in GetNextChair's order, which goes down: with groups 0, 1, 0, 1, the next of group 1
  // after chair 0 is chair 3. The start chair itself is not an answer; coming back to it gives -1.
  int c = chair;
  for (int step = 0; step < m_chairCount; ++step) {
    c = GetNextChair(c);
    if (c == chair || !ValidChair(c)) return -1;
    if (m_group[c] == group) return c;
  }
  return -1;
}

// As FindNextInGroup, but looks for an opponent, so chairs with no group are stepped over.
int CGameTableBase::FindNextOutsideGroup(int chair, int group) {
  int c = chair;
  for (int step = 0; step < m_chairCount; ++step) {
    c = GetNextChair(c);
    if (c == chair || !ValidChair(c)) return -1;
    if (m_group[c] >= 0 && m_group[c] != group) return c;
  }
  return -1;
}

// Makes every chair play for itself. Entries beyond the chair count are not touched.
void CGameTableBase::AssignOwnGroups() {
  for (int c = 0; c < m_chairCount; ++c) m_group[c] = c;
}

// The same chair gives -x, two chairs of one group 0, and chairs of different groups 1. Two chairs
// that both have no group compare as one group.
int CGameTableBase::CompareGroups(int a, int b, int x) {
  if (a == b) return -x;
  return GetChairGroup(a) != GetChairGroup(b) ? 1 : 0;
}

// Once set in game 1 the mark stays 1 through the later games, until ClearRoundFields clears it.
int CGameTableBase::MarkFirstGame() {
  if (m_gameNumber == 1) m_firstGameMark = 1;
  return m_firstGameMark;
}

// Turns

void CGameTableBase::AddRunningTime() {
  if (ValidChair(m_currentChair) && m_turnTick != 0)
    m_chairTurnTime[m_currentChair] += Now() - m_turnTick;
}

int CGameTableBase::StartChairTurn(int chair, int seconds) {
  // Must come before the chair and the tick change, as it charges the time so far to the old
  // chair.
  AddRunningTime();
  m_currentChair = chair;
  const uint32_t now = Now();
  m_turnTick = m_turnTick2 = now;
  if (ValidChair(chair)) m_chairTurnStart[chair] = now;
  // Works out to one second more than asked, in milliseconds: 43 seconds give (215 + 5) * 200 =
  // 44000. The product is made as an int, so callers have to keep seconds moderate.
  m_allowance = static_cast<uint32_t>((seconds * 5 + 5) * 200);
  return chair;
}

int CGameTableBase::SetCurrentChair(int chair) {
  // Naming the chair that already has the turn leaves its clock running.
  if (chair == m_currentChair) return chair;
  AddRunningTime();
  m_currentChair = chair;
  // Unlike StartChairTurn, this leaves m_allowance and m_chairTurnStart as they were, so the new
  // chair plays under the old allowance.
  m_turnTick = m_turnTick2 = Now();
  return chair;
}

void CGameTableBase::StampActivity() { m_activityTick = Now(); }

// Play goes down the chair numbers: of four chairs, 0 is followed by 3 and 3 by 2. The remainder
// of a negative number can be negative, so it is brought back into range: -5 gives -2, then 2.
int CGameTableBase::GetNextChair(int chair) {
  if (m_chairCount < 1) return -1;
  const int r = (chair + m_chairCount - 1) % m_chairCount;
  return r < 0 ? r + m_chairCount : r;
}

// The opposite direction of GetNextChair: 3 is followed by 0 at a table of four.
int CGameTableBase::GetChairAfter(int chair) {
  if (m_chairCount < 1) return -1;
  const int r = (chair + 1) % m_chairCount;
  return r < 0 ? r + m_chairCount : r;
}

int CGameTableBase::StartAtStartChair() {
  SetCurrentChair(m_startChair);
  return m_currentChair;
}

int CGameTableBase::GetStartChair() { return RandomBelow(m_chairCount); }
int CGameTableBase::GetLeadChair(const int32_t*, int32_t) { return RandomBelow(m_chairCount); }

// State word

int32_t CGameTableBase::AddStateBits(int32_t bits) {
  m_stateTick = Now();
  m_state |= bits;
  // Once play begins the arrival of the info is over, so its bit goes even if it was in the same
  // word.
  if (bits & kStatePlaying) m_state &= ~kStateInfoArrived;
  return m_state;
}

int32_t CGameTableBase::ClearStateBits(int32_t bits) {
  m_stateTick = Now();
  m_state &= ~bits;
  return m_state;
}

// Overwrites all bits, where AddStateBits and ClearStateBits change only those named. All three
// restart the idle clock.
int32_t CGameTableBase::SetState(int32_t word) {
  m_stateTick = Now();
  m_state = word;
  return m_state;
}

int32_t CGameTableBase::BeginPlay() { return AddStateBits(kStatePlaying); }
int32_t CGameTableBase::EndPlay() { return AddStateBits(0); }
int32_t CGameTableBase::SetPauseBit() { return AddStateBits(kStatePaused); }
int32_t CGameTableBase::ClearPauseBit() { return ClearStateBits(kStatePaused); }
int CGameTableBase::IsStateBit2() { return (m_state & kStateInfoArrived) != 0 ? 1 : 0; }

void CGameTableBase::SetGameKindTeams(int32_t, int flag) { m_gameKind = flag ? 8 : 4; }
void CGameTableBase::SetGameKindSolo(int32_t) { m_gameKind = 2; }

void CGameTableBase::SetChairLeaveTick(int chair, uint32_t tick) {
  if (ValidChair(chair)) m_chairLeaveTick[chair] = tick;
}

int CGameTableBase::IsReturnWindow(int chair, int seconds) {
  // Open only before the first game of a match, and only while m_returnWindowOpen is set.
  if (IsPlaying() || m_gameNumber != 0 || !m_returnWindowOpen || !ValidChair(chair)) return 0;
  const uint32_t left = m_chairLeaveTick[chair];
  // 0 means that no leaving was noted for the chair, not that it happened at tick 0.
  if (left == 0) return 0;
  return Now() - left < static_cast<uint32_t>(seconds) * 1000u ? 1 : 0;
}

// The chair asked about is kept until the running turn has lasted longer than the given seconds;
// after that the current chair is the answer.
int CGameTableBase::GetChairOrCurrent(int chair, int seconds) {
  if (chair == m_currentChair) return chair;
  if (Now() - m_turnTick <= static_cast<uint32_t>(seconds) * 1000u) return chair;
  return m_currentChair;
}

// True when every other chair is empty or its player absent. The given chair is not looked at, so
// an empty one gets 1 as well.
int CGameTableBase::IsAloneWithPlayers(int chair) {
  plat::ScopedLock lock(m_userLock);
  for (int c = 0; c < m_chairCount; ++c)
    if (c != chair && m_players[c] && !m_players[c]->absent) return 0;
  return 1;
}

// Options and status

void CGameTableBase::SetChairOption(int chair, int32_t option) {
  if (ValidChair(chair)) m_chairOption[chair] = option;
}
void CGameTableBase::SetChairStatus(int chair, int32_t status) {
  if (ValidChair(chair)) m_chairStatus[chair] = status;
}

namespace {
int AnyBits(const int32_t* words, int n, int32_t bits) {
  for (int i = 0; i < n; ++i)
    if (words[i] & bits) return 1;
  return 0;
}
}  // namespace

// Either the table's own option or the bit in a single chair's option is enough.
int CGameTableBase::KeepScoreOnLeave() {
  return (m_options & 0x1000000) || AnyBits(m_chairOption, m_chairCount, 0x100000) ? 1 : 0;
}

// Empty chairs do not count, so a table without players answers 0.
int CGameTableBase::NotAllSilver() {
  for (int c = 0; c < m_chairCount; ++c)
    if (m_players[c] && !(m_chairOption[c] & 4)) return 1;
  return 0;
}

int CGameTableBase::AnyOption400() { return AnyBits(m_chairOption, m_chairCount, 0x400); }
int CGameTableBase::AnyOption80000() { return AnyBits(m_chairOption, m_chairCount, 0x80000); }
int CGameTableBase::AnyOption200() { return AnyBits(m_chairOption, m_chairCount, 0x200); }
int CGameTableBase::AnyStatus1() { return AnyBits(m_chairStatus, m_chairCount, 1); }
int CGameTableBase::AnyStatus1b() { return AnyBits(m_chairStatus, m_chairCount, 1); }
int CGameTableBase::AnyStatus40() { return AnyBits(m_chairStatus, m_chairCount, 0x40); }
int CGameTableBase::AnyStatus2() { return AnyBits(m_chairStatus, m_chairCount, 2); }
int CGameTableBase::AnyStatus1000() { return AnyBits(m_chairStatus, m_chairCount, 0x1000); }

// Word 34 of the table info switches the check on; then more than 60 seconds since the last stamp
// of the state is too long.
int CGameTableBase::IsIdleTooLong() {
  return m_tableInfo[34] != 0 && Now() - m_stateTick > 60000u ? 1 : 0;
}

// Timing

int CGameTableBase::IsTurnTimeUp() { return Now() - m_turnTick >= m_allowance ? 1 : 0; }

int CGameTableBase::IsTableStuck() {
  const uint32_t now = Now();
  // A turn gets twice its allowance and ten seconds more: with 44000 ms the table is stuck from
  // 98000 ms on. The sum is made in 64 bits because doubling a large allowance could wrap.
  if (IsPlaying()) return uint64_t(now - m_turnTick) >= uint64_t(m_allowance) * 2 + 10000 ? 1 : 0;
  return now - m_stateTick > 120000u ? 1 : 0;
}

// The running turn is not in this sum; AddRunningTime adds it only when the turn passes on.
uint32_t CGameTableBase::GetChairTurnTime(int chair) {
  return ValidChair(chair) ? m_chairTurnTime[chair] : 0;
}

int32_t CGameTableBase::GetChairFlags(int chair) { return ValidChair(chair) ? m_chairFlags[chair] : 0; }
void CGameTableBase::SetChairFlags(int chair, int32_t flags) {
  if (ValidChair(chair)) m_chairFlags[chair] = flags;
}

int CGameTableBase::IsChairAuto(int chair) {
  return GetChairFlags(chair) & (kChairAuto | kChairAutoAlt) ? 1 : 0;
}
int CGameTableBase::IsChairFlag10(int chair) { return GetChairFlags(chair) & kChairAutoMode ? 1 : 0; }

// A chair on kChairAuto counts as timed out at once. For the rest the time runs from
// m_chairTurnStart, which StartChairTurn sets, so a change through SetCurrentChair does not renew
// it.
int CGameTableBase::IsChairTimedOut(int chair) {
  if (!ValidChair(chair)) return 0;
  if (m_chairFlags[chair] & kChairAuto) return 1;
  return m_allowance < Now() - m_chairTurnStart[chair] ? 1 : 0;
}

// Returns the new count. It goes back to 0 with any reset, a new round or a cleared chair.
int CGameTableBase::CountChairTimeout(int chair) {
  if (!ValidChair(chair)) return 0;
  return ++m_chairCounter[chair];
}

void CGameTableBase::MarkChairFlag2(int chair) {
  if (ValidChair(chair)) m_chairFlags[chair] |= kChairReady;
}

// A start tick of 0 means that no game has started, so the answer is no, however long the window.
int CGameTableBase::IsWithinSeconds(int seconds) {
  if (seconds == 0 || m_gameStartTick == 0) return 0;
  return Now() - m_gameStartTick < static_cast<uint32_t>(seconds) * 1000u ? 1 : 0;
}

int CGameTableBase::ZeroThree(int32_t* a, int32_t* b, int32_t* c) {
  if (a) *a = 0;
  if (b) *b = 0;
  if (c) *c = 0;
  return 0;
}

// Zeroes both values and returns 0 when their sum is positive: 5 and -3 both become 0. With 3 and
// -3 the sum is below 1, so they stay and the answer is 1. A null pointer gives 0 with nothing
// changed. The sum is taken in 64 bits, since two large values could overflow.
int CGameTableBase::ClearIfPositive(int32_t* a, int32_t* b) {
  if (!a || !b) return 0;
  if (int64_t(*a) + *b < 1) return 1;
  *a = *b = 0;
  return 0;
}

// Countdown

int CGameTableBase::StartCountdown(int on, int seconds) {
  if (!IsCountdownAllowed()) return 0;
  if (!on) {
    ClearCountdown();
    return 1;
  }
  // A refusal leaves a countdown that is already running as it is; a granted call starts it
  // afresh.
  if (IsCountdownBlocked() || seconds < 1) return 0;
  m_countdownSeconds = seconds;
  m_countdownStart = Now();
  if (m_countdownStart == 0) m_countdownStart = 1;  // 0 means not started
  return 1;
}

int CGameTableBase::GetCountdownLeft(uint32_t now) {
  if (m_countdownStart == 0 || m_countdownSeconds < 1) return 0;
  const uint32_t passed = (now - m_countdownStart) / 1000u;
  // At least one second counts as passed, so a countdown of 10 shows 9 from the start and 7 after
  // 3.5 seconds.
  const int64_t left = int64_t(m_countdownSeconds) - std::max<int64_t>(1, passed);
  // A countdown that has run out answers 2, so 0 means only that none is set.
  return left <= 0 ? 2 : static_cast<int>(left);
}

// Does not look at the time left: a countdown that has run out still counts until ClearCountdown
// is called.
int CGameTableBase::HasCountdown() {
  return IsIdle() && IsCountdownAllowed() && m_countdownStart != 0 ? 1 : 0;
}

void CGameTableBase::ClearCountdown() {
  m_countdownStart = 0;
  m_countdownSeconds = 0;
}

// Counts seated players whose id is above 0; an id of 0 or below is left out, though its chair is
// taken.
int CGameTableBase::CountPositiveUsers() {
  plat::ScopedLock lock(m_userLock);
  int n = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (m_players[c] && m_players[c]->userId > 0) ++n;
  return n;
}

// Guarded value and ready queries

int32_t CGameTableBase::GetSharedValue() {
  plat::ScopedLock lock(m_valueLock);
  return m_sharedValue;
}

void CGameTableBase::SetSharedValue(int32_t value) {
  plat::ScopedLock lock(m_valueLock);
  m_sharedValue = value;
}

// A player who is absent does not count, even if still marked ready.
int CGameTableBase::CountReadyPlayers() {
  plat::ScopedLock lock(m_valueLock);
  int n = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (m_players[c] && !m_players[c]->absent && m_players[c]->IsReady()) ++n;
  return n;
}

int CGameTableBase::IsPlayerReady(int chair) {
  if (!ValidChair(chair)) return 0;
  plat::ScopedLock lock(m_valueLock);
  return m_players[chair] && !m_players[chair]->absent && m_players[chair]->IsReady() ? 1 : 0;
}
