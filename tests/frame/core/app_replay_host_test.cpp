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

  // A recorded table assignment reaches the model.
  proto::TablePlayersHead head{};
  head.table_number = 5;
  head.count = 3;
  WirePlayerRecord wire[3] = {};
  for (int i = 0; i < 3; ++i) {
    head.user_ids[i] = 321 + i;
    wire[i].user_id = 321 + i;
    wire[i].chair = i;
  }
  std::string step = proto::RecordBytes(head);
  for (const WirePlayerRecord& w : wire) step += proto::RecordBytes(w);
  host->DispatchReplayStep(NOTIFY_TABLE_PLAYERS, step.data(), step.size());
  EXPECT_EQ(app.GetChairUserId(2), 323);
  EXPECT_EQ(app.GetTableNo(), 5);
  // A step too short for its handler is dropped like a short notification.
  head.table_number = 6;
  step = proto::RecordBytes(head);
  host->DispatchReplayStep(NOTIFY_TABLE_PLAYERS, step.data(), step.size());
  EXPECT_EQ(app.GetTableNo(), 5);
  host->DispatchReplayStep(NOTIFY_TABLE_PLAYERS, nullptr, 0);
  // A step the recorder never writes is not played, whatever the file says.
  WirePlayerRecord other{};
  other.user_id = 654;
  other.chair = 3;
  host->DispatchReplayStep(NOTIFY_PLAYER_SAT, &other, sizeof(other));
  EXPECT_EQ(app.GetChairUserId(3), 0);

  EXPECT_FALSE(app.IsReplayMode());
  host->EnterReplayMode();
  EXPECT_TRUE(app.IsReplayMode());
  EXPECT_TRUE(app.IsOffline());
}

}  // namespace
