/*
 * Runs the connection class against a scripted local server and checks both directions of the
 * traffic. The fixture seats an application from hand-built hall records, starts the server and
 * connects. A test then queues replies with Answer, calls a request method, and reads back the
 * received record with Taken or checks the result, error text and application state. A second
 * group opens an engine window and watches which messages get through while a request waits. The
 * plain table tests need no server, and the last tests repeat the connection through a fake SOCKS5
 * proxy.
 */
#include "frame/core/connect/game_frame_connect.h"

#include <gtest/gtest.h>

#include "pump_until.h"

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/modules/quill_moss_wnd.h"
#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/game_frame_app.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/messages/message_queue.h"
#include "platform/messages/window.h"
#include "record_bytes.h"
#include "seated_connection.h"
#include "temp_dir.h"
#include "tests/net/connection_util.h"
#include "tests/net/fake_proxy.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/request_script.h"

namespace {

using conn_test::Bytes;
using conn_test::Expect;
using conn_test::Inbox;
using conn_test::Reply;

// The five numbers differ from one another, so a record with two of these words swapped fails its
// comparison.
constexpr int kMe = 1001;
constexpr int kRoom = 31;
constexpr int kTable = 6;
constexpr int kChair = 2;
constexpr int kGame = 77;
// This bit goes into the options word at byte 16 of the room record; the next constant goes into
// the type word at byte 292.
constexpr uint32_t kSilverRoom = 0x4;
constexpr uint32_t kSafeBoxType = 0x1000000;

// Application double that logs its callbacks as text and lends the connection two small buffers. A
// test reads `calls`, `table_info` and `state` directly after a request.
class RequestApp : public CGameFrameApp {
 public:
  RequestApp() : CGameFrameApp("wvbn", 21264, 4, 0) {}
  int GetChairCount() override { return 4; }
  // Callbacks in the order they came. Tests compare the whole list, so a repeated or unexpected
  // callback fails as well as a missing one.
  std::vector<std::string> calls;
  void ShowNetworkLost() override { calls.push_back("network lost"); }
  void OnSilverBelowMinimum(const void*, int32_t length) override {
    calls.push_back("below " + std::to_string(length));
  }
  void OnSilverAboveMaximum(const void*, int32_t length) override {
    calls.push_back("above " + std::to_string(length));
  }
  // The game's two buffers, small so that replies overrun them.
  std::string table_info = std::string(16, '.');
  // The dots are filler: a byte that is still a dot after a request was not written by it. The two
  // lengths differ, so mixing up the buffers' limits shows.
  std::string state = std::string(24, '.');
  void* GetTableInfoBuffer() override { return table_info.data(); }
  void* GetStateBuffer() override { return state.data(); }
  // The size comes from the string at the time of the call, so a test that replaces a buffer must
  // refill it to the same length to keep the same limit.
  size_t GetTableInfoBufferSize() override { return table_info.size(); }
  size_t GetStateBufferSize() override { return state.size(); }
};

// Ties the connection to the test's own application through GetApp and lets a test shorten
// time-outs. The application is only pointed to, so it has to outlive the connection.
class TestConnectBase : public CGameFrameConnect {
 public:
  TestConnectBase(const plat::Secrets& s, CGameFrameApp* app) : CGameFrameConnect(s, nullptr, 0, 0, 0), app_(app) {}
  CGameFrameApp* GetApp() override { return app_; }
  // Seconds per request id, where a test wants its own.
  std::map<uint32_t, int> timeouts;
  // An id without an entry in `timeouts` falls through to the real table, which is how the
  // RequestTimeouts test reads the production values.
  int GetRequestTimeout(uint32_t id) override {
    auto it = timeouts.find(id);
    return it != timeouts.end() ? it->second : CGameFrameConnect::GetRequestTimeout(id);
  }

 private:
  CGameFrameApp* app_;
};
using TestConnect = QrxConnection<TestConnectBase>;

// The buffer has one byte more than the 32 that are read, and starts zeroed, so an id of fewer
// than 32 characters ends at its zero and a full one is cut at 32.
std::string MachineId() {
  char id[33] = {};
  GetMachineUniqueId(id);
  return std::string(id, strnlen(id, 32));
}

// The application seated at chair 2 of table 6 in room 31, with a partner,
// and the connection to a scripted local server.
class ConnectTest : public qp_test::SeatedConnectionTest<RequestApp, TestConnect> {
 protected:
  // The steps build on one another, so each is wrapped: a fatal assertion inside a helper only
  // leaves the helper, and without the wrapper the set-up would carry on with a half-built
  // fixture.
  void SetUp() override {
    HallCommandLine line;
    line.game_id = kGame;
    line.user_id = kMe;
    line.table_no = kTable;
    line.chair = kChair;
    line.title = "九鸦翎";
    // Bit 0x2 matters to Request201302: the test of forbidden requests seats the player again
    // without it and expects a refusal.
    ASSERT_NO_FATAL_FAILURE(Seat("Frame", line, HallData(kSilverRoom, 0x2 | 0x80 | kSafeBoxType)));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(ConnectToServer());
  }
  // Lays out what InitGameFromHallData reads: a 444-byte room, a 176-byte table, then the player
  // records. The table's word at byte 8 is 2, as many as the players appended, so adding a player
  // means changing it too.
  static std::string HallData(uint32_t options, uint32_t type) {
    RecordBytes room(444);
    room.Word(0, kRoom).Word(16, static_cast<int32_t>(options)).Word(292, static_cast<int32_t>(type));
    // The 760 at byte 304 comes back as the fourth word of the 201221 record. Its neighbour holds
    // 740, so reading the wrong word would be noticed.
    room.Word(296, 740).Word(304, 760);
    RecordBytes table(176);
    table.Word(0, kTable).Word(8, 2);
    return room.Str() + table.Str() + HallPlayer(7, 0, "甲") + HallPlayer(kMe, kChair, "我自己");
  }
  // Replaces the seat data while the link stays up, so a test can change the room's options or
  // type between two requests.
  void SeatIn(uint32_t options, uint32_t type) {
    std::string data = HallData(options, type);
    ASSERT_EQ(app_.InitGameFromHallData(data.data(), data.size()), 1);
  }
  // A request without a body that waits for its reply, as the game makes it.
  struct Waited {
    // The defaults describe a request that brought nothing back: result 0, no text, id 0 and no
    // data.
    int result = 0;
    std::string error;
    uint32_t id = 0;
    std::unique_ptr<uint8_t[]> data;
  };
  // Sends with the wait flag set, so the call returns only when a reply, a time-out or a dropped
  // link has settled it.
  Waited Wait(uint32_t request) {
    Waited r;
    int32_t length = 0;
    uint8_t* data = nullptr;
    r.result = connect_.SyncRequest(&r.error, request, &length, nullptr, &r.id, &data, 1);
    // SyncRequest hands over an array the caller must release with delete[]; the array form of
    // unique_ptr does that, and a null pointer is fine.
    r.data.reset(data);
    return r;
  }
};

// Writes the words one after another from byte 0 and leaves the rest of the record zero. W({kMe,
// kRoom, kTable, kChair}, 32) fills bytes 0 to 15 and keeps 16 zero bytes, so stray data in a
// request's tail fails the comparison.
std::string W(std::initializer_list<int32_t> words, size_t size) {
  RecordBytes r(size);
  size_t at = 0;
  for (int32_t w : words) {
    r.Word(at, w);
    at += 4;
  }
  return r.Str();
}

// Each row holds a call, the id and wait flag it must send, and the full expected body. Comparing
// whole bodies also pins down the record sizes and the zeros between fields.
TEST_F(ConnectTest, EveryRequestSendsItsRecordAndWaitFlag) {
  std::string mid = MachineId();
  std::string seat = W({kMe, kRoom, kTable, kChair}, 32);
  // Copies a base record and lays texts over it at given byte offsets; the size stays that of the
  // base.
  auto with = [](std::string base, std::initializer_list<std::pair<size_t, std::string>> parts) {
    RecordBytes r(base.size());
    r.Text(0, base);
    for (auto& [at, text] : parts) r.Text(at, text);
    return r.Str();
  };
  // Most records open with user, room, table and chair; the extra words start at byte 16.
  // CallPlayer(7) becomes 1001, 31, 6, 2, 7, 0 in 40 bytes, where the 0 is the chair of the seated
  // player 7; for the unseated 55 that word is -1.
  auto seat_then = [&](size_t size, std::initializer_list<int32_t> more) {
    std::vector<int32_t> w = {kMe, kRoom, kTable, kChair};
    w.insert(w.end(), more);
    RecordBytes r(size);
    for (size_t i = 0; i < w.size(); ++i) r.Word(4 * i, w[i]);
    return r.Str();
  };
  // The first word is the player who leaves and the eighth is the own id. The fifth word tells the
  // cases apart: 0 when both are the same, 1 when the request is for another player, as in the
  // next record.
  std::string leave = with(W({kMe, kRoom, kTable, 5, 0, kTable, kChair, kMe}, 96), {{32, mid}});
  std::string leave_other = with(W({7, kRoom, kTable, 5, 1, kTable, kChair, kMe}, 96), {{32, mid}});
  std::string chat = with(seat_then(128, {}), {{16, mid}, {48, "大家好"}});
  // The chat text begins at byte 48 and keeps at most 61 characters, so the 80 sent by the
  // matching row arrive as 61.
  std::string long_chat = with(seat_then(128, {}), {{16, mid}, {48, std::string(61, 'x')}});
  std::string silver_move = with(W({kMe, kGame, kRoom, kTable, kChair, 500, 0}, 112), {{48, mid}});
  std::string take_out = with(W({kMe, kGame, kRoom, kTable, kChair, 300, 4242}, 112), {{48, mid}});
  // Deposit and take-out share one 112-byte layout; the word at byte 84 separates them, 1 for a
  // deposit and 2 for a take-out.
  RecordBytes deposit(112), take(112);
  deposit.Text(0, silver_move).Word(84, 1);
  take.Text(0, take_out).Word(84, 2);
  std::string named = with(seat_then(428, {}), {{28, "我自己"}, {60, mid}});
  std::string allowance = with(seat_then(104, {}), {{16, "我自己"}});
  // The arguments 3 and 1 of the claim land at bytes 52 and 56. The second form repeats the same
  // 104 bytes and appends 32 more, with the machine id at byte 72 crossing into them.
  RecordBytes allowance_rec(104), allowance2(136);
  allowance_rec.Text(0, allowance).Word(52, 3).Word(56, 1);
  allowance2.Text(0, allowance_rec.Str()).Text(72, mid);
  RecordBytes r214110(380);
  r214110.Text(0, with(seat_then(380, {}), {{16, "我自己"}})).Word(52, 9);
  RecordBytes forced(84);
  forced.Text(0, seat_then(84, {0})).Text(20, "有事先走");

  // The rows capture these by reference, so they must live until the loop has run. The deposit row
  // reads `amount`, which therefore has to equal the 500 in its expected record.
  int32_t amount = 500;
  uint32_t reply_id = 0;
  int32_t got = 0;
  uint8_t record[124];
  std::string err;
  struct Case {
    const char* name;
    std::function<void()> call;
    uint32_t id;
    uint32_t wait;
    std::string body;
  } cases[] = {
      {"RefreshRoomOptions", [&] { (void)connect_.RefreshRoomOptions(); }, 201130, 1, seat},
      {"Request201140", [&] { connect_.Request201140(); }, 201140, 1, seat},
      {"CheckVersion", [&] { int32_t a, b; (void)connect_.CheckVersion(&err, &a, &b); }, 201001, 1, ""},
      {"Request201165", [&] { connect_.Request201165(&err); }, 201165, 1, seat},
      {"ClaimSilverReward", [&] { connect_.ClaimSilverReward(&err, 250); }, 201303, 1,
       with(W({kMe, kGame, kRoom, kTable, kChair, 250, 0}, 192), {{28, mid}})},
      {"Request201160", [&] { connect_.Request201160(&err); }, 201160, 0, seat},
      {"Request201161", [&] { connect_.Request201161(&err); }, 201161, 0, seat},
      {"RequestLeave", [&] { connect_.RequestLeave(kMe, 5); }, 201120, 0, leave},
      {"RequestLeave of another", [&] { connect_.RequestLeave(7, 5); }, 201120, 0, leave_other},
      {"RequestLeaveChecked", [&] { (void)connect_.RequestLeaveChecked(&err, kMe, 5); }, 201125, 1, leave},
      {"Request201210", [&] { connect_.Request201210("大家好"); }, 201210, 0, chat},
      {"SendChat cut to 61", [&] { connect_.SendChat(std::string(80, 'x')); }, 201211, 0, long_chat},
      {"CallPlayer", [&] { connect_.CallPlayer(7); }, 201200, 0, seat_then(40, {7, 0})},
      {"CallPlayer not seated", [&] { connect_.CallPlayer(55); }, 201200, 0, seat_then(40, {55, -1})},
      {"Request201180", [&] { connect_.Request201180(12); }, 201180, 0, seat_then(36, {12})},
      {"Request201221", [&] { connect_.Request201221(); }, 201221, 0, W({kMe, 0, kRoom, 760}, 32)},
      {"Request201230", [&] { connect_.Request201230(4); }, 201230, 0, W({kRoom, kMe, 4}, 32)},
      {"Request201231", [&] { connect_.Request201231(); }, 201231, 0, W({kMe, kGame, kRoom}, 56)},
      {"Request201232", [&] { connect_.Request201232(); }, 201232, 0, W({kMe, kGame, kRoom}, 56)},
      {"RequestForcedExit", [&] { connect_.RequestForcedExit("有事先走"); }, 201212, 0, forced.Str()},
      {"AnswerExitRequest", [&] { connect_.AnswerExitRequest(1, 2); }, 201213, 0, seat_then(40, {1, 2})},
      {"SetWatchCardsAllowed", [&] { connect_.SetWatchCardsAllowed(3, 4); }, 229560, 0, seat_then(40, {3, 4})},
      {"Request214102", [&] { connect_.Request214102(); }, 214102, 0, named},
      {"Request214104", [&] { connect_.Request214104(); }, 214104, 0, named},
      {"Request214110", [&] { connect_.Request214110(9); }, 214110, 0, r214110.Str()},
      {"RequestChangeTable", [&] { connect_.RequestChangeTable(&err); }, 201300, 1, seat},
      {"Request201302", [&] { connect_.Request201302(&err); }, 201302, 1, seat},
      {"SafeBoxOpen", [&] { connect_.SafeBoxOpen(&err, record); }, 200040, 1,
       with(W({kMe, kGame, 0}, 76), {{12, mid}})},
      {"SafeBoxDeposit", [&] { connect_.SafeBoxDeposit(&err, &amount, &reply_id); }, 200042, 1, deposit.Str()},
      {"SafeBoxTakeOut", [&] { connect_.SafeBoxTakeOut(&err, 300, 4242); }, 200041, 1, take.Str()},
      {"SafeBoxQueryPassword", [&] { connect_.SafeBoxQueryPassword(&err, record, &reply_id); }, 200043, 1,
       with(W({kMe, kGame, 0}, 76), {{12, mid}})},
      {"GetAllowanceConfig", [&] { connect_.GetAllowanceConfig(&err, 8, record); }, 214010, 1,
       seat_then(320, {0, 8})},
      {"ClaimAllowance", [&] { connect_.ClaimAllowance(&err, 3, 1, &got); }, 214000, 1, allowance_rec.Str()},
      {"ClaimAllowance2", [&] { connect_.ClaimAllowance2(&err, 3, 1, &got); }, 214001, 1, allowance2.Str()},
      {"ReportNetworkStats", [&] { connect_.ReportNetworkStats(); }, 201020, 0, ""},  // body checked below
  };
  // Counts the requests the server has received. Every row must send exactly one, since an extra
  // or missing request would shift all later comparisons.
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    ServerRequest r = Taken(++n);
    EXPECT_EQ(r.id, c.id);
    EXPECT_EQ(r.reply_wanted, c.wait);
    // The body of 201020 carries measured values that vary from run to run, so only its first word
    // is checked, after the loop.
    if (c.id != 201020) {
      EXPECT_EQ(r.body, c.body);
    }
  }
  // The report: the waiting requests above were counted, then the counters start again.
  ServerRequest stats = Taken(n);
  // Four words: the own id, then three whose values depend on the measured round trips and are not
  // compared here. Once the counters are reset, the next report has zeros in all three.
  ASSERT_EQ(stats.body.size(), 16u);
  EXPECT_EQ(conn_test::Words({static_cast<uint32_t>(kMe)}), stats.body.substr(0, 4));
  EXPECT_EQ(connect_.round_trip_count(), 0);
  connect_.ReportNetworkStats();
  EXPECT_EQ(Taken(++n).body, W({kMe, 0, 0, 0}, 16)) << "no round trip since the last report";

  // The error report: 128 bytes, the handler's words, zeros after the fourteenth word.
  std::string body(300, 'b');
  // The body given is 300 bytes but the report stays at 128. The true length still travels, as the
  // eighth word.
  connect_.ReportNotifyError(211040, body.data(), static_cast<int32_t>(body.size()));
  ServerRequest report = Taken(++n);
  EXPECT_EQ(report.id, 201162u);
  ASSERT_EQ(report.body.size(), 128u);
  // Covers the first eight words. Bytes 32 to 55 are not compared, and from byte 56, fourteen
  // words in, the record must be zero.
  EXPECT_EQ(report.body.substr(0, 32), W({kMe, kRoom, kTable, kTable, 0, 211040, 0, 300}, 32));
  EXPECT_EQ(report.body.substr(56), std::string(72, '\0'));
}

// Refused calls return 0 without touching the network. The absence of traffic can't be observed
// directly, so a permitted request is sent last and must be the first one the server sees.
TEST_F(ConnectTest, RequestsTheirStateForbidsSendNothing) {
  std::string err = "old";
  EXPECT_EQ(connect_.ClaimSilverReward(&err, -1), 0);
  int32_t amount = 0;
  EXPECT_EQ(connect_.ClaimAllowance(&err, 1, 2, &amount), 0) << "kind 2";
  // The third argument switches the same player in the same chair to watching; it is set back to 0
  // before the next check, so that one fails for the room type alone.
  app_.SetOwnPlayer(kMe, kChair, 1);  // watching now
  EXPECT_EQ(connect_.RequestChangeTable(&err), 0);
  EXPECT_EQ(connect_.Request201302(&err), 0);
  uint8_t record[32];
  EXPECT_EQ(connect_.SafeBoxOpen(&err, record), 0);
  EXPECT_EQ(connect_.ClaimAllowance(&err, 1, 0, &amount), 0);
  EXPECT_EQ(connect_.SafeBoxDeposit(&err, &amount, nullptr), 0) << "no safe box for a looker-on";
  app_.SetOwnPlayer(kMe, kChair, 0);
  SeatIn(kSilverRoom, 0x80);  // no bit 0x2
  EXPECT_EQ(connect_.Request201302(&err), 0);
  // Only the marker proves nothing was sent before it.
  connect_.Request201160(&err);
  // If any of the calls above had sent something, that request would be number 1 instead of
  // 201160.
  EXPECT_EQ(Taken(1).id, 201160u);
}

// Shows how SyncRequest turns a reply into its outputs. Code 60031 is a failure whose body is the
// error text, so the body is not handed out as data. The other codes here count as success, even
// those that set a text.
TEST_F(ConnectTest, ReplyConventionsOfTheOneSend) {
  struct Case {
    const char* name;
    uint32_t reply;
    std::string body;
    int result;
    std::string text;
    int32_t length;
  } cases[] = {
      {"server failure text", 60031, "X", 0, "X", 0},
      {"failure text without its zero ends at the body", 60031, std::string("abc"), 0, "abc", 0},
      {"failure text with a zero inside", 60031, std::string("ab\0cd", 5), 0, "ab", 0},
      {"known code sets its text", 1000, "", 1, "对象不存在。", 0},
      {"entry code", 210535, "", 1, "进入游戏失败，请重新开始。", 0},
      {"other code leaves the text", 10, "data", 1, "before", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(201140, c.reply, c.body);
    std::string err = "before";
    int32_t length = 0;
    uint32_t reply_id = 0;
    // Starts as a non-null value that is never read through, so a call that forgot to set the
    // pointer to null would fail the check below.
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    int ok = connect_.SyncRequest(&err, 201140, &length, nullptr, &reply_id, &data, 1);
    EXPECT_EQ(ok, c.result);
    EXPECT_EQ(reply_id, c.reply);
    EXPECT_EQ(err, c.text);
    EXPECT_EQ(length, c.length);
    // Data exists exactly when the length is above zero. Only the row with the body "data" gets
    // there, with 4 bytes.
    EXPECT_EQ(data != nullptr, c.length > 0);
    delete[] data;
  }
  // Without waiting: success at once, reply id 0, though the server never answers.
  std::string err;
  // The length works both ways: on entry it is the size of the body to send, 4 for "abcd", and on
  // return the size of the reply, 0 here.
  int32_t length = 4;
  uint32_t reply_id = 77;
  uint8_t* data = nullptr;
  EXPECT_EQ(connect_.SyncRequest(&err, 201211, &length, "abcd", &reply_id, &data, 0), 1);
  EXPECT_EQ(reply_id, 0u);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(data, nullptr);

  // Not connected: 1031 at once.
  connect_.Disconnect();
  // Without a link the call fails straight away with 1031 and its own text, and a wrapper such as
  // Request201140 passes the failure on as 0.
  const Waited dropped = Wait(201140);
  EXPECT_EQ(dropped.result, 0);
  EXPECT_EQ(dropped.id, 1031u);
  EXPECT_EQ(dropped.error, "与服务器连接断开。");
  EXPECT_EQ(connect_.Request201140(), 0);
}

TEST_F(ConnectTest, ATimedOutRequestGivesWayToTheNextOnesReply) {
  // One second of patience against a reply that is 2500 ms late, so the request times out while
  // its answer is still pending.
  connect_.timeouts[201140] = 1;
  Answer(201140, 10, "late", 2500);
  const Waited timed_out = Wait(201140);
  EXPECT_EQ(timed_out.result, 0);
  EXPECT_EQ(timed_out.id, 1030u);
  EXPECT_EQ(timed_out.error, "请求处理超时。");
  EXPECT_EQ(timed_out.data, nullptr);
  EXPECT_EQ(connect_.round_trip_count(), 0) << "a time-out is no round trip";
  // The late reply goes out meanwhile; the next request gets its own.
  EXPECT_TRUE(qp_test::WaitUntil([&] { return server_.DelayedSent() == 1; }, qp_test::milliseconds(20000)));
  // The late answer to 201140 has already been sent by now. A connection that took whichever
  // packet came first would end this request with "late" instead of the word 0x55.
  Answer(201130, 210030, W({0x55}, 4));
  EXPECT_EQ(connect_.RefreshRoomOptions(), 1);
  EXPECT_EQ(app_.GetRoomOptions(), 0x55u);
  // One, not two: of the two requests only the answered one counts.
  EXPECT_EQ(connect_.round_trip_count(), 1);
}

// Requests that time out tell the user once that the link does not answer;
// the next answer ends that.
TEST_F(ConnectTest, TimedOutRequestsTellTheUserOnceAndTheNextAnswerEndsIt) {
  connect_.timeouts[201140] = 1;
  // A single scripted answer serves both requests below, which is why the server ends up having
  // sent two delayed replies.
  Answer(201140, 10, "late", 2500);
  const Waited first = Wait(201140);
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(first.id, 1030u);
  EXPECT_TRUE(app_.IsServerSilent());
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"network lost"}));
  // The application already counts as silent, so this second time-out must not add another entry
  // to `calls`.
  const Waited second = Wait(201140);
  EXPECT_EQ(second.result, 0);
  EXPECT_EQ(second.id, 1030u);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"network lost"})) << "still the same silence";
  EXPECT_TRUE(qp_test::WaitUntil([&] { return server_.DelayedSent() == 2; }, qp_test::milliseconds(20000)));
  Answer(201130, 210030, W({0x55}, 4));
  // Any answered request will do to end the silence; it need not be the one that timed out.
  EXPECT_EQ(connect_.RefreshRoomOptions(), 1);
  EXPECT_FALSE(app_.IsServerSilent());
}

// The engine window of a waiting request: its ticks and paints counted, its
// input recorded as handled, and a request tried from its first tick.
class WaitingEngineWindow : public CQuillMossWnd {
 public:
  // The tick timer is set with TimerProc as its callback and leads to OnTick. The other timer has
  // no callback, so it arrives in WindowProc as WM_TIMER. That difference lets a test see one pass
  // and the other held back.
  static constexpr uintptr_t kTickTimer = CQuillMossWnd::kFirstTimerId - 1;
  static constexpr uintptr_t kOtherTimer = 7;
  std::function<void()> on_first_tick;
  // Belongs to the test, which must set it before a key or the other timer can reach WindowProc,
  // because it is used there without a null check.
  std::vector<std::string>* handled = nullptr;
  int ticks = 0;
  int paints = 0;
  void OnTick() override {
    // The counter goes up before the hook runs, so ticks that arrive while the hook is still busy
    // don't start it again.
    if (ticks++ == 0 && on_first_tick) on_first_tick();
  }

 protected:
  void OnPaint() override { ++paints; }
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override {
    if (message == plat::WM_KEYDOWN) {
      handled->push_back("key " + std::to_string(wParam));
      return 0;
    }
    if (message == plat::WM_TIMER && wParam == kOtherTimer) {
      handled->push_back("other timer");
      // Stopped at its first arrival, so a timer that is due every millisecond is recorded once
      // rather than flooding the list.
      plat::KillTimer(handle(), kOtherTimer);
      return 0;
    }
    return CQuillMossWnd::WindowProc(message, wParam, lParam);
  }
};

// A reply that comes late: the engine goes on ticking and painting meanwhile,
// while input, notifications and the window's other timers wait their turn and
// come after it in order, and a request from inside the wait fails at once.
TEST_F(ConnectTest, AWaitKeepsTheEngineDrawingAndHoldsBackTheRest) {
  constexpr uint32_t kNotification = 212345;
  std::vector<std::string> handled;
  WaitingEngineWindow window;
  window.handled = &handled;
  ASSERT_TRUE(window.Create("wait", 0, 0, plat::RECT{0, 0, 64, 48}, 0));
  ASSERT_NE(plat::SetTimer(window.handle(), WaitingEngineWindow::kTickTimer, CQuillMossWnd::kTickMs,
                           &CQuillMossWnd::TimerProc),
            0u);
  // Due after 1 ms, so it is pending for nearly the whole wait. If it still hasn't been handled
  // when the wait returns, it was held back and not merely late.
  ASSERT_NE(plat::SetTimer(window.handle(), WaitingEngineWindow::kOtherTimer, 1), 0u);

  // Starts at -1 so that a hook that never ran can't pass for a nested request that failed with 0.
  int nested = -1;
  uint32_t nested_id = 0;
  std::string nested_error;
  window.on_first_tick = [&] {
    // The key is posted before the server pushes its notification; the check after the wait relies
    // on this order. The paint comes last, yet is the one of the three that must be served during
    // the wait.
    ASSERT_TRUE(plat::PostMessage(window.handle(), plat::WM_KEYDOWN, 65, 0));
    server_.Push(kNotification, "news");
    ASSERT_TRUE(plat::PostMessage(window.handle(), plat::WM_PAINT, 0, 0));
    int32_t length = 0;
    uint8_t* data = nullptr;
    // This asks to wait for a reply while the outer request is already waiting. It must return at
    // once with 1031, the same code and text as a dropped link, although the link is up.
    nested = connect_.SyncRequest(&nested_error, 201160, &length, nullptr, &nested_id, &data, 1);
  };

  // The 300 ms delay leaves time for several ticks, while staying well short of a time-out.
  Answer(201140, 10, "late", 300);
  const Waited late = Wait(201140);
  EXPECT_EQ(late.result, 1);
  EXPECT_EQ(late.id, 10u);
  EXPECT_GT(window.ticks, 1) << "the engine ticked through the wait";
  EXPECT_GE(window.paints, 1);
  // The message after the check is only evaluated when it fails, and then the list has an entry,
  // so front() is valid.
  EXPECT_TRUE(handled.empty()) << handled.front();
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(nested_id, 1031u);
  EXPECT_EQ(nested_error, "与服务器连接断开。");
  EXPECT_FALSE(connect_.IsWaiting());

  // Afterwards, in the order they came: the key, then the notification; the
  // other timer, due all along, somewhere among them.
  auto drain = [&] {
    plat::Msg m;
    while (plat::PeekMessage(m, plat::PeekMode::kRemove)) {
      // A received packet arrives as a posted message whose two parameters are pointers. It is
      // taken apart here instead of being dispatched, because this loop stands in for the game's
      // own handler.
      if (m.message != WM_QRX_PACKET) {
        plat::DispatchMessage(m);
        continue;
      }
      auto* head = reinterpret_cast<QrxPeerHead*>(m.wParam);
      auto* msg = reinterpret_cast<QrxMessage*>(m.lParam);
      handled.push_back("notify " + std::to_string(msg->Id()));
      // Whoever takes the message owns both pointers and has to release them; the id is read
      // before that.
      FreeReceived(head, msg);
    }
  };
  auto has = [&](const std::string& what) { return std::find(handled.begin(), handled.end(), what) != handled.end(); };
  // Drains, checks, and otherwise sleeps up to 10 ms for new messages. The comma makes the wait
  // step return true whatever WaitMessage gave, so only the condition or the 10 s limit ends the
  // loop.
  EXPECT_TRUE(qp_test::PumpUntil(
      [&] {
        drain();
        return has("notify " + std::to_string(kNotification)) && has("other timer");
      },
      [](qp_test::milliseconds) { return plat::WaitMessage(10), true; }, qp_test::milliseconds(10000)));
  // When the timer fires among the others is not fixed, so it is taken out before the order of the
  // remaining two is compared.
  handled.erase(std::remove(handled.begin(), handled.end(), "other timer"), handled.end());
  EXPECT_EQ(handled, (std::vector<std::string>{"key 65", "notify " + std::to_string(kNotification)}));
  std::vector<ServerRequest> all = server_.Requests();
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const ServerRequest& r) { return r.id == 201160; }))
      << "the nested request never left";
  window.Destroy();
}

// A drop decided inside the wait (a box's countdown ending) ends the wait
// there and closes the link after it, rather than waiting for itself.
TEST_F(ConnectTest, ADisconnectFromInsideTheWaitEndsIt) {
  std::vector<std::string> handled;
  WaitingEngineWindow window;
  window.handled = &handled;
  ASSERT_TRUE(window.Create("wait", 0, 0, plat::RECT{0, 0, 64, 48}, 0));
  ASSERT_NE(plat::SetTimer(window.handle(), WaitingEngineWindow::kTickTimer, CQuillMossWnd::kTickMs,
                           &CQuillMossWnd::TimerProc),
            0u);
  // Disconnect can't close the link under the running wait. It marks the wait as over and returns
  // with the link still up; the closing happens once SyncRequest unwinds, as the checks after the
  // wait show.
  window.on_first_tick = [&] {
    connect_.Disconnect();
    EXPECT_EQ(connect_.IsConnected(), 1) << "not from inside the wait";
  };
  // The reply is 5 s away, so a result of 1031 after a single tick can only come from the
  // disconnect.
  Answer(201140, 10, "late", 5000);
  const Waited dropped = Wait(201140);
  EXPECT_EQ(dropped.result, 0);
  EXPECT_EQ(dropped.id, 1031u);
  EXPECT_EQ(dropped.error, "与服务器连接断开。");
  // The wait ended on the very tick that asked for it; a second tick would mean it had gone on.
  EXPECT_EQ(window.ticks, 1);
  EXPECT_EQ(connect_.IsConnected(), 0);
  EXPECT_FALSE(app_.IsServerSilent()) << "a drop is no silence";
  window.Destroy();
}

// No entry is put into `timeouts` and no server is started, so these are the connection's own
// values in seconds.
TEST(RequestTimeouts, ByRequestId) {
  RequestApp app;
  QrxConnection<TestConnectBase> c(qp_test::TestSecrets(), &app);
  std::pair<uint32_t, int> table[] = {{200110, 30}, {201220, 30}, {214000, 30}, {214001, 30}, {214010, 30},
                                      {201001, 15}, {201130, 5},  {201120, 10}, {201211, 10}, {229560, 10}};
  for (auto [id, seconds] : table) EXPECT_EQ(c.GetRequestTimeout(id), seconds) << id;
}

// Looks up the same codes in three tables. The reply and service lookups leave the text alone for
// a code they don't know, while the safe-box lookup falls back to a general failure text. Code
// 1000 shows it: the other two have a text for it, the safe box gives the fallback.
TEST(ReplyTexts, TheThreeTables) {
  RequestApp app;
  QrxConnection<TestConnectBase> c(qp_test::TestSecrets(), &app);
  struct Case {
    uint32_t code;
    const char* reply;    // GetReplyText, null: unchanged
    const char* safebox;  // GetSafeBoxReplyText
    const char* service;  // GetServiceReplyText, null: unchanged
  } cases[] = {
      {1000, "对象不存在。", "操作失败！", "对象不存在。"},
      {1011, nullptr, "操作失败！", "密码错误。"},
      {210008, "用户认证失败。", "操作失败！", nullptr},
      {210020, "没有空余的旁观位置。", "操作失败！", nullptr},
      {210078, "进入游戏失败，请重新开始。", "操作失败！", nullptr},
      {60023, nullptr, "请求失败，请您重新登录大厅进行身份验证。", "与服务器连接已经断开。"},
      {60027, nullptr, "请求失败，请您重新登录大厅进行身份验证。", "请求失败，请您重新登录大厅进行身份验证。"},
      {60087, nullptr, "服务器繁忙！", "服务器繁忙！"},
      {60101, nullptr, "帐户已被禁用，请与管理员联系。", "帐户已被禁用，请与管理员联系。"},
      {60061, nullptr, "操作失败！", "真实姓名无效，请准确输入您本人的真实姓名。"},
      {12345, nullptr, "操作失败！", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    // The marker text makes "left unchanged" visible; an empty start could not be told from a
    // lookup that cleared the string.
    std::string a = "same", b = "same", s = "same";
    c.GetReplyText(&a, k.code);
    c.GetSafeBoxReplyText(&b, k.code);
    c.GetServiceReplyText(&s, k.code);
    EXPECT_EQ(a, k.reply ? k.reply : "same");
    EXPECT_EQ(b, k.safebox);
    EXPECT_EQ(s, k.service ? k.service : "same");
  }
}

TEST_F(ConnectTest, RepliesBecomeResultsAndTexts) {
  std::string err;
  // Amounts in the texts are worked out from the reply. With the words 300 and 1000 the daily rest
  // is 1000 - 300 = 700; with 1000 and 1000 nothing is left and another text is used. The monthly
  // reply has 64-bit values, low word first: 5000 + 1 x 4294967296 = 4294972296, less 100 gives
  // 4294972196. A limit missing from a short reply is shown as 0.
  struct Case {
    const char* name;
    uint32_t request;
    uint32_t reply;
    std::string body;
    std::function<int()> call;
    int result;
    std::string text;
  } cases[] = {
      {"reward above the room's limit, short reply", 201303, 229604, "", [&] { return connect_.ClaimSilverReward(&err, 5); },
       0, "高于房间最高银子限制【0两】。"},
      {"reward refused for the game", 201303, 60042, "", [&] { return connect_.ClaimSilverReward(&err, 5); }, 0,
       "系统禁止在【九鸦翎】里存放银子。"},
      {"reward other code", 201303, 60021, "", [&] { return connect_.ClaimSilverReward(&err, 5); }, 0,
       "密码太简单，容易被盗号，请换一个密码。"},
      {"reward done", 201303, 10, "", [&] { return connect_.ClaimSilverReward(&err, 5); }, 1, ""},
      {"leave refused with seconds", 201125, 210085, W({45}, 4),
       [&] { return connect_.RequestLeaveChecked(&err, kMe, 0); }, 1,
       "系统已经为您分配了随机桌位，\r\n\r\n必须再等 45 秒钟才能离开。"},
      {"leave allowed", 201125, 10, "", [&] { return connect_.RequestLeaveChecked(&err, kMe, 0); }, 0, ""},
      {"change table too often", 201300, 210550, "", [&] { return connect_.RequestChangeTable(&err); }, 0,
       " <z=qp系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n"},
      {"take out within the daily limit", 200041, 60086, W({300, 1000}, 8),
       [&] { return connect_.SafeBoxTakeOut(&err, 1, 0); }, 0,
       "系统限定每日划入【九鸦翎】不能超过1000两，\r\n今天您最多还可以划入700两。"},
      {"take out past the daily limit", 200041, 60086, W({1000, 1000}, 8),
       [&] { return connect_.SafeBoxTakeOut(&err, 1, 0); }, 0,
       "系统限定每日划入【九鸦翎】不能超过1000两，\r\n今天您已经超限，到明天才能划银。"},
      {"take out monthly, 64-bit words", 200041, 60095, W({100, 0, 5000, 1}, 16),
       [&] { return connect_.SafeBoxTakeOut(&err, 1, 0); }, 0,
       "系统限定每月划入游戏总额不能超过4294972296两，\r\n本月您最多还可以划入4294972196两。"},
      {"take out done", 200041, 10, "", [&] { return connect_.SafeBoxTakeOut(&err, 1, 0); }, 1,
       "银子已经成功划入您指定的游戏。"},
      {"take out, table text", 200041, 60038, "", [&] { return connect_.SafeBoxTakeOut(&err, 1, 0); }, 0,
       "密码位数不正确。"},
      {"deposit below the room's minimum", 200042, 229603, W({200}, 4),
       [&] { int32_t a = 1; return connect_.SafeBoxDeposit(&err, &a, nullptr); }, 0,
       "低于房间最低银子限制【200两】。"},
      {"deposit, unknown code", 200042, 4711, "", [&] { int32_t a = 1; return connect_.SafeBoxDeposit(&err, &a, nullptr); },
       0, "操作失败！"},
      {"201165 below the minimum", 201165, 210541, W({1, 2, 3, 4}, 16), [&] { return connect_.Request201165(&err); }, 0,
       ""},
      {"201165 done", 201165, 10, "", [&] { return connect_.Request201165(&err); }, 1, ""},
  };
  // RequestLeaveChecked reads the other way round from its neighbours: 1 means the server refused
  // and a text is set, 0 means the player may leave.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.request, c.reply, c.body);
    // Left over on purpose from no call at all, so each row proves that its method replaced or
    // cleared the text, including the successes that expect an empty one.
    err = "stale";
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(err, c.text);
  }
  // Out of all the rows only the 210541 reply reaches the application, with its body of four
  // words, 16 bytes. Its error text stays empty because the callback is what reports it.
  EXPECT_EQ(app_.calls, std::vector<std::string>{"below 16"});

  // The deposit's allowed amount comes back; the reply id too.
  Answer(200042, 60092, W({1500, 1000}, 8));
  // The 2000 asked for is overwritten with what the server allows: 1500 - 1000 = 500, the same
  // figure the text names next to the 1000 that must stay.
  int32_t amount = 2000;
  uint32_t reply_id = 0;
  EXPECT_EQ(connect_.SafeBoxDeposit(&err, &amount, &reply_id), 0);
  EXPECT_EQ(amount, 500);
  EXPECT_EQ(reply_id, 60092u);
  EXPECT_EQ(err, "很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出500两。(至少保留1000两)");

  // Records out: the reply's first words, zeros where the reply is short.
  Answer(200040, 10, W({1, 2, 3}, 12));
  uint8_t record[32];
  // Filled with a non-zero byte first, so the 20 zeros expected behind the 12-byte reply must have
  // been written by the call.
  std::memset(record, 0xEE, sizeof record);
  EXPECT_EQ(connect_.SafeBoxOpen(&err, record), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 32), W({1, 2, 3}, 32));
  Answer(214000, 10, W({88}, 4));
  int32_t got = -1;
  EXPECT_EQ(connect_.ClaimAllowance(&err, 1, 0, &got), 1);
  EXPECT_EQ(got, 88);
}

TEST_F(ConnectTest, EntryRepliesFillTheGameBuffersNoFurtherThanTheyReach) {
  std::string err;
  // The reply code picks the buffer: 210200 fills the table info and 210220 the state. The 100
  // bytes are cut to the 16 that the application reports for the first buffer, and the other one
  // must keep its dots.
  std::string long_reply(100, 'L');
  Answer(200110, 210200, long_reply);
  EXPECT_EQ(connect_.RequestEnterGame(&err), 1);
  EXPECT_EQ(app_.table_info, std::string(16, 'L')) << "clamped to the table-info buffer";
  EXPECT_EQ(app_.state, std::string(24, '.'));

  Answer(200110, 210220, "short");
  EXPECT_EQ(connect_.RequestEnterGame(&err), 1);
  EXPECT_EQ(app_.state, "short" + std::string(19, '.')) << "a short reply fills what it has";
  EXPECT_EQ(connect_.seated_entry(), 0);

  // A random-table room: the players first, the state from byte 60 + 136 x count.
  SeatIn(kSilverRoom, 0x8);
  app_.state = std::string(24, '.');
  // The third word is the player count. With one player the state starts at 60 + 136 = 196, right
  // behind that player's record.
  std::string players = W({0, 0, 1}, 60) + WirePlayer(7, 0, "甲");
  Answer(200110, 210210, players + "STATE");
  EXPECT_EQ(connect_.RequestEnterGame(&err), 1);
  EXPECT_EQ(app_.state.substr(0, 5), "STATE");
  // Entry by 210210 is the seated kind and sets this to 1; after the 210220 entry above it was 0.
  EXPECT_EQ(connect_.seated_entry(), 1);
  // A count that points past the reply copies nothing.
  app_.state = std::string(24, '.');
  // A count of 1000 puts the state at 60 + 136000 = 136060, far beyond this 65-byte reply. The
  // entry still succeeds, but the buffer keeps its dots.
  Answer(200110, 210210, W({0, 0, 1000}, 60) + "STATE");
  EXPECT_EQ(connect_.RequestEnterGame(&err), 1);
  EXPECT_EQ(app_.state, std::string(24, '.'));

  // Refused and failed entries.
  Answer(200110, 210087);
  EXPECT_EQ(connect_.RequestEnterGame(&err), 0);
  EXPECT_EQ(err, "进入游戏失败，请等待本局结果提交。");
  Answer(200110, 60031, "不行");
  // Code 60031 normally passes the server's own words on as the error text, but entering the game
  // replaces them with a fixed message.
  EXPECT_EQ(connect_.RequestEnterGame(&err), 0);
  EXPECT_EQ(err, "服务器未回应登入请求!");
}

// Proxy settings from the hall's ini, through a SOCKS5 proxy with a password.
class ProxyConnectTest : public ConnectTest {
 protected:
  // Writes the hall's settings into the test's temporary directory and loads them. Call it before
  // ConnectServer, since the link made in SetUp was set up without a proxy.
  void UseProxy(uint16_t port, const std::string& password) {
    std::string ini = dir_.File("hall.ini");
    (void)plat::WriteWholeFile(ini, "[PROXY]\r\nNeed=1\r\nPort=" + std::to_string(port) +
                                  "\r\nSock=3\r\nHost=127.0.0.1\r\nUser=player\r\npwd=" + password + "\r\n");
    connect_.LoadProxySettings(ini);
  }
  // The user name and password message of SOCKS5: version 1, then each text behind a byte with its
  // length. The 6 is the length of "player", so changing the name in the ini means changing both
  // here.
  std::string Socks5(const std::string& password) {
    return Bytes({1, 6}) + "player" + Bytes({static_cast<int>(password.size())}) + password;
  }
  std::string Target() {
    return Bytes({5, 1, 0, 1, 127, 0, 0, 1, server_.port() >> 8, server_.port() & 0xFF});
  }
};

TEST_F(ProxyConnectTest, ThroughASocks5ProxyWithAPassword) {
  // The script runs in order: the client offers methods 2 and 0, the proxy picks 2 (user name and
  // password), accepts the login with status 0, confirms the connect request, and from then on
  // passes bytes to the local server.
  conn_test::FakeProxy proxy({Expect(Bytes({5, 2, 2, 0})), Reply(Bytes({5, 2})), Expect(Socks5("s3cret")),
                              Reply(Bytes({1, 0})), Expect(Target()),
                              Reply(Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 0})), conn_test::Relay(server_.port())});
  UseProxy(proxy.port, "s3cret");
  EXPECT_TRUE(connect_.proxy_in_use());
  int failed = -1;
  ASSERT_EQ(connect_.ConnectServer("", "127.0.0.1", server_.port(), &failed), 1);
  EXPECT_EQ(failed, 0);
  // The answer repeats the 4 and 0 that RequestApp hands to its base class.
  Answer(201001, 10, W({4, 0}, 8));
  std::string err;
  int32_t major = 0, minor = 0;
  // A request after the handshake proves that the tunnel carries real traffic and that no proxy
  // bytes were left in the stream.
  EXPECT_EQ(connect_.CheckVersion(&err, &major, &minor), 1);
  EXPECT_EQ(proxy.Mismatch(), "");
}

TEST_F(ProxyConnectTest, AWrongPasswordFailsAtOnceAndIsNeverLogged) {
  // The script stops at the login: a status other than 0 refuses it, so no connect request may
  // follow.
  conn_test::FakeProxy proxy({Expect(Bytes({5, 2, 2, 0})), Reply(Bytes({5, 2})), Expect(Socks5("wr0ngpass")),
                              Reply(Bytes({1, 1}))});
  UseProxy(proxy.port, "wr0ngpass");
  int failed = -1;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(connect_.ConnectServer("", "127.0.0.1", server_.port(), &failed), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "not the 10 s time-out";
  // The out value is 1 for a failure at the proxy and 0 after a good connection; starting at -1
  // shows that it was written.
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(connect_.GetProxyHost(), "127.0.0.1");
  std::string log = plat::ReadWholeFile(QrxLogFilePath()).value_or("");
  // Checked first, because searching an empty log for the password would find nothing and prove
  // nothing.
  EXPECT_NE(log, "") << "the failure is logged";
  EXPECT_EQ(log.find("wr0ngpass"), std::string::npos);
}

}  // namespace
