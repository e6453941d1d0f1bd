/*
 * Runs one table of four chairs between the clients' sessions and the card rules: seats and
 * lookers-on are kept here, while hands, turns and purses live in rules_. SetReady starts a game
 * once all four seats are ready, ApplyThrow and ApplyPass carry it on, and EndGame settles it; a
 * game cut short and a settled one both pass through StopGame, which readies the table for the
 * next. Tick does what depends on time: robots joining, getting ready and moving, and moves for
 * players whose turn ran out. The Apply methods do not test a move themselves.
 */
#include "tools/qp-local-server/server_table.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/messages/clock.h"
#include "net/protocol/message_ids.h"
#include "net/protocol/protocol_records.h"
#include "platform/text/wire_reader.h"
#include "rules/card_functions.h"
#include "rules/game_table.h"
#include "rules/table_user.h"
#include "tools/qp-local-server/robot_player.h"
#include "tools/qp-local-server/server_log.h"

namespace {

// Dropped sets just one of these flags; Returned clears both.
constexpr int32_t kOfflineFlags = kChairAuto | kChairAutoAlt;

// The end notices of a refused start, by the rules' code.
uint32_t StartRefusalNotice(int code) {
  // 0 means that no notice belongs to the code, and TryStart then only logs the refusal.
  switch (code) {
    case kStartSilverTooLow: return NOTIFY_GAME_END_NO_SILVER;
    case kStartNotEnoughPlayers: return NOTIFY_GAME_END_UNSEATED;
    case kStartScoreTooLow: return NOTIFY_GAME_END_SCORE_LOW;
    case kStartScoreTooHigh: return NOTIFY_GAME_END_SCORE_HIGH;
    case kStartTooManyGames: return NOTIFY_GAME_END_PLAYER_ROUNDS;
    case kStartGameNumberTooHigh: return NOTIFY_GAME_END_TABLE_ROUNDS;
    default: return 0;
  }
}

class ServerUser : public CTableUser {};

// The record's memory image becomes the message body, so T has to be a plain record without
// pointers or storage of its own.
template <class T>
std::string Bytes(const T& record, size_t size = sizeof(T)) {
  return std::string(reinterpret_cast<const char*>(&record), size);
}

uint32_t Now() { return plat::GetTickCount(); }
// The signed difference keeps working when the 32-bit tick count wraps: with a due time of 5, a
// clock at 0xFFFFFFFB gives -10 (not yet) and one at 7 gives 2 (due). Deadlines must lie less than
// 2^31 ms ahead.
bool Due(uint32_t due) { return static_cast<int32_t>(Now() - due) >= 0; }

}  // namespace

ServerTable::ServerTable(int number, const ServerSettings& settings, Sender send, ResultSink results)
    : number_(number), settings_(settings), send_(std::move(send)), results_(std::move(results)) {
  rules_ = std::make_unique<CGameTable>(number, number, 1, 4, 0, 0, 3, 108, 2, 27, 0, 16, 13, 0, nullptr, 30, 4, 2,
                                        400, 0, 100, CardValue, CardSuit, CardFaceValue, CardPoints, CardOrder,
                                        ValueOrder);
}

ServerTable::~ServerTable() = default;

bool ServerTable::Playing() const { return (rules_->GetState() & kStatePlaying) != 0; }

// Dropped players are found too, which is how a returning user's old chair can be looked up. Empty
// seats are skipped before the ids are compared, so whatever id a cleared seat holds cannot match.
int ServerTable::FindUserChair(int32_t user_id) const {
  for (int c = 0; c < 4; ++c)
    if (seats_[c].kind != TableSeat::Kind::kEmpty && seats_[c].user_id == user_id) return c;
  return -1;
}

// A robot gives up its chair only between games, and a dropped player's chair is never offered to
// somebody else.
bool ServerTable::TakesPlayer(int chair) const {
  if (!ValidChair(chair)) return false;
  const TableSeat& s = seats_[chair];
  return s.kind == TableSeat::Kind::kEmpty || (s.kind == TableSeat::Kind::kRobot && !Playing());
}

// Empty chairs come first, so a robot is displaced only when there is no other place; -1 when
// neither is to be had.
int ServerTable::FreeChair() const {
  for (int c = 0; c < 4; ++c)
    if (seats_[c].kind == TableSeat::Kind::kEmpty) return c;
  for (int c = 0; c < 4; ++c)
    if (TakesPlayer(c)) return c;
  return -1;
}

int ServerTable::ClientCount() const {
  int n = 0;
  for (const TableSeat& s : seats_) n += s.kind == TableSeat::Kind::kClient;
  return n;
}

bool ServerTable::HasClients() const {
  for (const TableSeat& s : seats_)
    if (s.kind == TableSeat::Kind::kClient) return true;
  return false;
}

// The pointer goes into lookers_ and is good only until a looker-on is added or removed.
const TableLooker* ServerTable::FindLooker(uint32_t session) const {
  for (const TableLooker& l : lookers_)
    if (l.session == session) return &l;
  return nullptr;
}

proto::SeatWords ServerTable::Seat(int chair) const { return {seats_[chair].user_id, settings_.room_id, number_, chair}; }

std::string ServerTable::SeatRecord(int chair) const { return proto::RecordBytes(proto::SeatRequest{Seat(chair), {}}); }

// The same chair gets the same id each time, so that FillRobots can look up the purse stored under
// it. Table 3, chair 2 gives 1900000032.
int32_t ServerTable::RobotId(int chair) const { return 1900000000 + number_ * 10 + chair; }

// Robots and dropped players have no connection and are passed over. An `except` of 0 leaves no
// seated client out, since Sit takes session 0 for a robot.
void ServerTable::Broadcast(uint32_t id, const std::string& body, uint32_t except) {
  for (const TableSeat& s : seats_)
    if (s.kind == TableSeat::Kind::kClient && s.session != except) send_(s.session, id, body);
  for (const TableLooker& l : lookers_)
    if (l.session != except) send_(l.session, id, body);
}

// Session 0 seats a robot. The seat is filled in only after the rules have taken the user, so that
// seats_ never shows a player whom the rules refused.
bool ServerTable::Sit(uint32_t session, int32_t user_id, int chair, std::string wire, int32_t score,
                      int32_t silver) {
  if (!TakesPlayer(chair)) return false;
  if (seats_[chair].kind == TableSeat::Kind::kRobot) Leave(chair);  // the robot makes room
  auto* user = new ServerUser;
  user->userId = user_id;
  user->chair = chair;
  user->score = score;
  user->silver = silver;
  user->dealSeedA = user_id;
  user->dealSeedB = chair;
  // Once AddUser succeeds the object belongs to the rules; it is deleted here only when they
  // refuse it.
  if (rules_->AddUser(user) < 0) {
    delete user;
    return false;
  }
  rules_->SetChairOption(chair, static_cast<int32_t>(settings_.room_options));
  TableSeat& s = seats_[chair];
  ++seating_changes_;
  // Starting from a blank seat keeps the previous occupant's ready mark and consents from passing
  // to the new one.
  s = TableSeat{};
  s.kind = session ? TableSeat::Kind::kClient : TableSeat::Kind::kRobot;
  s.session = session;
  s.user_id = user_id;
  s.wire = std::move(wire);
  Broadcast(NOTIFY_PLAYER_SAT, s.wire, session);
  // Only a client's arrival starts the robots' timer, and a timer already running is not pushed
  // back by the next client. With robot_players at 2, the first client starts nothing and the
  // second does.
  if (session && settings_.robots && FreeChair() >= 0 && !join_armed_ && ClientCount() >= settings_.robot_players) {
    join_armed_ = true;
    join_due_ = Now() + settings_.robot_join_ms;
  }
  return true;
}

// Only the connection is replaced; user, hand and purse stayed in place while the seat was
// dropped. The chair's automatic flags remain set until Returned clears them.
void ServerTable::Rejoin(uint32_t session, int chair) {
  TableSeat& s = seats_[chair];
  ++seating_changes_;
  s.kind = TableSeat::Kind::kClient;
  s.session = session;
}

void ServerTable::AddLooker(uint32_t session, int32_t user_id, int chair) {
  // A session looks on at one chair at a time, so its earlier entry goes first.
  RemoveLooker(session);
  ++seating_changes_;
  lookers_.push_back({session, user_id, chair});
  auto* user = new ServerUser;
  user->userId = user_id;
  user->chair = chair;
  user->isLooker = 1;
  if (rules_->AddUser(user) < 0) delete user;
}

void ServerTable::RemoveLooker(uint32_t session) {
  for (auto it = lookers_.begin(); it != lookers_.end(); ++it) {
    if (it->session != session) continue;
    // Copied because erase invalidates the iterator, and the id and chair are still needed below.
    // The loop must not go on after the erase, hence the return.
    const TableLooker gone = *it;
    ++seating_changes_;
    lookers_.erase(it);
    rules_->RemoveLooker(gone.user_id, gone.chair);
    Broadcast(NOTIFY_LOOKER_ON_LEFT, proto::RecordBytes(proto::UserNotice{gone.user_id}));
    return;
  }
}

// The seat is wiped last, as the rules need its user id to remove the player. No notice goes out
// from here; Leave sends its own.
void ServerTable::ClearSeat(int chair) {
  rules_->RemoveUser(seats_[chair].user_id, 1);
  rules_->SetChairFlags(chair, 0);
  ++seating_changes_;
  seats_[chair] = TableSeat{};
}

void ServerTable::Leave(int chair) {
  if (!ValidChair(chair) || seats_[chair].kind == TableSeat::Kind::kEmpty) return;
  // A copy, since ClearSeat wipes the seat while the notice still needs its user id and session.
  const TableSeat gone = seats_[chair];
  ClearSeat(chair);
  proto::PlayerLeftNotice left{};
  left.user_id = gone.user_id;
  left.chair = chair;
  left.table_number = number_;
  Broadcast(NOTIFY_PLAYER_LEFT, proto::RecordBytes(left), gone.session);
  // Sit moves a robot out before the newcomer counts as a client. Going on to ResetIfDeserted here
  // could then find no clients and clear the other robots too.
  if (gone.kind == TableSeat::Kind::kRobot) return;
  ResetIfDeserted();
  if (HasClients() && settings_.robots && !join_armed_) {
    join_armed_ = true;
    join_due_ = Now() + settings_.robot_join_ms;
  }
}

// Without clients nobody is left to play for, so robots and dropped players are cleared and both
// timers stopped. The next client to sit can then start the join timer afresh.
void ServerTable::ResetIfDeserted() {
  if (HasClients()) return;
  for (int c = 0; c < 4; ++c)
    if (seats_[c].kind != TableSeat::Kind::kEmpty) ClearSeat(c);
  rules_->EndPlay();
  join_armed_ = ready_armed_ = false;
}

// The penalty row and the stored result are taken while the player is still in the rules. StopGame
// comes before Leave, so the chair is given up with no game running. Silver is stored no lower
// than 0: a purse of 30 with a change of -50 is stored as 0, whereas the score may go negative.
void ServerTable::LeaveRunningGame(int chair) {
  ResultRow row{};
  rules_->FillLeaveRow(chair, settings_.leave_penalty, 1, &row);
  const TableSeat& s = seats_[chair];
  results_(s.user_id, row.scoreBefore + row.scoreChange, std::max(0, row.silverBefore + row.silverChange));
  ServerLog("table %d: user %d left a running game and pays %d points, %d silver", number_, s.user_id,
            -row.scoreChange, -row.silverChange);
  proto::GameEndedNotice ended{};
  ended.user_id = s.user_id;
  ended.chair = chair;
  ended.forced = 1;
  ended.score_change = row.scoreChange;
  ended.silver_change = row.silverChange;
  Broadcast(NOTIFY_GAME_ABORTED, proto::RecordBytes(ended), s.session);
  StopGame();
  Leave(chair);
}

// Between games a lost connection counts as leaving. During a game the seat is kept, Tick plays
// for it, and the user can come back through Rejoin.
void ServerTable::Dropped(int chair) {
  TableSeat& s = seats_[chair];
  if (!Playing()) {
    Leave(chair);
    return;
  }
  ++seating_changes_;
  s.kind = TableSeat::Kind::kDropped;
  s.session = 0;
  rules_->SetChairFlags(chair, rules_->GetChairFlags(chair) | kChairAutoAlt);
  Broadcast(NOTIFY_PLAYER_DROPPED, proto::RecordBytes(proto::UserNotice{s.user_id}));
  // While a client held the turn move_due_ was not looked at and may be long past; without a new
  // deadline the server would play at once.
  if (rules_->GetCurrentChair() == chair) move_due_ = Now() + settings_.robot_move_ms;
}

void ServerTable::Returned(int chair) {
  const int32_t flags = rules_->GetChairFlags(chair);
  // Without an automatic flag there is nothing to undo, and the others are not told of a return.
  if (!(flags & kOfflineFlags)) return;
  rules_->SetChairFlags(chair, flags & ~kOfflineFlags);
  const TableSeat& s = seats_[chair];
  const proto::GameMessageHeader head{settings_.room_id, s.user_id, GAME_MSG_PLAYER_BACK, 0, sizeof(int32_t)};
  const int32_t payload = chair;
  Broadcast(NOTIFY_GAME_MESSAGE, proto::RecordBytes(head) + proto::RecordBytes(payload), s.session);
}

std::string ServerTable::TableInfo() {
  CardTableInfo info{};
  rules_->FillTableInfo(&info, sizeof info);
  // The flags are rebuilt from the seats, so only the ready mark goes out and none of the rules'
  // other chair flags. The c < 4 test keeps seats_ from being indexed past its four chairs.
  for (int c = 0; c < kChairSlots; ++c) info.chairFlags[c] = c < 4 && seats_[c].ready ? kChairReady : 0;
  return Bytes(info);
}

std::string ServerTable::State(int viewer, bool hide_all) {
  CardTableState state{};
  rules_->FillState(&state, sizeof state, viewer, hide_all ? 1 : 0);
  return Bytes(state);
}

// 0 stands both for an empty purse and for a chair without a player in the rules.
int32_t ServerTable::ChairSilver(int chair) {
  const CTableUser* p = rules_->GetChairPlayer(chair);
  return p ? p->silver : 0;
}

int32_t ServerTable::ChairScore(int chair) {
  const CTableUser* p = rules_->GetChairPlayer(chair);
  return p ? p->score : 0;
}

void ServerTable::SetChairSilver(int chair, int32_t silver) {
  if (CTableUser* p = rules_->GetChairPlayer(chair)) p->silver = silver;
}

// Ignored during a game and when the seat is already ready, so a repeated request sends no second
// notice. The fourth ready seat starts the game within this call, after which the ready marks are
// down again.
void ServerTable::SetReady(int chair) {
  TableSeat& s = seats_[chair];
  if (Playing() || s.kind == TableSeat::Kind::kEmpty || s.ready) return;
  s.ready = true;
  rules_->SetChairFlags(chair, rules_->GetChairFlags(chair) | kChairReady);
  Broadcast(NOTIFY_PLAYER_STARTED, SeatRecord(chair));
  TryStart();
}

void ServerTable::TryStart() {
  for (const TableSeat& s : seats_)
    if (!s.ready || (s.kind != TableSeat::Kind::kClient && s.kind != TableSeat::Kind::kRobot)) return;
  GameStartParams params;
  params.stake = settings_.stake;
  params.minSilver = settings_.min_silver;
  params.minScore = INT32_MIN;
  params.baseScore = settings_.base_score;
  int chair = -1;
  const int result = rules_->StartGame(&chair, params);
  // The marks go down whether or not the game started: after a refusal, clients have to get ready
  // anew, and the robots do so through the timer set below.
  for (int c = 0; c < 4; ++c) {
    seats_[c].ready = false;
    rules_->SetChairFlags(c, rules_->GetChairFlags(c) & ~kChairReady);
  }
  if (result != 1) {
    ServerLog("table %d: the game cannot start (code %d, chair %d)", number_, result, chair);
    // If the rules name no chair, `chair` is still -1 and the notice carries user id 0.
    if (const uint32_t notice = StartRefusalNotice(result))
      Broadcast(notice, proto::RecordBytes(proto::TableEndNotice{ValidChair(chair) ? seats_[chair].user_id : 0, 0, 0, 0, {}}));
    ready_armed_ = true;
    ready_due_ = Now() + settings_.robot_move_ms;
    return;
  }
  // A fixed leader, for tests that need to know who leads.
  if (ValidChair(settings_.first_chair) && rules_->GetCurrentChair() != settings_.first_chair) {
    // Has to come before FillStartInfo, so that the start records are filled with this leader
    // already in place.
    rules_->SetStartChair(settings_.first_chair);
    rules_->StartChairTurn(settings_.first_chair, rules_->GetFirstTurnSeconds() + 3);
  }
  ServerDetail("table %d: game %d starts at chair %d", number_, rules_->GetGameNumber(), rules_->GetCurrentChair());
  // The start record depends on the chair it is filled for, so each receiver gets its own instead
  // of a broadcast.
  for (int c = 0; c < 4; ++c) {
    if (seats_[c].kind != TableSeat::Kind::kClient) continue;
    CardStartInfo info{};
    rules_->FillStartInfo(&info, sizeof info, c, 0);
    send_(seats_[c].session, NOTIFY_GAME_START, Bytes(info));
  }
  for (const TableLooker& l : lookers_) {
    CardStartInfo info{};
    rules_->FillStartInfo(&info, sizeof info, l.chair, 1);
    send_(l.session, NOTIFY_GAME_START, Bytes(info));
  }
  // The first automatic move waits for the deal as well as the usual pause: 3000 + 800 ms with the
  // default settings.
  move_due_ = Now() + settings_.deal_ms + settings_.robot_move_ms;
}

// Changes the record as well as testing it: the chair comes from the caller's seat rather than
// from the message, and id slots beyond the count become -1. For a play of two cards, that is
// ids[2] onward.
bool ServerTable::CheckThrow(int chair, ThrowRecord* record) {
  record->chair = chair;
  const int n = std::clamp(record->play.count, 0, kPlayUnitIds);
  for (int i = n; i < kPlayUnitIds; ++i) record->play.ids[i] = -1;
  return Playing() && rules_->OnThrow(record) == 1;
}

void ServerTable::ApplyThrow(ThrowRecord* record) {
  const int chair = record->chair;
  // Written from the seat, so the notice names the player who really sits there, whatever the
  // record said before.
  record->userId = seats_[chair].user_id;
  record->roomId = settings_.room_id;
  record->tableNumber = number_;
  rules_->ApplyPlay(record);
  if (seats_[chair].kind != TableSeat::Kind::kRobot)
    ServerDetail("table %d: user %d plays %d cards", number_, record->userId, record->play.count);
  const bool over = rules_->AfterPlay(record) == 1;
  if (over) {
    record->nextChair = -1;
    record->nextSeconds = 0;
  }
  // Only the ids in use are sent, behind a head of 64 bytes: five cards make 64 + 4 * 5 = 84
  // bytes.
  const int n = std::clamp(record->play.count, 0, kPlayUnitIds);
  Broadcast(NOTIFY_PLAY, std::string(reinterpret_cast<const char*>(record), 64 + 4 * static_cast<size_t>(n)));
  // Comes after the broadcast, so that clients get the last card play before the results.
  if (over) {
    EndGame();
  } else {
    move_due_ = Now() + settings_.robot_move_ms;
    NoteUserTurn();
  }
}

void ServerTable::NoteUserTurn() {
  const int chair = rules_->GetCurrentChair();
  if (ValidChair(chair) && seats_[chair].kind == TableSeat::Kind::kClient)
    ServerDetail("table %d: the turn goes to user %d", number_, seats_[chair].user_id);
}

// ApplyPass reads the state record without testing it, so it may be called only after this has
// returned true.
bool ServerTable::CheckPass(int chair) {
  const CardTableState* state = rules_->GetStateRecord();
  PassRecord p{};
  p.chair = chair;
  // Passing on a lead would leave the trick without a play.
  return Playing() && state && state->lastPlayChair != -1 && rules_->IsThrowAllowed(&p) == 1;
}

void ServerTable::ApplyPass(int chair) {
  PassRecord p{};
  p.userId = seats_[chair].user_id;
  p.roomId = settings_.room_id;
  p.chair = chair;
  p.tableNumber = number_;
  p.nextChair = rules_->GetStateRecord()->lastPlayChair;
  rules_->OnPass(&p);
  if (seats_[chair].kind != TableSeat::Kind::kRobot) ServerDetail("table %d: user %d passes", number_, p.userId);
  // Sent after OnPass has had the record by pointer, so anything the rules write into it reaches
  // the clients.
  Broadcast(NOTIFY_PASS, Bytes(p));
  move_due_ = Now() + settings_.robot_move_ms;
  NoteUserTurn();
}

void ServerTable::EndGame() {
  CardPlayInfo info{};
  rules_->FinishGame(&info, sizeof info, 0, 0, nullptr, 0);
  rules_->EndPlay();
  ServerLog("table %d: game %d ends, scores %d %d %d %d", number_, rules_->GetGameNumber(), info.scoreChange[0],
            info.scoreChange[1], info.scoreChange[2], info.scoreChange[3]);
  int32_t purses[4] = {};
  for (int c = 0; c < 4; ++c)
    if (const CTableUser* p = rules_->GetChairPlayer(c)) purses[c] = p->silver;
  ServerLog("table %d: game %d settles silver %d %d %d %d, purses %d %d %d %d", number_, rules_->GetGameNumber(),
            info.silverChange[0], info.silverChange[1], info.silverChange[2], info.silverChange[3], purses[0], purses[1],
            purses[2], purses[3]);
  Broadcast(NOTIFY_GAME_OVER, Bytes(info));
  // Has to run before StopGame, which makes dropped players leave; afterwards the rules would no
  // longer hold their score and silver to store. With min_silver at 0, a robot left with 99 silver
  // is raised to 1000, and one with 100 keeps it.
  for (int c = 0; c < 4; ++c) {
    CTableUser* p = rules_->GetChairPlayer(c);
    if (!p) continue;
    // Robots never run dry; what they have after it is stored like anyone's.
    if (seats_[c].kind == TableSeat::Kind::kRobot && p->silver < settings_.min_silver + 100)
      p->silver = settings_.min_silver + 1000;
    results_(p->userId, p->score, p->silver);
  }
  StopGame();
  // Called last, when the table is already reset, and only if a handler was set.
  if (game_end_) game_end_(*this, info);
}

void ServerTable::StopGame() {
  // The last game's trick, turn and chair flags must not reach the next one.
  rules_->EndPlay();
  rules_->PrepareNextGame(nullptr, 0);
  for (int c = 0; c < 4; ++c) {
    seats_[c].ready = false;
    seats_[c].consents.clear();
  }
  // These seats were held only for the game that has ended. If no client remains, the first Leave
  // empties the whole table and the rest of the loop finds nothing to do.
  for (int c = 0; c < 4; ++c)
    if (seats_[c].kind == TableSeat::Kind::kDropped) Leave(c);
  ready_armed_ = true;
  ready_due_ = Now() + settings_.robot_move_ms;
}

// A play is tried first and a pass only when none is chosen. If neither works, the next try for a
// robot or a dropped player waits a second instead of coming with every Tick.
void ServerTable::AutoMove(int chair) {
  ThrowRecord r{};
  if (ChooseRobotMove(*rules_, chair, &r)) {
    ApplyThrow(&r);
  } else if (CheckPass(chair)) {
    ApplyPass(chair);
  } else {
    ServerLog("table %d: no move found for chair %d", number_, chair);
    move_due_ = Now() + 1000;
  }
}

void ServerTable::FillRobots() {
  for (int c = 0; c < 4; ++c) {
    if (seats_[c].kind != TableSeat::Kind::kEmpty) continue;
    const int32_t id = RobotId(c);
    std::string wire = MakeRobotWireRecord(*rules_, c, id);
    WirePlayerRecord record;
    proto::ReadRecord(wire, &record);
    // A robot sits down again with the purse it left with.
    int32_t stored_score = 0, stored_silver = 0;
    if (robot_purses_ && robot_purses_(id, &stored_score, &stored_silver)) {
      record.score = stored_score;
      // The same lower limit as in EndGame: with min_silver at 500, a stored 599 becomes 1500 and
      // 600 is kept.
      record.silver = stored_silver < settings_.min_silver + 100 ? settings_.min_silver + 1000 : stored_silver;
      // Only the fixed head of the wire record is replaced. The others are thus shown the same
      // purse that Sit gives to the rules.
      wire.replace(0, sizeof record, proto::RecordBytes(record));
    }
    const int32_t silver = record.silver;
    const int32_t score = record.score;
    if (!Sit(0, id, c, wire, score, silver)) continue;
    if (CTableUser* p = rules_->GetChairPlayer(c)) p->flags |= kUserRobot;
    ServerDetail("table %d: a robot takes chair %d", number_, c);
    // For the last robot this may start the game inside the loop, which does no harm to the loop,
    // as a start needs all four chairs taken and none is left to fill.
    SetReady(c);
  }
}

void ServerTable::Tick() {
  if (!Playing()) {
    if (join_armed_ && Due(join_due_)) {
      join_armed_ = false;
      if (HasClients()) FillRobots();
    }
    if (ready_armed_ && Due(ready_due_)) {
      // Cleared before the robots get ready, because SetReady can reach TryStart, which arms the
      // timer again on a refusal; clearing it afterwards would lose that.
      ready_armed_ = false;
      for (int c = 0; c < 4; ++c)
        if (seats_[c].kind == TableSeat::Kind::kRobot) SetReady(c);
    }
    return;
  }
  const int chair = rules_->GetCurrentChair();
  if (!ValidChair(chair)) return;
  const TableSeat& s = seats_[chair];
  // A client has the whole turn time of the rules, while robots and dropped players follow
  // move_due_.
  if (s.kind == TableSeat::Kind::kClient) {
    if (!rules_->IsTurnTimeUp()) return;
    ServerDetail("table %d: user %d let the turn time run out; the server plays for chair %d", number_, s.user_id,
              chair);
    AutoMove(chair);
  } else if (Due(move_due_)) {
    AutoMove(chair);
  }
}

// Earlier consents are void, so each request is decided afresh. Clients are asked first, then
// everyone absent or automatic agrees at once: with a client on chair 1 and robots on 2 and 3,
// only chair 1's answer is still awaited. With robots alone, the game ends within this call.
void ServerTable::AskForcedExit(int chair, const std::string& record) {
  TableSeat& asker = seats_[chair];
  asker.consents.clear();
  for (int c = 0; c < 4; ++c) {
    if (c == chair) continue;
    if (seats_[c].kind == TableSeat::Kind::kClient) send_(seats_[c].session, NOTIFY_FORCED_EXIT_REQUEST, record);
  }
  // Robots and absent players do not hold anybody back.
  for (int c = 0; c < 4; ++c) {
    if (c == chair || seats_[c].kind == TableSeat::Kind::kClient || seats_[c].kind == TableSeat::Kind::kEmpty)
      continue;
    const proto::SeatArgsRequest answer{Seat(c), asker.user_id, 1, {}};
    AnswerForcedExit(c, asker.user_id, answer.b, proto::RecordBytes(answer));
  }
}

// One refusal discards the consents gathered so far. Otherwise the game ends as soon as every
// occupied chair but the asker's has agreed; answers to a user no longer seated, or from the asker
// itself, are ignored.
void ServerTable::AnswerForcedExit(int chair, int32_t asker_id, int32_t answer, const std::string& record) {
  const int asker = FindUserChair(asker_id);
  if (asker < 0 || asker == chair) return;
  Broadcast(NOTIFY_EXIT_REQUEST_ANSWERED, record);
  TableSeat& a = seats_[asker];
  if (!answer) {
    a.consents.clear();
    return;
  }
  // Kept by user id and not by chair, so a newcomer does not inherit the consent of whoever sat
  // there before.
  a.consents.insert(seats_[chair].user_id);
  for (int c = 0; c < 4; ++c)
    if (c != asker && seats_[c].kind != TableSeat::Kind::kEmpty && !a.consents.count(seats_[c].user_id)) return;
  ServerLog("table %d: the others let user %d leave; the game ends", number_, a.user_id);
  // Has to be noted before StopGame, after which Playing() is no longer true.
  a.released = Playing();
  proto::GameEndedNotice ended{};
  ended.user_id = a.user_id;
  ended.chair = asker;
  Broadcast(NOTIFY_GAME_ABORTED, proto::RecordBytes(ended), a.session);
  StopGame();
  // The asker hears of the agreement on its own chair; its close then finds
  // no game and leaves.
  if (a.kind == TableSeat::Kind::kClient)
    send_(a.session, NOTIFY_PLAYER_LEFT, proto::RecordBytes(proto::PlayerLeftNotice{a.user_id, asker, {}, number_, 1}));
}

// Only a client can be asked. A dropped player's hand is shown at once, just like a robot's.
void ServerTable::AskToSeeCards(const TableLooker& looker) {
  const TableSeat& s = seats_[looker.chair];
  if (s.kind == TableSeat::Kind::kClient)
    send_(s.session, NOTIFY_SEE_CARDS_REQUEST, proto::RecordBytes(proto::SeeCardsAskNotice{looker.user_id, {}}));
  else if (s.kind != TableSeat::Kind::kEmpty)
    ShowHandTo(looker.session, looker.chair);  // robots let anybody look
}

void ServerTable::AnswerSeeCards(int chair, int32_t asker, int32_t answer, const std::string& record) {
  Broadcast(NOTIFY_SEE_CARDS_ANSWER, record, seats_[chair].session);
  if (!answer) return;
  // The chair must match as well as the user, so a yes does not open the hand to somebody who has
  // since moved to look on at another chair.
  for (const TableLooker& l : lookers_)
    if (l.user_id == asker && l.chair == chair) ShowHandTo(l.session, chair);
}

void ServerTable::ShowHandTo(uint32_t session, int chair) {
  if (!Playing()) return;
  int32_t ids[kHandMax];
  const int n = rules_->GetChairHand(chair, ids);
  ServerLog("table %d: the hand of chair %d shown to a looker-on: %d cards", number_, chair, n);
  plat::WireWriter w;
  // The head carries the card count, which tells the receiver how many 32-bit ids follow.
  w.Record(proto::HandShownHead{0, chair, n});
  for (int i = 0; i < n; ++i) w.I32(ids[i]);
  send_(session, NOTIFY_HAND_SHOWN, w.Take());
}
