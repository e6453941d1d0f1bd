/*
 * Keeps a map from (type, id) to a view of bytes, set by SetProgramResource and searched by
 * FindProgramResource under one lock. Map and mutex are made at first use, so a static's
 * constructor may already register resources.
 */
#include "platform/files/program_resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace plat {
namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<std::pair<std::string, int>, std::string_view>& Table() {
  static std::map<std::pair<std::string, int>, std::string_view> t;
  return t;
}

}  // namespace

void SetProgramResource(std::string_view type, int id, std::string_view bytes) {
  std::lock_guard<std::mutex> g(Lock());
  auto key = std::make_pair(std::string(type), id);
  // No empty view is ever stored, so a found resource has bytes.
  if (bytes.empty())
    Table().erase(key);
  else
    Table()[key] = bytes;
}

std::optional<std::string_view> FindProgramResource(std::string_view type, int id) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Table().find(std::make_pair(std::string(type), id));
  if (it == Table().end()) return std::nullopt;
  return it->second;
}

}  // namespace plat
