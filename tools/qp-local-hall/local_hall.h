#pragma once
// The stand-in game hall: a published window of the hall's class that starts
// the client with the hall's command line, sends it the room, table and
// player data once the client names its window, answers sign and player
// detail requests, reports what the client sends, and goes away on demand.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/core/app/frame_records.h"
#include "frame/core/hall/hall_command_line.h"
#include "tools/qp-local-store/user_store.h"

struct LocalHallPlayer {
  int user_id = 0;
  int chair = 0;
  std::string name;
  int look_on = 0;
  int silver = kStoreStartSilver;
  int score = kStoreStartScore;
  int character = 0;
};

// A window message the hall posts to the client's window.
struct LocalHallPost {
  uint32_t message = 0, wparam = 0, lparam = 0;
};

struct LocalHallConfig {
  std::string client;    // the program to start, as the disk names it
  HallCommandLine line;  // what the client is started with (hall window filled in)
  LocalHallPlayer own;   // the user; chair and look-on as on the command line
  std::vector<LocalHallPlayer> others;
  std::string room_name = "练习房";
  std::string advert_host;  // where the room's advert page is served; empty: none
  std::string location = "本机";  // where the room is, as the user's position names it
  int room_list_head = 2;  // any value but 0 and 1 accepts every neighbour
  std::string sign;  // main sets the stand-in sign of the user unless --sign names one
  bool answer_signs = true;
  bool send_data = true;
  // Go away once the client took this: "data" (the room data), "sign" (a
  // sign answer), "url" (a URL record), "status" (a status record); empty: never.
  std::string quit_after;
  int client_wait_ms = 10000;  // after going away, how long the client may take to end
  // The users and the room's roster shared with the server; empty: the
  // players are the command line's alone.
  std::string store_folder;  // the program's text (GBK), as every folder
  // A match room: the match room data instead of the table's.
  bool match = false;
  // Only what went wrong on standard output, not what passes to the client.
  bool quiet = false;
  std::string match_title = "九鸦翎积分赛";
  std::array<uint8_t, 128> hall_key{};
  // Posted to the client's window on each SIGUSR1: messages a hostile hall
  // could post, for trying the client against one.
  std::vector<LocalHallPost> posts_on_usr1;
};

// Builds the hall data of a normal room as the client reads it (before the
// AES stage): room, table, seated and watching players, level names and a
// room list of the rooms around the hall's room.
std::string BuildHallRoomData(const LocalHallConfig& config);

// The hall data of a match room: the longer room record, the table, the own
// player and the match record.
std::string BuildHallMatchData(const LocalHallConfig& config);

// The players the server's roster has at the user's table (not the user),
// named from the store, for the table data; lookers-on with look_on set.
std::vector<LocalHallPlayer> RosterPlayers(const LocalHallConfig& config);

// A player's record as the hall sends it.
PlayerRecord MakeHallPlayer(const LocalHallPlayer& player, int table_no);

class LocalHall {
 public:
  explicit LocalHall(LocalHallConfig config);
  ~LocalHall();
  LocalHall(const LocalHall&) = delete;
  LocalHall& operator=(const LocalHall&) = delete;

  // Publishes the hall window, starts the client and runs until the client
  // ends, a signal or a quit. The exit code: the client's own when it ended
  // first; after the hall went away, 0 when the client followed in time.
  int Run();

 private:
  class HallWindow;
  std::unique_ptr<HallWindow> window_;
};
