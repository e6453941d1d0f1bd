/*
 * Saves the room's seats and lookers-on as plain text, one entry a line, and parses them back into
 * the same records.
 */
#include "tools/qp-local-store/room_roster.h"

#include <cstdio>
#include <sstream>

#include "platform/files/files.h"

RoomRoster::RoomRoster(std::string folder) {
  if (!folder.empty()) path_ = plat::JoinPath(folder, "room.txt");
}

bool RoomRoster::Write(const std::vector<RosterEntry>& entries) const {
  if (path_.empty()) return true;
  std::string text;
  for (const RosterEntry& e : entries)
    text += std::string(e.looker ? "looker " : "seat ") + std::to_string(e.table) + ' ' + std::to_string(e.chair) +
            ' ' + std::to_string(e.user_id) + '\n';
  // The rename puts the finished text in place, so a reader meets the old list or the new one.
  const std::string temp = path_ + ".new";
  return plat::WriteWholeFile(temp, text) && plat::RenameFile(temp, path_);
}

std::vector<RosterEntry> RoomRoster::Read() const {
  std::vector<RosterEntry> out;
  if (path_.empty()) return out;
  const auto text = plat::ReadWholeFile(path_);
  if (!text) return out;
  std::istringstream in(*text);
  std::string kind;
  RosterEntry e;
  // A field that is not a number ends the loop; a readable line with chair 4 or user 0 is only
  // skipped.
  while (in >> kind >> e.table >> e.chair >> e.user_id) {
    if ((kind != "seat" && kind != "looker") || e.table < 0 || e.chair < 0 || e.chair > 3 || e.user_id <= 0) continue;
    e.looker = kind == "looker";
    out.push_back(e);
  }
  return out;
}
