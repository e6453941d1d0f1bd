// A frame application with the game server left out, as the client in the
// test of the hall and the client as two processes. Once it entered the table
// it asks for a signed URL and for a player's details, then sends the URL to
// the hall; it prints what it did.
//
// $QP_TEST_PROGRAM_FOLDER is its program folder (secrets.ini, logs).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "platform/messages/application.h"
#include "platform/files/files.h"
#include "platform/files/secrets.h"

namespace {

// Every server step succeeds at once.
class OfflineConnect : public CGameFrameConnect {
 public:
  explicit OfflineConnect(const plat::Secrets& s) : CGameFrameConnect(s, s.channel_keys[0].data(), 128, 0, 0) {}
  void SelectChannelKey() override {}
  void LoadProxySettings(const std::string&) override {}
  void Disconnect() override {}
  int ConnectServer(const char*, const char*, int, int* proxy_failed) override {
    if (proxy_failed) *proxy_failed = 0;
    return 1;
  }
  int CheckVersion(std::string*, int32_t* major, int32_t* minor) override {
    *major = *minor = 0;
    return 1;
  }
  int RequestEnterGame(std::string*) override { return 1; }
};

class TestClient : public CGameFrameApp {
 public:
  TestClient() : CGameFrameApp("wvbn", 21264, 1, 0) {}

  bool InitInstance() override {
    auto secrets = plat::LoadSecrets(plat::DefaultSecretsPath());
    if (!secrets) return false;
    connect_ = std::make_unique<QrxConnection<OfflineConnect>>(*secrets);
    return CGameFrameApp::InitInstance() && CreateMainWindow();
  }
  CGameFrameConnect* GetConnect() override { return connect_.get(); }

  int EnterGame() override {
    int ok = CGameFrameApp::EnterGame();
    std::printf("client: entered table %d at chair %d of room %d with %d players\n", GetMyTableNo(), GetMyChairNo(),
                GetRoomId(), GetPlayerCount());
    url_ = MakeSignedUrl("https://127.0.0.1/pay", 1);
    std::printf("client: signed url %s\n", url_.c_str());
    std::fflush(stdout);
    RequestHallPlayerDetail(2001);
    return ok;
  }

  void OnHallPlayerDetail(const PlayerRecord& player) override {
    std::printf("client: details of %d at chair %d\n", player.user_id, player.chair);
    std::fflush(stdout);
    SendUrlToHall(url_, 1);
  }

 private:
  std::unique_ptr<CGameFrameConnect> connect_;
  std::string url_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const char* folder = std::getenv("QP_TEST_PROGRAM_FOLDER"); folder && *folder) plat::SetProgramFolder(folder);
  TestClient app;
  int status = plat::RunApplication(argc, argv);
  std::printf("client: ended with %d\n", status);
  std::fflush(stdout);
  return status;
}
