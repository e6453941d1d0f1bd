// The application as the replay board's host: recorded steps reach the
// frame's notification handlers and the model as the server's do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/core/app/game_frame_app.h"
#include "frame/core/connect/game_frame_notify.h"

namespace {

class ReplayApp : public CGameFrameApp {
 public:
  ReplayApp() : CGameFrameApp("wvbn", 21264, 4, 1) {}
  int GetChairCount() override { return 4; }
  CGameFrameNotify* GetNotify() override { return &notify; }
  CGameFrameNotify notify{this};
};

TEST(AppReplayHost, StepsGoThroughTheFramesHandlers) {
  ReplayApp app;
  ReplayHost* host = app.GetReplayHost();
  EXPECT_EQ(host->GetReplayShortName(), "wvbn");
  EXPECT_EQ(host->GetReplayVersionMajor(), 4);
  EXPECT_EQ(host->GetReplayVersionMinor(), 1);
  EXPECT_EQ(host->GetReplayChairCount(), 4);
  EXPECT_EQ(host->GetReplayModel(), static_cast<CTableStateModel*>(&app));

  WirePlayerRecord wire{};
  wire.user_id = 321;
  wire.chair = 2;
  host->DispatchReplayStep(NOTIFY_PLAYER_SAT, &wire, sizeof(wire));
  EXPECT_EQ(app.GetChairUserId(2), 321);
  // A step too short for its handler is dropped like a short notification.
  WirePlayerRecord other{};
  other.user_id = 654;
  other.chair = 3;
  host->DispatchReplayStep(NOTIFY_PLAYER_SAT, &other, 8);
  EXPECT_EQ(app.GetChairUserId(3), 0);
  host->DispatchReplayStep(NOTIFY_PLAYER_SAT, nullptr, 0);

  EXPECT_FALSE(app.IsReplayMode());
  host->EnterReplayMode();
  EXPECT_TRUE(app.IsReplayMode());
  EXPECT_TRUE(app.IsOffline());
}

}  // namespace
