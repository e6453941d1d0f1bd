/*
 * Keeps one record per card in a CardTableState and plays the game by changing each record's owner
 * and state, not its place. DealCards shuffles the ids into deck order, writes the records, hands
 * them out through DealCardToChair, then picks the start chair and starts its turn. The other card
 * methods find a record by id or scan them all by owner and state. The state is made on first use
 * through GetStateRecord, and the methods that need it give up when there is none. Points of a
 * trick gather in the state until CollectTrickPoints credits them to a chair.
 */
#include "rules/game_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "net/protocol/message_ids.h"
#include "platform/files/ini_file.h"
#include "rules/rules_helpers.h"
#include "rules/rules_random.h"

namespace {
// Turn times come from an ini anyone may edit: keep them to a day so the
// millisecond allowance cannot overflow.
int32_t SaneSeconds(int v) { return std::clamp(v, 0, 86400); }
}  // namespace

CGameTable::CGameTable(int32_t tableNumber, int32_t tableWord2, int32_t tableWord3,
                       int32_t chairCount, int32_t options, int32_t tableWord6, int32_t unused7,
                       int32_t cardTotal, int32_t packs, int32_t cardsPerChair, int32_t param0,
                       int32_t param1, int32_t param2, int32_t param3, const int32_t* extraTable,
                       int32_t throwSeconds, int32_t param4, int32_t param5, int32_t bidUpLimit,
                       int32_t bidDownLimit, int32_t defaultBid, CardIdFunction valueFn,
                       CardIdFunction suitFn, CardIdFunction faceValueFn, CardIdFunction pointsFn,
                       CardLevelFunction orderFn, CardLevelFunction valueOrderFn)
    : CCardGameTable(tableNumber, tableWord2, tableWord3, chairCount, options, tableWord6,
                     unused7, cardTotal, packs, cardsPerChair, param0, param1, param2, param3,
                     extraTable, throwSeconds, param4, param5, bidUpLimit, bidDownLimit,
                     defaultBid, valueFn, suitFn, faceValueFn, pointsFn, orderFn,
                     valueOrderFn) {
  // A virtual call made by a base constructor does not reach this class, so its own fields,
  // m_cardAt among them, get their presets here. m_state is still null at this point and stays so.
  CGameTable::Reset(1);
}

CGameTable::~CGameTable() {
  CGameTable::Reset(1);
  m_state.reset();
}

// A reset with full = 0 keeps the history, both start chairs and the first-turn time, which the
// next game still needs. The base reset runs first, so the values written here are the ones that
// stand, such as -1 in m_gameKind.
int CGameTable::Reset(int full) {
  CCardGameTable::Reset(full);
  if (m_state) InitCardTableState(m_state.get());
  std::memset(m_cardAt, -1, sizeof m_cardAt);
  m_laterSeconds = 30;
  if (full) {
    // Comes after InitCardTableState above, which would otherwise overwrite the 30.
    if (m_state)
      for (ChairTimeBlock& t : m_state->time) t.clock = 30;
    std::memset(m_history, 0, sizeof m_history);
    std::memset(m_historyTotal, 0, sizeof m_historyTotal);
    m_firstSeconds = 40;
    m_throwSeconds = 30;
    m_nextStartChair = -1;
    m_firstGameStartChair = -1;
  }
  m_wonPointCount = 0;
  for (PointCardPair& p : m_wonPoints) p = {-1, -1};
  m_startCardPosition = -1;
  m_gameKind = -1;
  return 0;
}

// Drops the history and its totals, which Reset(0) keeps, but does not itself touch the card
// records, the won point cards or the start chairs.
void CGameTable::ResetRound() {
  CCardGameTable::ResetRound();
  std::memset(m_history, 0, sizeof m_history);
  std::memset(m_historyTotal, 0, sizeof m_historyTotal);
  m_laterSeconds = 30;
}

// A record that exists is left alone, so a second call cannot wipe a game in progress.
void CGameTable::CreateStateRecord() {
  if (m_state) return;
  m_state.reset(new (std::nothrow) CardTableState);
  InitCardTableState(m_state.get());
  std::memset(m_cardAt, -1, sizeof m_cardAt);
}

CardTableState* CGameTable::GetStateRecord() {
  // Asked for many times a turn: the record is looked up once when it is there.
  if (CardTableState* state = m_state.get()) return state;
  CreateStateRecord();
  return m_state.get();
}

// Skips the first sizeof(CardStartInfo) bytes, which is right only while CardTableState begins
// with the same fields in the same layout. Change the head of one record and the other must
// follow.
uint8_t* CGameTable::GetStateBody() {
  CardTableState* state = GetStateRecord();
  return state ? reinterpret_cast<uint8_t*>(state) + sizeof(CardStartInfo) : nullptr;
}

ChairTimeBlock* CGameTable::GetChairTimeBlock(int chair) {
  CardTableState* state = GetStateRecord();
  if (!state || !IsValidChair(chair)) return nullptr;
  return &state->time[chair];
}

void CGameTable::SetHighValue(int32_t level) {
  if (CardTableState* state = GetStateRecord()) state->highValue = level;
}

int32_t CGameTable::GetHighValue() {
  const CardTableState* state = GetStateRecord();
  return state ? state->highValue : 1;
}

int CGameTable::IsGameMessageId(int32_t id) {
  const uint32_t u = static_cast<uint32_t>(id);
  // The || binds tighter than the ?:, so the whole test, base answer included, is turned into 1 or
  // 0.
  return CCardGameTable::IsGameMessageId(id) || (u >= GAME_MSG_VOICE_LINE && u <= GAME_MSG_GAME_LAST) ? 1 : 0;
}

// Chair 0's option word speaks for the whole table; the other chairs' words are not looked at.
int CGameTable::IsPartnerHandShown() { return m_chairOption[0] & 1 ? 1 : 0; }

// A bad chair or slot answers 0, the same as a slot that holds 0, so the caller cannot tell them
// apart.
int32_t CGameTable::GetHistory(int chair, int slot) const {
  return IsValidChair(chair) && slot >= 0 && slot < kHistoryGames ? m_history[chair][slot] : 0;
}

int32_t CGameTable::GetHistoryTotal(int chair) const {
  return IsValidChair(chair) ? m_historyTotal[chair] : 0;
}

// Dealing

// The cards in the order of their keys, largest first, equal keys in id
// order (as a stable sort would leave them). The keys spread evenly over
// their range: counted into as many parts of it as there are cards, each
// part then put in order alone, they are sorted in a few passes.
void CGameTable::SortDealKeys(const Keyed (&in)[kCardRecordCount], Keyed (&out)[kCardRecordCount]) {
  // Keys lie in -(range - 1) .. range - 1; part 0 holds the largest.
  auto part = [](int32_t key) {
    // With 108 records, key 107999 gives part 0, key 0 gives 107999 * 108 / 215999 = 53 and key
    // -107999 gives 107, so the index stays inside the array at both ends.
    return static_cast<int>(int64_t(kDealKeyRange - 1 - key) * kCardRecordCount / (2 * kDealKeyRange - 1));
  };
  int start[kCardRecordCount + 1] = {};
  // Counting one place further on lets the sums below turn start[p] into the first position of
  // part p: counts 2, 0, 1 become starts 0, 2, 2, 3.
  for (const Keyed& k : in) ++start[part(k.key) + 1];
  for (int p = 0; p < kCardRecordCount; ++p) start[p + 1] += start[p];
  int next[kCardRecordCount];
  // next moves on as cards are placed, while start must stay as it is to bound the sorting of each
  // part.
  std::memcpy(next, start, sizeof next);
  for (const Keyed& k : in) out[next[part(k.key)]++] = k;
  for (int p = 0; p < kCardRecordCount; ++p)
    for (int i = start[p] + 1; i < start[p + 1]; ++i) {
      const Keyed k = out[i];
      int j = i;
      // The strict comparison leaves equal keys in the order they came in, which is id order. The
      // part's start is limit enough, as all earlier parts hold larger keys.
      for (; j > start[p] && out[j - 1].key < k.key; --j) out[j] = out[j - 1];
      out[j] = k;
    }
}

void CGameTable::ReadTurnTimes() {
  const std::string ini = GetSvrIniPath();
  m_firstSeconds = SaneSeconds(plat::GetPrivateProfileInt("throwwait", "throwtime", 40, ini));
  m_laterSeconds = SaneSeconds(plat::GetPrivateProfileInt("throwwait", "firstthrowtime", 30, ini));
  m_throwSeconds = m_laterSeconds;
}

int CGameTable::DealCards() {
  CardTableState* state = GetStateRecord();
  if (!state) return 0;
  // Reset puts the later-turn time back to its preset, so the times are read again before the
  // allowances below take them.
  ReadTurnTimes();
  for (ChairTimeBlock& t : state->time) t.allowance = m_laterSeconds;
  state->nextDeckIndex = 0;
  // DealCardToChair adds to these counts card by card, so they must start from zero.
  std::memset(m_valueHist, 0, sizeof m_valueHist);

  // Dealing takes place with a player at chair 0; an empty chair 0 seeds
  // from the clock alone.
  uint32_t seed = Now();
  // The sum is unsigned, so a large value wraps round instead of overflowing.
  if (const CTableUser* p = GetChairPlayer(0))
    seed += 10u * static_cast<uint32_t>(p->dealSeedB) + static_cast<uint32_t>(p->dealSeedA);
  RulesRandom& random = GetRulesRandom();
  random.Seed(seed);
  Keyed keyed[kCardRecordCount];
  for (int i = 0; i < kCardRecordCount; ++i) keyed[i] = {random.Next() % kDealKeyRange, i};
  Keyed deck[kCardRecordCount];
  SortDealKeys(keyed, deck);
  for (int i = 0; i < kCardRecordCount; ++i) {
    CardRecord& r = state->cards[i];
    const int32_t id = deck[i].id;
    r = CardRecord{id, GetCardValue(id, 0), GetCardSuit(id, 0), GetCardFaceValue(id, 0),
                   kCardInDeck, -1, i, 0};
    // The inverse of the deck order: position to id above, id to position here. An int8_t reaches
    // 127, so the deck may not grow beyond 128 records.
    m_cardAt[id] = static_cast<int8_t>(i);
  }

  // Both limits are cut to the sizes of the state's arrays, whatever the constructor was given.
  const int chairs = std::min(m_chairCount, kChairMax);
  const int perChair = std::min(m_cardsPerChair, kHandMax);
  const bool firstGame = m_gameNumber == 1;
  bool startFound = false;
  // One card to each chair in turn: 27 rounds for 4 chairs hand out all 108 cards.
  for (int cycle = 0; cycle < perChair; ++cycle) {
    for (int c = 0; c < chairs; ++c) {
      const int32_t id = DealCardToChair(c);
      if (id < 0) continue;
      // More than one pack can hold this card. The first copy dealt decides the start chair and
      // later ones are passed over.
      if (firstGame && !startFound && GetCardFaceValue(id) == 2 && GetCardSuit(id) == 2) {
        startFound = true;
        m_firstGameStartChair = c;
        // DealCardToChair has already moved the index on, so the card just dealt lies one before
        // it.
        m_startCardPosition = state->nextDeckIndex - 1;
      }
    }
  }
  // Must follow the dealing, since in the first game the answer is the chair that was found there.
  const int start = GetStartChair();
  m_startChair = start;
  StartChairTurn(start, m_firstSeconds + 3);
  return 1;
}

// Game 1 starts with the chair that got the start card, later games with m_nextStartChair. If that
// chair was not set, a random one starts.
int CGameTable::GetStartChair() {
  const int chair = m_gameNumber == 1 ? m_firstGameStartChair : m_nextStartChair;
  return IsValidChair(chair) ? chair : RandomBelow(kChairMax);
}

// Ids of the same face in different packs fold together under the modulo: with 54 faces, 3 and 57
// are one face. Every face must come up exactly m_packs times, so a doubled card is noticed as
// well as a lost one.
int CGameTable::CheckDeck() {
  const CardTableState* state = GetStateRecord();
  if (!state) return 0;
  int32_t seen[kFacesPerPack] = {};
  for (const CardRecord& r : state->cards) {
    if (!IsValidCardId(r.id)) return 0;
    ++seen[r.id % kFacesPerPack];
  }
  for (int32_t n : seen)
    if (n != m_packs) return 0;
  return 1;
}

// Compares with finishPlace; if several chairs hold the value, the lowest chair is the answer.
int CGameTable::FindChairByStateWord(int32_t value) {
  const CardTableState* state = GetStateRecord();
  if (!state) return -1;
  for (int c = 0; c < kChairMax; ++c)
    if (state->finishPlace[c] == value) return c;
  return -1;
}

// Cards

CardRecord* CGameTable::FindCardRecord(int32_t id) {
  CardTableState* state = GetStateRecord();
  if (!state || !IsValidCardId(id)) return nullptr;
  const int n = std::min(m_cardTotal, kCardRecordCount);
  // The deal's place for the card, when the card is still there: the rules
  // never move a record once dealt.
  const int at = m_cardAt[id];
  // The stored id is compared before the place is believed, so an outdated entry in m_cardAt costs
  // only the scan below.
  if (at >= 0 && at < n && state->cards[at].id == id) return &state->cards[at];
  for (int i = 0; i < n; ++i)
    if (state->cards[i].id == id) return &state->cards[i];
  return nullptr;
}

// Writes owner and state as given, without checking the chair and without changing the counts in
// m_valueHist.
int CGameTable::SetCardOwner(int32_t id, int owner, int cardState) {
  CardRecord* r = FindCardRecord(id);
  if (!r) return 0;
  r->owner = owner;
  r->state = cardState;
  return 1;
}

int32_t CGameTable::DealCardToChair(int chair) {
  CardTableState* state = GetStateRecord();
  if (!state || !IsValidChair(chair)) return -1;
  // The chair is checked first and the index moves only below, so a refused call uses up no card.
  if (state->nextDeckIndex >= std::min(m_cardTotal, kCardRecordCount)) return -1;
  CardRecord& r = state->cards[state->nextDeckIndex++];
  r.state = kCardInHand;
  r.owner = chair;
  r.orderIndex = 0;
  if (r.value >= 0 && r.value < kValueCounters) ++m_valueHist[chair][r.value];
  return r.id;
}

int CGameTable::MoveCard(int from, int to, int32_t id) {
  CardRecord* r = FindCardRecord(id);
  // An undealt card has owner -1, so from = -1 would match it; the chair check keeps that from
  // reaching m_valueHist[-1].
  if (!r || r->owner != from || !IsValidChair(from) || !IsValidChair(to)) return 0;
  r->owner = to;
  // The counts follow the card, and a value outside the counters was not counted at the deal
  // either. The card's state stays as it was.
  if (r->value >= 0 && r->value < kValueCounters) {
    --m_valueHist[from][r->value];
    ++m_valueHist[to][r->value];
  }
  return 1;
}

// The ids come in deck order, not sorted, and out needs room for kHandMax of them.
int CGameTable::GetChairHand(int chair, int32_t* out) {
  CardTableState* state = GetStateRecord();
  if (!state || !out) return 0;
  int n = 0;
  for (const CardRecord& r : state->cards) {
    if (r.state != kCardInHand || r.owner != chair) continue;
    out[n++] = r.id;
    if (n == kHandMax) break;
  }
  return n;
}

bool CGameTable::HoldsCards(int chair) {
  CardTableState* state = GetStateRecord();
  if (!state || !IsValidChair(chair)) return false;
  for (const CardRecord& r : state->cards)
    if (r.state == kCardInHand && r.owner == chair) return true;
  return false;
}

// Counts every card in hand, without the kHandMax limit of GetChairHand.
int CGameTable::HandCount(int chair) {
  CardTableState* state = GetStateRecord();
  if (!state || !IsValidChair(chair)) return 0;
  int n = 0;
  for (const CardRecord& r : state->cards)
    if (r.state == kCardInHand && r.owner == chair) ++n;
  return n;
}

// Takes the cards of all chairs off the table, without listing them in trickCards as CollectTrick
// does.
void CGameTable::MarkPlayedCardsOld() {
  CardTableState* state = GetStateRecord();
  if (!state) return;
  for (CardRecord& r : state->cards)
    if (r.state == kCardOnTable) r.state = kCardPlayedOld;
}

void CGameTable::AddPointCard(int32_t id) {
  CardTableState* state = GetStateRecord();
  const int32_t points = GetCardPoints(id);
  if (!state || points == 0) return;
  // Two packs hold 24 point cards; a list that is somehow full keeps its points.
  if (state->trickPointCount >= 0 && state->trickPointCount < kPointCardMax)
    state->trickPointCards[state->trickPointCount++] = id;
  state->trickPoints += points;
}

// Adds the trick's points to the chair and moves its point cards, with the chair, to m_wonPoints,
// which grows over the game until Reset. The trick is emptied on the way, so a second call returns
// 0.
int CGameTable::CollectTrickPoints(int chair) {
  CardTableState* state = GetStateRecord();
  if (!state || !IsValidChair(chair)) return 0;
  const int32_t points = state->trickPoints;
  state->time[chair].pointsWon += points;
  state->trickPoints = 0;
  const int n = std::clamp<int32_t>(state->trickPointCount, 0, kPointCardMax);
  for (int i = 0; i < n; ++i) {
    const int32_t id = state->trickPointCards[i];
    if (IsValidCardId(id) && m_wonPointCount < kPointCardMax)
      m_wonPoints[m_wonPointCount++] = {chair, id};
  }
  state->trickPointCount = 0;
  FillMinusOne(state->trickPointCards, kPointCardMax);
  return points;
}

void CGameTable::CollectTrick(int chair) {
  CardTableState* state = GetStateRecord();
  if (!state || !IsValidChair(chair)) return;
  int first = 0;
  while (first < kCardRecordCount &&
         (state->cards[first].owner != chair || state->cards[first].state != kCardOnTable))
    ++first;
  // A chair with nothing on the table keeps its earlier row in trickCards, and clearAllTricks
  // stays set for the next chair.
  if (first == kCardRecordCount) return;
  // The flag works once: the first chair to collect after it was set clears the rows of all
  // chairs, the later ones only their own.
  if (state->clearAllTricks) {
    state->clearAllTricks = 0;
    for (auto& trick : state->trickCards) FillMinusOne(trick, kHandMax);
  } else {
    FillMinusOne(state->trickCards[chair], kHandMax);
  }
  int n = 0;
  for (int i = first; i < kCardRecordCount; ++i) {
    CardRecord& r = state->cards[i];
    if (r.owner != chair || r.state != kCardOnTable) continue;
    r.state = kCardPlayedOld;
    // Cards beyond kHandMax are still marked as played, just not listed.
    if (n < kHandMax) state->trickCards[chair][n++] = r.id;
  }
}
