#pragma once
// The notifications of the project's own protocol description
// (docs/protocol.md), read from its tables: tests that go through every
// notification take the ids from there, apart from the client's own list.
#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace qp_test {

struct DescribedNotification {
  uint32_t id = 0;
  std::string layer;  // "frame", "card game" or "game": the table it is a row of
  bool ends_connection = false;
};

struct ProtocolDescription {
  std::vector<DescribedNotification> notifications;  // in the order of the tables, each id once
  int told_count = 0;                                // the count the description gives in words

  // Every id, or those of one layer's table.
  std::vector<uint32_t> Ids(const std::string& layer = "") const {
    std::vector<uint32_t> ids;
    for (const DescribedNotification& n : notifications)
      if (layer.empty() || n.layer == layer) ids.push_back(n.id);
    return ids;
  }
  std::vector<uint32_t> EndingIds() const {
    std::vector<uint32_t> ids;
    for (const DescribedNotification& n : notifications)
      if (n.ends_connection) ids.push_back(n.id);
    return ids;
  }
};

// The rows of the section "Every notification the client handles"; empty
// when the file cannot be read.
inline ProtocolDescription ReadProtocolDescription(const std::string& path) {
  ProtocolDescription d;
  std::ifstream in(plat::ToNativePath(path));
  std::string line, layer;
  bool inside = false;
  const std::regex row(R"(^\|\s*(\d+)\s*\|)"), told(R"(^(\d+) distinct notification ids)");
  const std::regex ends(R"(client closes its (own )?connection)");
  std::set<uint32_t> seen;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      inside = line.find("Every notification the client handles") != std::string::npos;
      layer.clear();
      continue;
    }
    if (!inside) continue;
    if (line.rfind("### ", 0) == 0) {
      layer = line.find("Frame") != std::string::npos        ? "frame"
              : line.find("Card-game") != std::string::npos ? "card game"
              : line.find("Game") != std::string::npos      ? "game"
                                                             : "";
      continue;
    }
    std::smatch m;
    if (std::regex_search(line, m, told)) d.told_count = std::stoi(m[1]);
    if (!std::regex_search(line, m, row)) continue;
    const uint32_t id = static_cast<uint32_t>(std::stoul(m[1]));
    if (!seen.insert(id).second) continue;
    d.notifications.push_back({id, layer, std::regex_search(line, ends)});
  }
  return d;
}

}  // namespace qp_test
