/*
 * Sends the card game's requests from a seated player to a local server and compares what arrives,
 * byte for byte, with records built by hand. The fixture first seats the application from hall
 * data, then starts the server and connects, since the requests take their user, room, table and
 * chair from that seat. A class between the game's connection and the transport notes each id that
 * passes through SyncRequest, so a request that took another way out would be noticed. Later tests
 * cut the connection and check what a caller is told, what is logged, and how long a reply is
 * waited for.
 */
#include "game/app/game_connect.h"

#include <gtest/gtest.h>

#include <optional>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/core/app/game_frame_app.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "temp_dir.h"
#include "seated_connection.h"
#include "tests/frame/core/record_bytes.h"
#include "tests/net/connection_util.h"
#include "tools/qp-local-server/local_server.h"
#include "tools/qp-local-server/request_script.h"

namespace {

constexpr int kMe = 1001;
constexpr int kRoom = 31;
constexpr int kTable = 6;
constexpr int kChair = 2;

class SeatApp : public CGameFrameApp {
 public:
  SeatApp() : CGameFrameApp("wvbn", 21264, 4, 0) {}
  int GetChairCount() override { return 4; }
};

// Sits under QrxConnection, so its SyncRequest is the override that CGameConnect's own calls
// reach. It notes the id and passes everything on unchanged, which keeps the real sending in the
// test. The application is only borrowed and must outlive the connection.
class TestConnectBase : public CGameConnect {
 public:
  TestConnectBase(const plat::Secrets& s, CGameFrameApp* app) : CGameConnect(s), app_(app) {}
  CGameFrameApp* GetApp() override { return app_; }
  // What reaches the connection's own send: every request must.
  int SyncRequest(std::string* error, uint32_t request_id, int32_t* length, const void* data, uint32_t* reply_id,
                  uint8_t** reply_data, uint32_t wait) override {
    through_send.push_back(request_id);
    return CGameConnect::SyncRequest(error, request_id, length, data, reply_id, reply_data, wait);
  }
  std::vector<uint32_t> through_send;

 private:
  CGameFrameApp* app_;
};
using TestConnect = QrxConnection<TestConnectBase>;

// Four fixed numbers, different from each other, so the failure report shows whether each lands in
// its own word.
class LastNotify : public NotifyStateSource {
 public:
  NotifyHandlerState GetLastNotifyState() const override { return {211040, 0, 524, 777}; }
};

// Lays the words out four bytes apart from the start of a record. The size is in bytes and may be
// larger than the words need: four words with size 32 fill the first 16 bytes only.
std::string W(std::initializer_list<int32_t> words, size_t size) {
  RecordBytes r(size);
  size_t at = 0;
  for (int32_t w : words) {
    r.Word(at, w);
    at += 4;
  }
  return r.Str();
}

class GameConnectTest : public qp_test::SeatedConnectionTest<SeatApp, TestConnect> {
 protected:
  // The order matters: the seat is what the requests are filled from, the server must be running
  // before the connection is made, and the notification source is set before any traffic.
  void SetUp() override {
    HallCommandLine line;
    line.user_id = kMe;
    line.table_no = kTable;
    line.chair = kChair;
    RecordBytes room(444);
    room.Word(0, kRoom);
    RecordBytes table(176);
    table.Word(0, kTable).Word(8, 1);
    // An ASSERT inside a helper leaves only that helper. The wrapper makes SetUp stop too, instead
    // of going on without a seat. The hall data is the room's 444 bytes, the table's 176 and then
    // the player, joined without gaps.
    ASSERT_NO_FATAL_FAILURE(Seat("Game", line, room.Str() + table.Str() + HallPlayer(kMe, kChair, "我自己")));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    connect_.SetNotifyStateSource(&last_);
    ASSERT_NO_FATAL_FAILURE(ConnectToServer());
  }

  LastNotify last_;
};

TEST_F(GameConnectTest, EveryGameRequestSendsItsRecordAndWaitFlag) {
  // Sixteen bytes of user, room, table and chair, then the rest of a 32-byte record. User info
  // reuses just the first 16.
  std::string seat = W({kMe, kRoom, kTable, kChair}, 32);
  RecordBytes throw_record(320);
  // The three cards stand at bytes 64, 68 and 72, so the part to be sent ends at 76. The 55 placed
  // right there must not reach the server; the expected body is cut at 76.
  throw_record.Word(0, kMe).Word(20, 3).Word(48, 1).Word(60, 3).Word(64, 7).Word(68, 8).Word(72, 9).Word(76, 55);
  RecordBytes pass_record(56);
  // The expected bytes are written by offset, apart from the struct filled below: user at 0, chair
  // at 8, last chair at 16. A shifted field in PassRequest would then show as a difference.
  pass_record.Word(0, kMe).Word(8, kChair).Word(16, 1);
  proto::PassRequest pass_request{};
  pass_request.user_id = kMe;
  pass_request.chair = kChair;
  pass_request.last_chair = 1;
  // Eight bytes of payload. Behind the message's 20-byte head they make the 28 bytes expected,
  // with the 8 itself in the head's last word.
  const int32_t voice[2] = {kChair, 4};
  RecordBytes user_info(48);
  user_info.Text(0, seat.substr(0, 16)).Text(16, "我自己");
  // The requests that wait need an answer ready at the server. 10 is the reply for done: SendThrow
  // and SendPass hand it on, while SendChoice turns it into 1.
  Answer(kRequestThrow, 10);
  Answer(kRequestPass, 10);
  Answer(kRequestChoice, 10);

  std::string err;
  struct Case {
    const char* name;
    std::function<uint32_t()> call;
    // What the call returns to the game, which is not the same as the wait flag sent along:
    // requests that do not wait return 0 or 1 depending on the call.
    uint32_t answer;
    uint32_t id;
    uint32_t wait;
    std::string body;
  } cases[] = {
      {"SendGameMessage, no payload", [&] { return connect_.SendGameMessage(GAME_MSG_CLIENT_AT_TABLE, 0, nullptr, 0); },
       0, 229510, 0, W({kRoom, kMe, 19840325, 0, 0}, 20)},
      {"SendGameMessage, voice line", [&] { return connect_.SendGameMessage(GAME_MSG_VOICE_LINE, 8, voice, 0); }, 0,
       229510, 0, W({kRoom, kMe, 19840340, 0, 8, kChair, 4}, 28)},
      {"SendThrow of three cards", [&] { return connect_.SendThrow(&err, throw_record.Str().data()); }, 10, 221080,
       1, throw_record.Str().substr(0, 76)},
      {"SendPass", [&] { return connect_.SendPass(&err, pass_request); }, 10, 223000, 1,
       pass_record.Str()},
      {"SendChoice", [&] { return static_cast<uint32_t>(connect_.SendChoice(4, 5)); }, 1, 221070, 1,
       W({kMe, kRoom, kTable, kChair, 4, 5}, 40)},
      {"AskToSeeCards", [&] { return static_cast<uint32_t>(connect_.AskToSeeCards()); }, 1, 229550, 0, seat},
      {"SetWatchCardsAllowed", [&] { return static_cast<uint32_t>(connect_.SetWatchCardsAllowed(3, 4)); }, 1,
       229560, 0, W({kMe, kRoom, kTable, kChair, 3, 4}, 40)},
      {"SendUserInfo", [&] { return static_cast<uint32_t>(connect_.SendUserInfo()); }, 1, 400003, 0,
       user_info.Str()},
  };
  // Runs on through the whole test, because the server's requests are taken by their number since
  // the start. A case that sent two requests or none would put the following ones out of step.
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connect_.through_send.clear();
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(connect_.through_send, std::vector<uint32_t>{c.id}) << "through the connection's own send";
    ServerRequest r = Taken(++n);
    EXPECT_EQ(r.id, c.id);
    EXPECT_EQ(r.reply_wanted, c.wait);
    EXPECT_EQ(r.body, c.body);
  }

  // The failure report of a game message: its id in word 6, the handler's last
  // notification in words 9 to 12, zeros after.
  std::string body = W({kRoom, 7, 19840337, 0, 0}, 40);
  // Word 5 takes the notification's id, word 6 the message id from the third word of the body, and
  // word 7 the body's 40 bytes.
  EXPECT_EQ(connect_.ReportNotifyError(229500, body.data(), static_cast<int32_t>(body.size())), 1);
  ServerRequest report = Taken(++n);
  EXPECT_EQ(report.id, 201162u);
  EXPECT_EQ(report.reply_wanted, 0u);
  ASSERT_EQ(report.body.size(), 128u);
  EXPECT_EQ(report.body.substr(0, 32), W({kMe, kRoom, kTable, kChair, 0, 229500, 19840337, 40}, 32));
  // Byte 36 is word 9. The four words end at byte 52, and the 76 zeros after them complete the
  // 128.
  EXPECT_EQ(report.body.substr(36, 16), W({211040, 0, 524, 777}, 16));
  EXPECT_EQ(report.body.substr(52), std::string(76, '\0'));
  // Any other notification has no game-message id.
  connect_.ReportNotifyError(211040, body.data(), 4);
  // Byte 20 is word 5: the id, then 0 where a game message would have its own id, then the length
  // as given, 4, though the buffer is longer.
  EXPECT_EQ(Taken(++n).body.substr(20, 12), W({211040, 0, 4}, 12));
}

TEST_F(GameConnectTest, RepliesAndFailures) {
  std::string err;
  // A choice that is answered with anything but done fails.
  Answer(kRequestChoice, 11);
  // The reply is 11 here, not the 10 of the test above, and becomes 0 for the caller.
  EXPECT_EQ(connect_.SendChoice(1, 2), 0);
  // A refused throw is the card game's failure, with the server's text.
  RecordBytes throw_record(320);
  EXPECT_EQ(connect_.SendThrow(&err, throw_record.Str().data()), kReplyCardRequestFailed);
  EXPECT_FALSE(err.empty());
  // A message that waits gets its reply's data.
  Answer(kRequestGameMessage, 10, W({5, 6}, 8));
  uint32_t reply_id = 0;
  int32_t length = 0;
  uint8_t* data = connect_.SendGameMessageForData(GAME_MSG_CLIENT_AT_TABLE, &reply_id, &length, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reply_id, 10u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length)), W({5, 6}, 8));
  // The reply's data belongs to the caller, who frees it as an array.
  delete[] data;

  // Without the connection: no-wait requests still count as sent, but the
  // reply id says otherwise and a game message reports the failure.
  connect_.Disconnect();
  EXPECT_EQ(connect_.AskToSeeCards(), 1);
  uint32_t id = 0;
  // The length goes in by pointer and covers the single word sent.
  int32_t n = 4;
  const int32_t word = 1;
  EXPECT_EQ(connect_.SyncRequest(&err, kRequestAskToSeeCards, &n, &word, &id, nullptr, 0), 1);
  EXPECT_EQ(id, kReplyNoConnection);
  // The same connection state, but waiting: with no reply to wait for the call returns 0 instead
  // of 1.
  EXPECT_EQ(connect_.SyncRequest(&err, kRequestThrow, &n, &word, &id, nullptr, 1), 0);
  // Not waiting counts as sent: the answer is the reply id, which says why.
  EXPECT_EQ(connect_.SendGameMessage(GAME_MSG_CLIENT_AT_TABLE, 0, nullptr, 0), kReplyNoConnection);
  // Set to 8 beforehand so that the 0 below proves the failed call cleared it and did not just
  // leave it alone.
  length = 8;
  EXPECT_EQ(connect_.SendGameMessageForData(GAME_MSG_CLIENT_AT_TABLE, &reply_id, &length, nullptr), nullptr);
  EXPECT_EQ(reply_id, kReplyCardRequestFailed);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(connect_.SendPass(&err, proto::PassRequest{}), kReplyCardRequestFailed);
  // The frame's own requests keep the frame's answer.
  EXPECT_EQ(connect_.ReportNotifyError(211040, nullptr, 0), 0);
}

// The failure line is a waiting request's; one not waited for leaves none.
TEST_F(GameConnectTest, OnlyAWaitingRequestThatFailedLeavesTheFailureLine) {
  connect_.Disconnect();
  std::string err;
  EXPECT_EQ(connect_.AskToSeeCards(), 1);
  EXPECT_EQ(connect_.SendGameMessage(GAME_MSG_CLOCK_RAN_OUT, 0, nullptr, 0), kReplyNoConnection);
  EXPECT_EQ(connect_.SetWatchCardsAllowed(1, 1), 1);
  EXPECT_EQ(connect_.SendUserInfo(), 1);
  // A log that was never written reads as empty text, which is also a log without the line.
  std::string log = plat::ReadWholeFile(QrxLogFilePath()).value_or("");
  EXPECT_EQ(log.find("ProcoessRequest Faild"), std::string::npos) << log;
  EXPECT_EQ(connect_.SendPass(&err, proto::PassRequest{}), kReplyCardRequestFailed);
  log = plat::ReadWholeFile(QrxLogFilePath()).value_or("");
  // The text must match the log as it is spelled there. 223000 is the id of the pass request, the
  // only one here that waited.
  EXPECT_NE(log.find("ProcoessRequest Faild,ReQuestid:223000,nResponse:1031"), std::string::npos) << log;
}

// The seat words carry the table of the table record, also where the hall's
// command line named another.
TEST_F(GameConnectTest, TheRecordsCarryTheTableOfTheTableRecord) {
  // The summary gives table 9, while the player's own table number stays 6 from SetUp. With the
  // two apart, the third word of each record shows which one was used.
  std::string summary = W({kRoom, 9, 3}, 68);
  ASSERT_EQ(app_.ApplyRoomSummary(summary.data(), summary.size()), 1);
  ASSERT_EQ(app_.GetTableNo(), 9);
  ASSERT_EQ(app_.GetMyTableNo(), kTable);
  EXPECT_EQ(connect_.ReportNotifyError(211040, nullptr, 0), 1);
  EXPECT_EQ(Taken(1).body.substr(0, 16), W({kMe, kRoom, 9, kChair}, 16));
  EXPECT_EQ(connect_.AskToSeeCards(), 1);
  // One request from the frame and one from the card game, so both ways of filling the seat words
  // are checked.
  EXPECT_EQ(Taken(2).body.substr(0, 16), W({kMe, kRoom, 9, kChair}, 16));
}

TEST(GameRequestTimeouts, FiveSecondsForTheCardGamesIds) {
  conn_test::Inbox inbox;
  QrxConnection<CGameConnect> connect(qp_test::TestSecrets());
  // 220001 and 220000 lie on either side of the point where the short timeout begins. 400003, the
  // user info request, is far from the other card game ids and still gets 5.
  EXPECT_EQ(connect.GetRequestTimeout(220001), 5);
  EXPECT_EQ(connect.GetRequestTimeout(229510), 5);
  EXPECT_EQ(connect.GetRequestTimeout(400003), 5);
  EXPECT_EQ(connect.GetRequestTimeout(220000), 10);
  EXPECT_EQ(connect.GetRequestTimeout(200110), 30);
}

}  // namespace
