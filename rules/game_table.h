#pragma once
// The game's rules: the lowest rules layer. It owns the table state and
// knows the game's play types, how they compare and how a hand is read.
#include <cstdint>
#include <memory>

#include "rules/card_game_table.h"
#include "rules/play_types.h"
#include "rules/table_records.h"

class CGameTable : public CCardGameTable {
 public:
  // The game passes: -1, -1, 1, 4, 0, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr,
  // 30, 4, 2, 400, 0, 100 and the six card functions.
  CGameTable(int32_t tableNumber, int32_t tableWord2, int32_t tableWord3, int32_t chairCount,
             int32_t options, int32_t tableWord6, int32_t unused7, int32_t cardTotal,
             int32_t packs, int32_t cardsPerChair, int32_t param0, int32_t param1,
             int32_t param2, int32_t param3, const int32_t* extraTable, int32_t throwSeconds,
             int32_t param4, int32_t param5, int32_t bidUpLimit, int32_t bidDownLimit,
             int32_t defaultBid, CardIdFunction valueFn, CardIdFunction suitFn,
             CardIdFunction faceValueFn, CardIdFunction pointsFn, CardLevelFunction orderFn,
             CardLevelFunction valueOrderFn);
  ~CGameTable() override;

  int Reset(int full) override;
  void CreateStateRecord() override;
  int GetStateSize() override { return static_cast<int>(sizeof(CardTableState)); }
  int GetStartInfoSize() override { return static_cast<int>(sizeof(CardStartInfo)); }
  int GetPlayInfoSize() override { return static_cast<int>(sizeof(CardPlayInfo)); }

  // The state is made on first use; null only when it cannot be allocated.
  CardTableState* GetStateRecord();
  uint8_t* GetStateBody();  // the state from the last-play chair on
  ChairTimeBlock* GetChairTimeBlock(int chair);  // null for a chair outside 0..3

  void SetHighValue(int32_t level) override;
  int32_t GetHighValue() override;  // 1 after the preset

  // Ids in 0..107.
  int CountValidCards(const int32_t* ids, int n) override;
  int CanBeat(const PlayUnit& last, const PlayUnit& candidate) override;
  int PickBestPlay(const PlayUnit& last, CandidateList* list) override;

  // hist[order]++ for each valid id; returns the number of valid ids. The
  // caller clears hist, which has size entries.
  int CountCardOrders(const int32_t* ids, int n, int32_t* hist, int size);

  // Appends to target (at its first -1 within targetCap) the first count ids
  // of source whose order is order, writing -1 in their place in source. A
  // complete group is sorted by id. Returns how many were moved.
  int TakeCardsOfOrder(int32_t* target, int targetCap, int32_t* source, int sourceN,
                       int32_t order, int count);

  // The finders: given the ids (at most 27), their order histogram and the
  // play to beat in unit, each writes the smallest play of its type above it
  // (or the smallest at all when unit holds another type) and returns 1;
  // 0 leaves unit unchanged.
  int FindSingleAbove(const int32_t* ids, int n, const int32_t* hist, int size, PlayUnit* unit);
  int FindPairAbove(const int32_t* ids, int n, const int32_t* hist, int size, PlayUnit* unit);
  int FindSingleRunAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                         PlayUnit* unit, int length);
  int FindPairRunAbove(const int32_t* ids, int n, const int32_t* hist, int size, PlayUnit* unit,
                       int length);
  int FindSameValueGroupAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                              PlayUnit* unit, int cards);
  int FindJokerPairAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                         PlayUnit* unit);
  int FindMixed510K(const int32_t* ids, int n, const int32_t* hist, int size, PlayUnit* unit);
  int FindSameSuit510KAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                            PlayUnit* unit);
  // A bomb is only ever formed against a play on the table.
  int FindBombAbove(const int32_t* ids, int n, const int32_t* hist, int size, PlayUnit* unit);

  // count x 100 + order of every order 0..20 held three or more times, in
  // ascending order, at most cap of them; returns how many.
  int ListTripleGroups(const int32_t* ids, int n, int32_t* out, int cap);

  // Each appends one reading when all valid cards form a play of its type.
  int ClassifySingle(const int32_t* ids, int n, int valid, CandidateList* list);
  int ClassifyPair(const int32_t* ids, int n, int valid, CandidateList* list);
  int ClassifySingleRun(const int32_t* ids, int n, int valid, CandidateList* list, int length);
  int ClassifyPairRun(const int32_t* ids, int n, int valid, CandidateList* list, int length);
  int ClassifySameValueGroup(const int32_t* ids, int n, int valid, CandidateList* list);
  int ClassifyMixed510K(const int32_t* ids, int n, int valid, CandidateList* list);
  int ClassifyJokerPair(const int32_t* ids, int n, int valid, CandidateList* list);
  int ClassifySameSuit510K(const int32_t* ids, int n, int valid, CandidateList* list);
  int ClassifyBomb(const int32_t* ids, int n, int valid, CandidateList* list,
                   const PlayUnit& last);

  // Lists the readings of exactly the given cards as plays of the masked
  // types (at most five); nonzero when the list holds an entry afterwards.
  // The chair is not used.
  int FindHintPlays(int chair, const int32_t* ids, int n, CandidateList* list, PlayUnit last,
                    uint32_t typeMask);

 private:
  int FindNOfOrderAbove(const int32_t* ids, int n, const int32_t* hist, int size,
                        PlayUnit* unit, int perOrder, uint32_t type, uint32_t mask);
  int FindRunAbove(const int32_t* ids, int n, const int32_t* hist, int size, PlayUnit* unit,
                   int length, int perOrder, uint32_t type);
  int Find510K(const int32_t* ids, int n, PlayUnit* unit, bool sameSuit);
  // Builds a play of cards taken from a work copy of ids; 0 when the cards are not all there.
  int TakeGroups(const int32_t* ids, int n, PlayUnit* out, const int32_t* orders,
                 const int32_t* counts, int groups);

  std::unique_ptr<CardTableState> m_state;
};
