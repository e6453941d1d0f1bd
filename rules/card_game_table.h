#pragma once
// The middle rules layer: a table for card games in general. It holds the
// card parameters, installs the six card functions and keeps one value
// histogram per chair; the game's table replaces its card operations.
#include <cstdint>

#include "rules/card_functions.h"
#include "rules/game_table_base.h"
#include "rules/card_play_types.h"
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
  int FillTableInfo(void* record, int size) override;
  int FillState(void* record, int size) override;
  int FillStartInfo(void* record, int size) override;
  int GetPlayInfoSize() override { return 456; }
  int GetStartChair() override;
  int GetLeadChair(const int32_t* record, int32_t x) override;
  int32_t BeginPlay() override;
  int32_t EndPlay() override;

  virtual int IsGameMessageId(int32_t id);

  // Card operations the game replaces; the card layer's own bodies are constants.
  virtual void FillStateHeader(void* /*record*/, int /*size*/) {}
  virtual int32_t DealCardToChair(int /*chair*/) { return 0; }
  virtual int MoveCard(int /*from*/, int /*to*/, int32_t /*id*/) { return 1; }
  virtual void AddPointCard(int32_t /*id*/) {}
  virtual int CollectTrickPoints(int /*chair*/) { return 0; }
  virtual int SetCardOwner(int32_t /*id*/, int /*owner*/, int /*state*/) { return 0; }
  virtual void CollectTrick(int /*chair*/) {}
  virtual void MarkPlayedCardsOld() {}
  virtual int QueryCard(int32_t /*id*/) { return 0; }
  virtual CardRecord* FindCardRecord(int32_t /*id*/) { return nullptr; }
  virtual int GetChairHand(int /*chair*/, int32_t* /*out*/) { return 0; }

  // 1 when every entry other than -1 among the first n is a card the chair holds.
  virtual int AreCardsInHand(int chair, const int32_t* ids, int n);
  int AreIdsDistinct(const int32_t* ids, int n);
  virtual int IsThrowAllowed(const PassRecord* record);
  // The generic throw check: the current chair plays distinct cards it holds
  // that form a play of the claimed type.
  virtual int OnThrow(ThrowRecord* record);
  virtual int ApplyPlay(ThrowRecord* record);

  virtual int UpdateChairTime(int /*chair*/) { return 0; }
  virtual void SetPlayState(int /*ignored*/) { SetState(kStatePlaying | kStateCardsPlayed); }
  virtual int AfterPlay(ThrowRecord* /*record*/) { return 1; }
  virtual int OnPass(PassRecord* /*record*/) { return 1; }

  // The level the order functions are given; the game keeps it in its state.
  virtual void SetHighValue(int32_t) {}
  virtual int32_t GetHighValue() { return 0; }

  // Entries in 0 .. card total - 1.
  virtual int CountValidCards(const int32_t* ids, int n);
  virtual int CountChairCards(int chair);  // 0 for an invalid chair
  virtual int GetPartnerChair(int chair);
  // Records the bid and moves the turn on; sets *finished to 1 when the
  // bidding is over. 0 for a missing record or a chair outside the table.
  virtual int OnBid(const BidRecord* record, int* finished);
  virtual int EndBidding();
  virtual int CheckBidResult() { return 1; }
  int GetBidCount() const { return m_bidCount; }
  int32_t GetCurrentBid() const { return m_currentBid; }
  // Entry 1 is the first; null outside 1..count.
  const int32_t* GetBidEntry(int index) const;

  // Value histogram (16 counters by card value) of the valid ids; wild cards
  // apart when option bit 0 is set. Returns the number of valid ids.
  virtual int CountCardValues(const int32_t* ids, int n, int32_t* hist, int size, int* wildOut);
  // No card is wild in this game.
  virtual int IsWildCard(int32_t /*id*/) { return 0; }
  virtual int IsWildValue(int /*index*/) { return 0; }

  // Histogram operations of the card layer's finders.
  virtual int SumWildCounts(const int32_t* counts, int n, int except);
  virtual int FindHighestValueWithWild(const int32_t* hist, int n, int need, int wild);
  virtual int FindLowestValueAbove(const int32_t* hist, int n, int need, int wild,
                                   int64_t minimum);
  virtual int FindValuePairAbove(int32_t* hist, int n, int need1, int need2, int wild,
                                 int64_t minimum, int* aOut, int* bOut);
  virtual int TakeHighestValueWithWild(int32_t* hist, int n, int need, int* wild);

  // Lists the readings of exactly the given cards as card-layer plays of the
  // masked types; nonzero when the list holds an entry. The chair is not used.
  virtual int FindCardCombinations(int chair, const int32_t* ids, int n, CandidateList* list,
                                   uint32_t mask);
  // The card layer's own comparison and choice; the game overrides both.
  virtual int CanBeat(const PlayUnit& last, const PlayUnit& candidate);
  // Leaves the strongest of two or more candidates alone in entry 0; always 1.
  virtual int PickLargestCandidate(CandidateList* list);
  virtual int PickBestPlay(const PlayUnit& last, CandidateList* list);

  virtual int FindLowestOrderAbove(const int32_t* hist, int n, int64_t minimumOrder);
  // Moves ids of the value (and suit unless -1) from source to the end of
  // target, wild ids making up a shortfall; returns how many it moved.
  virtual int TakeCardsOfValue(int32_t* target, int capacity, int32_t* source, int sourceN,
                               int32_t value, int count, int32_t suit);

  // Finders: unit is the play to beat; on success it becomes the smallest play
  // of the type above it and 1 is returned; on 0 it is unchanged.
  virtual int FindBeatingSingle(const int32_t* ids, int n, PlayUnit* unit);
  virtual int FindBeatingPair(const int32_t* ids, int n, const int32_t* hist, int size, int wild,
                              PlayUnit* unit);
  virtual int FindBeatingTriple(const int32_t* ids, int n, const int32_t* hist, int size,
                                int wild, PlayUnit* unit);
  // cards 0 tries every size from the smallest.
  virtual int FindBeatingBomb(const int32_t* ids, int n, const int32_t* hist, int size, int wild,
                              PlayUnit* unit, int cards);
  virtual int FindBeatingType8000(const int32_t* ids, int n, const int32_t* hist, int size,
                                  int wild, PlayUnit* unit, int cards);
  virtual int FindBeatingType20(const int32_t* ids, int n, const int32_t* hist, int size,
                                int wild, PlayUnit* unit);
  virtual int FindBeatingType40(const int32_t* ids, int n, const int32_t* hist, int size,
                                int wild, PlayUnit* unit, int length);
  virtual int FindBeatingType100(const int32_t* ids, int n, const int32_t* hist, int size,
                                 int wild, PlayUnit* unit, int groups);
  virtual int FindBeatingType200(const int32_t* ids, int n, const int32_t* hist, int size,
                                 int wild, PlayUnit* unit, int groups);
  virtual int FindBeatingType400(const int32_t* ids, int n, const int32_t* hist, int size,
                                 int wild, PlayUnit* unit, int groups);
  virtual int FindBeatingType4000(const int32_t* ids, int n, const int32_t* hist, int size,
                                  int wild, PlayUnit* unit, int length);
  virtual int FindBeatingType80000(const int32_t* ids, int n, const int32_t* hist, int size,
                                   int wild, PlayUnit* unit);

  // Classifiers: each appends one reading when all valid cards form its play.
  // Named apart from the game's own classifiers, which they must not meet.
  virtual int ClassifyCardSingle(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyCardPair(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyCardTriple(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyCardBomb(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType8000(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType20(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType40(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType100(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType200(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType400(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType4000(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType80000(const int32_t* ids, int n, int valid, CandidateList* list);
  virtual int ClassifyType10000000(const int32_t* ids, int n, int valid, CandidateList* list);

  int32_t GetCardTotal() const { return m_cardTotal; }
  int32_t GetPacks() const { return m_packs; }
  int32_t GetCardsPerChair() const { return m_cardsPerChair; }
  int32_t GetThrowSeconds() const { return m_throwSeconds; }

 protected:
  int32_t ValueOrderOf(int value);
  int PrepareClassify(const int32_t* ids, int n, CandidateList* list, int32_t* hist, int* wild,
                      PlayUnit** entry);
  int FinishUnit(const int32_t* ids, int n, PlayUnit* unit, uint32_t type, uint32_t mask,
                 uint32_t value, const int32_t* values, const int32_t* counts, int groups,
                 int32_t suit);
  int FindSameValueAbove(const int32_t* ids, int n, const int32_t* hist, int size, int wild,
                         PlayUnit* unit, int cards, int smallest, int largest, uint32_t type,
                         uint32_t mask);
  int FindGroupRun(const int32_t* ids, int n, const int32_t* hist, int size, int wild,
                   PlayUnit* unit, int groups, int perValue, uint32_t type);

  int32_t m_cardTotal;
  int32_t m_packs;
  int32_t m_cardsPerChair;
  int32_t m_params[6];
  int32_t m_extraTable[kExtraTableSize] = {};
  int32_t m_throwSeconds;
  int32_t m_bidUpLimit;
  int32_t m_bidDownLimit;
  int32_t m_defaultBid;

  int32_t m_valueHist[kTableChairMax][16] = {};  // one per chair, by card value
  int32_t m_bidCount = 0;
  int32_t m_bids[kBidEntries + 1][kBidWords] = {};  // entry 1 is the first
  int32_t m_currentBid = 0;
};
