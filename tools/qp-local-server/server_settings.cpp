/*
 * Reads the server ini key by key into a local ServerSettings that starts from the struct's
 * defaults, checking each number against its range on the way. The caller's struct is written only
 * after every value has passed, so a failed load leaves it untouched, and the error text describes
 * the first value that was refused.
 */
#include "tools/qp-local-server/server_settings.h"

#include <cerrno>
#include <cstdlib>

#include "platform/files/files.h"
#include "platform/files/ini_file.h"

namespace {

// An absent or empty key is a success that leaves *value alone, so the caller has to put the
// default there first.
bool ReadNumber(const std::string& ini, const char* section, const char* key, int64_t lo, int64_t hi,
                int64_t* value, std::string* error) {
  const std::string text = plat::GetProfileText(section, key, "", ini);
  if (text.empty()) return true;
  char* end = nullptr;
  errno = 0;
  // Anything without the 0x prefix is decimal, so "010" is 10 and not octal 8, while "0x10" is 16.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  // strtoll clamps a number too big for 64 bits and reports it only through errno, which is why
  // errno is cleared beforehand. The *end test refuses trailing text such as "800ms".
  if (errno || *end || v < lo || v > hi) {
    if (error) *error = std::string("[") + section + "] " + key + " must be a number in " + std::to_string(lo) +
                        ".." + std::to_string(hi);
    return false;
  }
  *value = v;
  return true;
}

template <class T>
bool Read(const std::string& ini, const char* section, const char* key, int64_t lo, int64_t hi, T* out,
          std::string* error) {
  int64_t v = static_cast<int64_t>(*out);
  if (!ReadNumber(ini, section, key, lo, hi, &v, error)) return false;
  *out = static_cast<T>(v);
  return true;
}

}  // namespace

bool LoadServerSettings(const std::string& folder, ServerSettings* out, std::string* error) {
  const std::string ini = plat::JoinPath(folder, kServerIniName);
  ServerSettings s;
  const std::string kind = plat::GetProfileText("room", "Kind", "normal", ini);
  if (kind == "match") {
    s.match = true;
  } else if (kind != "normal") {
    if (error) *error = "[room] Kind must be normal or match";
    return false;
  }
  int64_t robots = 1, bubbles = 0;
  // The chain stops at the first key that fails, so no later key can overwrite its error text.
  const bool ok =
      Read(ini, "room", "Id", 1, INT32_MAX, &s.room_id, error) &&
      Read(ini, "room", "Options", 0, UINT32_MAX, &s.room_options, error) &&
      Read(ini, "room", "Type", 0, UINT32_MAX, &s.room_type, error) &&
      Read(ini, "room", "Tables", 1, 100, &s.tables, error) &&
      Read(ini, "room", "Chairs", 4, 4, &s.chairs, error) &&  // the game is played by four
      Read(ini, "room", "Stake", 0, 1000000, &s.stake, error) &&
      Read(ini, "room", "BaseScore", 0, 1000000, &s.base_score, error) &&
      Read(ini, "room", "MinSilver", 0, INT32_MAX, &s.min_silver, error) &&
      Read(ini, "room", "MaxSilver", 0, INT32_MAX, &s.max_silver, error) &&
      Read(ini, "room", "LeavePenalty", 0, 1000000, &s.leave_penalty, error) &&
      Read(ini, "room", "StartSilver", 0, INT32_MAX, &s.start_silver, error) &&
      Read(ini, "room", "StartScore", INT32_MIN, INT32_MAX, &s.start_score, error) &&
      Read(ini, "match", "Games", 1, 100, &s.match_games, error) &&
      Read(ini, "match", "StartSeconds", 0, 3600, &s.match_start_seconds, error) &&
      Read(ini, "robots", "Enabled", 0, 1, &robots, error) &&
      Read(ini, "robots", "JoinMs", 0, 600000, &s.robot_join_ms, error) &&
      Read(ini, "robots", "MoveMs", 0, 60000, &s.robot_move_ms, error) &&
      Read(ini, "robots", "DealMs", 0, 60000, &s.deal_ms, error) &&
      Read(ini, "robots", "Players", 1, 4, &s.robot_players, error) &&
      Read(ini, "deal", "FirstChair", -1, 3, &s.first_chair, error) &&
      Read(ini, "safebox", "StartBalance", 0, INT64_MAX, &s.start_balance, error) &&
      Read(ini, "chat", "Bubbles", 0, 1, &bubbles, error);
  if (!ok) return false;
  s.robots = robots != 0;
  s.chat_bubbles = bubbles != 0;
  s.safe_password = plat::GetProfileText("safebox", "Password", "", ini);
  if (!s.safe_password.empty()) {
    // Checked only when a password is given; seven digits are refused just as a letter is.
    bool digits = s.safe_password.size() >= 8 && s.safe_password.size() <= 16;
    for (char c : s.safe_password) digits = digits && c >= '0' && c <= '9';
    if (!digits) {
      if (error) *error = "[safebox] Password must be 8 to 16 digits";
      return false;
    }
  }
  *out = s;
  return true;
}
