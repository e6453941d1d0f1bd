#include "rules/game_table_base.h"

CGameTableBase::CGameTableBase(int32_t tableNumber, int32_t tableWord2, int32_t tableWord3,
                               int32_t chairCount, int32_t options, int32_t tableWord6, int32_t)
    : m_tableNumber(tableNumber),
      m_tableWord2(tableWord2),
      m_tableWord3(tableWord3),
      m_chairCount(chairCount),
      m_options(options),
      m_tableWord6(tableWord6) {
  CGameTableBase::Reset(1);
}

CGameTableBase::~CGameTableBase() { CGameTableBase::Reset(1); }

// Players, the state word and turn timing come with the table base proper.
int CGameTableBase::Reset(int) { return 0; }
