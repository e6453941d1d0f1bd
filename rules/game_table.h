#pragma once
// The game's rules: the lowest rules layer. It owns the table state and
// knows the game's play types, how they compare and how a hand is read.
#include <cstdint>
#include <memory>
#include <string>

#include "rules/card_game_table.h"
#include "rules/play_types.h"
#include "rules/rules_ini.h"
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
  void ResetRound() override;
  int DealCards() override;
  void CreateStateRecord() override;
  int GetStateSize() override { return static_cast<int>(sizeof(CardTableState)); }
  int GetStartInfoSize() override { return static_cast<int>(sizeof(CardStartInfo)); }
  int GetPlayInfoSize() override { return static_cast<int>(sizeof(CardPlayInfo)); }
  int GetStartChair() override;
  int IsGameMessageId(int32_t id) override;

  // Record fillers: each writes nothing and answers 0 when size is smaller
  // than its record (CardTableInfo, CardTableState, CardStartInfo,
  // CardPlayInfo), else 1.
  int FillTableInfo(void* record, int size) override;
  void FillStateHeader(void* record, int size) override;
  // The state as viewer may see it: another chair's cards in hand are hidden
  // (id, value, suit and face -1) unless they are the viewer's partner's and
  // partners see each other's hands or the viewer has played out. A viewer
  // outside 0..3 or hideAll sees no hand.
  virtual int FillState(void* record, int size, int viewer, int hideAll);
  int FillState(void* record, int size) override { return FillState(record, size, -1, 1); }
  virtual int FillStartInfo(void* record, int size, int chair, int noHands);
  int FillStartInfo(void* record, int size) override { return FillStartInfo(record, size, -1, 1); }
  int FillPlayInfo(void* record, int size, int chair) override;
  int CalcResultScores(void* record, int size, int chair, int32_t* scores) override;
  int ScaleChairValues(void* record, int size, int32_t* a, int32_t* b) override;
  int FillBaseScore(void* record, int size, int chair) override;
  int RecordResultHistory(void* record, int size) override;

  // Card operations on the state's records.
  int32_t DealCardToChair(int chair) override;
  int MoveCard(int from, int to, int32_t id) override;
  void AddPointCard(int32_t id) override;
  int CollectTrickPoints(int chair) override;
  int SetCardOwner(int32_t id, int owner, int state) override;
  void CollectTrick(int chair) override;
  void MarkPlayedCardsOld() override;
  CardRecord* FindCardRecord(int32_t id) override;
  int GetChairHand(int chair, int32_t* out) override;

  // Turns.
  int IsThrowAllowed(const PassRecord* record) override;
  // Checks a throw before reading it; on 1 the record's type, mask and value
  // are those of the reading that was accepted.
  int OnThrow(ThrowRecord* record) override;
  int ApplyPlay(ThrowRecord* record) override;
  int UpdateChairTime(int chair) override;
  // 1 when the game is over.
  int AfterPlay(ThrowRecord* record) override;
  int OnPass(PassRecord* record) override;

  virtual int FindChairByStateWord(int32_t value);
  virtual int CheckDeck();
  int IsPartnerHandShown();

  int32_t GetFirstTurnSeconds() const { return m_firstSeconds; }
  int32_t GetLaterTurnSeconds() const { return m_laterSeconds; }
  int32_t GetStartCardPosition() const { return m_startCardPosition; }
  int32_t GetNextStartChair() const { return m_nextStartChair; }
  int32_t GetWonPointCount() const { return m_wonPointCount; }
  const PointCardPair* GetWonPointCards() const { return m_wonPoints; }
  // The 30-game history: [chair][(game - 1) mod 30], and the totals.
  int32_t GetHistory(int chair, int slot) const;
  int32_t GetHistoryTotal(int chair) const;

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

  // The hint's search: the first play above `compare` among the free cards,
  // type by type (singles, pairs, single runs and pair runs from the
  // shortest, groups from three cards, then bombs when `bombs`: a play is on
  // the table), else among the grouped cards (the 5-10-K sets and joker
  // pairs put aside). Only the types of `mask` that may beat compare's type
  // are tried. Each list holds kHandMax ids, -1 for none. 1 with the play
  // in `play`; 0 leaves compare there.
  int FindBeatingPlay(const int32_t* free_ids, const int32_t* grouped_ids, const PlayUnit& compare, bool bombs,
                      uint32_t mask, PlayUnit* play);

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
  // The fives, tens and kings among the ids apart, each in hand order, at
  // most kHandMax cards in all.
  struct FiveTenKingCards {
    struct Card {
      int32_t id, suit;
    };
    Card cards[3][kHandMax];  // fives, tens, kings
    int count[3];
  };
  static void SortOutFiveTenKings(const int32_t* ids, int n, FiveTenKingCards* out);
  // Builds a play of cards taken from a work copy of ids; 0 when the cards are not all there.
  int TakeGroups(const int32_t* ids, int n, PlayUnit* out, const int32_t* orders,
                 const int32_t* counts, int groups);

  // By card id, GetCardOrder under the level: made again whenever the level
  // or the installed value or order function differs from when it was made.
  const int32_t* CardOrders();

  struct Keyed {
    int32_t key;
    int32_t id;
  };
  static constexpr int32_t kDealKeyRange = 108000;  // a card's deal key is a draw modulo this
  static void SortDealKeys(const Keyed (&in)[kCardRecordCount], Keyed (&out)[kCardRecordCount]);

  int HandCount(int chair);
  // HandCount(chair) > 0, without counting past the first card.
  bool HoldsCards(int chair);
  void ReadTurnTimes();

  std::unique_ptr<CardTableState> m_state;
  // By id, the deck position the last deal gave the card (-1 before a deal):
  // where FindCardRecord looks first.
  int8_t m_cardAt[kCardRecordCount];
  int32_t m_orderOf[kCardTotal] = {};
  int32_t m_orderLevel = 0;
  CardIdFunction m_orderValueFn = nullptr;  // null: not made yet
  CardLevelFunction m_orderValueOrderFn = nullptr;
  int32_t m_laterSeconds = 30;   // every turn after the first
  int32_t m_firstSeconds = 40;   // the first turn of a game
  int32_t m_history[kChairSlots][kHistoryGames] = {};
  int32_t m_historyTotal[kChairSlots] = {};
  int32_t m_startCardPosition = -1;   // deck position of the first game's start card
  int32_t m_nextStartChair = -1;      // the last game's first finisher
  int32_t m_firstGameStartChair = -1;
  PointCardPair m_wonPoints[kPointCardMax] = {};
  int32_t m_wonPointCount = 0;
};
