/*
 * Checks the engine's path, file and folder helpers against real files in a temporary program
 * folder. Files are mostly set up through the plat calls and read back through the engine's
 * helpers, or written by the helpers and checked through plat, so neither side vouches for itself.
 * Failures are seen in the game log and in the error boxes the fixture records. The last test sets
 * up a program folder of its own, since the folder's name is what it tests.
 */
#include "engine/core/resources/engine_files.h"

#include <filesystem>

#include "engine/core/util/engine_log.h"
#include "tests/engine/core/engine_test_env.h"

namespace {

class EngineFilesTest : public EngineTestEnv {};

TEST_F(EngineFilesTest, AppPathsStartInTheProgramFolder) {
  EXPECT_EQ(GetAppDirectory(), dir_.path());
  EXPECT_EQ(MakeAppPath("res\\a.txt"), dir_.path() + "res\\a.txt");
  (void)plat::CreateDirectoryTree(dir_.File("res"));
  (void)plat::WriteWholeFile(dir_.File("res/a.txt"), "hi");
  EXPECT_TRUE(AppFileExists("res\\a.txt"));
  EXPECT_TRUE(AppFileExists("res"));       // folders count
  // The pattern is upper case and the file lower case, so the match must ignore case.
  EXPECT_TRUE(AppFileExists("res\\*.TXT"));  // and wildcards match
  EXPECT_FALSE(AppFileExists("res\\*.bmp"));
  EXPECT_FALSE(AppFileExists("res\\b.txt"));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(EngineFilesTest, ReadWholeFileKeepsATrailingNul) {
  (void)plat::CreateDirectoryTree(dir_.File("res"));
  (void)plat::WriteWholeFile(dir_.File("res/a.txt"), std::string("ab\0c", 4));
  auto data = ReadWholeFile(MakeAppPath("res/a.txt"));
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, std::string("ab\0c", 4));
  EXPECT_EQ(data->c_str()[4], '\0');

  (void)plat::WriteWholeFile(dir_.File("empty"), "");
  auto empty = ReadWholeFile(MakeAppPath("empty"));
  // An empty file is a successful read of no bytes and logs nothing, unlike a failed one, which
  // gives no value.
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(empty->c_str()[0], '\0');
  EXPECT_TRUE(GameLog().empty());
}

TEST_F(EngineFilesTest, UnreadableFileIsLogged) {
  EXPECT_FALSE(ReadWholeFile(""));
  std::string path = MakeAppPath("res\\none.txt");
  EXPECT_FALSE(ReadWholeFile(path));
  // One line for two failed reads: the empty path fails without logging.
  EXPECT_EQ(GameLog(), std::vector<std::string>{"2016/04/19     09:05:07      文件" + path + " 打开失败!"});
}

TEST_F(EngineFilesTest, WriteWholeFileCountsAnEmptyWriteAsFailed) {
  EXPECT_EQ(WriteWholeFile(MakeAppPath("a.bin"), "xyz", 3), 1);
  EXPECT_EQ(*plat::ReadWholeFile(dir_.File("a.bin")), "xyz");
  // A zero length still empties the file, so a result of 0 does not mean the old content survived.
  EXPECT_EQ(WriteWholeFile(MakeAppPath("a.bin"), "xyz", 0), 0);
  EXPECT_EQ(*plat::ReadWholeFile(dir_.File("a.bin")), "");
  EXPECT_EQ(WriteWholeFile(MakeAppPath("no\\such\\a.bin"), "xyz", 3), 0);
}

TEST_F(EngineFilesTest, MakeDirectoryTreeCollapsesDoubledSeparators) {
  std::string root = dir_.path();  // ends with '/'
  // With 0 as second argument the tree is only tested for, with 1 it is made; hence nothing exists
  // after this first call.
  EXPECT_EQ(MakeDirectoryTree(root + "a\\\\b\\\\\\c\\", 0), 0);
  EXPECT_FALSE(plat::DirectoryExists(root + "a"));
  EXPECT_EQ(MakeDirectoryTree(root + "a\\\\b\\\\\\c\\", 1), 1);
  EXPECT_TRUE(plat::DirectoryExists(root + "a/b/c"));
  EXPECT_EQ(MakeDirectoryTree(root + "a\\b\\c", 0), 1);
  EXPECT_EQ(MakeDirectoryTree("nofolder", 0), 1);  // nothing to test or make
  EXPECT_TRUE(boxes().empty());
}

TEST_F(EngineFilesTest, MakeDirectoryTreeFailureShowsTheBox) {
  (void)plat::WriteWholeFile(dir_.File("file"), "x");
  // A plain file stands where a folder is needed, so the first level below it cannot be made. The
  // walk stops there with a single box naming that level, not the deeper one.
  std::string path = dir_.path() + "file\\sub";
  EXPECT_EQ(MakeDirectoryTree(path + "\\deeper", 1), 0);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Build   Directory" + dir_.path() + "file/sub   Fail!");
  EXPECT_TRUE(boxes()[0].owned_by_main_window);
}

TEST_F(EngineFilesTest, MakeDirectoryTreeTreatsTheFirstComponentAsADrive) {
  // Relative to the working folder, as the program's own folders are.
  std::string saved = std::filesystem::current_path();
  // The working folder belongs to the whole process. The checks below are EXPECTs, so a failing
  // one still reaches the line that restores it.
  std::filesystem::current_path(dir_.path());
  EXPECT_EQ(MakeDirectoryTree("replays\\2016", 0), 0);
  EXPECT_EQ(MakeDirectoryTree("replays\\2016", 1), 1);
  EXPECT_TRUE(plat::DirectoryExists(dir_.File("replays/2016")));
  std::filesystem::current_path(saved);
}

// A program folder named in Chinese with a space: the engine's paths are its
// GBK name, the files and the run log land in the folder the disk holds.
TEST(EngineFilesInAChineseFolder, PathsFilesAndTheRunLogAreTheFoldersOwn) {
  TempDir root;
  const std::string program = root.File("九鸦翎 程序/");
  // The same name as UTF-8 bytes, escaped so that it does not depend on the encoding of the
  // literal above.
  const std::string on_disk = root.File("\xE4\xB9\x9D\xE9\xB8\xA6\xE7\xBF\x8E \xE7\xA8\x8B\xE5\xBA\x8F/");
  ASSERT_TRUE(std::filesystem::create_directory(on_disk));
  qp_test::ProgramFolderScope folder(program);
  EXPECT_EQ(GetAppDirectory(), program);
  EXPECT_EQ(WriteWholeFile(MakeAppPath("a.txt"), "hi", 2), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(on_disk + "a.txt"));
  EXPECT_EQ(ReadWholeFile(MakeAppPath("a.txt")).value_or(""), "hi");
  EXPECT_TRUE(AppFileExists("*.txt"));
  // The folder can be written, so the log is there, not in the user's data folder.
  EXPECT_EQ(RunLogPath(), program + "GameRun.log");
}

}  // namespace
