#pragma once
// The state of the room and the table the user is in: the room and table
// records, the players at the chairs and the lookers-on, the round results,
// the match records and standings, the level names and a score history of
// the last 30 rounds. The application derives from it: its getters are the
// application's getters, and the hooks below are where the application
// reaches its boards and the game's classes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/core/app/frame_records.h"
#include "frame/core/hall/hall_command_line.h"

class CGameInfoBase;

constexpr int kScoreHistoryRounds = 30;
// The match rule's texts in the table head.
constexpr size_t kRuleNameOffset = offsetof(TableHead, rule_name);
constexpr size_t kRuleNameSize = sizeof(TableHead::rule_name);
constexpr size_t kRuleTextOffset = offsetof(TableHead, rule_text);

class CTableStateModel {
 public:
  CTableStateModel();
  virtual ~CTableStateModel() = default;

  // The hall's command line is the one copy of who the user is and where he
  // sits: the table data and replies change its table and chair, and a
  // relaunch writes it back out.
  void SetHallCommandLine(const HallCommandLine& line);
  const HallCommandLine& GetHallCommandLine() const { return hall_; }
  HallCommandLine& GetHallCommandLine() { return hall_; }
  // The command line with the room words as they are now.
  HallCommandLine GetCurrentCommandLine() const;
  void SetOwnPlayer(int user_id, int chair, int look_on);
  void SetGameId(int game_id) { hall_.game_id = game_id; }
  void SetMatchRoom(bool match) { match_room_ = match; }

  int GetMyUserId() const { return hall_.user_id; }
  int GetMyChairNo() const { return hall_.chair; }
  void SetMyChairNo(int chair) { hall_.chair = chair; }
  int GetMyTableNo() const { return hall_.table_no; }
  int IsLookOn() const { return hall_.look_on; }
  int GetGameId() const { return hall_.game_id; }
  int GetHallArg9() const { return hall_.self_start; }
  const std::string& GetAppTitle() const { return hall_.title; }
  uint32_t GetHallWnd() const { return hall_.hall_window; }
  bool IsMatchRoom() const { return match_room_; }

  // Whether a game is running at the table.
  int IsGamePlaying() const { return game_playing_; }
  void SetGamePlaying() { game_playing_ = 1; }
  void ClearGamePlaying() { game_playing_ = 0; }

  // Room and table.
  int GetRoomId() const { return room_.room_id; }
  int GetNoticeFileTag() const { return room_.notice_file_tag; }
  // Seconds between notice downloads (match room record only).
  int GetNoticePeriod() const { return room_.notice_period; }
  uint32_t GetRoomOptions() const { return room_.options; }
  void SetRoomOptions(uint32_t options) { room_.options = options; }
  uint32_t GetRoomTypeFlags() const { return room_.type_flags; }
  int GetRoomWord74() const { return room_.word74; }
  int GetRoomWord76() const { return room_.word76; }
  uint32_t GetExtraOptions() const { return room_.extra_options; }
  std::string GetRoomName() const;
  std::string GetLocationName() const;
  std::string GetNoticeHost() const;
  std::string GetAdvertHost() const;
  std::string GetMatchTitle() const;
  std::string GetMatchAwardUrl() const;
  int GetTableNo() const { return table_.table_no; }
  int GetPlayerCount() const { return table_.seated_count; }
  void SetPlayerCount(int count) { table_.seated_count = count; }
  // The seated count as loops over the chairs go by: never above the chair count.
  int GetSeatedCountInChairs();
  int GetLookerOnCount() const { return table_.looker_count; }
  int GetResultHeaderValue() const { return result_header_value_; }
  // Word 35 of the table head (the application answers 0 in replay mode).
  virtual int GetTableHeadValue() const;
  const TableHead& GetTableHead() const { return table_head_; }
  // The match rule's name and description inside the table head.
  std::string GetMatchRuleName() const;
  std::string GetMatchRuleText() const;
  bool IsSilverRoom() const { return room_.options & kRoomOptionSilver; }
  bool IsRoomOptionBit14() const { return room_.options & kRoomOptionRefuseLeave; }
  bool IsRoomTypeBit1() const { return room_.type_flags & kRoomTypeBit1; }
  bool IsRandomTableRoom() const { return room_.type_flags & kRoomTypeRandomTables; }
  bool IsRoomTypeBit6() const { return room_.type_flags & kRoomTypeBit6; }
  bool IsRoomTypeBit7() const { return room_.type_flags & kRoomTypeBit7; }
  int GetMatchState() const { return match_state_.state; }
  void SetMatchState(int state) { match_state_.state = state; }
  const MatchStateBlock& GetMatchStateBlock() const { return match_state_; }
  void SetMatchStateBlock(const MatchStateBlock& block);
  // The first result record, the own one in a match room.
  ResultRecord* GetOwnResultRecord();
  bool IsMatchBeforeStart() const { return GetMatchState() < 500; }
  bool IsMatchStarted() const { return GetMatchState() >= 500; }
  bool IsMatchState600() const { return GetMatchState() >= 600; }

  // Players.
  int GetChairUserId(int chair) const;
  bool IsChairTaken(int chair) const { return GetChairUserId(chair) != 0; }
  bool IsSeatedUser(int user_id) const;
  bool IsLookerOnUser(int user_id) const;
  const PlayerRecord* FindPlayer(int user_id) const;
  PlayerRecord* FindPlayer(int user_id);
  const PlayerRecord* GetChairPlayer(int chair) const;
  // The record of a chair (0 to 7) to fill; null for any other chair.
  PlayerRecord* MutableChairPlayer(int chair) { return ValidChair(chair) ? &chairs_[chair] : nullptr; }
  const PlayerRecord* GetLookerOn(int slot) const;
  int GetChairOfUser(int user_id) const;
  int GetUserValue164(int user_id) const;
  int IsMemberUser(int user_id) const;
  int IsEmphasisedUser(int user_id) const;
  const ResultRecord* FindResult(int user_id) const;
  ResultRecord* FindResult(int user_id) {
    return const_cast<ResultRecord*>(static_cast<const CTableStateModel*>(this)->FindResult(user_id));
  }
  const ResultRecord* GetResult(int index) const;
  int GetMatchResultValue(int chair) const;
  std::string GetChairName(int chair) const;
  std::string GetChairDisplayName(int chair) const;
  std::string GetUserName(int user_id) const;
  std::string GetUserDisplayName(int user_id) const;
  std::string GetLevelName(int index) const;

  // Match standings as last received, and the score history.
  const MatchStandingsHead& GetStandingsHead() const { return standings_head_; }
  const std::vector<MatchStandingRow>& GetStandings() const { return standings_; }
  // The standings as the table's boards take them: the top-group flag says
  // whether every seated player's entry is passed on or only the own (first)
  // one; the top group's size goes with each score unread.
  int32_t GetMatchRankingFlag() const { return standings_head_.top_group; }
  int32_t GetMatchRankingWord() const { return standings_head_.top_size; }
  // The match result's rank and word 16 go into the first entry (the own one
  // after sorting); nothing without entries.
  void SetFirstStandingResult(int32_t rank, int32_t word16);
  // The match record of the hall's data, and a word of it (0 past its end).
  void SetMatchRecord(const MatchRecord& match) { match_ = match; }
  int32_t GetMatchRecordWord(size_t offset) const;
  // The seconds left before the match starts (negative once it runs: the
  // seconds already played), the sign-up count word and the rank points
  // needed for the next level, in the match state block.
  int32_t GetMatchSecondsLeft() const { return match_state_.seconds_left; }
  void SetMatchSecondsLeft(int32_t seconds) { match_state_.seconds_left = seconds; }
  int32_t GetMatchSignUpWord() const { return match_state_.sign_up_count; }
  // The elimination turn (1 for the first, counting up; 0 none): byte 40 of
  // the match state block, the one place the round texts read it from.
  int32_t GetMatchTurnNumber() const { return match_state_.turn_number; }
  int GetScoreHistory(int chair, int round) const;
  int GetScoreTotal(int chair) const;
  int GetRoundCount() const { return round_count_; }
  const GameResultRecord& GetGameResult() const { return game_result_; }
  // The last advert text (at most 255 bytes, cut on a character boundary).
  void SetAdvertText(std::string_view text);
  const std::string& GetAdvertText() const { return advert_text_; }
  const std::vector<RoomListEntry>& GetRoomList() const { return room_list_; }
  int GetRoomListHeadValue() const { return room_list_head_value_; }

  // Hall data. 1 when taken; 0 (nothing changed, a log line) when malformed
  // or, for a normal room, when the own player is missing or disagrees.
  [[nodiscard]] int InitGameFromHallData(const void* data, size_t size);
  int InitMatchFromHallData(const void* data, size_t size);

  void WireToPlayerRecord(PlayerRecord* player, const WirePlayerRecord& wire) const;
  void PlayerToWireRecord(WirePlayerRecord* wire, const PlayerRecord& player) const;
  void ResultToPlayerRecord(PlayerRecord* player, const ResultRecord& result, int chair, int table_no);

  // Notification bodies and replies: 1 when applied, 0 when refused.
  [[nodiscard]] int LoadTablePlayersById(const void* body, size_t size);
  int LoadTablePlayersByChair(const void* body, size_t size);
  int UpdateOtherPlayers(const void* body, size_t size);
  int ApplyTableResult(const void* body, size_t size);
  void ApplyGameResult(const GameResultRecord& record);
  int ApplyRoomSummary(const void* body, size_t size);
  void CopyPlayerEntry(PlayerRecord* player, const void* entry /* 128 bytes */) const;
  int ApplyPlayerTotals(const void* body, size_t size);
  // Score, silver and level of each listed user who is here; the count is
  // kept within the entries the body holds.
  int ApplyPlayersUpdate(const void* body, size_t size);
  int SetPlayerSilver(const void* body, size_t size);
  int SetPlayerScore(const void* body, size_t size);
  int SetPlayerValue(const void* body, size_t size);
  int SetPlayerValueEx(const void* body, size_t size);
  int SetPlayerNames(const void* names, size_t size);
  int SetPlayerState(const void* body, size_t size);
  int SetPlayerFlagBit(const void* body, size_t size);
  int LoadMatchStandings(const void* body, size_t size);
  // Takes the standings and sets the match score, silver and rank of every
  // entry whose user has a result record; 1 when taken.
  [[nodiscard]] int ApplyMatchStandings(const void* body, size_t size);
  virtual void SortMatchStandings();

  // Seating as the player notifications change it. Each answers what it did:
  // the chair or slot filled, or -1 / 0 when the body names nobody valid.
  int SeatWirePlayer(const WirePlayerRecord& wire);
  // The record of a player who leaves: the one at `chair`, found by user as
  // well, at that table and not looking on; null otherwise.
  const PlayerRecord* FindLeavingPlayer(int user_id, int chair, int table_no) const;
  // Clears the chair of FindLeavingPlayer's record; 0 when there is none.
  int LeaveChair(int user_id, int chair, int table_no);
  // Clears the record of a user wherever it is (a chair gives up its seat).
  int ClearPlayerRecord(int user_id);
  // Every chair and every looker-on emptied.
  void ClearPlayers();
  int AddLookerOn(const PlayerRecord& player);
  int RemoveLookerOn(int user_id);

  void ClearScoreHistory();
  void AddScoreRound(const int32_t* values /* 8 */);

  int CanRequestForcedExit();
  int CanOfferSafeBox() const;

 protected:
  // What the application and the game answer; the frame's bodies do little.
  virtual int GetChairCount() { return 0; }
  virtual CGameInfoBase* GetGameInfo() { return nullptr; }
  virtual void PostAdvertRefresh() {}
  virtual void PostUserListRefresh() {}
  virtual void PostUserListReload() {}
  // The frame board's player detail: refresh it / refresh it when it shows `user_id`.
  virtual void RefreshPlayerDetail() {}
  virtual void RefreshPlayerDetailOf(int /*user_id*/) {}
  virtual void ForwardSilverChanged(const void* /*body*/, size_t /*size*/) {}
  virtual void ForwardRecharge(const void* /*body*/, size_t /*size*/) {}
  virtual void OnPlayerAmountApplied(const void* /*body*/, size_t /*size*/) {}
  virtual void ForwardChairRecords(const void* /*names*/, size_t /*size*/) {}
  virtual void SendStandingsChanged() {}
  virtual void SetMainWindowTitle(const std::string& /*title*/) {}

 private:
  int ChairCount();
  static bool ValidChair(int chair) { return chair >= 0 && chair < kMaxChairs; }
  void SetLevelNames(const char* block, size_t size);
  int SetPlayerValueAt(const void* body, size_t size, bool ex);
  ResultRecord* ResultOfChair(int chair);

  RoomRecord room_;
  TableRecord table_;
  MatchRecord match_;
  GameResultRecord game_result_;
  PlayerRecord chairs_[kMaxChairs];
  PlayerRecord lookers_[kMaxLookersOn];
  TableHead table_head_;
  int result_header_value_ = 0;
  ResultRecord results_[kMaxResults];
  MatchStateBlock match_state_;
  MatchStandingsHead standings_head_;
  std::vector<MatchStandingRow> standings_;
  std::string advert_text_;
  std::map<int, std::string> level_names_;
  std::vector<RoomListEntry> room_list_;
  int room_list_head_value_ = 0;
  int32_t history_[kMaxChairs][kScoreHistoryRounds];
  int32_t totals_[kMaxChairs];
  int round_count_ = 0;

  HallCommandLine hall_;
  int game_playing_ = 0;
  bool match_room_ = false;
};
