/*
 * Puts on disk what a client looks up about its hall: an ini in the system folder, and a proxy
 * ini, a per-user file and a host list in the hall folder. WriteHallFiles does it in one pass,
 * creating the folders first because the files go into them. It can run again over an existing
 * hall: the machine id stays, and so does a proxy setting the configuration leaves alone.
 */
#include "tools/qp-local-hall/hall_files.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "frame/core/pages/url_helpers.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/messages/random.h"

namespace {

const int kFixedDeposits[6] = {100, 200, 500, 1000, 10000, 30000};

// Sixteen random bytes give 32 hex digits, "%02X" keeping the zero in front (10 becomes "0A"). The
// last digit is cut so that the id and its terminator fit the 32-byte buffer WriteHallFiles reads
// it into.
std::string RandomMachineId() {
  uint8_t bytes[16] = {};
  if (!plat::SystemRandomBytes(bytes, sizeof(bytes))) plat::GetRandom().Fill(bytes, sizeof(bytes));
  std::string id;
  char hex[3];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof(hex), "%02X", b);
    id += hex;
  }
  return id.substr(0, 31);
}

}  // namespace

std::string HallProgramPath(const std::string& hall_folder) { return plat::JoinPath(hall_folder, "qp-local-hall"); }

bool WriteHallFiles(const HallFilesConfig& c, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = "cannot write " + what;
    return false;
  };
  // Names are simply added to the folder, so without its closing '/' "users" would run into the
  // folder's own name.
  for (const std::string& folder :
       {c.system_folder, c.hall_folder, c.hall_folder + "users", c.hall_folder + "Share/advert",
        c.hall_folder + "Share/Image/portrait", c.hall_folder + "Share/Image/Character", c.hall_folder + "replays"}) {
    if (!plat::CreateDirectoryTree(folder)) return fail(folder);
  }

  std::string shared = plat::JoinPath(c.system_folder, "hkmr.ini");
  char id[32] = {};
  plat::GetPrivateProfileString("SYSTEM", "UniqueID", "", id, sizeof(id), shared);
  std::string exe = HallProgramPath(c.hall_folder);
  // An id is made up when the ini has none yet; the path is written on every run.
  if ((!id[0] && !plat::WritePrivateProfileString("SYSTEM", "UniqueID", RandomMachineId().c_str(), shared)) ||
      !plat::WritePrivateProfileString("SYSTEM", "ExePath", exe.c_str(), shared))
    return fail(shared);
  // The hall program the client may start is this program.
  (void)plat::RemoveFile(exe);
  // symlink() refuses a name that exists, hence the removal above, which may find nothing to
  // remove.
  if (!c.hall_program.empty() &&
      symlink(plat::ToNativePath(c.hall_program).c_str(), plat::ToNativePath(exe).c_str()) != 0)
    return fail(exe);

  std::string proxy = plat::JoinPath(c.hall_folder, "VeroVuri.ini");
  if (c.proxy == HallFilesConfig::Proxy::kUse) {
    const bool ok = plat::WritePrivateProfileString("PROXY", "Need", "1", proxy) &&
                    plat::WritePrivateProfileString("PROXY", "Host", c.proxy_host.c_str(), proxy) &&
                    plat::WritePrivateProfileString("PROXY", "Port", std::to_string(c.proxy_port).c_str(), proxy) &&
                    plat::WritePrivateProfileString("PROXY", "Sock", std::to_string(c.proxy_kind).c_str(), proxy) &&
                    plat::WritePrivateProfileString("PROXY", "User", c.proxy_user.c_str(), proxy) &&
                    plat::WritePrivateProfileString("PROXY", "pwd", c.proxy_password.c_str(), proxy);
    if (!ok) return fail(proxy);
  } else if (c.proxy == HallFilesConfig::Proxy::kNone ||
             plat::GetProfileText("PROXY", "Need", "", proxy).empty()) {
    // A [PROXY] the user wrote stays as it is.
    if (!plat::WritePrivateProfileString("PROXY", "Need", "0", proxy)) return fail(proxy);
  }

  std::string user = c.hall_folder + "users/" + std::to_string(c.user_id) + ".dat";
  // Gives Fix0=100 up to Fix5=30000.
  for (int i = 0; i < 6; ++i) {
    std::string key = "Fix" + std::to_string(i);
    if (!plat::WritePrivateProfileString("FIXDEPOSIT", key.c_str(), std::to_string(kFixedDeposits[i]).c_str(), user))
      return fail(user);
  }

  std::string domains;
  // The records follow one another with nothing added between them.
  for (const std::string& host : c.allow_hosts) domains += EncodeAllowListRecord(host, c.allowlist_key);
  std::string allow = c.hall_folder + "Share/advert/domain.dat";
  if (!plat::WriteWholeFile(allow, domains)) return fail(allow);
  return true;
}
