#include "tools/qp-local-hall/local_hall.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "frame/core/app/frame_helpers.h"
#include "frame/core/app/table_state_model.h"
#include "frame/core/hall/hall_command_line.h"
#include "frame/core/pages/url_helpers.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/system/process.h"
#include "tests/net/connection_util.h"
#include "temp_dir.h"
#include "tests/tools/hall_process.h"
#include "tools/qp-local-hall/hall_files.h"
#include "tools/qp-local-store/stand_in_sign.h"

namespace {

// The table the in-process tests start from: user 1001 at chair 2 with two others at chairs 0 and
// 1. The trailing 1 of player 2002 makes that user a looker-on, while 2001 leaves the field at its
// default. Room 301 matters too, because the room list expected below runs from 300 to 302.
LocalHallConfig Config() {
  LocalHallConfig c;
  c.line.game_id = 77;
  c.line.hall_room_id = 301;
  c.line.user_id = 1001;
  c.line.table_no = 4;
  c.line.chair = 2;
  c.line.room_options = 0x4;
  c.own.user_id = 1001;
  c.own.name = "本机玩家";
  c.others.push_back({2001, 0, "甲"});
  c.others.push_back({2002, 1, "乙", 1});
  return c;
}

// Builds the data twice, with the own user playing and then looking on, and reads it back through
// a fresh model each time. User 1001 must follow the flag, while 2002 is a looker-on in both
// passes. With three players the size adds up to 2260 bytes.
TEST(LocalHall, RoomDataIsWhatTheClientModelAccepts) {
  for (int look_on : {0, 1}) {
    LocalHallConfig c = Config();
    c.line.look_on = look_on;
    std::string data = BuildHallRoomData(c);
    // Room, table, three players, level names, room list head and three rooms.
    EXPECT_EQ(data.size(), 444u + 176 + 3 * 320 + 360 + 128 + 3 * 64);
    CTableStateModel model;
    model.SetOwnPlayer(1001, 2, look_on);
    ASSERT_EQ(model.InitGameFromHallData(data.data(), data.size()), 1) << look_on;
    EXPECT_EQ(model.GetRoomId(), 301);
    EXPECT_EQ(model.GetTableNo(), 4);
    EXPECT_TRUE(model.IsSilverRoom());
    EXPECT_EQ(model.GetUserName(2001), "甲");
    EXPECT_TRUE(model.IsLookerOnUser(2002));
    EXPECT_EQ(model.IsLookerOnUser(1001), look_on == 1);
    EXPECT_EQ(model.GetLevelName(1), "学徒");
    // A fatal check, since the lines after it index the list up to element 2.
    ASSERT_EQ(model.GetRoomList().size(), 3u);
    EXPECT_EQ(model.GetRoomList()[0].room_id, 300);
    EXPECT_EQ(model.GetRoomList()[2].room_id, 302);
  }
}

// One match is built with a page host and once without. The data must be accepted both times, but
// an empty host has to give an empty award address rather than one with no host in it.
TEST(LocalHall, MatchDataNamesTheAwardPageWherePagesAreServed) {
  LocalHallConfig c = Config();
  c.match = true;
  c.match_title = "九鸦翎积分赛";
  for (const std::string host : {"127.0.0.1:8123", ""}) {
    c.advert_host = host;
    const std::string data = BuildHallMatchData(c);
    CTableStateModel model;
    model.SetOwnPlayer(1001, 0, 0);
    ASSERT_EQ(model.InitMatchFromHallData(data.data(), data.size()), 1) << host;
    EXPECT_EQ(model.GetMatchTitle(), "九鸦翎积分赛");
    EXPECT_EQ(model.GetMatchAwardUrl(), host.empty() ? "" : "http://" + host + "/Match/Award?from=hall");
  }
}

TEST(LocalHall, FilesAreWhereTheClientLooks) {
  TempDir dir;
  HallFilesConfig f;
  f.system_folder = dir.path() + "system/";
  f.hall_folder = dir.path() + "hall/";
  f.hall_program = "/bin/true";
  f.user_id = 1001;
  // The mixed case is deliberate: the list read back below must hold this host in lower case.
  f.allow_hosts = {"127.0.0.1", "Pay.Example.COM"};
  f.allowlist_key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::string error;
  ASSERT_TRUE(WriteHallFiles(f, &error)) << error;

  // From here the shared ini path and the hall path resolve inside the temp folder, so this has to
  // come before the reads below. The empty string at the end of the test undoes it for tests that
  // run later in the same process.
  plat::SetSystemFolder(f.system_folder);
  // Reads the id afresh from disk at each call, so the two calls compare what each WriteHallFiles
  // left there. The buffer has room for 31 characters and the terminator, which is the length
  // expected.
  auto stored_id = [] {
    char id[32] = {};
    plat::GetPrivateProfileString("SYSTEM", "UniqueID", "", id, sizeof(id), SharedIniPath());
    return std::string(id);
  };
  std::string first_id = stored_id();
  EXPECT_EQ(first_id.size(), 31u);
  ASSERT_TRUE(WriteHallFiles(f, &error));
  EXPECT_EQ(stored_id(), first_id) << "a second start keeps the machine id";
  EXPECT_EQ(GetHallExePath(), f.hall_folder + "qp-local-hall");
  EXPECT_EQ(plat::ToNativePath(GetHallPath()), f.hall_folder);
  // The defaults here and on the next line differ from the expected values (7 against 0, 0 against
  // 30000), so a missing file or key cannot pass as a right answer.
  EXPECT_EQ(plat::GetPrivateProfileInt("PROXY", "Need", 7, f.hall_folder + "VeroVuri.ini"), 0);
  EXPECT_EQ(plat::GetPrivateProfileInt("FIXDEPOSIT", "Fix5", 0, f.hall_folder + "users/1001.dat"), 30000);
  std::vector<std::string> hosts = LoadHostAllowList(GetAdvertDomainFile(), f.allowlist_key);
  EXPECT_EQ(hosts, (std::vector<std::string>{"127.0.0.1", "pay.example.com"}));
  plat::SetSystemFolder("");
}

// Status 2 stands for a command line the hall turns down: no client, a chair of 9, a title
// containing the separator '|', a player with two of its three parts, or an unknown option. Status
// 1 is for a well-formed line whose secrets file does not exist.
TEST(LocalHallProgram, HelpAndBadArguments) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--help"}, 0},
      {{}, 2},
      {{"--client"}, 2},
      {{"--client", "x", "--chair", "9"}, 2},
      {{"--client", "x", "--title", "a|b"}, 2},
      {{"--client", "x", "--player", "5:1"}, 2},
      {{"--client", "x", "--bogus"}, 2},
      {{"--client", "x", "--secrets", dir.File("missing.ini")}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {plat::ToNativePath(QP_LOCAL_HALL_BIN)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Added to every case, so even the empty one passes an option, and what it lacks is the
    // client.
    argv.push_back("--hall-folder");
    argv.push_back(dir.File("hall"));
    auto pid = plat::SpawnProcess(argv);
    ASSERT_TRUE(pid);
    EXPECT_EQ(plat::WaitProcess(*pid), c.status) << (c.args.empty() ? "" : c.args[0]);
  }
}

// The full path with a real client process: window, room data, sign request, player detail, url,
// then the hall leaving and the client ending by itself. The hall and this test use the same
// secrets, which lets the expected sign be computed here.
TEST(LocalHallProgram, StartsTheClientWhichTakesTheDataSignsAndEndsWhenTheHallGoesAway) {
  TempDir dir;
  plat::Secrets secrets = qp_test::TestSecrets();
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("secrets.ini"), plat::FormatSecrets(secrets)));
  std::string out = dir.File("hall.out");
  // Returns after the hall has ended, which --quit-after url brings about. One --player besides
  // the own user makes two players, so the room data is 444 + 176 + 2 * 320 + 360 + 128 + 3 * 64 =
  // 1940 bytes, the number expected in the hall's output.
  int status = RunHall(QP_LOCAL_HALL_BIN,
                       {"--client", plat::ToNativePath(QP_TEST_FRAME_CLIENT_BIN), "--secrets", dir.File("secrets.ini"), "--hall-folder",
                        dir.File("hall"), "--user", "1001", "--table", "3", "--chair", "1", "--player", "2001:0:甲",
                        "--quit-after", "url"},
                       out, dir.File("link"), dir.path());
  std::string text = plat::ReadWholeFile(out).value_or("");
  EXPECT_EQ(status, 0) << text;
  const std::string sign = StandInSign(secrets.hall_key, 1001);
  // Each program's lines in the order it goes through them.
  const std::vector<std::string> hall_steps = {
      "hall: window ",
      "hall: started ",
      "hall: client window ",
      "hall: room data (1940 bytes) delivered, answer 1",
      "hall: sign request 1 for window ",
      "hall: sign answer delivered",
      "hall: player detail 2001",
      "hall: url \"https://127.0.0.1/pay?uid=1001&sign=" + sign + "\" (number 1) from user 1001",
      "hall: going away after the url",
      "hall: window gone",
      "hall: client ended with status 0 after the hall went away",
  };
  const std::vector<std::string> client_steps = {
      "client: entered table 3 at chair 1 of room 301 with 2 players",
      // Without --sign the hall's sign is the one the local page server checks.
      "client: signed url https://127.0.0.1/pay?uid=1001&sign=" + sign,
      "client: details of 2001 at chair 0",
      "client: ended with 0",
  };
  // Both programs write to one file and their lines may interleave differently from run to run, so
  // each list is searched from the start of the text and only the order within a list is required.
  for (const auto* steps : {&hall_steps, &client_steps}) {
    size_t at = 0;
    for (const std::string& step : *steps) {
      size_t found = text.find(step, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
      at = found;
    }
  }
  EXPECT_NE(text.find("(table 3)"), std::string::npos);
  // The one order checked across the two programs: the client's last line must be in the file
  // before the hall reports its end.
  EXPECT_LT(text.find("client: ended with 0"), text.find("hall: client ended with status 0"));
  EXPECT_EQ(text.find("refused"), std::string::npos) << text;
}

// A match run sets the client's match switch for its own run only: the next
// run, another room or a replay played on its own, is no match.
TEST(LocalHallProgram, TheMatchSwitchLastsOneRun) {
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("secrets.ini"), plat::FormatSecrets(qp_test::TestSecrets())));
  // A client that notes the switch it starts with and ends.
  const std::string client = dir.File("client/wvbn");
  ASSERT_TRUE(plat::CreateDirectoryTree(dir.File("client")));
  // The script changes to its own folder first, so the wvbn.ini it reads is the one beside it. It
  // strips the carriage return of the ini line and writes "none" when no line matched, which keeps
  // "no key" apart from "IsMatch=0".
  ASSERT_TRUE(plat::WriteWholeFile(client, "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
                                           "grep -a IsMatch wvbn.ini | tr -d '\\r' > seen; [ -s seen ] || echo none > seen\n"));
  ASSERT_EQ(::chmod(client.c_str(), 0755), 0);
  const std::string ini = dir.File("client/wvbn.ini");
  // The cases depend on their order, as they share one wvbn.ini. A null ini_before keeps the file
  // as the previous run left it: the second case sees "none" because the first run took its switch
  // back. The last case plants a leftover IsMatch=1, which the client must see as 0.
  struct Case {
    const char* what;
    const char* ini_before;
    bool match;
    const char* seen;
  } cases[] = {
      {"a match", "[SKIN]\r\nPath=x\r\n", true, "IsMatch=1"},
      {"a plain room after it", nullptr, false, "none"},
      {"a match again", nullptr, true, "IsMatch=1"},
      {"after a killed match run", "[SKIN]\r\nPath=x\r\n[Test]\r\nIsMatch=1\r\n", false, "IsMatch=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.ini_before) {
      ASSERT_TRUE(plat::WriteWholeFile(ini, c.ini_before));
    }
    std::vector<std::string> args = {"--client", client, "--secrets", dir.File("secrets.ini"), "--hall-folder",
                                     dir.File("hall/"), "--client-wait", "100"};
    if (c.match) args.push_back("--match");
    const int status = RunHall(QP_LOCAL_HALL_BIN, args, dir.File("hall.out"), dir.File("link"), dir.path());
    EXPECT_EQ(status, 0) << plat::ReadWholeFile(dir.File("hall.out")).value_or("");
    EXPECT_EQ(plat::ReadWholeFile(dir.File("client/seen")).value_or("?"), std::string(c.seen) + "\n");
    // The default text shows that the key itself is gone, not merely set to 0 or left empty.
    EXPECT_EQ(plat::GetProfileText("Test", "IsMatch", "(absent)", ini), "(absent)");
  }
  // Taking the switch out must leave the other sections of the client's settings as they were.
  EXPECT_EQ(plat::GetProfileText("SKIN", "Path", "", ini), "x");
}

// A client in a folder named in Chinese with a space, given as the system
// names it: the hall's files, its keys and the client's settings are read and
// written beside it under that name, and the command line reaches the client
// in the system's text (UTF-8), from which it comes back as the hall's GBK.
TEST(LocalHallProgram, AClientInAFolderNamedInChineseKeepsTheHallsFilesBesideIt) {
  TempDir dir;
  const std::string folder = dir.File("九鸦翎 程序/");  // the program's text
  // The same folder name as UTF-8 bytes, the form it has on disk. The plat file calls take the
  // program's text, while chmod and the hall's command line need this form.
  const std::string on_disk = dir.File("\xE4\xB9\x9D\xE9\xB8\xA6\xE7\xBF\x8E \xE7\xA8\x8B\xE5\xBA\x8F/");
  ASSERT_TRUE(plat::CreateDirectoryTree(folder));
  ASSERT_TRUE(plat::WriteWholeFile(folder + "secrets.ini", plat::FormatSecrets(qp_test::TestSecrets())));
  // A client that keeps the command line it was given.
  ASSERT_TRUE(plat::WriteWholeFile(folder + "wvbn", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/seen\"\n"));
  ASSERT_EQ(::chmod((on_disk + "wvbn").c_str(), 0755), 0);
  // Neither --secrets nor --hall-folder is given, so the hall has to find secrets.ini beside the
  // client and make its hall folder there.
  const int status = RunHall(QP_LOCAL_HALL_BIN,
                             {"--client", on_disk + "wvbn", "--title", "\xE4\xB9\x9D\xE9\xB8\xA6\xE7\xBF\x8E",
                              "--client-wait", "100", "--match"},
                             dir.File("hall.out"), dir.File("link"), dir.path());
  EXPECT_EQ(status, 0) << plat::ReadWholeFile(dir.File("hall.out")).value_or("");
  const std::string seen = plat::ReadWholeFile(folder + "seen").value_or("");
  // The script saved its first argument byte for byte, so it is still UTF-8 and must be turned
  // into the program's text before parsing, or the title would not compare equal.
  const std::optional<HallCommandLine> line = HallCommandLine::Parse(plat::FromNativePath(seen), 0);
  ASSERT_TRUE(line) << seen;
  EXPECT_EQ(line->title, "九鸦翎");
  for (const char* file : {"hall/VeroVuri.ini", "hall/Share/advert/domain.dat", "hall/system/hkmr.ini"})
    EXPECT_TRUE(plat::FileExists(folder + file)) << file;
  EXPECT_EQ(plat::GetProfileText("SYSTEM", "ExePath", "", folder + "hall/system/hkmr.ini"),
            folder + "hall/qp-local-hall");
  EXPECT_TRUE(plat::FileExists(folder + "wvbn.ini")) << "the match switch, written and taken back";
  // Nothing in a folder of another name.
  std::vector<std::string> folders;
  // Lists the top of the temp folder. A path used in the wrong encoding would have created a
  // second folder with a garbled name, which would show up here.
  for (const plat::FoundFile& f : plat::FindFiles(dir.File("*")))
    if (f.is_directory) folders.push_back(f.name);
  EXPECT_EQ(folders, (std::vector<std::string>{"link", "九鸦翎 程序"}));
}

// The terminal of a play is the user's: a quiet hall says what went wrong
// and nothing of what passes between it and the client.
TEST(LocalHallProgram, AQuietHallSaysOnlyWhatWentWrong) {
  TempDir dir;
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("secrets.ini"), plat::FormatSecrets(qp_test::TestSecrets())));
  const std::string client = dir.File("client/wvbn");
  ASSERT_TRUE(plat::CreateDirectoryTree(dir.File("client")));
  // The exit status comes from a file beside the script, so one client serves all cases and the
  // loop just rewrites that file.
  ASSERT_TRUE(plat::WriteWholeFile(client, "#!/bin/sh\nexit \"$(cat \"$(dirname \"$0\")/status\")\"\n"));
  ASSERT_EQ(::chmod(client.c_str(), 0755), 0);
  struct Case {
    const char* status;
    bool quiet;
    std::string said;  // empty: any chatter
  } cases[] = {
      {"0", true, ""},
      {"3", true, "hall: client ended with status 3\n"},
      {"0", false, "hall: window "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.quiet ? " quiet" : ""));
    ASSERT_TRUE(plat::WriteWholeFile(dir.File("client/status"), c.status));
    std::vector<std::string> args = {"--client", client, "--secrets", dir.File("secrets.ini"), "--hall-folder",
                                     dir.File("hall/"), "--client-wait", "100"};
    if (c.quiet) args.push_back("--quiet");
    const int status = RunHall(QP_LOCAL_HALL_BIN, args, dir.File("hall.out"), dir.File("link"), dir.path());
    // The hall passes its client's exit status on as its own, so 3 from the script must come back
    // as 3.
    EXPECT_EQ(status, std::stoi(c.status));
    // The "?" keeps a missing output file from passing as the empty output of the first case.
    const std::string out = plat::ReadWholeFile(dir.File("hall.out")).value_or("?");
    // A quiet run must match to the last character, so one extra line fails it. Otherwise it is
    // enough that the output begins with the given text, as the rest varies.
    if (c.quiet)
      EXPECT_EQ(out, c.said);
    else
      EXPECT_EQ(out.rfind(c.said, 0), 0u) << out;
  }
}

}  // namespace
