// Replay files written and read back, refused when malformed, and played at
// their recorded pace on a manual clock.
#include <sys/time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/resources/engine_files.h"
#include "engine/core/resources/zlib_buffer.h"
#include "engine/core/util/format_text.h"
#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "frame/core/replay/replay_file.h"
#include "engine/objects/widgets/menu_item_object.h"
#include "frame/core/replay/replay_file_list.h"
#include "frame/core/replay/replay_file_names.h"
#include "frame/core/replay/replay_records.h"
#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "replay_test_env.h"
#include "temp_dir.h"

namespace {

// The time is absolute, in milliseconds from the start of the recording, not the gap to the step
// before. The body's length is not kept here; Stream derives it.
struct Step {
  uint32_t time, id;
  std::string body;
};

// Builds an uncompressed replay: header, table block, player records, then the steps. The count in
// `records` is written as given even if it is out of range, which is how tests get files with a
// bad count. User 11 on chair 2 is the recorder that the loading test expects to find again.
std::vector<uint8_t> Stream(ReplayVariant v, const std::vector<Step>& steps, int32_t records = 4,
                            const char* name = "wvbn", int major = 4, int minor = 0) {
  ReplayHeaderFields f;
  f.short_name = name;
  f.version_major = major;
  f.version_minor = minor;
  f.user_id = 11;
  f.chair = 2;
  std::vector<uint8_t> s = MakeReplayHeader(v, f);
  const ReplayLayout& l = ReplayLayoutOf(v);
  std::vector<uint8_t> table(l.table_size, 0);
  // The layout gives the index of a 32-bit word, hence the factor 4 to reach its byte offset.
  SetReplayWord(&table, 4 * l.record_count_word, static_cast<uint32_t>(records));
  s.insert(s.end(), table.begin(), table.end());
  // A negative count adds no players and a large one stops at 16. With a count of 9 all nine
  // records are really present, so a reader can only object to the count itself.
  for (int32_t i = 0; i < records && i < 16; ++i) {
    std::vector<uint8_t> p(l.player_size, 0);
    // The first word of a player record is the user id, so chairs 0 to 3 hold users 100 to 103.
    SetReplayWord(&p, 0, 100 + i);
    s.insert(s.end(), p.begin(), p.end());
  }
  for (const Step& st : steps) {
    // Each step starts with three words, time, id and body length, low byte first whatever the
    // machine's own order; id 229500 becomes 7C 80 03 00.
    for (uint32_t w : {st.time, st.id, static_cast<uint32_t>(st.body.size())})
      for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(w >> (8 * i)));
    s.insert(s.end(), st.body.begin(), st.body.end());
  }
  SetReplayWord(&s, l.step_count_offset, static_cast<uint32_t>(steps.size()));
  // The total is the last step's time, not the largest one. The empty case is handled apart
  // because back() needs at least one element.
  SetReplayWord(&s, l.total_offset, steps.empty() ? 0 : steps.back().time);
  return s;
}

// The stream is taken by value since the encoder gets a pointer to it, so the caller's copy stays
// as it was. The result is dereferenced unchecked: encoding has to succeed even for streams that
// are malformed on purpose.
std::string File(std::vector<uint8_t> stream, ReplayVariant v) { return *EncodeReplayFile(&stream, v); }

// Evenly(3, 100) gives times 0, 100 and 200 with bodies "s0", "s7919" and "s15838". The bodies
// differ, so a step played out of place can be told from its neighbours.
std::vector<Step> Evenly(int n, uint32_t gap) {
  std::vector<Step> steps;
  for (int i = 0; i < n; ++i) steps.push_back({static_cast<uint32_t>(i) * gap, 229500u, "s" + std::to_string(i * 7919)});
  return steps;
}

TEST(ReplayFile, MalformedFilesAreRefused) {
  const ReplayVariant A = ReplayVariant::kA, B = ReplayVariant::kB;
  std::string good = File(Stream(A, Evenly(3, 100)), A);
  // Makes sure the good file is longer than a variant B header; otherwise reading it as B could
  // fail for its length and not for the game.
  ASSERT_GT(good.size(), sizeof(ReplayHeaderB));
  // Changes a copy, so each row of the table starts from the same intact base stream.
  auto with = [&](std::vector<uint8_t> s, size_t at, uint32_t v) {
    SetReplayWord(&s, at, v);
    return s;
  };
  const ReplayLayout& la = ReplayLayoutOf(A);
  std::vector<uint8_t> base = Stream(A, Evenly(3, 100));
  std::string too_long = File(base, A);
  // The length is overwritten in the finished file with 2147483647, the largest signed 32-bit
  // value, while the body itself stays good.
  std::memcpy(too_long.data() + la.body_length_offset, "\xff\xff\xff\x7f", 4);
  // Each row breaks one thing and names the one error expected for it. The cuts at 107 and 108
  // bytes lie on the two sides of variant A's header end: 107 bytes are too short, while 108 good
  // bytes followed by 40 letters get as far as the body check. The row with the opening letters
  // "QpRep" shows that these alone move the answer from "not a replay" to "wrong game".
  struct Case {
    const char* what;
    std::string file;
    ReplayVariant reader;
    ReplayError error;
  } cases[] = {
      {"good", good, A, ReplayError::kNone},
      {"shorter than the header", good.substr(0, 107), A, ReplayError::kTooShort},
      {"variant A read as B", good, B, ReplayError::kWrongGame},
      {"variant B read as A", File(Stream(B, Evenly(2, 10)), B), A, ReplayError::kWrongGame},
      {"another game", File(Stream(A, {}, 4, "other"), A), A, ReplayError::kWrongGame},
      {"random bytes", std::string(400, '\x5a'), A, ReplayError::kNotReplay},
      {"random bytes read as B", std::string(400, '\x5a'), B, ReplayError::kNotReplay},
      {"replay letters, another name", "QpRep" + std::string(395, '\x5a'), B, ReplayError::kWrongGame},
      {"body past the limit", too_long, A, ReplayError::kBodyTooLong},
      {"body not zlib", good.substr(0, 108) + std::string(40, 'x'), A, ReplayError::kBadBody},
      {"nine tables", File(Stream(A, {}, 9), A), A, ReplayError::kTooManyRecords},
      {"negative count", File(Stream(A, {}, -1), A), A, ReplayError::kTooManyRecords},
      {"records cut off", File(std::vector<uint8_t>(base.begin(), base.begin() + 400), A), A,
       ReplayError::kRecordsMissing},
      {"snapshot past the body", File(with(base, la.snapshot_offset, 100000), A), A,
       ReplayError::kSnapshotOutside},
      {"snapshot inside the header", File(with(base, la.snapshot_offset, 20), A), A,
       ReplayError::kSnapshotOutside},
      {"a step the recorder never writes", File(Stream(A, {{0, 229500, "a"}, {10, 210530, "box"}}), A), A,
       ReplayError::kForeignStep},
  };
  // All rows share this line, so the row's name is added to tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(ReadReplayFile(c.file, c.reader, "wvbn").error, c.error) << c.what;
}

TEST(ReplayFile, ShortBodiesPlayTheirCompleteSteps) {
  const ReplayVariant A = ReplayVariant::kA;
  std::vector<uint8_t> s = Stream(A, Evenly(5, 100));
  // A count beyond the records present.
  SetReplayWord(&s, ReplayLayoutOf(A).step_count_offset, 50);
  ReplayReadResult r = ReadReplayFile(File(s, A), A, "wvbn");
  ASSERT_EQ(r.error, ReplayError::kNone);
  // Both numbers are kept: the 50 the header states and the 5 steps really found. Their difference
  // is what sets steps_short, and the file still counts as readable.
  EXPECT_EQ(r.image.stated_steps, 50u);
  EXPECT_EQ(r.image.step_count, 5u);
  EXPECT_TRUE(r.steps_short);
  // The counter-check: the same steps with a matching header count must not be marked short.
  EXPECT_FALSE(ReadReplayFile(File(Stream(A, Evenly(5, 100)), A), A, "wvbn").steps_short);
  // A stream cut short: the steps before the cut remain.
  std::string file = File(Stream(A, Evenly(200, 100)), A);
  // The last 40 bytes of the compressed body are missing. How many steps can still be unpacked
  // depends on the compression, so the checks below ask only for more than none and fewer than
  // 200.
  r = ReadReplayFile(file.substr(0, file.size() - 40), A, "wvbn");
  ASSERT_EQ(r.error, ReplayError::kNone);
  EXPECT_TRUE(r.body_short);
  EXPECT_GT(r.image.step_count, 0u);
  EXPECT_LT(r.image.step_count, 200u);
}

// A title has to become exactly one folder name. Slash, backslash, colon and tab turn into "_",
// while an empty title, "." and ".." are refused because they name no folder of their own; "../.."
// becomes the ordinary name ".._..".
TEST(ReplayFileNames, TitlesBecomeSafePathComponents) {
  struct Case {
    const char* title;
    const char* component;  // null: refused
  } cases[] = {
      {"九鸦翎", "九鸦翎"}, {"a/b\\c:d", "a_b_c_d"}, {"..", nullptr}, {".", nullptr}, {"", nullptr},
      {"../..", ".._.."}, {"x\ty", "x_y"},
      {"\x95\x5c", "\x95\x5c"},  // a GBK character whose second byte is '\'
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = ReplayPathComponent(c.title);
    if (!c.component)
      EXPECT_FALSE(got) << c.title;
    else
      EXPECT_EQ(got.value_or("(none)"), c.component) << c.title;
  }
  plat::LocalTime t{2016, 3, 5, 9, 7, 3, 0, 6};
  ReplayFileNames names("/h/", 7, "..", "赛");
  // The base name comes from the last argument and the time, so it is built even though the title
  // ".." is refused. Numbers carry no leading zeros: month 3, minute 7 and second 3 stay single
  // digits.
  EXPECT_EQ(names.BaseName(t), "赛_2016年3月5日9时7分3秒");
  // A refused title leaves no folder, and without a folder there is no file path either; callers
  // must take the empty string as "cannot be saved".
  EXPECT_EQ(names.Folder(), "");
  EXPECT_EQ(names.MakeFilePath(t), "");
  EXPECT_EQ(ReplayFileNames("/h/", 7, "九鸦翎", "九鸦翎").Folder(), "/h/replays\\7\\九鸦翎\\");
  // An empty hall directory gives no path either, even though the title is a good one.
  EXPECT_EQ(ReplayFileNames("", 7, "九鸦翎", "九鸦翎").MakeFilePath(t), "");
}

class ReplayRecordTest : public ReplayBoardTest {
 protected:
  // The table as a new recording of it holds it, saved in the second file
  // form and read back into a fresh model.
  void SaveAndRestoreTable(CTableStateModel* fresh) {
    auto* board = MakeBoard<ReplayBoardB>();
    board->StartRecording();
    board->RecordTableSnapshot();
    board->RecordStep(211040, "x", 1);
    std::vector<uint8_t> stream = board->GetStream();
    ReplayReadResult read = ReadReplayFile(*EncodeReplayFile(&stream, ReplayVariant::kB), ReplayVariant::kB, "wvbn");
    // An ASSERT in a helper leaves only the helper, not the test. Callers therefore wrap the call
    // in ASSERT_NO_FATAL_FAILURE, or they would go on with a model that was never filled.
    ASSERT_EQ(read.error, ReplayError::kNone);
    ASSERT_EQ(RestoreReplayRecords(read.image, fresh), 1);
  }
};

TEST_F(ReplayRecordTest, RecordsSavesAndReadsBack) {
  TempDir dir;
  // The slash at the end is needed because the test appends "replays" directly to this string.
  host_.hall = dir.path() + "/";
  HallCommandLine line;
  line.user_id = 11;
  line.chair = 1;
  line.title = "九鸦翎";
  // Two different bits for options and type, so a swap of the two words on the way through the
  // file would show.
  line.room_options = 0x4;
  line.room_type = 0x40;
  host_.model.SetHallCommandLine(line);
  for (int c = 0; c < 4; ++c) {
    PlayerRecord* p = host_.model.MutableChairPlayer(c);
    // Users 10 to 13 sit on chairs 0 to 3. Chair 1 is thus user 11, the one named in the command
    // line, which is why user.text must hold that player's name.
    p->user_id = 10 + c;
    p->chair = c;
    p->score = 100 * c;
    std::snprintf(p->name, sizeof(p->name), "玩家%d", c);
  }
  // The file name is built from this clock. The 120 ms added below stay within the same second, so
  // the expected name ends in 7分3秒.
  clock_.SetNow({2016, 3, 5, 9, 7, 3, 0, 6});
  auto* board = MakeBoard<ReplayBoardA>();
  board->StartRecording();
  board->RecordTableSnapshot();
  for (int i = 0; i < 3; ++i) {
    clock_.Advance(40);
    // Steps fall at 40, 80 and 120 ms after the start, which gives the 3 steps and the total of
    // 120 checked below.
    board->RecordStep(kReplayStepIds[i], "body", 4);
  }
  EXPECT_EQ(board->IsRecording(), 1);
  const ReplayLayout& l = ReplayLayoutOf(ReplayVariant::kA);
  // Count and total are read from the header before saving, because SaveReplay ends the recording
  // and empties the stream.
  EXPECT_EQ(ReplayWord(board->GetStream(), l.step_count_offset), 3u);
  EXPECT_EQ(ReplayWord(board->GetStream(), l.total_offset), 120u);
  std::string path = board->SaveReplay(1);
  EXPECT_EQ(board->IsRecording(), 0);
  EXPECT_TRUE(board->GetStream().empty());
  EXPECT_NE(path.find("replays\\11\\九鸦翎\\九鸦翎_2016年3月5日9时7分3秒.qprep"), std::string::npos) << path;
  EXPECT_EQ(plat::ReadWholeFile(host_.hall + "replays\\11\\user.text").value_or("?"),
            "玩家1");

  // Into a fresh model: who recorded, the room words and the players come back.
  std::optional<std::string> file = plat::ReadWholeFile(path);
  ASSERT_TRUE(file);
  ReplayReadResult r = ReadReplayFile(*file, ReplayVariant::kA, "wvbn");
  ASSERT_EQ(r.error, ReplayError::kNone);
  EXPECT_EQ(r.image.step_count, 3u);
  EXPECT_EQ(r.image.total_ms, 120u);
  CTableStateModel fresh;
  ASSERT_EQ(RestoreReplayRecords(r.image, &fresh), 1);
  EXPECT_EQ(fresh.GetPlayerCount(), 4);
  EXPECT_EQ(fresh.GetRoomOptions(), 0x4u);
  EXPECT_EQ(fresh.GetRoomTypeFlags(), 0x40u);
  for (int c = 0; c < 4; ++c) {
    ASSERT_NE(fresh.GetChairPlayer(c), nullptr);
    EXPECT_EQ(fresh.GetChairPlayer(c)->user_id, 10 + c);
    EXPECT_EQ(fresh.GetChairPlayer(c)->score, 100 * c);
    // Compared with the source model and not with a literal, so both names pass through the same
    // getter.
    EXPECT_EQ(fresh.GetChairName(c), host_.model.GetChairName(c));
  }
}

// A replay that could not be written names no file and says why; a half
// replay a kill left in the folder goes when the next recording starts.
TEST_F(ReplayRecordTest, AReplayThatIsNotWrittenIsNotCalledSaved) {
  TempDir dir;
  host_.hall = dir.path() + "/";
  HallCommandLine line;
  line.user_id = 11;
  line.title = "九鸦翎";
  host_.model.SetHallCommandLine(line);
  clock_.SetNow({2016, 3, 5, 9, 7, 3, 0, 6});
  const std::string folder = host_.hall + "replays/11/九鸦翎/";
  ASSERT_TRUE(plat::CreateDirectoryTree(folder));
  const std::string killed = folder + "九鸦翎_2016年1月1日1时1分1秒.qprep.tmpAbCdEf";
  ASSERT_TRUE(plat::WriteWholeFile(killed, "half"));
  const time_t hour_ago = ::time(nullptr) - 3600;
  // Access and modification time are both put an hour back, so the leftover looks like an old file
  // and not like one still being written.
  const struct timeval times[2] = {{hour_ago, 0}, {hour_ago, 0}};
  // utimes is a system call and knows nothing of the program's own path form, so the path is
  // converted first.
  ASSERT_EQ(::utimes(plat::ToNativePath(killed).c_str(), times), 0);
  // The file's place is taken by a folder, so its write cannot finish.
  ASSERT_TRUE(plat::CreateDirectoryTree(folder + "九鸦翎_2016年3月5日9时7分3秒.qprep/x"));
  auto* board = MakeBoard<ReplayBoardA>();
  ReplayRecorder* recorder = board;
  recorder->StartRecording();
  EXPECT_FALSE(plat::FileExists(killed));
  recorder->RecordTableInfo();
  recorder->RecordStep(211040, "abc", 3);
  // An empty path is the sign of failure, and SaveError then holds the reason. The search after it
  // checks that the failed write left no temporary file behind.
  EXPECT_EQ(recorder->SaveReplay(1), "");
  EXPECT_FALSE(recorder->SaveError().empty());
  EXPECT_TRUE(plat::FindFiles(folder + "*.tmp*").empty());
  // The next one is written and named, with nothing to tell.
  clock_.SetNow({2016, 3, 5, 9, 7, 4, 0, 6});
  // The clock is one second further on, so this replay gets a name that the blocking folder does
  // not occupy.
  recorder->StartRecording();
  recorder->RecordStep(211040, "abc", 3);
  const std::string path = recorder->SaveReplay(1);
  EXPECT_NE(path, "");
  EXPECT_TRUE(plat::FileExists(path));
  // A successful save clears the earlier error, so the text always belongs to the last attempt.
  EXPECT_EQ(recorder->SaveError(), "");
}

// Here the players come from a match result and not from chairs. The result is put into the model,
// recorded in file form B and restored, and the head's words must survive along with the players.
TEST_F(ReplayRecordTest, MatchRoomReplayKeepsTheResultHead) {
  TableHead head{};
  head.room_id = 301;
  head.table_number = 5;
  head.result_count = 2;
  head.words116[1] = 77;
  // The size has to agree with result_count: one head followed by exactly two records.
  std::vector<uint8_t> body(sizeof(head) + 2 * sizeof(ResultRecord), 0);
  std::memcpy(body.data(), &head, sizeof(head));
  for (int i = 0; i < 2; ++i) {
    ResultRecord r{};
    r.user_id = 50 + i;
    r.games_won = 3 + i;
    std::snprintf(r.name, sizeof(r.name), "m%d", i);
    // Records are copied into the byte buffer with memcpy, since their place there need not be
    // aligned for the struct.
    std::memcpy(body.data() + sizeof(head) + i * sizeof(r), &r, sizeof(r));
  }
  ASSERT_EQ(host_.model.ApplyTableResult(body.data(), body.size()), 1);
  CTableStateModel fresh;
  ASSERT_NO_FATAL_FAILURE(SaveAndRestoreTable(&fresh));
  EXPECT_EQ(fresh.GetRoomId(), 301);
  EXPECT_EQ(fresh.GetTableNo(), 5);
  EXPECT_EQ(fresh.GetTableHead().words116[1], 77);
  ASSERT_NE(fresh.GetChairPlayer(1), nullptr);
  // The second result comes back on chair 1: user 50 + 1 with 3 + 1 games won.
  EXPECT_EQ(fresh.GetChairPlayer(1)->user_id, 51);
  EXPECT_EQ(fresh.GetChairPlayer(1)->games_won, 4);
  EXPECT_EQ(fresh.GetChairName(1), "m1");
}

// Each part of a player's result that a match replay keeps lies at its
// place in the file and comes back where the result record has it.
TEST_F(ReplayRecordTest, AMatchReplayKeepsEachPartOfAPlayersResult) {
  // The numbers set here are all different and none is zero, so a field that is lost or lands in
  // another's place cannot pass unnoticed.
  ResultRecord r{};
  r.user_id = 60;
  r.flags = 0x11;
  r.value8 = 8;
  r.value12 = 12;
  r.value16 = 16;
  std::snprintf(r.name, sizeof(r.name), "n");
  std::snprintf(r.nickname, sizeof(r.nickname), "k");
  r.result_value = 96;
  r.rank_points = 100;
  r.value264 = 264;
  r.rank = 184;
  r.match_score = 188;
  r.match_silver = 192;
  r.games_won = 196;
  r.games_lost = 200;
  r.games_drawn = 204;
  r.games_played = 208;
  r.value212 = 212;
  const std::vector<uint8_t> rec = MakeReplayPlayerRecordB(r);
  // Asserted before any word is read: the last one checked starts at 176 and ends at 180, exactly
  // the record's size.
  ASSERT_EQ(rec.size(), 180u);
  auto word = [&](size_t at) {
    int32_t v = 0;
    std::memcpy(&v, rec.data() + at, 4);
    return v;
  };
  // Offset and expected value, in file order. An offset and a value can look alike: 96 is the
  // result_value and lies at byte 68, while byte 96 holds the 196 of games_won. The words at 80,
  // 116 and 176 must stay zero.
  const struct {
    size_t at;
    int32_t value;
  } placed[] = {{0, 60},    {4, 0x11},  {8, 8},     {12, 12},   {16, 16},   {68, 96},   {72, 100},  {76, 264},
                {80, 0},    {84, 184},  {88, 188},  {92, 192},  {96, 196},  {100, 200}, {104, 204}, {108, 208},
                {112, 212}, {116, 0},   {176, 0}};
  for (const auto& p : placed) EXPECT_EQ(word(p.at), p.value) << "at " << p.at;
  // The two texts lie between the words at 16 and 68. Building a string from the pointer stops at
  // the first zero byte, so these checks also need each text to be terminated.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 20)), "n");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 52)), "k");

  // The second half sends the same record all the way round: through the model, a recording, the
  // saved form and a fresh model, where it is looked up by its user id.
  TableHead head{};
  head.room_id = 301;
  head.result_count = 1;
  std::vector<uint8_t> body(sizeof(head) + sizeof(ResultRecord), 0);
  std::memcpy(body.data(), &head, sizeof(head));
  std::memcpy(body.data() + sizeof(head), &r, sizeof(r));
  ASSERT_EQ(host_.model.ApplyTableResult(body.data(), body.size()), 1);
  CTableStateModel fresh;
  ASSERT_NO_FATAL_FAILURE(SaveAndRestoreTable(&fresh));
  const ResultRecord* back = fresh.FindResult(60);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->flags, 0x11u);
  EXPECT_EQ(back->value8, 8);
  EXPECT_EQ(back->value12, 12);
  EXPECT_EQ(back->value16, 16);
  EXPECT_STREQ(back->name, "n");
  EXPECT_STREQ(back->nickname, "k");
  EXPECT_EQ(back->result_value, 96);
  EXPECT_EQ(back->rank_points, 100);
  EXPECT_EQ(back->value264, 264);
  EXPECT_EQ(back->rank, 184);
  EXPECT_EQ(back->match_score, 188);
  EXPECT_EQ(back->match_silver, 192);
  EXPECT_EQ(back->games_won, 196);
  EXPECT_EQ(back->games_lost, 200);
  EXPECT_EQ(back->games_drawn, 204);
  EXPECT_EQ(back->games_played, 208);
  EXPECT_EQ(back->value212, 212);
}

TEST_F(ReplayRecordTest, ASavedReplayLoadsFromAPathWithABlankAndChinese) {
  TempDir dir;
  host_.hall = dir.path() + "/";
  HallCommandLine line;
  line.user_id = 11;
  line.title = "九鸦翎";
  host_.model.SetHallCommandLine(line);
  auto* board = MakeBoard<ReplayBoardA>();
  ReplayRecorder* recorder = board;  // as the table view drives it
  recorder->StartRecording();
  recorder->RecordTableInfo();
  // Four steps 50 ms apart, so the loaded replay must show 4 steps and 200 ms.
  for (uint32_t id : {211040u, 221170u, 223100u, 211080u}) {
    clock_.Advance(50);
    recorder->RecordStep(id, "abc", 3);
  }
  std::string path = recorder->SaveReplay(1);
  EXPECT_EQ(recorder->IsRecording(), 0);
  std::string folder = host_.hall + "replays\\11\\九鸦翎";
  // rfind with position 0 can match only at the very start, which makes this a test for the
  // prefix.
  ASSERT_EQ(path.rfind(folder + "\\", 0), 0u) << path;
  std::vector<plat::FoundFile> files = plat::FindFiles(folder + "\\*.qprep");
  ASSERT_EQ(files.size(), 1u);

  // A command line names the file by its GBK path.
  std::optional<std::string> bytes = plat::ReadWholeFile(folder + "\\" + files[0].name);
  ASSERT_TRUE(bytes);
  std::string named = dir.path() + "/我的 录像.qprep";
  ASSERT_TRUE(plat::WriteWholeFile(named, *bytes));
  auto* player = MakeBoard<ReplayBoardA>();
  // A second board reads the copy, so nothing left over in the recording board can help it.
  ASSERT_EQ(player->LoadReplayFile(named), 1);
  EXPECT_EQ(player->GetStepCount(), 4u);
  EXPECT_EQ(player->GetTotalTime(), 200u);

  // Without the write flag the path comes back but no file is written.
  recorder->StartRecording();
  recorder->RecordTableInfo();
  clock_.Advance(1000);
  EXPECT_FALSE(recorder->SaveReplay(0).empty());
  EXPECT_EQ(plat::FindFiles(folder + "\\*.qprep").size(), 1u);
}

class ReplayPlayTest : public ReplayBoardTest {
 protected:
  // Writes the steps to a file and loads it into a new board. The folder is created at the first
  // call and lives as long as the test, so a test may use dir_ only after calling this; each call
  // overwrites the same r.qprep.
  ReplayBoardA* Load(const std::vector<Step>& steps, int major = 4, int minor = 0) {
    if (!dir_) dir_ = std::make_unique<TempDir>();
    std::string path = dir_->File("r.qprep");
    EXPECT_TRUE(plat::WriteWholeFile(path, File(Stream(ReplayVariant::kA, steps, 4, "wvbn", major, minor),
                                                ReplayVariant::kA)));
    auto* board = MakeBoard<ReplayBoardA>();
    EXPECT_EQ(board->LoadReplayFile(path), 1);
    return board;
  }
  std::vector<uint32_t> Times() const {
    std::vector<uint32_t> t;
    // The manual clock starts at 100000, so the times returned are milliseconds from the start of
    // the test.
    for (const PlayedStep& s : host_.played) t.push_back(s.at - 100000);
    return t;
  }
  std::unique_ptr<TempDir> dir_;
};

TEST_F(ReplayPlayTest, LoadingRestoresAndStandsAtTheFirstStep) {
  ReplayBoardA* board = Load(Evenly(3, 200), 4, 1);
  EXPECT_TRUE(host_.replay_mode);
  // Told when the records are read, and again once the table was cleared to play from the start.
  EXPECT_EQ(host_.loaded, 2);
  EXPECT_EQ(host_.cleared, 1);
  // The file states version 4,1 and the running game is 4,0. That brings a warning, but the replay
  // is loaded all the same.
  EXPECT_EQ(host_.messages,
            std::vector<std::string>{"当前游戏版本:4,0，录像版本:4,1,可能出现无法预料的观看错误!"});
  // Recorder and chair come from the header that Stream writes, and user 103 from the fourth
  // player record.
  EXPECT_EQ(host_.model.GetMyUserId(), 11);
  EXPECT_EQ(host_.model.GetMyChairNo(), 2);
  EXPECT_EQ(host_.model.GetChairUserId(3), 103);
  ASSERT_EQ(host_.played.size(), 1u);
  EXPECT_EQ(host_.played[0].body, "s0");
  // The index counts the steps already shown and so points at the next one. After loading, step 0
  // has been played and the index is 1, though timed play has not begun.
  EXPECT_EQ(board->GetStepIndex(), 1);
  EXPECT_FALSE(board->IsPlaying());

  // Another game's file leaves the board empty.
  std::string other = dir_->File("o.qprep");
  ASSERT_TRUE(plat::WriteWholeFile(other, File(Stream(ReplayVariant::kB, Evenly(2, 5)), ReplayVariant::kB)));
  // The file carries the same short name but is of the other variant. A failed load does not bring
  // the previous replay back: the board ends up empty and has no step to give.
  EXPECT_EQ(board->LoadReplayFile(other), 0);
  EXPECT_EQ(host_.messages.back(), "游戏类型不符，请选择本游戏的Replay");
  EXPECT_FALSE(board->IsLoaded());
  EXPECT_EQ(board->PlayNextStep(), ReplayBoard::kNoStep);
}

TEST_F(ReplayPlayTest, ADamagedOrCutFileIsToldAsSuch) {
  ReplayBoardA* board = Load(Evenly(3, 200));
  // Messages are cleared before each load, so that only what this load tells is compared.
  host_.messages.clear();
  // Bytes that are no replay at all are a damaged file, not another game's.
  std::string noise(600, '\0');
  // A fixed formula instead of a random source gives the same bytes in every run; the first is 13
  // >> 3 = 1. At 600 bytes the file is longer than a header, so it is not refused merely for its
  // length.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919u + 13u) >> 3);
  const std::string random = dir_->File("noise.qprep");
  ASSERT_TRUE(plat::WriteWholeFile(random, noise));
  EXPECT_EQ(board->LoadReplayFile(random), 0);
  EXPECT_EQ(host_.messages, std::vector<std::string>{"录像文件已损坏，无法播放"});
  EXPECT_FALSE(board->IsLoaded());

  // A file cut short plays what it holds, and says so.
  std::string whole = File(Stream(ReplayVariant::kA, Evenly(200, 100), 4, "wvbn", 4, 0), ReplayVariant::kA);
  const std::string cut = dir_->File("cut.qprep");
  ASSERT_TRUE(plat::WriteWholeFile(cut, whole.substr(0, whole.size() - 40)));
  host_.messages.clear();
  // A cut file counts as loaded, unlike the noise above; the loss is only told in a message.
  EXPECT_EQ(board->LoadReplayFile(cut), 1);
  ASSERT_EQ(host_.messages.size(), 1u);
  // The expected text uses the board's own count, since the number of steps left depends on the
  // compression. The next check makes sure that it really is below the full 200.
  EXPECT_EQ(host_.messages[0], FormatText("录像文件不完整，只能播放其中的%u步。", board->GetStepCount()));
  EXPECT_LT(board->GetStepCount(), 200u);
}

TEST_F(ReplayPlayTest, StepsPlayAtTheirRecordedPace) {
  ReplayBoardA* board =
      Load({{0, 229500, "a"}, {200, 221170, "b"}, {400, 223100, "c"}, {400, 229500, "d"}, {600, 221170, "e"},
            {60600, 223100, "f"}});
  // With this cap the 60 s between the last two steps shrinks to 5 s. All waits together come to
  // 400 + 200 + 5000 = 5600 ms, well inside the 9000 ms the clock runs.
  board->SetStepGapCap(5000);
  // Play takes the next step at once, then waits for each one's time.
  board->TogglePlay();
  EXPECT_TRUE(board->IsPlaying());
  EXPECT_EQ(host_.played.size(), 2u);
  // The clock moves one millisecond at a time, because a wait can end only when the engine runs; a
  // single large jump would not show the pace.
  for (uint32_t t = 1; t <= 9000; ++t) AdvanceTo(100000 + t);
  // Each wait ends on the first engine run after it is over.
  std::vector<uint32_t> at = Times();
  ASSERT_EQ(at.size(), 6u);
  EXPECT_EQ(at[1], 0u);
  // The wait counts from the step shown when play was pressed (time 0).
  EXPECT_GE(at[2] - at[1], 400u);
  // Step b was recorded at 200 but shown at once, so c at 400 waits the full 400 ms and not 200.
  // The 3 ms above that allow for the engine's run interval.
  EXPECT_LE(at[2] - at[1], 403u);
  EXPECT_EQ(at[3], at[2]);
  EXPECT_GE(at[4] - at[3], 200u);
  EXPECT_LE(at[4] - at[3], 203u);
  EXPECT_GE(at[5] - at[4], 5000u);  // a 60 s gap, capped
  EXPECT_LE(at[5] - at[4], 5003u);
  EXPECT_EQ(host_.played[3].body, "d");  // equal time stamps in one tick
  EXPECT_EQ(board->GetStepIndex(), 6);
  EXPECT_TRUE(board->IsPlaying());  // the end leaves it playing, with nothing pending
  EXPECT_EQ(board->GetPendingTimer(), 0u);
}

TEST_F(ReplayPlayTest, UncappedBoardWaitsTenSecondsAtMost) {
  // Step b plays at once. The one for 61000 is far beyond the default cap, so it comes after 10000
  // ms, and the 12000 ms loop is long enough to see it.
  ReplayBoardA* board = Load({{0, 229500, "a"}, {1000, 221170, "b"}, {61000, 223100, "c"}});
  EXPECT_EQ(board->GetStepGapCap(), ReplayBoard::kDefaultStepGapCap);
  board->TogglePlay();
  for (uint32_t t = 1; t <= 12000; ++t) AdvanceTo(100000 + t);
  std::vector<uint32_t> at = Times();
  ASSERT_EQ(at.size(), 3u);
  EXPECT_GE(at[2] - at[1], 10000u);
  EXPECT_LE(at[2] - at[1], 10003u);
}

TEST_F(ReplayPlayTest, PauseStepAndButtons) {
  ReplayBoardA* board = Load(Evenly(3, 200));
  board->ResetPlayback();
  EXPECT_EQ(board->GetStepIndex(), 1);
  EXPECT_TRUE(board->GetStepBackButton()->IsInputEnabled());
  // Stepping back from index 1 leaves no step shown. Index 0 is the lower end, so the back button
  // must go off there.
  board->StepBackward();
  EXPECT_EQ(board->GetStepIndex(), 0);
  EXPECT_FALSE(board->GetStepBackButton()->IsInputEnabled());
  board->StepForward();
  board->StepForward();
  board->StepForward();
  // Three steps forward from 0 reach the step count of 3, the upper end, where the forward button
  // goes off in its turn.
  EXPECT_EQ(board->GetStepIndex(), 3);
  EXPECT_FALSE(board->GetStepForwardButton()->IsInputEnabled());
  board->StepForward();  // nothing beyond the end
  EXPECT_EQ(board->GetStepIndex(), 3);

  // Playing, then paused: nothing more plays.
  board->ResetPlayback();
  // Counted after the reset, since the reset itself plays the first step again.
  size_t before = host_.played.size();
  board->TogglePlay();
  board->TogglePlay();
  // A full second passes, more than the 400 ms of the whole replay, so a board that was still
  // playing would have shown its last step by now.
  AdvanceTo(101000);
  EXPECT_EQ(host_.played.size(), before + 1);  // only the step play took at once
  board->SetSeekEnabled(0);
  board->StepForward();
  // There are steps to go back to, but with seeking disabled the back button stays off.
  EXPECT_FALSE(board->GetStepBackButton()->IsInputEnabled());
}

TEST_F(ReplayPlayTest, SeekingReplaysSilentlyFromTheStart) {
  std::vector<Step> steps;
  // 301 steps two seconds apart cover exactly ten minutes. The one at 300000 is then moved to
  // 298001, which leaves nothing between there and 302000.
  for (uint32_t t = 0; t <= 600000; t += 2000) steps.push_back({t == 600000 ? 600000 : t + 1000 - 1000, 229500, "x"});
  steps.back().time = 600000;
  for (Step& s : steps)
    if (s.time == 300000) s.time = 298000 + 1;  // no step lands on minute 5
  ReplayBoardA* board = Load(steps);
  const int cleared = host_.cleared;
  board->SeekToStep(200);
  EXPECT_EQ(board->GetStepIndex(), 200);
  EXPECT_EQ(host_.cleared, cleared) << "on from where it stands";
  // Loading has already shown step 0, so the seek plays steps 1 to 199. Settling before each of
  // these 199 and once after the last makes 200.
  EXPECT_EQ(host_.settled, 200) << "the table settles before each step of a seek and after the last";
  double half = 0.5;
  // The event carries a pointer to a fraction of the total time, so the double must live until
  // OnEvent returns. Half of 600000 is 300000, which lies behind the 400000 of the last step
  // shown, so the board has to start over.
  EngineEvent seek{board->GetID(), EVENT_SEEK, reinterpret_cast<uintptr_t>(&half), 0};
  host_.played.clear();
  board->OnEvent(&seek);
  // Back behind the current step: the table cleared, from the first step on, up to minute 5.
  EXPECT_EQ(host_.cleared, cleared + 1);
  ASSERT_FALSE(host_.played.empty());
  // The seek stops at the last step that is not later than the target: 298001 is taken and 302000
  // is not.
  EXPECT_EQ(board->GetCurrentTime(), 298001u);
  // Milliseconds are dropped: 298001 ms are 298 whole seconds, shown as 04:58.
  EXPECT_EQ(board->GetTimeText(), "04:58/10:00");
}

// A file past what any game records is damaged: too many steps, or a play
// time (the header's, or a step's) past a day.
TEST_F(ReplayPlayTest, AFileBeyondAnyGameIsToldAsDamaged) {
  ReplayBoardA* board = Load(Evenly(3, 200));
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
  };
  // One step more than allowed. The gap of 1 ms keeps the play time small, so the number of steps
  // is the only thing wrong.
  std::vector<uint8_t> many = Stream(ReplayVariant::kA, Evenly(kReplayMaxSteps + 1, 1));
  std::vector<uint8_t> long_header = Stream(ReplayVariant::kA, Evenly(3, 200));
  SetReplayWord(&long_header, ReplayLayoutOf(ReplayVariant::kA).total_offset, kReplayMaxPlayMs + 1);
  std::vector<uint8_t> long_step =
      Stream(ReplayVariant::kA, {{0, 229500, "a"}, {kReplayMaxPlayMs + 1, 229500, "b"}, {5, 229500, "c"}});
  // The header's total is set to the harmless 5, so only the second step's own time is past the
  // limit. A reader that looked at the header or the last step alone would miss it.
  SetReplayWord(&long_step, ReplayLayoutOf(ReplayVariant::kA).total_offset, 5);
  const Case cases[] = {{"steps", many}, {"header's time", long_header}, {"a step's time", long_step}};
  for (const Case& c : cases) {
    const std::string path = dir_->File("beyond.qprep");
    ASSERT_TRUE(plat::WriteWholeFile(path, File(c.stream, ReplayVariant::kA)));
    host_.messages.clear();
    EXPECT_EQ(board->LoadReplayFile(path), 0) << c.what;
    EXPECT_EQ(host_.messages, std::vector<std::string>{"录像文件已损坏，无法播放"}) << c.what;
    EXPECT_FALSE(board->IsLoaded()) << c.what;
  }
  // The most steps a reader takes still load.
  const std::string most = dir_->File("most.qprep");
  // The limit itself is still allowed; only the step after it makes a file damaged.
  ASSERT_TRUE(plat::WriteWholeFile(most, File(Stream(ReplayVariant::kA, Evenly(kReplayMaxSteps, 1)), ReplayVariant::kA)));
  EXPECT_EQ(board->LoadReplayFile(most), 1);
  EXPECT_EQ(board->GetStepCount(), kReplayMaxSteps);
}

// Timed playback tells its end, game over or not, once the last step has
// played; stepping by hand tells nothing.
TEST_F(ReplayPlayTest, TimedPlaybackTellsItsEndAtTheLastStep) {
  // Keeps a copy of every event sent to it, since the pointer is only good for the length of the
  // call.
  struct Probe : GameObject {
    int OnEvent(const EngineEvent* e) override {
      events.push_back(*e);
      return 1;
    }
    std::vector<EngineEvent> events;
  };
  auto* probe = new Probe;
  objects_->AddObject(probe, nullptr);
  ReplayBoardA* board = Load({{0, 229500, "a"}, {200, 221170, "b"}, {400, 223100, "c"}});
  board->SetPlayedOutEvent(EngineEvent{probe->GetID(), 80000777, 0, 0});
  // Counts only the test's own code, so other events that reach the probe do not disturb the
  // result.
  auto told = [&] {
    return std::count_if(probe->events.begin(), probe->events.end(),
                         [](const EngineEvent& e) { return e.code == 80000777; });
  };
  board->TogglePlay();
  // Step a was shown on loading and b at once. Step c is due 400 ms after the start, so at 390 it
  // is still waiting and no end may be told yet.
  for (uint32_t t = 1; t <= 390; ++t) AdvanceTo(100000 + t);
  EXPECT_EQ(host_.played.size(), 2u);
  EXPECT_EQ(told(), 0);
  for (uint32_t t = 391; t <= 600; ++t) AdvanceTo(100000 + t);
  ASSERT_EQ(host_.played.size(), 3u);
  EXPECT_EQ(host_.played.back().body, "c");
  EXPECT_EQ(told(), 1);
  EXPECT_EQ(board->GetPendingTimer(), 0u);
  // To the end again by hand: nothing more is told.
  board->ResetPlayback();
  board->StepForward();
  board->StepForward();
  // The reset shows step 0 again and two steps by hand reach index 3, the same end as before, yet
  // the count below must stay at 1.
  EXPECT_EQ(board->GetStepIndex(), 3);
  EXPECT_EQ(told(), 1);
}

TEST_F(ReplayPlayTest, ZeroStepsLoadAndPlayNothing) {
  ReplayBoardA* board = Load({});
  EXPECT_TRUE(board->IsLoaded());
  EXPECT_TRUE(host_.played.empty());
  // The table and player records come before the steps in the file, so the players are restored
  // even when there is nothing to play.
  EXPECT_EQ(host_.model.GetChairUserId(0), 100);
  board->TogglePlay();
  EXPECT_TRUE(host_.played.empty());
}

TEST_F(ReplayPlayTest, StopTipAndSnapshot) {
  // A snapshot record plays right after the step of 211040.
  std::vector<uint8_t> s = Stream(ReplayVariant::kA, {{0, 211040, "start"}, {10, 229500, "play"}});
  const ReplayLayout& l = ReplayLayoutOf(ReplayVariant::kA);
  // The offset must be taken before the record is appended: the old end of the stream is where the
  // snapshot begins.
  SetReplayWord(&s, l.snapshot_offset, static_cast<uint32_t>(s.size()));
  // The snapshot has the form of a step: time 0, id 77, length 4 and then the four bytes. The
  // header's step count stays at 2, so it is not one of the numbered steps.
  for (uint32_t w : {0u, 77u, 4u}) for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(w >> (8 * i)));
  s.insert(s.end(), {'s', 'n', 'a', 'p'});
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("s.qprep"), File(s, ReplayVariant::kA)));
  auto* board = MakeBoard<ReplayBoardA>();
  ASSERT_EQ(board->LoadReplayFile(dir.File("s.qprep")), 1);
  // Loading shows the first step and the snapshot that belongs to it; the step at 10 ms has not
  // played yet.
  ASSERT_EQ(host_.played.size(), 2u);
  EXPECT_EQ(host_.played[1].id, 77u);
  EXPECT_EQ(host_.played[1].body, "snap");

  // The table board puts the strip on the top layer: the tip is drawn over
  // it, not behind it.
  board->SetTopLayer();
  // The strip is raised very high, so a tip with a smaller depth of its own would end up behind
  // it.
  board->SetZ(10000.0);
  board->ShowButtonTip(board->GetResetButton()->GetID());
  ASSERT_NE(board->GetTooltip(), nullptr);
  EXPECT_TRUE(board->GetTooltip()->IsShown());
  // Six pixels for each byte and six more for the edges: 4 * 6 + 6 = 30.
  EXPECT_EQ(board->GetTooltip()->GetWidth(), 4 * 6 + 6);  // "停止" is four GBK bytes
  EXPECT_EQ(board->GetTooltip()->GetLayer(), board->GetFace()->GetLayer());
  EXPECT_GT(board->GetTooltip()->GetZ(), board->GetFace()->GetZ());
}


// ---- Choosing a file

TEST_F(ReplayPlayTest, TheOpenButtonTakesTheDesktopsChoiceOrListsTheFolderItself) {
  TempDir hall;
  host_.hall = hall.path();
  ASSERT_TRUE(plat::CreateDirectoryTree(hall.File("replays/11/old")));
  // Paths are the program's own (GBK), as the recorder names its files.
  const std::string older = hall.File("replays/11/old/九鸦翎_2026年1月1日9时0分0秒.qprep");
  const std::string newer = hall.File("replays/九鸦翎_2026年2月1日9时0分0秒.qprep");
  // The two files differ in length, 3 steps and 5, so the step count later tells which of them was
  // loaded.
  ASSERT_TRUE(plat::WriteWholeFile(older, File(Stream(ReplayVariant::kA, Evenly(3, 100)), ReplayVariant::kA)));
  ASSERT_TRUE(plat::WriteWholeFile(newer, File(Stream(ReplayVariant::kA, Evenly(5, 100)), ReplayVariant::kA)));
  // A file of another kind in the same folder; the list below must still have two entries and not
  // three.
  ASSERT_TRUE(plat::WriteWholeFile(hall.File("replays/notes.txt"), "x"));
  auto* board = MakeBoard<ReplayBoardA>();

  // The desktop's dialog: cancelled, nothing happens; a file chosen is loaded.
  host_.chosen = std::string();
  // The host's answer has three forms: an empty string for a cancelled dialog, a path for a
  // choice, and no value when the desktop has no dialog. Only the last one makes the board show
  // its own list.
  board->OpenReplayFileDialog();
  EXPECT_FALSE(board->IsLoaded());
  EXPECT_EQ(board->GetReplayFileList(), nullptr);
  ASSERT_EQ(host_.asked_in.size(), 1u);
  // The dialog opens in the program's own folder of replays with its name ready.
  EXPECT_EQ(host_.asked_in[0], GetAppDirectory() + "replays\\");
  EXPECT_EQ(host_.asked_name, "Replay Name");
  host_.chosen = older;
  board->OpenReplayFileDialog();
  EXPECT_EQ(board->GetStepCount(), 3u);

  // No dialog on this desktop: the board lists the folder's replays, the last game first.
  host_.chosen = std::nullopt;
  board->OpenReplayFileDialog();
  ReplayFileList* list = board->GetReplayFileList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsShown());
  ASSERT_EQ(list->GetPathCount(), 2u);
  EXPECT_EQ(list->GetItemCount(), 2);
  // Both sides are converted before comparing, so the check is about the same file and not about
  // how its path is spelled. The newer game comes first although it lies in a different folder
  // from the older one.
  EXPECT_EQ(plat::ToNativePath(list->PathAt(0)), plat::ToNativePath(newer));
  EXPECT_EQ(plat::ToNativePath(list->PathAt(1)), plat::ToNativePath(older));
  EXPECT_EQ(list->GetItem(0)->GetCaption(), "九鸦翎_2026年2月1日9时0分0秒.qprep");
  const EngineEvent pick{board->GetID(), ReplayBoard::kCmdPickListed, 0, 0};
  board->OnEvent(&pick);
  EXPECT_FALSE(list->IsShown());
  // Picking from the list hides it and loads the first entry: 5 steps belong to the newer file.
  EXPECT_EQ(board->GetStepCount(), 5u);

  // An empty folder says so.
  TempDir empty;
  // Not even a replays folder exists here, which must lead to the same message as a folder without
  // files.
  host_.hall = empty.path();
  host_.messages.clear();
  board->OpenReplayFileDialog();
  EXPECT_EQ(host_.messages, std::vector<std::string>{"录像目录里没有录像文件。"});
}

}  // namespace
