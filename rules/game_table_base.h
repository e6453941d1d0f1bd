#pragma once
// The root of the three rules layers: a table of up to eight chairs with
// players and lookers-on, a state word with its clock, the current chair and
// its turn timing, groups of chairs and the table information the server hands
// over. The card layer and the game specialise it by overriding its virtual
// operations. Ticks are milliseconds of the injectable platform clock.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/messages/sync.h"
#include "rules/result_records.h"
#include "rules/table_user.h"

constexpr int kTableChairMax = 8;
constexpr int kTableInfoWords = 61;

// Table state word bits.
enum TableStateBits : int32_t {
  kStatePlaying = 0x1,
  kStateInfoArrived = 0x2,  // cleared whenever kStatePlaying is added
  kStateBidding = 0x10,
  kStateCardsPlayed = 0x100,
  kStatePaused = 0x1000,
};

// Per-chair flag bits.
enum ChairFlagBits : int32_t {
  kChairReady = 0x2,
  kChairAuto = 0x8,
  kChairAutoMode = 0x10,
  kChairAutoAlt = 0x20,
};

class CGameTableBase {
 public:
  // The seventh word is accepted and not stored. A chair count outside 0..8
  // is held to that range: every per-chair array has eight entries.
  CGameTableBase(int32_t tableNumber, int32_t tableWord2, int32_t tableWord3, int32_t chairCount,
                 int32_t options, int32_t tableWord6, int32_t unused7);
  virtual ~CGameTableBase();

  CGameTableBase(const CGameTableBase&) = delete;
  CGameTableBase& operator=(const CGameTableBase&) = delete;

  // Table information: 61 words. A block shorter than that is refused (0).
  virtual int SetTableInfo(const void* block, int length);
  virtual int ClearTableInfo();
  virtual int HasTableInfo();

  virtual int Reset(int full);
  virtual void ClearChair(int chair);
  virtual void ResetRound();
  virtual int ResetAll() { return Reset(1); }

  // Takes the entry over and returns the user count; -1 leaves it with the
  // caller. A looker-on joins its chair's lookers-on instead of the chair.
  virtual int AddUser(CTableUser* entry);
  // Returns the chair or -1; the entry is deleted when asked, else handed back
  // to the caller's keeping.
  virtual int RemoveUser(int32_t userId, int deleteEntry);
  virtual void RemoveLooker(int32_t userId, int chair);
  virtual void ForgetUser(int32_t userId, int fromMap);
  virtual int IsPlayer(int32_t userId);
  virtual int IsLooker(int32_t userId);
  virtual int IsTableFull();
  virtual int IsTableEmpty();
  virtual int IsTableReady();
  virtual int IsChairIndex(int chair);
  virtual int GetUserCount();
  virtual CTableUser* FindPlayer(int32_t userId);
  virtual CTableUser* FindLooker(int32_t userId);
  CTableUser* GetChairPlayer(int chair);  // null for an empty or invalid chair
  int CountChairLookers(int chair);

  virtual int DealCards();
  // Hook: the game allocates its state record here.
  virtual void CreateStateRecord() {}
  virtual int PrepareNextGame(const int32_t* record, int32_t x);

  // Record sizes and fillers; each layer reports its own records.
  virtual int GetTableInfoSize() { return 88; }
  virtual int FillTableInfo(void* record, int size);
  virtual int GetStateSize() { return 0; }
  virtual int FillState(void* record, int size);
  virtual int GetStartInfoSize() { return 0; }
  virtual int FillStartInfo(void* record, int size);
  virtual int GetPlayInfoSize() { return 432; }
  virtual int GetResultFlagsA() { return 0; }
  virtual int GetResultFlagsB() { return 0; }
  // Idle limit in seconds written into the table information: [SoloAlone]
  // KickTime of the program's svr.ini, 120 without one.
  virtual int GetKickTime();
  // The game's score formula; the base has none.
  virtual int CalcResultScores(void* /*record*/, int /*size*/, int /*chair*/, int32_t* /*scores*/) {
    return 0;
  }
  virtual int ScaleChairValues(void* /*record*/, int /*size*/, int32_t* /*a*/, int32_t* /*b*/) {
    return 0;
  }

  virtual int IsIdle();
  virtual int IsPlaying();

  // Game start: 1, or a StartGameCode with *chairOut naming the chair concerned.
  virtual int StartGame(int* chairOut, const GameStartParams& params);
  const GameStartParams& GetStartParams() const { return m_startParams; }
  const char* GetGameId() const { return m_gameId; }
  int32_t GetStakeA() const { return m_stakeA; }
  int32_t GetStakeB() const { return m_stakeB; }

  // Results. Records are CardPlayInfo; each refuses (0) a record smaller than
  // the base part.
  virtual int FillPlayInfo(void* record, int size, int chair);
  virtual int FinishGame(void* record, int size, int chair, int noSilver,
                         const LevelNameEntry* map, int mapCount);
  virtual int IsStartGroupWinner(const void* record, int size, int chair);
  virtual int FillScoresBefore(void* record, int size);
  virtual int RecordResult(void* record, int size);
  virtual int RecordResultNoSilver(void* record, int size);
  // The game adds its history of recent games.
  virtual int RecordResultHistory(void* record, int size) { return RecordResult(record, size); }
  virtual int ReachedScoreLimit(const void* record, int size);

  // Levels and stakes. Value arrays are per chair (chair count entries).
  virtual int GetLevelIndex(int64_t value, int32_t unit);
  virtual int ComputeLevels(const int32_t* before, const int32_t* change, int32_t* out);
  virtual int32_t GetBaseScore(int32_t x);
  virtual int32_t GetLevelBaseScore(const int32_t* values, int n);
  virtual int32_t GetSilverStake(const int32_t* values, int n, int32_t x);
  virtual int32_t GetStakeAmount(int32_t multiplier);
  virtual int FillBaseScore(void* record, int size, int chair);
  virtual int FillLevelNames(void* record, int size, const LevelNameEntry* map, int mapCount);
  virtual int64_t SumChairValues(const int32_t* values);
  virtual int GetElapsedGameTime(int32_t* seconds, int32_t* minutes);

  // Settlement of silver.
  virtual int LimitLosses(const int32_t* silver, int32_t* changes);
  // Mode 6 fee of one winning amount, taken from it; returns the fee.
  virtual int32_t TakeWinFee(int32_t* amount);
  // Modes 1 and 6 on the changes; returns the fee total.
  virtual int64_t TakeTableFee(int32_t* changes, int32_t* fees, const int32_t* silver);
  // Modes 7, 8 and 9: the fee of one amount.
  virtual int32_t TakeModeFee(int32_t amount, int32_t lowestSilver);
  // Modes 7, 8 and 9 on the silver before; rest = silver - fee. Returns the total.
  virtual int64_t TakeMatchFee(const int32_t* silver, int32_t* fees, int32_t* rest);
  virtual int GetFeeCapFactor() { return 5; }
  virtual int CheckBalance(int32_t* changes, int32_t* fees, int64_t feeTotal);
  virtual int CoverNegative(int32_t x, int32_t* value);
  virtual int32_t CapSilverLoss(int chair, int32_t score, int32_t* feeOut);
  virtual int32_t ShareAmong(int a, int b, int32_t x);

  // Saved scores and presence.
  virtual void SaveUserScores(int all);
  virtual void SaveUserScore(int all, int chair);
  virtual void MarkAbsentPlayers();
  virtual void MarkAbsentChairs(void* record, int size);

  // Result rows for the server's notifications; each returns the rows written.
  virtual int FillResultHeader(const void* record, int size, int chair, int32_t x,
                               ResultHeader* header, ResultRow* rows, int capacity);
  virtual int FillResultRows(const void* record, int size, ResultRow* rows, int capacity);
  virtual int FillActiveResult(const void* record, int size, int chair, int32_t x,
                               ResultHeader* header, ResultRow* rows, int capacity);
  virtual int FillActiveResultRows(const void* record, int size, ResultRow* rows, int capacity);
  virtual int FillSoloResult(int chair, int32_t x, ResultHeader* header, ResultRow* row);
  virtual int FillLeaveRow(int chair, int32_t score, int penalty, ResultRow* row);
  virtual void AddRowsWord9(const ResultRow* rows, int n);
  virtual void AddRowWord9(const ResultRow* row);
  virtual int ApplyStoredResult(const ResultRow* rows, int n, int32_t x,
                                const LevelNameEntry* map, int mapCount);
  // out: chair count, then 13 words a chair; 0 unless every chair is flagged
  // and seated, or when out holds fewer than capacityWords.
  virtual int FillPlayerRows(int32_t* out, int capacityWords, const LevelNameEntry* map,
                             int mapCount);
  virtual int32_t GetUserWord13(int32_t userId);

  // Robots.
  struct RobotLossTable {
    int32_t chance;
    int32_t weights[4];
    int32_t reductions[4];
  };
  virtual int MakeRobotPlayer(int chair, TablePlayerRecord* record);
  virtual int FillRobotPlayers(int chair, TablePlayerList* list);
  virtual int StoreRobotStats(int chair, const TablePlayerList* list);
  virtual int MakeRobotPlayerWithStats(int chair, int other, TablePlayerRecord* record);
  virtual int StoreRobotNames(const TablePlayerList* list);
  const char* GetRobotName(int slot) const;  // null outside 0..7
  virtual int AdjustRobotScores(int32_t* scores);
  virtual int32_t AdjustRobotLoss(int32_t x);
  virtual const RobotLossTable& GetRobotLossTable();
  int32_t GetRobotAdjustment(int chair) const;
  // This game keeps robots' results as they are.
  virtual int IsRobotResultAllowed() { return 0; }
  virtual int ApplyRobotScores(int32_t* scores);
  virtual int ListRobotGains(int32_t* out);

  // "游戏玩家" and the chair's tag (GBK).
  virtual std::string GetDefaultPlayerName(int chair);

  // Groups (sides) of chairs, 0..7, -1 for none.
  virtual int CountGroups();
  virtual int CountGroupMembers(int group);
  virtual int CountOutsideGroup(int group);
  virtual int FindNextInGroup(int chair, int group);
  virtual int FindNextOutsideGroup(int chair, int group);
  virtual void AssignOwnGroups();
  int GetChairGroup(int chair);  // -1 for an invalid chair
  void SetChairGroup(int chair, int group);
  virtual int IsSameValue(int32_t a, int32_t b) { return a == b ? 1 : 0; }
  virtual int CompareGroups(int a, int b, int x);
  virtual int Negate(int x) { return -x; }

  virtual int MarkFirstGame();
  virtual int GetFirstGameMark() { return m_firstGameMark; }

  // Turns. The next chair in turn is (chair + chairs - 1) mod chairs.
  virtual int GetCurrentChair() { return m_currentChair; }
  virtual int StartChairTurn(int chair, int seconds);
  virtual int SetCurrentChair(int chair);
  virtual void StampActivity();
  virtual int GetNextChair(int chair);
  virtual int GetChairAfter(int chair);
  virtual int StartAtStartChair();
  virtual int GetStartChair();
  virtual int GetLeadChair(const int32_t* record, int32_t x);
  int GetStoredStartChair() const { return m_startChair; }
  void SetStartChair(int chair) { m_startChair = chair; }
  virtual int32_t GetRecordWord0(const int32_t* record) { return record ? record[0] : 0; }
  virtual int32_t GetRecordWord1(const int32_t* record) { return record ? record[1] : 0; }

  // State word; each returns the new word and stamps the state clock.
  virtual int32_t AddStateBits(int32_t bits);
  virtual int32_t ClearStateBits(int32_t bits);
  virtual int32_t SetState(int32_t word);
  int32_t GetState() const { return m_state; }
  virtual int32_t BeginPlay();
  virtual int32_t EndPlay();
  virtual int32_t SetPauseBit();
  virtual int32_t ClearPauseBit();
  virtual int IsStateBit2();

  virtual void SetGameKindTeams(int32_t x, int flag);
  virtual void SetGameKindSolo(int32_t x);
  int32_t GetGameKind() const { return m_gameKind; }
  virtual int32_t GetTableInfoWord1();
  int32_t GetTableInfoWord(int index) const;  // 0 outside 0..60

  // The server side opens the window in which a player who left may return.
  void SetReturnWindowOpen(int32_t open) { m_returnWindowOpen = open; }
  void SetChairLeaveTick(int chair, uint32_t tick);
  virtual int IsReturnWindow(int chair, int seconds);
  virtual int GetChairOrCurrent(int chair, int seconds);
  virtual int IsAloneWithPlayers(int chair);

  // Option and status words of the players.
  void SetChairOption(int chair, int32_t option);
  void SetChairStatus(int chair, int32_t status);
  virtual int KeepScoreOnLeave();
  virtual int NotAllSilver();
  virtual int AnyOption400();
  virtual int AnyOption80000();
  virtual int AnyOption200();
  virtual int AnyStatus1();
  virtual int AnyStatus1b();
  virtual int AnyStatus40();
  virtual int AnyStatus2();
  virtual int AnyStatus1000();
  virtual int HasUsers();
  virtual int IsIdleTooLong();

  // Turn timing on the platform clock.
  virtual int IsTurnTimeUp();
  virtual int IsTableStuck();
  uint32_t GetTurnAllowance() const { return m_allowance; }
  uint32_t GetChairTurnTime(int chair);  // accumulated ms; 0 for an invalid chair

  // Chair flags.
  int32_t GetChairFlags(int chair);
  void SetChairFlags(int chair, int32_t flags);
  virtual int IsChairAuto(int chair);
  virtual int IsChairFlag10(int chair);
  virtual int IsChairTimedOut(int chair);
  virtual int CountChairTimeout(int chair);
  virtual void MarkChairFlag2(int chair);

  virtual int IsBeforeFirstGame() { return m_gameNumber == 0 ? 1 : 0; }
  int32_t GetGameNumber() const { return m_gameNumber; }
  virtual int IsWithinSeconds(int seconds);
  virtual int ZeroThree(int32_t* a, int32_t* b, int32_t* c);
  virtual int ClearIfPositive(int32_t* a, int32_t* b);

  // Countdown before a game starts.
  virtual int IsCountdownAllowed() { return 1; }
  virtual int IsCountdownBlocked() { return 0; }
  virtual int StartCountdown(int on, int seconds);
  virtual int GetCountdownLeft(uint32_t now);
  virtual int HasCountdown();
  virtual int GetCountdownSeconds() { return m_countdownSeconds; }
  virtual void ClearCountdown();
  virtual int CountPositiveUsers();

  // The guarded value and the ready queries, under the second lock.
  virtual int32_t GetSharedValue();
  void SetSharedValue(int32_t value);
  virtual int CountReadyPlayers();
  virtual int IsPlayerReady(int chair);

  // Callers that walk the user and looker-on maps hold this lock.
  plat::CriticalSection& UserLock() { return m_userLock; }

  int32_t GetTableNumber() const { return m_tableNumber; }
  int32_t GetChairCount() const { return m_chairCount; }
  int32_t GetOptions() const { return m_options; }
  void SetOptions(int32_t options) { m_options = options; }

 protected:
  // Two steps of PrepareNextGame the game may fill.
  virtual void BeforeNextGame() {}
  virtual void AfterLeadChair() {}
  // Steps of StartGame and FillPlayInfo the game may fill.
  virtual void BeforeDeal() {}
  virtual int CheckDeal() { return 1; }
  virtual void AfterScaling(void* /*record*/, int /*size*/) {}
  int AllPlaySilver();
  int SeatedValues(int which, int32_t* out);  // 0 score, 1 silver; returns the count

  int ValidChair(int chair) const { return chair >= 0 && chair < m_chairCount; }
  static uint32_t Now();
  int SeatedCount() const;
  void AddRunningTime();

  int32_t m_tableNumber;
  int32_t m_tableWord2;
  int32_t m_tableWord3;  // the level unit
  int32_t m_chairCount;
  int32_t m_options;
  int32_t m_tableWord6;

  int32_t m_tableInfo[kTableInfoWords] = {};

  std::unordered_map<int32_t, std::unique_ptr<CTableUser>> m_users{17};
  std::unordered_map<int32_t, CTableUser*> m_lookers[kTableChairMax];

  CTableUser* m_players[kTableChairMax] = {};
  int32_t m_chairOption[kTableChairMax] = {};
  int32_t m_chairStatus[kTableChairMax] = {};
  int32_t m_group[kTableChairMax] = {};
  int32_t m_chairFlags[kTableChairMax] = {};
  uint32_t m_chairTurnStart[kTableChairMax] = {};
  int32_t m_chairCounter[kTableChairMax] = {};
  uint32_t m_chairTurnTime[kTableChairMax] = {};
  uint32_t m_chairLeaveTick[kTableChairMax] = {};
  int32_t m_robotAdjust[kTableChairMax] = {};
  int32_t m_absenceCount[kTableChairMax] = {};
  int32_t m_savedScores[kTableChairMax][10] = {};  // user id, then entry words 2..10

  int32_t m_state = 0;
  uint32_t m_stateTick = 0;
  int32_t m_currentChair = -1;
  uint32_t m_turnTick = 0;
  uint32_t m_turnTick2 = 0;
  uint32_t m_allowance = 0;
  int32_t m_gameNumber = 0;
  int32_t m_startChair = 0;
  int32_t m_firstGameMark = 0;
  int32_t m_gameKind = 0;
  int32_t m_stakeA = 0;
  int32_t m_stakeB = 0;
  int32_t m_allHave2 = 0;
  int32_t m_allHave4 = 0;
  int32_t m_allHave4000 = 0;
  GameStartParams m_startParams{};
  int32_t m_lastRecordWord1 = 0;
  char m_gameId[32] = {};
  uint32_t m_gameStartTick = 0;
  int64_t m_gameStartTime = 0;
  uint32_t m_countdownStart = 0;
  int32_t m_countdownSeconds = 0;
  uint32_t m_activityTick = 0;
  int32_t m_returnWindowOpen = 0;

  int32_t m_robotStats[kTableChairMax][kTableChairMax][8] = {};
  char m_robotNames[kTableChairMax][52] = {};
  std::vector<uint8_t> m_scratchResult;

 private:
  void ClearRoundFields();
  void ClearTurnFields();
  // The result rows of the seated players (present_only: of those not absent).
  int FillRows(const void* record, int size, ResultRow* rows, int capacity, bool present_only);
  plat::CriticalSection m_userLock;
  plat::CriticalSection m_valueLock;
  int32_t m_sharedValue = 0;
};
