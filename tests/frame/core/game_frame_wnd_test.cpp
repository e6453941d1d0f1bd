/*
 * Drives the frame window with network messages, window messages, timers and a silent server, and
 * checks the order of everything it causes. The board, the notification handler, the window and
 * the application are replaced by versions that write into one shared trace, so entries from
 * different objects can be compared as one sequence. Time comes from a manual clock and posted
 * messages run only when a test empties the queue, which lets tests tell what happens inside a
 * call from what waits for the message loop. The notice tests use a local HTTP server instead of
 * an outside one.
 */
#include "process_scopes.h"
#include "frame/core/connect/game_frame_wnd.h"

#include <gtest/gtest.h>

#include <optional>
#include <array>
#include <future>
#include <stdexcept>

#include "frame/core/app/frame_board_hooks.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/hall/hall_records.h"
#include "loopback_http_server.h"
#include "platform/system/hall_link.h"
#include "net/qrx_log.h"
#include "net/qrx_packet.h"
#include "notify_doubles.h"
#include "platform/messages/clock.h"
#include "platform/files/files.h"
#include "platform/files/user_folders.h"
#include "record_bytes.h"
#include "socket_pump.h"
#include "temp_dir.h"

namespace {

constexpr int kMe = 1001;
// The connection TestWnd reports as the current one. Tests use 4, 0 and 6 for packets and events
// that belong to some other connection and must have no effect.
constexpr uint32_t kConnection = 5;

// The frame board: its boxes and the leave checks' boards, all into one trace.
class WindowBoard : public RecordingFrameBoard, public FrameBoardHooks {
 public:
  // The base and the bar get the same trace, so entries keep the order of the calls across all
  // three.
  explicit WindowBoard(Trace* trace) : RecordingFrameBoard(trace), trace_(trace), bar_("bar", trace) {}
  // There is no table board in these tests: what appears as "bar" comes from the system bar layer
  // alone.
  EngineObject* GetTableBoard() override { return nullptr; }
  EngineObject* GetSystemBarLayer() override { return &bar_; }
  // Records the code of the event the OK button would send, or 0 without one. That tells a mere
  // refusal, "ok 0", from a question whose OK leads on to leaving, "ok 80000090". A null face is
  // written as "-", because a string cannot be built from a null pointer.
  void ShowMessageBox(const std::string& text, const EngineEvent* ok, const EngineEvent*, int seconds, int style,
                      const char* face) override {
    trace_->push_back("message " + text + " ok " + std::to_string(ok ? ok->code : 0) + " " +
                      std::to_string(seconds) + " " + std::to_string(style) + " " + (face ? face : "-"));
  }
  void ShowNoticeBox(const std::string& text, int seconds, int style, const char* face) override {
    trace_->push_back("notice " + text + " " + std::to_string(seconds) + " " + std::to_string(style) + " " +
                      (face ? face : "-"));
  }
  void ShowTextBox(const std::string&, const std::string&, int, int, int, const char*, const char*,
                   const char*) override {}
  void ShowLinkLostBox(const std::string& text, int seconds, int, const char*) override {
    trace_->push_back("link lost box " + text + " " + std::to_string(seconds));
  }
  void TakeBackLinkLostBox() override { trace_->push_back("link lost box taken back"); }
  // The hooks from here to OnMatchAlreadyStarted leave no entry, so calls to them do not disturb
  // the expected traces.
  void OnEnterWaiting() override {}
  void OnEnterPlaying() override {}
  void OnEnterWithState() override {}
  void OnMatchSignedUp() override {}
  void OnMatchNotSignedUp() override {}
  void OnMatchWashout() override {}
  void OnMatchEnded() override {}
  void OnMatchLate() override {}
  void OnMatchSystemCancel() override {}
  void OnMatchSelfCancel() override {}
  void OnMatchWaitSignUpCheck() override {}
  void OnMatchSystemRejected() override {}
  void OnMatchAlreadyStarted() override {}
  // A frame board with leave checks of its own.
  bool RunLeaveChecks() override {
    // With false the window goes on with its standard leave checks; with true the board has taken
    // the decision over and the window must not ask anything more.
    if (own_checks) trace_->push_back("board leave checks");
    return own_checks;
  }
  bool own_checks = false;

 private:
  // The chat lines and the notice text as their texts.
  class Bar : public RecordingObject {
   public:
    using RecordingObject::RecordingObject;
    // Reads param1 as a pointer to zero-terminated text, so it fits just those events that carry
    // one. The code is written in decimal, as the expected traces have it.
    int OnEvent(const EngineEvent* e) override {
      trace_->push_back(name_ + " " + std::to_string(e->code) + " " + reinterpret_cast<const char*>(e->param1));
      return 1;
    }
  };
  Trace* trace_;
  Bar bar_;
};

// Records what reaches it; id 777 throws.
class WindowNotify : public CGameFrameNotify {
 public:
  WindowNotify(FrameNotifyHost* host, Trace* trace) : CGameFrameNotify(host), trace_(trace) {}
  void DispatchNotification(NotificationId id, const void* body, size_t size) override {
    // The window hands over a pointer that is not null even for a message without a body; there
    // the size of 0 tells that nothing is to be read.
    EXPECT_NE(body, nullptr);
    trace_->push_back("dispatch " + std::to_string(id) + " " + std::to_string(size));
    // Thrown after the entry is written, so the trace shows that the handler was reached before it
    // failed.
    if (id == 777) throw std::runtime_error("handler failed");
  }
  // Replaces the base's bookkeeping of last id, length and tick; here just the order relative to
  // the dispatch matters.
  void OnNotifyDone(NotificationId id, const void*, size_t size) override {
    trace_->push_back("done " + std::to_string(id) + " " + std::to_string(size));
  }

 private:
  Trace* trace_;
};

// The window with its requests to the server turned into trace entries and answers a test can set.
// The numbers in the entries are the request ids, so a missing entry means the server was not
// asked.
class TestWnd : public CGameFrameWnd {
 public:
  TestWnd(CGameFrameApp* app, Trace* trace) : CGameFrameWnd(app), trace_(trace) {}
  // The answer to request 201130. It is separate from the application's own state of playing, so
  // tests can make the two disagree.
  int game_running = 0;
  // An empty text lets request 201125 succeed with 0. With a text it returns 1 and hands the text
  // back, to be shown to the user.
  std::string refusal;
  uint32_t connection = kConnection;
  using CGameFrameWnd::last_packet_tick;
  using CGameFrameWnd::notice_downloads;
  using CGameFrameWnd::OnClose;
  using CGameFrameWnd::OnCopyData;
  using CGameFrameWnd::OnTimer;

 protected:
  int QueryGameRunning() override {
    trace_->push_back("query 201130");
    return game_running;
  }
  int RequestLeaveChecked(std::string* error) override {
    trace_->push_back("leave 201125");
    *error = refusal;
    return refusal.empty() ? 0 : 1;
  }
  void ReportNotifyError(uint32_t id, const void*, int32_t length) override {
    trace_->push_back("report 201162 " + std::to_string(id) + " " + std::to_string(length));
  }
  void ReportNetworkStats() override { trace_->push_back("stats 201020"); }
  uint32_t CurrentConnectionId() override { return connection; }

 private:
  Trace* trace_;
};

class WndApp : public CGameFrameApp {
 public:
  WndApp() : CGameFrameApp("wvbn", 21264, 4, 0) {}
  // Shuts down here and not in the base destructor, because board, notify and trace are still
  // alive at this point and calls made while closing can still reach them.
  ~WndApp() override { ExitInstance(); }
  // Declared before the board and the handler, which keep its address, so it is built before them
  // and destroyed after them.
  Trace trace;
  WindowBoard board{&trace};
  FakeGameInfo info;
  WindowNotify notify{this, &trace};

  int GetChairCount() override { return 4; }
  // Called when a silence is to be told. By default it leaves just an entry; with tell_lost it
  // also shows the notice, which the application then has to take back.
  void ShowNetworkLost() override {
    trace.push_back("network lost");
    if (tell_lost) ShowLinkLostNotice("lost", 10, 0, nullptr);
  }
  void OnNetworkBack() override {
    trace.push_back("network back");
    TakeBackLinkLostNotice();
  }
  bool tell_lost = false;
  CGameFrameNotify* GetNotify() override { return &notify; }
  CGameInfoBase* GetGameInfo() override { return &info; }
  FrameBoardNotifyHooks* GetNotifyBoardHooks() override { return &board; }
  EngineObject* GetNotifyFrameBoard() override { return &board; }
  // The cast holds because NewMainWindow below makes a TestWnd and nothing else.
  TestWnd* wnd() { return static_cast<TestWnd*>(GetMainWindow()); }

 protected:
  std::unique_ptr<CGameFrameWnd> NewMainWindow() override { return std::make_unique<TestWnd>(this, &trace); }
  FrameBoardHooks* GetFrameBoardHooks() override { return &board; }
  bool HallWindowExists() override { return true; }
  // Posts to the hall are swallowed and reported as delivered, so no hall process is needed.
  bool PostToHallWindow(plat::UINT, plat::WPARAM, plat::LPARAM) override { return true; }
  // The status of a final report is the main window's handle, a value that changes from run to
  // run. It is written as " main", and other values as " ?", to keep the traces comparable.
  bool SendRecordToHall(uint32_t kind, plat::WPARAM status, const void*, size_t, uint32_t) override {
    trace.push_back("hall record " + std::to_string(kind) + (status == GetMainWindowHandle() ? " main" : " ?"));
    return true;
  }
};

// Runs what is queued for this thread now, and takes a quit message away.
void RunQueued() {
  // Handles messages until the queue is empty, including those posted by the handlers it runs. A
  // quit message is removed but not dispatched, so that closing one test's window does not leave a
  // quit behind for the next loop.
  plat::Msg m;
  while (plat::PeekMessage(m, plat::PeekMode::kRemove))
    if (m.message != plat::WM_QUIT) plat::DispatchMessage(m);
}

// A complete application with its window, seated at table 6, for each test. The environment is set
// up from the outside in: folders, log, clock, then the application that uses them.
class FrameWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace(dir_.path());
    plat::SetSystemFolder(dir_.path());
    QrxLogInit("Frame", 0);
    clock_scope_.emplace(&clock_);
    // The start of time for the tests: last_packet_tick and the leave checks are measured against
    // 100000.
    clock_.SetTick(100000);
    app_ = std::make_unique<WndApp>();
    app_->SetOwnPlayer(kMe, 2, 0);
    // The id is used in the address and in the file name of the notice, as in /notify/game/7.txt.
    app_->SetGameId(7);
    ASSERT_EQ(app_->CreateMainWindow(), 1);
    hwnd_ = app_->GetMainWindowHandle();
    LoadRoom("");
    // Drops what creating the window and loading the room have written, so a test sees only
    // entries it caused.
    app_->trace.clear();
  }
  void TearDown() override {
    // The application goes first, while clock, log and folders still exist. Its leftover messages
    // are then taken from the queue before the clock is given back.
    app_.reset();
    RunQueued();
    clock_scope_.reset();
    QrxLogTerm();
    folder_.reset();
    plat::SetSystemFolder("");
  }
  // Loads a room of 444 + 176 + 320 = 940 bytes with me as the sole player. The notice host lies
  // at byte 148 and the location at 212; the room's name and location are the ones a disconnect
  // text shows.
  void LoadRoom(const std::string& notice_host, uint32_t options = 0, uint32_t type = 0,
                const char* location = "湖南") {
    RecordBytes room(444);
    room.Word(0, 31).Word(16, options).Text(20, "新手房").Text(148, notice_host).Text(212, location).Word(292, type);
    RecordBytes table(176);
    table.Word(0, 6).Word(8, 1);
    std::string data =
        room.Str() + table.Str() + RecordBytes(320).Word(0, kMe).Text(20, "我").Word(140, 6).Word(144, 2).Str();
    ASSERT_EQ(app_->InitGameFromHallData(data.data(), data.size()), 1);
  }
  // A message as the network library hands it over; with `event` its closed
  // or error event.
  void Receive(uint32_t connection, uint32_t id, const std::string& body, int32_t length = -1, bool event = false) {
    // Head, message and body are allocated here and never deleted here: the window takes them over
    // and frees them, also when it ignores the message. The body needs new[], as an array.
    auto* head = new QrxPeerHead{};
    head->connection_id = connection;
    auto* message = new QrxMessage{};
    // The window reads the notification id from the second header word.
    message->header[1] = id;
    message->body_length = length >= 0 ? length : static_cast<int32_t>(body.size());
    // An empty text leaves the body pointer null, which together with a stated length makes the
    // case of a length without a body.
    if (!body.empty()) {
      message->body = new uint8_t[body.size()];
      std::memcpy(message->body, body.data(), body.size());
    }
    if (event)
      app_->wnd()->OnConnectionEvent(reinterpret_cast<plat::WPARAM>(head), reinterpret_cast<plat::LPARAM>(message));
    else
      app_->wnd()->OnServerPacket(reinterpret_cast<plat::WPARAM>(head), reinterpret_cast<plat::LPARAM>(message));
  }
  void ReceiveEvent(uint32_t connection, uint32_t id) { Receive(connection, id, "", -1, true); }
  std::string Log() const { return plat::ReadWholeFile(QrxLogFilePath()).value_or(""); }

  TempDir dir_;

  std::optional<qp_test::ProgramFolderScope> folder_;
  plat::ManualClock clock_;
  std::optional<qp_test::ClockScope> clock_scope_;
  std::unique_ptr<WndApp> app_;
  // Kept apart from app_ so that a test can still ask about the window after it has been
  // destroyed.
  plat::HWND hwnd_ = 0;
};

TEST_F(FrameWndTest, MessagesOfTheCurrentConnectionReachTheHandlers) {
  Receive(kConnection, 211025, "abcd");
  Receive(kConnection, 211000, "");
  Receive(kConnection - 1, 211025, "abcd");  // an earlier connection's
  Receive(0, 211025, "abcd");
  Receive(kConnection, 211030, "", 12);  // a length without a body is none
  // Three of the five messages get through, each dispatched and then marked done. The last one
  // stated 12 bytes but had no body, so it arrives with size 0.
  EXPECT_EQ(app_->trace, (Trace{"dispatch 211025 4", "done 211025 4", "dispatch 211000 0", "done 211000 0",
                                "dispatch 211030 0", "done 211030 0"}));
  EXPECT_EQ(app_->wnd()->last_packet_tick(), 100000u);
}

// A server that stopped answering and sends again: its next packet ends the
// silence; an earlier connection's packet says nothing about this one.
TEST_F(FrameWndTest, APacketOfTheCurrentConnectionEndsASilence) {
  // Two requests go unanswered before the message loop runs. Both belong to one silence, so a
  // single "network lost" is expected.
  app_->OnServerNotAnswering(229510);
  app_->OnServerNotAnswering(223000);
  EXPECT_TRUE(app_->trace.empty()) << "told from the message loop, not from within the request";
  RunQueued();
  EXPECT_EQ(app_->trace, (Trace{"network lost"})) << "one word for one silence";
  // Set by hand to stand for a restart planned because of the loss. The packet of connection 4
  // must leave both this flag and the silence alone; the packet of connection 5 clears both.
  app_->SetRelaunchOnExit(1);
  Receive(kConnection - 1, 211025, "abcd");
  EXPECT_TRUE(app_->IsServerSilent());
  EXPECT_EQ(app_->IsRelaunchOnExit(), 1);
  Receive(kConnection, 211025, "abcd");
  EXPECT_FALSE(app_->IsServerSilent());
  EXPECT_EQ(app_->IsRelaunchOnExit(), 0) << "the link is back: no new start at exit";
  const std::string log = Log();
  EXPECT_NE(log.find("The server did not answer 229510 in time"), std::string::npos) << log;
  EXPECT_NE(log.find("The server answers again"), std::string::npos) << log;
  // The next silence is told again; one heard before the loop came to it is not.
  app_->OnServerNotAnswering(223000);
  RunQueued();
  // This silence has been told already, so a further unanswered request adds no entry, and the
  // packet after it ends the silence with nothing left in the queue to tell.
  app_->OnServerNotAnswering(223000);
  Receive(kConnection, 211025, "abcd");
  RunQueued();
  EXPECT_EQ(app_->trace, (Trace{"network lost", "dispatch 211025 4", "done 211025 4", "network lost",
                                "dispatch 211025 4", "done 211025 4"}));
}

// The user told of a silence: the next packet takes the notice back before
// what it brings is handled; a reply (deep in a request) has it taken back
// from the message loop; a connection lost meanwhile shows no second notice.
TEST_F(FrameWndTest, TheServerHeardAgainTakesTheNoticeBackBeforeWhatItSentIsHandled) {
  app_->tell_lost = true;
  app_->OnServerNotAnswering(221080);
  RunQueued();
  EXPECT_TRUE(app_->IsNetworkLostShown());
  // The order in the trace is the point: the box is gone before the dispatch, so whatever the
  // handler shows is not covered by a notice that is no longer true.
  Receive(kConnection, 221170, "abcd");
  EXPECT_EQ(app_->trace, (Trace{"network lost", "link lost box lost 10", "network back", "link lost box taken back",
                                "dispatch 221170 4", "done 221170 4"}));
  EXPECT_FALSE(app_->IsNetworkLostShown());

  app_->trace.clear();
  app_->OnServerNotAnswering(221080);
  RunQueued();
  app_->OnServerHeard();  // a reply, inside its request
  EXPECT_EQ(app_->trace, (Trace{"network lost", "link lost box lost 10"})) << "not inside the request";
  // Taking the box back was only queued by OnServerHeard; it happens here, outside the request in
  // which the reply came.
  RunQueued();
  EXPECT_EQ(app_->trace, (Trace{"network lost", "link lost box lost 10", "network back", "link lost box taken back"}));

  // Heard before the loop came to tell it: neither told nor taken back.
  app_->trace.clear();
  app_->OnServerNotAnswering(221080);
  // Telling the loss was still waiting in the queue. The server is heard first, so the waiting
  // message finds nothing to tell and there is nothing to take back.
  app_->OnServerHeard();
  RunQueued();
  EXPECT_TRUE(app_->trace.empty()) << app_->trace.size();

  app_->trace.clear();
  app_->OnServerNotAnswering(221080);
  RunQueued();
  // The connection now really closes while the box is already up. The disconnect notice would
  // repeat the same news, so no entry is added.
  ReceiveEvent(kConnection, 1);
  EXPECT_EQ(app_->trace, (Trace{"network lost", "link lost box lost 10"})) << "one notice for one loss";
}

// Right after a silence, a turn told in what it held counts from its start;
// once the stream is live again, turns have their whole time.
TEST_F(FrameWndTest, ATurnToldRightAfterASilenceCountsFromItsStart) {
  // Sets the moment the server was last heard, tick 100000, from which the length of the silence
  // is counted.
  Receive(kConnection, 211025, "abcd");
  clock_.Advance(3000);
  app_->OnServerNotAnswering(221080);
  clock_.Advance(9000);  // 12 s since the server was last heard
  EXPECT_EQ(app_->TurnSecondsLeft(15), 15) << "still silent: nothing told yet";
  Receive(kConnection, 221170, "abcd");
  // 3 s passed before the silence was noticed and 9 s after it, 12 s in all. A turn of 15 s
  // therefore has 3 s left, and one of 10 s has 0 and not a negative rest.
  EXPECT_EQ(app_->TurnSecondsLeft(15), 3);
  EXPECT_EQ(app_->TurnSecondsLeft(10), 0);
  clock_.Advance(100);
  Receive(kConnection, 221170, "abcd");  // the same burst
  // 100 ms after the first packet this still belongs to the held-back burst, so the 12 s are taken
  // off here too: 30 - 12 = 18.
  EXPECT_EQ(app_->TurnSecondsLeft(30), 18);
  // One millisecond more than the allowed gap ends the burst; the next packet counts as live and
  // nothing is taken off any more.
  clock_.Advance(CGameFrameApp::kCatchUpGapMs + 1);
  Receive(kConnection, 221170, "abcd");  // after a pause: live
  EXPECT_EQ(app_->TurnSecondsLeft(15), 15);
}

TEST_F(FrameWndTest, AFailingHandlerIsReportedAndTheLockIsFree) {
  Receive(kConnection, 777, "xyz");
  // The report comes between dispatch and done: the exception is caught, the failure is sent with
  // the id and length of the notification, and the message is still finished normally.
  EXPECT_EQ(app_->trace, (Trace{"dispatch 777 3", "report 201162 777 3", "done 777 3"}));
  EXPECT_NE(Log().find("notification 777 (3 bytes): its handler failed"), std::string::npos);
  // Another thread takes the engine lock: the failure did not keep it.
  auto other = std::async(std::launch::async, [&] {
    // Tried from another thread, because a lock left held by this one might still admit its own
    // holder and hide the mistake.
    app_->wnd()->GetCore().Lock();
    app_->wnd()->GetCore().Unlock();
  });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(FrameWndTest, DisconnectTexts) {
  struct Row {
    const char* name;
    uint32_t connection, id;
    bool playing;
    int look_on;
    Trace expected;
    // 5 when the connection was lost during a game, for a looker-on as well, and 2 otherwise. The
    // row with connection 6 expects 2 although a game is on, since that event must not count as a
    // loss.
    uint32_t hall_record;  // the kind a later report to the hall has
  };
  const Row rows[] = {
      {"closed while playing", kConnection, 1, true, 0,
       {"notice 断线了！请尽快重入房间续玩。\r\n\r\n您的位置【新手房_湖南】。 30 49 qzf大哭"}, 5},
      {"an error while waiting", kConnection, 2, false, 0, {"notice 与服务器连接断开。 30 49 qzf大哭"}, 2},
      {"closed while watching a game", kConnection, 1, true, 1, {"notice 与服务器连接断开。 30 49 qzf大哭"}, 5},
      {"the end of an earlier connection", kConnection + 1, 1, true, 0, {}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app_->trace.clear();
    app_->SetOwnPlayer(kMe, 2, row.look_on);
    // The application is shared by all rows, so the mark left by a row that lost a game is cleared
    // here.
    app_->SetLostDuringGame(0);
    if (row.playing)
      app_->SetGamePlaying();
    else
      app_->ClearGamePlaying();
    ReceiveEvent(row.connection, row.id);
    // The report is what makes the remembered loss visible, through the kind of its record. Its
    // status 1 is not the window's handle, hence the " ?" in the expected entry.
    app_->ReportToHall(1);
    Trace expected = row.expected;
    expected.push_back(row.hall_record == 5 ? "hall record 5 ?" : "hall record 2 ?");
    EXPECT_EQ(app_->trace, expected);
  }
}

TEST_F(FrameWndTest, ADisconnectInARoomWithoutALocationNamesTheTable) {
  LoadRoom("", 0, 0, "");
  app_->trace.clear();
  app_->SetOwnPlayer(kMe, 2, 0);
  app_->SetGamePlaying();
  ReceiveEvent(kConnection, QRX_EVENT_CLOSED);
  ASSERT_FALSE(app_->trace.empty());
  // Without a location the text names the table instead. Tables are counted from 0 inside and from
  // 1 for the user, so table 6 reads 第7桌.
  EXPECT_EQ(app_->trace[0], "notice 断线了！请尽快重入房间续玩。\r\n\r\n您的位置【新手房_第7桌】。 30 49 qzf大哭");
}

// Ids 1 and 2 are the network library's own events only under their own
// message: a server message that carries one is a message like any other.
TEST_F(FrameWndTest, AServerMessageWithAnEventIdIsNoDisconnect) {
  // While a game is on a disconnect would show a notice, so taking these ids for events could not
  // go unseen in the trace.
  app_->SetGamePlaying();
  Receive(kConnection, QRX_EVENT_CLOSED, "");
  Receive(kConnection, QRX_EVENT_ERROR, "ab");
  EXPECT_EQ(app_->trace, (Trace{"dispatch 1 0", "done 1 0", "dispatch 2 2", "done 2 2"}));
}

// Notifications still queued when the window goes away are freed with it
// (the sanitizer's leak check sees any that are not).
TEST_F(FrameWndTest, NotificationsQueuedWhenTheWindowClosesAreFreed) {
  for (uint32_t id : {211025u, 211200u, 211030u}) {
    auto* head = new QrxPeerHead{};
    head->connection_id = kConnection;
    auto* message = new QrxMessage{};
    message->header[1] = id;
    message->body_length = 8;
    message->body = new uint8_t[8]{};
    // Goes through the real queue, unlike Receive, so the window is destroyed while it still owes
    // the freeing of these three messages and of the event below.
    ASSERT_TRUE(plat::PostMessage(hwnd_, WM_QRX_PACKET, reinterpret_cast<plat::WPARAM>(head),
                                  reinterpret_cast<plat::LPARAM>(message)));
  }
  auto* head = new QrxPeerHead{};
  head->connection_id = kConnection;
  auto* closed = new QrxMessage{};
  closed->header[1] = QRX_EVENT_CLOSED;
  ASSERT_TRUE(plat::PostMessage(hwnd_, WM_QRX_EVENT, reinterpret_cast<plat::WPARAM>(head),
                                reinterpret_cast<plat::LPARAM>(closed)));
  app_->wnd()->Destroy();
  EXPECT_FALSE(plat::IsWindow(hwnd_));
  RunQueued();
  EXPECT_TRUE(app_->trace.empty()) << "nothing of a closed window is handled";
}

// The leave checks of a close request, on a clock that moves only when told.
TEST_F(FrameWndTest, LeaveChecks) {
  struct Row {
    const char* name;
    std::function<void(WndApp&, TestWnd&)> setup;
    Trace expected;
    bool closes;
  };
  // The tick the clock has when a row starts. Taking it as the time of the request makes the
  // clock's advance equal to the waiting time.
  constexpr uint32_t kAsked = 100000;
  // Sets the server's answer and the local state together, since a pending request to leave counts
  // only when both say that a game is on.
  auto running = [](WndApp& a, TestWnd& w) {
    w.game_running = 1;
    a.SetGamePlaying();
  };
  // Gives back a setup for a request made that many milliseconds ago. It captures by value because
  // it runs later, when this call and its argument are gone. 500 ms leave 30 s to wait, 29000 and
  // 29999 leave 1 s, and at 30000 the wait is over.
  auto asked_ago = [this, running](uint32_t ms) {
    return [this, running, ms](WndApp& a, TestWnd& w) {
      running(a, w);
      a.info.forced_exit_tick = kAsked;
      clock_.SetTick(kAsked + ms);
    };
  };
  const char* kRefuse = "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
  const char* kCostly = "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？";
  const std::vector<Row> rows = {
      {"a started match opens the quit board",
       [](WndApp& a, TestWnd&) {
         a.SetMatchRoom(true);
         // A match in state 500 opens the quit board and keeps the window; in the next row state
         // 600 leaves straight away. Neither asks whether a game is running.
         a.SetMatchState(500);
       },
       {"quit board"}, false},
      {"a match past its later stage leaves",
       [](WndApp& a, TestWnd&) {
         a.SetMatchRoom(true);
         a.SetMatchState(600);
       },
       {"leave 201125", "hall record 2 main"}, true},
      {"a match not started leaves", [](WndApp& a, TestWnd&) { a.SetMatchRoom(true); },
       {"leave 201125", "hall record 2 main"}, true},
      {"a looker-on leaves without asking", [](WndApp& a, TestWnd& w) {
         a.SetOwnPlayer(kMe, 2, 1);
         // The server would say that a game is running, but a looker-on holds up nobody: the trace
         // has no "query 201130".
         w.game_running = 1;
       },
       {"leave 201125", "hall record 2 main"}, true},
      {"no game running", nullptr, {"query 201130", "leave 201125", "hall record 2 main"}, true},
      {"half a second after asking", asked_ago(500),
       {"query 201130", "bar 80000057  <c=2906200>已经请求退出，请耐心等候其他玩家回应(30秒)。\r\n"}, false},
      {"29 s after asking", asked_ago(29000),
       {"query 201130", "bar 80000057  <c=2906200>已经请求退出，请耐心等候其他玩家回应(1秒)。\r\n"}, false},
      {"just under 30 s after asking", asked_ago(29999),
       {"query 201130", "bar 80000057  <c=2906200>已经请求退出，请耐心等候其他玩家回应(1秒)。\r\n"}, false},
      {"30 s after asking the checks run again", asked_ago(30000), {"query 201130", "forced exit request"}, false},
      {"a request pending but no game playing here",
       [](WndApp& a, TestWnd& w) {
         w.game_running = 1;
         // The request has the current tick and would normally mean waiting. Without a game
         // playing here it is ignored, so a new request is made.
         a.info.forced_exit_tick = 100000;
       },
       {"query 201130", "forced exit request"}, false},
      {"no more requests, the room refuses",
       [&](WndApp& a, TestWnd& w) {
         running(a, w);
         // Two requests have been made already, so a third is not offered. Room option 0x4000 then
         // decides between refusing outright and, in the next row, asking whether to leave at a
         // cost.
         a.info.forced_exit_requests = 2;
         a.SetRoomOptions(0x4000);
       },
       {"query 201130", std::string("message ") + kRefuse + " ok 0 5 49 qzf打牌"}, false},
      {"no more requests: leaving costs",
       [&](WndApp& a, TestWnd& w) {
         running(a, w);
         a.info.forced_exit_requests = 2;
       },
       {"query 201130", std::string("message ") + kCostly + " ok 80000090 5 53 qzf疑问"}, false},
      {"a room without forced exits: leaving costs",
       [&](WndApp& a, TestWnd& w) {
         running(a, w);
         // The option bits are at byte 64 of the summary. Bit 0x2 alone rules out a request to the
         // others here, as the row sets no earlier requests.
         std::string summary = RecordBytes(68).Word(0, 31).Word(4, 6).Word(64, 0x2).Str();
         a.ApplyRoomSummary(summary.data(), summary.size());
       },
       {"query 201130", std::string("message ") + kCostly + " ok 80000090 5 53 qzf疑问"}, false},
      {"the server refuses the leave", [](WndApp&, TestWnd& w) { w.refusal = "离开游戏失败，请等待本局结果提交。"; },
       {"query 201130", "leave 201125", "message 离开游戏失败，请等待本局结果提交。 ok 0 5 0 -"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The old application is destroyed and its messages are used up before a new one is made, so a
    // close meant for the last row cannot reach this row's window.
    app_.reset();
    RunQueued();
    clock_.SetTick(100000);
    app_ = std::make_unique<WndApp>();
    app_->SetOwnPlayer(kMe, 2, 0);
    ASSERT_EQ(app_->CreateMainWindow(), 1);
    // The fixture's hwnd_ belongs to the first application, which is gone by now.
    plat::HWND hwnd = app_->GetMainWindowHandle();
    LoadRoom("");
    app_->trace.clear();
    if (row.setup) row.setup(*app_, *app_->wnd());
    // Posted like a user's click on close, so the checks run from the message loop.
    plat::PostMessage(hwnd, plat::WM_CLOSE, 0, 0);
    RunQueued();
    EXPECT_EQ(app_->trace, row.expected);
    EXPECT_EQ(plat::IsWindow(hwnd), !row.closes);
  }
}

TEST_F(FrameWndTest, AFrameBoardWithItsOwnLeaveChecksRunsThemAndATableLeftClosesAtOnce) {
  app_->board.own_checks = true;
  // A running game would make the standard checks ask the server. The lone entry "board leave
  // checks" shows that they were skipped.
  app_->wnd()->game_running = 1;
  plat::PostMessage(hwnd_, plat::WM_CLOSE, 0, 0);
  RunQueued();
  EXPECT_EQ(app_->trace, (Trace{"board leave checks"}));
  EXPECT_TRUE(plat::IsWindow(hwnd_));
  // The board left the table and told the hall: nothing is asked again.
  app_->trace.clear();
  // From here on a close destroys the window at once, without a query, a leave request or a second
  // record to the hall.
  app_->wnd()->MarkLeftTable();
  plat::PostMessage(hwnd_, plat::WM_CLOSE, 0, 0);
  RunQueued();
  EXPECT_EQ(app_->trace, Trace{});
  EXPECT_FALSE(plat::IsWindow(hwnd_));
}

TEST_F(FrameWndTest, TheCloseTimerAfterAPlayerLeftHonoursAnAbortedGame) {
  HallLeaveRecord record{};
  record.chair = 2;
  // The order matters: 0 keeps the window open for the second round, while 1 destroys it.
  for (int close_on_leave : {0, 1}) {
    SCOPED_TRACE(close_on_leave);
    app_->wnd()->OnPlayerLeftByHall(record);
    // Notification 211000 clears the flag before the 3 s are over.
    app_->SetCloseOnLeave(close_on_leave);
    // Called directly in place of waiting for the real timer.
    app_->wnd()->OnTimer(CGameFrameWnd::kCloseTimer);
    RunQueued();
    EXPECT_EQ(plat::IsWindow(hwnd_), close_on_leave == 0);
  }
}

// A match room's data starts the notice timer with the room's period.
TEST_F(FrameWndTest, MatchRoomDataStartsTheNoticeTimer) {
  std::array<uint8_t, 128> hall_key{};
  hall_key.fill(7);
  // The link has to be open before EncodeHallData is used. The application encodes the record
  // itself, so OnCopyData can decode it with the same keys.
  ASSERT_EQ(app_->OpenHallLink(hall_key, std::array<uint8_t, 16>{}), 1);
  for (int period : {0, 30}) {
    SCOPED_TRACE(period);
    app_->SetMatchRoom(true);
    // The room record of a match is 572 bytes instead of the 444 used elsewhere, with the notice
    // period at byte 288. With table, player and the closing 1480 bytes the whole comes to 2548.
    RecordBytes room(572);
    room.Word(0, 31).Word(288, period);
    std::string plain = room.Str() + std::string(176, '\0') + RecordBytes(320).Word(0, kMe).Str() +
                        std::string(1480, '\0');
    std::string encoded(plain.size(), '\0');
    app_->EncodeHallData(plain.size(), plain.data(), encoded.data());
    plat::COPYDATASTRUCT record;
    record.dwData = kHallDataRoom;
    record.cbData = static_cast<uint32_t>(encoded.size());
    // Only a pointer is stored, so the encoded text has to stay alive and unchanged until
    // OnCopyData has returned.
    record.lpData = encoded.data();
    EXPECT_EQ(app_->wnd()->OnCopyData(0, reinterpret_cast<plat::LPARAM>(&record)), 1);
    // The timer is there exactly when it can be killed.
    EXPECT_EQ(plat::KillTimer(hwnd_, CGameFrameWnd::kNoticeTimer), period > 0);
  }
}

TEST_F(FrameWndTest, StatisticsTimer) {
  app_->wnd()->OnTableEntered();
  // The timer's handler is called directly, so the test does not depend on the length of its
  // period.
  app_->wnd()->OnTimer(CGameFrameWnd::kStatsTimer);
  EXPECT_EQ(app_->trace, (Trace{"stats 201020"}));
}

TEST_F(FrameWndTest, TheNoticeIsFetchedAndShownOnce) {
  struct Row {
    const char* name;
    std::string answer;
    std::string shown;  // empty: nothing reaches the chat
  };
  // The tag is matched in either case but shown as it came. The last row has the tag and
  // kNoticeMaxBytes more characters, so it is over the limit and is dropped whole, not cut.
  const Row rows[] = {
      {"a notice", LoopbackHttpServer::Answer(200, "<notify>今日公告"), "<notify>今日公告"},
      {"the tag in capitals", LoopbackHttpServer::Answer(200, "<NOTIFY>大写"), "<NOTIFY>大写"},
      {"not a notice", LoopbackHttpServer::Answer(200, "<html>error</html>"), ""},
      {"missing", LoopbackHttpServer::Answer(404, "<notify>no"), ""},
      {"too long", LoopbackHttpServer::Answer(200, "<notify>" + std::string(CGameFrameWnd::kNoticeMaxBytes, 'x')),
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackHttpServer server(row.answer);
    LoadRoom(server.Host());
    app_->trace.clear();
    app_->wnd()->StartNoticeDownload();
    ASSERT_EQ(app_->wnd()->notice_downloads(), 1u);
    // The download reports back through the message loop, so the loop has to run while waiting.
    // The limit keeps a lost answer from hanging the test.
    ASSERT_TRUE(plat::test::PumpUntil([&] { return app_->wnd()->notice_downloads() == 0; }, 20000));
    Trace expected;
    if (!row.shown.empty()) expected.push_back("bar 80000072 " + row.shown);
    EXPECT_EQ(app_->trace, expected);
    // Fatal before the first line is read below, and proof that one start makes one request.
    ASSERT_EQ(server.RequestLines().size(), 1u);
    EXPECT_EQ(server.RequestLines()[0], "GET /notify/game/7.txt HTTP/1.1");
    EXPECT_FALSE(plat::FileExists(app_->GetTempDir() + "0_7.txt")) << "the file is read and deleted";
  }
}

TEST_F(FrameWndTest, OnlyAPlainNoticeHostIsFetched) {
  EXPECT_EQ(CGameFrameWnd::NoticeUrl("notice.example.com:8080", 7), "http://notice.example.com:8080/notify/game/7.txt");
  // A path, a space, a user part, a fragment and a line break could each change the address or the
  // request made from it. Such a host gives no URL at all, where a plain name with a port is
  // taken.
  for (const char* host : {"", "evil.com/x?", "a b", "user@host", "host#x", "host\r\nX: y"})
    EXPECT_EQ(CGameFrameWnd::NoticeUrl(host, 7), "") << host;
  LoadRoom("evil.com/x?");
  app_->wnd()->StartNoticeDownload();
  // A refused host starts nothing; what is left of the attempt is the log line checked next.
  EXPECT_EQ(app_->wnd()->notice_downloads(), 0u);
  EXPECT_NE(Log().find("no notice host"), std::string::npos);
}

}  // namespace
