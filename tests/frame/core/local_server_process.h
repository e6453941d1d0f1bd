#pragma once
// qp-local-server as a child process on a free loopback port, with secrets
// and a request script of the test's own; stopped with the object.
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/process.h"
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
  ~LocalServerProcess() {
    if (pid_) {
      kill(*pid_, SIGTERM);
      (void)plat::WaitProcess(*pid_);
    }
  }
  int port() const { return port_; }
  // The secrets as the client loads them from the same file.
  plat::Secrets secrets() const { return *plat::LoadSecrets(dir_.File("secrets.ini")); }

 private:
  void Start(const std::vector<std::string>& mode) {
    (void)plat::WriteWholeFile(dir_.File("secrets.ini"), plat::FormatSecrets(qp_test::TestSecrets()));
    std::vector<std::string> argv{QP_LOCAL_SERVER_BIN, "--port", "0", "--port-file", dir_.File("port"), "--secrets",
                                  dir_.File("secrets.ini")};
    argv.insert(argv.end(), mode.begin(), mode.end());
    pid_ = plat::SpawnProcess(argv);
    for (int i = 0; pid_ && i < 1000; ++i) {
      auto text = plat::ReadWholeFile(dir_.File("port"));
      if (text && !text->empty() && text->back() == '\n') {
        port_ = std::stoi(*text);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  TempDir dir_;
  std::optional<int> pid_;
  int port_ = 0;
};

// A loopback port nobody listens on: connecting is refused at once.
constexpr int kClosedPort = 1;

}  // namespace frame_test
