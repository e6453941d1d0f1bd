#pragma once
// The local server started as its own program in a fresh folder, and a
// scripted client that speaks to it through the project's connection classes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <initializer_list>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/process.h"
#include "platform/text/wire_reader.h"
#include "rules/table_records.h"
#include "local_server_run.h"
#include "tests/net/connection_util.h"
#include "temp_dir.h"

namespace server_test {

// Word records, and word i of a body: the tests' own reading of the wire,
// apart from the records the server writes with.
inline std::string Words(std::initializer_list<int32_t> words, size_t size = 0) {
  plat::WireWriter w;
  for (int32_t v : words) w.I32(v);
  std::string s = w.Take();
  s.resize(std::max(size, s.size()), '\0');
  return s;
}
inline int32_t Word(const std::string& s, size_t index) {
  plat::WireReader r(s);
  r.Skip(index * 4);
  return r.I32();
}

template <class T>
T As(const std::string& body) {
  T out{};
  std::memcpy(&out, body.data(), std::min(body.size(), sizeof out));
  return out;
}

// The server program in its own folder; stopped with SIGTERM.
class ServerProcess {
 public:
  // `ini`: the server's WvBnSvr.ini. Robots join at once and move quickly.
  // `seed` may fill the server's folder before it starts (a store of earlier
  // visits); with `keep_log` its outputs go to a file that Log() reads.
  explicit ServerProcess(const std::string& ini = "", std::vector<std::string> extra = {},
                         const std::function<void(const TempDir&)>& seed = {}, bool keep_log = false) {
    if (seed) seed(dir_);
    plat::Secrets s = qp_test::TestSecrets();
    EXPECT_TRUE(plat::WriteWholeFile(dir_.File("secrets.ini"), plat::FormatSecrets(s)));
    std::string text = ini.empty() ? "[robots]\nJoinMs=0\nMoveMs=0\nDealMs=0\n" : ini;
    EXPECT_TRUE(plat::WriteWholeFile(dir_.File("WvBnSvr.ini"), text));
    std::vector<std::string> args{"--secrets", dir_.File("secrets.ini"), "--dir", dir_.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    server_.emplace(QP_LOCAL_SERVER_BIN, dir_.File("port"), args, keep_log ? dir_.File("server.log") : std::string());
    EXPECT_TRUE(server_->started());
    secrets_ = plat::LoadSecrets(dir_.File("secrets.ini"));
  }
  int Stop() { return server_->Stop(); }
  uint16_t port() const { return static_cast<uint16_t>(server_->port()); }
  const plat::Secrets& secrets() const { return *secrets_; }
  const TempDir& dir() const { return dir_; }
  std::string Log() const { return plat::ReadWholeFile(dir_.File("server.log")).value_or(std::string()); }

 private:
  TempDir dir_;
  std::optional<qp_test::LocalServerRun> server_;
  std::optional<plat::Secrets> secrets_;
};

constexpr int32_t kRoom = 301;  // the server's default room, as the local hall's

// One play or pass as the table announced it.
struct Move {
  int chair = -1;
  bool pass = false;
  ThrowRecord play{};
  PassRecord passed{};
};

// The game as a client at `chair` hears it: its hand, every move and the result.
struct HeardGame {
  void Apply(uint32_t id, const std::string& body, int chair) {
    if (id == 211040) {
      start = As<CardStartInfo>(body);
      hand.assign(start->ownHand, start->ownHand + start->ownHandCount);
      moves.clear();
      current = start->currentChair;
      last_chair = -1;
      result.reset();
    } else if (id == 221170) {
      Move m;
      m.play = As<ThrowRecord>(body);
      for (int i = m.play.play.count; i < kPlayUnitIds; ++i) m.play.play.ids[i] = -1;
      m.chair = m.play.chair;
      moves.push_back(m);
      if (m.chair == chair)
        for (int i = 0; i < m.play.play.count; ++i) std::erase(hand, m.play.play.ids[i]);
      last_chair = m.chair;
      current = m.play.nextChair;
    } else if (id == 223100) {
      Move m;
      m.pass = true;
      m.passed = As<PassRecord>(body);
      m.chair = m.passed.chair;
      moves.push_back(m);
      current = m.passed.nextChair;
      if (m.passed.trickEnded) last_chair = -1;
    } else if (id == 211080) {
      result = As<CardPlayInfo>(body);
      current = -1;
    }
  }

  std::optional<CardStartInfo> start;
  std::vector<int32_t> hand;
  std::vector<Move> moves;
  int current = -1;
  int last_chair = -1;  // -1: a new trick is to be led
  std::optional<CardPlayInfo> result;
};

// A client at a table: the requests it sends and what it has heard.
class Player : public HeardGame {
 public:
  Player(const ServerProcess& server, conn_test::Inbox& inbox, int32_t user)
      : inbox_(inbox), channel_(server.secrets()), user_(user) {
    connected_ = channel_.ConnectTo(server.port(), inbox.thread()) == 1;
    connection_ = channel_.GetConnectionId();
  }

  bool connected() const { return connected_; }
  int32_t user() const { return user_; }
  int chair() const { return chair_; }
  int table() const { return table_; }
  void Close() { channel_.Close(); }

  conn_test::Outcome Ask(uint32_t id, const std::string& body, uint32_t wait = 1, uint32_t timeout_ms = 10000) {
    return conn_test::Request(channel_, id, body, wait, timeout_ms);
  }
  conn_test::Outcome Version() { return Ask(201001, ""); }
  // The identity record and the own 136-byte record, as a room with type bit 0x40 sends them.
  conn_test::Outcome Enter(int table = 0, int chair = -1, int looker = 0, int32_t silver = 1000, int32_t score = 100) {
    std::string body = Words({user_, 0, 7, kRoom, table, chair}, 108);
    std::memcpy(&body[24], machine_id_.data(), std::min<size_t>(machine_id_.size(), 31));
    std::memcpy(&body[56], &looker, 4);
    std::string wire = Words({user_, 0, 0, table, chair}, 136);
    std::memcpy(&wire[36], "tester", 6);
    std::memcpy(&wire[84], &silver, 4);
    std::memcpy(&wire[92], &score, 4);
    conn_test::Outcome o = Ask(200110, body + wire);
    if (o.reply_id == 210200 || o.reply_id == 210220) {
      table_ = table < 0 ? 0 : table;
      chair_ = chair;
    }
    return o;
  }
  // The machine id the identity record carries (none by default).
  void SetMachineId(std::string id) { machine_id_ = std::move(id); }
  void SetSeat(int table, int chair) {
    table_ = table;
    chair_ = chair;
  }
  std::string Seat() const { return Words({user_, kRoom, table_, chair_}, 32); }
  void Ready() { Ask(201160, Seat(), 0); }
  conn_test::Outcome Throw(uint32_t type, std::vector<int32_t> ids) {
    std::string body = Words({user_, kRoom, table_, chair_, 0, (chair_ + 3) % 4}, 48);
    body += Words({static_cast<int32_t>(type), 0, 0, static_cast<int32_t>(ids.size())});
    for (int32_t id : ids) body += Words({id});
    return Ask(221080, body, 1, 5000);
  }
  conn_test::Outcome Pass() {
    const int last = moves.empty() ? -1 : moves.back().chair;
    return Ask(223000, Words({user_, kRoom, chair_, table_, last}, 56), 1, 5000);
  }

  // Takes in what arrived for this client. By connection, not socket: a
  // socket number is handed out again once an earlier client closed.
  void Take() {
    for (; seen_ < inbox_.got.size(); ++seen_) {
      const conn_test::Received& r = inbox_.got[seen_];
      if (!connected_ || r.connection_id != connection_) continue;
      heard.push_back(r);
      Apply(r);
    }
  }
  // Pumps until `done` (with this client's news taken in) or a time-out.
  bool Until(const std::function<bool()>& done, int ms = 20000) {
    return inbox_.Pump(
        [&] {
          Take();
          return done();
        },
        ms);
  }
  // A round trip on this connection: the server handles its requests in
  // order, so whatever it sent this client before (in answer to this
  // client's earlier requests too) has been taken in when it returns.
  void Sync() {
    EXPECT_EQ(Version().reply_id, 10u);
    inbox_.Pump([] { return false; }, 0);
    Take();
  }
  // The last notification `id` heard, or nullptr.
  const conn_test::Received* Last(uint32_t id) {
    Take();
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }
  // Whether a notification `id` with `value` at word `word` came.
  bool Heard(uint32_t id, size_t word, int32_t value) {
    Take();
    for (const auto& r : heard)
      if (r.id == id && Word(r.body, word) == value) return true;
    return false;
  }
  int Count(uint32_t id) {
    Take();
    int n = 0;
    for (const auto& r : heard) n += r.id == id;
    return n;
  }

  std::vector<conn_test::Received> heard;

 private:
  void Apply(const conn_test::Received& r) { HeardGame::Apply(r.id, r.body, chair_); }

  conn_test::Inbox& inbox_;
  conn_test::TestChannel channel_;
  std::string machine_id_;
  int32_t user_;
  int table_ = 0;
  int chair_ = -1;
  bool connected_ = false;
  uint32_t connection_ = 0;
  size_t seen_ = 0;
};

// The scripted player's policy: lead its lowest card, pass on a follow. The
// other move is tried when the table refuses the first (a trick may have closed
// by a notification still on its way).
inline void PlayOwnTurn(Player& p, size_t* acted_at) {
  p.Take();
  if (p.current != p.chair() || p.result || p.moves.size() == *acted_at || p.hand.empty()) return;
  *acted_at = p.moves.size();
  const int32_t card = *std::min_element(p.hand.begin(), p.hand.end());
  auto lead = [&] { return p.Throw(1, {card}).reply_id == 10u; };
  auto pass = [&] { return p.Pass().reply_id == 10u; };
  const bool leading = p.last_chair == -1;
  EXPECT_TRUE(leading ? lead() || pass() : pass() || lead()) << "card " << card;
}

inline bool PlayToResult(conn_test::Inbox& inbox, std::vector<Player*> players) {
  std::vector<size_t> acted(players.size(), SIZE_MAX);
  return inbox.Pump(
      [&] {
        bool done = true;
        for (size_t i = 0; i < players.size(); ++i) {
          PlayOwnTurn(*players[i], &acted[i]);
          done = done && players[i]->result.has_value();
        }
        return done;
      },
      120000);
}

}  // namespace server_test
