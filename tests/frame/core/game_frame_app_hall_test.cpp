/*
 * Tests how the frame application talks to the hall that started it: posted messages, encoded data
 * records, the sign request, relaunching, and opening links outside. HallTestApp overrides the
 * virtual calls that would reach the hall window, the server, a new process or the browser, and
 * records their arguments instead. The fixture gives the application a command line, keys and a
 * folder with an allow list, and most tests first load made-up room data. Some callbacks run on
 * worker threads, so what they write is locked. The last test checks that destruction waits for a
 * browser launch in progress.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "process_scopes.h"
#include "pump_until.h"
#include "frame/core/app/game_frame_app.h"
#include "frame/core/app/game_info_base.h"
#include "frame/core/connect/game_frame_connect.h"
#include "frame/core/hall/hall_connection.h"
#include "file_text.h"
#include "frame/core/pages/url_helpers.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "record_bytes.h"
#include "temp_dir.h"

namespace {

constexpr int kMe = 1001;
// Has to match the window word in a leave record. It fits a positive int32_t, so the casts below
// keep its value.
constexpr uint32_t kHall = 0x41234567;
// Waits for another thread's work; fails the test well inside its time-out.
constexpr qp_test::milliseconds kWait(20000);

std::array<uint8_t, 128> HallKey() {
  std::array<uint8_t, 128> k{};
  // Gives a fixed, uneven pattern: 1, 8, 15 and so on, wrapping at 256, so byte 37 is 260 - 256 =
  // 4.
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i * 7 + 1);
  return k;
}
// Used twice in SetUp, to write the allow list and to open the hall link; the list can be read
// only if both keys agree.
const std::array<uint8_t, 16> kAllowKey = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

// Records the leave requests instead of sending them.
class LeaveRecorder : public CGameFrameConnect {
 public:
  using CGameFrameConnect::CGameFrameConnect;
  // Pairs of user id and value, in call order.
  std::vector<std::pair<int32_t, int32_t>> leaves;
  int RequestLeave(int32_t user_id, int32_t value) override {
    leaves.emplace_back(user_id, value);
    return 1;
  }
};

// The frame application with the hall link's ends replaced by recorders.
class HallTestApp : public CGameFrameApp {
 public:
  QrxConnection<LeaveRecorder> connect{plat::Secrets{}, nullptr, 0, 0, 0};
  CGameFrameConnect* GetConnect() override { return &connect; }
  // The game's data: only the forced-exit words count here.
  struct Info : CGameInfoBase {
    // These overrides only make the struct concrete; the fields the tests set,
    // forced_exit_requests and forced_exit_tick, come from the base.
    int IsPlaying() override { return 0; }
    int GetDataWord() override { return 0; }
    int IsChairReady(int) override { return 0; }
    int GetStateWord() override { return 0; }
    void SetStateWord(int) override {}
    int GetTableStateWord8() override { return 0; }
    int GetStakeFactor2() override { return 0; }
    int GetStakeFactor1() override { return 0; }
    int GetCurrentChair() override { return 0; }
    int GetFirstChair() override { return 0; }
    void ResetState() override {}
    void SetCurrentChair(int) override {}
    void SetChairReady(int, int) override {}
  } info;
  CGameInfoBase* GetGameInfo() override { return &info; }

  struct Post {
    plat::UINT message;
    plat::WPARAM wparam;
    plat::LPARAM lparam;
  };
  struct Record {
    uint32_t kind;
    plat::WPARAM wparam;
    std::string bytes;
  };

  HallTestApp() : CGameFrameApp("wvbn", 21264, 1, 0) {}

  // False plays a hall that has gone; the requests tested here then return empty or 0 and send
  // nothing.
  bool hall_exists = true;
  // The result reported for a sent record. The record is kept either way, so a failed delivery can
  // still be examined.
  bool deliver = true;
  // Runs inside the post itself, before the application goes on, which lets a test prepare the
  // hall's answer in time.
  std::function<void(const Post&)> on_post;
  std::vector<Post> posts;
  std::vector<Record> records;
  std::vector<std::vector<std::string>> launched;
  // Guards opened, which worker threads fill while the test thread reads it.
  std::mutex mu;
  std::vector<std::string> opened;

  // The record as the hall would read it.
  std::string Decoded(const Record& r) const {
    // Decoding keeps the length, so the output is sized from the encoded bytes.
    std::string plain(r.bytes.size(), '\0');
    DecodeHallData(r.bytes.size(), r.bytes.data(), plain.data());
    return plain;
  }
  // The opposite direction: gives plain bytes the form in which the hall sends them.
  std::string Encoded(const std::string& plain) const {
    std::string out(plain.size(), '\0');
    EncodeHallData(plain.size(), plain.data(), out.data());
    return out;
  }
  using CGameFrameApp::LaunchProgram;

 protected:
  bool HallWindowExists() override { return hall_exists; }
  bool PostToHallWindow(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) override {
    Post p{message, wParam, lParam};
    posts.push_back(p);
    if (on_post) on_post(p);
    return true;
  }
  bool SendRecordToHall(uint32_t kind, plat::WPARAM wParam, const void* data, size_t size, uint32_t) override {
    records.push_back({kind, wParam, std::string(static_cast<const char*>(data), size)});
    return deliver;
  }
  bool LaunchProgram(const std::vector<std::string>& argv) override {
    launched.push_back(argv);
    return true;
  }
  std::string OpenUrlWithBrowser(const std::string& url) override {
    std::lock_guard<std::mutex> lock(mu);
    opened.push_back(url);
    return {};
  }
  std::string OpenFolderWithFileManager(const std::string& folder) override {
    std::lock_guard<std::mutex> lock(mu);
    opened.push_back("folder " + folder);
    return {};
  }
  // Does nothing, so the application's pauses cost the tests no time.
  void SleepMs(uint32_t) override {}
};

class AppHallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the program at the temporary folder for the length of the test, so its files stay
    // apart from a real installation.
    folder_.emplace(dir_.path());
    plat::SetSystemFolder(dir_.path() + "system/");
    QrxLogInit("Frame", 0);
    // The hall's folder with its allow list.
    std::string hall = dir_.path() + "hall/";
    ASSERT_TRUE(plat::CreateDirectoryTree(hall + "Share/advert"));
    ASSERT_TRUE(plat::CreateDirectoryTree(dir_.path() + "system"));
    (void)plat::WritePrivateProfileString("SYSTEM", "ExePath", (hall + "hall").c_str(), dir_.path() + "system/hkmr.ini");
    // ExePath above names hall/hall, and the allow list is put under that same folder. It holds
    // one host, qp.example, which also covers its subdomain pay.qp.example in the sign test.
    ASSERT_TRUE(plat::WriteWholeFile(hall + "Share/advert/domain.dat", EncodeAllowListRecord("qp.example", kAllowKey)));

    // These values come back in the records checked below: game 77, room 301, user 1001, table 6,
    // chair 2.
    HallCommandLine line;
    line.game_id = 77;
    line.hall_room_id = 301;
    line.hall_window = kHall;
    line.user_id = kMe;
    line.table_no = 6;
    line.chair = 2;
    app_.SetHallCommandLine(line);
    app_.OpenHallLink(HallKey(), kAllowKey);
  }
  void TearDown() override {
    // The link is closed first, while the log and the folders it may still use are in place.
    app_.CloseHallLink();
    QrxLogTerm();
    plat::SetSystemFolder("");
    folder_.reset();
  }
  std::string Log() const { return plat::ReadWholeFile(QrxLogFilePath()).value_or(""); }

  // Normal-room data with me at chair 2 and the room list around room 301.
  std::string RoomData(int head_value, std::vector<int> rooms, int score, int silver,
                       std::vector<std::array<int, 5>> words = {}) {
    // The parts follow each other without gaps: room 444, table 176, own player 320, 360 zero
    // bytes, head 128, then 64 for each listed room. The own player therefore starts at 444 + 176
    // = 620. The room count is written twice, in the room record and in the head, and the two must
    // agree.
    RecordBytes room(444);
    room.Word(0, 301).Word(328, static_cast<int>(rooms.size()));
    RecordBytes table(176);
    table.Word(0, 6).Word(8, 1);
    RecordBytes me(320);
    me.Word(0, kMe).Word(80, silver).Word(104, score).Word(140, 6).Word(144, 2);
    std::string data = room.Str() + table.Str() + me.Str() + std::string(360, '\0');
    RecordBytes head(128);
    head.Word(8, static_cast<int>(rooms.size())).Word(12, head_value);
    data += head.Str();
    for (size_t i = 0; i < rooms.size(); ++i) {
      RecordBytes e(64);
      e.Word(0, rooms[i]);
      // Word 0 is the room id written above, so the first number of a words entry is ignored.
      // Rooms without an entry keep zeros.
      if (i < words.size())
        for (int w = 1; w < 5; ++w) e.Word(4 * w, words[i][w]);
      data += e.Str();
    }
    return data;
  }
  // Replaces the data of an earlier Load, so one test can go through several room lists.
  void Load(const std::string& data) { ASSERT_EQ(app_.InitGameFromHallData(data.data(), data.size()), 1); }

  TempDir dir_;
  std::optional<qp_test::ProgramFolderScope> folder_;
  HallTestApp app_;
};

TEST_F(AppHallTest, NeighbouringRoomsFollowTheHeadValueRules) {
  struct Case {
    int head;
    int score, silver;
    int previous, next;
  } cases[] = {
      // Head 0: score range (word 3, word 4]; room 300 takes 100..200, room 302 takes 200..300.
      {0, 150, 0, 300, -1},
      {0, 200, 0, 300, -1},
      {0, 100, 0, -1, -1},
      {0, 250, 0, -1, 302},
      {0, 301, 0, -1, -1},
      // Head 1: silver above word 1 and score at most word 2.
      {1, 100, 5000, 300, -1},
      {1, 100, 1000, -1, -1},
      {1, 100, 20000, 300, 302},
      {1, 400, 20000, -1, -1},
      // Any other head value takes every neighbour.
      {7, 0, 0, 300, 302},
  };
  for (const Case& c : cases) {
    Load(RoomData(c.head, {300, 301, 302}, c.score, c.silver,
                  {{0, 1000, 300, 100, 200}, {0, 0, 0, 0, 0}, {0, 10000, 300, 200, 300}}));
    // Argument 1 asks for the room before the own one in the list, 0 for the room after it; -1
    // means none. With head 0 and score 200, room 300 fits since 200 <= 200, but room 302 does
    // not, since its range starts above 200.
    EXPECT_EQ(app_.FindAdjacentRoom(1), c.previous) << c.head << " " << c.score << " " << c.silver;
    EXPECT_EQ(app_.FindAdjacentRoom(0), c.next) << c.head << " " << c.score << " " << c.silver;
  }
  Load(RoomData(7, {301, 302}, 0, 0));
  EXPECT_EQ(app_.FindAdjacentRoom(1), -1) << "the first room has no previous one";
  Load(RoomData(7, {300, 302}, 0, 0));
  EXPECT_EQ(app_.FindAdjacentRoom(0), -1) << "the own room is not in the list";
  Load(RoomData(7, {300, 301, 302}, 0, 0));
  // The same list would give 302 as the next room; only the playing state changes the answer.
  app_.SetGamePlaying();
  EXPECT_EQ(app_.FindAdjacentRoom(0), -1) << "not while a game runs";
}

TEST_F(AppHallTest, RoomSwitchSendsItsRecordAndClosesOnlyWhenDelivered) {
  Load(RoomData(7, {301, 302}, 0, 0));
  // No previous room: the record still goes, with target -1.
  EXPECT_EQ(app_.ShowPrevRoom(), 1);
  ASSERT_EQ(app_.records.size(), 1u);
  EXPECT_EQ(app_.records[0].kind, kHallDataRoomSwitch);
  EXPECT_EQ(app_.records[0].wparam, 0u);
  EXPECT_EQ(app_.records[0].bytes.size(), 160u);
  // The record names user, game, current room, table and chair, with the target room last, at
  // offset 24.
  EXPECT_EQ(
      app_.Decoded(app_.records[0]),
      RecordBytes(160).Word(0, 7).Word(4, kMe).Word(8, 77).Word(12, 301).Word(16, 6).Word(20, 2).Word(24, -1).Str());
  EXPECT_NE(app_.records[0].bytes, app_.Decoded(app_.records[0])) << "sent through the AES stage";
  app_.deliver = false;
  EXPECT_EQ(app_.ShowNextRoom(), 1) << "1 whether or not it was delivered";
  // The failed delivery was still recorded, and its target word is the next room, 302.
  EXPECT_EQ(app_.Decoded(app_.records[1]).substr(24, 4), RecordBytes(4).Word(0, 302).Str());

  app_.SetGamePlaying();
  EXPECT_EQ(app_.SwitchRoom(302), 0);
  app_.ClearGamePlaying();
  Load(RoomData(7, {300, 302}, 0, 0));
  EXPECT_EQ(app_.SwitchRoom(302), 0) << "the own room is not in the list";
  // Neither of the refused switches sent a record.
  EXPECT_EQ(app_.records.size(), 2u);
}

TEST_F(AppHallTest, SignFlowThroughTheWaitTipsHandling) {
  CHallConnection* link = app_.GetHallConnection();
  ASSERT_NE(link, nullptr);
  // Builds the hall's answer: user at 0, sign at 8 and, at 268, the cookie that ties it to one
  // waiting request. The bytes are a local buffer, which is enough because the handler is called
  // directly and is done with them on return.
  auto answer = [&](int user, const std::string& sign, uint32_t cookie) {
    std::string plain = RecordBytes(288).Word(0, user).Text(8, sign).Word(268, static_cast<int32_t>(cookie)).Str();
    std::string bytes = app_.Encoded(plain);
    plat::COPYDATASTRUCT cds;
    cds.dwData = kHallDataSignAnswer;
    cds.cbData = static_cast<uint32_t>(bytes.size());
    cds.lpData = bytes.data();
    return link->OnWaitTipCopyData(cds);
  };
  // The hall answers from another thread while the request waits.
  std::thread hall;
  app_.on_post = [&](const HallTestApp::Post& p) {
    ASSERT_EQ(p.message, kHallMsgSignRequest);
    uint32_t cookie = static_cast<uint32_t>(p.lparam);
    // The cookie is captured by value because it is a local of the callback, which has returned by
    // the time this thread uses it. The wrong cookie goes first, to show that it neither ends the
    // wait nor spoils the right answer.
    hall = std::thread([&, cookie] {
      EXPECT_EQ(answer(kMe, "9f86d08", cookie + 1000), 0) << "an unknown cookie is ignored";
      EXPECT_EQ(answer(kMe, "9f86d08", cookie), 1);
    });
  };
  // The url already has a query, so uid and sign are joined on with "&".
  EXPECT_EQ(app_.MakeSignedUrl("https://pay.qp.example/buy?x=1", 1),
            "https://pay.qp.example/buy?x=1&uid=1001&sign=9f86d08");
  // Needed before hall is assigned again: giving a new thread to a std::thread that is still
  // joinable ends the program.
  hall.join();

  // Another user's answer wakes the request with no sign.
  app_.on_post = [&](const HallTestApp::Post& p) {
    uint32_t cookie = static_cast<uint32_t>(p.lparam);
    hall = std::thread([&, cookie] { answer(kMe + 1, "x", cookie); });
  };
  EXPECT_EQ(app_.RequestHallSign(), "");
  hall.join();

  // Hosts off the allow list, other schemes and the listed host in the
  // clear get no sign and ask nobody.
  app_.on_post = nullptr;
  // The number of posts so far; the checks below compare with it to prove that no request went
  // out.
  size_t asked = app_.posts.size();
  for (const char* url : {"https://qp.example.evil.net/", "https://evil.net/?qp.example", "ftp://qp.example/",
                          "javascript:alert(1)", "https://user@evil.net/", "http://qp.example/buy?x=1",
                          "HTTP://QP.EXAMPLE/", "httpsx://qp.example/"}) {
    // A refused url comes back unchanged, so the page can still be opened, only without user id
    // and sign.
    EXPECT_EQ(app_.MakeSignedUrl(url, 1), url);
  }
  EXPECT_EQ(app_.MakeSignedUrl("http://qp.example/", 0), "http://qp.example/");
  EXPECT_EQ(app_.posts.size(), asked);
  app_.hall_exists = false;
  EXPECT_EQ(app_.RequestHallSign(), "") << "no hall window: no request";
  EXPECT_EQ(app_.posts.size(), asked);
  // A record of another kind is turned away by its kind alone; it has no data to look at.
  EXPECT_EQ(link->OnWaitTipCopyData(plat::COPYDATASTRUCT{kHallDataRoom, 0, nullptr, 0}), 0);
}

TEST_F(AppHallTest, UrlRecordAndTheBrowser) {
  // The 544-byte record carries user, game and room, and the url as text from offset 20.
  EXPECT_EQ(app_.SendUrlToHall("http://qp.example/shop/?clothesid=5", 1), 1);
  ASSERT_EQ(app_.records.size(), 1u);
  EXPECT_EQ(app_.records[0].kind, kHallDataUrl);
  EXPECT_EQ(app_.records[0].bytes.size(), 544u);
  EXPECT_EQ(app_.Decoded(app_.records[0]), RecordBytes(544)
                                               .Word(4, kMe)
                                               .Word(8, 77)
                                               .Word(12, 301)
                                               .Word(16, 1)
                                               .Text(20, "http://qp.example/shop/?clothesid=5")
                                               .Str());
  app_.SendUrlToHall(std::string(300, 'u'), 1);
  // The url field is 256 bytes long and keeps a closing zero, so 300 characters become 255.
  EXPECT_EQ(app_.Decoded(app_.records[1]).substr(20, 256), std::string(255, 'u') + '\0') << "cut to 255 bytes";
  app_.hall_exists = false;
  EXPECT_EQ(app_.SendUrlToHall("x", 1), 0);
  EXPECT_EQ(app_.records.size(), 2u);

  // Only http and https reach the browser; no main window, so the worker's
  // context comes back to nobody and is freed by the worker.
  app_.OpenUrlInBrowser("file:///etc/passwd", 0);
  // The host is off the allow list and is opened all the same: the list decides about signing, not
  // about opening.
  app_.OpenUrlInBrowser("http://evil.net/x", 1);
  // The launch happens on a worker thread, so the list is polled under its lock.
  auto opened = [&] {
    return qp_test::WaitUntil([&] {
      std::lock_guard<std::mutex> lock(app_.mu);
      return !app_.opened.empty();
    }, kWait);
  };
  EXPECT_TRUE(opened());
  {
    // The lock must end with this block: opened() takes the same mutex again below, and a
    // std::mutex locked twice by one thread deadlocks.
    std::lock_guard<std::mutex> lock(app_.mu);
    EXPECT_EQ(app_.opened, (std::vector<std::string>{"http://evil.net/x"}));
    app_.opened.clear();
  }
  // A folder goes to the file manager on the same kind of worker.
  app_.OpenFolderOutside("/tmp/replays");
  EXPECT_TRUE(opened());
  std::lock_guard<std::mutex> lock(app_.mu);
  EXPECT_EQ(app_.opened, (std::vector<std::string>{"folder /tmp/replays"}));
}

TEST_F(AppHallTest, RecordsFromTheHall) {
  Load(RoomData(7, {301}, 0, 0));
  // Encodes a plain record as the hall would and hands it to the application's receiver; the
  // result is 1 for accepted and 0 for refused or ignored.
  auto send = [&](uint32_t kind, const std::string& plain) {
    std::string bytes = app_.Encoded(plain);
    return app_.OnHallRecord(kind, bytes.data(), bytes.size());
  };
  // A looker-on joins in the first free slot and the count grows.
  EXPECT_EQ(send(kHallDataLookerOn, HallPlayer(30, 1, "丙", 1)), 1);
  EXPECT_TRUE(app_.IsLookerOnUser(30));
  EXPECT_EQ(app_.GetLookerOnCount(), 1);
  // One byte less than the 320 of a player record is refused, and the log says that it was too
  // short.
  EXPECT_EQ(send(kHallDataLookerOn, HallPlayer(30, 1, "丙", 1).substr(0, 319)), 0);
  EXPECT_NE(Log().find("太短"), std::string::npos);
  // A leave record counts only for the own table and the hall window.
  EXPECT_EQ(send(kHallDataLeave,
                 RecordBytes(16).Word(0, static_cast<int32_t>(kHall)).Word(4, 8).Word(8, 5).Word(12, 1).Str()),
            0);
  EXPECT_EQ(send(kHallDataLeave, RecordBytes(16).Word(0, 0x4999).Word(4, 8).Word(8, 6).Word(12, 1).Str()), 0);
  app_.SetCloseOnLeave(0);
  // Window and table are right this time, so only the close-on-leave switch makes the result 0.
  // The same record is accepted once the switch is on.
  EXPECT_EQ(send(kHallDataLeave,
                 RecordBytes(16).Word(0, static_cast<int32_t>(kHall)).Word(4, 8).Word(8, 6).Word(12, 1).Str()),
            0);
  EXPECT_TRUE(app_.connect.leaves.empty());
  app_.SetCloseOnLeave(1);
  EXPECT_EQ(send(kHallDataLeave,
                 RecordBytes(16).Word(0, static_cast<int32_t>(kHall)).Word(4, 8).Word(8, 6).Word(12, 1).Str()),
            1);
  // A player tells the server the other left the table: the record's user and chair.
  ASSERT_EQ(app_.connect.leaves.size(), 1u);
  EXPECT_EQ(app_.connect.leaves[0], std::make_pair(8, 1));
  EXPECT_EQ(send(kHallDataPlayerDetail, HallPlayer(2001, 0, "甲")), 1);
  EXPECT_EQ(send(kHallDataIgnored, "anything"), 1);
  // An unknown kind gives 0, unlike kHallDataIgnored, which is accepted without effect on these
  // checks.
  EXPECT_EQ(send(99, "x"), 0);
  // Hall data that names somebody else as me is refused and changes nothing.
  std::string other = RoomData(7, {301}, 0, 0);
  // Offset 620 is the start of the own player record, whose first word is the user id; 5 no longer
  // matches the 1001 of the command line.
  other.replace(620, 4, RecordBytes(4).Word(0, 5).Str());
  EXPECT_EQ(send(kHallDataRoom, other), 0);
  EXPECT_NE(Log().find("游戏程序初始化失败!"), std::string::npos);
  EXPECT_TRUE(app_.IsSeatedUser(kMe));
  // After the refusal, proper data for the same room is still accepted.
  EXPECT_EQ(send(kHallDataRoom, RoomData(7, {301}, 0, 0)), 1);
}

// The forced-exit request is over; the notice of the agreed leave takes the
// user from the table when answered or at the end of its countdown.
TEST_F(AppHallTest, TheOwnAgreedLeaveEndsItsForcedExitAndLeavesTheRestToItsNotice) {
  Load(RoomData(7, {301}, 0, 0));
  app_.SetGamePlaying();
  app_.info.forced_exit_requests = 2;
  app_.info.forced_exit_tick = 5000;
  app_.NotifyOwnLeaveAgreed();
  // The agreement clears the request count and its tick but leaves the playing state alone.
  EXPECT_TRUE(app_.IsGamePlaying());
  EXPECT_EQ(app_.info.forced_exit_requests, 0);
  EXPECT_EQ(app_.info.forced_exit_tick, 0u);
}

TEST_F(AppHallTest, PostedMessagesToTheHall) {
  EXPECT_EQ(app_.PostHallNotice(-5), 1);
  EXPECT_EQ(app_.RequestHallPlayerDetail(2001), 1);
  ASSERT_EQ(app_.posts.size(), 2u);
  EXPECT_EQ(app_.posts[0].message, kHallMsgNotice);
  // The negative value passes through the signed LPARAM unchanged.
  EXPECT_EQ(app_.posts[0].lparam, -5);
  EXPECT_EQ(app_.posts[1].message, kHallMsgPlayerDetail);
  EXPECT_EQ(app_.posts[1].lparam, 2001);
  app_.hall_exists = false;
  EXPECT_EQ(app_.PostHallNotice(1), 0);
  EXPECT_EQ(app_.RequestHallPlayerDetail(1), 0);
  // Without a hall window both calls give 0 and post nothing.
  EXPECT_EQ(app_.posts.size(), 2u);
}

TEST_F(AppHallTest, RelaunchAndRunSelfCommandLines) {
  // A reference to the application's own command line, so the settings here reach the relaunch,
  // and changes made by the application can be read back below.
  HallCommandLine& line = app_.GetHallCommandLine();
  line.look_on = 1;
  line.title = "九鸦翎";
  line.port = 7000;
  ASSERT_EQ(app_.RelaunchSelf(), 1);
  ASSERT_EQ(app_.launched.size(), 1u);
  ASSERT_EQ(app_.launched[0].size(), 2u);
  // Element 0 is the program and element 1 the whole command line as one argument. Parsing it back
  // with the number given to the constructor proves that the new process could read it, title
  // included.
  auto back = HallCommandLine::Parse(app_.launched[0][1], 21264);
  ASSERT_TRUE(back);
  // The relaunched copy starts as a player, not a looker-on, and is marked as started by the
  // program itself.
  EXPECT_EQ(back->look_on, 0);
  EXPECT_EQ(back->self_start, 1);
  EXPECT_EQ(back->user_id, kMe);
  EXPECT_EQ(back->hall_window, kHall);
  EXPECT_EQ(back->title, "九鸦翎");
  EXPECT_EQ(back->port, 7000);

  // Set back to the opposite values, so the checks after the call can pass only if RunSelfWithArg
  // changes them itself.
  line.look_on = 1;
  line.self_start = 0;
  EXPECT_EQ(app_.RunSelfWithArg("replay.qprep"), 1);
  // The argument is handed on as it is, not packed into a command line.
  EXPECT_EQ(app_.launched[1][1], "replay.qprep");
  EXPECT_EQ(line.look_on, 0);
  EXPECT_EQ(line.self_start, 1);
}

// A browser launch still running holds the application: taking it apart
// waits for the launch, whose thread calls back into it.
std::atomic<bool> g_launch_entered{false}, g_launch_release{false}, g_taken_apart{false};

// Whether thread `tid` of this process is asleep in the kernel (waiting).
bool ThreadAsleep(pid_t tid) {
  const std::string stat = qp_test::Read("/proc/self/task/" + std::to_string(tid) + "/stat");
  // The program name in this line stands in brackets and may itself contain one, so the last ")"
  // is sought. The state letter follows after a space: S is a sleep that signals can break, D one
  // they cannot. If the line has no bracket the answer is false.
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'S' || stat[close + 2] == 'D');
}

class SlowBrowserApp : public CGameFrameApp {
 public:
  SlowBrowserApp() : CGameFrameApp("wvbn", 21264, 1, 0) {}
  // Runs before the application's own part is taken apart.
  ~SlowBrowserApp() override { g_taken_apart = true; }

 protected:
  std::string OpenUrlWithBrowser(const std::string&) override {
    // Tells the test that the worker is now inside the application, the moment at which
    // destruction must wait.
    g_launch_entered = true;
    // Bounded, so that a test that failed before the release still ends.
    (void)qp_test::WaitUntil([] { return g_launch_release.load(); }, kWait);
    return {};
  }
};

TEST(AppBrowserLaunch, TheApplicationOutlivesALaunchStillRunning) {
  auto app = std::make_unique<SlowBrowserApp>();
  app->OpenUrlInBrowser("http://qp.example/x", 0);
  const bool entered = qp_test::WaitUntil([] { return g_launch_entered.load(); }, kWait);
  // Lets a launch that starts late finish at once, since the failed ASSERT below destroys the
  // application on its way out.
  if (!entered) g_launch_release = true;
  ASSERT_TRUE(entered) << "the launch never started";
  std::atomic<bool> gone{false};
  std::atomic<pid_t> closer{0};
  std::thread closing([&] {
    // Stored before the reset begins, so the id is valid by the time g_taken_apart turns true.
    closer = static_cast<pid_t>(syscall(SYS_gettid));
    // Runs the derived destructor, which sets g_taken_apart, and then the base part, which has to
    // wait for the launch.
    app.reset();
    gone = true;
  });
  // Once its taking apart has begun and the closing thread sleeps, the
  // application must still be there: it sleeps waiting for the launch.
  EXPECT_TRUE(qp_test::WaitUntil([&] { return gone || (g_taken_apart && ThreadAsleep(closer)); }, kWait));
  // The wait above also ends when gone turns true, so that destroying too early fails here at once
  // and not after a time-out.
  EXPECT_FALSE(gone);
  // Only now may the launch return; the join then proves that the destructor finishes once it has.
  g_launch_release = true;
  closing.join();
  EXPECT_TRUE(gone);
}

}  // namespace
