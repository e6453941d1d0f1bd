// The real client against a hostile server: a small server of its own,
// built from the wire protocol's description alone (its own packets, CRC,
// AES, zlib and reassembly; nothing of the library or of the local server),
// that seats the client with three others and then sends what a server must
// never send, in turn AES-encrypted, AES-encrypted over zlib, and stored. After
// each step the client must still hold the table as it was sent: its own
// chair answers a drop notice with the "I am at the table" game message, and
// each other chair's drop notice prints that player's name as sent. The
// notification ids come from the protocol's description. The steps that end
// the connection come last, each in a run of its own; who closed it is known;
// then the client must still be there, and exit cleanly (status 0, no
// sanitizer report) when the hall goes away.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "hostile_server.h"
#include "program_folder.h"
#include "pump_until.h"
#include "file_text.h"
#include "platform/files/files.h"
#include "platform/files/secrets.h"
#include "platform/text/text_codec.h"
#include "sanitizer_options.h"
#include "temp_dir.h"
#include "tests/frame/core/local_server_process.h"

namespace fs = std::filesystem;

namespace {

using namespace hostile_test;
using qp_test::Read;


// The notifications the protocol's description lists as handled by the
// client (the rows of its notification tables), and of those the ones after
// which the client closes the connection itself.
struct DescribedIds {
  std::vector<uint32_t> handled, ending;
  int told_count = 0;  // the count the description gives
};

DescribedIds ReadDescribedIds(const std::string& path) {
  DescribedIds ids;
  std::ifstream in(path);
  std::string line;
  bool inside = false;
  const std::regex row(R"(^\|\s*(\d+)\s*\|)"), told(R"(^(\d+) distinct notification ids)");
  std::set<uint32_t> seen;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inside = line.find("Every notification the client handles") != std::string::npos;
    if (!inside) continue;
    std::smatch m;
    if (std::regex_search(line, m, told)) ids.told_count = std::stoi(m[1]);
    if (!std::regex_search(line, m, row)) continue;
    const uint32_t id = static_cast<uint32_t>(std::stoul(m[1]));
    if (!seen.insert(id).second) continue;
    ids.handled.push_back(id);
    if (std::regex_search(line, std::regex(R"(client closes its (own )?connection)"))) ids.ending.push_back(id);
  }
  return ids;
}

const DescribedIds& Described() {
  static const DescribedIds ids = ReadDescribedIds(QP_PROTOCOL_DOC);
  return ids;
}

// A player at the table as the server seats it.
struct Seated {
  int user_id;
  int chair;
  std::string name;  // as on the wire (this file's texts are GBK in the program)
  int score, silver;
};
const Seated kOthers[] = {
    {2002, 1, "对家乙", 120, 1500}, {2003, 2, "下家丙", 230, 2600}, {2004, 3, "上家丁", 340, 3700}};

Bytes SeatOf(const Seated& p) { return WirePlayer(p.user_id, p.chair, p.name, p.score, p.silver); }

// A hall starting the client against the hostile server; the client's
// output is in the hall's.
class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client outlives the hall at the end: it is ours to wait for then.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    program_ = work_.File("dist/wvbn");
    secrets_path_ = work_.File("dist/secrets.ini");
    ASSERT_EQ(qp_test::AssembleProgramFolder(work_.File("dist"), WVBN_BIN, QP_SKIN_DIST), "");
    server_ = std::make_unique<HostileServer>(qp_test::TestSecrets());
    ASSERT_NE(server_->port(), 0);
    std::vector<std::string> hall_args{plat::ToNativePath(QP_LOCAL_HALL_BIN),
                                       "--client",
                                       program_,
                                       "--port",
                                       std::to_string(server_->port()),
                                       "--hall-folder",
                                       work_.File("dist/hall/"),
                                       "--secrets",
                                       secrets_path_,
                                       "--client-wait",
                                       "120000"};
    for (const std::string& a : ExtraHallArgs()) hall_args.push_back(a);
    hall_ = std::make_unique<ChildProcess>(
        hall_args,
        std::vector<std::string>{"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                 "QP_HALL_LINK_DIR=" + work_.File("link"), "XDG_DATA_HOME=" + work_.File("data"),
                                 // The lines it shows, on its output; it clicks nothing itself.
                                 "QP_AUTO_GAME=" + work_.File("shot.jpg"), "QP_AUTO_GAME_CLICKS=1",
                                 "QP_AUTO_GAME_ACTIONS=observe",
                                 qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
        hall_log_);
    ASSERT_TRUE(hall_->started());
    // Seated: the version check, then the table entry, answered.
    ASSERT_TRUE(server_->WaitRequest([](const Request& r) { return r.id == 200110; })) << Output();
    // The other three sit down.
    for (const Seated& p : kOthers) server_->Notify(211011, SeatOf(p));
    ASSERT_TRUE(Probe("others seated")) << Output();
    for (const Seated& p : kOthers) ASSERT_EQ(WaitCount(p.name + "进入第1桌", 1), 1u) << p.name << "\n" << Output();
  }

  // How often the client printed `gbk_text` (its output is UTF-8).
  size_t Count(const std::string& gbk_text) {
    const std::string text = plat::GbkToUtf8(gbk_text);
    const std::string out = Read(hall_log_);
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
    return n;
  }

  // The count once it reached `n`, or after a while without it: the lines
  // are shown a little after the notification's answer.
  size_t WaitCount(const std::string& gbk_text, size_t n) {
    size_t now = 0;
    qp_test::PumpUntil([&] { return (now = Count(gbk_text)) >= n; }, qp_test::SleepStep(qp_test::milliseconds(20)),
                       std::chrono::seconds(10));
    return now;
  }

  // The table as the server sent it: the own chair answers its drop notice,
  // and each other chair's drop notice names the player sent for it, once.
  ::testing::AssertionResult TableAsSent(const std::string& step) {
    std::vector<size_t> before;
    for (const Seated& p : kOthers) {
      before.push_back(Count(p.name + "掉线了!"));
      server_->Notify(211240, Words({p.user_id}, 16));
    }
    if (auto probe = Probe(step); !probe) return probe;
    for (size_t i = 0; i < std::size(kOthers); ++i)
      if (WaitCount(kOthers[i].name + "掉线了!", before[i] + 1) != before[i] + 1)
        return ::testing::AssertionFailure()
               << step << ": " << kOthers[i].name << " at chair " << kOthers[i].chair << " is no longer seated as sent";
    return ::testing::AssertionSuccess();
  }

  // The scores and silver the client holds are the ones sent: a game's end
  // that leaves every chair as it is (its chair mask) makes it show them.
  // The client then ends its automatic game: the last step of a run.
  ::testing::AssertionResult ScoresAsSent() {
    Bytes over(972, 0);
    over[420] = 0x0F;
    if (!server_->Notify(211080, over)) return ::testing::AssertionFailure() << "the connection is gone";
    const std::regex shown("wvbn: (silver|scores) shown by chair (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)");
    std::map<std::string, std::vector<long>> lines;
    qp_test::PumpUntil([&] {
      const std::string out = Read(hall_log_);
      for (auto it = std::sregex_iterator(out.begin(), out.end(), shown); it != std::sregex_iterator(); ++it)
        lines[(*it)[1]] = {std::stol((*it)[2]), std::stol((*it)[3]), std::stol((*it)[4]), std::stol((*it)[5])};
      return lines.size() >= 2;
    }, qp_test::SleepStep(qp_test::milliseconds(50)), kStepWait);
    if (lines.size() < 2) return ::testing::AssertionFailure() << "no scores shown at the game's end";
    for (const Seated& p : kOthers)
      if (lines["scores"][size_t(p.chair)] != p.score || lines["silver"][size_t(p.chair)] != p.silver)
        return ::testing::AssertionFailure() << "chair " << p.chair << " holds score " << lines["scores"][size_t(p.chair)]
                                             << " and silver " << lines["silver"][size_t(p.chair)] << ", sent "
                                             << p.score << " and " << p.silver;
    if (lines["scores"][0] != own_score_ || lines["silver"][0] != own_silver_)
      return ::testing::AssertionFailure() << "the own chair holds score " << lines["scores"][0] << " and silver "
                                           << lines["silver"][0];
    return ::testing::AssertionSuccess();
  }

  virtual std::vector<std::string> ExtraHallArgs() const { return {}; }

  std::string Output() { return Read(hall_log_) + ClientLog(); }
  std::string ClientLog() {
    std::string all;
    for (const auto& e : fs::directory_iterator(work_.File("dist")))
      if (e.path().extension() == ".log") all += Read(e.path().string());
    return all;
  }

  // The client still answers: its own chair reported dropped, it says it is
  // at the table.
  ::testing::AssertionResult Probe(const std::string& step) {
    ++probes_;
    if (!server_->Notify(211240, Words({kUser}, 16)))
      return ::testing::AssertionFailure() << step << ": the connection is gone";
    if (!server_->WaitRequest(IsAtTheTable))
      return ::testing::AssertionFailure() << step << ": no answer to probe " << probes_;
    return ::testing::AssertionSuccess();
  }

  void ExpectNetworkLostShown() {
    qp_test::PumpUntil([&] { return Count("notice: 与服务器连接断开。") > 0; },
                       qp_test::SleepStep(qp_test::milliseconds(50)), kStepWait);
    EXPECT_EQ(Count("notice: 与服务器连接断开。"), 1u) << Output();
  }

  // The hall goes away; the client must follow by itself, cleanly.
  void ExpectCleanExit() {
    ASSERT_EQ(kill(hall_->pid(), SIGTERM), 0);
    const std::optional<int> status = hall_->Wait(std::chrono::seconds(150));
    ASSERT_TRUE(status) << Output();
    const std::string out = Read(hall_log_);
    EXPECT_NE(out.find("client ended with status 0 after the hall went away"), std::string::npos) << Output();
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
      EXPECT_EQ(out.find(report), std::string::npos) << report << "\n" << out;
  }

  TempDir work_;
  std::string program_, secrets_path_, hall_log_ = work_.File("hall.txt");
  std::unique_ptr<HostileServer> server_;
  std::unique_ptr<ChildProcess> hall_;
  int probes_ = 0;
  // The own record as the stand-in hall's room data gives it.
  long own_score_ = 500, own_silver_ = 100000;
};

TEST(HostileServerIds, TheDescriptionListsEveryHandledNotification) {
  const DescribedIds& ids = Described();
  ASSERT_FALSE(ids.handled.empty()) << "no notification table read from " << QP_PROTOCOL_DOC;
  EXPECT_EQ(ids.handled.size(), size_t(ids.told_count));
  EXPECT_FALSE(ids.ending.empty());
}

TEST_F(HostileServerTest, MalformedNotificationsFloodsAndForeignIdsLeaveTheTableAsSent) {
  ASSERT_TRUE(TableAsSent("seated")) << Output();

  // Every notification with bodies cut short: none, one byte, three, and
  // one word short of a 16-byte record. The ones that end the connection
  // have runs of their own.
  const DescribedIds& ids = Described();
  ASSERT_FALSE(ids.handled.empty()) << QP_PROTOCOL_DOC;
  for (uint32_t id : ids.handled) {
    if (std::count(ids.ending.begin(), ids.ending.end(), id)) continue;
    for (size_t size : {0u, 1u, 3u, 15u}) server_->Notify(id, Bytes(size, 0x7F));
    ASSERT_TRUE(TableAsSent("short bodies of " + std::to_string(id))) << Output();
  }

  // Chairs and card ids outside their ranges.
  const std::vector<Send> ranges = {
      {221165, Words({0, 99}, 16)},
      {221165, Words({0, -7}, 16)},
      {201160, Words({kUser, 0, 0, 1234}, 32)},
      {223100, Words({0, 0, 77, 0, -9, 1, 300, 0}, 56)},
      {221170, Words({0, 0, 0, 66, 0, -40, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 9999, 9999}, 320)},
      {229580, Words({0, 12, 1000, 5000, -5000, 255}, 48)},
      {229580, Words({0, 1, -3}, 12)},
      {211011, Words({555, 0, 0, 0, 9}, 136)},
      {211011, Words({556, 0, 0, 0, -1}, 136)},
      {211011, Words({557, 0, 0, 0, 4}, 136)},
      {211600, Words({kUser, 40, 1, 10, 99999, 0}, 24)},
      {211601, Words({0, -2, 0, 0, 5}, 20)},
      {211430, Words({kUser, 1000000, 7}, 12)},
      {211800, Words({kUser, 17, 3}, 12)},
      {211510, Words({0, 4000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9999}, 80)},
      {211028, Words({0, 0, 100000}, 64)},
      {211700, Words({0, 0, 0, 66, 50000}, 68)},
      {211170, Words({0, 0x7FFFFFFF}, 24)},
      {211137, Words({0, 0, 0x7FFFFFFF}, 100)},
      // Scores and silver of a seated chair, each body cut before its value.
      {211601, Words({0, 1}, 12)},
      {211510, Words({0, 2, 0, 0, 0, 0, 50, 60, 70, 80}, 44)},
      {211600, Words({2003, 2, 1, 10}, 16)},
      {211030, Words({1, 0, 0, 0, 0, 2004, 0, 999, 999}, 40)},
  };
  for (const Send& s : ranges) {
    server_->Notify(s);
    ASSERT_TRUE(TableAsSent("out of range " + std::to_string(s.id))) << Output();
  }

  // Body-length words that lie: above the bytes, far above, negative.
  for (int64_t told : {int64_t(1000), int64_t(0x7FFFFFFF), int64_t(0xFFFFFFFF), int64_t(-1), int64_t(0x80000000)}) {
    server_->Notify(Send{211200, Bytes(40, 'x'), told});
    server_->Notify(Send{211240, Words({kUser}, 16), told});
    ASSERT_TRUE(TableAsSent("body length " + std::to_string(told))) << Output();
  }

  // Ids nobody handles, and the two the network layer keeps for its own
  // events: neither may end the connection.
  for (uint32_t id : {0u, 3u, 123456u, 0xFFFFFFFFu, 1u, 2u}) {
    server_->Notify(id, Bytes(8, 1));
    server_->Notify(id, {});
    ASSERT_TRUE(TableAsSent("id " + std::to_string(id))) << Output();
  }
  EXPECT_FALSE(server_->ClientClosed());

  // A chat flood: chat lines, system lines and peer chat, as fast as they go.
  for (int i = 0; i < 1500; ++i) {
    Bytes chat = Words({kUser, 0, 8}, 36);
    const std::string text = "<c=255>flood " + std::to_string(i) + "\r\n";
    chat.insert(chat.end(), text.begin(), text.end());
    chat.push_back(0);
    server_->Notify(211200, chat);
    Bytes peer = Words({7}, 48);
    peer.insert(peer.end(), text.begin(), text.end());
    peer.push_back(0);
    server_->Notify(201210, peer);
  }
  ASSERT_TRUE(TableAsSent("chat flood")) << Output();

  // The notices that end the table's game (each sent four times, each leave
  // refused) asked to leave at most once each.
  const auto end_notices = std::count_if(ids.handled.begin(), ids.handled.end(),
                                         [](uint32_t id) { return id >= 211110 && id <= 211138; });
  EXPECT_LE(server_->RequestCount(201125), end_notices);

  // Every encoding was used, and each kept the table.
  for (int stages : {kAes, kAesOverZlib, kStoredOnly}) EXPECT_GT(server_->sent_in(stages), 100) << stages;
  EXPECT_TRUE(ScoresAsSent()) << Output();

  // A bad CRC is a broken connection: the client drops it, shows so and
  // stays.
  server_->Notify(Send{211200, Bytes(40, 'c'), std::nullopt, true});
  EXPECT_TRUE(server_->WaitClientClosed()) << Output();
  EXPECT_FALSE(server_->ServerCut());
  ExpectNetworkLostShown();
  ExpectCleanExit();
}

// Under a flood of seat records that each change something (the costliest
// notification a table takes), the hall goes away: the client must follow
// within about a second (its hall watch runs once a second), not once the
// backlog is worked through. The bound leaves room for a loaded machine and a
// sanitizer's exit; the flood goes on until the client is gone.
TEST_F(HostileServerTest, UnderAFloodTheClientEndsSoonAfterItsHall) {
  ASSERT_TRUE(TableAsSent("seated")) << Output();
  std::atomic<bool> flooding{true};
  std::atomic<int> sent{0};
  std::thread flood([&] {
    for (int i = 0; flooding; ++i) {
      if (!server_->Notify(211011, WirePlayer(2002, 1, i % 2 ? "对家乙" : "对家甲"))) return;
      ++sent;
    }
  });
  // A backlog first: the client takes the records more slowly than they come.
  const auto backlog = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < backlog) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GT(sent.load(), 100);
  ASSERT_EQ(kill(hall_->pid(), SIGTERM), 0);
  const auto gone = Clock::now();
  const std::optional<int> status = hall_->Wait(std::chrono::seconds(6));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gone);
  flooding = false;
  flood.join();
  ASSERT_TRUE(status) << "the client still ran " << took.count() << " ms after its hall went away, " << sent
                      << " records sent";
  EXPECT_NE(Read(hall_log_).find("client ended with status 0 after the hall went away"), std::string::npos)
      << took.count() << " ms\n" << Read(hall_log_).substr(0, 4000);
  std::printf("client ended %lld ms after its hall, %d records sent\n", static_cast<long long>(took.count()),
              sent.load());
}

// What would rewrite the table if the client took it: every one sends the
// others under other names, or leaves the user out. After each the table
// must be the one first sent.
TEST_F(HostileServerTest, NotificationsThatWouldRewriteTheTableChangeNothing) {
  ASSERT_TRUE(TableAsSent("seated")) << Output();
  const Bytes impostor = WirePlayer(2002, 1, "冒名者", 777, 7777);

  // A stored stage whose length word disagrees with its bytes.
  for (uint32_t told : {uint32_t(impostor.size()), uint32_t(impostor.size() + 28 + 16), 0u}) {
    server_->Notify(Send{211011, impostor, std::nullopt, false, false, std::nullopt, kStoredOnly, std::nullopt, told});
    ASSERT_TRUE(TableAsSent("a stored stage that lies")) << Output();
  }

  // The same seat sent again: taken, but nothing new is printed.
  server_->Notify(211011, SeatOf(kOthers[0]));
  ASSERT_TRUE(TableAsSent("the same seat again")) << Output();
  EXPECT_EQ(Count("对家乙进入第1桌"), 1u) << Output();

  // A match room's table result in a normal room.
  Bytes result = Words({301, 1, 0, 4}, 244);
  for (int i = 0; i < 4; ++i) {
    Bytes r = Words({i == 0 ? kUser : 3000 + i}, 288);
    const std::string name = "冒名者" + std::to_string(i);
    std::memcpy(&r[20], name.data(), name.size());
    result.insert(result.end(), r.begin(), r.end());
  }
  server_->Notify(211150, result);
  ASSERT_TRUE(TableAsSent("a table result outside a match")) << Output();

  // A new table, and a table change, that leave the user out.
  Bytes joined = Words({0, 4, 3, 2002, 2003, 2004}, 64);
  for (const Seated& p : kOthers) {
    const Bytes w = WirePlayer(p.user_id, p.chair - 1, "换桌" + std::to_string(p.chair));
    joined.insert(joined.end(), w.begin(), w.end());
  }
  joined.resize(joined.size() + 524, 0);
  server_->Notify(211028, joined);
  ASSERT_TRUE(TableAsSent("a new table without the user")) << Output();
  Bytes moved = Words({0, 0, 5, 0, 3}, 68);
  for (const Seated& p : kOthers) {
    const Bytes w = WirePlayer(p.user_id, p.chair, "换桌" + std::to_string(p.chair));
    moved.insert(moved.end(), w.begin(), w.end());
  }
  server_->Notify(211700, moved);
  ASSERT_TRUE(TableAsSent("a table change without the user")) << Output();

  // A message left after its first fragment: the next one is taken whole,
  // the probe among them.
  server_->Notify(Send{211160, Bytes(6068, 5), std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, true});
  ASSERT_TRUE(TableAsSent("after an unfinished message")) << Output();

  EXPECT_FALSE(server_->ClientClosed());
  EXPECT_TRUE(ScoresAsSent()) << Output();
  ExpectCleanExit();
}

// The same under the AES stage: a stored stage inside it whose length word
// lies, and cipher flags beyond the cipher stage's own (the decoder's path
// for one encrypted packet must check them as the general path does).
TEST_F(HostileServerTest, EncryptedStagesThatLieChangeNothing) {
  ASSERT_TRUE(TableAsSent("seated")) << Output();
  const Bytes impostor = WirePlayer(2002, 1, "冒名者", 777, 7777);
  const std::vector<Send> stages = {
      {211011, impostor, std::nullopt, false, false, std::nullopt, kAes, std::nullopt, uint32_t(impostor.size())},
      {211011, impostor, std::nullopt, false, false, std::nullopt, kAes, std::nullopt, 0u},
      {211011, impostor, std::nullopt, false, false, std::nullopt, kAes, 0x500u},
      {211011, impostor, std::nullopt, false, false, std::nullopt, kAes, 0x101u},
  };
  for (const Send& s : stages) {
    server_->Notify(s);
    ASSERT_TRUE(TableAsSent("an encrypted stage that lies")) << Output();
  }
  ExpectCleanExit();
}

// A crafted replay file, opened as a user opens one from the file manager
// (`wvbn FILE.qprep`): a valid container whose steps are ones the recorder
// never writes (every other notification the client handles, among them the
// server's message box, the end of the table and the post to the hall), or
// whose last step's length passes the end of the body. The first must be
// refused as damaged, the second play the steps before the lie and say the
// file is incomplete; neither may show anything of its steps or crash.
class HostileReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = work_.File("dist/wvbn");
    fs::create_directories(work_.File("dist/hall/system"));
    fs::copy_file(plat::ToNativePath(WVBN_BIN), program_);
    fs::permissions(program_, fs::perms::owner_all);
    const std::string skins = plat::ToNativePath(QP_SKIN_DIST);
    fs::create_directory_symlink(skins + "/skins", work_.File("dist/skins"));
    if (fs::exists(skins + "/wvbn.ini")) fs::copy_file(skins + "/wvbn.ini", work_.File("dist/wvbn.ini"));
  }

  struct Step {
    uint32_t id;
    Bytes body;
    std::optional<uint32_t> told_length = std::nullopt;  // the step's length word, when it lies
  };

  // A game room's replay: the 108-byte header, then the table record (216
  // bytes, the record count at word 2), four player records of 192 bytes and
  // the steps (time, id, length, body), deflated.
  std::string Write(const std::string& name, const std::vector<Step>& steps) {
    Bytes body = Words({0, 0, 4}, 216);
    for (int c = 0; c < 4; ++c) {
      const Bytes player = Words({3000 + c}, 192);
      body.insert(body.end(), player.begin(), player.end());
    }
    uint32_t time = 0;
    for (const Step& st : steps) {
      for (uint32_t w : {time += 10, st.id, st.told_length ? *st.told_length : uint32_t(st.body.size())}) Put(body, w);
      body.insert(body.end(), st.body.begin(), st.body.end());
    }
    Bytes file(108, 0);
    std::memcpy(file.data(), "QpRep\0wvbn", 10);
    auto set = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    set(20, 4);  // the program's version, so that no version warning shows
    set(24, 0);
    set(52, uint32_t(steps.size()));
    set(56, time);
    set(60, 0xFFFFFFFFu);  // no snapshot
    set(64, uint32_t(body.size()));
    set(68, 3000);
    uLongf n = compressBound(static_cast<uLong>(body.size()));
    Bytes packed(n);
    EXPECT_EQ(compress2(packed.data(), &n, body.data(), static_cast<uLong>(body.size()), Z_BEST_SPEED), Z_OK);
    file.insert(file.end(), packed.begin(), packed.begin() + long(n));
    const std::string path = work_.File(name);
    EXPECT_TRUE(plat::WriteWholeFile(path, std::string(file.begin(), file.end())));
    return path;
  }

  // The program run on the file as a file manager runs it, to its end.
  std::string Open(const std::string& file) {
    const std::string log = work_.File("replay.txt");
    ChildProcess client({program_, file},
                        {"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                         "XDG_DATA_HOME=" + work_.File("data"), "QP_AUTO_GAME=" + work_.File("replay.jpg"),
                         "QP_AUTO_GAME_ACTIONS=observe", "QP_SYSTEM_FOLDER=" + work_.File("dist/hall/system/"),
                         "QP_HALL_LINK_DIR=" + work_.File("link"),
                         qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
                        log);
    EXPECT_TRUE(client.started());
    const std::optional<int> status = client.Wait(std::chrono::seconds(90));
    std::string out = Read(log);
    for (const auto& e : fs::directory_iterator(work_.File("dist")))
      if (e.path().extension() == ".log") out += Read(e.path().string());
    EXPECT_TRUE(status) << out;
    if (status) {
      EXPECT_EQ(*status, 0) << out;
    }
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
      EXPECT_EQ(out.find(report), std::string::npos) << report << "\n" << out;
    return out;
  }

  static size_t CountIn(const std::string& out, const std::string& utf8) {
    size_t n = 0;
    for (size_t at = out.find(utf8); at != std::string::npos; at = out.find(utf8, at + utf8.size())) ++n;
    return n;
  }

  TempDir work_;
  std::string program_;
};

constexpr uint32_t kRecorderSteps[] = {211040, 211028, 211160, 229500, 221170, 223100, 211080};

Bytes TextBody(size_t at, const std::string& text) {
  Bytes b(at, 0);
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return b;
}

TEST_F(HostileReplayTest, AFileOfStepsTheRecorderNeverWritesIsRefusedAsDamaged) {
  // The server's message box, the table's end (the game's notice, the
  // server's closing text box), the post to the hall; then every other
  // notification the client handles, with a body and without; a step whose
  // length lies last.
  std::vector<Step> steps = {{210530, TextBody(0, "伪造的消息框")},
                             {211000, Words({0, 1, 1, 0, 0, -5, -300}, 28)},
                             {211410, TextBody(32, "伪造标题|伪造的结果")},
                             {211025, Words({kUser}, 4)}};
  const DescribedIds& ids = Described();
  ASSERT_FALSE(ids.handled.empty()) << QP_PROTOCOL_DOC;
  for (uint32_t id : ids.handled) {
    if (std::count(std::begin(kRecorderSteps), std::end(kRecorderSteps), id)) continue;
    steps.push_back({id, Bytes(64, 0x41)});
    steps.push_back({id, {}});
  }
  steps.push_back({229500, Bytes(8, 0), 0x7FFFFFF0u});
  const std::string out = Open(Write("crafted.qprep", steps));

  EXPECT_NE(out.find("wvbn: the replay could not be loaded"), std::string::npos) << out;
  EXPECT_EQ(out.find("steps playing"), std::string::npos) << out;
  // Told, in the log and to the user, and nothing of the steps shown.
  EXPECT_NE(out.find("a step the recorder does not write (step 0, id 210530)"), std::string::npos) << out;
  EXPECT_EQ(CountIn(out, "wvbn: box: "), 1u) << out;
  EXPECT_EQ(CountIn(out, plat::GbkToUtf8("wvbn: box: 录像文件已损坏，无法播放")), 1u) << out;
  EXPECT_EQ(CountIn(out, plat::GbkToUtf8("伪造")), 0u) << out;
  EXPECT_EQ(CountIn(out, "wvbn: notice: "), 0u) << out;
}

TEST_F(HostileReplayTest, AStepWhoseLengthLiesEndsTheFileAndTheUserIsTold) {
  // Steps the recorder writes, the game's end among them; then one whose
  // length passes the body's end by far.
  Bytes over(972, 0);
  const std::string out = Open(Write("lying.qprep", {{229500, Words({0, 0}, 8)},
                                                      {211080, over},
                                                      {229500, Bytes(8, 0), 0x7FFFFFF0u}}));
  EXPECT_NE(out.find("wvbn: replay of 2 steps playing"), std::string::npos) << out;
  EXPECT_EQ(CountIn(out, plat::GbkToUtf8("wvbn: box: 录像文件不完整，只能播放其中的2步。")), 1u) << out;
  EXPECT_EQ(CountIn(out, "wvbn: box: "), 1u) << out;
  EXPECT_NE(out.find("wvbn: replay over, scores by chair 0 0 0 0"), std::string::npos) << out;
}

// The notifications and faults that end the connection, one run each (and
// the short forms of the two notifications that end it, which must not): the
// client must stay and exit cleanly.
struct Ending {
  const char* name;
  Send send;
  bool cut_by_server;
  bool ends = true;  // false: the client drops it and answers on
};

// Its name in the test's name, not its bytes.
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class HostileEndingTest : public HostileServerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(HostileEndingTest, TheClientStaysAndExitsCleanly) {
  ASSERT_TRUE(TableAsSent("seated")) << Output();
  const Ending& e = GetParam();
  if (e.cut_by_server)
    server_->Cut();
  else
    server_->Notify(e.send);
  if (e.ends) {
    // Closed by the client: after the server's cut, or of its own accord.
    EXPECT_TRUE(server_->WaitClientClosed()) << Output();
    EXPECT_EQ(server_->ServerCut(), e.cut_by_server || e.send.cut_after_header);
    // A broken link, not a notice of the server's: the user is told.
    if (e.cut_by_server || e.send.cut_after_header || e.send.packet_length) ExpectNetworkLostShown();
  } else {
    EXPECT_TRUE(TableAsSent(e.name)) << Output();
  }
  ExpectCleanExit();
}

const Ending kEndings[] = {
    Ending{"CutMidPacket", Send{211160, Bytes(6068, 3), std::nullopt, false, true}, false},
    Ending{"CutBetweenPackets", Send{}, true},
    Ending{"GameAbortedShort", Send{211000, Bytes(3, 1)}, false, false},
    Ending{"GameAborted", Send{211000, Words({0, 1, 1, 0, 0, -5, -300}, 28)}, false},
    Ending{"ResultTextShort", Send{211410, Bytes(5, '|')}, false},
    Ending{"PacketLengthAboveTheMaximum", Send{211200, Bytes(40, 'L'), std::nullopt, false, false, 4057}, false},
    Ending{"PacketLengthOfAllOnes", Send{211200, Bytes(40, 'L'), std::nullopt, false, false, 0xFFFFFFFFu}, false},
    Ending{"PacketLengthZero", Send{211200, Bytes(40, 'L'), std::nullopt, false, false, 0}, false},
};

TEST(HostileServerIds, EachNotificationThatEndsTheConnectionHasARunOfItsOwn) {
  ASSERT_FALSE(Described().ending.empty());
  for (uint32_t id : Described().ending)
    EXPECT_TRUE(std::any_of(std::begin(kEndings), std::end(kEndings), [id](const Ending& e) {
      return e.send.id == id && e.ends && !e.cut_by_server;
    })) << id;
}

INSTANTIATE_TEST_SUITE_P(Endings, HostileEndingTest, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// Window messages a hostile hall posts to the client's main window over the
// hall link, with the values where the messages' own senders would carry a
// pointer (copied data, packets and events of the network thread, a chat
// line, the wait tip's text, a timer's procedure). The link takes from the
// hall only what it defines, with values: the client must drop these,
// keep its table and exit cleanly.
struct HallPost {
  const char* name;
  uint32_t message;
};
const HallPost kHallPosts[] = {{"CopiedData", 0x004A}, {"Packet", 2025},        {"Event", 2026},
                               {"ChatLine", 0x85B5},   {"WaitTipText", 0x85B4}, {"Timer", 0x0113}};
void PrintTo(const HallPost& p, std::ostream* os) { *os << p.name; }

class HostileHallTest : public HostileServerTest, public ::testing::WithParamInterface<HallPost> {
 protected:
  std::vector<std::string> ExtraHallArgs() const override {
    std::vector<std::string> args;
    for (int i = 0; i < 3; ++i)
      args.insert(args.end(), {"--post-on-usr1", std::to_string(GetParam().message) + ",0x41414141,0x41414141"});
    return args;
  }
};

TEST_P(HostileHallTest, APostedMessageCarryingAPointerIsDroppedAndTheTableKept) {
  ASSERT_TRUE(TableAsSent("seated")) << Output();
  for (size_t i = 1; i <= 5; ++i) {
    ASSERT_EQ(kill(hall_->pid(), SIGUSR1), 0);
    ASSERT_EQ(WaitCount(") posted", 3 * i), 3 * i) << Output();
  }
  EXPECT_TRUE(TableAsSent(GetParam().name)) << Output();
  ExpectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(HallPosts, HostileHallTest, ::testing::ValuesIn(kHallPosts),
                         [](const ::testing::TestParamInfo<HallPost>& info) { return std::string(info.param.name); });
}  // namespace
