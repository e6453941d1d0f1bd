#pragma once
// The files a hall leaves for the client: the shared ini in the system folder
// (machine id, the hall program's path) and the hall folder's proxy ini,
// per-user file, host allow list and picture folders.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct HallFilesConfig {
  std::string system_folder;  // ends with '/'
  std::string hall_folder;    // ends with '/'
  std::string hall_program;   // linked as the hall folder's program
  int user_id = 0;
  std::vector<std::string> allow_hosts;
  std::array<uint8_t, 16> allowlist_key{};
  // The hall ini's [PROXY]: kept as the user wrote it unless set here.
  enum class Proxy { kKeep, kNone, kUse } proxy = Proxy::kKeep;
  std::string proxy_host;
  int proxy_port = 1080;
  int proxy_kind = 3;  // 1 SOCKS4, 2 SOCKS4a, 3 SOCKS5, 4 HTTP
  std::string proxy_user, proxy_password;
};

// Writes every file; false (with `error`) on the first that fails.
bool WriteHallFiles(const HallFilesConfig& config, std::string* error);

// The path the shared ini names as the hall program.
std::string HallProgramPath(const std::string& hall_folder);
