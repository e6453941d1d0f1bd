#pragma once
// qp-local-server as a child process on a free loopback port, with secrets
// and a request script of the test's own; stopped with the object.
#include <optional>
#include <string>
#include <vector>

#include "local_server_run.h"
#include "platform/files/files.h"
#include "platform/files/secrets.h"
#include "temp_dir.h"
#include "test_secrets.h"

namespace frame_test {

class LocalServerProcess {
 public:
  // A server that answers requests from a script.
  explicit LocalServerProcess(const std::string& script) {
    (void)plat::WriteWholeFile(dir_.File("script.txt"), script);
    Start({"--script", dir_.File("script.txt")});
  }
  // A server that plays: its WvBnSvr.ini is `ini`.
  struct Playing {
    std::string ini;
  };
  explicit LocalServerProcess(const Playing& playing) {
    (void)plat::WriteWholeFile(dir_.File("WvBnSvr.ini"), playing.ini);
    Start({"--dir", dir_.path()});
  }
  int port() const { return server_ ? server_->port() : 0; }
  // The secrets as the client loads them from the same file.
  plat::Secrets secrets() const { return *plat::LoadSecrets(dir_.File("secrets.ini")); }

 private:
  void Start(const std::vector<std::string>& mode) {
    (void)plat::WriteWholeFile(dir_.File("secrets.ini"), plat::FormatSecrets(qp_test::TestSecrets()));
    std::vector<std::string> args{"--secrets", dir_.File("secrets.ini")};
    args.insert(args.end(), mode.begin(), mode.end());
    server_.emplace(QP_LOCAL_SERVER_BIN, dir_.File("port"), args);
  }

  TempDir dir_;
  std::optional<qp_test::LocalServerRun> server_;
};

// A loopback port nobody listens on: connecting is refused at once.
constexpr int kClosedPort = 1;

}  // namespace frame_test
