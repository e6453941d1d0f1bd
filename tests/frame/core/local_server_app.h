#pragma once
// A frame application on the real connection to a local server, started as
// the hall starts it for a user; it waits for nothing and ends with the
// object. The notification handlers are the frame's, or the test's own.
#include <memory>
#include <string>

#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/connect/game_frame_notify.h"

namespace frame_test {

// The hall's command line for `user` at no table yet, the server on `port`.
inline std::string HallCommandLine(int user, int port) {
  return "\"7|127.0.0.1|12|0|0|" + std::to_string(user) + "|0|0|0|0|九鸦翎|" + std::to_string(port) + "|4|0|0\"";
}

template <class Notify = CGameFrameNotify>
class LocalServerApp : public CGameFrameApp {
 public:
  LocalServerApp(const plat::Secrets& secrets, int user, int port)
      : CGameFrameApp("wvbn", 21264, 4, 0),
        command_line(HallCommandLine(user, port)),
        connect_(std::make_unique<QrxConnection<CGameFrameConnect>>(secrets, nullptr, 0, 0, 0)) {}
  ~LocalServerApp() override { ExitInstance(); }
  std::string command_line;
  Notify notify{this};

  int GetChairCount() override { return 4; }
  CGameFrameConnect* GetConnect() override { return connect_.get(); }
  CGameFrameNotify* GetNotify() override { return &notify; }

 protected:
  std::string GetCommandLineText() override { return command_line; }
  void SleepMs(uint32_t) override {}

 private:
  std::unique_ptr<CGameFrameConnect> connect_;
};

}  // namespace frame_test
