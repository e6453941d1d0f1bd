#pragma once
// What the benches that seat the program at a server of their own share: the
// program's folder laid out and the hostile test server started on the
// secrets the folder holds.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "bench/program_run.h"
#include "hostile_server.h"
#include "platform/files/secrets.h"

namespace bench {

// Null, with the reason printed under `who`, when either fails.
inline std::unique_ptr<hostile_test::HostileServer> PrepareFolderAndServer(const fs::path& work, const char* who) {
  if (!PrepareFolder(work, who)) return nullptr;
  std::string error;
  const std::optional<plat::Secrets> secrets = plat::LoadSecrets((work / "secrets.ini").string(), &error);
  if (!secrets) {
    std::fprintf(stderr, "%s: %s\n", who, error.c_str());
    return nullptr;
  }
  auto server = std::make_unique<hostile_test::HostileServer>(*secrets);
  if (server->port() == 0) return nullptr;
  return server;
}

}  // namespace bench
