#pragma once
// Who sits and who watches where in the room, as the server last wrote it
// ("room.txt" in the stand-ins' folder, "seat|looker TABLE CHAIR USER" a
// line): the hall builds a client's table data from it and tells a table's
// players of a new looker-on, as the real hall knows the room.
#include <cstdint>
#include <string>
#include <vector>

struct RosterEntry {
  int table = 0;
  int chair = 0;
  int32_t user_id = 0;
  bool looker = false;
  bool operator==(const RosterEntry&) const = default;
};

class RoomRoster {
 public:
  // An empty folder: nothing is written and nothing is there to read.
  explicit RoomRoster(std::string folder);

  // Replaces the file; false when it cannot be written.
  bool Write(const std::vector<RosterEntry>& entries) const;
  std::vector<RosterEntry> Read() const;

 private:
  std::string path_;
};
