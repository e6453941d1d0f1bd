// The frame's message boxes (buttons, countdown, close button, link), the
// request boxes' sizes, their stacking on the frame board, the system board,
// the corner notice, another player's leave request and the auto-play marker.
#include <cstring>

#include "engine/core/util/error_box.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/message_box_object.h"
#include "engine/objects/picture.h"
#include "frame/ui/board/frame_commands.h"
#include "frame/ui/board/frame_request_boxes.h"
#include "frame/ui/board/system_msg_box.h"
#include "tests/engine/core/pointer_drag.h"
#include "tests/frame/ui/frame_ui_test_env.h"

namespace {

// Runs each test on a started frame board with a separate Receiver object as the target of the
// boxes' events, so what a box sends can be read after the box itself is gone.
class FrameBoxTest : public FrameUiTest {
 protected:
  void SetUp() override {
    StartEngine(1024, 700);
    board_ = StartBoard();
    receiver_ = new Receiver;
    objects_->AddObject(receiver_, nullptr);
  }
  SystemMsgBox* Open(uint32_t style, int seconds, bool with_cancel = true) {
    // The two events differ in code and in param1; Results() reads param1 alone, so 1 stands for
    // OK and 2 for Cancel in the tables below.
    EngineEvent ok{receiver_->GetID(), kClicked, 1, 0};
    EngineEvent cancel{receiver_->GetID(), kClicked + 1, 2, 0};
    board_->ShowMessageBox("一行字", &ok, with_cancel ? &cancel : nullptr, seconds, static_cast<int>(style), "qzf疑问");
    std::vector<SystemMsgBox*> boxes = All<SystemMsgBox>();
    // The last box in the list is taken as the one just opened. Null means that none opened.
    return boxes.empty() ? nullptr : boxes.back();
  }
  // What the receiver got: 1 OK, 2 Cancel, 0 nothing.
  std::vector<uintptr_t> Results() const {
    std::vector<uintptr_t> r;
    for (const EngineEvent& e : receiver_->events) r.push_back(e.param1);
    return r;
  }
  GameFrameBoard* board_ = nullptr;
  Receiver* receiver_ = nullptr;
};

// Ends a box in each possible way and checks that exactly one event comes of it. In these cases a
// countdown that runs out cancels when the style has bit 4 (5, 21, 52) and otherwise confirms
// (48). Style 52 shows that this does not depend on a second button: it has none, yet expiry sends
// the cancel event.
TEST_F(FrameBoxTest, ButtonsCloseButtonAndCountdownActOnceEach) {
  enum Action { kOk, kCancel, kClose, kExpire };
  struct Case {
    uint32_t style;
    Action action;
    uintptr_t result;
  } cases[] = {
      {0, kOk, 1},     {1, kOk, 1},      {1, kCancel, 2},     {48, kClose, 1},   {5, kClose, 2},
      {48, kExpire, 1}, {5, kExpire, 2}, {52, kExpire, 2},    {21, kExpire, 2},  {53, kClose, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + "/" + std::to_string(c.action));
    receiver_->events.clear();
    SystemMsgBox* box = Open(c.style, 10);
    ASSERT_NE(box, nullptr);
    const bool two = c.style & SystemMsgBox::kStyleTwoButtons;
    ASSERT_NE(box->GetOkButton(), nullptr);
    EXPECT_EQ(box->GetCancelButton() != nullptr, two);
    ASSERT_NE(box->GetCloseButton(), nullptr);
    // The close button does what Cancel would do if there is one, and otherwise what OK does. That
    // is why style 48 closes with 1 and style 5 with 2.
    EXPECT_EQ(box->GetCloseButton()->GetClickEvent().code, two ? CMD_BOX_CANCEL : CMD_BOX_OK);
    if (two)
      EXPECT_LT(box->GetOkButton()->GetX(), box->GetX());
    else
      EXPECT_DOUBLE_EQ(box->GetOkButton()->GetX(), box->GetX());
    EXPECT_EQ(box->GetFace() != nullptr, (c.style & SystemMsgBox::kStyleFace) != 0);
    ASSERT_NE(box->GetCountdownCanvas(), nullptr);
    EXPECT_EQ(box->GetCountdown(), 10);
    // Kept because the box is destroyed by the time of the last check, when its pointer may no
    // longer be used.
    const uint32_t id = box->GetID();
    const size_t lines = services_.chat.size();
    switch (c.action) {
      case kOk: box->GetOkButton()->FireClick(); break;
      case kCancel: box->GetCancelButton()->FireClick(); break;
      case kClose: box->GetCloseButton()->FireClick(); break;
      case kExpire:
        // A countdown of 10 shows 0 after 10 s and acts at 11 s: nothing may have come at 10.5 s,
        // and the event must be there at 11.5 s.
        Pass(10500);
        EXPECT_TRUE(Results().empty()) << "acts one second after showing 0";
        Pass(1000);
        break;
    }
    EXPECT_EQ(Results(), std::vector<uintptr_t>{c.result});
    // A confirmation left to run out says that what it asked for did not happen.
    const bool told = services_.chat.size() == lines + 1 &&
                      services_.chat.back().find("操作已取消") != std::string::npos;
    // The chat line belongs to expiry alone. Pressing Cancel or the close button gives the same
    // result 2 but writes nothing, since the player chose it.
    EXPECT_EQ(told, c.action == kExpire && c.result == 2);
    // Nothing more comes, and the box is gone.
    Pass(5000);
    EXPECT_EQ(Results().size(), 1u);
    EXPECT_EQ(objects_->FindObjectById(id), nullptr);
  }
}

// Zero seconds give no countdown canvas, and a null event is held as one with code 0, which is not
// sent to anybody.
TEST_F(FrameBoxTest, NullEventsOnlyCloseTheBox) {
  board_->ShowMessageBox("没有事件", nullptr, nullptr, 0, 1, nullptr);
  SystemMsgBox* box = All<SystemMsgBox>().back();
  EXPECT_EQ(box->GetCountdownCanvas(), nullptr);
  EXPECT_EQ(box->GetOkEvent().code, 0u);
  // OnCancel is called on the same pointer right after OnOk, so a box has to outlive the call that
  // closes it; it may go only while time passes below.
  box->OnOk();
  box->OnCancel();
  Pass(100);
  EXPECT_TRUE(receiver_->events.empty());
  EXPECT_TRUE(All<SystemMsgBox>().empty());
}

// A text area has a least size of 17 by 4 characters, 238 by 56 pixels at font size 14. The short
// text stays at that size and the long one makes its box grow in height.
TEST_F(FrameBoxTest, TextSetsTheSizeAndBoxesStackOverEachOther) {
  board_->ShowMessageBox("短", nullptr, nullptr, 0, 0, nullptr);
  std::string longer;
  for (int i = 0; i < 120; ++i) longer += "字";
  board_->ShowMessageBox(longer, nullptr, nullptr, 0, 0, nullptr);
  std::vector<SystemMsgBox*> boxes = All<SystemMsgBox>();
  ASSERT_EQ(boxes.size(), 2u);
  const int fs = 14;
  EXPECT_EQ(boxes[0]->GetTextWidth(), 17 * fs);
  EXPECT_EQ(boxes[0]->GetTextHeight(), 4 * fs);
  EXPECT_GT(boxes[1]->GetTextHeight(), 4 * fs);
  EXPECT_GT(boxes[1]->GetHeight(), boxes[0]->GetHeight());
  // The second box lies 2 above the first, and a higher z is drawn over a lower one. Both are
  // centred on the 1024x700 surface.
  EXPECT_DOUBLE_EQ(boxes[0]->GetZ(), 90004);
  EXPECT_DOUBLE_EQ(boxes[1]->GetZ(), 90006);
  EXPECT_DOUBLE_EQ(boxes[0]->GetX(), 512);
  EXPECT_DOUBLE_EQ(boxes[0]->GetY(), 350);
  EXPECT_EQ(Played("Snd_msg"), 2);
  // A one-line text is centred in its area: ink lies in the middle rows.
  Canvas* text = boxes[0]->GetTextCanvas();
  ASSERT_NE(text, nullptr);
  // Stays at -1 if the canvas has no ink at all, so an empty text fails the check below too.
  int top_ink = -1;
  for (int y = 0; y < text->GetHeight() && top_ink < 0; ++y)
    for (int x = 0; x < text->GetWidth(); ++x)
      if (text->GetPixelAlpha(x, y)) {
        top_ink = y;
        break;
      }
  // A line of 14 centred in 56 rows starts near row 21, while one set at the top would have its
  // first ink within the first 14 rows.
  EXPECT_GT(top_ink, fs);
  // A corner notice opened next stacks above both.
  auto* notice = new CardViewRequestBox;
  board_->Register(notice);
  notice->ShowRequest("甲", nullptr, nullptr, nullptr);
  board_->ShowCornerNotice(notice);
  EXPECT_DOUBLE_EQ(notice->GetZ(), 90040);
}

TEST_F(FrameBoxTest, ABoxTakesThePointerAndCanBeDraggedAside) {
  board_->ShowMessageBox("拖我", nullptr, nullptr, 0, 0, nullptr);
  SystemMsgBox* box = All<SystemMsgBox>().back();
  Draw();
  // On the frame below the title, away from the buttons.
  const int x = static_cast<int>(box->GetLeft()) + 8, y = static_cast<int>(box->GetTop()) + 40;
  const double before = box->GetX();
  // The callback delivers the input during the drag, so the box follows the pointer as it moves.
  DragPointer(input_, x, y, 30, 15, 3, [&] { Deliver(); });
  EXPECT_NEAR(box->GetX(), before + 30, 1);
  // The point that was pressed, moved by the same 30 and 15, must still lie on the box.
  EXPECT_TRUE(box->HitTest(x + 30, y + 15));
}

// The notice box sends its events to the frame: OK leaves, Cancel closes the program. In the text
// box a link is opened only if it is a well-formed http or https address; the leave goes ahead
// whether or not the link was opened.
TEST_F(FrameBoxTest, NoticeAndTextBoxesLeaveOrCloseAndTheLinkIsCheckedFirst) {
  board_->ShowNoticeBox("通知", 0, 1, nullptr);
  SystemMsgBox* notice = All<SystemMsgBox>().back();
  EXPECT_EQ(notice->GetOkEvent().code, CMD_FRAME_LEAVE);
  EXPECT_EQ(notice->GetCancelEvent().code, CMD_FRAME_QUIT_OK);
  notice->OnCancel();
  EXPECT_EQ(services_.calls.back(), "Close");

  struct Case {
    const char* url;
    bool opened;
  } cases[] = {{"https://pay.example.com/a?b=1", true},
               {"http://pay.example.com/", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"http://bad host/", false},
               {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Without this a browser call or a leave from the case before would still be found.
    services_.calls.clear();
    // A leave that went ahead is the board's last: each case has a board of its own.
    board_ = StartBoard();
    board_->ShowTextBox("去看看", c.url, 1, 0, 1, nullptr, nullptr, nullptr);
    SystemMsgBox* box = All<SystemMsgBox>().back();
    box->OnOk();
    EXPECT_EQ(services_.Has(std::string("Browser ") + c.url + " 1"), c.opened);
    EXPECT_TRUE(services_.Has("Leave"));
    Pass(20);
  }
}

// The notice of a link that stands still: however it ends, the program goes
// as a drop and asks the server nothing (its leave would reach it late, as a
// walk-out); taken back, it goes and sends nothing; never two at once.
TEST_F(FrameBoxTest, TheLinkLostNoticeEndsAsADropAndGoesQuietlyWhenTakenBack) {
  const char* kText = "您的网络出现了异常，请重新登录大厅。";
  enum Action { kOk, kClose, kExpire, kTakenBack };
  for (Action a : {kOk, kClose, kExpire, kTakenBack}) {
    SCOPED_TRACE(a);
    // A board goes once: each case has one of its own.
    board_ = StartBoard();
    // Cleared only after the board has started, because the list is compared as a whole below and
    // may hold nothing from the start.
    services_.calls.clear();
    board_->ShowLinkLostBox(kText, 10, 0, nullptr);
    // The second call comes while the first notice is still open and must not add another.
    board_->ShowLinkLostBox(kText, 10, 0, nullptr);
    ASSERT_EQ(All<SystemMsgBox>().size(), 1u) << "one notice for one silence";
    SystemMsgBox* box = All<SystemMsgBox>().back();
    switch (a) {
      case kOk: box->GetOkButton()->FireClick(); break;
      case kClose: box->GetCloseButton()->FireClick(); break;
      case kExpire: Pass(11500); break;
      case kTakenBack: board_->TakeBackLinkLostBox(); break;
    }
    // Longer than the whole countdown of 10 s, so a notice that was taken back would show here if
    // its timer were still running.
    Pass(12000);
    EXPECT_TRUE(All<SystemMsgBox>().empty());
    EXPECT_FALSE(services_.Has("Leave")) << "a leave sent into a link that stands still";
    // The order counts: the drop comes first, then the report to the hall, the end of
    // communication and the leaving. An additional call anywhere fails the comparison as well.
    const std::vector<std::string> dropped{"Drop", "ReportToHall", "StopComm", "Left"};
    EXPECT_EQ(services_.calls, a == kTakenBack ? std::vector<std::string>{} : dropped);
  }
}

// The widths fit half a unit for each Latin letter plus 5, with 12 as the least: 20 letters give
// 15, or 210 pixels, while 14 letters give just 12 and 4 letters are raised to it.
TEST_F(FrameBoxTest, RequestBoxesSizeThemselvesByTheName) {
  const int fs = 14;
  struct Case {
    std::string name;
    int units;
  } cases[] = {{"abcd", 12}, {std::string(20, 'n'), 15}, {std::string(14, 'n'), 12}};
  for (const Case& c : cases) {
    auto* box = new CardViewRequestBox;
    board_->Register(box);
    EngineEvent agree{receiver_->GetID(), kClicked, 1, 0};
    box->ShowRequest(c.name, "qzf疑问", &agree, nullptr);
    EXPECT_EQ(box->GetTextWidth(), c.units * fs) << c.name;
    EXPECT_EQ(box->GetTextHeight(), 2 * fs);
    // A request has to be answered with one of its two buttons, so there is no close button. The
    // cancel button is there even though the cancel event passed in is null.
    EXPECT_EQ(box->GetCloseButton(), nullptr);
    EXPECT_NE(box->GetCancelButton(), nullptr);
    EXPECT_EQ(box->GetStyle(), 21u);
  }
}

// The message body starts with the asking player's id in 4 bytes and has the reason as text from
// byte 20. The id comes back in param1 of both answers, with 1 in param2 for agreeing and 0 for
// refusing.
TEST_F(FrameBoxTest, AnotherPlayersLeaveRequestOpensAReplyBoxInTheCorner) {
  PlayerRecord p{};
  p.user_id = 31;
  std::strcpy(p.name, "老王");
  services_.players[31] = p;
  uint8_t body[84] = {};
  const int32_t uid = 31;
  std::memcpy(body, &uid, 4);
  std::strcpy(reinterpret_cast<char*>(body + 20), "家里有事");
  board_->ShowQuitReply(body, sizeof(body));
  std::vector<QuitReplyBox*> boxes = All<QuitReplyBox>();
  ASSERT_EQ(boxes.size(), 1u);
  QuitReplyBox* box = boxes[0];
  // No countdown is shown, although the box does refuse by itself after 30 s.
  EXPECT_EQ(box->GetCountdownCanvas(), nullptr);
  EXPECT_EQ(box->GetOkEvent().code, CMD_EXIT_REQUEST_ANSWER);
  EXPECT_EQ(box->GetOkEvent().param1, 31u);
  EXPECT_EQ(box->GetOkEvent().param2, 1u);
  EXPECT_EQ(box->GetCancelEvent().param2, 0u);
  EXPECT_EQ(Played("SndHi"), 1);
  EXPECT_TRUE(services_.Has("Flash"));
  // It slides up into the bottom-right corner.
  EXPECT_GT(box->GetTop(), 699);
  // Enough time for the slide to end; only then is the box at its resting place, 4 pixels from the
  // right and bottom edges.
  Pass(3000);
  EXPECT_DOUBLE_EQ(box->GetRight(), 1024 - 4);
  EXPECT_NEAR(box->GetBottom(), 700 - 4, 1);
  // 30 s without an answer refuse.
  Pass(31000);
  EXPECT_EQ(services_.calls.back(), "Answer 31 0");

  // Nobody of the table, or a body cut short: no box.
  uint8_t stranger[24] = {7};
  // This body is long enough but names player 7, who is not at the table.
  board_->ShowQuitReply(stranger, sizeof(stranger));
  // Here the player is known, but 12 bytes end before the text at byte 20.
  board_->ShowQuitReply(body, 12);
  // The length alone must not be relied on: the pointer is null while the size claims a full body.
  board_->ShowQuitReply(nullptr, 84);
  Pass(20);
  EXPECT_TRUE(All<QuitReplyBox>().empty());
}

// The first call creates the canvas and later calls draw into the same one, so a pointer to it
// stays good. The OK button hides the canvas and does not destroy it.
TEST_F(FrameBoxTest, SystemBoardIsMadeOnceAndRedrawnInPlace) {
  board_->ShowSystemBoard("比赛即将开始", 0xFF, 14);
  Canvas* sys = board_->GetSystemBoardCanvas();
  ASSERT_NE(sys, nullptr);
  EXPECT_TRUE(sys->IsShown());
  const Rect t = board_->GetTableRect();
  EXPECT_DOUBLE_EQ(sys->GetX(), t.left + (t.right - t.left) / 2.0);
  EXPECT_EQ(Played("snd_dang"), 1);
  auto checksum = [sys] {
    // Multiplying by 31 at each step makes the sum depend on where a pixel lies and not only on
    // its colour. It may wrap around, which does no harm in an unsigned type.
    uint64_t sum = 0;
    for (int y = 0; y < sys->GetHeight(); ++y)
      for (int x = 0; x < sys->GetWidth(); ++x) sum = sum * 31 + sys->GetPixel(x, y);
    return sum;
  };
  const uint64_t before = checksum();
  const double x = sys->GetX(), y = sys->GetY();
  board_->ShowSystemBoard("另一段完全不同的文字内容", 0xFF0000, 14);
  EXPECT_EQ(board_->GetSystemBoardCanvas(), sys);
  EXPECT_NE(checksum(), before);
  EXPECT_NEAR(sys->GetX(), x, 1e-6);
  EXPECT_NEAR(sys->GetY(), y, 1e-6);
  // Its OK button hides it.
  std::vector<Button*> buttons = All<Button>();
  Button* ok = nullptr;
  // The board offers no getter for this button, so it is found as the one whose click goes to the
  // system board's canvas.
  for (Button* b : buttons)
    if (b->GetClickEvent().target == sys->GetID()) ok = b;
  ASSERT_NE(ok, nullptr);
  ok->FireClick();
  Pass(20);
  EXPECT_FALSE(sys->IsShown());
}

TEST_F(FrameBoxTest, SystemBoardWithoutItsPictureDoesNothing) {
  // SetUp has already started an engine with the skin; it must go before one without the skin can
  // start. From here the local board is used, as board_ was made in the old engine.
  core_.reset();
  StartEngine(800, 600, false);
  GameFrameBoard* board = StartBoard();
  board->ShowSystemBoard("x", 0, 14);
  EXPECT_EQ(board->GetSystemBoardCanvas(), nullptr);
  // The call gives up before the sound, so a board that cannot be shown is not announced either.
  EXPECT_EQ(Played("snd_dang"), 0);
}

TEST_F(FrameBoxTest, EngineFailuresOpenInsideTheFrameWindow) {
  ErrorBoxRequest request;
  request.text = "字体创建 由于以下错误而失败: 没有内存";
  // Counted beforehand, so that only the box opened by ShowErrorBox makes the difference.
  const size_t before = All<MessageBoxObject>().size();
  ShowErrorBox(request);
  EXPECT_EQ(All<MessageBoxObject>().size(), before + 1);
}

TEST_F(FrameBoxTest, AutoPlayMarker) {
  // Switching the marker off before it was ever on still creates it, hidden, which lets the test
  // take its pointer.
  board_->SetAutoPlayMarker(0);
  Picture* marker = board_->GetAutoPlayMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_FALSE(marker->IsShown());
  // Below the message boxes, whose z starts above 90000, so an open box covers the marker.
  EXPECT_DOUBLE_EQ(marker->GetZ(), 52000);
  board_->SetAutoPlayMarker(1);
  EXPECT_TRUE(marker->IsShown());
  Pass(2000);
  board_->SetAutoPlayMarker(0);
  // Read after switching off: a further 2 s must leave the index as it is, so the animation stops
  // along with the display.
  const int32_t frame = marker->GetFrameIndex();
  Pass(2000);
  EXPECT_EQ(marker->GetFrameIndex(), frame);
  EXPECT_FALSE(marker->IsShown());
}

}  // namespace
