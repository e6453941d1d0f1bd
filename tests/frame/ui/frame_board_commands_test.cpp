// The frame board's commands: the leave checks, the forced-exit request and
// its answer, the main window's sizes and drags, the pages and the
// forwarders.
#include <cstring>

#include "engine/objects/button.h"
#include "engine/objects/richtext/rich_text_edit.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_request_boxes.h"
#include "frame/ui/side_panel/splitter_bar.h"
#include "frame/ui/board/system_msg_box.h"
#include "tests/engine/core/command_table_cases.h"
#include "tests/frame/ui/frame_ui_test_env.h"

namespace {

// Sends commands to a GameFrameBoard or calls it directly, then judges it by the calls and chat
// lines the services recorded and by the message boxes left open. SetUp starts an engine of 1024
// by 700 and one board, which Send addresses. Fields of the services such as playing, offline or
// room_type are the board's surroundings and are set before the call that depends on them. Tests
// that need another screen size drop core_ and start engine and board anew, after which board_ no
// longer names the board in use.
class FrameCommandTest : public FrameUiTest {
 protected:
  void SetUp() override {
    StartEngine(1024, 700);
    board_ = StartBoard();
  }
  // The event lives on the stack and is handled before Send returns, so a parameter may carry the
  // address of a local, as the drag tests do with their InputSnapshot.
  void Send(uint32_t code, uintptr_t p1 = 0, uintptr_t p2 = 0) {
    EngineEvent e{board_->GetID(), code, p1, p2};
    board_->OnEvent(&e);
  }
  // Leaves out boxes already answered, which may still be among the engine's objects. The list is
  // a copy, so a caller can close boxes while walking through it.
  std::vector<SystemMsgBox*> Boxes() {
    std::vector<SystemMsgBox*> open;
    for (SystemMsgBox* b : All<SystemMsgBox>())
      if (!b->IsDone()) open.push_back(b);
    return open;
  }
  GameFrameBoard* board_ = nullptr;
};

// The leave decision: who is asking, what the server answers, and what
// follows.
TEST_F(FrameCommandTest, LeaveDecisionTable) {
  // kStayBox and kConfirmBox are both plain message boxes; they differ in style and in whether OK
  // sends the leave command. kSecondsLine is a chat line with no box at all.
  enum Outcome { kLeaves, kForcedExitBox, kStayBox, kConfirmBox, kSecondsLine };
  struct Case {
    const char* name;
    int look_on, playing;
    uint32_t reply;
    uint32_t room_type, options;
    int requests_sent;
    int ms_since_request;  // -1: none pending
    Outcome outcome;
  } cases[] = {
      {"looker-on", 1, 1, kReplyGameRunning, 0, 0, 0, -1, kLeaves},
      {"no confirmation asked", 0, 1, 210031, 0, 0, 0, -1, kLeaves},
      {"server text", 0, 1, 60031, 0, 0, 0, -1, kLeaves},
      {"first request", 0, 1, kReplyGameRunning, 0, 0, 0, -1, kForcedExitBox},
      // A failed question leaves at once: the connection may be gone.
      {"query timed out", 0, 1, 1030, 0, 0, 0, -1, kLeaves},
      {"no connection", 0, 1, 1031, 0, 0, 0, -1, kLeaves},
      {"not sent", 0, 1, 0, 0, 0, 0, -1, kLeaves},
      {"no connection in a refusing room", 0, 1, 1031, 0x2, 0x4000, 0, -1, kLeaves},
      {"request pending", 0, 1, kReplyGameRunning, 0, 0, 1, 5400, kSecondsLine},
      {"request expired", 0, 1, kReplyGameRunning, 0, 0, 1, 30000, kForcedExitBox},
      {"two sent", 0, 1, kReplyGameRunning, 0, 0, 2, 40000, kConfirmBox},
      {"room type bit 1", 0, 1, kReplyGameRunning, 0x2, 0, 0, -1, kConfirmBox},
      {"refusing room", 0, 1, kReplyGameRunning, 0x2, 0x4000, 0, -1, kStayBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Traces of the previous case go first: the recorded calls and chat, and boxes still open,
    // which would otherwise be counted among this case's.
    services_.calls.clear();
    services_.chat.clear();
    for (SystemMsgBox* b : Boxes()) b->OnCancel();
    Pass(20);
    // A leave that went ahead is the board's last: each case has a board of its own.
    board_ = StartBoard();
    services_.look_on = c.look_on;
    services_.playing = c.playing;
    services_.room_options_reply = c.reply;
    services_.room_type = c.room_type;
    services_.room_options = c.options;
    services_.info.forced_exit_requests = c.requests_sent;
    // A tick of 0 stands for no request. Otherwise the request is dated back from now, so 5400
    // means it was sent 5.4 seconds ago.
    services_.info.forced_exit_tick = c.ms_since_request < 0 ? 0 : plat::GetTickCount() - c.ms_since_request;

    board_->ConfirmLeave();
    const std::vector<SystemMsgBox*> boxes = Boxes();
    switch (c.outcome) {
      case kLeaves:
        EXPECT_TRUE(services_.Has("Leave"));
        EXPECT_TRUE(services_.Has("Left"));
        EXPECT_TRUE(boxes.empty());
        break;
      case kForcedExitBox:
        ASSERT_EQ(boxes.size(), 1u);
        // QuitRequestBox is itself a SystemMsgBox, so Boxes finds both kinds and the cast tells
        // the forced-exit box from a plain one.
        EXPECT_NE(dynamic_cast<QuitRequestBox*>(boxes[0]), nullptr);
        EXPECT_EQ(board_->GetQuitRequestBox(), boxes[0]);
        EXPECT_FALSE(services_.Has("Leave"));
        break;
      case kStayBox:
      case kConfirmBox: {
        ASSERT_EQ(boxes.size(), 1u);
        SystemMsgBox* box = boxes[0];
        EXPECT_EQ(dynamic_cast<QuitRequestBox*>(box), nullptr);
        EXPECT_EQ(box->GetCountdown(), 5);
        EXPECT_EQ(box->GetStyle(), c.outcome == kStayBox ? 0x31u : 0x35u);
        // On the stay box both answers carry code 0, so neither leads out of the table; on the
        // confirm box only OK carries the leave command.
        EXPECT_EQ(box->GetOkEvent().code, c.outcome == kStayBox ? 0u : CMD_FRAME_LEAVE);
        EXPECT_EQ(box->GetCancelEvent().code, 0u);
        EXPECT_FALSE(services_.Has("Leave"));
        break;
      }
      case kSecondsLine:
        ASSERT_EQ(services_.chat.size(), 1u);
        // A request holds for 30 seconds: 5400 ms have gone by, five whole seconds, which leaves
        // the 25 in the text. The row with 30000 ms is the first moment a new request is allowed.
        EXPECT_EQ(services_.chat[0], " <c=2906200>已经请求退出，请耐心等候其他玩家回应(25秒)。\r\n");
        EXPECT_TRUE(boxes.empty());
        break;
    }
    // The question about the room is demanded for players only; a looker-on's row leaves it open
    // whether it was asked.
    if (!c.look_on) {
      EXPECT_TRUE(services_.Has("RoomOptions"));
    }
    services_.calls.clear();
    // Closes the forced-exit box through its own Cancel, so that the board holds no open request
    // when the next case begins.
    if (GameObject* open = board_->GetQuitRequestBox()) static_cast<SystemMsgBox*>(open)->OnCancel();
    Pass(20);
  }
}

TEST_F(FrameCommandTest, ConfirmedLeaveReportsStopsAndCloses) {
  // This room type leads to the plain confirm box, whose OK sends the leave command, instead of
  // the box that asks for a forced exit.
  services_.room_type = 0x2;
  board_->ConfirmLeave();
  ASSERT_EQ(Boxes().size(), 1u);
  Boxes()[0]->OnOk();
  // Only the last four calls are compared, because the question about the room comes before them.
  // Their order matters: the table is left first, then the hall is told, then the connection is
  // stopped, and the notice of having left comes last.
  const std::vector<std::string> tail(services_.calls.end() - 4, services_.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Leave", "ReportToHall", "StopComm", "Left"}));
}

TEST_F(FrameCommandTest, ManyEndNoticesLeaveOnce) {
  // A server that ends the table's games many times over opens a notice each time.
  for (int i = 0; i < 28; ++i) board_->ShowNoticeBox("有玩家未入座，游戏结束。", 5, 1, nullptr);
  // All 28 notices stand open together, and OK on any of them asks to leave. The first one leaves;
  // the other 27 must find the board already gone and record nothing more.
  std::vector<SystemMsgBox*> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 28u);
  for (SystemMsgBox* box : boxes) box->OnOk();
  EXPECT_EQ(services_.Count("Leave"), 1);
  EXPECT_EQ(services_.Count("Left"), 1);
}

TEST_F(FrameCommandTest, ARefusedLeaveShowsTheReasonAndNeverLeavesAgain) {
  // A refusal text makes the services turn the leave down, so the board shows the text and stays
  // at the table.
  services_.leave_refusal = "离开游戏失败，请等待本局结果提交。";
  board_->LeaveTable();
  EXPECT_FALSE(services_.Has("Left"));
  ASSERT_EQ(Boxes().size(), 1u);
  SystemMsgBox* box = Boxes()[0];
  // Both answers carry code 0. With the leave command on either one, the end of the countdown
  // could ask again, be refused again and open the next box without end.
  EXPECT_EQ(box->GetOkEvent().code, 0u);
  EXPECT_EQ(box->GetCancelEvent().code, 0u);
  // The countdown runs out: nothing is asked again.
  Pass(9000);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(services_.Count("Leave"), 1);
  EXPECT_FALSE(services_.Has("Left"));
}

TEST_F(FrameCommandTest, ForcedExitRequestCarriesTheTypedReasonAndIsCounted) {
  services_.silver = 1;
  board_->ShowForcedExitRequest();
  auto* box = dynamic_cast<QuitRequestBox*>(board_->GetQuitRequestBox());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->PanelObject::GetTitle(), "请求强退");
  EXPECT_DOUBLE_EQ(box->GetZ(), 90000);
  EXPECT_EQ(Played("SndHi"), 1);
  // A second call while it is open makes no other box.
  board_->ShowForcedExitRequest();
  EXPECT_EQ(Boxes().size(), 1u);
  // Typing into the input, at most 60 bytes, never half a character.
  RichTextEdit* input = box->GetInput();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetMaxLength(), 60);
  // Feeds one character straight to the input's event handler, past the keyboard. A two-byte
  // character travels in one value with its lead byte lowest.
  auto type = [input](uint32_t bytes) {
    InputSnapshot in;
    in.character = bytes;
    EngineEvent e{input->GetID(), EVENT_CHAR, 0, reinterpret_cast<uintptr_t>(&in)};
    input->OnEvent(&e);
  };
  type(0xC3CE);  // a GBK pair: lead byte 0xCE, trail 0xC3
  type('a');
  // The literal is split because a hex escape takes in all hex digits that follow: written
  // together, \xC3a would be read as one escape.
  EXPECT_EQ(box->GetReason(), "\xCE\xC3" "a");
  // Three bytes are in already, and 40 more make 43. Of the 17 left, eight pairs fill 16, giving
  // 59; a ninth pair would need 61 and is refused whole. That is why 59 is accepted below as well
  // as 60.
  for (int i = 0; i < 40; ++i) type('x');
  for (int i = 0; i < 40; ++i) type(0xC3CE);
  EXPECT_LE(box->GetReason().size(), 60u);
  EXPECT_GE(box->GetReason().size(), 59u);

  // Copied before OnOk, since the box is closed by it and the reason is needed afterwards for the
  // comparison.
  const std::string typed = box->GetReason();
  box->OnOk();
  EXPECT_EQ(services_.calls.back(), "ForcedExit " + typed);
  EXPECT_EQ(services_.info.forced_exit_requests, 1);
  EXPECT_EQ(services_.info.forced_exit_tick, plat::GetTickCount());
  EXPECT_EQ(board_->GetQuitRequestBox(), nullptr);
  Pass(20);

  // An empty input sends an empty reason; Cancel sends nothing.
  board_->ShowForcedExitRequest();
  static_cast<SystemMsgBox*>(board_->GetQuitRequestBox())->OnOk();
  EXPECT_EQ(services_.calls.back(), "ForcedExit ");
  board_->ShowForcedExitRequest();
  // Counted after the box is open, so that only calls made by Cancel itself would show.
  const size_t before = services_.calls.size();
  static_cast<SystemMsgBox*>(board_->GetQuitRequestBox())->OnCancel();
  EXPECT_EQ(services_.calls.size(), before);
  EXPECT_EQ(board_->GetQuitRequestBox(), nullptr);
}

TEST_F(FrameCommandTest, FitToggleAndMinimise) {
  // 1279 and 1280 lie on either side of the limit: from 1280 the normal window is 1050 wide with
  // the side panel open, below it is 800 wide with the panel folded.
  struct Case {
    int work_width;
    int normal_width;
    bool folds;
  } cases[] = {{1280, 1050, false}, {1279, 800, true}, {1600, 1050, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.work_width);
    core_.reset();
    services_.calls.clear();
    services_.work_area = plat::RECT{0, 0, c.work_width, 900};
    // The window starts out filling the work area, so the first toggle goes to the normal size and
    // the second one back to full.
    services_.window = services_.work_area;
    StartEngine(c.work_width, 900);
    auto* board = StartBoard();
    ASSERT_EQ(board->GetSplitterBar()->IsOpen(), 1);
    board->ToggleFitWindow();
    EXPECT_EQ(services_.calls.back(), "Place 100,100 " + std::to_string(c.normal_width) + "x600");
    EXPECT_EQ(board->GetFitMode(), 0);
    EXPECT_EQ(board->FillsWorkArea(), 0);
    // Folding does not lose the width: the field keeps 250 for the next opening, while the open
    // width, the room really taken, drops to 0.
    EXPECT_EQ(board->GetSidePanelWidthField(), 250);
    EXPECT_EQ(board->GetSidePanelWidth(), 250);
    EXPECT_EQ(board->GetSplitterBar()->IsOpen(), c.folds ? 0 : 1);
    EXPECT_EQ(board->GetSidePanelOpenWidth(), c.folds ? 0 : 250);
    board->ToggleFitWindow();
    EXPECT_EQ(services_.calls.back(), "Place 0,0 " + std::to_string(c.work_width) + "x900");
    EXPECT_EQ(board->GetFitMode(), 1);
    EXPECT_EQ(board->GetSidePanelWidthField(), c.work_width >= 1280 ? 282 : 284);
  }
  // The loop replaced engine and board several times, so the pointer from SetUp is dropped and the
  // current board is reached through Instance.
  board_ = nullptr;
  EngineEvent min{0, CMD_FRAME_MINIMIZE, 0, 0};
  GameFrameBoard::Instance()->OnEvent(&min);
  EXPECT_EQ(services_.calls.back(), "Minimize");
}

// A restore gives the normal size, whatever size the window had before it
// was maximised, where it was, but never past the work area's edges.
TEST_F(FrameCommandTest, RestoreGivesTheNormalSizeInsideTheWorkArea) {
  // The restored place is the old one, pulled back inside the area. For a right edge of 1450 the
  // left becomes 1280 - 1050 = 230, and for a bottom of 1300 the top becomes 1024 - 600 = 424.
  // Where the area is too low, as with 24 to 600, the top edge wins over the bottom one: 24, not
  // 0. The second screen shows that the area's own left edge counts, not zero.
  struct Case {
    const char* name;
    plat::RECT area;
    plat::RECT window;  // before the first toggle
    const char* restored;
  } cases[] = {
      {"a size the user gave it", {0, 0, 1280, 1024}, {200, 150, 1230, 790}, "Place 200,150 1050x600"},
      {"a window past the right and bottom edges", {0, 0, 1280, 1024}, {400, 700, 1450, 1300}, "Place 230,424 1050x600"},
      {"a window left of and above the area", {0, 30, 1280, 1024}, {-50, 0, 1000, 600}, "Place 0,30 1050x600"},
      {"a screen of the normal size", {0, 0, 800, 600}, {0, 0, 800, 600}, "Place 0,0 800x600"},
      {"a screen smaller than the normal size", {0, 24, 800, 600}, {0, 24, 800, 600}, "Place 0,24 800x600"},
      {"a second screen", {1280, 0, 2080, 600}, {1280, 0, 2080, 600}, "Place 1280,0 800x600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core_.reset();
    services_.calls.clear();
    services_.work_area = c.area;
    services_.window = c.window;
    StartEngine(c.area.right - c.area.left, c.area.bottom - c.area.top);
    auto* board = StartBoard();
    // A window that does not fill the area is maximised first.
    if (!board->UpdateFillsWorkArea()) board->ToggleFitWindow();
    ASSERT_EQ(board->UpdateFillsWorkArea(), 1);
    board->ToggleFitWindow();
    EXPECT_EQ(services_.calls.back(), c.restored);
    EXPECT_EQ(board->GetFitMode(), 0);
  }
  board_ = nullptr;
}

TEST_F(FrameCommandTest, DraggingTheTitleBarMovesTheWindowAndRestoresAFullOneFirst) {
  services_.work_area = plat::RECT{0, 0, 1280, 1024};
  services_.window = plat::RECT{200, 150, 1250, 750};  // normal size, not filling
  InputSnapshot at{};
  // The pointer is given inside the window, the drag is kept in screen coordinates: 200 + 30 = 230
  // and 150 + 10 = 160.
  at.pointer_x = 30;
  at.pointer_y = 10;
  Send(CMD_FRAME_DRAG, 0, 0);  // no drag under way: nothing
  EXPECT_FALSE(services_.Has("Place 100,100 1050x600"));
  Send(CMD_FRAME_DRAG_BEGIN, 0, reinterpret_cast<uintptr_t>(&at));
  EXPECT_EQ(board_->GetDragX(), 230);
  EXPECT_EQ(board_->GetDragY(), 160);
  // The cursor has moved 250 - 230 = 20 across and 170 - 160 = 10 down, so the window goes from
  // 200,150 to 220,160.
  services_.cursor = plat::POINT{250, 170};
  Send(CMD_FRAME_DRAG);
  // By the drag's distance from where the window is, whatever the normal place was.
  EXPECT_EQ(board_->GetNormalX(), 220);
  EXPECT_EQ(board_->GetNormalY(), 160);
  EXPECT_EQ(services_.calls.back(), "Place 220,160 1050x600");
  // The start of the drag follows the cursor, so the next step measures only the new movement and
  // does not add the old one again.
  EXPECT_EQ(board_->GetDragX(), 250);
  Send(CMD_FRAME_DRAG_END);
  // -1 marks that no drag is under way; drag commands that arrive then move nothing.
  EXPECT_EQ(board_->GetDragX(), -1);

  // A window that fills the work area goes back to its normal size under the cursor.
  services_.window = services_.work_area;
  Send(CMD_FRAME_DRAG_BEGIN, 0, reinterpret_cast<uintptr_t>(&at));
  services_.cursor = plat::POINT{640, 12};
  Send(CMD_FRAME_DRAG);
  // The free width is shared out in proportion to the cursor: at 640 of 1280, half of 230 lies to
  // the left, 115. The shrunken window then spans 115 to 1165 and still has the cursor over it.
  EXPECT_EQ(board_->GetNormalX(), (1280 - 1050) * 640 / 1280);
  EXPECT_EQ(board_->GetNormalY(), (1024 - 700) * 12 / 1024);
  EXPECT_EQ(services_.calls.back(), "Place 115,3 1050x600");
  EXPECT_EQ(board_->GetFitMode(), 0);
}

TEST_F(FrameCommandTest, TitleButtonsAndPages) {
  Send(CMD_FRAME_CLOSE);
  EXPECT_EQ(services_.calls.back(), "Close");
  Send(CMD_FRAME_SHOP);
  EXPECT_EQ(services_.calls.back(), "Hall http://shop.example.com 1");
  const size_t n = services_.calls.size();
  // A negative clothes id opens nothing, whereas 0 is a valid id and gets its own query.
  board_->OpenShop(-1);
  EXPECT_EQ(services_.calls.size(), n);
  board_->OpenShop(0);
  EXPECT_EQ(services_.calls.back(), "Hall http://shop.example.com/?clothesid=0 1");
  // Offline there is no hall to show the page, so the same address goes to the browser instead.
  services_.offline = 1;
  board_->OpenShop(12);
  EXPECT_EQ(services_.calls.back(), "Browser http://shop.example.com/?clothesid=12 0");
  // Award pages: the award id at offset 36 of the last match result.
  const int32_t award = 4321;
  std::memcpy(board_->MatchResultRecord() + 36, &award, 4);
  Send(CMD_MATCH_AWARD_CLAIM);
  EXPECT_EQ(services_.calls.back(), "Hall http://match.example.com/award?id=3&act=lj&awardid=4321 1");
  // Unlike the claim, the exchange address carries no award id.
  Send(CMD_MATCH_AWARD_EXCHANGE);
  EXPECT_EQ(services_.calls.back(), "Hall http://match.example.com/award?id=3&act=dj 1");
  // Pages without an address: the user is told instead of nothing happening.
  services_.award_url.clear();
  services_.shop_host.clear();
  // Both counts are taken before the three commands, so that exactly three new chat lines and no
  // new call can be told apart from what came earlier.
  const size_t before = services_.calls.size(), lines = services_.chat.size();
  Send(CMD_MATCH_AWARD_CLAIM);
  Send(CMD_FRAME_SHOP);
  board_->OpenShop(12);
  EXPECT_EQ(services_.calls.size(), before);
  ASSERT_EQ(services_.chat.size(), lines + 3);
  EXPECT_NE(services_.chat[lines].find("领奖网页打不开"), std::string::npos);
  EXPECT_NE(services_.chat[lines + 1].find("商城打不开"), std::string::npos);
  EXPECT_NE(services_.chat[lines + 2].find("商城打不开"), std::string::npos);
  // Requests the boards raise.
  Send(CMD_EXIT_REQUEST_ANSWER, 77, 1);
  EXPECT_EQ(services_.calls.back(), "Answer 77 1");
  Send(CMD_MATCH_BEGIN_REQUEST);
  EXPECT_EQ(services_.calls.back(), "201221");
  const size_t m = services_.calls.size();
  // With no game being played the check sends nothing; the same command sends its request once
  // playing is set.
  Send(CMD_GAME_START_CHECK);
  EXPECT_EQ(services_.calls.size(), m);
  services_.playing = 1;
  Send(CMD_GAME_START_CHECK);
  EXPECT_EQ(services_.calls.back(), "201161");
  // Commands that need the missing detail board do nothing.
  Send(CMD_DETAIL_CLOSE);
  Send(CMD_DETAIL_POINTER_ENTERED);
  board_->RequestForDetailUser();
  // The last call is still the one from the start check, so the three detail commands above added
  // no different call after it.
  EXPECT_EQ(services_.calls.back(), "201161");
  services_.offline = 0;
  board_->ShowUserDetails(5, 1);
  EXPECT_EQ(services_.calls.back(), "HallDetail 5");
}

// Records what reaches it, and the list refresh apart.
class EventBoard : public Board {
 public:
  // The log belongs to the frame that made the board and is only borrowed here, so it has to
  // outlive the board's last event.
  explicit EventBoard(std::vector<std::string>* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  int OnEvent(const EngineEvent* e) override {
    // The plus sign says that the first parameter was not zero, here that the player's address
    // came along; it says nothing about the record behind it.
    log_->push_back(tag_ + std::to_string(e->code) + (e->param1 ? "+" : ""));
    return 1;
  }

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

// Replaces the real child boards by two recorders, S for the side panel and T for the table board.
// Both write to one log, which is what makes the order between them visible.
class ForwardingFrame : public GameFrameBoard {
 public:
  void CreateChildBoards() override {
    SetSubSystemBoard(new EventBoard(&log, "S"));
    SetMainGameBoard(new EventBoard(&log, "T"));
  }
  std::vector<std::string> log;
};

TEST_F(FrameCommandTest, ForwardersReachTheTableBoardAndTheSidePanelInOrder) {
  auto* board = StartBoard<ForwardingFrame>();
  PlayerRecord player{};
  player.user_id = 9;
  // Table events reach the table board before the side panel, and those that change who is seated
  // or watching end with 80000019, the list refresh, for the side panel alone. Chair records go
  // the other way round, side panel first. A recharge is for the side panel only and the end of a
  // replay for the table board only.
  struct Case {
    std::function<void()> call;
    std::vector<std::string> expected;
  } cases[] = {
      {[&] { board->ForwardTableAssigned(); }, {"T80000018", "S80000018", "S80000019"}},
      {[&] { board->ForwardPlayerEntered(&player); }, {"T80000014+", "S80000014+", "S80000019"}},
      {[&] { board->ForwardPlayerLeft(&player); }, {"T80000016+", "S80000016+", "S80000019"}},
      {[&] { board->ForwardLookerOnEntered(&player); }, {"T80000015+", "S80000015+", "S80000019"}},
      {[&] { board->ForwardLookerOnLeft(&player); }, {"T80000017+", "S80000017+", "S80000019"}},
      {[&] { board->ForwardTableChanged(); }, {"T80000020", "S80000020", "S80000019"}},
      {[&] { board->ForwardSilverChanged(&player); }, {"T80000021+", "S80000021+"}},
      {[&] { board->ForwardRecharge(&player); }, {"S80000104+"}},
      {[&] { board->ForwardChairRecords(&player); }, {"S80000062+", "T80000062+"}},
      {[&] { board->NotifyTableBoardReplayDone(); }, {"T80000003"}},
  };
  for (const Case& c : cases) {
    // Starting the board or the previous row may have logged events, and the comparison is with
    // the whole log.
    board->log.clear();
    c.call();
    EXPECT_EQ(board->log, c.expected);
  }
  // The looker-on who left is gone from the record.
  board->ForwardLookerOnLeft(&player);
  // Leaving clears the caller's own record through the pointer, so code that needs the user id has
  // to read it before forwarding.
  EXPECT_EQ(player.user_id, 0);
}

}  // namespace

namespace {

// Which row of the frame's table each code reaches; the codes between and
// around the rows reach none and go on to the board.
TEST(FrameCommandTable, EachCodeReachesItsRow) {
  // Null means that no row takes the code. The neighbours on both sides of a run of rows are
  // listed to catch a range that is one too long or too short, and 0 and 0xFFFFFFFF stand for the
  // two ends. Several codes may share a row, as 80000089 and 80000091 do.
  const CommandCase cases[] = {
      {80000005, nullptr},
      {80000006, "match begin request"},
      {80000007, nullptr},
      {80000008, "forced exit reason"},
      {80000009, "forced exit cancel"},
      {80000010, "exit request answer"},
      {80000011, nullptr},
      {80000023, nullptr},
      {80000024, "game start check"},
      {80000025, nullptr},
      {80000027, "match record"},
      {80000028, nullptr},
      {80000029, "match record"},
      {80000030, nullptr},
      {80000038, nullptr},
      {80000039, "match sign up"},
      {80000040, "match give up"},
      {80000041, "detail buy clothes"},
      {80000042, "detail user"},
      {80000043, nullptr},
      {80000045, "match countdown tick"},
      {80000046, nullptr},
      {80000047, "detail show"},
      {80000048, "detail hide"},
      {80000049, "detail pointer entered"},
      {80000050, "detail pointer check"},
      {80000051, "detail close"},
      {80000052, nullptr},
      {80000085, nullptr},
      {80000086, "settings"},
      {80000087, "help"},
      {80000088, "shop"},
      {80000089, "close window"},
      {80000090, "leave table"},
      {80000091, "close window"},
      {80000092, nullptr},
      {80000093, nullptr},
      {80000094, "fit window"},
      {80000095, "minimise window"},
      {80000096, "drag window"},
      {80000097, "drag begin"},
      {80000098, "drag end"},
      {80000099, "award claim"},
      {80000100, "award exchange"},
      {80000101, nullptr},
      {80000105, nullptr},
      {80000106, nullptr},
      {80000108, "leave as a drop"},
      {0, nullptr},
      {0xFFFFFFFFu, nullptr},
  };
  ExpectCommandRows(GameFrameBoard::OwnCommands(), cases);
}

// What a row does, seen through the services; the frame keeps its own
// commands (1) and a code it does not know does nothing there.
TEST_F(FrameCommandTest, RowsDoWhatTheyName) {
  // 80000024 appears twice, since its row acts only while a game is played. The command that
  // leaves stands last: all rows share one board, and a board that has left does not leave again.
  struct Case {
    uint32_t code;
    uintptr_t p1, p2;
    int playing;
    const char* call;  // the services' last call; null: none
  } cases[] = {
      {80000006, 0, 0, 0, "201221"},
      {80000010, 77, 1, 0, "Answer 77 1"},
      {80000024, 0, 0, 0, nullptr},
      {80000024, 0, 0, 1, "201161"},
      {80000088, 0, 0, 0, "Hall http://shop.example.com 1"},
      {80000089, 0, 0, 0, "Close"},
      {80000091, 0, 0, 0, "Close"},
      {80000095, 0, 0, 0, "Minimize"},
      {80000092, 0, 0, 0, nullptr},
      {80000101, 0, 0, 0, nullptr},
      {80000108, 0, 0, 0, "Left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Emptied for each row, so that a null expectation can demand that nothing at all was
    // recorded.
    services_.calls.clear();
    services_.playing = c.playing;
    EngineEvent e{board_->GetID(), c.code, c.p1, c.p2};
    const int result = board_->OnEvent(&e);
    // Only codes with a row must report 1; the result for the others is left unchecked.
    if (FindCommand(GameFrameBoard::OwnCommands(), c.code)) {
      EXPECT_EQ(result, 1);
    }
    if (c.call) {
      ASSERT_FALSE(services_.calls.empty());
      EXPECT_EQ(services_.calls.back(), c.call);
    } else {
      // The message after << is built only when the check fails, and then the list has a first
      // entry to show.
      EXPECT_TRUE(services_.calls.empty()) << services_.calls.front();
    }
  }
}

}  // namespace
