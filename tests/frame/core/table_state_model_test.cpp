/*
 * Feeds hand-built binary records to a table-state model and checks which players, amounts and
 * texts it holds afterwards. ModelTest gives each test a fresh model and a log under a temporary
 * program folder, while TestModel supplies the chair count and game info and counts the
 * notifications the model sends out. Helper functions lay out bodies by byte offset, so a test can
 * cut one short or falsify a count. Refusals follow one pattern: the loader answers 0, in many
 * cases a log line says why, and what was loaded earlier stays as it was.
 */
#include "process_scopes.h"
#include "frame/core/app/table_state_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fake_game_info.h"
#include "frame/core/app/game_info_base.h"
#include "net/qrx_log.h"
#include "platform/files/files.h"
#include "platform/text/wire_reader.h"
#include "record_bytes.h"
#include "temp_dir.h"

namespace {

// The application's side: four chairs and counters for every hook.
class TestModel : public CTableStateModel {
 public:
  // Read through GetChairCount at each call, so a test can change it midway; the score history
  // test sets it to 0.
  int chair_count = 4;
  // The model is given this object's address, so a change made here is what it reads next.
  FakeGameInfo info;
  int advert_refreshes = 0, list_refreshes = 0, list_reloads = 0, detail_refreshes = 0;
  int detail_user = 0, silver_forwards = 0, recharge_forwards = 0, amounts_applied = 0;
  int name_forwards = 0, standings_sent = 0;
  std::string title;

 protected:
  int GetChairCount() override { return chair_count; }
  CGameInfoBase* GetGameInfo() override { return &info; }
  void PostAdvertRefresh() override { ++advert_refreshes; }
  void PostUserListRefresh() override { ++list_refreshes; }
  void PostUserListReload() override { ++list_reloads; }
  void RefreshPlayerDetail() override { ++detail_refreshes; }
  void RefreshPlayerDetailOf(int user) override { detail_user = user; }
  void ForwardSilverChanged(const void*, size_t) override { ++silver_forwards; }
  void ForwardRecharge(const void*, size_t) override { ++recharge_forwards; }
  void OnPlayerAmountApplied(const void*, size_t) override { ++amounts_applied; }
  void ForwardChairRecords(const void*, size_t) override { ++name_forwards; }
  void SendStandingsChanged() override { ++standings_sent; }
  void SetMainWindowTitle(const std::string& t) override { title = t; }
};

// SetUp makes this the own player. Hall data for a normal room is accepted only if this user is in
// it, at the expected chair and in the expected role.
constexpr int kMe = 1001;

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder is redirected before the log starts, and TearDown ends the log before it
    // drops the redirect, so the log runs only while the temporary folder is in force.
    folder_.emplace(dir_.path());
    QrxLogInit("Frame", 0);
    // User, chair and look-on flag: hall data has to agree with all three. The game id 77 below is
    // the one that value updates must carry to change an amount.
    m_.SetOwnPlayer(kMe, 2, 0);
    m_.SetGameId(77);
  }
  void TearDown() override {
    QrxLogTerm();
    folder_.reset();
  }
  // Reads the whole file, so lines logged by earlier steps of the same test are still in it. A
  // file that cannot be read counts as an empty log.
  std::string Log() const { return plat::ReadWholeFile(QrxLogFilePath()).value_or(""); }

  // Normal-room hall data: room, table, the seated and watching records,
  // then the optional level names and room list.
  static std::string HallData(RecordBytes room, const std::vector<std::string>& seated,
                              const std::vector<std::string>& lookers, const std::string& tail = "") {
    // The counts come from the vectors, so they match the records that follow unless a test
    // patches the table later. Room and table take 444 + 176 = 620 bytes and each player 320, so
    // data with one player ends at byte 940.
    RecordBytes table(176);
    table.Word(0, 6).Word(8, static_cast<int>(seated.size())).Word(12, static_cast<int>(lookers.size()));
    std::string data = room.Str() + table.Str();
    for (const auto& p : seated) data += p;
    for (const auto& p : lookers) data += p;
    return data + tail;
  }
  static RecordBytes Room() {
    RecordBytes r(444);
    // The 0x4 in the word at 16 makes this a silver room; a test that needs a score room
    // overwrites that word with 0.
    r.Word(0, 31).Word(16, 0x4).Text(20, "新手房").Text(212, "湖南").Text(148, "notice.host");
    return r;
  }
  // Seats me at chair 2 and two others at chairs 0 and 1, with a looker-on.
  void SeatTable() {
    // The records arrive for chairs 0, 2 and 1, so record order and chair order differ. Afterwards
    // three chairs are taken, chair 3 is empty and user 9 sits in looker-on slot 0.
    std::string data = HallData(Room(), {HallPlayer(7, 0, "甲", 0, 0, "小甲"), HallPlayer(kMe, 2, "我"),
                                         HallPlayer(8, 1, "乙")},
                                {HallPlayer(9, 1, "丙", 1)});
    // A failed ASSERT_EQ here leaves only this helper; the calling test carries on.
    ASSERT_EQ(m_.InitGameFromHallData(data.data(), data.size()), 1);
  }

  TempDir dir_;
  std::optional<qp_test::ProgramFolderScope> folder_;
  TestModel m_;
};

TEST_F(ModelTest, StartsEmpty) {
  // SetUp has named an own player at chair 2, but that seats nobody: the lookups find no record
  // and the own table is still -1, while the model's table is 0. Chair numbers outside the range,
  // 8 and -1, answer 0 just as an empty chair does.
  EXPECT_EQ(m_.GetTableNo(), 0);
  EXPECT_EQ(m_.GetMyTableNo(), -1);
  for (int c = 0; c < kMaxChairs; ++c) EXPECT_FALSE(m_.IsChairTaken(c));
  EXPECT_EQ(m_.FindPlayer(kMe), nullptr);
  EXPECT_EQ(m_.GetChairOfUser(kMe), -1);
  EXPECT_EQ(m_.GetUserName(kMe), "");
  EXPECT_EQ(m_.GetChairUserId(8), 0);
  EXPECT_EQ(m_.GetChairUserId(-1), 0);
}

TEST_F(ModelTest, HallDataSeatsEachRecordAtItsOwnChair) {
  std::string levels = "新手|学徒||大师";
  // The names are separated by bars inside a fixed block of 360 bytes, padded here with zeros. The
  // word at 320 of the room record says that the block holds names.
  levels.resize(360);
  std::string data = HallData(Room().Word(320, 1),
                              {HallPlayer(7, 5, "甲"), HallPlayer(kMe, 2, "我")},
                              {HallPlayer(9, 5, "丙", 1), HallPlayer(10, 2, "丁", 1)}, levels);
  ASSERT_EQ(m_.InitGameFromHallData(data.data(), data.size()), 1);
  EXPECT_EQ(m_.GetChairUserId(5), 7) << "the first record names chair 5";
  EXPECT_EQ(m_.GetChairUserId(2), kMe);
  EXPECT_EQ(m_.GetChairUserId(0), 0);
  // Two seated and two watching records give 2, since lookers-on are not players in this count.
  EXPECT_EQ(m_.GetPlayerCount(), 2);
  EXPECT_EQ(m_.GetLookerOn(0)->user_id, 9);
  EXPECT_EQ(m_.GetLookerOn(1)->user_id, 10);
  EXPECT_TRUE(m_.IsLookerOnUser(10));
  EXPECT_FALSE(m_.IsLookerOnUser(7));
  EXPECT_TRUE(m_.IsSeatedUser(7));
  EXPECT_EQ(m_.GetRoomId(), 31);
  EXPECT_EQ(m_.GetTableNo(), 6);
  EXPECT_EQ(m_.GetRoomName(), "新手房");
  EXPECT_EQ(m_.GetLocationName(), "湖南");
  EXPECT_EQ(m_.GetNoticeHost(), "notice.host");
  EXPECT_TRUE(m_.IsSilverRoom());
  EXPECT_EQ(m_.GetLevelName(0), "新手");
  EXPECT_EQ(m_.GetLevelName(1), "学徒");
  EXPECT_EQ(m_.GetLevelName(2), "");
  EXPECT_EQ(m_.GetLevelName(3), "") << "the names stop at the first empty one";
}

TEST_F(ModelTest, HallDataChecksTheOwnPlayer) {
  // Each case runs on a fresh model that expects user 1001 at chair 2. The look_on value decides
  // whether the user must be among the seated or the watching records: the last two cases send
  // identical data, and only the expectation differs.
  struct Case {
    std::vector<std::string> seated, lookers;
    int look_on;
    int result;
  } cases[] = {
      {{HallPlayer(kMe, 2, "我")}, {}, 0, 1},
      {{HallPlayer(kMe, 3, "我")}, {}, 0, 0},             // another chair
      {{HallPlayer(7, 2, "甲")}, {}, 0, 0},               // missing
      {{HallPlayer(7, 2, "甲")}, {HallPlayer(kMe, 2, "我", 1)}, 1, 1},
      {{HallPlayer(7, 2, "甲")}, {HallPlayer(kMe, 2, "我", 1)}, 0, 0},  // look-on flag differs
  };
  for (const Case& c : cases) {
    TestModel m;
    m.SetOwnPlayer(kMe, 2, c.look_on);
    std::string data = HallData(Room(), c.seated, c.lookers);
    EXPECT_EQ(m.InitGameFromHallData(data.data(), data.size()), c.result);
  }
  // A refused record changes nothing.
  SeatTable();
  // This data differs in room, in chair 0 and in the number of players. That 31, 7 and 3 are still
  // there afterwards shows the own player is looked up before anything is stored.
  std::string other = HallData(Room().Word(0, 99), {HallPlayer(kMe, 3, "我"), HallPlayer(5, 0, "戊")}, {});
  EXPECT_EQ(m_.InitGameFromHallData(other.data(), other.size()), 0);
  EXPECT_NE(Log().find("own player 1001 not there"), std::string::npos);
  EXPECT_EQ(m_.GetRoomId(), 31);
  EXPECT_EQ(m_.GetChairUserId(0), 7);
  EXPECT_EQ(m_.GetChairUserId(2), kMe);
  EXPECT_EQ(m_.GetLookerOn(0)->user_id, 9);
  EXPECT_EQ(m_.GetPlayerCount(), 3);
}

TEST_F(ModelTest, HallDataSkipsWaitingPlayersInRoomsOfTypeBit6) {
  // The statuses are 12, 12 and 3. With room type 0x40 the first record is dropped, the second is
  // kept because it is the own one, and the third is not waiting, so the count is 2 although the
  // table record announces 3.
  std::vector<std::string> seated = {HallPlayer(7, 0, "甲", 0, 12), HallPlayer(kMe, 2, "我", 0, 12),
                                     HallPlayer(8, 1, "乙", 0, 3)};
  std::string data = HallData(Room().Word(292, 0x40), seated, {});
  ASSERT_EQ(m_.InitGameFromHallData(data.data(), data.size()), 1);
  EXPECT_FALSE(m_.IsChairTaken(0)) << "status 12 at another chair is skipped";
  EXPECT_TRUE(m_.IsChairTaken(2)) << "the own chair is kept";
  EXPECT_TRUE(m_.IsChairTaken(1));
  EXPECT_EQ(m_.GetPlayerCount(), 2);

  TestModel m;
  m.SetOwnPlayer(kMe, 2, 0);
  // 0x42 is 0x40 + 0x2. The second bit switches the skipping off, so the same records now fill
  // chair 0 as well.
  data = HallData(Room().Word(292, 0x42), seated, {});
  ASSERT_EQ(m.InitGameFromHallData(data.data(), data.size()), 1);
  EXPECT_TRUE(m.IsChairTaken(0)) << "bit 0x2 keeps them";
}

TEST_F(ModelTest, HallDataRoomListLiesBehindTheLevelNameBlock) {
  // The list has a head of 128 bytes followed by entries of 64. The number of entries is sent in
  // the room record, at 328, and the word at 12 of the head comes back through
  // GetRoomListHeadValue.
  RecordBytes head(128);
  head.Word(8, 2).Word(12, 1);
  std::string entries = RecordBytes(64).Word(0, 40).Str() + RecordBytes(64).Word(0, 41).Str();
  std::string levels = "新手|学徒";
  levels.resize(360);
  // With or without level names, the list starts at 980 + 320 x (seated + watching).
  for (int names : {0, 1}) {
    TestModel m;
    m.SetOwnPlayer(kMe, 2, 0);
    std::string data = HallData(Room().Word(320, names).Word(328, 2), {HallPlayer(kMe, 2, "我")},
                                {HallPlayer(9, 1, "丙", 1)}, levels + head.Str() + entries);
    // The 980 covers room, table and the name block: 444 + 176 + 360. With two players, the head
    // and two entries the data is 980 + 640 + 128 + 128 = 1876 bytes. The name block keeps its
    // place even when the room record says it holds no names; a reader that skipped it would look
    // for the list 360 bytes too early.
    ASSERT_EQ(data.size(), 980u + 2 * 320 + 128 + 2 * 64);
    ASSERT_EQ(m.InitGameFromHallData(data.data(), data.size()), 1) << names;
    ASSERT_EQ(m.GetRoomList().size(), 2u) << names;
    EXPECT_EQ(m.GetRoomList()[0].room_id, 40);
    EXPECT_EQ(m.GetRoomList()[1].room_id, 41);
    EXPECT_EQ(m.GetRoomListHeadValue(), 1);
    EXPECT_EQ(m.GetLevelName(1), names ? "学徒" : "") << "names are read only when the word says so";
  }
}

TEST_F(ModelTest, MalformedHallDataIsRefusedWithALogLine) {
  SeatTable();
  std::string good = HallData(Room(), {HallPlayer(kMe, 2, "我")}, {});
  // The short bodies sit close to their limits: 600 is below the 620 of room and table, 939 is one
  // less than the 940 with one player, and 359 is one less than the name block. The list of
  // 1000000 entries is refused because nothing follows its 128-byte head.
  struct Case {
    std::string data;
    const char* logged;
  } cases[] = {
      {good.substr(0, 600), "too short for the room and table"},
      {good.substr(0, good.size() - 1), "too short for 1 seated"},
      {HallData(Room(), {HallPlayer(kMe, 8, "我")}, {}), "at chair 8"},
      {HallData(Room(), {HallPlayer(kMe, -1, "我")}, {}), "at chair -1"},
      {HallData(Room().Word(320, 1), {HallPlayer(kMe, 2, "我")}, {}, std::string(359, '\0')),
       "too short for 1 seated"},
      {HallData(Room().Word(328, 1000000), {HallPlayer(kMe, 2, "我")}, {}, std::string(360 + 128, '\0')),
       "room list of 1000000 entries"},
      {[&] {
         // HallData takes its counts from the vectors and cannot announce a negative one, so the
         // finished data is patched: the table record starts at byte 444, right behind the room,
         // and is replaced whole.
         std::string d = good;
         RecordBytes t(176);
         t.Word(8, -1);
         d.replace(444, 176, t.Str());
         return d;
       }(),
       "bad player counts"},
  };
  for (const Case& c : cases) {
    // One model serves all the cases, so damage done by one of them would also show in the checks
    // of the next.
    EXPECT_EQ(m_.InitGameFromHallData(c.data.data(), c.data.size()), 0) << c.logged;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.logged << "\n" << Log();
    EXPECT_EQ(m_.GetChairUserId(0), 7) << "the model is unchanged: " << c.logged;
    EXPECT_EQ(m_.GetLookerOn(0)->user_id, 9);
  }
  EXPECT_EQ(m_.InitGameFromHallData(nullptr, 0), 0);
}

TEST_F(ModelTest, MatchHallData) {
  // A match carries a single player record, and it is seated at chair 0 whatever it says: the
  // record names chair 5 and SetUp named 2, yet the own chair becomes 0. The parts add up to 572 +
  // 176 + 320 + 1480 = 2548 bytes, and one byte less is refused.
  RecordBytes room(572);
  room.Word(0, 50).Word(288, 120);
  RecordBytes match(1480);
  match.Text(72, "周末大奖赛").Text(200, "http://award");
  std::string data =
      room.Str() + RecordBytes(176).Word(0, 3).Word(8, 1000).Str() + HallPlayer(kMe, 5, "我") + match.Str();
  EXPECT_EQ(m_.InitMatchFromHallData(data.data(), data.size() - 1), 0);
  EXPECT_NE(Log().find("match hall data"), std::string::npos);
  ASSERT_EQ(m_.InitMatchFromHallData(data.data(), data.size()), 1);
  EXPECT_EQ(m_.GetChairUserId(0), kMe);
  EXPECT_EQ(m_.GetMyChairNo(), 0);
  EXPECT_EQ(m_.GetRoomId(), 50);
  EXPECT_EQ(m_.GetTableNo(), 3);
  EXPECT_EQ(m_.GetPlayerCount(), kMaxChairs) << "a count from the wire stays within the chairs";
  EXPECT_EQ(m_.GetMatchTitle(), "周末大奖赛");
  EXPECT_EQ(m_.GetMatchAwardUrl(), "http://award");
  EXPECT_EQ(m_.title, "周末大奖赛");
}

TEST_F(ModelTest, NamesAndTests) {
  SeatTable();
  EXPECT_EQ(m_.GetChairName(0), "甲");
  EXPECT_EQ(m_.GetChairDisplayName(0), "甲[小甲]");
  EXPECT_EQ(m_.GetChairDisplayName(1), "乙") << "no nickname: the name alone";
  EXPECT_EQ(m_.GetUserDisplayName(9), "丙");
  EXPECT_EQ(m_.GetUserName(404), "");
  EXPECT_EQ(m_.GetChairOfUser(9), 1) << "a looker-on's watched chair";
  EXPECT_EQ(m_.GetChairName(9), "");

  // A name or nickname that ends in a lone lead byte would take the byte
  // after it in a line ("\x81[" is one character): that byte is dropped.
  PlayerRecord* p = m_.FindPlayer(m_.GetChairUserId(0));
  ASSERT_NE(p, nullptr);
  // FindPlayer hands out the model's own record, so writing to it changes what the name lookups
  // return. 0xD6 0xD0 is one whole character and only the 0x81 behind it lacks a second byte. The
  // last byte alone cannot decide this, because 0xD0 is in the lead byte range too; the text has
  // to be followed from its start.
  std::strcpy(p->name, "\xD6\xD0\x81");
  std::strcpy(p->nickname, "n\xB0");
  EXPECT_EQ(m_.GetChairDisplayName(0), "\xD6\xD0[n]");
  EXPECT_EQ(m_.GetChairName(0), "\xD6\xD0");
  EXPECT_EQ(m_.GetUserName(p->user_id), "\xD6\xD0");
  std::strcpy(p->name, "\x81\x30");  // a lead byte before a byte that is no trail stays
  EXPECT_EQ(m_.GetChairName(0), "\x81\x30");
}

TEST_F(ModelTest, EmphasisIsDecidedByTheLookerOnRecord) {
  // User 7 is given two records: the seated one carries flag 0x1000, the watching one 0x1. Reading
  // the wrong record would turn either answer below into a non-zero one, so the two zeros show
  // which record each lookup uses.
  std::string seated = RecordBytes(320).Word(0, 7).Word(4, 0x1000).Word(144, 0).Str();
  std::string watching = RecordBytes(320).Word(0, 7).Word(4, 0x1).Word(144, 0).Word(148, 1).Str();
  std::string data = HallData(Room(), {seated, HallPlayer(kMe, 2, "我")}, {watching});
  ASSERT_EQ(m_.InitGameFromHallData(data.data(), data.size()), 1);
  EXPECT_EQ(m_.IsEmphasisedUser(7), 0);
  EXPECT_EQ(m_.IsMemberUser(7), 0) << "other lookups take the chair first";
  EXPECT_FALSE(m_.IsLookerOnUser(7)) << "seated, so not a looker-on";
  EXPECT_EQ(m_.IsEmphasisedUser(404), 0);
}

TEST_F(ModelTest, WireRecordsBecomePlayerRecordsAndBack) {
  std::string levels = "新手|学徒|高手";
  levels.resize(360);
  std::string data = HallData(Room().Word(320, 1), {HallPlayer(kMe, 2, "我")}, {}, levels);
  ASSERT_EQ(m_.InitGameFromHallData(data.data(), data.size()), 1);
  // The wire record is 136 bytes and holds a level index but no level name. The name comes from
  // the list loaded above: index 2 picks the third entry.
  RecordBytes b(136);
  b.Word(0, 5).Word(4, 0x1001).Word(8, 3).Word(12, 6).Word(16, 1).Word(20, 1).Word(24, 24).Word(28, 28);
  b.Word(32, 9).Text(36, "名字").Text(68, "昵称").Word(84, 840).Word(88, 2).Word(92, -92).Word(96, 96);
  b.Word(100, 1).Word(104, 2).Word(108, 3).Word(112, 6).Word(116, -125);
  plat::WireReader in(b.Data(), b.Size());
  WirePlayerRecord w;
  ASSERT_TRUE(in.Record(w));
  PlayerRecord p{};
  m_.WireToPlayerRecord(&p, w);
  EXPECT_EQ(p.user_id, 5);
  EXPECT_EQ(p.flags, 0x1001u);
  EXPECT_EQ(p.table_no, 6);
  EXPECT_EQ(p.chair, 1);
  EXPECT_EQ(p.sex, 1);
  EXPECT_EQ(p.value72, 24);
  EXPECT_EQ(p.value116, 28);
  EXPECT_EQ(p.character_id, 9);
  EXPECT_STREQ(p.name, "名字");
  EXPECT_STREQ(p.nickname, "昵称");
  EXPECT_EQ(p.silver, 840);
  EXPECT_EQ(p.level_index, 2);
  EXPECT_STREQ(p.level_name, "高手");
  EXPECT_EQ(p.score, -92);
  EXPECT_EQ(p.value112, 96);
  EXPECT_EQ(p.games_played, 6);
  // The full -125 is kept beside the divided value. From -2 alone the way back could only rebuild
  // -120, and the comparison at the end would fail. Rounding down instead of towards zero would
  // have given -3.
  EXPECT_EQ(p.value136, -125);
  EXPECT_EQ(p.value108, -2) << "divided by 60 towards zero";

  WirePlayerRecord back{};
  m_.PlayerToWireRecord(&back, p);
  // All bytes before unread120 are compared, including those behind the end of each name, so both
  // sides need the same zero padding; back is zeroed before it is filled.
  EXPECT_EQ(std::memcmp(&back, &w, offsetof(WirePlayerRecord, unread120)), 0);
}

TEST_F(ModelTest, SeatStandLookOnAndRemove) {
  SeatTable();
  EXPECT_EQ(m_.GetPlayerCount(), 3);
  std::string w = WirePlayer(20, 3, "新人");
  plat::WireReader in(w);
  WirePlayerRecord wire;
  ASSERT_TRUE(in.Record(wire));
  EXPECT_EQ(m_.SeatWirePlayer(wire), 3);
  EXPECT_EQ(m_.GetChairName(3), "新人");
  EXPECT_EQ(m_.GetPlayerCount(), 4);
  EXPECT_EQ(m_.SeatWirePlayer(wire), 3) << "again at a taken chair";
  EXPECT_EQ(m_.GetPlayerCount(), 4) << "not above the chair count";

  wire.chair = 9;
  EXPECT_EQ(m_.SeatWirePlayer(wire), -1);
  EXPECT_NE(Log().find("player 20 not seated: chair 9 is not one of this table's 4"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("sat at chair"), std::string::npos) << "a refused seat is no seat";
  wire.chair = 3;
  // A user id of 0 is how an empty chair reads, so it is refused even at chair 3, which is valid.
  wire.user_id = 0;
  EXPECT_EQ(m_.SeatWirePlayer(wire), -1);

  // User, chair and table must all fit before the chair is freed. Table 0 is accepted in the last
  // call although the hall data put the model at table 6, so the model's current table number is
  // not what the argument is compared with.
  EXPECT_EQ(m_.LeaveChair(8, 0, 0), 0) << "wrong chair";
  EXPECT_EQ(m_.LeaveChair(8, 1, 5), 0) << "wrong table";
  EXPECT_EQ(m_.LeaveChair(9, 1, 0), 0) << "a looker-on does not leave a chair";
  EXPECT_EQ(m_.LeaveChair(8, 1, 0), 1);
  EXPECT_FALSE(m_.IsChairTaken(1));
  EXPECT_EQ(m_.GetPlayerCount(), 3);

  PlayerRecord looker{};
  looker.user_id = 30;
  looker.chair = 2;
  looker.look_on = 1;
  // User 9 from SeatTable holds slot 0, so user 30 gets slot 1. Removing 30 frees that slot again,
  // and the loop below fills slots 1 to 63.
  EXPECT_EQ(m_.GetLookerOnCount(), 1);
  EXPECT_EQ(m_.AddLookerOn(looker), 1) << "the first free slot";
  EXPECT_TRUE(m_.IsLookerOnUser(30));
  EXPECT_EQ(m_.GetLookerOnCount(), 2);
  EXPECT_EQ(m_.RemoveLookerOn(30), 1);
  EXPECT_FALSE(m_.IsLookerOnUser(30));
  EXPECT_EQ(m_.RemoveLookerOn(30), 0);
  for (int i = 1; i < kMaxLookersOn; ++i) {
    looker.user_id = 100 + i;
    EXPECT_EQ(m_.AddLookerOn(looker), i) << "slots fill in order";
  }
  EXPECT_EQ(m_.GetLookerOnCount(), kMaxLookersOn);
  looker.user_id = 500;
  EXPECT_EQ(m_.AddLookerOn(looker), -1) << "all 64 slots are taken";
  EXPECT_EQ(m_.GetLookerOnCount(), kMaxLookersOn);
}

// Stands for "count not given" in ById, since a test needs to pass ordinary negative counts such
// as -3. It is the lowest int, written as a difference because 2147483648 does not fit an int.
constexpr int kNoCount = -2147483647 - 1;
std::string ById(int table, const std::vector<int>& ids, const std::vector<std::string>& wires, int n = kNoCount) {
  // The head is 64 bytes: table at 4, count at 8, user ids from 12 on. The player records follow
  // it, and n replaces the count without changing what follows.
  RecordBytes head(64);
  head.Word(4, table).Word(8, n == kNoCount ? static_cast<int>(ids.size()) : n);
  for (size_t i = 0; i < ids.size(); ++i) head.Word(12 + 4 * i, ids[i]);
  std::string s = head.Str();
  for (const auto& w : wires) s += w;
  return s;
}

TEST_F(ModelTest, TablePlayersById) {
  SeatTable();
  // The place in the id list decides the chair: 1001 is second and gets chair 1, while the 7 in
  // each record is ignored. The body is 64 + 3 * 136 = 472 bytes, which makes the shortened one
  // below 471.
  std::string body = ById(4, {50, kMe, 51}, {WirePlayer(50, 7, "A"), WirePlayer(kMe, 7, "我"), WirePlayer(51, 7, "B")});
  ASSERT_EQ(m_.LoadTablePlayersById(body.data(), body.size()), 1);
  EXPECT_EQ(m_.GetMyChairNo(), 1);
  EXPECT_EQ(m_.GetMyTableNo(), 4);
  EXPECT_EQ(m_.GetTableNo(), 4);
  EXPECT_EQ(m_.GetPlayerCount(), 3);
  EXPECT_EQ(m_.GetChairUserId(0), 50);
  EXPECT_EQ(m_.GetChairUserId(2), 51);
  EXPECT_EQ(m_.GetChairUserId(3), 0);

  std::string short_body = body.substr(0, body.size() - 1);
  EXPECT_EQ(m_.LoadTablePlayersById(short_body.data(), short_body.size()), 0);
  EXPECT_NE(Log().find("table players: 471 bytes, too short for 3 players"), std::string::npos) << Log();
  EXPECT_EQ(m_.GetChairUserId(2), 51) << "unchanged";
  EXPECT_EQ(m_.LoadTablePlayersById(body.data(), 40), 0);

  // Nine records are announced and all nine are present, so the length is right and the excess is
  // cut to 8 chairs. A negative count is refused instead of being raised to 0.
  std::vector<std::string> nine(9, WirePlayer(60, 0, "X"));
  std::string many = ById(5, {60, kMe}, nine, 9);
  EXPECT_EQ(m_.LoadTablePlayersById(many.data(), many.size()), 1) << "at most 8 are stored";
  EXPECT_EQ(m_.GetPlayerCount(), 8);
  std::string negative = ById(5, {}, {}, -3);
  EXPECT_EQ(m_.LoadTablePlayersById(negative.data(), negative.size()), 0);
}

TEST_F(ModelTest, TablePlayersByChairAndOtherPlayers) {
  SeatTable();
  RecordBytes head(68);
  // Table 9, own chair 3, two players. In this form each record's own chair counts, not its place:
  // user 60 comes second and goes to chair 0. Chair 1, taken before, is empty afterwards, so the
  // new seating replaces the old one.
  head.Word(8, 9).Word(12, 3).Word(16, 2);
  std::string body = head.Str() + WirePlayer(kMe, 3, "我") + WirePlayer(60, 0, "A");
  ASSERT_EQ(m_.LoadTablePlayersByChair(body.data(), body.size()), 1);
  EXPECT_EQ(m_.GetMyChairNo(), 3);
  EXPECT_EQ(m_.GetTableNo(), 9);
  EXPECT_EQ(m_.GetChairUserId(3), kMe);
  EXPECT_EQ(m_.GetChairUserId(0), 60);
  EXPECT_FALSE(m_.IsChairTaken(1));

  // The first record is valid and the second is not. The body is refused as a whole, so the chairs
  // in it are checked before the present seating is touched.
  std::string bad = head.Str() + WirePlayer(kMe, 3, "我") + WirePlayer(60, 12, "A");
  EXPECT_EQ(m_.LoadTablePlayersByChair(bad.data(), bad.size()), 0);
  EXPECT_NE(Log().find("table change: player 60 at chair 12"), std::string::npos);
  EXPECT_EQ(m_.GetChairUserId(0), 60) << "unchanged";
  // No players follow, so the refusal comes from the own chair in the head, 8, which is one past
  // the last.
  std::string bad_own = RecordBytes(68).Word(12, 8).Word(16, 0).Str();
  EXPECT_EQ(m_.LoadTablePlayersByChair(bad_own.data(), bad_own.size()), 0);

  RecordBytes other(60);
  // The head is 60 bytes with the count at 8. The last record carries the own user id and a new
  // name, which must not replace the name already held.
  other.Word(8, 4);
  std::string upd = other.Str() + WirePlayer(70, 0, "P") + WirePlayer(71, 1, "Q") + WirePlayer(72, 2, "R") +
                    WirePlayer(kMe, 3, "我的新记录");
  ASSERT_EQ(m_.UpdateOtherPlayers(upd.data(), upd.size()), 1);
  EXPECT_EQ(m_.GetChairUserId(2), 72);
  EXPECT_EQ(m_.GetChairName(3), "我") << "the own chair is left alone";
  EXPECT_EQ(m_.UpdateOtherPlayers(upd.data(), upd.size() - 136), 0);
}

TEST_F(ModelTest, OtherPlayersAreCappedAtTheChairsAndLeaveTheLookersOnAlone) {
  SeatTable();
  RecordBytes other(60);
  other.Word(8, kMaxChairs + 1);
  std::string upd = other.Str();
  // Nine records for eight chairs, all naming chair 0. The ninth, user 78, has no chair to go to
  // and must not spill into the looker-on slots checked below.
  for (int i = 0; i <= kMaxChairs; ++i) upd += WirePlayer(70 + i, 0, "P");
  ASSERT_EQ(m_.UpdateOtherPlayers(upd.data(), upd.size()), 1);
  // A record's place decides its chair, since all of them name chair 0. Chair 2 was the own one
  // and still takes user 72: what spares a record is carrying the own user id, not standing at the
  // own chair.
  for (int i = 0; i < kMaxChairs; ++i) EXPECT_EQ(m_.GetChairUserId(i), 70 + i) << i;
  const PlayerRecord* looker = m_.GetLookerOn(0);
  ASSERT_NE(looker, nullptr);
  EXPECT_EQ(looker->user_id, 9);
  EXPECT_STREQ(looker->name, "丙");
  EXPECT_TRUE(m_.IsLookerOnUser(9));
}

std::string TableResult(int n, int table, const std::vector<std::string>& results) {
  // The head is 244 bytes: room at 0, table at 8, number of results at 12. Each result that
  // follows takes 288, so a body with two is 820 bytes.
  RecordBytes head(244);
  head.Word(0, 88).Word(4, 4455).Word(8, table).Word(12, n).Word(140, 35);
  std::string s = head.Str();
  for (const auto& r : results) s += r;
  return s;
}
std::string Result(int user, const std::string& name, int flag = 0, int value = 0) {
  // The word at 88 says whether the result value at 96 counts. The character id is at 16, the
  // silver at 192 and the number of games played at 208.
  return RecordBytes(288).Word(0, user).Text(20, name).Word(88, flag).Word(96, value).Word(16, 4)
      .Word(192, 900).Word(196, 1).Word(208, 2).Str();
}

TEST_F(ModelTest, TableResultSeatsTheResults) {
  SeatTable();
  m_.SetMatchRoom(true);
  // Results are seated in the order they come: user 40 at chair 0 and the own user at chair 1.
  // Chair 2, the own one until now, is emptied, and the own chair and table follow the new
  // seating.
  std::string body = TableResult(2, 12, {Result(40, "甲", 1, 7), Result(kMe, "我")});
  ASSERT_EQ(m_.ApplyTableResult(body.data(), body.size()), 1);
  EXPECT_EQ(m_.GetRoomId(), 88);
  EXPECT_EQ(m_.GetResultHeaderValue(), 4455);
  EXPECT_EQ(m_.GetTableHeadValue(), 35);
  EXPECT_EQ(m_.GetTableNo(), 12);
  EXPECT_EQ(m_.GetPlayerCount(), 2);
  EXPECT_EQ(m_.GetChairUserId(0), 40);
  EXPECT_FALSE(m_.IsChairTaken(2));
  EXPECT_EQ(m_.GetMyChairNo(), 1);
  EXPECT_EQ(m_.GetMyTableNo(), 12);
  const PlayerRecord* p = m_.FindPlayer(40);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->character_id, 4);
  EXPECT_EQ(p->silver, 900);
  EXPECT_EQ(p->games_played, 2);
  EXPECT_EQ(p->chair, 0);
  EXPECT_EQ(p->table_no, 12);
  ASSERT_NE(m_.FindResult(kMe), nullptr);
  EXPECT_EQ(m_.FindResult(404), nullptr);
  EXPECT_EQ(m_.GetMatchResultValue(0), 7);
  EXPECT_EQ(m_.GetMatchResultValue(1), -1) << "no result flag";
  EXPECT_EQ(m_.GetMatchResultValue(3), -1) << "empty chair";

  std::string short_body = body.substr(0, body.size() - 10);
  EXPECT_EQ(m_.ApplyTableResult(short_body.data(), short_body.size()), 0);
  EXPECT_NE(Log().find("too short for 2 results"), std::string::npos);
  EXPECT_EQ(m_.GetChairUserId(0), 40);
  std::string negative = TableResult(-1, 12, {});
  EXPECT_EQ(m_.ApplyTableResult(negative.data(), negative.size()), 0);
}

// Chairs 0 to 3 change by 10, -10, 0 and 5 in score and by -20, 20, 0 and -10 in silver. The
// opposite signs let a test see which of the two decided a win or a loss. The chairs start from a
// score of 100 and 1000 silver.
GameResultRecord GameResult() {
  GameResultRecord g{};
  for (int c = 0; c < 8; ++c) {
    g.a[c] = 100;
    g.b[c] = 1000;
  }
  int change[4] = {10, -10, 0, 5};
  for (int c = 0; c < 4; ++c) {
    g.c[c] = change[c];
    g.d[c] = -change[c] * 2;
    g.level_index[c] = 3;
    std::strcpy(g.level_name[c], "高手");
  }
  return g;
}

TEST_F(ModelTest, GameResultUpdatesTheChairsAndTheHistory) {
  std::string data = HallData(Room().Word(16, 0), {HallPlayer(7, 0, "甲"), HallPlayer(8, 1, "乙"),
                                                   HallPlayer(kMe, 2, "我"), HallPlayer(9, 3, "丁")}, {});
  ASSERT_EQ(m_.InitGameFromHallData(data.data(), data.size()), 1);
  GameResultRecord g = GameResult();
  // Bit 3 masks chair 3. Chair 0 goes from 100 to 110 in score and from 1000 to 980 in silver, and
  // the sign of the score change makes it a win. The mask spares the player record of chair 3
  // only: the history still takes its 5.
  g.chair_mask = 0x8;
  m_.ApplyGameResult(g);
  const PlayerRecord* p0 = m_.GetChairPlayer(0);
  EXPECT_EQ(p0->score, 110);
  EXPECT_EQ(p0->silver, 980);
  EXPECT_EQ(p0->games_won, 1);
  EXPECT_EQ(p0->games_played, 1);
  EXPECT_STREQ(p0->level_name, "高手");
  EXPECT_EQ(m_.GetChairPlayer(1)->games_lost, 1);
  EXPECT_EQ(m_.GetChairPlayer(2)->games_drawn, 1);
  EXPECT_EQ(m_.GetChairPlayer(3)->games_played, 0) << "masked";
  EXPECT_EQ(m_.GetRoundCount(), 1);
  EXPECT_EQ(m_.GetScoreHistory(0, 0), 10) << "a score room records the score change";
  EXPECT_EQ(m_.GetScoreTotal(3), 5);
  EXPECT_EQ(m_.advert_refreshes, 1);
  EXPECT_EQ(m_.list_refreshes, 1);
  EXPECT_EQ(m_.list_reloads, 1);
  EXPECT_EQ(m_.detail_refreshes, 1);

  // Same changes, other room kind. Chair 0 now counts by its silver change of -20, so it loses the
  // game it would have won by score, and -20 goes into the second round of the history.
  m_.SetRoomOptions(kRoomOptionSilver);
  m_.ApplyGameResult(GameResult());
  EXPECT_EQ(m_.GetChairPlayer(0)->games_lost, 1) << "a silver room counts the silver change";
  EXPECT_EQ(m_.GetScoreHistory(0, 1), -20);
}

TEST_F(ModelTest, ResultSumsWrapAsWords) {
  std::string data = HallData(Room(), {HallPlayer(kMe, 2, "我")}, {});
  ASSERT_EQ(m_.InitGameFromHallData(data.data(), data.size()), 1);
  // A score of 2147483647 plus a change of 1 has to come out as the lowest int. Room() is a silver
  // room, so the round added to the history by this game is its silver change of 0, and the total
  // checked below starts from nothing.
  GameResultRecord g{};
  g.a[2] = 2147483647;
  g.c[2] = 1;
  m_.ApplyGameResult(g);
  EXPECT_EQ(m_.GetChairPlayer(2)->score, -2147483647 - 1);
  int32_t big[8] = {0, 0, 2147483647, 0, 0, 0, 0, 0};
  m_.AddScoreRound(big);
  // The two rounds sum to 4294967294, which is 2 below 2^32 and therefore reads as -2 in a signed
  // 32-bit word.
  m_.AddScoreRound(big);
  EXPECT_EQ(m_.GetScoreTotal(2), -2) << "INT_MAX + INT_MAX wraps";
}

TEST_F(ModelTest, GameResultInAMatchRoomSetsTheResults) {
  m_.SetMatchRoom(true);
  std::string body = TableResult(2, 1, {Result(40, "甲"), Result(kMe, "我")});
  ASSERT_EQ(m_.ApplyTableResult(body.data(), body.size()), 1);
  GameResultRecord g = GameResult();
  // Two entries mean results 0 and 1 are updated and result 2 keeps its 0. In a match room nothing
  // goes into the score history, so the round count stays 0.
  g.entry_count = 2;
  m_.ApplyGameResult(g);
  EXPECT_EQ(m_.GetResult(0)->match_score, 110);
  EXPECT_EQ(m_.GetResult(0)->match_silver, 980) << "silver before the game and its change";
  EXPECT_EQ(m_.GetResult(1)->match_silver, 1020);
  EXPECT_EQ(m_.GetResult(2)->match_score, 0);
  EXPECT_EQ(m_.GetRoundCount(), 0);
  // A count far beyond the chairs is cut to eight. Chair 7 has no change, so its result ends at
  // the starting score of 100.
  g.entry_count = 1000;
  m_.ApplyGameResult(g) ;  // at most the eight results are touched
  EXPECT_EQ(m_.GetResult(7)->match_score, 100);
}

TEST_F(ModelTest, ScoreHistoryKeepsThirtyRounds) {
  int32_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int r = 0; r < 30; ++r) m_.AddScoreRound(values);
  int32_t last[8] = {-9, -9, -9, -9, 0, 0, 0, 0};
  // Rounds wrap around after thirty, but the totals are running sums that keep the overwritten
  // round: chair 0 has 30 * 1 - 9 = 21, whereas the thirty rounds still stored would add up to 20.
  // Chair 4 is not counted, as the table has four chairs.
  m_.AddScoreRound(last);
  EXPECT_EQ(m_.GetRoundCount(), 31);
  EXPECT_EQ(m_.GetScoreHistory(0, 0), -9) << "the 31st round overwrites the first";
  EXPECT_EQ(m_.GetScoreHistory(0, 1), 1);
  EXPECT_EQ(m_.GetScoreTotal(0), 30 - 9);
  EXPECT_EQ(m_.GetScoreTotal(3), 120 - 9);
  EXPECT_EQ(m_.GetScoreTotal(4), 0) << "only chairs below the chair count";
  m_.ClearScoreHistory();
  EXPECT_EQ(m_.GetRoundCount(), 0);
  EXPECT_EQ(m_.GetScoreTotal(0), 0);
  EXPECT_EQ(m_.GetScoreHistory(0, 0), 0);
  m_.chair_count = 0;
  m_.AddScoreRound(values);
  EXPECT_EQ(m_.GetRoundCount(), 1) << "counted with no chairs too";
}

TEST_F(ModelTest, SilverScoreAndValueUpdates) {
  SeatTable();
  // The cases run in order on one model, so silver0 and score0 are the amounts after all the cases
  // so far. A refused case repeats the values of the one before it. The op is a member pointer,
  // which lets one loop drive four setters.
  struct Case {
    const char* what;
    std::string body;
    int (CTableStateModel::*op)(const void*, size_t);
    int result;
    int silver0, score0;
  } cases[] = {
      {"silver", RecordBytes(20).Word(4, 0).Word(8, 1).Word(16, 555).Str(), &CTableStateModel::SetPlayerSilver, 1, 555, 0},
      {"silver flag 0", RecordBytes(20).Word(4, 0).Word(8, 0).Word(16, 1).Str(), &CTableStateModel::SetPlayerSilver, 0, 555, 0},
      {"silver empty chair", RecordBytes(20).Word(4, 3).Word(8, 1).Word(16, 1).Str(), &CTableStateModel::SetPlayerSilver, 0, 555, 0},
      {"silver chair 8", RecordBytes(20).Word(4, 8).Word(8, 1).Word(16, 1).Str(), &CTableStateModel::SetPlayerSilver, 0, 555, 0},
      {"silver short", RecordBytes(16).Word(4, 0).Word(8, 1).Str(), &CTableStateModel::SetPlayerSilver, 0, 555, 0},
      {"score", RecordBytes(20).Word(4, 0).Word(8, 0).Word(16, -5).Str(), &CTableStateModel::SetPlayerScore, 1, 555, -5},
      {"score negative", RecordBytes(20).Word(4, 0).Word(8, -1).Word(16, 9).Str(), &CTableStateModel::SetPlayerScore, 0, 555, -5},
      {"value silver", RecordBytes(116).Word(0, 7).Word(4, 2).Word(8, 0).Word(12, 77).Word(24, 42).Word(112, 0).Str(),
       &CTableStateModel::SetPlayerValue, 1, 42, -5},
      {"value score", RecordBytes(116).Word(0, 7).Word(4, 2).Word(8, 1).Word(12, 77).Word(24, 43).Word(112, 0).Str(),
       &CTableStateModel::SetPlayerValue, 1, 42, 43},
      {"value other game", RecordBytes(116).Word(0, 7).Word(4, 2).Word(8, 0).Word(12, 78).Word(24, 1).Word(112, 0).Str(),
       &CTableStateModel::SetPlayerValue, 1, 42, 43},
      {"value other user", RecordBytes(116).Word(0, 8).Word(4, 2).Word(8, 0).Word(12, 77).Word(24, 1).Word(112, 0).Str(),
       &CTableStateModel::SetPlayerValue, 0, 42, 43},
      {"value ex", RecordBytes(156).Word(0, 7).Word(4, 2).Word(8, 0).Word(12, 77).Word(24, 44).Word(152, 0).Str(),
       &CTableStateModel::SetPlayerValueEx, 1, 44, 43},
      {"value ex short", RecordBytes(152).Word(0, 7).Str(), &CTableStateModel::SetPlayerValueEx, 0, 44, 43},
  };
  // A flag of 0 stops a silver update but not a score update, which is stopped by -1. For
  // SetPlayerValue the word at 8 picks silver with 0 and score with 1. A body for game 78 instead
  // of 77 is still answered with 1 and changes no amount, so the answer alone does not tell
  // whether something was set.
  for (const Case& c : cases) {
    EXPECT_EQ((m_.*c.op)(c.body.data(), c.body.size()), c.result) << c.what;
    EXPECT_EQ(m_.GetChairPlayer(0)->silver, c.silver0) << c.what;
    EXPECT_EQ(m_.GetChairPlayer(0)->score, c.score0) << c.what;
  }
  // The figures agree with the accepted cases: one silver update, three calls of SetPlayerValue,
  // the one for the other game included, and one of SetPlayerValueEx.
  EXPECT_EQ(m_.silver_forwards, 1);
  EXPECT_EQ(m_.recharge_forwards, 3);
  EXPECT_EQ(m_.amounts_applied, 1);
  EXPECT_NE(Log().find("player silver: body of 16 bytes is too short"), std::string::npos);
}

TEST_F(ModelTest, MatchRoomUpdatesGoToTheResults) {
  m_.SetMatchRoom(true);
  std::string body = TableResult(1, 1, {Result(40, "甲")});
  ASSERT_EQ(m_.ApplyTableResult(body.data(), body.size()), 1);
  // The body is the same kind as for a normal room. The match flag alone sends the 321 to the
  // result of chair 0, so the 900 seated with the table result is not overwritten.
  std::string silver = RecordBytes(20).Word(4, 0).Word(8, 1).Word(16, 321).Str();
  ASSERT_EQ(m_.SetPlayerSilver(silver.data(), silver.size()), 1);
  EXPECT_EQ(m_.GetResult(0)->match_silver, 321);
  EXPECT_EQ(m_.GetChairPlayer(0)->silver, 900) << "the chair's record stays";
}

TEST_F(ModelTest, PlayerStateAndFlag) {
  SeatTable();
  auto state = [&](int user, int chair, int v) {
    // User, chair and new value, twelve bytes. The chair must be the one the user is at, and a
    // value equal to the stored one is answered with 0, so 1 means that something changed.
    std::string b = RecordBytes(12).Word(0, user).Word(4, chair).Word(8, v).Str();
    return m_.SetPlayerState(b.data(), b.size());
  };
  EXPECT_EQ(state(7, 0, 3), 1);
  EXPECT_EQ(m_.FindPlayer(7)->character_id, 3);
  EXPECT_EQ(m_.detail_user, 7);
  EXPECT_EQ(state(7, 0, 3), 0) << "unchanged";
  EXPECT_EQ(state(7, 1, 4), 0) << "wrong chair";
  EXPECT_EQ(state(7, 0, -1), 0);
  EXPECT_EQ(state(7, 9, 4), 0);
  EXPECT_EQ(state(9, 1, 4), 0) << "a looker-on: stored, answered 0";
  EXPECT_EQ(m_.FindPlayer(9)->character_id, 4);
  m_.SetRoomOptions(0);
  // The 0x8 in the room type makes this a room with random tables. The load also replaces the
  // seating, so user 7 starts again with a fresh record.
  std::string random_room = HallData(Room().Word(292, 0x8), {HallPlayer(7, 0, "甲"), HallPlayer(kMe, 2, "我")}, {});
  ASSERT_EQ(m_.InitGameFromHallData(random_room.data(), random_room.size()), 1);
  EXPECT_EQ(state(7, 0, 5), 0) << "random tables: only the own state";
  EXPECT_EQ(state(kMe, 2, 5), 1);

  auto flag = [&](int user, int chair, int v) {
    std::string b = RecordBytes(12).Word(0, user).Word(4, chair).Word(8, v).Str();
    return m_.SetPlayerFlagBit(b.data(), b.size());
  };
  // The random-table room is still loaded, yet the flag of another player can be changed: the
  // restriction to the own user covers the state, not this flag. As with the state, setting what
  // is already set answers 0.
  EXPECT_EQ(flag(7, 0, 1), 1);
  EXPECT_EQ(m_.IsMemberUser(7), 1);
  EXPECT_EQ(flag(7, 0, 1), 0);
  EXPECT_EQ(flag(7, 0, 0), 1);
  EXPECT_EQ(m_.IsMemberUser(7), 0);
  EXPECT_EQ(flag(7, 3, 1), 0);
  EXPECT_EQ(m_.SetPlayerFlagBit("ab", 2), 0);
}

TEST_F(ModelTest, PlayerNamesAndTotals) {
  SeatTable();
  // One entry of 52 bytes per chair, in chair order. The second is filled to its last byte and has
  // no terminator, so the reader must stop at its end. The fourth belongs to an empty chair, and a
  // name alone does not make it taken.
  std::string names = RecordBytes(52 * 4).Text(0, "新甲").Text(52 * 3, "空").Text(52, std::string(52, 'x')).Str();
  ASSERT_EQ(m_.SetPlayerNames(names.data(), names.size()), 1);
  EXPECT_EQ(m_.GetChairName(0), "新甲");
  EXPECT_EQ(m_.GetChairName(1), std::string(31, 'x')) << "cut to the name field";
  // A double-byte character that would end past the field's 31 bytes is left out whole.
  std::string han_name = "x";
  // One single byte plus 15 characters of two bytes is exactly 31. Without the leading x the 16th
  // character would cover bytes 30 and 31 and only half of it would fit, so the name ends at 30.
  for (int i = 0; i < 20; ++i) han_name += "甲";
  names = RecordBytes(52 * 4).Text(0, han_name).Str();
  ASSERT_EQ(m_.SetPlayerNames(names.data(), names.size()), 1);
  EXPECT_EQ(m_.GetChairName(0), han_name.substr(0, 31));
  EXPECT_EQ(m_.GetChairName(0).size(), 31u);
  han_name.erase(0, 1);
  names = RecordBytes(52 * 4).Text(0, han_name).Str();
  ASSERT_EQ(m_.SetPlayerNames(names.data(), names.size()), 1);
  EXPECT_EQ(m_.GetChairName(0), han_name.substr(0, 30)) << "not 31 bytes with half a character";
  EXPECT_FALSE(m_.IsChairTaken(3));
  EXPECT_EQ(m_.name_forwards, 3);
  // Three entries for a table of four: a body has to cover all the chairs or it is refused.
  EXPECT_EQ(m_.SetPlayerNames(names.data(), 52 * 3), 0);

  // Score and silver are each sent in two parts that the model adds: 5 + 100 = 105 and 6 + 200 =
  // 206. The level name is in the body itself and is not looked up in the hall's list.
  std::string totals = RecordBytes(64).Word(4, 0).Word(24, 5).Word(28, 6).Word(32, 100).Word(36, 200)
                           .Word(44, 4).Text(48, "老手").Str();
  ASSERT_EQ(m_.ApplyPlayerTotals(totals.data(), totals.size()), 1);
  const PlayerRecord* p = m_.GetChairPlayer(0);
  EXPECT_EQ(p->score, 105);
  EXPECT_EQ(p->silver, 206);
  EXPECT_EQ(p->level_index, 4);
  EXPECT_STREQ(p->level_name, "老手");
  // The game counts as lost although all the amounts are positive, so the outcome is not taken
  // from their sign as it is in ApplyGameResult.
  EXPECT_EQ(p->games_lost, 1);
  EXPECT_EQ(m_.ApplyPlayerTotals(totals.data(), 63), 0);
}

TEST_F(ModelTest, StandingsPutTheOwnEntryFirst) {
  RecordBytes head(24);
  // The rows are sent as users 6, 5, 1001 and 7 with ranks 9, 1, 40 and 2. Sorting gives 1001, 6,
  // 5, 7: the own row, then the top group, then the others by rising rank.
  head.Word(4, 4).Word(8, 1).Word(20, 1);
  auto row = [](int user, int rank) { return RecordBytes(64).Word(0, user).Word(12, rank).Str(); };
  std::string body = head.Str() + row(6, 9) + row(5, 1) + row(kMe, 40) + row(7, 2);
  ASSERT_EQ(m_.LoadMatchStandings(body.data(), body.size()), 1);
  m_.SortMatchStandings();
  const auto& s = m_.GetStandings();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].user_id, kMe);
  EXPECT_EQ(s[1].user_id, 6) << "the top group comes next, whatever its rank";
  EXPECT_EQ(s[2].user_id, 5);
  EXPECT_EQ(s[3].user_id, 7);
  EXPECT_EQ(m_.standings_sent, 1);

  EXPECT_EQ(m_.LoadMatchStandings(body.data(), body.size() - 1), 0);
  EXPECT_NE(Log().find("match standings"), std::string::npos);
  EXPECT_EQ(m_.GetStandings().size(), 4u);
  // 101 rows are announced and present, so the body is accepted and the list is cut to 100. The
  // one-byte-short body before it was refused and left the four sorted rows in place.
  std::string many = RecordBytes(24).Word(4, 101).Str() + std::string(64 * 101, '\0');
  ASSERT_EQ(m_.LoadMatchStandings(many.data(), many.size()), 1);
  EXPECT_EQ(m_.GetStandings().size(), 100u);
}

TEST_F(ModelTest, ForcedExitAndSafeBox) {
  SeatTable();
  EXPECT_EQ(m_.CanRequestForcedExit(), 1);
  // The limit on requests lives in the game info, not in the model, so clearing it there allows a
  // request again without reloading the table.
  m_.info.forced_exit_requests = 2;
  EXPECT_EQ(m_.CanRequestForcedExit(), 0);
  m_.info.ClearForcedExitState();
  EXPECT_EQ(m_.CanRequestForcedExit(), 1);
  EXPECT_EQ(m_.CanOfferSafeBox(), 0) << "no safe-box room type";
  // The room type has two bits set, 0x1000000 and 0x2. This one load therefore allows the safe box
  // and rules out the forced exit, which was possible in the room before.
  std::string data = HallData(Room().Word(292, 0x1000002), {HallPlayer(kMe, 2, "我")}, {});
  ASSERT_EQ(m_.InitGameFromHallData(data.data(), data.size()), 1);
  EXPECT_EQ(m_.CanOfferSafeBox(), 1);
  EXPECT_EQ(m_.CanRequestForcedExit(), 0) << "room type bit 0x2";
  m_.SetOwnPlayer(kMe, 2, 1);
  EXPECT_EQ(m_.CanOfferSafeBox(), 0) << "not for a looker-on";
}

TEST_F(ModelTest, AdvertTextIsBounded) {
  // The length is passed because the constructor would otherwise stop at the zero byte. The model
  // cuts the text there itself.
  m_.SetAdvertText(std::string("ad\0tail", 7));
  EXPECT_EQ(m_.GetAdvertText(), "ad");
  std::string han = "汉";
  std::string long_text;
  // 200 characters of two bytes make 400 bytes. At most 255 may be kept, and 127 whole characters
  // are 254.
  for (int i = 0; i < 200; ++i) long_text += han;
  m_.SetAdvertText(long_text);
  EXPECT_EQ(m_.GetAdvertText().size(), 254u) << "the character at 254 would end past 255";
  EXPECT_EQ(m_.GetAdvertText().substr(252), han);
}

TEST_F(ModelTest, TheCommandLineIsTheOneCopyOfTheSeatAndTheMatchTextsAreRead) {
  HallCommandLine line;
  line.user_id = 5;
  line.table_no = 9;
  line.chair = 3;
  line.room_options = 0x4;
  line.title = "t";
  m_.SetHallCommandLine(line);
  EXPECT_EQ(m_.GetMyUserId(), 5);
  EXPECT_EQ(m_.GetMyTableNo(), 9);
  EXPECT_TRUE(m_.IsSilverRoom()) << "until the hall's data, the room words are the command line's";
  // A reply that seats the user elsewhere changes the command line too.
  std::string body = RecordBytes(68).Word(0, 3).Word(4, 4).Word(16, 0).Str();
  // The summary has room options of 0 where the command line had 0x4. The line for a relaunch is
  // checked after it, so a model that returned the options as first passed in would fail.
  m_.ApplyRoomSummary(body.data(), body.size());
  EXPECT_EQ(m_.GetCurrentCommandLine().room_options, 0u) << "a relaunch passes the room words as they are now";
  m_.SetMyChairNo(1);
  EXPECT_EQ(m_.GetHallCommandLine().chair, 1);

  // The table head of a match result: the rule's name at 144, its text from 160.
  std::string head = RecordBytes(244).Word(12, 0).Text(144, "定局淘汰").Text(160, "规则说明").Str();
  // No results follow the head, and that is accepted: a count of 0 is valid, and the rule texts
  // are read from the head alone.
  ASSERT_EQ(m_.ApplyTableResult(head.data(), head.size()), 1);
  EXPECT_EQ(m_.GetMatchRuleName(), "定局淘汰");
  EXPECT_EQ(m_.GetMatchRuleText(), "规则说明");
  // Neither text has a terminator. The name has 16 bytes, from 144 up to the text at 160, and
  // keeps 15 of its characters. The text has 244 - 160 = 84 bytes and keeps them all; the body
  // ends there, so the end of the head has to bound the reading.
  std::string full = RecordBytes(244).Text(144, std::string(20, 'n')).Text(160, std::string(84, 'd')).Str();
  ASSERT_EQ(m_.ApplyTableResult(full.data(), full.size()), 1);
  EXPECT_EQ(m_.GetMatchRuleName(), std::string(15, 'n')) << "the name ends within its field";
  EXPECT_EQ(m_.GetMatchRuleText(), std::string(84, 'd')) << "the text ends with the head";

  MatchStateBlock block{};
  block.state = 510;
  m_.SetMatchStateBlock(block);
  EXPECT_TRUE(m_.IsMatchStarted());
  EXPECT_EQ(m_.GetMatchStateBlock().state, 510);
}

TEST_F(ModelTest, RoomSummaryAndReplayEntries) {
  // The summary takes 68 bytes, and its last word, at 64, is the room type. The 0x4 at 16 marks a
  // silver room and the 0x8 at 64 random tables, so the body must be complete before either is
  // read; 67 bytes are refused.
  std::string summary = RecordBytes(68).Word(0, 3).Word(4, 4).Word(8, 2).Word(16, 0x4).Word(64, 0x8).Str();
  ASSERT_EQ(m_.ApplyRoomSummary(summary.data(), summary.size()), 1);
  EXPECT_EQ(m_.GetRoomId(), 3);
  EXPECT_EQ(m_.GetTableNo(), 4);
  EXPECT_EQ(m_.GetPlayerCount(), 2);
  EXPECT_TRUE(m_.IsSilverRoom());
  EXPECT_TRUE(m_.IsRandomTableRoom());
  EXPECT_EQ(m_.ApplyRoomSummary(summary.data(), 67), 0);
  // Counts from the wire stay within the chairs.
  for (auto [sent, kept] : {std::pair{-5, 0}, std::pair{kMaxChairs + 1, kMaxChairs}}) {
    // Unlike the loaders that refuse a negative count, this one raises it to 0. One more than the
    // chairs is lowered to kMaxChairs.
    std::string odd = RecordBytes(68).Word(8, sent).Str();
    ASSERT_EQ(m_.ApplyRoomSummary(odd.data(), odd.size()), 1);
    EXPECT_EQ(m_.GetPlayerCount(), kept) << sent;
  }

  RecordBytes e(128);
  e.Word(0, 5).Word(4, 1).Word(8, 2).Word(12, 3).Word(16, 1).Word(24, 8).Text(28, "名").Text(60, "昵");
  e.Word(76, 700).Word(80, 2).Text(84, "级").Word(100, 11).Word(104, 12).Word(108, 13).Word(124, 17);
  PlayerRecord p{};
  // The call gets a pointer and no size, so the caller has to make sure that a whole entry of 128
  // bytes is there. The last word, at 124, is read too and ends up in value136.
  m_.CopyPlayerEntry(&p, e.Data());
  EXPECT_EQ(p.user_id, 5);
  EXPECT_EQ(p.chair, 3);
  EXPECT_EQ(p.character_id, 8);
  EXPECT_STREQ(p.name, "名");
  EXPECT_STREQ(p.nickname, "昵");
  EXPECT_EQ(p.silver, 700);
  EXPECT_STREQ(p.level_name, "级");
  EXPECT_EQ(p.score, 11);
  EXPECT_EQ(p.value112, 12);
  EXPECT_EQ(p.games_won, 13);
  EXPECT_EQ(p.value136, 17);
}

}  // namespace
