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

#include "platform/sync.h"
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
  // Idle limit in seconds written into the table information.
  virtual int GetKickTime() { return 120; }
  // The game's score formula; the base has none.
  virtual int CalcResultScores(void* /*record*/, int /*size*/, int /*chair*/, int32_t* /*scores*/) {
    return 0;
  }
  virtual int ScaleChairValues(void* /*record*/, int /*size*/, int32_t* /*a*/, int32_t* /*b*/) {
    return 0;
  }

  virtual int IsIdle();
  virtual int IsPlaying();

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
  int32_t m_savedParams[18] = {};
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
  plat::CriticalSection m_userLock;
  plat::CriticalSection m_valueLock;
  int32_t m_sharedValue = 0;
};
