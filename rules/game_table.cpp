#include "rules/game_table.h"

#include <new>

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
  CGameTable::Reset(1);
}

CGameTable::~CGameTable() {
  CGameTable::Reset(1);
  m_state.reset();
}

// Dealing, turns and results bring their own fields to reset.
int CGameTable::Reset(int full) {
  CCardGameTable::Reset(full);
  if (m_state) {
    InitCardTableState(m_state.get());
    if (full)
      for (ChairTimeBlock& t : m_state->time) t.clock = 30;
  }
  return 0;
}

void CGameTable::CreateStateRecord() {
  if (m_state) return;
  m_state.reset(new (std::nothrow) CardTableState);
  InitCardTableState(m_state.get());
}

CardTableState* CGameTable::GetStateRecord() {
  if (!m_state) CreateStateRecord();
  return m_state.get();
}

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
