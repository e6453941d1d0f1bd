// The game's wire records as a viewer may see them, and a game's result.
#include <cstdio>
#include <cstring>

#include "net/qrx_log.h"
#include "platform/files/ini_file.h"
#include "rules/game_table.h"
#include "rules/rules_helpers.h"

namespace {
// Copies the table's live state into caller-supplied wire records, masking cards a viewer may not
// see, and turns a finished game into scores and history. The state and start records share one
// header filler, and each then adjusts its own fields. At game end FillPlayInfo gathers places,
// points and leftover hands, and CalcResultScores reads those same fields to settle even chairs
// against odd ones. RecordResultHistory updates the per-chair history that FillState and
// FillTableInfo send.
constexpr int kStateCopyBegin = 524;  // the state from the last-play chair ...
constexpr int kStateCopyEnd = 5892;   // ... up to the time blocks
// Ties the end of the raw copy to the struct layout, so moving the time blocks stops the build
// instead of shifting bytes on the wire.
static_assert(offsetof(CardTableState, time) == kStateCopyEnd);
}  // namespace

void CGameTable::FillStateHeader(void* record, int size) {
  if (!record || size < static_cast<int>(sizeof(CardStartInfo))) return;
  auto* h = static_cast<CardStartInfo*>(record);
  std::memcpy(h->gameId, m_gameId, sizeof h->gameId);
  h->gameId[sizeof h->gameId - 1] = 0;
  h->gameNumber = m_gameNumber;
  h->stakeB = m_stakeB;
  h->stakeA = m_stakeA;
  h->allHaveOption4 = m_allHave4;
  h->allHaveOption4000 = m_allHave4000;
  h->startChair = m_startChair;
  h->currentChair = GetCurrentChair();
  h->tableState = GetState();
  h->turnSeconds = m_laterSeconds;
  h->constant90 = 90;
  h->constant3 = 3;
  h->partnerShown = IsPartnerHandShown();
  std::memcpy(h->wonPointCards, m_wonPoints, sizeof h->wonPointCards);
  h->wonPointCount = m_wonPointCount;
}

// Returns 0 with nothing written if the record is null or short or there is no state. An invalid
// viewer chair or a nonzero hideAll masks every card still in a hand.
int CGameTable::FillState(void* record, int size, int viewer, int hideAll) {
  const CardTableState* state = GetStateRecord();
  if (!record || !state || size < static_cast<int>(sizeof(CardTableState))) return 0;
  auto* out = static_cast<CardTableState*>(record);
  std::memset(out, 0, sizeof *out);
  FillStateHeader(out, size);
  if (IsPlaying() && ValidChair(GetCurrentChair())) {
    const int64_t passed = (Now() - m_turnTick) / 1000u;
    // Elapsed time is capped five seconds short of the limit: with a limit of 20, 18 seconds
    // passed are sent as 15. A limit below five sends 0 instead of a negative number.
    const int64_t most = int64_t(m_laterSeconds) - 5;
    out->start.turnElapsed = static_cast<int32_t>(passed < most ? passed : (most > 0 ? most : 0));
  }
  // The raw copy brings the cards across unmasked, so the masking loop must come after it.
  std::memcpy(reinterpret_cast<uint8_t*>(out) + kStateCopyBegin,
              reinterpret_cast<const uint8_t*>(state) + kStateCopyBegin,
              kStateCopyEnd - kStateCopyBegin);
  int32_t held[kChairMax];
  for (int c = 0; c < kChairMax; ++c) {
    held[c] = HandCount(c);
    out->time[c] = state->time[c];
    out->time[c].handCount = held[c];
  }
  const bool seated = IsValidChair(viewer) && !hideAll;
  const int partner = seated ? GetPartnerChair(viewer) : -1;
  // The partner's cards open up once the viewer's own hand is empty, or when partner hands are
  // shown. Testing seated first keeps an invalid viewer from indexing held.
  const bool partnerVisible = seated && (held[viewer] == 0 || IsPartnerHandShown());
  for (CardRecord& r : out->cards) {
    if (r.state != kCardInHand) continue;
    const bool visible =
        seated && (r.owner == viewer || (partnerVisible && r.owner == partner));
    // Owner and state stay readable, so hidden cards can still be counted per chair; only what
    // identifies the card becomes -1.
    if (!visible) r.id = r.value = r.suit = r.faceValue = -1;
    r.groupCount = IsValidChair(r.owner) ? held[r.owner] : 0;
  }
  for (int c = 0; c < kChairSlots; ++c) out->chairFlags[c] = GetChairFlags(c);
  std::memcpy(out->history, m_history, sizeof out->history);
  std::memcpy(out->historyTotal, m_historyTotal, sizeof out->historyTotal);
  return 1;
}

int CGameTable::FillStartInfo(void* record, int size, int chair, int noHands) {
  if (!record || size < static_cast<int>(sizeof(CardStartInfo))) return 0;
  auto* out = static_cast<CardStartInfo*>(record);
  std::memset(out, 0, sizeof *out);
  FillStateHeader(out, size);
  // Must follow FillStateHeader, which puts m_laterSeconds in this field.
  out->turnSeconds = m_firstSeconds;
  out->startCardPosition = m_startCardPosition;
  out->ownHandCount = kHandMax;
  FillMinusOne(out->ownHand, kHandMax);
  FillMinusOne(out->partnerHand, kHandMax);
  // Without a valid chair, or with noHands set, both hands stay all -1 and partnerHandCount stays
  // 0, while ownHandCount is still kHandMax.
  if (!noHands && IsValidChair(chair)) {
    GetChairHand(chair, out->ownHand);
    if (IsPartnerHandShown()) {
      out->partnerHandCount = kHandMax;
      GetChairHand(GetPartnerChair(chair), out->partnerHand);
    }
  }
  return 1;
}

int CGameTable::FillTableInfo(void* record, int size) {
  if (!record || size < static_cast<int>(sizeof(CardTableInfo))) return 0;
  auto* out = static_cast<CardTableInfo*>(record);
  std::memset(out, 0, sizeof *out);
  if (!CGameTableBase::FillTableInfo(record, size)) return 0;
  std::memcpy(out->history, m_history, sizeof out->history);
  std::memcpy(out->historyTotal, m_historyTotal, sizeof out->historyTotal);
  return 1;
}

// Also sets m_nextStartChair, so a call changes the table as well as the record.
int CGameTable::FillPlayInfo(void* record, int size, int chair) {
  const CardTableState* state = GetStateRecord();
  if (!record || !state || size < static_cast<int>(sizeof(CardPlayInfo))) return 0;
  auto* r = static_cast<CardPlayInfo*>(record);
  std::memset(r, 0, sizeof *r);
  for (int c = 0; c < kChairMax; ++c) {
    r->finishPlace[c] = state->finishPlace[c];
    r->pointsWon[c] = state->time[c].pointsWon;
    FillMinusOne(r->handLeft[c], kHandMax);
    r->handLeftCount[c] = GetChairHand(c, r->handLeft[c]);
  }
  m_nextStartChair = FindChairByStateWord(1);
  r->constant5 = 5;
  return CGameTableBase::FillPlayInfo(record, size, chair);
}

// Example: teams hold 120 and 80, and one chair of the second team never finished while its
// partner was not first. The adjustments are +20 and -20, so each chair of the first team scores
// (120 + 20 - 80 + 20) / 10 = 8 and each of the second -8.
int CGameTable::CalcResultScores(void* record, int size, int, int32_t* scores) {
  if (!record || size < static_cast<int>(sizeof(CardPlayInfo)) || !scores) return 0;
  auto* r = static_cast<CardPlayInfo*>(record);
  int32_t* team = r->teamPoints;
  int32_t* adjust = r->teamAdjust;
  team[0] = team[1] = adjust[0] = adjust[1] = 0;
  r->doubled = 0;
  for (int c = 0; c < kChairMax; ++c) {
    team[c % 2] += r->pointsWon[c];
    // Cards left in a hand count for the other side.
    const int n = r->handLeftCount[c] < kHandMax ? r->handLeftCount[c] : kHandMax;
    // The next chair always has the other parity, so its team is the opposing one. Slots holding
    // -1 are skipped.
    for (int i = 0; i < n; ++i)
      if (IsValidCardId(r->handLeft[c][i])) team[GetNextChair(c) % 2] += GetCardPoints(r->handLeft[c][i]);
  }
  auto topTwo = [&](int place) { return place == 1 || place == 2; };
  for (int t = 0; t < 2; ++t) {
    // Taking all 200 points doubles only if both partners also finished first and second. With
    // both opponents unfinished, the penalties below add 40 to one side and take 40 from the
    // other, giving (400 + 40 + 40) / 10 = 48.
    if (team[t] == 200 && topTwo(r->finishPlace[t]) && topTwo(r->finishPlace[t + 2])) {
      team[t] = 400;
      r->doubled = 1;
      break;
    }
  }
  for (int c = 0; c < kChairMax; ++c) {
    // Place 0 means the chair never went out. A partner in first place spares the team this
    // penalty; otherwise it applies per chair, so two unfinished partners cost 40.
    if (r->finishPlace[c] != 0 || r->finishPlace[GetPartnerChair(c)] == 1) continue;
    adjust[c % 2] -= 20;
    adjust[1 - c % 2] += 20;
  }
  int64_t sum = 0;
  for (int c = 0; c < kChairMax; ++c) {
    const int t = c % 2;
    scores[c] = (team[t] + adjust[t] - team[1 - t] - adjust[1 - t]) / 10;
    sum += scores[c];
  }
  if (sum != 0) {
    QrxLog("%s", "错误的记分错误，记分总和不为0!");
    for (int c = 0; c < kChairMax; ++c) scores[c] = 0;
  }
  return 1;
}

int CGameTable::ScaleChairValues(void* record, int size, int32_t* a, int32_t* b) {
  if (!record || size < kPlayInfoBaseSize || !a || !b) return 0;
  const auto* r = static_cast<const CardPlayInfo*>(record);
  for (int c = 0; c < kChairMax; ++c) {
    a[c] = SaturateInt32(int64_t(r->resultScores[c]) * m_stakeA);
    // The product is formed in 64 bits and then clamped. When m_stakeB is 0, b keeps whatever the
    // caller put there.
    if (m_stakeB != 0) b[c] = SaturateInt32(int64_t(m_stakeB) * r->resultScores[c]);
  }
  return 0;
}

int CGameTable::FillBaseScore(void* record, int size, int chair) {
  if (!record || size < static_cast<int>(sizeof(CardPlayInfo))) return 0;
  CGameTableBase::FillBaseScore(record, size, chair);
  auto* r = static_cast<CardPlayInfo*>(record);
  r->baseScore = GetBaseScore(0);
  char key[24];
  std::snprintf(key, sizeof key, "%ld", static_cast<long>(m_tableNumber));
  const int configured = plat::GetPrivateProfileInt("basescore", key, 0, GetSvrIniPath());
  // A missing, zero or negative entry keeps GetBaseScore(0); an entry of 50 under this table's
  // number replaces it.
  if (configured > 0) r->baseScore = configured;
  return 1;
}

int CGameTable::RecordResultHistory(void* record, int size) {
  if (!CGameTableBase::RecordResult(record, size)) return 0;
  if (m_gameNumber < 1) return 1;
  const auto* r = static_cast<const CardPlayInfo*>(record);
  // The history is a ring: game 1 uses slot 0, and game kHistoryGames + 1 overwrites it. The total
  // is not reduced when a slot is reused, so it can cover more games than the slots show.
  const int slot = (m_gameNumber - 1) % kHistoryGames;
  for (int c = 0; c < kChairMax; ++c) {
    const int32_t amount = m_stakeB != 0 ? r->silverChange[c] : r->scoreChange[c];
    m_history[c][slot] = amount;
    m_historyTotal[c] = SaturateInt32(int64_t(m_historyTotal[c]) + amount);
  }
  return 1;
}
