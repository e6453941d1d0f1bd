/*
 * Tests the communication thread that shows the wait tip and relays network packets to a target
 * window. Requests reach it as posted thread messages, so the tests either poll for the effect or
 * send a message to the tip window, which returns only once it is handled. Packets travel as heap
 * objects whose ownership moves with the message: whoever takes it frees it. The colour bar is
 * tested alone first, then the tip, its skin, the relay, stopping, and last the tip's owner on a
 * null display.
 */
#include "pump_until.h"
#include "process_scopes.h"
#include "frame/core/connect/game_comm_thread.h"

#include <gtest/gtest.h>

#include <optional>
#include <chrono>
#include <functional>
#include <thread>

#include "frame/core/wait/wait_bar_ctrl.h"
#include "frame/core/wait/wait_tip_dlg.h"
#include "net/qrx_packet.h"
#include "platform/display/display_service.h"
#include "platform/display/null_display_backend.h"
#include "platform/display/screen_surface.h"
#include "platform/messages/window.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "temp_dir.h"

namespace {

// Waits for a state another thread brings about; fails the test after 10 s.
constexpr qp_test::milliseconds kWait(10000);

// Null text asks for hiding, any other text for showing; seconds 0 leaves the tip up until it is
// hidden. The message is handled later on another thread, so it carries the pointer NewTipText
// returns and not the caller's own.
void PostTip(const CGameCommThread& t, const char* text, uint32_t seconds) {
  ASSERT_TRUE(plat::PostThreadMessage(t.thread_id(), CGameCommThread::kShowWaitTip,
                                      reinterpret_cast<plat::WPARAM>(text ? CGameCommThread::NewTipText(text) : nullptr),
                                      seconds));
}

// Sent messages overtake posted ones, so a posted request is seen done by its effect.
bool TipShows(const WaitTipDlg* tip, const std::string& text) {
  // The lambda runs every 5 ms until it holds or kWait is over; a time-out comes back as false for
  // the caller to report.
  return qp_test::WaitUntil([&] { return tip->IsShown() && tip->Text() == text; }, kWait, qp_test::milliseconds(5));
}
bool TipHidden(const WaitTipDlg* tip) {
  return qp_test::WaitUntil([&] { return !tip->IsShown(); }, kWait, qp_test::milliseconds(5));
}

TEST(WaitBar, ShadesFromTheForegroundTowardsTheBackgroundAndTurns) {
  CWaitBarCtrl bar;
  // Defaults: foreground (46, 70, 26), background (115, 148, 66); steps
  // (46 - 115) / 3 = -23, (70 - 148) / 3 = -26, (26 - 66) / 3 = -13, so
  // segments 2 and 4 are (69, 96, 39), 1 and 5 (92, 122, 52), 0 (115, 148, 65).
  const uint32_t expected[6] = {0x419473, 0x347A5C, 0x276045, 0x1A462E, 0x276045, 0x347A5C};
  // Colours are 0x00BBGGRR: 0x419473 is blue 65, green 148, red 115. Blue ends at 65 and not 66
  // because 40 / 3 is cut to 13 and 26 + 3 * 13 = 65.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bar.SegmentColour(i), expected[i]) << i;
  bar.Step();
  // A forward step moves a colour to the next higher segment, and the one in segment 5 comes round
  // to 0.
  EXPECT_EQ(bar.SegmentColour(0), expected[5]);
  EXPECT_EQ(bar.SegmentColour(4), expected[3]);
  bar.SetForward(false);
  bar.Step();
  // One step back undoes the step forward, so the colour checks below start again from the
  // unturned pattern.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bar.SegmentColour(i), expected[i]) << i;

  // A channel that would pass the background stops at it.
  bar.SetColors(0x0000FF, 0x000000);  // red 255 to 0: step 85
  EXPECT_EQ(bar.SegmentColour(0), 0u);
  // Segment 3 holds the foreground; going down from it, 255 - 85 = 170 (0xAA), then 85 (0x55),
  // then 0.
  EXPECT_EQ(bar.SegmentColour(2), 0xAAu);
  EXPECT_EQ(bar.SegmentColour(5), 0x55u);
  bar.SetColors(0x000080, 0x0000FF);  // upwards: 128 to 255, step -42
  // 128 + 42 = 170, then 212 (0xD4) in segment 1 and 254 (0xFE) in segment 0: the cut division
  // leaves it one short of 255.
  EXPECT_EQ(bar.SegmentColour(0), 0xFEu);
  EXPECT_EQ(bar.SegmentColour(1), 0xD4u);
}

TEST(WaitBar, PaintsSixSegmentsTheLastToTheEdge) {
  CWaitBarCtrl bar;
  std::vector<uint32_t> pixels(20 * 3, 0);
  bar.Paint(pixels.data(), 20, 0, 1, 20, 1);
  EXPECT_EQ(pixels[0], 0u) << "rows outside are untouched";
  // 20 / 6 = 3 pixels a segment, the last one 5 wide.
  for (int x = 0; x < 20; ++x) {
    // Row 1 of the buffer starts at index 20. Without the min, x = 18 and 19 would ask for a
    // segment 6; they belong to the widened last one.
    EXPECT_EQ(pixels[20 + x], ColourToPixel(bar.SegmentColour(std::min(x / 3, 5)))) << x;
  }
}

class CommThreadTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, which would take clock_ away before thread_. Stopping
  // the thread here, ahead of the clock scope, ends its use of the clock in time. A test may
  // already have reset thread_, hence the null check.
  void TearDown() override {
    if (thread_) {
      EXPECT_TRUE(thread_->Stop());
    }
    clock_scope_.reset();
  }
  // Clock scopes must be set before this call, so that the thread sees the chosen clock from its
  // first reading.
  void Start(const std::string& skin_ini = "") {
    thread_ = std::make_unique<CGameCommThread>(skin_ini);
    ASSERT_TRUE(thread_->Start());
    ASSERT_NE(thread_->thread_id(), 0u);
    ASSERT_NE(thread_->tip_window(), 0u);
  }
  std::unique_ptr<CGameCommThread> thread_;
  // Outlives the thread, which reads it until stopped.
  plat::ManualClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
};

TEST_F(CommThreadTest, ShowsAndHidesTheTipAndHidesItselfOnTheClock) {
  plat::ManualClock& clock = clock_;
  clock_scope_.emplace(&clock);
  Start();
  const WaitTipDlg* tip = thread_->tip();
  PostTip(*thread_, nullptr, 0);  // hiding a hidden tip does nothing
  PostTip(*thread_, "正在连接游戏服务器......", 0);
  EXPECT_TRUE(TipShows(tip, "正在连接游戏服务器......"));
  PostTip(*thread_, nullptr, 0);
  EXPECT_TRUE(TipHidden(tip));

  // Three seconds: still there at 2999 ms, gone at 3000.
  PostTip(*thread_, "3 s", 3);
  ASSERT_TRUE(TipShows(tip, "3 s"));
  clock.Advance(2999);
  // The clock moves only by Advance, so the timer message is sent by hand. SendMessage returns
  // after the tip has handled it, which is why IsShown can be checked at once without polling.
  plat::SendMessage(thread_->tip_window(), plat::WM_TIMER, WaitTipDlg::kHideTimer, 0);
  EXPECT_TRUE(tip->IsShown());
  clock.Advance(1);
  plat::SendMessage(thread_->tip_window(), plat::WM_TIMER, WaitTipDlg::kHideTimer, 0);
  EXPECT_FALSE(tip->IsShown());

  // A tip that is to stay is not hidden by an earlier one's seconds.
  PostTip(*thread_, "short", 1);
  PostTip(*thread_, "stays", 0);
  ASSERT_TRUE(TipShows(tip, "stays"));
  // Well past the 1000 ms of the first tip, so a deadline left over from it would hide the second
  // one here.
  clock.Advance(5000);
  plat::SendMessage(thread_->tip_window(), plat::WM_TIMER, WaitTipDlg::kHideTimer, 0);
  EXPECT_TRUE(tip->IsShown());
  EXPECT_EQ(tip->Text(), "stays");
}

TEST_F(CommThreadTest, TheBarMovesWhileShownAndTheTextIsPainted) {
  Start();
  const WaitTipDlg* tip = thread_->tip();
  PostTip(*thread_, "请稍候", 0);
  ASSERT_TRUE(TipShows(tip, "请稍候"));
  uint32_t first = tip->BarSnapshot().SegmentColour(0);
  plat::SendMessage(thread_->tip_window(), plat::WM_TIMER, WaitTipDlg::kBarTimer, 0);
  // After one step, segment 1 has the colour that segment 0 had before it.
  EXPECT_EQ(tip->BarSnapshot().SegmentColour(1), first);

  std::vector<uint32_t> picture = tip->Picture();
  ASSERT_EQ(picture.size(), size_t(WaitTipDlg::kWidth) * WaitTipDlg::kHeight);
  const uint32_t face = ColourToPixel(WaitTipDlg::kButtonFace);
  EXPECT_EQ(picture[0], face) << "no skin: the button face";
  int dark = 0;
  for (int y = WaitTipDlg::kTextY; y < WaitTipDlg::kTextY + WaitTipDlg::kTextHeight; ++y)
    for (int x = WaitTipDlg::kTextX; x < WaitTipDlg::kTextX + WaitTipDlg::kTextWidth; ++x)
      dark += picture[size_t(y) * WaitTipDlg::kWidth + x] != face;
  // Counts pixels in the text box that differ from the face colour. A low bound is enough to prove
  // drawing without tying the test to the shapes of a font.
  EXPECT_GT(dark, 20) << "the text is drawn";
  CWaitBarCtrl bar = tip->BarSnapshot();
  EXPECT_EQ(picture[size_t(WaitTipDlg::kBarY) * WaitTipDlg::kWidth + WaitTipDlg::kBarX],
            ColourToPixel(bar.SegmentColour(0)));
}

TEST_F(CommThreadTest, TheSkinGivesTheBackgroundAndTheBarColours) {
  TempDir dir;
  // A 2 x 1 bitmap, 24 bits: blue then red.
  const uint8_t bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1,
                         0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         255, 0, 0, 0, 0, 255, 0, 0};
  // The bitmap is 62 bytes: 54 of headers and one row of 2 * 3 bytes, padded to a multiple of
  // four, 8.
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("back.bmp"), std::string(reinterpret_cast<const char*>(bmp), sizeof(bmp))));
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("skin.ini"),
                                   "[BitmapResource]\r\nCommDlgBK=back.bmp\r\n[CommColors]\r\nWaitBarfg=255 0 0\r\n"
                                   "WaitBarbg=0 0 0\r\n"));
  Start(dir.File("skin.ini"));
  const WaitTipDlg* tip = thread_->tip();
  ASSERT_TRUE(qp_test::WaitUntil([&] { return tip->HasBackgroundBitmap(); }, kWait, qp_test::milliseconds(5)));
  // Red, from the ini's "255 0 0": bar colours keep red in the low byte. Pixels keep blue there,
  // so the same 0x0000FF means blue in the picture checks below.
  EXPECT_EQ(tip->BarSnapshot().foreground(), 0x0000FFu);
  EXPECT_EQ(tip->BarSnapshot().background(), 0u);
  // An empty text still shows the tip, unlike a null one, and leaves the background free of
  // letters.
  PostTip(*thread_, "", 0);
  ASSERT_TRUE(TipShows(tip, ""));
  std::vector<uint32_t> picture = tip->Picture();
  ASSERT_FALSE(picture.empty());
  // The two bitmap pixels are stretched over the whole width, so the first and last pixels of the
  // row show one each. The mask drops the alpha byte.
  EXPECT_EQ(picture[0] & 0xFFFFFF, 0x0000FFu) << "left half blue (B, G, R, A)";
  EXPECT_EQ(picture[WaitTipDlg::kWidth - 1] & 0xFFFFFF, 0xFF0000u) << "right half red";
}

TEST_F(CommThreadTest, ASkinWithoutKeysGivesTheDefaults) {
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("skin.ini"), "[Other]\r\nX=1\r\n"));
  Start(dir.File("skin.ini"));
  EXPECT_FALSE(thread_->tip()->HasBackgroundBitmap());
  // The defaults of the bar test as one number: 1721902 is 0x1A462E, or (46, 70, 26), and 4363379
  // is 0x429473, or (115, 148, 66).
  EXPECT_EQ(thread_->tip()->BarSnapshot().foreground(), 1721902u);
  EXPECT_EQ(thread_->tip()->BarSnapshot().background(), 4363379u);
}

// Records the relay passes on, freed by the receiver as the frame window does.
class Receiver : public plat::Window {
 public:
  int got = 0;
  uint32_t last_id = 0;
  uint32_t last_kind = 0;

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override {
    if (message != WM_QRX_PACKET && message != WM_QRX_EVENT) return plat::Window::WindowProc(message, wParam, lParam);
    ++got;
    last_kind = message;
    // The id must be read before FreeReceived, which ends the life of the message.
    last_id = reinterpret_cast<QrxMessage*>(lParam)->Id();
    FreeReceived(reinterpret_cast<QrxPeerHead*>(wParam), reinterpret_cast<QrxMessage*>(lParam));
    return 0;
  }
};

// Posts a head and a message from the heap and gives both up to the receiving side. With body 0 no
// buffer is attached, as for the connection events.
void PostPacket(const CGameCommThread& t, uint32_t id, size_t body, uint32_t kind = WM_QRX_PACKET) {
  auto* head = new QrxPeerHead{};
  auto* message = new QrxMessage{};
  message->header[1] = id;
  if (body) {
    message->body = new uint8_t[body]();
    message->body_length = static_cast<int32_t>(body);
  }
  ASSERT_TRUE(plat::PostThreadMessage(t.thread_id(), kind, reinterpret_cast<plat::WPARAM>(head),
                                      reinterpret_cast<plat::LPARAM>(message)));
}

TEST_F(CommThreadTest, PacketsGoToTheTargetWindowAndAreFreedWithoutOne) {
  Start();
  // Before the target is set: freed, body included (the leak checker watches).
  PostPacket(*thread_, 211000, 64);

  Receiver receiver;
  ASSERT_TRUE(receiver.CreateMessageOnly());
  // Thread messages are handled in posting order, so packet 211000 has met no target and 211010
  // meets this one.
  ASSERT_TRUE(plat::PostThreadMessage(thread_->thread_id(), CGameCommThread::kSetTargetWnd, receiver.handle(), 0));
  PostPacket(*thread_, 211010, 16);
  ASSERT_TRUE(qp_test::WaitUntil([&] {
    plat::Msg m;
    while (plat::PeekMessage(m, plat::PeekMode::kRemove)) plat::DispatchMessage(m);
    // The receiver's window belongs to this thread, so its messages arrive only while this loop
    // pumps them. A count of exactly 1 also shows that the earlier packet was not kept and
    // delivered late.
    return receiver.got == 1;
  }, kWait, qp_test::milliseconds(5)));
  EXPECT_EQ(receiver.last_id, 211010u);
  EXPECT_EQ(receiver.last_kind, WM_QRX_PACKET);
  EXPECT_EQ(thread_->target_window(), receiver.handle());

  // The connection's own events keep their kind: a lost connection is never a packet.
  for (uint32_t event : {QRX_EVENT_CLOSED, QRX_EVENT_ERROR}) {
    SCOPED_TRACE(event);
    const int before = receiver.got;
    PostPacket(*thread_, event, 0, WM_QRX_EVENT);
    ASSERT_TRUE(qp_test::WaitUntil([&] {
      plat::Msg m;
      while (plat::PeekMessage(m, plat::PeekMode::kRemove)) plat::DispatchMessage(m);
      return receiver.got == before + 1;
    }, kWait, qp_test::milliseconds(5)));
    EXPECT_EQ(receiver.last_kind, WM_QRX_EVENT);
    EXPECT_EQ(receiver.last_id, event);
  }

  // A target that is gone: freed as well.
  receiver.Destroy();
  PostPacket(*thread_, 211020, 8);
  // Still queued when the thread quits: freed on the way out.
  PostPacket(*thread_, 211030, 8);
  EXPECT_TRUE(thread_->Stop());
  // Leaves nothing for TearDown to stop a second time.
  thread_.reset();
}

// Stop must succeed in any state: before Start, on a running thread, and on one already stopped.
TEST(CommThread, StopsWithoutHavingStartedAndTwice) {
  CGameCommThread t("");
  EXPECT_TRUE(t.Stop());
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.Stop());
  EXPECT_TRUE(t.Stop());
  EXPECT_FALSE(t.running());
}

// On screen the tip is a box of the main window's: shown above it, not in
// the task bar, from the moment the main window is known, even when the tip
// went on screen before there was one.
TEST(CommThreadOnScreen, TheTipStandsAboveTheMainWindowOnceItIsKnown) {
  plat::DisplayService display(plat::MakeDisplayBackend("null"));
  ASSERT_TRUE(display.Open());
  plat::SetDisplayService(&display);
  // The test body runs on its own thread because this one is taken up by display.Serve below.
  std::thread ui([&] {
    CGameCommThread thread("");
    plat::Window main;
    if (thread.Start() && main.CreateMessageOnly() && plat::CreateScreenSurface(main.handle(), 100, 80)) {
      PostTip(thread, "connecting", 0);
      EXPECT_TRUE(TipShows(thread.tip(), "connecting"));
      auto options = [&] {
        plat::SurfaceOptions o;
        // The surface options are read inside the display service's Call and copied out; if the
        // tip has no surface yet, the defaults come back.
        display.Call([&](plat::DisplayBackend& b) {
          if (const auto* f = static_cast<plat::NullDisplayBackend&>(b).FindOptions(thread.tip_window())) o = *f;
        });
        return o;
      };
      EXPECT_TRUE(options().box);
      EXPECT_EQ(options().owner, 0u);
      plat::PostThreadMessage(thread.thread_id(), CGameCommThread::kSetTargetWnd, main.handle(), 0);
      EXPECT_TRUE(qp_test::WaitUntil([&] { return options().owner == main.handle(); }, kWait, qp_test::milliseconds(5)));
    } else {
      ADD_FAILURE() << "no thread or main window";
    }
    EXPECT_TRUE(thread.Stop());
    main.Destroy();
    // Reached on the failure path too: without it Serve would not return and the test would hang
    // before the join.
    display.Stop();
  });
  display.Serve();
  ui.join();
  // Clears the global pointer before the local service it points to is destroyed.
  plat::SetDisplayService(nullptr);
}

}  // namespace
