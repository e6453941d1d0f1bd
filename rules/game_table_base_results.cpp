// The table base's game start, settlement, levels, result rows, robots and
// names: generic table logic the game supplies a score formula to.
#include <algorithm>
#include <cstring>

#include "net/system_helpers.h"
#include "platform/files/ini_file.h"
#include "rules/game_table_base.h"
#include "rules/level_tables.h"
#include "rules/rules_helpers.h"
#include "rules/rules_ini.h"
#include "rules/rules_random.h"
#include "rules/table_records.h"

namespace {
// Gate used by the methods that take a raw record: a null record, or a size below the base part,
// comes back as null and the caller returns without touching it. The size is the caller's word for
// the buffer, so it has to be the real length.
CardPlayInfo* PlayInfo(void* record, int size) {
  return record && size >= kPlayInfoBaseSize ? static_cast<CardPlayInfo*>(record) : nullptr;
}
// Read-only twin for the queries and row fillers that take a const record; it applies the same
// null and size test.
const CardPlayInfo* PlayInfo(const void* record, int size) {
  return record && size >= kPlayInfoBaseSize ? static_cast<const CardPlayInfo*>(record) : nullptr;
}
// Division rounded up for a positive b. For a >= 0 adding b - 1 does it, so 7 / 2 gives 4; for a
// negative a the truncation of C++ already rounds towards zero, so -7 / 2 gives -3.
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : a / b; }

// Saved words: user id, then entry words 2..10.
enum SavedWord { kSavedUser = 0, kSavedScore = 5, kSavedSilver = 6 };
}  // namespace

int CGameTableBase::AllPlaySilver() { return NotAllSilver() ? 0 : 1; }

// Packs the values of the occupied chairs without gaps, so an index in out is not a chair number:
// with chairs 0 and 2 taken the values land in out[0] and out[1] and 2 is returned. Players marked
// absent are included. The buffer needs room for m_chairCount entries.
int CGameTableBase::SeatedValues(int which, int32_t* out) {
  int n = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (const CTableUser* p = m_players[c]) out[n++] = which == 0 ? p->score : p->silver;
  return n;
}

// Game start

int CGameTableBase::StartGame(int* chairOut, const GameStartParams& params) {
  // Lets a caller pass null for chairOut while the code below writes through one reference. The
  // value stays -1 whenever no single chair is to blame, as with too few ready players.
  int ignored = -1;
  int& chair = chairOut ? *chairOut : ignored;
  chair = -1;
  // Two ways to be complete. With status 1000 and without status 2 it is enough that
  // minReadyPlayers seated players are flagged ready; otherwise all chairs must be taken, and the
  // first empty one is reported. MarkAbsentPlayers tests the same condition, so the two must
  // change together.
  if (AnyStatus1000() && !AnyStatus2()) {
    int ready = 0;
    for (int c = 0; c < m_chairCount; ++c)
      if (m_players[c] && (m_chairFlags[c] & kChairReady)) ++ready;
    if (ready < params.minReadyPlayers) return kStartNotEnoughPlayers;
  } else {
    for (int c = 0; c < m_chairCount; ++c)
      if (!m_players[c]) {
        chair = c;
        return kStartNotEnoughPlayers;
      }
  }

  // The steps from here to the stake build on one another. GetStakeAmount reads m_startParams and
  // m_allHave2, so both are stored before it is called, and the limit tests further down skip
  // absent players, so MarkAbsentPlayers must have run by then.
  ++m_gameNumber;
  m_gameStartTick = Now();
  m_gameStartTime = GetNow();
  m_startParams = params;
  m_stakeA = GetBaseScore(params.baseScore);
  // The options are packed from the occupied chairs, and the AllHave helpers get the packed count,
  // so the unset tail of the array is not passed on as data.
  int32_t options[kTableChairMax];
  int seated = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (m_players[c]) options[seated++] = m_chairOption[c];
  m_allHave2 = AllHaveBit2(options, seated);
  m_allHave4 = AllHaveBit4(options, seated);
  m_allHave4000 = AllHaveBit4000(options, seated);
  ClearCountdown();
  MarkAbsentPlayers();
  // A stake of 0 switches silver off for the whole game: FillPlayInfo then skips the settlement
  // and RecordResult leaves the players' silver alone.
  m_stakeB = AllPlaySilver() ? GetStakeAmount(params.stake) : 0;

  // Finds the lowest chair whose present player fails a test, or -1. The result is assigned to
  // chair inside each condition, so a passed test also puts chairOut back to -1 for the tests
  // after it.
  auto first = [&](auto refused) {
    for (int c = 0; c < m_chairCount; ++c) {
      const CTableUser* p = m_players[c];
      if (p && !p->absent && refused(*p)) return c;
    }
    return -1;
  };
  // The silver minimum applies when the whole table plays for silver and option bit 0x400000 is
  // clear.
  if (AllPlaySilver() && !(m_options & 0x400000) &&
      (chair = first([&](const CTableUser& p) { return p.silver < params.minSilver; })) >= 0)
    return kStartSilverTooLow;
  if ((chair = first([&](const CTableUser& p) { return p.score < params.minScore; })) >= 0)
    return kStartScoreTooLow;
  // A limit of 0 is no limit: the server passes 0 for the ones it does not set.
  if (params.maxScore > 0 &&
      (chair = first([&](const CTableUser& p) { return p.score > params.maxScore; })) >= 0)
    return kStartScoreTooHigh;
  // The game about to start is counted before the limit is tested, hence the > below: with a limit
  // of 5 a player's fifth game passes and the sixth is refused. The INT32_MAX test keeps the
  // counter from overflowing.
  for (int c = 0; c < m_chairCount; ++c)
    if (CTableUser* p = m_players[c]; p && !p->absent && p->gamesCounted < INT32_MAX)
      ++p->gamesCounted;
  if (params.maxGamesPerPlayer > 0 &&
      (chair = first([&](const CTableUser& p) {
         return p.gamesCounted > params.maxGamesPerPlayer;
       })) >= 0)
    return kStartTooManyGames;
  // m_gameNumber was raised above, so it is the number of this game: with a maximum of 10, game 10
  // may start and game 11 may not. The refusal concerns the table, and chairOut is -1.
  if (params.maxGameNumber > 0 && m_gameNumber > params.maxGameNumber)
    return kStartGameNumberTooHigh;

  // Takes the scores as they stand before play, which FillScoresBefore later prefers over the live
  // ones. It relies on the absent marks, since with 0 as argument absent players are left out.
  SaveUserScores(0);
  CreateStateRecord();
  BeforeDeal();
  DealCards();
  CheckDeal();
  BeginPlay();
  StartAtStartChair();
  AssignOwnGroups();
  MarkFirstGame();
  MakeUniqueId(m_gameId);
  return 1;
}

// Results

int CGameTableBase::FillPlayInfo(void* record, int size, int chair) {
  CardPlayInfo* r = PlayInfo(record, size);
  if (!r) return 0;
  r->gameKind = m_gameKind;
  r->chairCount = m_chairCount;
  r->gameNumber = m_gameNumber;
  r->startChair = m_startChair;
  // Copies all eight groups, also those beyond the chair count.
  for (int c = 0; c < kTableChairMax; ++c) r->groups[c] = m_group[c];
  r->stakeA = m_stakeA;
  r->stakeB = m_stakeB;
  FillScoresBefore(record, size);
  CalcResultScores(record, size, chair, r->resultScores);
  r->startGroupWon = IsStartGroupWinner(record, size, chair);
  // Turns resultScores into the score and silver changes that the rest works on. The base version
  // writes nothing, so a game that does not override it gets whatever the changes in the record
  // already held.
  ScaleChairValues(record, size, r->scoreChange, r->silverChange);
  AfterScaling(record, size);
  // Settlement needs a table where all play for silver and a stake other than 0; otherwise fees
  // and silver changes stay as the steps above left them.
  if (AllPlaySilver() && m_stakeB != 0) {
    int64_t total = 0;
    const int mode = m_startParams.settleMode;
    // Here the fee comes off the silver held before the game, and losses are then limited to what
    // is left. With 1000 silver and a fee of 50 the rest is 950; a loss held to 950 plus the fee
    // uses up exactly 1000.
    if (mode == 7 || mode == 8 || mode == 9) {
      int32_t rest[kTableChairMax] = {};
      total = TakeMatchFee(r->silverBefore, r->fees, rest);
      LimitLosses(rest, r->silverChange);
      for (int c = 0; c < m_chairCount; ++c)
        r->silverChange[c] = SaturateInt32(int64_t(r->silverChange[c]) - r->fees[c]);
    } else {
      // In the other modes the losses are limited first, because TakeTableFee charges the changes
      // themselves and must see the winnings that can really be paid out.
      LimitLosses(r->silverBefore, r->silverChange);
      total = TakeTableFee(r->silverChange, r->fees, r->silverBefore);
    }
    CheckBalance(r->silverChange, r->fees, total);
  }
  ComputeLevels(r->scoreBefore, r->scoreChange, r->levelAfter);
  // The flags are added with OR, so bits already in the record survive; the record is not cleared
  // by this method.
  r->resultFlags |= GetResultFlagsA() | GetResultFlagsB();
  MarkAbsentChairs(record, size);
  return 1;
}

// Fills the record, applies it to the players and completes it with names and stake. The order
// counts: RecordResultNoSilver rewrites levelAfter, which FillLevelNames then looks up, and
// FillBaseScore works out the stake from the players' silver as it stands after recording.
int CGameTableBase::FinishGame(void* record, int size, int chair, int noSilver,
                               const LevelNameEntry* map, int mapCount) {
  if (!FillPlayInfo(record, size, chair)) return 0;
  if (noSilver)
    RecordResultNoSilver(record, size);
  else
    RecordResultHistory(record, size);
  FillLevelNames(record, size, map, mapCount);
  FillBaseScore(record, size, chair);
  const auto* bytes = static_cast<const uint8_t*>(record);
  // Keeps a byte copy of the whole record, taken last so that it includes names and stake.
  // ApplyStoredResult works on this copy, and until a game has been finished it is empty and gets
  // refused there.
  m_scratchResult.assign(bytes, bytes + size);
  return 1;
}

// Compares the side of the given chair with that of the start chair. With bit 1 of the game kind
// the answer is 1 for the same side, with bit 4 or 8 for different sides. Bit 1 is tested first,
// so a kind of 5 follows the first rule; a kind with none of these bits gives 0.
int CGameTableBase::IsStartGroupWinner(const void*, int, int chair) {
  if (m_gameKind & 1) return GetChairGroup(chair) == GetChairGroup(m_startChair) ? 1 : 0;
  if (m_gameKind & (4 | 8)) return GetChairGroup(chair) != GetChairGroup(m_startChair) ? 1 : 0;
  return 0;
}

// Prefers the saved entry of a chair, recognised by a user id other than 0, over the live player.
// A chair therefore keeps its figures from the start of the game even if the player has left
// since. Without either one the values are 0. Run it before the result is recorded, as the live
// values change then.
int CGameTableBase::FillScoresBefore(void* record, int size) {
  CardPlayInfo* r = PlayInfo(record, size);
  if (!r) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_savedScores[c][kSavedUser] != 0) {
      r->scoreBefore[c] = m_savedScores[c][kSavedScore];
      r->silverBefore[c] = m_savedScores[c][kSavedSilver];
    } else if (const CTableUser* p = m_players[c]) {
      r->scoreBefore[c] = p->score;
      r->silverBefore[c] = p->silver;
    } else {
      r->scoreBefore[c] = r->silverBefore[c] = 0;
    }
  }
  return 1;
}

// Sets each present player to before + change instead of adding to the live value. Recording the
// same record again thus does not count it twice: with 500 before, a change of -20 gives 480, and
// a corrected change of -10 later gives 490, not 470. ApplyStoredResult depends on this.
int CGameTableBase::RecordResult(void* record, int size) {
  CardPlayInfo* r = PlayInfo(record, size);
  if (!r) return 0;
  const bool silver = AllPlaySilver() && m_stakeB != 0;
  for (int c = 0; c < m_chairCount; ++c) {
    CTableUser* p = m_players[c];
    if (!p || p->absent) continue;
    p->score = SaturateInt32(int64_t(r->scoreBefore[c]) + r->scoreChange[c]);
    p->levelKey = r->levelAfter[c];
    // Silver is held at 0 or above, while a score may go negative.
    if (silver)
      p->silver = std::max<int32_t>(0, SaturateInt32(int64_t(r->silverBefore[c]) + r->silverChange[c]));
  }
  return 1;
}

// Turns the game into one without effect: the score and silver changes in the record become 0, the
// level is the player's present one, and the player entries are not written.
int CGameTableBase::RecordResultNoSilver(void* record, int size) {
  CardPlayInfo* r = PlayInfo(record, size);
  if (!r) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    r->scoreChange[c] = r->silverChange[c] = 0;
    if (const CTableUser* p = m_players[c]) r->levelAfter[c] = p->levelKey;
  }
  return 1;
}

// Despite the word score, the limit is compared with the silver change of a single game. It counts
// with option bit 0x2000000 set and a limit other than 0; one chair reaching it is enough.
int CGameTableBase::ReachedScoreLimit(const void* record, int size) {
  const CardPlayInfo* r = PlayInfo(record, size);
  if (!r || !(m_options & 0x2000000) || m_startParams.scoreLimit == 0) return 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (r->silverChange[c] >= m_startParams.scoreLimit) return 1;
  return 0;
}

// Levels and stakes

int CGameTableBase::GetLevelIndex(int64_t value, int32_t unit) { return LevelIndexOf(value, unit); }

int CGameTableBase::ComputeLevels(const int32_t* before, const int32_t* change, int32_t* out) {
  if (!before || !change || !out) return 0;
  // The sum is made in 64 bits, so two large values cannot overflow before the level is looked up.
  for (int c = 0; c < m_chairCount; ++c)
    out[c] = GetLevelIndex(int64_t(before[c]) + change[c], m_tableWord3);
  return 1;
}

// A positive x is taken as it is; 0 or less asks for a value derived from the scores of the seated
// players.
int32_t CGameTableBase::GetBaseScore(int32_t x) {
  if (x > 0) return x;
  int32_t scores[kTableChairMax];
  const int n = SeatedValues(0, scores);
  return GetLevelBaseScore(scores, n);
}

int32_t CGameTableBase::GetLevelBaseScore(const int32_t* values, int n) {
  // Table information from the server takes precedence; the players' scores matter when none has
  // arrived.
  if (HasTableInfo()) return m_tableInfo[31];
  return LevelValueOfLowest(values, n, m_tableWord3);
}

int32_t CGameTableBase::GetSilverStake(const int32_t* values, int n, int32_t x) {
  return StakeFromLowest(values, n, x);
}

// Multiplies the silver stake in 64 bits, applies the cap for the settle mode and saturates at the
// end. StartGame uses it for m_stakeB and FillBaseScore for the record, and since it reads live
// silver the two can differ.
int32_t CGameTableBase::GetStakeAmount(int32_t multiplier) {
  int32_t silver[kTableChairMax];
  const int n = SeatedValues(1, silver);
  // When all seated players have option bit 2, a 0 is passed in place of m_tableWord2.
  int64_t amount = int64_t(GetSilverStake(silver, n, m_allHave2 ? 0 : m_tableWord2)) * multiplier;
  const int mode = m_startParams.settleMode;
  const int64_t cap = m_startParams.stakeCap;
  // A cap of 0 or less is no cap. In modes 0 and 1 it is a plain upper bound. In modes 7 to 9 the
  // lowest positive silver decides: with a cap of 1000 and a lowest of 1500 the amount becomes
  // 1000, whatever it was; with a lowest of 800 it stays as calculated.
  if (cap > 0) {
    if ((mode == 0 || mode == 1) && amount > cap) amount = cap;
    if (mode == 7 || mode == 8 || mode == 9) {
      int64_t lowest = 0;
      for (int i = 0; i < n; ++i)
        if (silver[i] > 0 && (lowest == 0 || silver[i] < lowest)) lowest = silver[i];
      if (lowest >= cap) amount = cap;
    }
  }
  return SaturateInt32(amount);
}

int CGameTableBase::FillBaseScore(void* record, int size, int) {
  CardPlayInfo* r = PlayInfo(record, size);
  if (!r) return 0;
  r->stakeAmount = GetStakeAmount(m_startParams.stake);
  return 1;
}

int CGameTableBase::FillLevelNames(void* record, int size, const LevelNameEntry* map,
                                   int mapCount) {
  CardPlayInfo* r = PlayInfo(record, size);
  if (!r) return 0;
  // With status 1 at the table the names in the record are left as they are, and this still counts
  // as success.
  if (AnyStatus1()) return 1;
  for (int c = 0; c < m_chairCount; ++c)
    CopyLevelName(r->levelNames[c], NameFromMap(map, mapCount, r->levelAfter[c]));
  return 1;
}

int64_t CGameTableBase::SumChairValues(const int32_t* values) { return SumInts(values, m_chairCount); }

int CGameTableBase::GetElapsedGameTime(int32_t* seconds, int32_t* minutes) {
  ElapsedSeconds(m_gameStartTick, Now(), m_startParams.gameTimeLimitMs, seconds, minutes);
  return 1;
}

// Settlement

int CGameTableBase::LimitLosses(const int32_t* silver, int32_t* changes) {
  if (!silver || !changes) return 0;
  int64_t winnings = 0;
  int64_t lowest = 0;
  int32_t initial[kTableChairMax] = {};
  for (int c = 0; c < m_chairCount; ++c) {
    // The shares are worked out from the winnings as they came in. Using the reduced ones would
    // make the split depend on the order of the losing chairs.
    initial[c] = changes[c];
    if (changes[c] > 0) winnings += changes[c];
    // Chairs with no silver do not count towards the lowest; 0 here means that none has been found
    // yet.
    if (silver[c] > 0 && (lowest == 0 || silver[c] < lowest)) lowest = silver[c];
  }
  if (winnings == 0) return 0;  // nobody to take the excess from
  // With the option a loser answers with the silver of that chair, otherwise with the lowest
  // positive silver at the table.
  const bool ownSilver = (m_options & 0x4000000) != 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (changes[c] >= 0) continue;
    const int64_t cover = std::max<int64_t>(0, ownSilver ? silver[c] : lowest);
    const int64_t loss = -int64_t(changes[c]);
    if (loss <= cover) continue;
    const int64_t excess = loss - cover;
    changes[c] = SaturateInt32(-cover);
    for (int w = 0; w < m_chairCount; ++w) {
      if (initial[w] <= 0) continue;
      // Rounded up so that the winners together give up at least the excess. Rounding down could
      // leave them more than the losers pay, and CheckBalance would then void the settlement.
      const int64_t cut = CeilDiv(excess * initial[w], winnings);
      // The rounded cuts for several losers can add up to more than a winner has, so the winnings
      // stop at 0 and do not turn into a loss.
      changes[w] = SaturateInt32(std::max<int64_t>(0, changes[w] - cut));
    }
  }
  return 1;
}

// Fee in steps of whole hundreds; amounts up to 100 are free. With feeUnit 1, an amount of 250 has
// u = 2 and pays 2, leaving 248. An amount of 50000 has u = 500 and factor ceil(2.5) = 3, so it
// pays 1500. The factor reaches 5 at 100000 and stays there above it.
int32_t CGameTableBase::TakeWinFee(int32_t* amount) {
  if (!amount || *amount < 101) return 0;
  const int64_t w = *amount;
  const int64_t u = w / 100;
  const int64_t unit = m_startParams.feeUnit;
  int64_t fee;
  if (w <= 10000)
    fee = unit * u;
  else if (w < 100001)
    fee = CeilDiv(w * 5, 100000) * unit * u;
  else
    fee = 5 * unit * u;
  // The cap is the factor from GetFeeCapFactor for each full hundred: with feeUnit 10 and factor
  // 5, the 20 due on 250 is cut to 10.
  fee = std::clamp<int64_t>(fee, 0, int64_t(GetFeeCapFactor()) * u);
  *amount = SaturateInt32(w - fee);
  return SaturateInt32(fee);
}

// Takes the fee out of the changes and writes what was taken to fees. Unless the mode is 6, or 1
// with a positive fixed fee, both arrays are left untouched and the total is 0.
int64_t CGameTableBase::TakeTableFee(int32_t* changes, int32_t* fees, const int32_t* silver) {
  if (!changes || !fees) return 0;
  int64_t total = 0;
  const int mode = m_startParams.settleMode;
  if (mode == 6) {
    for (int c = 0; c < m_chairCount; ++c) {
      // TakeWinFee lowers the change in place, so the change is already net when the fee is
      // stored.
      fees[c] = changes[c] > 0 ? TakeWinFee(&changes[c]) : 0;
      total += fees[c];
    }
  } else if (mode == 1 && m_startParams.fixedFee > 0) {
    // Each seated player owes the fixed fee but pays no more than silver plus change allows;
    // winners make up the shortfall. Example: fee 50, silver 120 and 500, changes -100 and 200.
    // The first can pay 20, ending at -120; the second pays 50 and then the missing 30, ending at
    // 120 with a fee of 80. The total is 100.
    const int64_t fixed = m_startParams.fixedFee;
    int64_t shortfall = 0;
    for (int c = 0; c < m_chairCount; ++c) {
      fees[c] = 0;
      if (!m_players[c]) continue;
      const int64_t can = std::max<int64_t>(0, int64_t(changes[c]) + (silver ? silver[c] : 0));
      const int64_t pay = std::min(fixed, can);
      changes[c] = SaturateInt32(changes[c] - pay);
      fees[c] = SaturateInt32(pay);
      shortfall += fixed - pay;
    }
    // Winners are charged in chair order, each down to 0 at most, until the shortfall is gone.
    // What they cannot cover stays uncollected, which is why the total is summed from fees and not
    // taken as fee times players.
    for (int c = 0; c < m_chairCount && shortfall > 0; ++c) {
      if (changes[c] <= 0) continue;
      const int64_t take = std::min<int64_t>(changes[c], shortfall);
      changes[c] = SaturateInt32(changes[c] - take);
      fees[c] = SaturateInt32(fees[c] + take);
      shortfall -= take;
    }
    for (int c = 0; c < m_chairCount; ++c) total += fees[c];
  }
  return total;
}

// Mode 7 is a flat fee. Modes 8 and 9 charge a rate in ten-thousandths, rounded up, once the
// threshold is reached: mode 8 on the lowest silver at the table, mode 9 on the player's own
// amount. A rate of 500 on 1999 gives 99.95, so 100.
int32_t CGameTableBase::TakeModeFee(int32_t amount, int32_t lowestSilver) {
  if (amount <= 0) return 0;
  const GameStartParams& p = m_startParams;
  int64_t fee = 0;
  switch (p.settleMode) {
    case 7:
      fee = p.fixedFee;
      break;
    case 8:
      if (lowestSilver >= p.feeThreshold) fee = CeilDiv(int64_t(p.feeRate) * lowestSilver, 10000);
      break;
    case 9:
      if (amount >= p.feeThreshold) fee = CeilDiv(int64_t(p.feeRate) * amount, 10000);
      break;
    default:
      break;
  }
  // The fee cannot exceed the amount, so the rest worked out in TakeMatchFee does not go below 0
  // for a positive silver.
  return SaturateInt32(std::clamp<int64_t>(fee, 0, amount));
}

// Charges the silver held before the game, winners and losers alike. An empty chair pays nothing,
// though its silver from the record still counts when the lowest is looked for.
int64_t CGameTableBase::TakeMatchFee(const int32_t* silver, int32_t* fees, int32_t* rest) {
  if (!silver || !fees || !rest) return 0;
  int32_t lowest = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (silver[c] > 0 && (lowest == 0 || silver[c] < lowest)) lowest = silver[c];
  int64_t total = 0;
  for (int c = 0; c < m_chairCount; ++c) {
    fees[c] = m_players[c] ? TakeModeFee(silver[c], lowest) : 0;
    rest[c] = silver[c] - fees[c];
    total += fees[c];
  }
  return total;
}

// Last check of the settlement: the changes are already net of fees, so together with the fee
// total they may come to 0 or less, but not more. -100, 66 and 33 without fees give -1 and pass. A
// positive sum would create silver, so all changes and fees are set to 0 and 0 is returned.
int CGameTableBase::CheckBalance(int32_t* changes, int32_t* fees, int64_t feeTotal) {
  if (!changes || !fees) return 0;
  if (SumChairValues(changes) + feeTotal < 1) return 1;
  for (int c = 0; c < m_chairCount; ++c) changes[c] = fees[c] = 0;
  return 0;
}

// Keeps a negative value from exceeding x in size. With x = 100, a value of -40 is left alone and
// gives 1; a value of -150 is replaced by -100 and gives 0.
int CGameTableBase::CoverNegative(int32_t x, int32_t* value) {
  if (!value) return 0;
  if (int64_t(*value) + x >= 0) return 1;
  *value = SaturateInt32(-int64_t(x));
  return 0;
}

// The product of stake and score is limited first by the player's silver and then by lossCap,
// where 0 or less means no cap. An empty chair counts as having no silver. The fee is worked out
// from the limited amount, not from the full product.
int32_t CGameTableBase::CapSilverLoss(int chair, int32_t score, int32_t* feeOut) {
  const CTableUser* p = GetChairPlayer(chair);
  int64_t v = int64_t(m_stakeB) * score;
  const int64_t silver = p ? p->silver : 0;
  if (v > silver) v = silver;
  if (m_startParams.lossCap > 0 && v > m_startParams.lossCap) v = m_startParams.lossCap;
  if (feeOut) *feeOut = SaturateInt32(-(int64_t(m_startParams.feePercent) * v) / 100);
  return SaturateInt32(v);
}

// Splits x among the chairs outside b's group and returns the part of chair a. The remainder goes
// to the chair that FindNextOutsideGroup names, so no unit is lost: 10 among three gives 4, 3 and
// 3. The method does not test whether a is itself outside the group; the caller has to see to
// that.
int32_t CGameTableBase::ShareAmong(int a, int b, int32_t x) {
  if (a == b) return 0;
  const int group = GetChairGroup(b);
  const int d = CountOutsideGroup(group);
  if (d == 0) return 0;
  int32_t share = x / d;
  if (x % d != 0 && a == FindNextOutsideGroup(b, group)) share += x % d;
  return share;
}

// Saved scores and presence

void CGameTableBase::SaveUserScores(int all) {
  if (!AnyStatus1000()) return;
  std::memset(m_savedScores, 0, sizeof m_savedScores);
  for (int c = 0; c < m_chairCount; ++c) {
    const CTableUser* p = m_players[c];
    if (!p || (!all && p->absent)) continue;
    // The positions must agree with SavedWord: the user id at 0, the score at 5 and the silver at
    // 6. The array is copied whole, so its length must match a row of m_savedScores.
    const int32_t words[10] = {p->userId, p->flags,       p->chair,    p->isLooker,
                               p->absent, p->score,       p->silver,   p->levelKey,
                               p->accumulated, p->gamesCounted};
    std::memcpy(m_savedScores[c], words, sizeof words);
  }
}

// Refreshes one chair without clearing the others. The three words written are those read back in
// this code; the remaining words of the entry keep their former content.
void CGameTableBase::SaveUserScore(int all, int chair) {
  if (!AnyStatus1000() || !ValidChair(chair)) return;
  const CTableUser* p = m_players[chair];
  if (!p || (!all && p->absent)) return;
  m_savedScores[chair][kSavedUser] = p->userId;
  m_savedScores[chair][kSavedScore] = p->score;
  m_savedScores[chair][kSavedSilver] = p->silver;
}

// When the table plays by readiness, a seated player without the ready flag is marked absent and
// the chair's absence count goes up; being ready sets the count back to 0. In the other case all
// seated players are present and the counts are left as they are.
void CGameTableBase::MarkAbsentPlayers() {
  const bool byReady = AnyStatus1000() && !AnyStatus2();
  for (int c = 0; c < m_chairCount; ++c) {
    CTableUser* p = m_players[c];
    if (!p) continue;
    if (byReady && !(m_chairFlags[c] & kChairReady)) {
      p->absent = 1;
      ++m_absenceCount[c];
    } else {
      p->absent = 0;
      if (byReady) m_absenceCount[c] = 0;
    }
  }
}

// One bit for each chair, with an empty chair treated like an absent player: chairs 1 and 3
// missing gives 0x2 | 0x8 = 0xA.
void CGameTableBase::MarkAbsentChairs(void* record, int size) {
  CardPlayInfo* r = PlayInfo(record, size);
  if (!r) return;
  int32_t mask = 0;
  for (int c = 0; c < m_chairCount; ++c)
    if (!m_players[c] || m_players[c]->absent) mask |= 1 << c;
  r->absentMask = mask;
}

// Result rows

namespace {
// Won, lost and drawn follow the score change, not the silver change, so fees do not turn a drawn
// game into a lost one. The last byte of the name is forced to 0 in case the copied name fills the
// field.
void FillRowFromRecord(const CardPlayInfo& r, int c, ResultRow* row) {
  row->scoreBefore = r.scoreBefore[c];
  row->silverBefore = r.silverBefore[c];
  row->scoreChange = r.scoreChange[c];
  row->silverChange = r.silverChange[c];
  row->won = r.scoreChange[c] > 0;
  row->lost = r.scoreChange[c] < 0;
  row->drawn = r.scoreChange[c] == 0;
  row->levelAfter = r.levelAfter[c];
  std::memcpy(row->levelName, r.levelNames[c], sizeof row->levelName);
  row->levelName[sizeof row->levelName - 1] = 0;
  row->fee = r.fees[c];
}
}  // namespace

// Writes one row for each seated player, packed in chair order, and stops at the capacity. The row
// carries its chair because the row index need not match it. The table number and header value
// stay 0 here; the callers fill them in.
int CGameTableBase::FillRows(const void* record, int size, ResultRow* rows, int capacity,
                             bool present_only) {
  const CardPlayInfo* r = PlayInfo(record, size);
  if (!r || !rows) return 0;
  int n = 0;
  for (int c = 0; c < m_chairCount && n < capacity; ++c) {
    const CTableUser* p = m_players[c];
    if (!p || (present_only && p->absent)) continue;
    ResultRow& row = rows[n++];
    std::memset(&row, 0, sizeof row);
    row.userId = p->userId;
    row.tableWord2 = m_tableWord2;
    row.chair = c;
    row.stakeA = m_stakeA;
    row.stakeB = m_stakeB;
    GetElapsedGameTime(&row.elapsedSeconds, &row.elapsedMinutes);
    row.one = 1;
    FillRowFromRecord(*r, c, &row);
  }
  return n;
}

int CGameTableBase::FillResultRows(const void* record, int size, ResultRow* rows, int capacity) {
  return FillRows(record, size, rows, capacity, false);
}

int CGameTableBase::FillActiveResultRows(const void* record, int size, ResultRow* rows,
                                         int capacity) {
  return FillRows(record, size, rows, capacity, true);
}

int CGameTableBase::FillResultHeader(const void* record, int size, int, int32_t x,
                                     ResultHeader* header, ResultRow* rows, int capacity) {
  if (!PlayInfo(record, size) || !header) return 0;
  std::memset(header, 0, sizeof *header);
  // rowCount is the number of chairs, while the return value is the number of rows written, which
  // is smaller with an empty chair or a short buffer.
  header->rowCount = m_chairCount;
  header->tableNumber = m_tableNumber;
  header->value = x;
  header->activityTick = m_activityTick;
  if (NotAllSilver()) header->flags[0] |= 1;
  if (ReachedScoreLimit(record, size)) header->flags[0] |= 2;
  const int n = FillResultRows(record, size, rows, capacity);
  for (int i = 0; i < n; ++i) {
    rows[i].tableNumber = m_tableNumber;
    rows[i].headerValue = x;
  }
  return n;
}

int CGameTableBase::FillActiveResult(const void* record, int size, int, int32_t x,
                                     ResultHeader* header, ResultRow* rows, int capacity) {
  if (!PlayInfo(record, size) || !header) return 0;
  std::memset(header, 0, sizeof *header);
  // Counts the present players for the header. FillActiveResultRows picks rows by the same test,
  // so the count matches the rows as long as the capacity suffices.
  int present = 0;
  bool allSilver = true;
  for (int c = 0; c < m_chairCount; ++c) {
    if (!m_players[c] || m_players[c]->absent) continue;
    ++present;
    if (!(m_chairOption[c] & 4)) allSilver = false;
  }
  header->rowCount = present;
  header->tableNumber = m_tableNumber;
  header->value = x;
  header->activityTick = m_activityTick;
  if (allSilver) header->flags[0] |= 1;
  if (m_returnWindowOpen) header->flags[1] |= 2;
  const int n = FillActiveResultRows(record, size, rows, capacity);
  for (int i = 0; i < n; ++i) {
    rows[i].tableNumber = m_tableNumber;
    rows[i].headerValue = x;
  }
  return n;
}

// Builds a header and a row for one chair from the saved entry, not from the live player, so it
// works after the player has left. If nothing was saved for the chair, the user id, score and
// silver are 0. No changes are written, hence the row counts as drawn.
int CGameTableBase::FillSoloResult(int chair, int32_t x, ResultHeader* header, ResultRow* row) {
  if (!ValidChair(chair) || !header || !row) return 0;
  std::memset(header, 0, sizeof *header);
  header->rowCount = 1;
  header->tableNumber = m_tableNumber;
  header->value = x;
  header->activityTick = m_activityTick;
  header->flags[1] |= 1;
  std::memset(row, 0, sizeof *row);
  row->userId = m_savedScores[chair][kSavedUser];
  row->tableNumber = m_tableNumber;
  row->tableWord2 = m_tableWord2;
  row->chair = chair;
  row->headerValue = x;
  row->stakeA = m_stakeA;
  row->stakeB = m_stakeB;
  row->scoreBefore = m_savedScores[chair][kSavedScore];
  row->silverBefore = m_savedScores[chair][kSavedSilver];
  GetElapsedGameTime(&row->elapsedSeconds, &row->elapsedMinutes);
  row->drawn = 1;
  row->one = 1;
  return 1;
}

// Unlike FillSoloResult this reads the live player, so it has to run while the player still sits
// on the chair.
int CGameTableBase::FillLeaveRow(int chair, int32_t score, int penalty, ResultRow* row) {
  const CTableUser* p = GetChairPlayer(chair);
  if (!p || !row) return 0;
  std::memset(row, 0, sizeof *row);
  row->userId = p->userId;
  row->tableNumber = m_tableNumber;
  row->tableWord2 = m_tableWord2;
  row->chair = chair;
  row->stakeA = m_stakeA;
  row->stakeB = m_stakeB;
  row->scoreBefore = p->score;
  row->silverBefore = p->silver;
  GetElapsedGameTime(&row->elapsedSeconds, &row->elapsedMinutes);
  row->one = 1;
  row->levelAfter = p->levelKey;
  // With a penalty the score is lost in full but the silver only as far as CapSilverLoss allows:
  // score 10 at a stake of 20 asks for 200, and a player holding 150 loses 150. Without a penalty
  // the changes stay 0 and the row is drawn.
  if (penalty) {
    int32_t fee = 0;
    row->scoreChange = SaturateInt32(-int64_t(score));
    row->silverChange = SaturateInt32(-int64_t(CapSilverLoss(chair, score, &fee)));
    row->fee = fee;
  }
  row->won = row->scoreChange > 0;
  row->lost = row->scoreChange < 0;
  row->drawn = row->scoreChange == 0;
  return 1;
}

// Adds the elapsed seconds of the row to the player's accumulated total, saturating at the int32
// limits. The player is looked up by user id, and a row whose player is not found is passed over.
void CGameTableBase::AddRowWord9(const ResultRow* row) {
  if (!row) return;
  if (CTableUser* p = FindPlayer(row->userId))
    p->accumulated = SaturateInt32(int64_t(p->accumulated) + row->elapsedSeconds);
}

void CGameTableBase::AddRowsWord9(const ResultRow* rows, int n) {
  if (!rows) return;
  for (int i = 0; i < n; ++i) AddRowWord9(&rows[i]);
}

// Applies results handed back as rows to the copy kept by FinishGame. The row count must equal the
// chair count. Rows may come in any order, since each one names its chair, and a row with an
// invalid chair is skipped. The stored scores before the game are reused, so the new changes
// replace the earlier ones.
int CGameTableBase::ApplyStoredResult(const ResultRow* rows, int n, int32_t,
                                      const LevelNameEntry* map, int mapCount) {
  const int size = static_cast<int>(m_scratchResult.size());
  CardPlayInfo* r = PlayInfo(m_scratchResult.data(), size);
  if (!r || !rows || n != m_chairCount) return 0;
  for (int i = 0; i < n; ++i) {
    const int c = rows[i].chair;
    if (!ValidChair(c)) continue;
    r->scoreChange[c] = rows[i].scoreChange;
    r->silverChange[c] = rows[i].silverChange;
    r->fees[c] = rows[i].fee;
  }
  RecordResultHistory(r, size);
  r->resultFlags |= GetResultFlagsA() | GetResultFlagsB();
  AfterScaling(r, size);
  ComputeLevels(r->scoreBefore, r->scoreChange, r->levelAfter);
  FillLevelNames(r, size, map, mapCount);
  return 1;
}

int CGameTableBase::FillPlayerRows(int32_t* out, int capacityWords, const LevelNameEntry* map,
                                   int mapCount) {
  // Five words of numbers and a name of 32 bytes, which is eight words. A table of four chairs
  // needs 1 + 4 * 13 = 53 words.
  constexpr int kRowWords = 13;
  if (!out || capacityWords < 1 + kRowWords * m_chairCount) return 0;
  // All chairs are checked before the first write, so a refusal leaves the buffer as it was.
  for (int c = 0; c < m_chairCount; ++c)
    if (!(m_chairFlags[c] & 1) || !m_players[c]) return 0;
  out[0] = m_chairCount;
  for (int c = 0; c < m_chairCount; ++c) {
    int32_t* row = out + 1 + kRowWords * c;
    const CTableUser* p = m_players[c];
    row[0] = p->userId;
    row[1] = c;
    row[2] = p->score;
    row[3] = p->silver;
    row[4] = p->levelKey;
    char name[32] = {};
    // At most 31 bytes are copied into the zeroed buffer, which keeps the name terminated; a level
    // without a name gives an empty one.
    if (const char* text = NameFromMap(map, mapCount, p->levelKey))
      std::memcpy(name, text, strnlen(text, sizeof name - 1));
    std::memcpy(row + 5, name, sizeof name);
  }
  return 1;
}

int32_t CGameTableBase::GetUserWord13(int32_t userId) {
  // The map may change while it is searched, so the lookup and the read of the entry stay under
  // the lock. An unknown user gives 0.
  plat::ScopedLock lock(m_userLock);
  auto it = m_users.find(userId);
  return it != m_users.end() ? it->second->dealSeedB : 0;
}

// Robots

int CGameTableBase::MakeRobotPlayer(int chair, TablePlayerRecord* record) {
  if (!record) return 0;
  const CTableUser* seat = GetChairPlayer(record->chair);
  uint32_t seed = Now();
  // Mixing in the two seed words of the seated player keeps records made within the same
  // millisecond from drawing the same series. The sum is unsigned, so wrapping around is harmless.
  if (seat) seed += 10u * static_cast<uint32_t>(seat->dealSeedB) + static_cast<uint32_t>(seat->dealSeedA);
  RulesRandom& random = GetRulesRandom();
  random.Seed(seed);
  // The draws share one seeded series, so adding or moving one changes the values of those after
  // it.
  record->word4 = random.Next() % 100 < 10 ? 1 : 0;
  record->word20 = random.Next() % 2;
  record->word24 = random.Next() % 107;
  record->word28 = random.Next() % 91 + 10;
  int32_t draw = random.Next() % 187;
  // Ties the draws 0 and 1 to word20: with word20 at 0 a draw of 1 becomes 0, with word20 at 1 a
  // draw of 0 becomes 1. The other draws are kept.
  if (record->word20 == 0 && draw == 1) draw = 0;
  else if (record->word20 == 1 && draw == 0) draw = 1;
  record->word32 = draw;
  record->word84 = 1000;
  record->word92 = 100;
  record->level = GetLevelIndex(100, m_tableWord3);
  std::memset(record->word96, 0, sizeof record->word96);
  std::memset(record->word68, 0, sizeof record->word68);
  std::memset(record->name, 0, sizeof record->name);
  const std::string name = GetDefaultPlayerName(chair);
  // The field was zeroed and one byte is held back, so the name stays terminated even when it is
  // cut.
  std::memcpy(record->name, name.data(), std::min(name.size(), sizeof record->name - 1));
  return 1;
}

// Remakes the records of the used slots except the caller's own chair, then stores their figures.
// The return value is that of StoreRobotStats, so a chair outside 0..7 gives 0 although the
// records have been filled.
int CGameTableBase::FillRobotPlayers(int chair, TablePlayerList* list) {
  if (!list) return 0;
  const int n = std::clamp<int32_t>(list->count, 0, kPlayerListMax);
  for (int i = 0; i < n; ++i)
    if (i != chair && list->used[i]) MakeRobotPlayer(i, &list->records[i]);
  return StoreRobotStats(chair, list);
}

// Remembers, for the chair that was shown the list, three words of each other used slot, so that
// MakeRobotPlayerWithStats can show this chair the same figures again. The slot indexes an array
// of kTableChairMax entries, so kPlayerListMax must not be larger than that.
int CGameTableBase::StoreRobotStats(int chair, const TablePlayerList* list) {
  if (!list || chair < 0 || chair >= kTableChairMax) return 0;
  const int n = std::clamp<int32_t>(list->count, 0, kPlayerListMax);
  for (int i = 0; i < n; ++i) {
    if (i == chair || !list->used[i]) continue;
    const TablePlayerRecord& rec = list->records[i];
    m_robotStats[chair][i][0] = rec.word20;
    m_robotStats[chair][i][1] = rec.word24;
    m_robotStats[chair][i][2] = rec.word32;
  }
  return 1;
}

// Makes a fresh record and then puts the remembered words over the random ones. The order matters,
// since MakeRobotPlayer would overwrite them. If nothing was stored for the pair, the three words
// are 0.
int CGameTableBase::MakeRobotPlayerWithStats(int chair, int other, TablePlayerRecord* record) {
  if (!record || chair < 0 || chair >= kTableChairMax || other < 0 || other >= kTableChairMax)
    return 0;
  MakeRobotPlayer(other, record);
  record->word20 = m_robotStats[chair][other][0];
  record->word24 = m_robotStats[chair][other][1];
  record->word32 = m_robotStats[chair][other][2];
  return 1;
}

int CGameTableBase::StoreRobotNames(const TablePlayerList* list) {
  if (!list) return 0;
  const int n = std::clamp<int32_t>(list->count, 0, kPlayerListMax);
  for (int i = 0; i < n; ++i) {
    if (!list->used[i]) continue;
    // Clearing the slot first removes the tail of a longer earlier name and supplies the
    // terminator. That requires the name field of the record to be shorter than the 52 bytes of
    // the slot.
    std::memset(m_robotNames[i], 0, sizeof m_robotNames[i]);
    const char* name = list->records[i].name;
    std::memcpy(m_robotNames[i], name, strnlen(name, sizeof list->records[i].name));
  }
  return 1;
}

const char* CGameTableBase::GetRobotName(int slot) const {
  return slot >= 0 && slot < kTableChairMax ? m_robotNames[slot] : nullptr;
}

const CGameTableBase::RobotLossTable& CGameTableBase::GetRobotLossTable() {
  static const RobotLossTable table{55, {84, 12, 4, 0}, {10, 50, 100, 0}};
  return table;
}

// Softens a loss at random; gains and 0 pass unchanged. With the base table, a first draw above 55
// leaves the loss as it is. A second draw below 84 gives back 10 percent, 84 to 95 gives 50, and
// 96 to 99 gives 100. A loss of 250 at 10 percent becomes 225.
int32_t CGameTableBase::AdjustRobotLoss(int32_t x) {
  if (x >= 0) return x;
  const RobotLossTable& t = GetRobotLossTable();
  RulesRandom& random = GetRulesRandom();
  if (random.Next() % 100 > t.chance) return x;
  const int32_t r = random.Next() % 100;
  int32_t reduction = 0;
  int32_t upTo = 0;
  for (int i = 0; i < 4; ++i) {
    upTo += t.weights[i];
    if (r < upTo) {
      reduction = t.reductions[i];
      break;
    }
  }
  // At least 1 is given back: 10 percent of a loss of 5 rounds down to 0, yet the result is -4. As
  // x is at most -1 here, this minimum cannot turn a loss into a gain.
  const int64_t back = std::max<int64_t>(1, -(int64_t(x) * reduction) / 100);
  return SaturateInt32(int64_t(x) + back);
}

// Lowers the losses of present robots in place and remembers the difference for each chair. The
// old differences are cleared before the null test, so a call without scores also serves to reset
// them. The generator is seeded once, so the chairs draw from one series.
int CGameTableBase::AdjustRobotScores(int32_t* scores) {
  std::memset(m_robotAdjust, 0, sizeof m_robotAdjust);
  if (!scores) return 0;
  GetRulesRandom().Seed(Now());
  for (int c = 0; c < m_chairCount; ++c) {
    const CTableUser* p = m_players[c];
    if (!p || p->absent || !(p->flags & kUserRobot) || scores[c] >= 0) continue;
    const int32_t adjusted = AdjustRobotLoss(scores[c]);
    m_robotAdjust[c] = adjusted - scores[c];
    scores[c] = adjusted;
  }
  return 1;
}

int32_t CGameTableBase::GetRobotAdjustment(int chair) const {
  return ValidChair(chair) ? m_robotAdjust[chair] : 0;
}

// Adds the differences remembered by AdjustRobotScores, so it is meant for scores that have not
// been through that method; on the same array the correction would count twice. While
// IsRobotResultAllowed returns 0, as it does in the base, the scores are left untouched.
int CGameTableBase::ApplyRobotScores(int32_t* scores) {
  if (!IsRobotResultAllowed() || !scores) return 0;
  for (int c = 0; c < m_chairCount; ++c)
    scores[c] = SaturateInt32(int64_t(scores[c]) + m_robotAdjust[c]);
  return 1;
}

// Copies the remembered differences, one for each chair of the table, under the same permission as
// ApplyRobotScores; out needs m_chairCount entries.
int CGameTableBase::ListRobotGains(int32_t* out) {
  if (!IsRobotResultAllowed() || !out) return 0;
  for (int c = 0; c < m_chairCount; ++c) out[c] = m_robotAdjust[c];
  return 1;
}

// Names and the kick time

std::string CGameTableBase::GetDefaultPlayerName(int chair) {
  static const char* const kTags[kTableChairMax] = {"【甲】", "【乙】", "【丙】", "【丁】",
                                                    "【戊】", "【己】", "【庚】", "【辛】"};
  std::string name = "游戏玩家";
  // A chair outside 0..7 gets the plain name without a tag, so chair 2 ends in 【丙】 while chair -1
  // has no ending.
  if (chair >= 0 && chair < kTableChairMax) name += kTags[chair];
  return name;
}

int CGameTableBase::GetKickTime() {
  const std::string path = GetSvrIniPathByName();
  // Without a path the default is returned directly; the same 120 is handed to the reader for a
  // missing key, so the two numbers have to be changed together.
  if (path.empty()) return 120;
  return plat::GetPrivateProfileInt("SoloAlone", "KickTime", 120, path);
}
