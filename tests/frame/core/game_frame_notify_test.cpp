/*
 * Feeds hand-built notification bodies to CGameFrameNotify and compares the ordered trace of what
 * it told its recording host, and the state of the player model, with what is expected. A host is
 * first seated from hall data, then optionally changed by a row's setup, then given one body
 * through DispatchNotification, and last inspected. The large table covers ordinary, refused and
 * cut bodies. Separate tests cover mark-up in names, limits on counts, log lines, and a sweep over
 * many body lengths. Bodies are raw little-endian records, so the byte offsets used here have to
 * agree with the layouts the handlers read.
 */
#include "process_scopes.h"
#include "frame/core/connect/game_frame_notify.h"

#include <gtest/gtest.h>

#include <optional>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/markup_text_renderer.h"
#include "net/qrx_log.h"
#include "notify_doubles.h"
#include "platform/files/files.h"
#include "protocol_description.h"
#include "record_bytes.h"
#include "temp_dir.h"

namespace {

// The user id of the own player. SeatTable gives it both to the model and to one player record, so
// a body naming 1001 is about me and a body naming 7, 8 or 9 is about somebody else.
constexpr int kMe = 1001;
// The table SeatTable loads. A leave carries its table in word 7, so a body with 6 there is for
// this table, while the row with 2 there has to be ignored.
constexpr int kTable = 6;

// The handlers as the frame has them, with the 211028 tail made visible.
class TracedNotify : public CGameFrameNotify {
 public:
  // The trace is borrowed, not owned. Callers pass the trace inside their host, declared before
  // this object, so it is still there when this object is destroyed.
  TracedNotify(FrameNotifyHost* host, Trace* trace) : CGameFrameNotify(host), trace_(trace) {}
  // Takes the bytes that follow the player records of a table body. The string is built from
  // pointer and size because the tail has no closing zero: a body ending in "START" gives the
  // entry "tail START".
  void OnTablePlayersTail(const void* body, size_t size) override {
    trace_->push_back("tail " + std::string(static_cast<const char*>(body), size));
  }

 private:
  Trace* trace_;
};

// Builds one 320-byte player record as the hall sends it. Offsets here are in bytes: user at 0,
// name at 20, nick at 52, table at 140, chair at 144, looker-on flag at 148. With the defaults the
// player is seated and has no nick.
std::string Player(int user, int chair, const std::string& name, int look_on = 0, const std::string& nick = "") {
  return RecordBytes(320)
      .Word(0, user)
      .Text(20, name)
      .Text(52, nick)
      .Word(140, kTable)
      .Word(144, chair)
      .Word(148, look_on)
      .Str();
}

// Builds a body from pairs of index and value. The index counts 32-bit words, unlike the byte
// offsets of RecordBytes::Word: {7, kTable} lands at byte 28. The size is the length of the whole
// body and has to cover the highest index, so a leave using word 8 needs 36 bytes.
std::string Words(std::initializer_list<std::pair<int, int32_t>> words, size_t size) {
  RecordBytes r(size);
  for (auto [index, value] : words) r.Word(4 * index, value);
  return r.Str();
}

// One row of a table-driven test: the body is dispatched once on a freshly seated host. Rows fill
// the fields by position, so a row that has a check but no setup has to write nullptr in between.
struct Case {
  const char* name;
  NotificationId id;
  std::string body;
  // Compared as a whole and in order. An empty trace is therefore a real expectation: the
  // notification must send nothing at all.
  Trace expected;
  // Runs after SeatTable and before the dispatch, so it can change the seated state, for example
  // by turning me into a looker-on or by setting a game as running.
  std::function<void(RecordingNotifyHost&)> setup = nullptr;
  // Runs after the dispatch, for results that leave no trace entry, such as a changed score or a
  // chair that must still be taken.
  std::function<void(RecordingNotifyHost&)> check = nullptr;
};

// Gives each test its own program folder and log. Hosts and models are made by the tests
// themselves, so nothing about players is shared through the fixture.
class NotifyTest : public ::testing::Test {
 protected:
  // The folder scope is entered before the log is opened; TearDown undoes the two in the opposite
  // order, so the log is never open outside the temporary folder's scope.
  void SetUp() override {
    folder_.emplace(dir_.path());
    QrxLogInit("Frame", 0);
  }
  void TearDown() override {
    QrxLogTerm();
    folder_.reset();
  }
  // A log file that cannot be read gives an empty text, so a search for an expected line fails as
  // an ordinary assertion instead of using a missing value.
  std::string Log() const { return plat::ReadWholeFile(QrxLogFilePath()).value_or(""); }

  // Me at chair 2, 甲[小甲] at 0 and 乙 at 1 of table 6, and 丙 watching chair 1.
  static void SeatTable(RecordingNotifyHost& host, int me = kMe, int my_chair = 2, int look_on = 0) {
    // The arguments change only who the model takes me for. The hall data below keeps user 1001 at
    // chair 2 whatever is passed, so a caller that gives another identity gets a model whose own
    // player is not that record.
    host.model.SetOwnPlayer(me, my_chair, look_on);
    RecordBytes room(444);
    room.Word(0, 31).Word(16, 0x4).Text(20, "新手房").Text(212, "湖南");
    RecordBytes table(176);
    table.Word(0, kTable).Word(8, 3).Word(12, 1);
    // Room, table and players follow each other without gaps: 444 + 176 + 4 * 320 = 1900 bytes.
    // The looker-on shares chair 1 with user 8 and is not counted, so the player count starts at
    // 3.
    std::string data = room.Str() + table.Str() + Player(7, 0, "甲", 0, "小甲") + Player(kMe, 2, "我") +
                       Player(8, 1, "乙") + Player(9, 1, "丙", 1);
    // A fatal assertion returns from this helper only, and needs it to return void. The calling
    // test goes on, but is already marked as failed.
    ASSERT_EQ(host.model.InitGameFromHallData(data.data(), data.size()), 1);
  }

  TempDir dir_;
  // Optional, so that the scope can begin in SetUp, once the folder exists, and end in TearDown,
  // before the folder is deleted.
  std::optional<qp_test::ProgramFolderScope> folder_;
};

// Standings for the match test: a 24-byte head and two 64-byte entries, 152 bytes in all. User 8
// has the better rank, so a plain sort by rank would put it first and show that the own entry was
// not moved ahead.
std::string Standings() {
  // Two entries: 8 ranked 1st, me ranked 2nd; only 8 has a result record.
  RecordBytes r(24 + 2 * 64);
  r.Word(4, 2);
  r.Word(24, 8).Word(28, 300).Word(32, 400).Word(36, 1);
  // The second entry starts at 24 + 64 = 88. Inside an entry come user, score, silver and rank, at
  // +0, +4, +8 and +12.
  r.Word(88, kMe).Word(92, 100).Word(96, 200).Word(100, 2);
  return r.Str();
}

// A 244-byte head and one 288-byte record, 532 bytes together. The row that cuts it to 300 keeps
// the whole head but just 56 bytes of the record, so it tests the check of the records and not
// that of the head.
std::string TableResult() {
  RecordBytes head(244);
  head.Word(0, 31).Word(4, 5).Word(8, kTable).Word(12, 1);
  RecordBytes result(288);
  // User 8 is the first and sole record and ends up in chair 0, where SeatTable had put user 7.
  // The chair's user therefore tells whether the result was applied.
  result.Word(0, 8).Text(20, "乙").Word(192, 900);
  return head.Str() + result.Str();
}

// "x" then `pairs` times two two-byte characters: a cut at an even count of
// bytes would split one.
std::string LongBoxText(int pairs) {
  // The single "x" makes character ends fall on odd byte counts. 2000 pairs make 1 + 4 * 2000 =
  // 8001 bytes; the expected text is "x", 255 pairs and one more character, 1 + 1020 + 2 = 1023
  // bytes. One byte more would take half a character.
  std::string text = "x";
  for (int i = 0; i < pairs; ++i) text += "维护";
  return text;
}

// Runs each row on a host of its own, so rows can be added, removed or moved without affecting one
// another. The dispatch is direct: no window, queue or connection takes part.
TEST_F(NotifyTest, EachNotificationChangesTheModelAndSendsItsCommandsAndTexts) {
  // In most board entries the number after the event code is the body's size: "hello" gives 5. The
  // match clock sends its value instead, 90 from word 2. A server text without its closing zero is
  // passed with the body's end as its end, and an empty body sends nothing to the boards.
  const std::vector<Case> cases = {
      {"server text to table then bar", NOTIFY_SERVER_TEXT, "abcdefgh", {"table 80000070 8", "bar 80000070 8"}},
      {"empty server text sends nothing", NOTIFY_SERVER_TEXT, "", {}},
      {"a call of me plays the sound", NOTIFY_PLAYER_CALLED, Words({{0, 7}, {4, kMe}}, 20),
       {"line  甲[小甲]呼叫 <c=32768>我\n", "sound SndAhoo 1"}},
      {"a call of another", NOTIFY_PLAYER_CALLED, Words({{0, kMe}, {4, 8}}, 20), {"line  我呼叫 <c=32768>乙\n"}},
      {"a call too short for its second user", NOTIFY_PLAYER_CALLED, Words({{0, kMe}}, 16), {}},
      {"chat goes to the bar", NOTIFY_CHAT_MESSAGE, "hello", {"bar 80000058 5"}},
      {"another player asks to leave", NOTIFY_FORCED_EXIT_REQUEST, std::string(40, 'x'), {"quit reply 40"}},
      {"an exit request refused", NOTIFY_EXIT_REQUEST_ANSWERED, Words({{0, 7}, {4, kMe}, {5, 0}}, 24),
       {"line  <c=2906200>甲拒绝我的退出请求 \r\n"},
       [](RecordingNotifyHost& h) { h.info.forced_exit_tick = 1234; },
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.info.forced_exit_tick, 0u); }},
      {"an exit request agreed", NOTIFY_EXIT_REQUEST_ANSWERED, Words({{0, 8}, {4, kMe}, {5, 1}}, 24),
       {"line  <c=2906200>乙答应我的退出请求 \r\n"},
       [](RecordingNotifyHost& h) { h.info.forced_exit_tick = 1234; },
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.info.forced_exit_tick, 1234u); }},
      {"a server message box", NOTIFY_SERVER_MESSAGE_BOX, std::string("服务器维护\0junk", 16),
       {"message box 服务器维护"}},
      {"a text without its zero ends with the body", NOTIFY_SERVER_MESSAGE_BOX, "维护", {"message box 维护"}},
      {"a box text past a kilobyte keeps its first, whole characters only", NOTIFY_SERVER_MESSAGE_BOX,
       LongBoxText(2000), {"message box " + LongBoxText(255) + "维"}},
      {"game aborted", NOTIFY_GAME_ABORTED, "", {"close on leave 0", "hide tip", "close connection"}},
      {"a player leaves", NOTIFY_PLAYER_LEFT, Words({{0, 8}, {1, 1}, {7, kTable}}, 36), {"left 8"}, nullptr,
       [](RecordingNotifyHost& h) {
         // User 8 was named with its real chair and table, so the chair is free and the count
         // falls from 3 to 2.
         EXPECT_FALSE(h.model.IsChairTaken(1));
         EXPECT_EQ(h.model.GetPlayerCount(), 2);
       }},
      {"a leave naming another chair clears nobody", NOTIFY_PLAYER_LEFT, Words({{0, 8}, {1, 0}, {7, kTable}}, 36), {},
       nullptr,
       [](RecordingNotifyHost& h) {
         // The body names user 8 but chair 0, where user 7 sits. User and chair have to agree
         // before anyone is removed, so neither of the two loses a seat.
         EXPECT_EQ(h.model.GetChairUserId(0), 7);
         EXPECT_EQ(h.model.GetChairUserId(1), 8);
         EXPECT_EQ(h.model.GetPlayerCount(), 3);
       }},
      {"a record whose chair field disagrees with its slot does not clear the chair it names", NOTIFY_PLAYER_LEFT,
       Words({{0, 8}, {1, 0}, {7, 0}}, 36), {},
       [](RecordingNotifyHost& h) {
         // 乙's record fills slot 1 but says chair 0.
         std::string t = Words({{1, 0}, {2, 3}, {3, 7}, {4, 8}, {5, kMe}}, 64) + WirePlayer(7, 0, "甲") +
                         WirePlayer(8, 0, "乙") + WirePlayer(kMe, 2, "我");
         // Words 3 to 5 list users 7, 8 and 1001 and fix their slots as 0, 1 and 2. The record of
         // user 8 nevertheless says chair 0, and the leave names user 8 at chair 0. Word 1 makes
         // the table number 0, which is why the leave's word 7 is 0 here and not kTable.
         ASSERT_EQ(h.model.LoadTablePlayersById(t.data(), t.size()), 1);
       },
       [](RecordingNotifyHost& h) {
         // Trusting the chair field inside the record would have emptied chair 0 and thrown out
         // user 7, who is not named in the leave.
         EXPECT_EQ(h.model.GetChairUserId(0), 7) << "甲 did not leave";
         EXPECT_EQ(h.model.GetChairUserId(1), 8);
       }},
      {"a leave at another table", NOTIFY_PLAYER_LEFT, Words({{0, 8}, {1, 1}, {7, 2}}, 36), {}},
      {"no leaving while a game runs", NOTIFY_PLAYER_LEFT, Words({{0, 8}, {1, 1}, {7, kTable}}, 36), {},
       [](RecordingNotifyHost& h) { h.playing = 1; },
       [](RecordingNotifyHost& h) { EXPECT_TRUE(h.model.IsChairTaken(1)); }},
      {"I leave with the others' consent", NOTIFY_PLAYER_LEFT, Words({{0, kMe}, {1, 2}, {7, kTable}, {8, 1}}, 36),
       {"notice 其他玩家同意您退出游戏！ 10 48 qzf胜利", "left 1001", "own leave agreed"}},
      {"the consent ends my running game and my window goes", NOTIFY_PLAYER_LEFT,
       Words({{0, kMe}, {1, 2}, {7, kTable}, {8, 1}}, 36),
       {"notice 其他玩家同意您退出游戏！ 10 48 qzf胜利", "left 1001", "own leave agreed"},
       [](RecordingNotifyHost& h) { h.playing = 1; }},
      {"another's consented leave waits for the game's end", NOTIFY_PLAYER_LEFT,
       Words({{0, 8}, {1, 1}, {7, kTable}, {8, 1}}, 36), {},
       [](RecordingNotifyHost& h) { h.playing = 1; },
       [](RecordingNotifyHost& h) { EXPECT_TRUE(h.model.IsChairTaken(1)); }},
      {"the player I watch leaves", NOTIFY_PLAYER_LEFT, Words({{0, 8}, {1, 1}, {7, kTable}}, 36),
       {"notice 乙 已经离开，旁观结束。 10 48 qzf抱歉", "left 8"},
       [](RecordingNotifyHost& h) { h.model.SetOwnPlayer(9, 1, 1); }},
      {"a player sits down", NOTIFY_PLAYER_SAT, WirePlayer(20, 3, "新人"), {"entered 20"}, nullptr,
       [](RecordingNotifyHost& h) {
         // Chair 3 was free after SeatTable, so the newcomer raises the count from 3 to 4 and
         // displaces nobody.
         EXPECT_EQ(h.model.GetChairName(3), "新人");
         EXPECT_EQ(h.model.GetPlayerCount(), 4);
       }},
      {"sitting while a game runs is allowed in rooms of bit 0x1000", NOTIFY_PLAYER_SAT, WirePlayer(20, 3, "新人"),
       {"entered 20"},
       [](RecordingNotifyHost& h) {
         h.playing = 1;
         // The room's option bits are word 16, at byte 64, the last word of the 68-byte summary.
         // Room 31 and table 6 are the ones SeatTable loaded.
         std::string summary = Words({{0, 31}, {1, kTable}, {2, 3}, {16, 0x1000}}, 68);
         h.model.ApplyRoomSummary(summary.data(), summary.size());
       }},
      {"a seat for user 0", NOTIFY_PLAYER_SAT, WirePlayer(0, 3, "无名"), {}},
      {"the same seat again says nothing new", NOTIFY_PLAYER_SAT, WirePlayer(20, 3, "新人"), {},
       [](RecordingNotifyHost& h) {
         WirePlayerRecord r;
         const std::string w = WirePlayer(20, 3, "新人");
         // Copying the bytes into a real record avoids reading a struct through a char buffer,
         // which need not be aligned for it. The seat is then filled directly in the model, so the
         // notification that follows repeats what is known and "entered 20" must not appear.
         std::memcpy(&r, w.data(), sizeof r);
         h.model.SeatWirePlayer(r);
       },
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.GetChairName(3), "新人"); }},
      {"a seat changed since is told", NOTIFY_PLAYER_SAT, WirePlayer(20, 3, "新人"), {"entered 20"},
       [](RecordingNotifyHost& h) {
         WirePlayerRecord r;
         // User and chair are the same as in the notification and just the name differs. That
         // difference is enough for the seat to be announced again.
         const std::string w = WirePlayer(20, 3, "旧人");
         std::memcpy(&r, w.data(), sizeof r);
         h.model.SeatWirePlayer(r);
       }},
      {"a short seat record", NOTIFY_PLAYER_SAT, WirePlayer(20, 3, "新人").substr(0, 100), {}},
      {"a looker-on leaves", NOTIFY_LOOKER_ON_LEFT, Words({{0, 9}}, 4), {"looker left 9"}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.FindPlayer(9), nullptr); }},
      {"an unknown looker-on", NOTIFY_LOOKER_ON_LEFT, Words({{0, 55}}, 4), {}},
      {"forward to the hall", NOTIFY_HALL_FORWARD, Words({{0, 42}}, 4), {"hall 0x9107 42"}},
      {"a table assigned by id, with its tail", NOTIFY_TABLE_PLAYERS,
       Words({{1, 9}, {2, 2}, {3, 7}, {4, kMe}}, 64) + WirePlayer(7, 0, "甲") + WirePlayer(kMe, 1, "我") + "START",
       {"table assigned", "tail START"}, nullptr,
       [](RecordingNotifyHost& h) {
         EXPECT_EQ(h.model.GetMyChairNo(), 1);
         EXPECT_EQ(h.model.GetTableNo(), 9);
       }},
      {"a table whose count is above the chairs", NOTIFY_TABLE_PLAYERS,
       Words({{1, 9}, {2, 1000}, {3, kMe}}, 64) + std::string(8 * 136, '\0') + "T", {"table assigned", "tail T"}},
      {"a table that leaves me out changes nothing", NOTIFY_TABLE_PLAYERS,
       Words({{1, 9}, {2, 1}, {3, 7}}, 64) + WirePlayer(7, 0, "甲") + "START", {}, nullptr,
       [](RecordingNotifyHost& h) {
         // The list holds user 7 alone. The body is refused before anything is stored, so the old
         // table number and my own record both survive and the tail is not passed on either.
         EXPECT_NE(h.model.GetTableNo(), 9);
         EXPECT_EQ(h.model.FindPlayer(kMe) != nullptr, true);
       }},
      {"a table short of its players", NOTIFY_TABLE_PLAYERS, Words({{1, 9}, {2, 2}}, 64) + WirePlayer(7, 0, "甲"),
       {}},
      {"players' amounts", NOTIFY_PLAYERS_UPDATE,
       RecordBytes(20 + 2 * 52)
           .Word(0, 2)
           .Word(20, 7).Word(28, 50).Word(32, 60).Word(36, 3).Text(40, "学徒")
           .Word(72, 999).Word(80, 1)
           .Str(),
       {}, nullptr,
       [](RecordingNotifyHost& h) {
         // Entries are 52 bytes long and start at byte 20, so the first has its score at 28,
         // silver at 32, level at 36 and level name at 40. The second, at 72, is for user 999, who
         // is not at the table; it is passed over without an error.
         const PlayerRecord* p = h.model.FindPlayer(7);
         EXPECT_EQ(p->score, 50);
         EXPECT_EQ(p->silver, 60);
         EXPECT_EQ(p->level_index, 3);
         EXPECT_STREQ(p->level_name, "学徒");
       }},
      {"players' amounts with a count beyond the body", NOTIFY_PLAYERS_UPDATE,
       RecordBytes(20 + 52).Word(0, 1000000).Word(20, 7).Word(28, 70).Str(), {}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.FindPlayer(7)->score, 70); }},
      {"no silver", NOTIFY_GAME_END_NO_SILVER, Words({{0, 8}}, 4), {"notice 乙的银子不够了，这一桌游戏结束。 5 1 -"}},
      {"no notice without the main window", NOTIFY_GAME_END_NO_SILVER, Words({{0, 8}}, 4), {},
       [](RecordingNotifyHost& h) { h.window = false; }},
      {"unseated", NOTIFY_GAME_END_UNSEATED, "", {"notice 有玩家未入座，游戏结束。 5 1 -"}},
      {"score low", NOTIFY_GAME_END_SCORE_LOW, Words({{0, 7}}, 4), {"notice 甲的积分不够了，这一桌游戏结束。 5 1 -"}},
      {"score high", NOTIFY_GAME_END_SCORE_HIGH, Words({{0, 7}}, 4),
       {"notice 甲的积分超出限制，这一桌游戏结束。 5 1 -"}},
      {"player rounds", NOTIFY_GAME_END_PLAYER_ROUNDS, Words({{0, 7}, {3, 200}}, 16),
       {"notice 甲的总局数超出限制(200局)，这一桌游戏结束。 30 1 -"}},
      {"table rounds", NOTIFY_GAME_END_TABLE_ROUNDS, Words({{2, 50}}, 12),
       {"notice 这一桌的局数超出限制(50局)，游戏结束。 30 1 -"}},
      {"closed hours without periods", NOTIFY_GAME_END_CLOSED_HOURS, Words({}, 92),
       {"notice 已超出限定时间，不能继续游戏。 60 1 -"}},
      {"closed hours with two periods", NOTIFY_GAME_END_CLOSED_HOURS,
       Words({{2, 2}, {7, 830}, {8, 1400}, {15, 1200}, {16, 2205}}, 92),
       {"notice 已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n8点30分 ~ 12点00分\r\n14点00分 ~ 22点05分\r\n 60 1 -"}},
      {"closed hours with one period", NOTIFY_GAME_END_CLOSED_HOURS, Words({{2, 1}, {7, 905}, {15, 2130}}, 92),
       {"notice 已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n9点05分 ~ 21点30分\r\n 60 1 -"}},
      {"closed hours short of its periods", NOTIFY_GAME_END_CLOSED_HOURS, Words({{2, 2}}, 88), {}},
      {"a closing text", NOTIFY_GAME_END_TEXT, RecordBytes(20).Text(8, "今日结束").Str(),
       {"notice 今日结束 60 1 -"}},
      {"a table's result starts the round", NOTIFY_TABLE_RESULT, TableResult(), {"turn start", "playing"},
       [](RecordingNotifyHost& h) { h.model.SetMatchRoom(true); },
       [](RecordingNotifyHost& h) {
         // Chair 0 now holds the user of the first result record in place of user 7, and the
         // header value is the 5 stored at byte 4 of the head.
         EXPECT_EQ(h.model.GetChairUserId(0), 8);
         EXPECT_EQ(h.model.GetResultHeaderValue(), 5);
       }},
      {"a short result", NOTIFY_TABLE_RESULT, TableResult().substr(0, 300), {},
       [](RecordingNotifyHost& h) { h.model.SetMatchRoom(true); }},
      {"a table's result outside a match room changes nothing", NOTIFY_TABLE_RESULT, TableResult(), {}, nullptr,
       [](RecordingNotifyHost& h) {
         // The same body as in the match room row. Both marks it would leave, the header value 5
         // and user 8 in chair 0, have to be absent.
         EXPECT_NE(h.model.GetResultHeaderValue(), 5);
         EXPECT_EQ(h.model.GetChairUserId(0), 7);
       }},
      {"standings reach the result records and are sorted", NOTIFY_MATCH_STANDINGS, Standings(), {},
       [](RecordingNotifyHost& h) {
         // Standings are copied into result records that already exist, so one is made first. It
         // is applied to the model directly, which is why the row expects no "turn start" or
         // "playing".
         std::string r = TableResult();
         h.model.ApplyTableResult(r.data(), r.size());
       },
       [](RecordingNotifyHost& h) {
         const ResultRecord* r = h.model.FindResult(8);
         EXPECT_EQ(r->match_score, 300);
         EXPECT_EQ(r->match_silver, 400);
         EXPECT_EQ(r->rank, 1);
         // My rank is 2 and that of user 8 is 1, yet my entry comes first: the own entry goes
         // ahead of the order by rank.
         EXPECT_EQ(h.model.GetStandings()[0].user_id, kMe) << "my own entry first";
         EXPECT_EQ(h.model.standings_sent, 1);
       }},
      {"the match ends", NOTIFY_MATCH_ENDED, "xyz", {"bar 80000026 0", "match end 3"}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.GetMatchState(), 600); }},
      {"a match result", NOTIFY_MATCH_RESULT, "xy", {"match result 2"}},
      {"the match begins", NOTIFY_MATCH_BEGIN, "x", {"match begin 1"}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.GetMatchState(), 500); }},
      {"211200 to the bar", NOTIFY_CHAT_NOTICE, "abc", {"bar 80000059 3"}},
      {"match cancelled", NOTIFY_MATCH_CANCELLED, "", {"match cancelled"}},
      {"211202 does nothing", NOTIFY_MATCH_RESERVED, "abc", {}},
      {"signed up", NOTIFY_MATCH_SIGN_UP_OK, "", {"signed up"}, [](RecordingNotifyHost& h) { h.model.SetMatchRoom(true); }},
      {"quit the match", NOTIFY_MATCH_QUIT_OK, "", {"quit match"}, [](RecordingNotifyHost& h) { h.model.SetMatchRoom(true); }},
      // They would send the match entry from a room that has no match.
      {"a sign-up outside a match room does nothing", NOTIFY_MATCH_SIGN_UP_OK, "", {}},
      {"a quit outside a match room does nothing", NOTIFY_MATCH_QUIT_OK, "", {}},
      {"sign-up failed without a text", NOTIFY_MATCH_SIGN_UP_FAILED, std::string(20, '\0'),
       {"system text 报名失败,请重试! ffffff 16"}},
      {"sign-up failed with a text", NOTIFY_MATCH_SIGN_UP_FAILED, RecordBytes(40).Text(16, "名额已满").Str(),
       {"system text 名额已满 ffffff 16"}},
      {"quitting failed", NOTIFY_MATCH_QUIT_FAILED, "", {"system text 退赛失败,请重试! ffffff 16"}},
      {"elimination full", NOTIFY_MATCH_ELIMINATION_FULL, Words({{2, 3}}, 12),
       {"line  <z=qp系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前3名晋级者。\r\n"}},
      {"tables left", NOTIFY_TABLES_LEFT, "abcd", {"tables left 4"}},
      {"game timeout", NOTIFY_GAME_TIMEOUT, "", {"line  <z=qp系统通知>#r 游戏超时，本局结束!\r\n"}},
      {"211241", NOTIFY_PLAYER_DETAIL, "ab", {"211241 2"}},
      {"the match clock carries its value", NOTIFY_MATCH_CLOCK, Words({{2, 90}}, 12),
       {"table 80000028 90", "bar 80000028 90"}},
      {"a match text", NOTIFY_MATCH_TEXT, RecordBytes(40).Text(24, "第二轮").Str(), {"system text 第二轮 ffffff 16"}},
      {"an advert text is kept and copied to the bar", NOTIFY_ADVERT_TEXT, RecordBytes(40).Text(32, "欢迎").Str(),
       {"bar 80000060 欢迎"}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.GetAdvertText(), "欢迎"); }},
      {"an advert text without boards", NOTIFY_ADVERT_TEXT, RecordBytes(40).Text(32, "欢迎").Str(), {},
       [](RecordingNotifyHost& h) { h.boards = false; },
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.GetAdvertText(), "欢迎"); }},
      {"closed by the server", NOTIFY_CLOSED_BY_SERVER, RecordBytes(80).Text(32, "比赛结束|http://a/b").Str(),
       {"close connection", "text box [比赛结束] [http://a/b] 1 60 1 - 查看成绩 退出"}},
      {"closed by the server without a bar", NOTIFY_CLOSED_BY_SERVER, RecordBytes(80).Text(32, "再见").Str(),
       {"close connection", "text box [] [再见] 1 60 1 - 查看成绩 退出"}},
      {"a player's character changes", NOTIFY_PLAYER_STATE, Words({{0, 7}, {1, 0}, {2, 5}}, 12),
       {"table 80000064 12", "bar 80000064 12"}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.FindPlayer(7)->character_id, 5); }},
      {"an unchanged character sends nothing", NOTIFY_PLAYER_STATE, Words({{0, 7}, {1, 0}, {2, 0}}, 12), {}},
      {"a member flag", NOTIFY_PLAYER_FLAG, Words({{0, 7}, {1, 0}, {2, 1}}, 12),
       {"table 80000065 12", "bar 80000065 12"}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.IsMemberUser(7), 1); }},
      {"silver of a chair", NOTIFY_PLAYER_SILVER, Words({{1, 0}, {2, 1}, {4, 5000}}, 20), {}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.FindPlayer(7)->silver, 5000); }},
      {"score of a chair", NOTIFY_PLAYER_SCORE, Words({{1, 1}, {2, 0}, {4, -30}}, 20), {}, nullptr,
       [](RecordingNotifyHost& h) { EXPECT_EQ(h.model.FindPlayer(8)->score, -30); }},
      {"a table by chair", NOTIFY_TABLE_PLAYERS_BY_CHAIR,
       Words({{2, 4}, {3, 3}, {4, 1}}, 68) + WirePlayer(kMe, 3, "我"), {"table changed"}, nullptr,
       [](RecordingNotifyHost& h) {
         EXPECT_EQ(h.model.GetChairUserId(3), kMe);
         EXPECT_EQ(h.model.GetMyChairNo(), 3);
       }},
      {"a table by chair without me at my chair changes nothing", NOTIFY_TABLE_PLAYERS_BY_CHAIR,
       Words({{2, 4}, {3, 3}, {4, 1}}, 68) + WirePlayer(7, 3, "甲"), {}, nullptr,
       [](RecordingNotifyHost& h) {
         // Word 3 says my chair is 3 but the record there belongs to user 7. The contradiction
         // rejects the whole body, including its table number 4.
         EXPECT_NE(h.model.GetMyChairNo(), 3);
         EXPECT_NE(h.model.GetTableNo(), 4);
       }},
      {"idle rounds warn me", NOTIFY_IDLE_ROUNDS_WARNING, Words({{0, kMe}, {1, 2}, {2, 3}}, 12),
       {"notice 您已经连续3局未参与本桌游戏了，请您换张桌子！ 5 1 -"}},
      {"idle rounds of another user", NOTIFY_IDLE_ROUNDS_WARNING, Words({{0, 7}, {1, 0}, {2, 3}}, 12), {}},
      {"idle rounds at another chair", NOTIFY_IDLE_ROUNDS_WARNING, Words({{0, kMe}, {1, 0}, {2, 3}}, 12), {}},
      {"a member notice to the bar then the table", NOTIFY_MEMBER_NOTICE, "abc",
       {"bar 80000061 3", "table 80000061 3"}},
      {"names of the chairs", NOTIFY_PLAYER_NAMES,
       RecordBytes(4 * 52).Text(0, "新甲").Text(52, "新乙").Text(104, "无人").Str(), {}, nullptr,
       [](RecordingNotifyHost& h) {
         // The body holds one 52-byte slot per chair without any user id, so the place alone
         // decides: the text at 0 is for chair 0 and the text at 52 for chair 1.
         EXPECT_EQ(h.model.GetChairName(0), "新甲");
         EXPECT_EQ(h.model.GetChairName(1), "新乙");
       }},
      {"a QR code to the table", NOTIFY_QR_CODE, "q", {"table 80000063 1"}},
      {"lottery 214100", NOTIFY_LOTTERY_STATUS, "ab", {"table 80000066 2", "bar 80000066 2"}},
      {"lottery 214101", NOTIFY_LOTTERY_PROGRESS, "ab", {"table 80000067 2", "bar 80000067 2"}},
      {"lottery 214102", NOTIFY_LOTTERY_RESULT, "ab", {"table 80000068 2", "bar 80000068 2"}},
      {"lottery 214103", NOTIFY_LOTTERY_BROADCAST, "ab", {"table 80000069 2", "bar 80000069 2"}},
      {"an empty lottery body sends nothing", NOTIFY_LOTTERY_BROADCAST, "", {}},
      {"task award failed", NOTIFY_TASK_AWARD_FAILED, "ab", {"table 80000071 2", "bar 80000071 2"}},
      {"a caller's name is never mark-up", NOTIFY_PLAYER_CALLED, Words({{0, 8}, {4, kMe}}, 20),
       {"line  #<c=255#>坏##r呼叫 <c=32768>我\n", "sound SndAhoo 1"},
       [](RecordingNotifyHost& h) { std::strcpy(h.model.FindPlayer(8)->name, "<c=255>坏#r"); }},
      {"an answerer's name is never mark-up", NOTIFY_EXIT_REQUEST_ANSWERED, Words({{0, 8}, {4, kMe}, {5, 0}}, 24),
       {"line  <c=2906200>#<url=x#>拒绝我的退出请求 \r\n"},
       [](RecordingNotifyHost& h) { std::strcpy(h.model.FindPlayer(8)->name, "<url=x>"); }},
      {"a caller's name ending in a lone lead byte keeps the line's next character", NOTIFY_PLAYER_CALLED,
       Words({{0, 8}, {4, kMe}}, 20), {"line  乙呼叫 <c=32768>我\n", "sound SndAhoo 1"},
       [](RecordingNotifyHost& h) { std::strcpy(h.model.FindPlayer(8)->name, "乙\x81"); }},
      {"an unknown id", 123456, "abc", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host owns model and trace, so a new one per row drops all state of the row before.
    RecordingNotifyHost host;
    SeatTable(host);
    // Declared after the host it points to, so it is destroyed first.
    TracedNotify notify(&host, &host.trace);
    if (c.setup) c.setup(host);
    // An exactly sized copy, so that reading past it is caught.
    std::vector<char> body(c.body.begin(), c.body.end());
    notify.DispatchNotification(c.id, body.data(), body.size());
    // A non-fatal check, so the remaining rows still run after a mismatch; the scoped trace adds
    // the row's name to the message.
    EXPECT_EQ(host.trace, c.expected);
    if (c.check) c.check(host);
  }
}

// Players' names are their own texts: in a notice box they open no tag.
TEST_F(NotifyTest, NamesInNoticeBoxesAreShownAsText) {
  const std::string name = "<size=40>乙";
  // The expected text is built with the panel's own escaping function instead of being written
  // out, so this test checks that names are escaped and leaves the form of the escape to that
  // function.
  const std::string shown = EscapePanelMarkup(name);
  // If escaping left this name as it is, the rows below would pass even for handlers that insert
  // names unescaped.
  ASSERT_NE(shown, name);
  const Case cases[] = {
      {"no silver", NOTIFY_GAME_END_NO_SILVER, Words({{0, 8}}, 4), {"notice " + shown + "的银子不够了，这一桌游戏结束。 5 1 -"}},
      {"score low", NOTIFY_GAME_END_SCORE_LOW, Words({{0, 8}}, 4), {"notice " + shown + "的积分不够了，这一桌游戏结束。 5 1 -"}},
      {"score high", NOTIFY_GAME_END_SCORE_HIGH, Words({{0, 8}}, 4),
       {"notice " + shown + "的积分超出限制，这一桌游戏结束。 5 1 -"}},
      {"player rounds", NOTIFY_GAME_END_PLAYER_ROUNDS, Words({{0, 8}, {3, 9}}, 16),
       {"notice " + shown + "的总局数超出限制(9局)，这一桌游戏结束。 30 1 -"}},
      {"the player I watch leaves", NOTIFY_PLAYER_LEFT, Words({{0, 8}, {1, 1}, {7, kTable}}, 36),
       {"notice " + shown + " 已经离开，旁观结束。 10 48 qzf抱歉", "left 8"},
       [](RecordingNotifyHost& h) { h.model.SetOwnPlayer(9, 1, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingNotifyHost host;
    SeatTable(host);
    // Chair 1 is the seat of user 8, the user the bodies name. The write is limited to the size of
    // the name field, so the name stays terminated whatever its length.
    std::snprintf(host.model.MutableChairPlayer(1)->name, sizeof(PlayerRecord::name), "%s", name.c_str());
    TracedNotify notify(&host, &host.trace);
    // Just the last row has a setup: it makes me user 9, watching chair 1, so that the leave of
    // user 8 ends my watching and shows a notice.
    if (c.setup) c.setup(host);
    std::vector<char> body(c.body.begin(), c.body.end());
    notify.DispatchNotification(c.id, body.data(), body.size());
    EXPECT_EQ(host.trace, c.expected);
  }
}

// The body has room for exactly eight periods: starts in bytes 28 to 59 and ends in bytes 60 to
// 91. A count larger than that must be held to eight, or the loop would read past the 92 bytes.
TEST_F(NotifyTest, ClosedHoursShowAtMostThePeriodsTheBodyHolds) {
  RecordingNotifyHost host;
  SeatTable(host);
  CGameFrameNotify notify(&host);
  RecordBytes body(92);
  body.Word(8, 1000);
  // Times are written as hour * 100 + minute. For i = 7 the start is 700 and the end 730, shown as
  // 7点00分 ~ 7点30分.
  for (int i = 0; i < 8; ++i) body.Word(28 + 4 * i, 100 * i).Word(60 + 4 * i, 100 * i + 30);
  notify.DispatchNotification(NOTIFY_GAME_END_CLOSED_HOURS, body.Data(), body.Size());
  // Fatal, because the next line takes the first entry.
  ASSERT_EQ(host.trace.size(), 1u);
  const std::string& text = host.trace[0];
  size_t periods = 0;
  // Each shown period contains one " ~ ", so counting the separators counts the periods. Searching
  // on from at + 1 keeps the loop from finding the same one again.
  for (size_t at = text.find(" ~ "); at != std::string::npos; at = text.find(" ~ ", at + 1)) ++periods;
  EXPECT_EQ(periods, 8u);
  // The eighth period has its end in the last four bytes of the body, so finding it shows that the
  // limit does not cut one period too many.
  EXPECT_NE(text.find("7点00分 ~ 7点30分"), std::string::npos);
}

TEST_F(NotifyTest, ShortBodiesAreDroppedWithALogLine) {
  RecordingNotifyHost host;
  SeatTable(host);
  CGameFrameNotify notify(&host);
  // The four bytes are user id 8 in little-endian order. That user really sits at chair 1, so a
  // handler that acted on the id without checking the length would remove a player and be noticed
  // below.
  notify.DispatchNotification(NOTIFY_PLAYER_LEFT, "\x08\0\0\0", 4);
  EXPECT_TRUE(host.trace.empty());
  EXPECT_TRUE(host.model.IsChairTaken(1));
  // The log line gives the number of the notification and the length received, which is what
  // remains to trace a dropped body by.
  EXPECT_NE(Log().find("notification 211010: body of 4 bytes is too short"), std::string::npos);
}

TEST_F(NotifyTest, NotifyDoneKeepsTheLastIdLengthAndTick) {
  RecordingNotifyHost host;
  CGameFrameNotify notify(&host);
  host.tick = 777;
  // An unknown id with no body has to pass quietly; this dispatch is not what sets the values
  // checked below.
  notify.DispatchNotification(99, nullptr, 0);
  // The length differs from the 0 given to the dispatch, so the 12 read back can have come from
  // this call alone. The tick is the host's 777.
  notify.OnNotifyDone(99, nullptr, 12);
  EXPECT_EQ(notify.GetLastId(), 99u);
  EXPECT_EQ(notify.GetLastLength(), 12u);
  EXPECT_EQ(notify.GetLastTick(), 777u);
}

// Every frame id the protocol description lists, with every length of body
// up to a full one, each in a buffer of exactly that size: under ASan a read
// past the body fails the test.
TEST_F(NotifyTest, TruncatedBodiesAreNeverReadPast) {
  const std::vector<uint32_t> ids = qp_test::ReadProtocolDescription(QP_PROTOCOL_DOC).Ids("frame");
  // With an empty list the loop below would run no dispatch and the test would pass without having
  // tested anything.
  ASSERT_FALSE(ids.empty()) << "no frame notifications read from " << QP_PROTOCOL_DOC;
  // Words that look like counts, users and chairs, and texts without zeros.
  std::string full(1400, 'A');
  for (size_t i = 0; i < 64; i += 4) {
    // Repeats 2, 1001, 1 over the first sixteen words, so that counts, users and chairs look
    // plausible and handlers get past their first checks to the reads behind them.
    int32_t v = (i / 4) % 3 == 0 ? 2 : (i / 4) % 3 == 1 ? kMe : 1;
    // Writes the word lowest byte first: 1001 is 0x3E9 and becomes E9 03 00 00. The shift is done
    // on an unsigned value.
    for (int b = 0; b < 4; ++b) full[i + b] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
  }
  for (NotificationId id : ids) {
    // One host serves all lengths of an id, so a longer body may meet a model that a shorter one
    // has already changed.
    RecordingNotifyHost host;
    SeatTable(host);
    CGameFrameNotify notify(&host);
    // Goes byte by byte up to 600, then in steps of 37: 600, 637, 674 and so on. The fine steps
    // cover the ends of heads and first records; the coarse ones keep the run short.
    for (size_t n = 0; n <= full.size(); n += (n < 600 ? 1 : 37)) {
      std::vector<char> body(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
      // A zero length is passed with a null pointer on purpose, since data() of an empty vector
      // need not be null. Handlers must not touch the pointer before looking at the size.
      notify.DispatchNotification(id, body.empty() ? nullptr : body.data(), body.size());
    }
  }
}

}  // namespace

namespace {

// Works on the model alone, without a host or a log. The model can hold more seated players than
// the game has chairs, and loops over chairs must use the limited count.
TEST(SeatedCount, LoopsOverPlayersStayWithinTheChairs) {
  NotifyModel model;
  model.chair_count = 4;
  // The table is accepted only if my record is at the chair the body gives me. User 100 at chair 0
  // matches word 3 and the first record built below.
  model.SetOwnPlayer(100, 0, 0);
  // Eight seated from a table change, in a game of four chairs.
  std::string body = Words({{2, 1}, {3, 0}, {4, 8}}, 68);
  for (int c = 0; c < 8; ++c) body += WirePlayer(100 + c, c, "p");
  ASSERT_EQ(model.LoadTablePlayersByChair(body.data(), body.size()), 1);
  EXPECT_EQ(model.GetPlayerCount(), 8);
  // Eight records are stored but the game has four chairs, so the limited count is 4 while the
  // plain count stays 8.
  EXPECT_EQ(model.GetSeatedCountInChairs(), 4);
  // With no chairs the limit itself is 0, although eight players are still stored.
  model.chair_count = 0;
  EXPECT_EQ(model.GetSeatedCountInChairs(), 0);
}

}  // namespace
