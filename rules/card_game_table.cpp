/*
 * Runs the card side of a table on top of CGameTableBase: bidding, checks on thrown cards, and the
 * comparison of plays. OnBid records bids and settles the amount and the start chair, then
 * EndBidding gives that chair the turn and sets kStateCardsPlayed, without which throws are
 * refused. OnThrow only judges a throw and ApplyPlay only sets state bits; neither moves cards
 * here. The pickers reduce a candidate list to one play, left in its first unit.
 */
#include "rules/card_game_table.h"

#include <bitset>
#include <cstring>

#include "net/protocol/message_ids.h"
#include "rules/rules_helpers.h"
#include "rules/rules_random.h"

CCardGameTable::CCardGameTable(int32_t tableNumber, int32_t tableWord2, int32_t tableWord3,
                               int32_t chairCount, int32_t options, int32_t tableWord6,
                               int32_t unused7, int32_t cardTotal, int32_t packs,
                               int32_t cardsPerChair, int32_t param0, int32_t param1,
                               int32_t param2, int32_t param3, const int32_t* extraTable,
                               int32_t throwSeconds, int32_t param4, int32_t param5,
                               int32_t bidUpLimit, int32_t bidDownLimit, int32_t defaultBid,
                               CardIdFunction valueFn, CardIdFunction suitFn,
                               CardIdFunction faceValueFn, CardIdFunction pointsFn,
                               CardLevelFunction orderFn, CardLevelFunction valueOrderFn)
    : CGameTableBase(tableNumber, tableWord2, tableWord3, chairCount, options, tableWord6,
                     unused7),
      m_cardTotal(cardTotal),
      m_packs(packs),
      m_cardsPerChair(cardsPerChair),
      m_params{param0, param1, param2, param3, param4, param5},
      m_throwSeconds(throwSeconds),
      m_bidUpLimit(bidUpLimit),
      m_bidDownLimit(bidDownLimit),
      m_defaultBid(defaultBid) {
  // Reset copies m_defaultBid into m_currentBid, so it has to run after the member initializers.
  // The qualified name selects this class's version, as a constructor cannot reach a derived one.
  CCardGameTable::Reset(1);
  InstallCardFunctions({valueFn, suitFn, faceValueFn, pointsFn, orderFn, valueOrderFn});
  if (extraTable) std::memcpy(m_extraTable, extraTable, sizeof m_extraTable);
}

CCardGameTable::~CCardGameTable() { CCardGameTable::Reset(1); }

int CCardGameTable::Reset(int full) {
  CGameTableBase::Reset(full);
  std::memset(m_valueHist, 0, sizeof m_valueHist);
  m_bidCount = 0;
  std::memset(m_bids, 0, sizeof m_bids);
  m_currentBid = m_defaultBid;
  return 0;
}

int CCardGameTable::FillTableInfo(void* record, int size) {
  return CGameTableBase::FillTableInfo(record, size);
}

int CCardGameTable::FillState(void* record, int size) {
  if (!record || size < 1) return 0;
  // The whole record is cleared first, so bytes the header does not fill go out as zeros.
  std::memset(record, 0, static_cast<size_t>(size));
  FillStateHeader(record, size);
  return 1;
}

// The qualified call keeps to this class's FillState even when a derived class has its own.
int CCardGameTable::FillStartInfo(void* record, int size) { return CCardGameTable::FillState(record, size); }

// The first game of a table starts at a drawn chair, later ones where the
// last game left the start chair.
int CCardGameTable::GetStartChair() {
  if (m_gameNumber <= 1) return RandomBelow(m_chairCount);
  return m_startChair;
}

int CCardGameTable::GetLeadChair(const int32_t*, int32_t) { return m_startChair; }
int32_t CCardGameTable::BeginPlay() { return AddStateBits(kStatePlaying | kStateCardsPlayed); }
int32_t CCardGameTable::EndPlay() { return SetState(0); }

int CCardGameTable::IsGameMessageId(int32_t id) {
  const uint32_t u = static_cast<uint32_t>(id);
  return (u >= GAME_MSG_PLAYER_BACK && u <= GAME_MSG_CARD_LAST) || (u >= GAME_MSG_REVEAL_FIRST && u <= GAME_MSG_HAND_SHOWN)
             ? 1
             : 0;
}

int CCardGameTable::CountValidCards(const int32_t* ids, int n) {
  if (!ids) return 0;
  int valid = 0;
  for (int i = 0; i < n; ++i)
    if (ids[i] >= 0 && ids[i] < m_cardTotal) ++valid;
  return valid;
}

int CCardGameTable::AreCardsInHand(int chair, const int32_t* ids, int n) {
  if (n > 0 && !ids) return 0;
  for (int i = 0; i < n; ++i) {
    // An id of -1 is an empty slot and passes. Any other id must have a record, belong to this
    // chair and still be in hand.
    if (ids[i] == -1) continue;
    const CardRecord* card = FindCardRecord(ids[i]);
    if (!card || card->owner != chair || card->state != kCardInHand) return 0;
  }
  return 1;
}

int CCardGameTable::AreIdsDistinct(const int32_t* ids, int n) {
  if (n < 2 || !ids) return 1;
  // A card id is looked up in the ids seen so far; anything else (no card)
  // is compared with the ids before it.
  std::bitset<kCardTotal> seen;
  for (int i = 0; i < n; ++i) {
    const int32_t id = ids[i];
    if (IsValidCardId(id)) {
      if (seen[static_cast<size_t>(id)]) return 0;
      seen.set(static_cast<size_t>(id));
      continue;
    }
    // Repeats of a non-card count as duplicates too: {5, -1, -1} with n = 3 gives 0, so callers
    // pass only the filled part of a list.
    for (int j = 0; j < i; ++j)
      if (ids[j] == id) return 0;
  }
  return 1;
}

int CCardGameTable::IsThrowAllowed(const PassRecord* record) {
  if (!record || !(m_state & kStateCardsPlayed)) return 0;
  return record->chair == m_currentChair ? 1 : 0;
}

int CCardGameTable::OnThrow(ThrowRecord* record) {
  if (!record || !(m_state & kStateCardsPlayed)) return 0;
  const int chair = record->chair;
  if (!ValidChair(chair) || chair != m_currentChair) return 0;
  const PlayUnit& play = record->play;
  if (play.count < 1 || play.count > kPlayUnitIds) return 0;
  if (!AreCardsInHand(chair, play.ids, play.count)) return 0;
  if (CountValidCards(play.ids, kPlayUnitIds) != play.count) return 0;
  int32_t list[kPlayUnitIds];
  // The search works on a copy, so the ids in the record stay as they came. The candidates found
  // are dropped; only whether there are any of the claimed type matters.
  std::memcpy(list, play.ids, sizeof list);
  CandidateList found{};
  if (!FindCardCombinations(chair, list, kPlayUnitIds, &found, play.type)) return 0;
  return AreIdsDistinct(play.ids, play.count);
}

int CCardGameTable::ApplyPlay(ThrowRecord*) {
  AddStateBits(kStatePlaying | kStateCardsPlayed);
  return 0;
}

int CCardGameTable::CountChairCards(int chair) {
  if (!ValidChair(chair)) return 0;
  int sum = 0;
  for (int32_t c : m_valueHist[chair]) sum += c;
  return sum;
}

int CCardGameTable::GetPartnerChair(int chair) { return GetNextChair(GetNextChair(chair)); }

const int32_t* CCardGameTable::GetBidEntry(int index) const {
  // Entries are numbered from 1, because OnBid raises m_bidCount before it writes; row 0 is never
  // handed out.
  return index >= 1 && index <= m_bidCount ? m_bids[index] : nullptr;
}

int CCardGameTable::OnBid(const BidRecord* record, int* finished) {
  if (!record || !ValidChair(record->chair)) return 0;
  // With this bit set a lower amount is the better bid, which turns round both the limit test and
  // the comparison below.
  const bool descending = (m_options & 0x200000) != 0;
  // The list holds 32 bids; later ones still count but are not recorded.
  if (m_bidCount < kBidEntries) {
    ++m_bidCount;
    m_bids[m_bidCount][0] = record->chair;
    m_bids[m_bidCount][1] = record->pass;
    m_bids[m_bidCount][2] = record->amount;
  }
  bool over = false;
  if (!record->pass &&
      (descending ? record->amount <= m_bidDownLimit : record->amount >= m_bidUpLimit)) {
    // A bid that reaches the limit wins at once, whatever was bid before and even when the list is
    // full.
    m_currentBid = record->amount;
    m_startChair = record->chair;
    over = true;
  } else if ((m_options & 0x100000) && m_bidCount >= m_chairCount) {
    // One bid or pass per chair has been recorded, so the best is chosen. Descending from a
    // default of 80, bids of 75, pass, 70, pass settle on 70 and the third bidder. Equal amounts
    // go to the later bid, and bids that do not reach the current one change nothing.
    bool anyBid = false;
    for (int i = 1; i <= m_bidCount; ++i) {
      if (m_bids[i][1]) continue;
      anyBid = true;
      const int32_t amount = m_bids[i][2];
      if (descending ? amount <= m_currentBid : amount >= m_currentBid) {
        m_currentBid = amount;
        m_startChair = m_bids[i][0];
      }
    }
    if (!anyBid) m_currentBid = m_defaultBid;
    over = true;
  }
  if (over) {
    // Only ever set to 1, so the caller must clear it beforehand. The turn stays put, as
    // EndBidding assigns it.
    if (finished) *finished = 1;
  } else {
    SetCurrentChair(GetNextChair(m_currentChair));
  }
  return 1;
}

int CCardGameTable::EndBidding() {
  ClearStateBits(kStateBidding);
  AddStateBits(kStateCardsPlayed);
  // OnBid left the winning bidder in m_startChair; if everybody passed, it is still the earlier
  // start chair.
  SetCurrentChair(m_startChair);
  CheckBidResult();
  return 1;
}

// Adds to hist without clearing it, so counts can build up over several calls; hist needs
// kValueCounters entries. The result counts wild cards too: two wild and three plain cards return
// 5, with 3 added to hist and 2 in wildOut.
int CCardGameTable::CountCardValues(const int32_t* ids, int n, int32_t* hist, int, int* wildOut) {
  int wild = 0;
  int valid = 0;
  if (ids && hist) {
    for (int i = 0; i < n; ++i) {
      const int32_t id = ids[i];
      if (id < 0 || id >= m_cardTotal) continue;
      ++valid;
      if (IsWildCard(id) && (m_options & 1)) {
        ++wild;
        continue;
      }
      const int32_t v = GetCardValue(id);
      if (v >= 0 && v < kValueCounters) ++hist[v];
    }
    // Also true when no id was valid, but then wild is 0 and the loop does not run. Two wild cards
    // alone are both counted by value, and wildOut gets 0.
    if (wild == valid) {
      // Nothing but wild cards: they stand for themselves.
      for (int i = 0; i < n && wild > 0; ++i) {
        const int32_t id = ids[i];
        if (id < 0 || id >= m_cardTotal) continue;
        const int32_t v = GetCardValue(id);
        if (v >= 0 && v < kValueCounters) ++hist[v];
      }
      wild = 0;
    }
  }
  if (wildOut) *wildOut = wild;
  return valid;
}

// The mask holds the type bits a play may beat, so even a play of the same type needs its own bit
// there. Value matters only between equal types: against type 2 with value 9, type 2 needs 10 or
// more, while type 8 with mask 10 wins at any value.
int CCardGameTable::CanBeat(const PlayUnit& last, const PlayUnit& candidate) {
  if ((candidate.mask & last.type) == 0) return 0;
  if (candidate.type != last.type) return 1;
  return candidate.value > last.value ? 1 : 0;
}

int CCardGameTable::PickBestPlay(const PlayUnit& last, CandidateList* list) {
  if (!list || list->count < 1) return 0;
  const int count = list->count < kCandidateMax ? list->count : kCandidateMax;
  // The scan starts from the play to beat, and each candidate must beat the best so far. Against
  // value 5, candidates of the same type with 7, 6 and 9 lead to 7, then 9. If nothing wins, best
  // still points at last and the list is left as it was.
  const PlayUnit* best = &last;
  for (int i = 0; i < count; ++i) {
    const PlayUnit& e = list->units[i];
    if ((e.mask & best->type) == 0) continue;
    if (e.type != best->type || e.value > best->value) best = &e;
  }
  if (best == &last) return 0;
  if (best != &list->units[0]) list->units[0] = *best;
  list->count = 1;
  return 1;
}

int CCardGameTable::PickLargestCandidate(CandidateList* list) {
  // Returns 1 even for a null or empty list, so the result does not show that a candidate exists;
  // callers look at the count.
  if (!list || list->count < 2) return 1;
  const int count = list->count < kCandidateMax ? list->count : kCandidateMax;
  int best = 0;
  for (int i = 1; i < count; ++i) {
    const PlayUnit& e = list->units[i];
    const PlayUnit& b = list->units[best];
    if ((e.mask & b.type) == 0) continue;
    // On equal type and value the earlier candidate stays.
    if (e.type != b.type || e.value > b.value) best = i;
  }
  if (best != 0) list->units[0] = list->units[best];
  list->count = 1;
  return 1;
}
