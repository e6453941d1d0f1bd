#pragma once
// The local game server's table logic: one room of tables run by the rules
// classes, the clients' entries, turns, leaves, chat, lookers-on and safe
// boxes. Every request is read with the bounded reader and checked against
// the sender's own user, table and chair before anything is done; a refused
// request that waits gets an error reply, one that does not is logged.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/protocol/protocol_records.h"
#include "rules/table_records.h"
#include "tools/qp-local-server/safe_box_store.h"
#include "tools/qp-local-server/server_handler.h"
#include "tools/qp-local-server/server_settings.h"
#include "tools/qp-local-store/room_roster.h"
#include "tools/qp-local-store/user_store.h"

class LocalServer;
class ServerTable;
struct TableSeat;

// A test-only request (with --test-control): body {fault, parameter}; the
// fault hits the server's next message after the reply.
constexpr uint32_t kControlRequest = 990001;
enum ControlFault : int32_t {
  kControlBadCrc = 1,
  kControlFragmentGap = 2,
  kControlLateReply = 3,  // parameter: milliseconds
  kControlCloseMidMessage = 4,
  kControlReplyIdAhead = 5,
  kControlDropConnection = 6,  // this connection, right after the reply
  kControlNoReply = 7,         // the next waited request goes unanswered
  // The server process ends at once, as a kill would end it, at the
  // parameter-th point of the user store's writes from now (each write has
  // two: its new file made, and the new file in place).
  kControlDieInStoreWrite = 8,
};

class GameServer : public ServerHandler {
 public:
  explicit GameServer(const ServerSettings& settings);
  ~GameServer() override;

  // Before the server starts; the tick then runs on the server's thread.
  void Bind(LocalServer* server);
  void Tick();

  void OnConnected(ServerSession& session) override;
  void OnRequest(ServerSession& session, const ServerRequest& request) override;
  void OnDisconnected(ServerSession& session) override;
  bool HoldsPlace(const ServerSession& session) override;

  // The same by session id, without a connection: `reply` sends the one
  // reply. The connection's handlers call these; so does the fuzzer.
  using ReplyFn = std::function<void(uint32_t reply_id, const std::string& body)>;
  void Connect(uint32_t session);
  void HandleRequest(uint32_t session, const ServerRequest& request, const ReplyFn& reply);
  void Disconnect(uint32_t session);

 private:
  struct Client {
    uint32_t session = 0;
    bool entered = false;
    int32_t user_id = 0;
    int table = -1;
    int chair = -1;  // the watched chair for a looker-on
    bool looker = false;
    bool password_asked = false;
    int32_t password_n = 0;
    int bad_checks = 0;
    uint32_t locked_at = 0;
    // A match of its own against robots: sign-up, countdown, games, result.
    bool signed_up = false;
    bool match_started = false;
    bool match_over = false;
    uint32_t match_due = 0;
    int match_played = 0;
  };
  // A user as this run knows it; name, purse and character come from the store.
  struct Profile {
    int32_t score = 0;
    int32_t silver = 0;
    std::string wire;
    int32_t rank_points = 0;
    std::string name;
    int32_t character = 0;
  };
  // A player's games of the match, robots included.
  struct MatchFigures {
    int32_t won = 0, lost = 0, drawn = 0;
  };
  class Exchange;

  void Enter(Exchange& x);
  // The entry's machine id is the one the hall that started the user's
  // client registered in the store (the identity carries nothing else).
  bool FromUsersMachine(int32_t user_id, const char (&machine_id)[proto::kMachineIdSize]);
  void AnnouncePages(uint32_t session);
  void EnterMatch(Exchange& x);
  void MatchTable(Exchange& x);
  void StartCheck(Exchange& x);
  void MatchTick();
  void OnMatchGameEnd(ServerTable& table, const CardPlayInfo& result);
  std::string MatchPlayers(ServerTable& table);
  // Clients signed up for a match not yet begun.
  int32_t SignedUpCount() const;
  void SendSignUpCounts();
  void PlayerDetail(Exchange& x);
  // The name and character of a user the client can see: at a table, or its own.
  bool FindMatchPlayer(int32_t user_id, std::string* name, int32_t* character);
  // The seat words of a request name this client where it sits.
  static bool OwnSeat(const Client& c, const proto::SeatWords& seat);
  void Ready(Exchange& x, bool waits);
  void Throw(Exchange& x);
  void Pass(Exchange& x);
  void GameState(Exchange& x);
  void LeaveQuery(Exchange& x);
  void Leave(Exchange& x, bool checked);
  void Chat(Exchange& x);
  void Call(Exchange& x);
  void ForcedExit(Exchange& x, bool answer);
  void GameMessage(Exchange& x);
  void SeeCards(Exchange& x, bool answer);
  void SafeBoxOpen(Exchange& x);
  void SafeBoxQuestion(Exchange& x);
  void SafeBoxMove(Exchange& x, bool take);
  void Control(Exchange& x);

  Client* FindClient(uint32_t session);
  Client* FindUser(int32_t user_id);
  ServerTable* TableOf(const Client& c);
  void Send(uint32_t session, uint32_t id, const std::string& body);
  void LeaveTable(Client& c);
  std::string PlayerWire(const Client& c);
  void StoreResult(int32_t user_id, int32_t score, int32_t silver);
  // A robot's record in the store, with the figures it has now.
  void StoreRobot(const TableSeat& seat, int32_t score, int32_t silver);
  const TableSeat* FindRobotSeat(int32_t user_id) const;
  // The user's profile read afresh from the store (made from `wire`, the
  // hall's record, when the store has no such user).
  Profile& LoadProfile(int32_t user_id, const std::string& wire);
  // Who sits and watches where, for the hall; written when it changed.
  void PublishRoster();
  // Every seat taken and every looker-on, table by table, as the roster lists them.
  template <typename Visit>
  void ForEachRosterEntry(Visit visit) const;

  ServerSettings settings_;
  LocalServer* server_ = nullptr;
  std::vector<std::unique_ptr<ServerTable>> tables_;
  std::map<uint32_t, Client> clients_;
  std::map<int32_t, Profile> profiles_;
  std::map<int32_t, int32_t> match_scores_;  // by user id, robots included
  std::map<int32_t, MatchFigures> match_figures_;
  UserStore store_;
  RoomRoster roster_;
  std::vector<RosterEntry> published_;
  uint64_t published_changes_ = 0;  // the tables' seating changes when it was last checked
  SafeBoxStore safe_box_;
  std::mt19937 random_;
  bool skip_next_reply_ = false;
};
