#pragma once
// One table of the local server: the rules' table with the occupants of its
// chairs (clients, robots, players who dropped) and its lookers-on, and the
// game's road from the ready marks to the result. It sends its notifications
// through the server's sender; the server checks who asks before it calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/protocol/protocol_records.h"
#include "rules/table_records.h"
#include "tools/qp-local-server/server_settings.h"

class CGameTable;

struct TableSeat {
  enum class Kind { kEmpty, kClient, kRobot, kDropped };
  Kind kind = Kind::kEmpty;
  uint32_t session = 0;  // kClient only
  int32_t user_id = 0;
  std::string wire;      // the 136-byte player record the others are shown
  bool ready = false;
  bool released = false;          // the others agreed to its leaving the game
  std::set<int32_t> consents;     // who agreed so far
};

struct TableLooker {
  uint32_t session = 0;
  int32_t user_id = 0;
  int chair = -1;
};

class ServerTable {
 public:
  using Sender = std::function<void(uint32_t session, uint32_t id, const std::string& body)>;
  // A player's score and silver after a game or a paid leave.
  using ResultSink = std::function<void(int32_t user_id, int32_t score, int32_t silver)>;
  // Told of every finished game, after its result went out.
  using GameEndHook = std::function<void(ServerTable& table, const CardPlayInfo& result)>;

  ServerTable(int number, const ServerSettings& settings, Sender send, ResultSink results);
  ~ServerTable();
  ServerTable(const ServerTable&) = delete;
  ServerTable& operator=(const ServerTable&) = delete;

  void SetGameEndHook(GameEndHook hook) { game_end_ = std::move(hook); }
  // What a robot has kept from earlier sittings; false for one never seen.
  using PurseLookup = std::function<bool(int32_t user_id, int32_t* score, int32_t* silver)>;
  void SetRobotPurses(PurseLookup lookup) { robot_purses_ = std::move(lookup); }
  int number() const { return number_; }
  bool Playing() const;
  CGameTable& rules() { return *rules_; }
  const TableSeat& seat(int chair) const { return seats_[static_cast<size_t>(chair)]; }
  static bool ValidChair(int chair) { return chair >= 0 && chair < 4; }
  int FindUserChair(int32_t user_id) const;  // any seat kind, -1 when not seated
  // An empty chair, else a robot's outside a game; -1 when the table is full.
  int FreeChair() const;
  bool TakesPlayer(int chair) const;
  bool HasClients() const;
  int ClientCount() const;
  const TableLooker* FindLooker(uint32_t session) const;
  const std::vector<TableLooker>& lookers() const { return lookers_; }
  // Counts every change of who sits or looks on: unchanged, so are they.
  uint64_t seating_changes() const { return seating_changes_; }

  // Entry, return and leave.
  bool Sit(uint32_t session, int32_t user_id, int chair, std::string wire, int32_t score, int32_t silver);
  void Rejoin(uint32_t session, int chair);
  void AddLooker(uint32_t session, int32_t user_id, int chair);
  void RemoveLooker(uint32_t session);
  void Leave(int chair);             // outside a game
  void LeaveRunningGame(int chair);  // the leaver pays and the game ends for all
  void Dropped(int chair);
  void Returned(int chair);          // the dropped player's client is back at the table

  std::string TableInfo();
  std::string State(int viewer, bool hide_all);
  int32_t ChairSilver(int chair);
  int32_t ChairScore(int chair);
  void SetChairSilver(int chair, int32_t silver);

  // The game.
  void SetReady(int chair);
  bool CheckThrow(int chair, ThrowRecord* record);  // the record then holds the accepted reading
  void ApplyThrow(ThrowRecord* record);
  bool CheckPass(int chair);
  void ApplyPass(int chair);
  void AskForcedExit(int chair, const std::string& record);
  void AnswerForcedExit(int chair, int32_t asker, int32_t answer, const std::string& record);
  void AskToSeeCards(const TableLooker& looker);
  void AnswerSeeCards(int chair, int32_t asker, int32_t answer, const std::string& record);
  void ShowHandTo(uint32_t session, int chair);
  // Time-outs, robots' moves and robots taking free chairs.
  void Tick();
  void FillRobots();

  // To every client at the table (players and lookers-on) but `except`.
  void Broadcast(uint32_t id, const std::string& body, uint32_t except = 0);
  proto::SeatWords Seat(int chair) const;
  std::string SeatRecord(int chair) const;  // the seat request record of the chair (201160)

 private:
  // The verbose log's line when a player's turn begins, as its notification leaves.
  void NoteUserTurn();
  void TryStart();
  void EndGame();
  void StopGame();
  void AutoMove(int chair);
  void ClearSeat(int chair);
  void ResetIfDeserted();
  int32_t RobotId(int chair) const;

  int number_;
  const ServerSettings& settings_;
  Sender send_;
  ResultSink results_;
  PurseLookup robot_purses_;
  GameEndHook game_end_;
  std::unique_ptr<CGameTable> rules_;
  TableSeat seats_[4];
  std::vector<TableLooker> lookers_;
  uint64_t seating_changes_ = 0;
  uint32_t join_due_ = 0;
  bool join_armed_ = false;
  uint32_t ready_due_ = 0;
  bool ready_armed_ = false;
  uint32_t move_due_ = 0;
};
