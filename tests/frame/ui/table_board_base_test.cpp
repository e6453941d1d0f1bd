// The table board base: notification commands to hooks, the idle-leave
// timer, the room request and the requests with wait tips.
#include <cstring>

#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/system_msg_box.h"
#include "frame/ui/board/table_board_base.h"
#include "tests/frame/ui/frame_ui_test_env.h"

namespace {

// Replaces the hooks with ones that note a short name, so the order of the list is the order in
// which the hooks ran. The QR hook also tells a null body apart.
class HookTable : public TableBoardBase {
 public:
  void OnQrCodeNotify(const void* body, size_t) override { hooks.push_back(body ? "qr" : "qr-null"); }
  void OnPlayerStateNotify(const void*, size_t) override { hooks.push_back("state"); }
  void OnLotteryNotify(const void*, size_t) override { hooks.push_back("lottery"); }
  void OnServerTextNotify(const void*, size_t) override { hooks.push_back("text"); }
  void OnTaskAwardFailNotify(const void*, size_t) override { hooks.push_back("task"); }
  std::vector<std::string> hooks;
};

class TableFrame : public GameFrameBoard {
 public:
  void CreateChildBoards() override {
    table = new HookTable;
    SetMainGameBoard(table);
  }
  HookTable* table = nullptr;
};

class TableBoardTest : public FrameUiTest {
 protected:
  void SetUp() override {
    StartEngine(1024, 700);
    frame_ = StartBoard<TableFrame>();
    table_ = frame_->table;
  }
  // Packs the body pointer and its length into the two event parameters and calls OnEvent
  // directly, so the hooks have run by the time it returns and the body may live on the caller's
  // stack.
  int Send(uint32_t code, const void* body = nullptr, size_t length = 0) {
    EngineEvent e{table_->GetID(), code, reinterpret_cast<uintptr_t>(body), length};
    return table_->OnEvent(&e);
  }
  TableFrame* frame_ = nullptr;
  HookTable* table_ = nullptr;
};

TEST_F(TableBoardTest, NotificationCommandsReachTheirHooks) {
  uint8_t qr[64] = {};
  EXPECT_EQ(Send(CMD_TABLE_NOTIFY_QR_CODE, qr, sizeof(qr)), 1);
  EXPECT_TRUE(table_->hooks.empty());  // empty text at byte 32
  std::strcpy(reinterpret_cast<char*>(qr + 32), "http://qr");
  Send(CMD_TABLE_NOTIFY_QR_CODE, qr, sizeof(qr));
  // The buffer still holds the text at byte 32, but a length of 32 ends just before it. The
  // handler has to go by the length, not by what lies in memory.
  Send(CMD_TABLE_NOTIFY_QR_CODE, qr, 32);  // cut before the text
  Send(CMD_TABLE_NOTIFY_PLAYER_STATE, qr, 8);
  // Answered with 1 but without a hook: the expected list below has no entry for it.
  EXPECT_EQ(Send(CMD_TABLE_NOTIFY_PLAYER_FLAG, qr, 8), 1);
  Send(CMD_TABLE_NOTIFY_LOTTERY_STATUS, qr, 8);
  Send(CMD_TABLE_NOTIFY_SERVER_TEXT, qr, 8);
  Send(CMD_TABLE_NOTIFY_TASK_AWARD_FAILED, qr, 8);
  EXPECT_EQ(Send(12345), 1);
  // The three QR sends leave a single "qr", from the one whose text was both present and within
  // the length.
  EXPECT_EQ(table_->hooks, (std::vector<std::string>{"qr", "state", "lottery", "text", "task"}));
}

// A limit is loaded when the room type has both bits 0x40 and 0x80 and the table info reaches word
// 14. Either bit alone, or 14 words instead of 15, gives -1. Loading and arming are separate: 0
// and -3 are taken over as they are, yet just the positive limit of 15 starts the timer.
TEST_F(TableBoardTest, IdleTimerRunsOnlyInIdleRoomsWithALimit) {
  struct Case {
    uint32_t room_type;
    std::vector<int32_t> info;
    int32_t limit;
    bool armed;
  } cases[] = {
      {0xC0, std::vector<int32_t>(15, 0), 0, false},       {0x40, std::vector<int32_t>(15, 15), -1, false},
      {0x80, std::vector<int32_t>(15, 15), -1, false},     {0xC0, std::vector<int32_t>(15, 15), 15, true},
      {0xC0, std::vector<int32_t>(14, 15), -1, false},     {0xC0, std::vector<int32_t>(15, -3), -3, false},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case keeps a limit or timer from carrying over. The old board goes
    // with the old engine, so frame_ and table_ must be fetched again before use.
    core_.reset();
    StartEngine(1024, 700);
    frame_ = StartBoard<TableFrame>();
    table_ = frame_->table;
    services_.room_type = c.room_type;
    services_.table_info = c.info;
    // Called by hand because the room type and table info were set after the board had started.
    table_->LoadIdleLimit();
    EXPECT_EQ(table_->GetIdleLimit(), c.limit);
    table_->StartIdleTimer();
    EXPECT_EQ(table_->GetIdleTimer() != 0, c.armed);
  }
}

TEST_F(TableBoardTest, IdleTimeoutAsksThePlayerToLeaveAfterTheLimit) {
  services_.room_type = 0xC0;
  services_.table_info.assign(15, 15);
  table_->LoadIdleLimit();
  table_->StartIdleTimer();
  table_->StartIdleTimer();  // still one pending event
  // The limit of 15 counts seconds: 14900 ms is just short of it, and the 200 ms that follow bring
  // the total to 15100 ms, past it.
  Pass(14900);
  EXPECT_TRUE(All<SystemMsgBox>().empty());
  Pass(200);
  std::vector<SystemMsgBox*> boxes = All<SystemMsgBox>();
  // Exactly one box also shows that the second StartIdleTimer did not queue another timeout.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->GetCountdown(), 10);
  EXPECT_EQ(boxes[0]->GetStyle(), 48u);
  EXPECT_EQ(boxes[0]->GetOkEvent().code, CMD_FRAME_LEAVE);
  // The countdown's end leaves the table.
  Pass(11500);
  // The 11500 ms just passed outlast the box's countdown of 10 seconds, so it left without a click
  // and the box is gone.
  EXPECT_TRUE(services_.Has("Leave"));
  EXPECT_EQ(All<SystemMsgBox>().size(), 0u);

  // Stopped in time, nothing comes.
  table_->StartIdleTimer();
  Pass(5000);
  table_->StopIdleTimer();
  EXPECT_EQ(table_->GetIdleTimer(), 0u);
  // Together with the 5000 ms before the stop this is 25 seconds, well beyond the limit, so a
  // timer still pending would have shown its box.
  Pass(20000);
  EXPECT_TRUE(All<SystemMsgBox>().empty());
}

TEST_F(TableBoardTest, RequestsShowTheirWaitTipsAndPassTheReplies) {
  table_->SendRoomRequest();
  // The default room type sends no request; the same call with type 0x2 does.
  EXPECT_FALSE(services_.Has("201302"));
  services_.room_type = 0x2;
  table_->SendRoomRequest();
  EXPECT_TRUE(services_.Has("201302"));

  services_.calls.clear();
  table_->RequestAllowanceConfig(3);
  // The order matters: the tip goes up before the request, and comes down before the reply is
  // passed on, so it does not linger over whatever the reply shows.
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"Tip 正在获取低保配置，请稍等......", "214010 3", "Tip off",
                                                       "ConfigReply 1 "}));
  services_.calls.clear();
  // From here requests fail with an error text. The tip must still be taken down, and the reply
  // carries 0 and that text; its last number, 500 or 700, tells the two claims apart.
  services_.request_ok = 0;
  services_.request_error = "没有低保";
  table_->ClaimAllowance(1, 2);
  table_->ClaimAllowance2(5, 6);
  EXPECT_EQ(services_.calls,
            (std::vector<std::string>{"Tip 正在领取低保，请稍等......", "214000 1 2", "Tip off", "ClaimReply 0 没有低保 500",
                                      "Tip 正在领取低保，请稍等......", "214001 5 6", "Tip off",
                                      "ClaimReply 0 没有低保 700"}));
  services_.calls.clear();
  table_->ClaimSilverReward(9);
  // Requests still fail here. The one box found belongs to this claim or an earlier one, since
  // boxes are counted over the whole engine.
  EXPECT_EQ(services_.calls[1], "201303 9");
  std::vector<SystemMsgBox*> boxes = All<SystemMsgBox>();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->GetStyle(), 48u);

  // Without an application nothing is asked.
  services_.has_app = false;
  services_.calls.clear();
  table_->ClaimSilverReward(9);
  table_->RequestAllowanceConfig(1);
  table_->SendRoomRequest();
  EXPECT_TRUE(services_.calls.empty());
}

TEST_F(TableBoardTest, ReplayBoardOnlyWhenRecordingOrReplaying) {
  table_->CreateReplayBoard();
  // Nothing here has switched on recording or replaying, so the create call leaves the pointer
  // null.
  EXPECT_EQ(table_->GetReplayBoard(), nullptr);
  EXPECT_EQ(table_->GetFrameBoard(), frame_);
  EXPECT_EQ(table_->GetFrameDeferredMessages(), nullptr);
}

}  // namespace

#include "frame/ui/board/app_frame_services.h"

#include <thread>

#include "platform/display/display_service.h"
#include "platform/display/null_display_backend.h"

namespace {

TEST(AppFrameServices, WithoutAnApplicationNothingIsAskedAndTheLeaveQueryFails) {
  AppFrameServices services;
  EXPECT_FALSE(services.HasApp());
  EXPECT_EQ(services.QueryRoomOptions(), kReplyNoConnection);
  std::string error;
  EXPECT_EQ(services.RequestLeaveChecked(&error), 0);
  int32_t word = 0;
  EXPECT_FALSE(services.GetTableInfoWord(14, &word));
  EXPECT_EQ(services.GetShopHost(), "");
  EXPECT_EQ(services.GetMainWindowHandle(), 0u);
  // A usable width is expected even without an application, so callers can place windows by it.
  const plat::RECT area = services.GetWorkArea();
  EXPECT_GT(area.right - area.left, 0);
}

// The work area is what the desktop leaves usable (a task bar below takes
// its height), not the whole screen.
TEST(AppFrameServices, TheWorkAreaIsTheDisplaysUsableArea) {
  plat::DisplayService display(plat::MakeDisplayBackend("null"));
  ASSERT_TRUE(display.Open());
  static_cast<plat::NullDisplayBackend&>(display.backend()).SetScreenArea(plat::PixelRect{0, 0, 1280, 774});
  plat::SetDisplayService(&display);
  plat::RECT area{};
  // The query runs on a second thread while this one serves the display. The lambda ends the
  // serving with Stop, and join then makes sure that area is written before it is read.
  std::thread ui([&] {
    AppFrameServices services;
    area = services.GetWorkArea();
    display.Stop();
  });
  display.Serve();
  ui.join();
  // The display is a local object, so the global pointer to it is cleared before the test ends.
  plat::SetDisplayService(nullptr);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 1280);
  EXPECT_EQ(area.bottom, 774);
}

}  // namespace
