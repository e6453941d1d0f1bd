#pragma once
// What the local game server serves: one room of tables, its stakes and
// limits, the robots' pace and the safe box. Read from the server ini
// "WvBnSvr.ini" in the server's folder, whose [throwwait] turn times and
// [basescore] the rules read from the same file; every key has a default, so
// no file is needed.
//
//   [room]     Id, Kind (normal | match), Options, Type, Tables, Chairs, Stake,
//              BaseScore, MinSilver, MaxSilver, LeavePenalty, StartSilver, StartScore
//   [match]    Games (a match's games), StartSeconds (from the sign-up to the start)
//   [robots]   Enabled, JoinMs, MoveMs, DealMs, Players (robots join a table once this
//              many players sit at it)
//   [safebox]  Password (8 to 16 digits, empty: none), StartBalance
//   [chat]     Bubbles (1: a seated player's chat goes out as the chat
//              notice 211200 of kind 8, which the game shows in a bubble)
//   [throwwait] throwtime (first turn), firstthrowtime (later turns), in seconds
#include <cstdint>
#include <string>

#include "tools/qp-local-store/user_store.h"

struct ServerSettings {
  int32_t room_id = 301;  // the local hall's room
  bool match = false;
  uint32_t room_options = 0x4;  // a silver room
  uint32_t room_type = 0x1000000;  // the safe box is offered
  int tables = 8;
  int chairs = 4;
  int32_t stake = 1;
  int32_t base_score = 0;  // 0: from the players' levels
  int32_t min_silver = 0;
  int32_t max_silver = 0;  // 0: none
  int32_t leave_penalty = 10;  // score a player pays for leaving a running game
  // A user the shared store does not know yet.
  int32_t start_silver = kStoreStartSilver;
  int32_t start_score = kStoreStartScore;

  int match_games = 3;
  int match_start_seconds = 10;

  bool robots = true;
  uint32_t robot_join_ms = 3000;
  int robot_players = 1;
  uint32_t robot_move_ms = 800;
  uint32_t deal_ms = 3000;  // the clients' deal animation before the first turn
  int32_t first_chair = -1;  // the chair that leads every game; -1: the deal decides

  std::string safe_password;  // digits; empty: no protection password
  int64_t start_balance = kStoreStartSafeBox;

  bool chat_bubbles = false;
  // Where the platform's pages are served ("127.0.0.1:port"); empty: none.
  // A seated player is then given the ranking page's address and an exchange activity.
  std::string page_host;  // seated players' chat as 211200 kind 8 instead of 201210

  // Listening and test hooks come from the command line, not the ini.
  bool test_control = false;
  // The store of users and the room's roster, shared with the hall; empty:
  // in memory only.
  std::string store_folder;
};

// The settings of the server ini in `folder` (a missing file gives the
// defaults); false with `error` set when a value is out of range.
bool LoadServerSettings(const std::string& folder, ServerSettings* out, std::string* error);

// The ini's name in the server's folder.
constexpr const char* kServerIniName = "WvBnSvr.ini";
