#pragma once
// The program folder as play.sh and the installer lay it out: the client,
// the tests' keys beside it (readable by the owner only), the skins, the
// settings file and an empty hall folder. For what runs the whole program.
#include <filesystem>
#include <string>

#include "platform/files/secrets.h"
#include "platform/files/files.h"
#include "test_secrets.h"

namespace qp_test {

// Lays it out in `folder` (made if missing) from the built `client` and the
// skin builder's `skin_dist`; "" or what went wrong. The build names those
// two in literals, the program's text of their paths.
inline std::string AssembleProgramFolder(const std::string& folder, const std::string& client_built,
                                         const std::string& skin_dist) {
  namespace fs = std::filesystem;
  const fs::path dir(folder), dist(plat::ToNativePath(skin_dist));
  const std::string client = plat::ToNativePath(client_built);
  std::error_code ec;
  fs::create_directories(dir / "hall", ec);
  if (!ec) fs::copy_file(client, dir / "wvbn", fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::permissions(dir / "wvbn", fs::perms::owner_all, ec);
  if (ec) return "the client could not be put in " + folder + ": " + ec.message();
  const std::string secrets = (dir / "secrets.ini").string();
  if (!plat::WriteWholeFile(secrets, plat::FormatSecrets(TestSecrets())))
    return "no keys file could be written in " + folder;
  fs::permissions(secrets, fs::perms::owner_read | fs::perms::owner_write, ec);
  if (!ec) fs::create_directory_symlink(dist / "skins", dir / "skins", ec);
  if (!ec && fs::exists(dist / "wvbn.ini")) fs::copy_file(dist / "wvbn.ini", dir / "wvbn.ini", ec);
  return ec ? "the program folder " + folder + " could not be laid out: " + ec.message() : std::string();
}

}  // namespace qp_test
