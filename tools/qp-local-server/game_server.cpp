/*
 * Answers the requests of the game clients and applies them to tables, the match and the safe box.
 * HandleRequest wraps a request in an Exchange and picks a handler by id; the handler checks the
 * record, the user and usually the seat before it changes anything. Connection state lives in
 * clients_ by session, while profiles_, match_scores_ and match_figures_ go by user id and so
 * outlast a connection. Tables report back through the callbacks set in the constructor, and
 * notices reach a client through Send once Bind has supplied the server. Tick starts due matches,
 * runs the tables and then publishes the roster.
 */
#include "tools/qp-local-server/game_server.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>

#include "platform/files/files.h"
#include "platform/messages/clock.h"
#include "platform/text/wire_reader.h"
#include "rules/game_table.h"
#include "net/protocol/message_ids.h"
#include "net/protocol/protocol_records.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/server_log.h"
#include "tools/qp-local-server/server_session.h"
#include "tools/qp-local-server/server_table.h"

namespace {

// The limit for one table, not for the room: Enter counts the lookers-on of the table asked for.
constexpr int kMaxLookers = 64;
// The part of the own result record that the sign-up answer carries.
constexpr size_t kMatchReplyResultBytes = 260;
// OnMatchGameEnd pads or cuts the serialized match result to exactly this length.
constexpr size_t kMatchResultNoticeBytes = 224;
// Rank points of the stand-in's one level step, and what a place earns.
constexpr int32_t kLevelPoints = 100;
// Multiplied by 5 minus the rank: rank 1 earns 40 points, rank 2 earns 30, rank 3 earns 20 and
// rank 4 earns 10.
constexpr int32_t kPointsPerPlace = 10;

// The match's silver prizes by final rank.
int32_t MatchPrize(int rank) {
  // Ranks count from 1, so rank 1 reads index 0. The range check in the return keeps rank 4, and
  // anything else outside 1 to 3, from reading past the array; those win 0.
  static constexpr int32_t kPrizes[] = {1000, 500, 200};
  return rank >= 1 && rank <= 3 ? kPrizes[rank - 1] : 0;
}

// The colour of a chat line the notice carries to a bubble.
constexpr int kChatNoticeColour = 4210752;  // the table's chat text colour
// Wrong check values in a row before taking out is locked; a right one sets the count back to 0.
constexpr int kLockAfterBadChecks = 3;
// How long the lock holds, in milliseconds: one minute from the last wrong check.
constexpr uint32_t kLockMs = 60000;

// The check value a keypad makes of the protection password and the number N.
int32_t ProtectionCheck(const std::string& digits, int32_t n) {
  // Adds the password in groups of four digits, then the two halves of n. With "123456" and n =
  // 12345678 that is 1234 + 56 + 1234 + 5678 = 8202. A short last group counts as its own number
  // without padding, and digits after the sixteenth are ignored. The client must do the same sum,
  // or SafeBoxMove refuses it.
  uint32_t sum = 0;
  for (size_t at = 0, g = 0; at < digits.size() && g < 4; at += 4, ++g) {
    uint32_t v = 0;
    for (size_t i = at; i < at + 4 && i < digits.size(); ++i) v = v * 10 + static_cast<uint32_t>(digits[i] - '0');
    sum += v;
  }
  sum += static_cast<uint32_t>(n / 10000) + static_cast<uint32_t>(n % 10000);
  return static_cast<int32_t>(sum);
}

// Used for the log line of a refusal only. Some ids share a name, and ids without one fall to
// "request"; Refuse prints the number beside it, so the log still tells them apart.
const char* RequestName(uint32_t id) {
  switch (id) {
    case kRequestCheckVersion: return "version check";
    case kRequestEnterGame: return "enter";
    case kRequestStart: return "start";
    case kRequestStartChecked: return "start";
    case kRequestStartCheck: return "start check";
    case kRequestThrow: return "throw";
    case kRequestPass: return "pass";
    case kRequestRoomOptions: return "game-state query";
    case kRequestLeaveChecked: return "leave";
    case kRequestLeave: return "leave";
    case kRequestChat: return "chat";
    case kRequestGameMessage: return "game message";
    default: return "request";
  }
}

// The name in a player record (31 bytes at 36), empty for a short record.
std::string PlayerName(const std::string& wire) {
  // The result is always 31 bytes for a long enough record, zero padding included, so its size()
  // is not the length of the name. Use TrimmedName, or cut at the first zero, where the text
  // itself matters.
  return wire.size() >= 68 ? std::string(wire.data() + 36, 31) : std::string();
}

// A match notice's head and its text.
std::string MatchFailedText(const std::string& text) {
  // The head is sent as zeros, the text starts at kMatchFailedTextAt, and one zero byte ends it.
  return std::string(proto::kMatchFailedTextAt, '\0') + text + std::string(1, '\0');
}

// Cuts the padding that PlayerName keeps. The store needs this form, since a std::string holding
// zero bytes would compare unequal to the same plain name.
std::string TrimmedName(const std::string& wire) {
  const std::string name = PlayerName(wire);
  return name.substr(0, strnlen(name.data(), name.size()));
}

}  // namespace

// One request being handled: its bounded reader, and its one reply.
class GameServer::Exchange {
 public:
  // Keeps references to the request and the reply function, so an Exchange must not outlive the
  // HandleRequest call that made it.
  Exchange(GameServer& server, uint32_t session, const ServerRequest& request, const ReplyFn& reply)
      : server_(server), session_(session), request_(request), reply_(reply) {}

  uint32_t session() const { return session_; }
  const ServerRequest& request() const { return request_; }
  const std::string& body() const { return request_.body; }
  uint32_t id() const { return request_.id; }
  bool answered() const { return answered_; }

  // The record from the front of the body; false (and zeros) for a shorter body.
  template <class T>
  bool Read(T* record) {
    // Reads from the front on every call and consumes nothing, so a handler may pick one of
    // several record types for the same body.
    return proto::ReadRecord(request_.body, record);
  }

  // The reply, when the client waits for one.
  void Answer(uint32_t reply_id, const std::string& body = std::string()) {
    // The first answer wins and later ones are dropped. That lets HandleRequest add a plain
    // kReplyDone at the end without knowing what the handler did.
    if (answered_) return;
    answered_ = true;
    // The request counts as answered even when the client waits for nothing, so handlers need not
    // ask whether a reply is wanted.
    if (!request_.reply_wanted) return;
    // The armed fault is used up only here, by a reply that would really have gone out; requests
    // that want no reply leave it armed for the next one.
    if (server_.skip_next_reply_) {
      server_.skip_next_reply_ = false;
      ServerLog("session %u: reply %u to request %u left out on purpose", session_, reply_id, request_.id);
      return;
    }
    reply_(reply_id, body);
  }

  // A refused request: logged, and answered with `code` when the client waits.
  void Refuse(uint32_t code, const char* why) {
    ServerDetail("session %u: %s %u refused (%s)%s", session_, RequestName(request_.id), request_.id, why,
              request_.reply_wanted ? "" : ", not answered");
    // Only kReplyFailed carries the reason as its body. With other codes the reason stays in the
    // log and the body is empty.
    Answer(code, code == kReplyFailed ? std::string(why) : std::string());
  }

 private:
  GameServer& server_;
  uint32_t session_;
  const ServerRequest& request_;
  const ReplyFn& reply_;
  // Set by the first Answer, also when no reply was wanted or the reply was left out.
  bool answered_ = false;
};

namespace {

// Opening the system's random source costs more than the rest of a server
// with its tables; one source seeds every server of the process.
uint32_t FreshSeed() {
  // The standard gives no promise for concurrent calls on one random_device, so the lock covers
  // servers being constructed on several threads.
  static std::mutex lock;
  static std::random_device source;
  std::lock_guard<std::mutex> hold(lock);
  return source();
}

}  // namespace

// The table callbacks capture this, so the server must stay at one address for as long as its
// tables live. Store and roster share one folder.
GameServer::GameServer(const ServerSettings& settings)
    : settings_(settings),
      store_(settings.store_folder),
      roster_(settings.store_folder),
      safe_box_(&store_, settings.start_balance),
      random_(FreshSeed()) {
  // A table's number is its index in tables_. TableOf and Enter index with that number, so tables
  // must not be reordered or removed.
  for (int t = 0; t < settings_.tables; ++t)
    tables_.push_back(std::make_unique<ServerTable>(
        t, settings_, [this](uint32_t session, uint32_t id, const std::string& body) { Send(session, id, body); },
        [this](int32_t user, int32_t score, int32_t silver) { StoreResult(user, score, silver); }));
  for (auto& t : tables_)
    t->SetRobotPurses([this](int32_t user, int32_t* score, int32_t* silver) {
      // A user the store does not know gives false and leaves both outputs untouched.
      const std::optional<StoredUser> u = store_.Find(user);
      if (!u) return false;
      *score = u->score;
      *silver = u->silver;
      return true;
    });
}

GameServer::~GameServer() = default;

// Until a server is bound, Send drops every notice and Control arms no fault, while requests can
// still be handled.
void GameServer::Bind(LocalServer* server) { server_ = server; }

// The order matters for the roster: it is published last, so a seat that changes while the tables
// tick is written in the same tick.
void GameServer::Tick() {
  MatchTick();
  for (auto& t : tables_) t->Tick();
  PublishRoster();
}

// Visits table by table, chairs 0 to 3 first and then the lookers-on. PublishRoster compares
// entries by position, so this order has to stay the same from call to call.
template <typename Visit>
void GameServer::ForEachRosterEntry(Visit visit) const {
  for (const auto& t : tables_) {
    for (int chair = 0; chair < 4; ++chair) {
      const TableSeat& s = t->seat(chair);
      if (s.kind != TableSeat::Kind::kEmpty) visit(RosterEntry{t->number(), chair, s.user_id, false});
    }
    for (const TableLooker& l : t->lookers()) visit(RosterEntry{t->number(), l.chair, l.user_id, true});
  }
}

void GameServer::PublishRoster() {
  // Checked every tick against the last one written, where it stands, when
  // anybody sat, rose or looked on since: it rarely differs.
  uint64_t changes = 0;
  // The sum of the tables' counters is a cheap first test: when it equals the last one seen, no
  // seat is looked at.
  for (const auto& t : tables_) changes += t->seating_changes();
  if (changes == published_changes_) return;
  published_changes_ = changes;
  size_t at = 0;
  bool same = true;
  ForEachRosterEntry([&](const RosterEntry& e) {
    same = same && at < published_.size() && published_[at] == e;
    ++at;
  });
  // The size test is needed beside the comparison. If the last entry of three has gone, the two
  // left still match position by position, and only 2 against 3 shows the change. Somebody who sat
  // and rose again leaves the list as it was, and nothing is written.
  if (same && at == published_.size()) return;
  published_.clear();
  ForEachRosterEntry([&](const RosterEntry& e) { published_.push_back(e); });
  // The hall shows the robots too: their records go to the store as they sit.
  for (auto& t : tables_)
    for (int chair = 0; chair < 4; ++chair) {
      const TableSeat& s = t->seat(chair);
      if (s.kind == TableSeat::Kind::kRobot) StoreRobot(s, t->ChairScore(chair), t->ChairSilver(chair));
    }
  if (!roster_.Write(published_))
    ServerLog("cannot write the room's roster in %s", plat::ToNativePath(settings_.store_folder).c_str());
}

// Fills the in-memory profile from three sources, each overriding the one before: the room's start
// settings, the hall's record if there is one, and what FindOrAdd returns from the store.
// rank_points is not touched, so match points earned earlier survive a reload.
GameServer::Profile& GameServer::LoadProfile(int32_t user_id, const std::string& wire) {
  Profile& p = profiles_[user_id];
  // A shorter or empty record leaves the one from an earlier visit in place; EnterMatch counts on
  // this when it passes an empty string.
  if (wire.size() >= 136) p.wire = wire;  // looks may change between visits
  StoredUser fresh;
  fresh.user_id = user_id;
  fresh.silver = settings_.start_silver;
  fresh.score = settings_.start_score;
  fresh.safe_box = settings_.start_balance;
  if (p.wire.size() >= 136) {
    // A user new to the store starts with what the hall's record says.
    fresh.name = TrimmedName(p.wire);
    WirePlayerRecord wire;
    proto::ReadRecord(p.wire, &wire);
    // A negative amount in the hall's record becomes 0; the score may be negative and is taken as
    // it is.
    fresh.silver = std::max(0, wire.silver);
    fresh.score = wire.score;
    fresh.character = wire.character_id;
  }
  const StoredUser u = store_.FindOrAdd(fresh);
  p.silver = u.silver;
  p.score = u.score;
  p.name = u.name;
  p.character = u.character;
  return p;
}

// A notice to a session that has gone is dropped silently, so callers such as the table callbacks
// need not check first.
void GameServer::Send(uint32_t session, uint32_t id, const std::string& body) {
  if (!server_) return;
  if (ServerSession* s = server_->FindSession(session)) s->Notify(id, body);
}

// The pointer leads into clients_ and is dead once Disconnect has erased the entry. Anything that
// may close the session means looking it up again, as Leave does.
GameServer::Client* GameServer::FindClient(uint32_t session) {
  auto it = clients_.find(session);
  return it == clients_.end() ? nullptr : &it->second;
}

// Finds only clients that sit or watch at a table. One that has merely signed up for the match has
// a user_id but is passed over.
GameServer::Client* GameServer::FindUser(int32_t user_id) {
  for (auto& [id, c] : clients_)
    if (c.entered && c.user_id == user_id) return &c;
  return nullptr;
}

// Null for a client that has not entered or whose table number is out of range. Handlers use this
// as their test for being at a table; a looker-on passes it too, so those meant for players also
// check looker.
ServerTable* GameServer::TableOf(const Client& c) {
  return c.entered && c.table >= 0 && c.table < static_cast<int>(tables_.size()) ? tables_[c.table].get() : nullptr;
}

const TableSeat* GameServer::FindRobotSeat(int32_t user_id) const {
  for (const auto& t : tables_)
    for (int chair = 0; chair < 4; ++chair)
      if (const TableSeat& s = t->seat(chair); s.kind == TableSeat::Kind::kRobot && s.user_id == user_id) return &s;
  return nullptr;
}

// Writes a robot's seat to the store in the form of a user. A seat whose record is too short to
// hold a name and a character is skipped.
void GameServer::StoreRobot(const TableSeat& s, int32_t score, int32_t silver) {
  if (s.wire.size() < sizeof(WirePlayerRecord)) return;
  WirePlayerRecord wire;
  proto::ReadRecord(s.wire, &wire);
  StoredUser robot;
  robot.user_id = s.user_id;
  robot.name = TrimmedName(s.wire);
  robot.silver = std::max(0, silver);
  robot.score = score;
  robot.character = wire.character_id;
  robot.safe_box = 0;
  // The callback replaces the whole stored record, so name and character follow the robot now in
  // the seat, and its safe box is always 0.
  store_.Update(robot, [&](StoredUser& u) {
    u = robot;
    return true;
  });
}

void GameServer::StoreResult(int32_t user_id, int32_t score, int32_t silver) {
  // Robots are told apart by the seat they hold. They must not get as far as profiles_, which the
  // code below would fill with an entry for them.
  if (const TableSeat* robot = FindRobotSeat(user_id)) return StoreRobot(*robot, score, silver);
  Profile& p = profiles_[user_id];
  p.score = score;
  p.silver = silver;
  StoredUser fresh;
  fresh.user_id = user_id;
  fresh.name = p.name;
  fresh.character = p.character;
  fresh.safe_box = settings_.start_balance;
  // For a real user only score and silver are changed in the stored record; name, character and
  // safe box keep what the store holds. The profile was updated just before, so memory and store
  // carry the same figures.
  store_.Update(fresh, [&](StoredUser& u) {
    u.score = score;
    u.silver = silver;
    return true;
  });
}

void GameServer::OnConnected(ServerSession& session) { Connect(session.id()); }

void GameServer::OnDisconnected(ServerSession& session) { Disconnect(session.id()); }

bool GameServer::HoldsPlace(const ServerSession& session) {
  // At a table, watching one, or in the match room under a user.
  const Client* c = FindClient(session.id());
  return c && (c->entered || c->user_id != 0);
}

void GameServer::OnRequest(ServerSession& session, const ServerRequest& request) {
  // The lambda refers to this call's session and request, and is used only while HandleRequest
  // runs.
  HandleRequest(session.id(), request,
                [&](uint32_t reply_id, const std::string& body) { session.Reply(request, reply_id, body); });
}

void GameServer::Connect(uint32_t session) {
  clients_[session].session = session;
  ServerDetail("session %u: connected", session);
}

// Harmless for a session that is already gone: the lookup fails and nothing happens.
void GameServer::Disconnect(uint32_t session) {
  Client* c = FindClient(session);
  if (!c) return;
  ServerDetail("session %u: closed (user %d)", session, c->user_id);
  if (ServerTable* t = TableOf(*c)) {
    if (c->looker) {
      t->RemoveLooker(c->session);
    } else if (t->seat(c->chair).session == c->session) {
      // The outer test compares the seat's session with this one, so a connection that closes late
      // cannot drop a player whose chair already belongs to another session.
      if (t->Playing()) ServerLog("table %d: user %d dropped out of the game; the server plays chair %d", c->table,
                                  c->user_id, c->chair);
      t->Dropped(c->chair);
    }
  }
  // c points into clients_, so the entry is erased only after its last use. The user's profile and
  // match figures stay.
  clients_.erase(session);
  PublishRoster();
}

void GameServer::HandleRequest(uint32_t session, const ServerRequest& request, const ReplyFn& reply) {
  Exchange x(*this, session, request, reply);
  // Makes sure the session has a record, even if Connect never ran for it. Handlers rely on this
  // when they use the result of FindClient without a null test.
  if (!FindClient(session)) clients_[session].session = session;
  switch (request.id) {
    case kRequestCheckVersion: x.Answer(kReplyDone, proto::RecordBytes(proto::VersionReply{4, 0})); break;
    case kRequestEnterGame: Enter(x); break;
    case kRequestEnterMatch:
    case kRequestMatchSignUp:
    case kRequestMatchGiveUp: EnterMatch(x); break;
    case kRequestStart: Ready(x, false); break;
    case kRequestStartChecked: Ready(x, true); break;
    case kRequestThrow: Throw(x); break;
    case kRequestPass: Pass(x); break;
    case kRequestTableState: GameState(x); break;
    case kRequestRoomOptions: LeaveQuery(x); break;
    case kRequestLeaveChecked: Leave(x, true); break;
    case kRequestLeave: Leave(x, false); break;
    case kRequestChat: Chat(x); break;
    case kRequestCallPlayer: Call(x); break;
    case kRequestForcedExit: ForcedExit(x, false); break;
    case kRequestAnswerExit: ForcedExit(x, true); break;
    case kRequestGameMessage: GameMessage(x); break;
    case kRequestAskToSeeCards: SeeCards(x, false); break;
    case kRequestWatchCards: SeeCards(x, true); break;
    case kRequestSafeBoxOpen: SafeBoxOpen(x); break;
    case kRequestSafeBoxPassword: SafeBoxQuestion(x); break;
    case kRequestSafeBoxTakeOut: SafeBoxMove(x, true); break;
    case kRequestSafeBoxDeposit: SafeBoxMove(x, false); break;
    case kRequestChoice: x.Answer(kReplyDone); break;
    case kRequestReportNotifyError: {
      proto::NotifyErrorRequest r{};
      // A short body is not refused: the fields stay zero and the line is logged all the same.
      x.Read(&r);
      ServerLog("session %u: the client failed to handle notification %d (game message %d, %d bytes)", session,
                r.notification_id, r.game_message_id, r.length);
      break;
    }
    case kRequestStartCheck: StartCheck(x); break;
    // These three ids share one handler, which refuses them unless a match is running for the
    // client.
    case kRequestSeatValue:
    case kRequestChatLike:
    case kRequestMatchTable: MatchTable(x); break;
    case kRequestPlayerDetail: PlayerDetail(x); break;
    case kRequestNetworkStats:  // network statistics
    case kRequestLottery:
    case kRequestLotteryDraw:
    case kRequestTaskAward:
    case kRequestUserInfo: break;  // reports: nothing to do
    // Without test_control this id is answered exactly like an unknown one.
    case kControlRequest:
      if (settings_.test_control) {
        Control(x);
        return;  // the connection may be gone
      }
      x.Refuse(kReplyUnsupported, "unknown request");
      break;
    default: x.Refuse(kReplyUnsupported, "unknown request"); break;
  }
  // Requests that never wait by design are still answered when a client waits.
  if (!x.answered() && request.reply_wanted) x.Answer(kReplyDone);
  // A seat taken or left by this request reaches the roster at once instead of at the next tick.
  PublishRoster();
}

// Builds the record a table shows for a player. The caller must have set user_id, table and chair
// in the client first, because they are copied from there over whatever the hall's record said.
std::string GameServer::PlayerWire(const Client& c) {
  Profile& p = profiles_[c.user_id];
  WirePlayerRecord wire{};
  // Copies no more than either side holds; what a short or missing record lacks stays zero.
  std::memcpy(&wire, p.wire.data(), std::min(p.wire.size(), sizeof wire));
  wire.user_id = c.user_id;
  wire.table_no = c.table;
  wire.chair = c.chair;
  wire.character_id = p.character;
  wire.silver = p.silver;
  wire.score = p.score;
  // The store's name, as the hall shows it.
  std::memset(wire.name, 0, sizeof wire.name);
  // A profile without a name shows the store's default name for the user id.
  proto::PutText(wire.name, p.name.empty() ? UserStore::DefaultName(c.user_id) : p.name);
  return proto::RecordBytes(wire);
}

bool GameServer::FromUsersMachine(int32_t user_id, const char (&machine_id)[proto::kMachineIdSize]) {
  const auto stored = store_.Find(user_id);
  // A user no local hall started: nothing to check it against.
  if (!stored || stored->machine_id.empty()) return true;
  // The id may fill its array without a closing zero, so the length is bounded by the array's
  // size.
  const std::string sent(machine_id, strnlen(machine_id, sizeof machine_id));
  if (sent == stored->machine_id) return true;
  ServerLog("user %d: an entry from another machine than its hall's was refused", user_id);
  return false;
}

// Goes through its cases in a fixed order: refuse bad identities, close an older connection of the
// same user, give back a dropped chair, then admit a looker-on, then seat a player. The dropped
// chair comes before the other two, so the table, chair and looker flag of the request do not
// count for a returning player.
void GameServer::Enter(Exchange& x) {
  proto::IdentityRecord who{};
  if (!x.Read(&who)) return x.Refuse(kReplyBadArgument, "short identity record");
  Client& c = *FindClient(x.session());
  const int32_t user = who.user_id, room = who.room_id, looker = who.look_on;
  int table = who.table_number, chair = who.chair;
  if (c.entered) return x.Refuse(kReplyObjectExists, "already at a table");
  if (user <= 0) return x.Refuse(kReplyAuthFailed, "no user id");
  if (room != settings_.room_id) return x.Refuse(kReplyNoObject, "another room");
  if (!FromUsersMachine(user, who.machine_id)) return x.Refuse(kReplyAuthFailed, "not the machine of the user's hall");
  if (Client* other = FindUser(user)) {
    // The same user from a new connection: the old one is gone for good.
    ServerLog("user %d enters again from session %u; session %u is closed", user, x.session(), other->session);
    if (ServerSession* old = server_ ? server_->FindSession(other->session) : nullptr)
      old->Close();
    else
      Disconnect(other->session);
    // Closing may or may not have removed the old client by now. If the user is still found, the
    // entry is refused, so that one user never holds two places.
    if (FindUser(user)) return x.Refuse(kReplyObjectExists, "the user is at a table");
  }
  // A player who dropped out of a running game takes its chair back.
  for (auto& t : tables_) {
    const int at = t->FindUserChair(user);
    if (at < 0 || t->seat(at).kind != TableSeat::Kind::kDropped) continue;
    c.entered = true;
    c.user_id = user;
    c.table = t->number();
    c.chair = at;
    c.looker = false;
    // The chair goes to the new session before State is asked for, and the reply code tells the
    // client that it comes into a running game.
    t->Rejoin(c.session, at);
    ServerDetail("session %u: user %d returns to table %d chair %d", c.session, user, c.table, at);
    return x.Answer(kReplyEnterRunning, t->State(at, false));
  }
  if (looker) {
    // A looker-on must name an existing table and chair; negative numbers are not resolved to a
    // free one as they are for players.
    if (table < 0 || table >= static_cast<int>(tables_.size()) || !ServerTable::ValidChair(chair))
      return x.Refuse(kReplyNoObject, "no such table or chair to watch");
    ServerTable& t = *tables_[table];
    if (t.seat(chair).kind == TableSeat::Kind::kEmpty) return x.Refuse(kReplyTooEarlyToWatch, "nobody to watch");
    int lookers = 0;
    // The product of the three tests is a bool, so each matching client adds 1.
    for (auto& [id, other] : clients_) lookers += other.entered && other.looker && other.table == table;
    if (lookers >= kMaxLookers) return x.Refuse(kReplyNoLookerPlace, "no looker-on place");
    // Replaces the whole client record, so the fields not named here, such as the sign-up and safe
    // box state, return to their defaults.
    c = Client{c.session, true, user, table, chair, true};
    t.AddLooker(c.session, user, chair);
    ServerDetail("session %u: user %d watches table %d chair %d", c.session, user, table, chair);
    if (t.Playing()) return x.Answer(kReplyEnterRunning, t.State(chair, true));
    return x.Answer(kReplyEnterWaiting, t.TableInfo());
  }

  // A negative table number asks for any table: the first with a free chair and no running game is
  // taken. If there is none, the number stays negative and the next check refuses the request.
  if (table < 0) {
    for (auto& t : tables_)
      if (t->FreeChair() >= 0 && !t->Playing()) {
        table = t->number();
        break;
      }
  }
  if (table < 0 || table >= static_cast<int>(tables_.size())) return x.Refuse(kReplyNoObject, "no such table");
  ServerTable& t = *tables_[table];
  if (chair < 0) chair = t.FreeChair();
  if (!t.TakesPlayer(chair)) return x.Refuse(kReplyObjectExists, "the chair is taken");

  // The hall's record of the player, when the request carries it: its looks.
  constexpr size_t entered_wire_end = proto::kEnterGameWireAt + sizeof(WirePlayerRecord);
  // The hall's record is passed on only when the body holds all of it. Otherwise the string is
  // empty and LoadProfile keeps the record it had.
  const Profile& profile =
      LoadProfile(user, x.body().size() >= entered_wire_end
                            ? x.body().substr(proto::kEnterGameWireAt, sizeof(WirePlayerRecord))
                            : std::string());
  // Table and chair are set before Sit because PlayerWire reads them. entered follows only once
  // the table has accepted, so FindUser and TableOf never see a refused player as seated.
  c.user_id = user;
  c.table = table;
  c.chair = chair;
  c.looker = false;
  if (!t.Sit(c.session, user, chair, PlayerWire(c), profile.score, profile.silver))
    return x.Refuse(kReplyObjectExists, "the table refused the player");
  c.entered = true;
  ServerDetail("session %u: user %d sits at table %d chair %d", c.session, user, table, chair);
  // The reply goes out before the page notices.
  x.Answer(kReplyEnterWaiting, t.TableInfo());
  AnnouncePages(c.session);
}

void GameServer::AnnouncePages(uint32_t session) {
  if (settings_.page_host.empty()) return;
  // The ranking page's address after 32 bytes, and exchange activity 1 in word 4.
  std::string rank(32, '\0');
  rank += "http://" + settings_.page_host + "/rank/" + std::to_string(settings_.room_id) + ".htm";
  rank += '\0';
  Send(session, NOTIFY_ADVERT_TEXT, rank);
  // Words are four bytes and count from 0, so word 4 starts at byte 16. With the low byte first, a
  // 1 there makes the whole word 1.
  std::string activity(20, '\0');
  activity[16] = 1;
  Send(session, NOTIFY_EXCHANGE_ACTIVITY, activity);
}

// Serves entering, signing up and giving up. The results of the last two travel as notices, not as
// reply codes; HandleRequest then adds a plain kReplyDone if the client waits.
void GameServer::EnterMatch(Exchange& x) {
  Client& c = *FindClient(x.session());
  if (!settings_.match) return x.Refuse(kReplyUnsupported, "not a match room");
  proto::EnterMatchRequest entry{};
  proto::MatchSignRequest sign{};
  // Entering has a record of its own, while signing up and giving up share the other one.
  const bool whole = x.id() == kRequestEnterMatch ? x.Read(&entry) : x.Read(&sign);
  if (!whole) return x.Refuse(kReplyBadArgument, "short record");
  const int32_t user = x.id() == kRequestEnterMatch ? entry.user.user_id : sign.user_id;
  if (user <= 0) return x.Refuse(kReplyAuthFailed, "no user id");
  // A session stays with the first user it named; it cannot act for a second one.
  if (c.user_id != 0 && c.user_id != user) return x.Refuse(kReplyBadArgument, "another user");
  if (c.user_id == 0 && FindUser(user)) return x.Refuse(kReplyObjectExists, "the user is in the match");
  c.user_id = user;
  Profile& p = LoadProfile(c.user_id, std::string());
  if (x.id() == kRequestMatchSignUp) {
    if (c.match_started) return Send(c.session, NOTIFY_MATCH_SIGN_UP_FAILED, MatchFailedText("比赛已经开始"));
    c.signed_up = true;
    // Tick counts are 32 bits and wrap, so the due time may be a smaller number than now. Compare
    // it only through a signed difference, as MatchTick does.
    c.match_due = plat::GetTickCount() + static_cast<uint32_t>(settings_.match_start_seconds) * 1000u;
    ServerDetail("session %u: user %d signs up for the match", c.session, c.user_id);
    Send(c.session, NOTIFY_MATCH_SIGN_UP_OK, std::string());
    return SendSignUpCounts();
  }
  if (x.id() == kRequestMatchGiveUp) {
    if (c.match_started) return Send(c.session, NOTIFY_MATCH_QUIT_FAILED, MatchFailedText("比赛已经开始"));
    c.signed_up = false;
    Send(c.session, NOTIFY_MATCH_QUIT_OK, std::string());
    return SendSignUpCounts();
  }
  // From here on the request is an entry: it needs an earlier sign-up and a match that is not
  // over.
  if (!c.signed_up) return x.Answer(kReplyMatchNotSignedUp);
  if (c.match_over) return x.Answer(kReplyMatchEnded);
  // The player's own result record (its first 260 bytes), then the match state block.
  ResultRecord result{};
  result.user_id = c.user_id;
  std::memcpy(result.name, p.name.data(), std::min<size_t>(p.name.size(), 31));
  result.rank_points = p.rank_points;
  result.match_score = match_scores_[c.user_id];
  result.match_silver = p.silver;
  const MatchFigures& f = match_figures_[c.user_id];
  result.games_won = f.won;
  result.games_lost = f.lost;
  result.games_drawn = f.drawn;
  result.games_played = c.match_played;
  // The signed difference is negative once the start is overdue, and max turns that into 0.
  // Fractions are dropped: 2500 ms ahead shows as 2 seconds.
  const int32_t left = c.match_started ? 0
                                       : std::max<int32_t>(0, static_cast<int32_t>(c.match_due - plat::GetTickCount()) / 1000);
  MatchStateBlock block{};
  block.state = c.match_started ? 500 : 0;
  block.seconds_left = left;
  // Also the word the client keeps beside its result.
  block.next_level_points = (p.rank_points / kLevelPoints + 1) * kLevelPoints;
  // The elimination turn: each game of the match is one, counted from 1; before the
  // start it is the first, the one the player signs up for and is told of as it begins.
  block.turn_number = c.match_played + 1;
  block.sign_up_count = SignedUpCount();
  x.Answer(kReplyMatchSignedUp, proto::RecordBytes(result, kMatchReplyResultBytes) + proto::RecordBytes(block));
}

// Counts only those still waiting: a client leaves the count when its own match starts.
int32_t GameServer::SignedUpCount() const {
  int32_t count = 0;
  for (const auto& [id, c] : clients_) count += c.signed_up && !c.match_started;
  return count;
}

// Goes to all clients that have named a user and whose match has not started, signed up or not, so
// their counters agree after each sign-up or withdrawal.
void GameServer::SendSignUpCounts() {
  const int32_t count = SignedUpCount();
  for (const auto& [id, c] : clients_)
    if (c.user_id != 0 && !c.match_started) Send(c.session, NOTIFY_MATCH_CLOCK, proto::RecordBytes(proto::CountNotice{{}, count}));
}

bool GameServer::FindMatchPlayer(int32_t user_id, std::string* name, int32_t* character) {
  // Seats are searched before profiles, because a robot is known by its seat alone. The seat's
  // name comes with its zero padding and the profile's without, so the caller has to cut it at the
  // first zero.
  const std::string* wire = nullptr;
  for (auto& table : tables_)
    for (int chair = 0; chair < 4 && !wire; ++chair) {
      const TableSeat& s = table->seat(chair);
      if (s.kind != TableSeat::Kind::kEmpty && s.user_id == user_id) wire = &s.wire;
    }
  if (!wire) {
    auto it = profiles_.find(user_id);
    if (it == profiles_.end()) return false;
    *name = it->second.name;
    *character = it->second.character;
    return true;
  }
  WirePlayerRecord r{};
  std::memcpy(&r, wire->data(), std::min(wire->size(), sizeof r));
  *name = PlayerName(*wire);
  *character = r.character_id;
  return true;
}

void GameServer::PlayerDetail(Exchange& x) {
  proto::PlayerDetailRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short detail request");
  Client& c = *FindClient(x.session());
  if (!settings_.match || c.user_id == 0 || r.user_id != c.user_id) return x.Refuse(kReplyBadArgument, "not the own user");
  // The record names two users: user_id is the one asking, which must be the client itself, and
  // value is the one asked about.
  const int32_t wanted = r.value;
  std::string name;
  int32_t character = 0;
  if (!FindMatchPlayer(wanted, &name, &character)) return x.Refuse(kReplyNoObject, "no such player");
  const MatchFigures& f = match_figures_[wanted];
  // The count test comes first because profiles_[wanted] would create an empty profile for a
  // robot.
  const int32_t points = profiles_.count(wanted) ? profiles_[wanted].rank_points : 0;
  PlayerDetailRecord d{};
  d.user_id = wanted;
  d.character_id = character;
  proto::PutText(d.name, std::string_view(name.data(), strnlen(name.data(), name.size())));
  d.rank_level = points / kLevelPoints;
  d.rank_points = points;
  // With 130 points the level is 1 and the next one is reached at 200. With exactly 200 the level
  // is 2 and the next threshold is 300.
  d.next_level_points = (points / kLevelPoints + 1) * kLevelPoints;
  // One set of figures serves both groups of fields, since games are counted only by
  // OnMatchGameEnd.
  d.games_won = d.match_won = f.won;
  d.games_lost = d.match_lost = f.lost;
  d.games_drawn = d.match_drawn = f.drawn;
  Send(c.session, NOTIFY_PLAYER_DETAIL, proto::RecordBytes(d));
}

void GameServer::MatchTick() {
  if (!settings_.match) return;
  for (auto& [id, c] : clients_) {
    // The signed difference holds across the wrap of the tick count: with the start due at 5 and
    // the tick at 4294967290 it is -11, so 11 ms are left. A plain comparison would start the
    // match early.
    if (!c.signed_up || c.match_started || static_cast<int32_t>(plat::GetTickCount() - c.match_due) < 0) continue;
    c.match_started = true;
    // A score left from an earlier match of this user must not count in this one.
    match_scores_[c.user_id] = 0;
    ServerDetail("session %u: the match of user %d begins", c.session, c.user_id);
    Send(c.session, NOTIFY_MATCH_BEGIN, std::string(16, '\0'));
  }
}

std::string GameServer::MatchPlayers(ServerTable& t) {
  // The table head, then a result record per chair.
  TableHead head{};
  head.room_id = settings_.room_id;
  head.result_header = 1;
  head.table_number = t.number();
  head.result_count = 4;
  proto::PutText(head.rule_name, "定局积分");
  proto::PutText(head.rule_text, "每局积分累计，" + std::to_string(settings_.match_games) + "局后按积分排名");
  std::string body = proto::RecordBytes(head);
  // The table's players are at the same game of the match: the client's count is theirs.
  int32_t played = 0;
  for (int chair = 0; chair < 4; ++chair)
    if (const TableSeat& s = t.seat(chair); s.kind == TableSeat::Kind::kClient)
      if (const Client* c = FindClient(s.session)) played = std::max(played, c->match_played);
  // All four chairs get a row, in chair order, to match the result_count of 4 in the head.
  for (int chair = 0; chair < 4; ++chair) {
    const TableSeat& s = t.seat(chair);
    ResultRecord r{};
    r.user_id = s.user_id;
    WirePlayerRecord wire{};
    // A seat without a full player record keeps a zero name and character, but still gets its
    // score and silver.
    if (proto::ReadRecord(s.wire, &wire)) {
      r.value16 = wire.character_id;
      std::memcpy(r.name, wire.name, 31);
    }
    r.match_score = match_scores_[s.user_id];
    r.match_silver = t.ChairSilver(chair);
    r.games_played = played;
    body += proto::RecordBytes(r);
  }
  return body;
}

// Called before each game of a match. The first call finds a table and fills it with robots; later
// ones find the client already seated and only send the players and make the chair ready again.
void GameServer::MatchTable(Exchange& x) {
  proto::MatchTableRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short match table request");
  Client& c = *FindClient(x.session());
  if (!settings_.match || !c.match_started || c.match_over)
    return x.Refuse(kReplyNoObject, "no match running for this client");
  if (r.user_id != c.user_id || r.room_id != settings_.room_id) return x.Refuse(kReplyBadArgument, "not the own user");
  ServerTable* t = TableOf(c);
  if (t && t->Playing()) return x.Refuse(kReplyGameRunning, "a game is running");
  if (!t) {
    // A match table serves one client, so it must have no others, and chair 0 must be the free one
    // because the player is seated there.
    for (auto& table : tables_)
      if (!table->HasClients() && table->FreeChair() == 0) {
        t = table.get();
        break;
      }
    if (!t) return x.Refuse(kReplyNoObject, "no free match table");
    c.table = t->number();
    c.chair = 0;
    c.looker = false;
    // Set before Sit here, unlike in Enter, so a refusal has to clear it again.
    c.entered = true;
    if (!t->Sit(c.session, c.user_id, 0, PlayerWire(c), profiles_[c.user_id].score, profiles_[c.user_id].silver)) {
      c.entered = false;
      return x.Refuse(kReplyNoObject, "the match table refused the player");
    }
    // The hook has to be in place before the chair is made ready below, or a finished game would
    // not count for the match.
    t->SetGameEndHook([this](ServerTable& table, const CardPlayInfo& result) { OnMatchGameEnd(table, result); });
    t->FillRobots();
    // Robots start at zero as well; their ids may carry scores from an earlier match.
    for (int chair = 1; chair < 4; ++chair) match_scores_[t->seat(chair).user_id] = 0;
  }
  ServerDetail("session %u: user %d plays match game %d at table %d", c.session, c.user_id, c.match_played + 1,
            c.table);
  // Sent before SetReady, so the client has the players before anything the table sends once the
  // chair is ready.
  Send(c.session, NOTIFY_TABLE_RESULT, MatchPlayers(*t));
  t->SetReady(c.chair);
}

// Sent by the client in every room some seconds into a game it plays; the
// table tells it everything of its game already, so the check is only noted.
void GameServer::StartCheck(Exchange& x) {
  proto::SeatRequest r{};
  // No reply is given on success; HandleRequest adds kReplyDone if the client waits.
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short start check");
  Client* c = FindClient(x.session());
  if (!c || !c->entered || r.seat.user_id != c->user_id) return x.Refuse(kReplyBadArgument, "not the own user");
  const ServerTable* t = TableOf(*c);
  ServerDetail("session %u: user %d checks its game at table %d (%s)", c->session, c->user_id, c->table,
               t && t->Playing() ? "running" : "not running");
}

// Runs as the table's hook after each game. It adds the result to the totals, ranks the players,
// and sends each client the standings, then either the progress of the match or its final result.
void GameServer::OnMatchGameEnd(ServerTable& t, const CardPlayInfo& result) {
  struct Entry {
    int32_t user, score, silver;
    std::string name;
  };
  std::vector<Entry> entries;
  for (int chair = 0; chair < 4; ++chair) {
    const TableSeat& s = t.seat(chair);
    if (s.kind == TableSeat::Kind::kEmpty) continue;
    match_scores_[s.user_id] += result.scoreChange[chair];
    MatchFigures& f = match_figures_[s.user_id];
    // The conditional picks the counter to raise: a change of 20 counts as won, -20 as lost and 0
    // as drawn.
    ++(result.scoreChange[chair] > 0 ? f.won : result.scoreChange[chair] < 0 ? f.lost : f.drawn);
    entries.push_back({s.user_id, match_scores_[s.user_id], t.ChairSilver(chair),
                       PlayerName(s.wire)});
  }
  // Stable, so equal scores keep the order of the chairs. Scores of 30, 10, 30 and -70 on chairs 0
  // to 3 give the ranks 1, 3, 2 and 4.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
  const int32_t count = static_cast<int32_t>(entries.size());
  // Head: the entry count and the players still in the match.
  std::string standings = proto::RecordBytes(MatchStandingsHead{0, count, 0, count, 0, 0});
  for (size_t i = 0; i < entries.size(); ++i) {
    MatchStandingRow row{};
    row.user_id = entries[i].user;
    row.match_score = entries[i].score;
    row.match_silver = entries[i].silver;
    row.rank = static_cast<int32_t>(i) + 1;
    std::memcpy(row.name, entries[i].name.data(), std::min<size_t>(entries[i].name.size(), 31));
    standings += proto::RecordBytes(row);
  }
  for (int chair = 0; chair < 4; ++chair) {
    const TableSeat& s = t.seat(chair);
    if (s.kind != TableSeat::Kind::kClient) continue;
    Client* c = FindClient(s.session);
    if (!c) continue;
    Send(c->session, NOTIFY_MATCH_STANDINGS, standings);
    // Counts the game just ended. With match_games at 3, the first two games take this branch and
    // the third falls through to the final result.
    if (++c->match_played < settings_.match_games) {
      // The other match tables still at a game, and where the match stands.
      int32_t playing = 0;
      // This table is left out because its own game has just ended.
      for (auto& other : tables_) playing += other.get() != &t && other->HasClients() && other->Playing();
      TablesLeftHead head{};
      head.tables = playing;
      std::string left = proto::RecordBytes(head);
      left += "第" + std::to_string(c->match_played) + "局结束，共" + std::to_string(settings_.match_games) + "局";
      left += '\0';
      Send(c->session, NOTIFY_TABLES_LEFT, left);
      continue;
    }
    c->match_over = true;
    int rank = 1;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].user == c->user_id) rank = static_cast<int>(i) + 1;
    ServerLog("session %u: the match of user %d ends at rank %d", c->session, c->user_id, rank);
    Profile& p = profiles_[c->user_id];
    const int32_t gained = (5 - rank) * kPointsPerPlace;
    // Kept in the profile in memory; StoreResult does not write it to the store.
    p.rank_points += gained;
    MatchResultRecord result{};
    result.user_id = c->user_id;
    result.rank = rank;
    result.rank_points = gained;
    result.tickets = rank == 1 ? 5 : 0;
    // The prize alone: what the player's silver grows by, never the total.
    const int32_t prize = MatchPrize(rank);
    result.silver = prize;
    if (prize > 0) {
      // StoreResult updates the same profile that p refers to, so p.silver on the next line
      // already includes the prize. Swapping the two lines would give the table the old amount.
      StoreResult(c->user_id, p.score, p.silver + prize);
      t.SetChairSilver(chair, p.silver);
    }
    result.award_flag = rank == 1 ? 1 : 0;
    if (rank == 1) proto::PutText(result.award_text, "冠军奖杯一座");
    result.new_rank_level = p.rank_points / kLevelPoints;
    result.new_rank_points = p.rank_points;
    result.next_level_points = (p.rank_points / kLevelPoints + 1) * kLevelPoints;
    // The notice carries the record in 224 bytes, the last ones zero.
    std::string record = proto::RecordBytes(result);
    record.resize(kMatchResultNoticeBytes, '\0');
    // The notice of the end goes out first, then the result.
    Send(c->session, NOTIFY_MATCH_ENDED, std::string(40, '\0'));
    Send(c->session, NOTIFY_MATCH_RESULT, record);
  }
}

// The seat a request names must be the one the server has on record. The room number is not
// compared here.
bool GameServer::OwnSeat(const Client& c, const proto::SeatWords& seat) {
  return seat.user_id == c.user_id && seat.table_number == c.table && seat.chair == c.chair;
}

// Both kinds of start end in SetReady. Only the one with waits set compares the silver with the
// room's limits, since its reply tells the client which limit it missed.
void GameServer::Ready(Exchange& x, bool waits) {
  proto::SeatRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short seat record");
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t || c->looker) return x.Refuse(kReplyNoObject, "not seated");
  if (!OwnSeat(*c, r.seat)) return x.Refuse(kReplyBadArgument, "not the own seat");
  if (t->Playing()) return x.Refuse(kReplyGameRunning, "a game is running");
  if (waits) {
    const int32_t silver = t->ChairSilver(c->chair);
    if (silver < settings_.min_silver)
      return x.Answer(kReplySilverBelowMinimum,
                      proto::RecordBytes(proto::SilverLimitReply{c->user_id, c->chair, silver, settings_.min_silver}));
    // A maximum of 0 means the room has no upper limit.
    if (settings_.max_silver > 0 && silver > settings_.max_silver)
      return x.Answer(kReplySilverAboveMaximum,
                      proto::RecordBytes(proto::SilverLimitReply{c->user_id, c->chair, silver, settings_.max_silver}));
  }
  // Answered before SetReady, so the reply precedes the notices of a game that this chair may
  // start.
  x.Answer(kReplyDone);
  t->SetReady(c->chair);
}

void GameServer::Throw(Exchange& x) {
  // The record's head up to the play's ids, then as many ids as it counts.
  constexpr size_t head = offsetof(ThrowRecord, play) + offsetof(PlayUnit, ids);
  if (x.body().size() < head) return x.Refuse(kReplyBadArgument, "short throw record");
  ThrowRecord r{};
  std::memcpy(&r, x.body().data(), std::min(x.body().size(), sizeof r));
  const int32_t n = r.play.count;
  // The count comes from the client, so it is held against the hand size and against the bytes
  // that really came. Each id takes four bytes: a play of three cards needs the head plus 12.
  if (n < 1 || n > kHandMax || x.body().size() < head + 4 * static_cast<size_t>(n))
    return x.Refuse(kReplyBadArgument, "card count does not match the record");
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t || c->looker) return x.Refuse(kReplyNoObject, "not seated");
  if (r.userId != c->user_id || r.tableNumber != c->table || r.chair != c->chair)
    return x.Refuse(kReplyBadArgument, "not the own seat");
  if (!t->CheckThrow(c->chair, &r)) {
    // The state may be missing, in which case the log shows -1 as the last chair.
    const CardTableState* state = t->rules().GetStateRecord();
    ServerDetail("table %d: chair %d may not play %d cards of type %u (turn: chair %d, last play: chair %d)", c->table,
              c->chair, n, r.play.type, t->rules().GetCurrentChair(), state ? state->lastPlayChair : -1);
    return x.Refuse(kReplyFailed, "play refused");
  }
  // The order is check, answer, apply: the player learns that the play stands before the table's
  // own notices about it. Pass works the same way.
  x.Answer(kReplyDone);
  t->ApplyThrow(&r);
}

void GameServer::Pass(Exchange& x) {
  proto::PassRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short pass record");
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t || c->looker) return x.Refuse(kReplyNoObject, "not seated");
  if (r.user_id != c->user_id || r.chair != c->chair || r.table_number != c->table)
    return x.Refuse(kReplyBadArgument, "not the own seat");
  if (!t->CheckPass(c->chair)) return x.Refuse(kReplyFailed, "pass refused");
  x.Answer(kReplyDone);
  t->ApplyPass(c->chair);
}

void GameServer::GameState(Exchange& x) {
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t) return x.Refuse(kReplyNoObject, "not at a table");
  // The looker flag goes along because a player and a looker-on of the same chair ask for
  // different views.
  x.Answer(kReplyDone, t->State(c->chair, c->looker));
}

// Never refuses, not even without a table. The options are sent in both cases, and the code tells
// whether leaving now would break off a running game.
void GameServer::LeaveQuery(Exchange& x) {
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  const std::string options = proto::RecordBytes(proto::ValueReply{static_cast<int32_t>(settings_.room_options)});
  const bool running = t && !c->looker && t->Playing();
  x.Answer(running ? kReplyGameRunning : kReplyDone, options);
}

void GameServer::Leave(Exchange& x, bool checked) {
  proto::LeaveRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short leave record");
  Client* c = FindClient(x.session());
  if (!c->entered) return x.Refuse(kReplyNoObject, "not at a table");
  if (r.user_id != c->user_id) {
    // The hall told this client of another player's leave; that player speaks for itself.
    if (!checked) return ServerLog("session %u: leave of user %d reported by user %d ignored", c->session,
                                   r.user_id, c->user_id);
    return x.Refuse(kReplyBadArgument, "not the own user");
  }
  // Copied out because sending the answer may end the session and erase the client, after which c
  // must not be used. The lookup below then finds nothing, and the table is not left twice.
  const uint32_t session = c->session;
  ServerDetail("session %u: user %d leaves table %d", session, c->user_id, c->table);
  // A client gone as its answer leaves is gone from the table already.
  x.Answer(kReplyDone);
  if (Client* still = FindClient(session)) LeaveTable(*still);
}

// Leaving a running game and leaving a waiting table are separate steps of the table, so Playing
// has to be asked first. Without a table nothing happens.
void GameServer::LeaveTable(Client& c) {
  ServerTable* t = TableOf(c);
  if (!t) return;
  if (c.looker)
    t->RemoveLooker(c.session);
  else if (t->Playing())
    t->LeaveRunningGame(c.chair);
  else
    t->Leave(c.chair);
  // Clearing entered makes TableOf return null from now on; the user id stays with the session.
  c.entered = false;
  c.table = c.chair = -1;
}

void GameServer::Chat(Exchange& x) {
  if (x.body().size() < offsetof(proto::ChatRequest, text)) return x.Refuse(kReplyBadArgument, "short chat record");
  // The text may end early: the record is taken as far as it came.
  proto::ChatRequest r{};
  // What a short body does not fill stays zero, so the text is ended there.
  std::memcpy(&r, x.body().data(), std::min(x.body().size(), sizeof r));
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t) return x.Refuse(kReplyNoObject, "not at a table");
  if (r.seat.user_id != c->user_id || r.seat.table_number != c->table)
    return x.Refuse(kReplyBadArgument, "not the own seat");
  // A text that fills its field completely would have no end; its last byte is given up for the
  // zero.
  r.text[sizeof r.text - 1] = '\0';
  std::memset(r.machine_id, 0, sizeof r.machine_id);  // the machine id stays with the sender
  r.seat.user_id = c->user_id;
  // The chair comes from the server's record, since the check above compares only the user and the
  // table.
  r.seat.chair = c->chair;
  // Lookers-on have no bubble, so their lines always go out as the plain message.
  if (!settings_.chat_bubbles || c->looker) return t->Broadcast(NOTIFY_CHAT_MESSAGE, proto::RecordBytes(r));
  // The chat notice the game shows in the speaker's bubble: the text after
  // its first '>', without the line end.
  const std::string text = proto::TextOf(r.text);
  proto::ChatNoticeHead head{};
  head.user_id = c->user_id;
  head.kind = proto::kChatNoticeLine;
  std::string notice = proto::RecordBytes(head);
  notice += "<c=" + std::to_string(kChatNoticeColour) + ">" + text + "\r\n";
  notice.push_back('\0');
  t->Broadcast(NOTIFY_CHAT_NOTICE, notice);
}

void GameServer::Call(Exchange& x) {
  proto::CallRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short call record");
  Client* c = FindClient(x.session());
  if (!c->entered || r.seat.user_id != c->user_id) return x.Refuse(kReplyBadArgument, "not the own user");
  // Only somebody at a table, playing or watching, can be called.
  Client* target = FindUser(r.target_user_id);
  if (!target) return x.Refuse(kReplyNoObject, "nobody to call");
  // Room, table and chair are overwritten with the server's own values, so the player called is
  // told where the caller really is.
  r.seat.room_id = settings_.room_id;
  r.seat.table_number = c->table;
  r.seat.chair = c->chair;
  Send(target->session, NOTIFY_PLAYER_CALLED, proto::RecordBytes(r));
}

void GameServer::ForcedExit(Exchange& x, bool answer) {
  proto::ForcedExitRequest ask{};
  proto::SeatArgsRequest reply{};
  // Both directions come here with different records; answer decides which one is read, and the
  // other stays zero.
  if (!(answer ? x.Read(&reply) : x.Read(&ask))) return x.Refuse(kReplyBadArgument, "short record");
  const proto::SeatWords& seat = answer ? reply.seat : ask.seat;
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t || c->looker) return x.Refuse(kReplyNoObject, "not seated");
  if (!OwnSeat(*c, seat)) return x.Refuse(kReplyBadArgument, "not the own seat");
  if (!t->Playing()) return x.Refuse(kReplyNoObject, "no game running");
  if (!answer) {
    ask.reason[sizeof ask.reason - 1] = '\0';
    t->AskForcedExit(c->chair, proto::RecordBytes(ask));
  } else {
    t->AnswerForcedExit(c->chair, reply.a, reply.b, proto::RecordBytes(reply));
  }
}

void GameServer::GameMessage(Exchange& x) {
  proto::GameMessageHeader head{};
  if (!x.Read(&head)) return x.Refuse(kReplyBadArgument, "short game message");
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t) return x.Refuse(kReplyNoObject, "not at a table");
  const uint32_t id = head.message_id;
  const int32_t length = head.payload_length;
  if (head.user_id != c->user_id) return x.Refuse(kReplyBadArgument, "not the own user");
  // Read has already succeeded, so the body is at least as long as the head and the unsigned
  // subtraction cannot wrap.
  if (length < 0 || static_cast<size_t>(length) > x.body().size() - sizeof head)
    return x.Refuse(kReplyBadArgument, "payload length beyond the record");
  // The two ids named here are accepted in addition to those the rules know.
  if (!t->rules().IsGameMessageId(id) && id != GAME_MSG_VOICE_LINE && id != GAME_MSG_SHARED_PICTURE)
    return x.Refuse(kReplyBadArgument, "unknown game message");
  // A view into the request's body, not a copy; it must not be kept beyond this call.
  const std::string_view payload = std::string_view(x.body()).substr(sizeof head, static_cast<size_t>(length));
  switch (id) {
    case GAME_MSG_CLIENT_AT_TABLE:
      if (!c->looker) t->Returned(c->chair);
      break;
    case GAME_MSG_VOICE_LINE: {
      proto::VoiceLineNotice voice{};
      if (!proto::ReadRecord(payload, &voice) || c->looker || voice.chair != c->chair || voice.line < 0 ||
          voice.line > 10)
        return x.Refuse(kReplyBadArgument, "voice line of another chair or out of range");
      // Sent from the parsed record, so extra bytes of the payload are not passed on.
      t->Broadcast(NOTIFY_VOICE_LINE, proto::RecordBytes(voice));
      break;
    }
    default: break;  // clock reports and the rest: the server's own clock rules
  }
}

void GameServer::SeeCards(Exchange& x, bool answer) {
  proto::SeatRequest ask{};
  proto::SeatArgsRequest reply{};
  if (!(answer ? x.Read(&reply) : x.Read(&ask))) return x.Refuse(kReplyBadArgument, "short record");
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t) return x.Refuse(kReplyNoObject, "not at a table");
  // For a looker-on the seat on record is the chair being watched, so the same comparison serves
  // both sides.
  if (!OwnSeat(*c, answer ? reply.seat : ask.seat)) return x.Refuse(kReplyBadArgument, "not the own seat");
  if (!answer) {
    const TableLooker* l = t->FindLooker(c->session);
    // Asking is for a looker-on during a game; a seated player is refused because no looker is
    // found for its session.
    if (!l || !t->Playing()) return x.Refuse(kReplyNoObject, "not watching a game");
    t->AskToSeeCards(*l);
    return;
  }
  if (c->looker) return x.Refuse(kReplyNoObject, "a looker-on has no cards to show");
  t->AnswerSeeCards(c->chair, reply.a, reply.b, proto::RecordBytes(reply));
}

void GameServer::SafeBoxOpen(Exchange& x) {
  proto::SafeBoxQueryRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short safe box record");
  Client* c = FindClient(x.session());
  if (!c->entered || r.user_id != c->user_id) return x.Refuse(kReplyBadArgument, "not the own user");
  proto::SafeBoxBalanceReply answer{};
  answer.user_id = c->user_id;
  // The balance is wider than the reply's field: 3000000000 would be shown as 2147483647. Only the
  // display is limited, not the box.
  answer.balance = static_cast<int32_t>(std::min<int64_t>(safe_box_.Balance(c->user_id), INT32_MAX));
  x.Answer(kReplyDone, proto::RecordBytes(answer));
}

void GameServer::SafeBoxQuestion(Exchange& x) {
  proto::SafeBoxQueryRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short safe box record");
  Client* c = FindClient(x.session());
  if (!c->entered || r.user_id != c->user_id) return x.Refuse(kReplyBadArgument, "not the own user");
  // Without a password there is nothing to ask, and SafeBoxMove then skips the check as well.
  if (settings_.safe_password.empty()) return x.Answer(kReplyNoProtectionPassword);
  // The range keeps both halves used by ProtectionCheck within four digits, with n / 10000 from 1
  // to 9999. A new question replaces the number of the one before.
  c->password_n = static_cast<int32_t>(std::uniform_int_distribution<int32_t>(10000, 99999999)(random_));
  c->password_asked = true;
  proto::PasswordQuestionReply answer{};
  answer.user_id = c->user_id;
  answer.n = c->password_n;
  x.Answer(kReplyDone, proto::RecordBytes(answer));
}

// Checks everything first, then moves the silver in the store, and only then changes the profile
// and the table. A refusal at any point therefore leaves the amounts as they were.
void GameServer::SafeBoxMove(Exchange& x, bool take) {
  proto::SafeBoxMoveRequest r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short safe box record");
  Client* c = FindClient(x.session());
  ServerTable* t = TableOf(*c);
  if (!t || c->looker) return x.Refuse(kReplyNoObject, "not seated");
  if (r.user_id != c->user_id || r.room_id != settings_.room_id || r.table_number != c->table ||
      r.chair != c->chair)
    return x.Refuse(kReplyBadArgument, "not the own seat");
  const int32_t amount = r.amount;
  if (amount <= 0) return x.Refuse(kReplyBadArgument, "no amount");
  if (t->Playing()) return x.Refuse(kReplyPlayingNoMove, "a game is running");
  if (t->seat(c->chair).ready) return x.Refuse(kReplyReadyNoMove, "the player is ready");
  const int32_t silver = t->ChairSilver(c->chair);
  int32_t now_silver;
  if (take) {
    const uint32_t tick = plat::GetTickCount();
    if (c->bad_checks >= kLockAfterBadChecks) {
      // Unsigned subtraction stays right when the tick count wraps: locked at 4294967000 and now
      // 704 gives 1000 ms. After the minute the count restarts, which allows three more tries.
      if (tick - c->locked_at < kLockMs) return x.Refuse(kReplyTakeLocked, "too many wrong checks");
      c->bad_checks = 0;
    }
    if (!settings_.safe_password.empty()) {
      const bool asked = c->password_asked;
      c->password_asked = false;  // one check value per question
      if (!asked || r.check_value != ProtectionCheck(settings_.safe_password, c->password_n)) {
        // The lock's time starts with the wrong check that reaches the limit, which itself is
        // still answered as a bad password.
        if (++c->bad_checks >= kLockAfterBadChecks) c->locked_at = tick;
        return x.Refuse(kReplyBadPassword, "wrong protection check");
      }
    }
    c->bad_checks = 0;
    if (safe_box_.Balance(c->user_id) < amount) return x.Refuse(kReplyNotEnoughSilver, "the safe box holds less");
    const int32_t limit = settings_.max_silver > 0 ? settings_.max_silver : INT32_MAX;
    // Compared by subtraction because silver + amount could overflow. With a limit of 1000, an
    // amount of 300 and 800 in hand, 800 > 700 refuses the move.
    if (silver > limit - amount) return x.Answer(kReplyAboveRoomMaximum, proto::RecordBytes(proto::ValueReply{limit}));
    now_silver = silver + amount;
  } else {
    if (silver < amount) return x.Refuse(kReplyNotEnoughSilver, "the player holds less");
    // The player must keep the room's minimum: with 500 in hand and a minimum of 100, putting away
    // 450 would leave 50 and is refused.
    if (silver - amount < settings_.min_silver)
      return x.Answer(kReplyBelowRoomMinimum, proto::RecordBytes(proto::ValueReply{settings_.min_silver}));
    now_silver = silver - amount;
  }
  Profile& profile = profiles_[c->user_id];
  StoredUser fresh;
  fresh.user_id = c->user_id;
  fresh.name = profile.name;
  fresh.character = profile.character;
  fresh.score = profile.score;
  // The amount is signed from the box's side: negative takes out, positive puts in. The player's
  // new silver goes along in the same call, so both figures are handed to the store together.
  switch (safe_box_.Move(fresh, take ? -int64_t{amount} : int64_t{amount}, now_silver)) {
    case SafeBoxMoveResult::kDone: break;
    case SafeBoxMoveResult::kTooLittle: return x.Refuse(kReplyNotEnoughSilver, "the safe box holds less");
    case SafeBoxMoveResult::kFull: return x.Refuse(kReplyNotEnoughSilver, "the safe box is full");
    case SafeBoxMoveResult::kStoreFailed:
      ServerLog("session %u: the user store refused a safe box move of user %d; nothing moved", c->session, c->user_id);
      return x.Refuse(kReplyFailed, "保险箱暂时无法记账，银两没有转移，请稍后再试。");
  }
  // Reached only after kDone. The profile and the table's chair each hold a copy of the silver,
  // and both must follow the store.
  profile.silver = now_silver;
  t->SetChairSilver(c->chair, now_silver);
  ServerDetail("session %u: user %d %s %d silver, now %d in the game", c->session, c->user_id,
            take ? "takes out" : "puts away", amount, now_silver);
  x.Answer(kReplyDone);
  t->Broadcast(NOTIFY_PLAYER_SILVER, proto::RecordBytes(proto::MoneyNotice{c->user_id, c->chair, take ? 1 : 2, amount, now_silver,
                                                               t->rules().GetStakeB()}));
}

void GameServer::Control(Exchange& x) {
  // The test harness's own request: a fault and its argument.
  struct {
    int32_t fault, argument;
  } r{};
  if (!x.Read(&r)) return x.Refuse(kReplyBadArgument, "short control record");
  // Answered before anything is armed, so the fault hits a later message and not this reply.
  x.Answer(kReplyDone);
  ServerLog("session %u: test fault %d (%d) armed", x.session(), r.fault, r.argument);
  if (!server_) return;
  switch (r.fault) {
    case kControlBadCrc: server_->SetFault(ServerFault::kBadCrc); break;
    case kControlFragmentGap: server_->SetFault(ServerFault::kFragmentGap); break;
    // A negative delay counts as 0, since the cast to unsigned would make it huge.
    case kControlLateReply: server_->SetFault(ServerFault::kLateReply, static_cast<uint32_t>(std::max(0, r.argument))); break;
    case kControlCloseMidMessage: server_->SetFault(ServerFault::kCloseMidMessage); break;
    case kControlReplyIdAhead: server_->SetFault(ServerFault::kReplyIdAhead); break;
    // Applies to the next reply that any client waits for, not just this session's.
    case kControlNoReply: skip_next_reply_ = true; break;
    case kControlDieInStoreWrite:
      // The lambda keeps its own countdown: with an argument of 3, the third call of the hook ends
      // the process. Arguments below 1 count as 1. _exit runs no destructors and flushes no
      // streams, so the process stops in the middle of the write.
      store_.SetWriteHook([left = std::max(1, r.argument)]() mutable {
        if (--left == 0) _exit(137);
      });
      break;
    case kControlDropConnection:  // last: the session may end here
      // Closes only after what is queued has been sent, so the reply given above still goes out.
      if (ServerSession* s = server_ ? server_->FindSession(x.session()) : nullptr) s->CloseAfterSending();
      break;
    default: break;
  }
}
