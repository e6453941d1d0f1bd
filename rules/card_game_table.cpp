#include "rules/card_game_table.h"

#include <cstring>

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

int CCardGameTable::CountValidCards(const int32_t* ids, int n) {
  if (!ids) return 0;
  int valid = 0;
  for (int i = 0; i < n; ++i)
    if (ids[i] >= 0 && ids[i] < m_cardTotal) ++valid;
  return valid;
}

// The card layer's comparison and choice come with its own play types.
int CCardGameTable::CanBeat(const PlayUnit&, const PlayUnit&) { return 0; }
int CCardGameTable::PickBestPlay(const PlayUnit&, CandidateList*) { return 0; }

int CCardGameTable::PickLargestCandidate(CandidateList* list) {
  if (!list || list->count < 2) return 1;
  const int count = list->count < kCandidateMax ? list->count : kCandidateMax;
  int best = 0;
  for (int i = 1; i < count; ++i) {
    const PlayUnit& e = list->units[i];
    const PlayUnit& b = list->units[best];
    if ((e.mask & b.type) == 0) continue;
    if (e.type != b.type || e.value > b.value) best = i;
  }
  if (best != 0) list->units[0] = list->units[best];
  list->count = 1;
  return 1;
}
