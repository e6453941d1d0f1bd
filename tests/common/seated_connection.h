#pragma once
// The application seated from hall data, and its connection to a scripted
// local server on loopback: the fixture of the frame's and the game's
// connection tests, which differ only in the application and connection.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/core/app/game_frame_app.h"
#include "frame/core/hall/hall_command_line.h"
#include "net/qrx_log.h"
#include "process_scopes.h"
#include "temp_dir.h"
#include "tests/net/connection_util.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/request_script.h"

namespace qp_test {

template <class App, class Connect>
class SeatedConnectionTest : public ::testing::Test {
 protected:
  // Logs as `log_name` into a fresh program folder and seats the
  // application from `hall_data` as the hall's command line `line` says.
  void Seat(const char* log_name, const HallCommandLine& line, const std::string& hall_data) {
    folder_.emplace(dir_.path());
    QrxLogInit(log_name, 0);
    app_.SetHallCommandLine(line);
    ASSERT_EQ(app_.InitGameFromHallData(hall_data.data(), hall_data.size()), 1);
  }
  // Starts the server and connects to it, with no proxy.
  void StartServer() {
    ServerConfig config;
    config.secrets = secrets_;
    config.record_requests = true;  // the tests look at what the client sent
    ASSERT_TRUE(server_.Start(config));
    connect_.SetThreadId(inbox_.thread());
    connect_.SelectChannelKey();
  }
  void ConnectToServer() {
    int proxy_failed = -1;
    ASSERT_EQ(connect_.ConnectServer("", "127.0.0.1", server_.port(), &proxy_failed), 1);
    EXPECT_EQ(proxy_failed, 0);
  }
  void TearDown() override {
    connect_.Disconnect();
    server_.Stop();
    QrxLogTerm();
    folder_.reset();
  }
  // The last request the server took, once it has taken `n`.
  ServerRequest Taken(size_t n) {
    EXPECT_TRUE(server_.WaitForRequests(n, 10000));
    std::vector<ServerRequest> all = server_.Requests();
    return all.size() >= n ? all[n - 1] : ServerRequest{};
  }
  void Answer(uint32_t request, uint32_t reply, std::string body = {}, uint32_t delay_ms = 0) {
    script_.SetReply(request, {reply, std::move(body), delay_ms});
  }

  TempDir dir_;
  std::optional<ProgramFolderScope> folder_;
  plat::Secrets secrets_ = qp_test::TestSecrets();
  RequestScript script_;
  LocalServer server_{&script_};
  conn_test::Inbox inbox_;
  App app_;
  Connect connect_{secrets_, &app_};
};

}  // namespace qp_test
