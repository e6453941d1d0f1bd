#pragma once
// The middle rules layer: a table for card games in general. It holds the
// card parameters, installs the six card functions and keeps one value
// histogram per chair; the game's table replaces its card operations.
#include <cstdint>

#include "rules/card_functions.h"
#include "rules/game_table_base.h"
#include "rules/table_records.h"

class CCardGameTable : public CGameTableBase {
 public:
  static constexpr int kBidEntries = 32;
  static constexpr int kBidWords = 7;
  static constexpr int kExtraTableSize = 16;

  // The first seven arguments go to the table base. The parameters the game
  // passes as 0, 16, 13, 0 and 4, 2 and the optional 16-integer table are
  // kept; no rules operation reads them.
  CCardGameTable(int32_t tableNumber, int32_t tableWord2, int32_t tableWord3, int32_t chairCount,
                 int32_t options, int32_t tableWord6, int32_t unused7, int32_t cardTotal,
                 int32_t packs, int32_t cardsPerChair, int32_t param0, int32_t param1,
                 int32_t param2, int32_t param3, const int32_t* extraTable, int32_t throwSeconds,
                 int32_t param4, int32_t param5, int32_t bidUpLimit, int32_t bidDownLimit,
                 int32_t defaultBid, CardIdFunction valueFn, CardIdFunction suitFn,
                 CardIdFunction faceValueFn, CardIdFunction pointsFn, CardLevelFunction orderFn,
                 CardLevelFunction valueOrderFn);
  ~CCardGameTable() override;

  int Reset(int full) override;
  int GetTableInfoSize() override { return 1096; }
  int GetPlayInfoSize() override { return 456; }

  // Card operations the game replaces; the card layer's own bodies are constants.
  virtual void FillStateHeader(void* /*record*/, int /*size*/) {}
  virtual int32_t DealCardToChair(int /*chair*/) { return 0; }
  virtual int MoveCard(int /*from*/, int /*to*/, int32_t /*id*/) { return 1; }
  virtual void AddPointCard(int32_t /*id*/) {}
  virtual int CollectTrickPoints(int /*chair*/) { return 0; }
  virtual int SetCardOwner(int32_t /*id*/, int /*owner*/, int /*state*/) { return 0; }
  virtual void CollectTrick(int /*chair*/) {}
  virtual void MarkPlayedCardsOld() {}
  virtual CardRecord* FindCardRecord(int32_t /*id*/) { return nullptr; }
  virtual int GetChairHand(int /*chair*/, int32_t* /*out*/) { return 0; }
  virtual int UpdateChairTime(int /*chair*/) { return 0; }
  virtual int AfterPlay(ThrowRecord* /*record*/) { return 1; }
  virtual int OnPass(PassRecord* /*record*/) { return 1; }

  // The level the order functions are given; the game keeps it in its state.
  virtual void SetHighValue(int32_t) {}
  virtual int32_t GetHighValue() { return 0; }

  // Entries in 0 .. card total - 1.
  virtual int CountValidCards(const int32_t* ids, int n);

  // The card layer's own play types; the game overrides both.
  virtual int CanBeat(const PlayUnit& last, const PlayUnit& candidate);
  virtual int PickBestPlay(const PlayUnit& last, CandidateList* list);

  // Leaves the strongest of two or more candidates alone in entry 0; always 1.
  virtual int PickLargestCandidate(CandidateList* list);

  int32_t GetCardTotal() const { return m_cardTotal; }
  int32_t GetPacks() const { return m_packs; }
  int32_t GetCardsPerChair() const { return m_cardsPerChair; }
  int32_t GetThrowSeconds() const { return m_throwSeconds; }

 protected:
  int32_t m_cardTotal;
  int32_t m_packs;
  int32_t m_cardsPerChair;
  int32_t m_params[6];
  int32_t m_extraTable[kExtraTableSize] = {};
  int32_t m_throwSeconds;
  int32_t m_bidUpLimit;
  int32_t m_bidDownLimit;
  int32_t m_defaultBid;

  int32_t m_valueHist[4][16] = {};
  int32_t m_bidCount = 0;
  int32_t m_bids[kBidEntries + 1][kBidWords] = {};  // entry 1 is the first
  int32_t m_currentBid = 0;
};
