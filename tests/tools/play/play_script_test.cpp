// tools/play.sh as a user runs it, from a folder whose name holds Chinese
// characters and a space: one game on automatic play, and every file of the
// program, the hall and the server where that folder is, under its own name.
#include "platform/files/ini_file.h"
#include "play_fixture.h"
#include "sanitizer_options.h"

namespace {
using namespace play_test;

// The folder's name as the program writes it (GBK) and as the disk holds it.
constexpr const char* kFolder = "九鸦翎 程序";
constexpr const char* kFolderOnDisk = "\xE4\xB9\x9D\xE9\xB8\xA6\xE7\xBF\x8E \xE7\xA8\x8B\xE5\xBA\x8F";

// A path of the disk's as the program and its file functions name it.
std::string Gbk(const fs::path& path) { return plat::FromNativePath(path.string()); }

// The tree's script and a build folder as run.sh leaves them, the built
// programs linked in (play.sh copies the client into the program folder).
std::string LayOut(const fs::path& root) {
  std::error_code ec;
  const fs::path build = root / "build", dist = build / "dist";
  for (const fs::path& p : {root / "tools", build / "app", build / "tools/qp-local-server",
                            build / "tools/qp-local-hall", dist / "server", dist / "hall/Share/Image"})
    fs::create_directories(p, ec);
  // Macros hold the program's text (GBK) of the build's paths.
  const auto built = [](const char* path) { return fs::path(plat::ToNativePath(path)); };
  fs::copy_file(built(QP_PLAY_SCRIPT), root / "tools/play.sh", ec);
  if (!ec) fs::create_symlink(built(WVBN_BIN), build / "app/wvbn", ec);
  if (!ec) fs::create_symlink(built(QP_PAGE_ENGINE_BIN), build / "app/qp_page_engine.so", ec);
  if (!ec) fs::create_symlink(built(QP_PAGE_HOST_BIN), build / "app/qp_page_host", ec);
  if (!ec) fs::create_symlink(built(QP_LOCAL_SERVER_BIN), build / "tools/qp-local-server/qp-local-server", ec);
  if (!ec) fs::create_symlink(built(QP_LOCAL_HALL_BIN), build / "tools/qp-local-hall/qp-local-hall", ec);
  const fs::path skins = built(QP_SKIN_DIST);
  if (!ec) fs::create_directory_symlink(skins / "skins", dist / "skins", ec);
  if (!ec) fs::create_directory_symlink(skins / "hall/Share/Image/Character", dist / "hall/Share/Image/Character", ec);
  if (!ec && fs::exists(skins / "wvbn.ini")) fs::copy_file(skins / "wvbn.ini", dist / "wvbn.ini", ec);
  if (ec) return ec.message();
  const std::string root_text = Gbk(root);
  if (!plat::WriteWholeFile(root_text + "/secrets.ini", plat::FormatSecrets(qp_test::TestSecrets())) ||
      !plat::WriteWholeFile(root_text + "/build/dist/server/WvBnSvr.ini", kServerIni))
    return "cannot write the keys or the server's settings";
  return {};
}

// The one file in `folder` (or its sub-folders) whose name matches `pattern`, or empty.
template <typename Iterator = fs::directory_iterator>
std::string OneFile(const fs::path& folder, const std::string& pattern) {
  std::error_code ec;
  const std::regex re(pattern);
  std::string found;
  for (const auto& e : Iterator(folder, ec))
    if (e.is_regular_file() && std::regex_match(e.path().filename().string(), re)) {
      if (!found.empty()) return {};
      found = e.path().string();
    }
  return found;
}

TEST(PlayScript, AGameFromAFolderNamedInChineseWithASpaceKeepsEveryFileThere) {
  TempDir work;
  const fs::path root = fs::path(work.path()) / kFolderOnDisk;
  ASSERT_EQ(LayOut(root), "");
  const fs::path build = root / "build", dist = build / "dist";
  const std::string out = work.File("play.txt");
  // No display: the one game on automatic play offscreen.
  Child play({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "bash", (root / "tools/play.sh").string(),
              build.string()},
             {"XDG_DATA_HOME=" + work.File("data"), "QP_HALL_LINK_DIR=" + work.File("link"),
              qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
             out);
  ASSERT_TRUE(play.started());
  const std::optional<int> status = play.Wait(kGameWait);
  const std::string said = Read(out);
  ASSERT_TRUE(status) << said;
  EXPECT_EQ(*status, 0) << said;

  // The replay, named by play.sh where it is.
  const std::string replay = OneFile<fs::recursive_directory_iterator>(dist / "hall/replays", ".*\\.qprep");
  ASSERT_FALSE(replay.empty()) << said;
  EXPECT_NE(said.find("play: replays recorded:\n  " + replay + "\n"), std::string::npos) << said;
  // The screenshot of the game's end.
  const std::string shot = OneFile(build / "shots", "table-.*\\.jpg");
  EXPECT_TRUE(!shot.empty() && IsJpegFile(Gbk(shot))) << said;
  // The program's logs, in the program folder, read as the README says.
  const std::string day_log = OneFile(dist, "Game\\d{8}\\.log");
  ASSERT_FALSE(day_log.empty()) << said;
  for (const std::string& log : {day_log, (dist / "GameRun.log").string()}) {
    Child iconv({"/usr/bin/iconv", "-f", "GB18030", "-t", "UTF-8", log}, {}, work.File("iconv.txt"));
    const std::optional<int> read = iconv.Wait(kStepWait);
    EXPECT_EQ(read.value_or(-1), 0) << log << ": " << Read(work.File("iconv.txt"));
  }
  const std::string gbk_root = work.path() + kFolder;
  // The hall's files and the user store the stand-ins share.
  for (const char* file : {"hall/VeroVuri.ini", "hall/Share/advert/domain.dat", "hall/system/hkmr.ini",
                           "hall/users/1001.dat", "server/users.txt", "server/pages.pem"})
    EXPECT_TRUE(fs::is_regular_file(dist / file)) << file << "\n" << said;
  EXPECT_NE(Read(Gbk(dist / "server/users.txt")).find("\n1001\t"), std::string::npos);
  // The hall names the program folder to the client in the shared ini as GBK.
  EXPECT_EQ(plat::GetProfileText("SYSTEM", "ExePath", "", Gbk(dist / "hall/system/hkmr.ini")),
            gbk_root + "/build/dist/hall/qp-local-hall");
  // Nothing beside the folder: no folder of a garbled name took any file.
  const std::vector<std::string> expected{"data", "link", "play.txt", "iconv.txt", kFolderOnDisk};
  for (const auto& e : fs::directory_iterator(work.path()))
    EXPECT_NE(std::find(expected.begin(), expected.end(), e.path().filename().string()), expected.end())
        << e.path() << "\n" << said;
  std::vector<std::string> inside;
  for (const auto& e : fs::directory_iterator(root)) inside.push_back(e.path().filename().string());
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(inside, (std::vector<std::string>{"build", "secrets.ini", "tools"})) << said;
}

}  // namespace
