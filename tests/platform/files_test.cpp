/*
 * Runs the plat file functions against a real disk. Paths go in as the program writes them, with
 * either separator and GBK names, and results are checked through the same functions or through
 * std::filesystem, which sees the names the disk has. Tests that make files do so in a TempDir.
 * The program folder, the system folder and the environment belong to the whole process, so a test
 * that changes them puts them back or leaves an empty setting behind.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <ctime>
#include <cstdio>
#include <filesystem>

#include "platform/files/ini_file.h"
#include "platform/files/user_folders.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

TEST(Files, ProgramFolderEndsWithSeparator) {
  const std::string& f = plat::ProgramFolder();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.back(), '/');
  EXPECT_TRUE(plat::DirectoryExists(f));
}

TEST(Files, PathsTranslate) {
  EXPECT_EQ(plat::ToNativePath("skins\\default\\a.qzr"), "skins/default/a.qzr");
  // Two things change at once: the separator, and the two GBK bytes that become three bytes of
  // UTF-8.
  EXPECT_EQ(plat::ToNativePath("share\\\xCB\xCE"), "share/\xE5\xAE\x8B");
  // Both parts bring a separator, one of each kind, and a single slash is left. The root below
  // keeps its only one.
  EXPECT_EQ(plat::JoinPath("a/", "\\b"), "a/b");
  EXPECT_EQ(plat::JoinPath("/", "b"), "/b");
}

TEST(Files, ReadWriteTreesAndFind) {
  TempDir dir;
  std::string sub = dir.File("x\\y\\z");
  ASSERT_TRUE(plat::CreateDirectoryTree(sub));
  EXPECT_TRUE(plat::DirectoryExists(dir.File("x/y/z")));
  // The length is given because the text holds a NUL: without it the string would end after "a",
  // and the test would miss a write that stops at a zero byte or alters the line end.
  std::string bin("a\0b\r\n", 5);
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("x\\one.QZR"), bin));
  ASSERT_TRUE(plat::AppendToFile(dir.File("x/one.QZR"), "!"));
  EXPECT_EQ(*plat::ReadWholeFile(dir.File("x/one.QZR")), bin + "!");
  // Five bytes written and one appended make 6; value_or(0) turns a missing size into a plain
  // mismatch.
  EXPECT_EQ(plat::FileSize(dir.File("x/one.QZR")).value_or(0), 6u);
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("x/two.qzr"), ""));
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("x/three.txt"), "t"));

  // The pattern is in small letters and still has to find one.QZR. The checks below also fix the
  // order of the answer: by name, not as the disk happens to list it.
  auto found = plat::FindFiles(dir.File("x/*.qzr"));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "one.QZR");
  EXPECT_EQ(found[1].name, "two.qzr");
  EXPECT_EQ(plat::FindFiles(dir.File("x/*")).size(), 4u);  // and folder y
  EXPECT_FALSE(plat::ReadWholeFile(dir.File("x/none")).has_value());
  EXPECT_FALSE(plat::ReadWholeFile(dir.File("x/y")).has_value());  // a folder is no file
  EXPECT_TRUE(plat::RemoveFile(dir.File("x/two.qzr")));
  EXPECT_FALSE(plat::FileExists(dir.File("x/two.qzr")));
}

// Writes cut short by a kill leave "<name>.tmpXXXXXX"; the next start takes
// away the old ones of its own files only, never one being written now.
TEST(Files, StaleWriteLeftoversGoAway) {
  TempDir dir;
  // One hour back, far beyond the 60 seconds the clean-up is given as its age limit.
  const time_t old = ::time(nullptr) - 3600;
  // old moves the file's time back an hour, otherwise it stays at the moment of writing; removed
  // is what the clean-up has to do with it. A file goes only when it is old, its ending is .tmp
  // with six letters or digits, and the name before that fits the pattern.
  struct Case {
    const char* name;
    bool old;
    bool removed;
  } cases[] = {
      {"wvbn.ini.tmpAb12Cd", true, true},   {"wvbn.ini.tmpZZZZZZ", false, false},  // being written now
      {"skin.INI.tmp0a0a0a", true, true},   {"wvbn.ini.tmpAb12C", true, false},    // not mkostemp's name
      {"a.qprep.tmpxyzXYZ", true, false},   {"wvbn.ini.tmp-b12Cd", true, false},
      {"wvbn.ini", true, false},            {".tmpAb12Cd", true, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::WriteWholeFile(dir.File(c.name), "x"));
    if (c.old) {
      // utimes takes the access time first and the modification time second; both are set to the
      // same moment.
      const struct timeval times[2] = {{old, 0}, {old, 0}};
      ASSERT_EQ(::utimes(dir.File(c.name).c_str(), times), 0);
    }
  }
  // A folder may carry a name of the same form; it has to stay and must not be counted.
  ASSERT_TRUE(plat::CreateDirectoryTree(dir.File("d.ini.tmpAAAAAA")));
  int expected = 0;
  // Each true counts as 1, so the table gives 2: the old leftovers of wvbn.ini and skin.INI.
  for (const Case& c : cases) expected += c.removed;
  // The pattern is held against the name without its .tmp ending, which is why the leftover of
  // a.qprep stays.
  EXPECT_EQ(plat::RemoveStaleWriteLeftovers(dir.path(), "*.ini", 60), expected);
  for (const Case& c : cases) EXPECT_EQ(plat::FileExists(dir.File(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(plat::DirectoryExists(dir.File("d.ini.tmpAAAAAA")));
  // A folder that does not exist is nothing to clean, so the answer is 0.
  EXPECT_EQ(plat::RemoveStaleWriteLeftovers(dir.File("none/"), "*.ini", 60), 0);
}

// A write over a file's start stays in the room the file has: it never
// grows the file nor makes one.
TEST(Files, AnOverwriteStaysInTheFilesOwnRoom) {
  TempDir dir;
  const std::string note = dir.File("note");
  ASSERT_TRUE(plat::WriteWholeFile(note, std::string(64, '\0')));
  EXPECT_TRUE(plat::OverwriteFileStart(note, "said"));
  // Four bytes are replaced and the other 60 of the 64 stay, so the size is unchanged.
  EXPECT_EQ(plat::ReadWholeFile(note), "said" + std::string(60, '\0'));
  // Cleared first, so that the EFBIG below can only come from this call.
  errno = 0;
  // One byte more than the file's 64: the write is refused as a whole, and the check after it
  // finds no part of it in the file.
  EXPECT_FALSE(plat::OverwriteFileStart(note, std::string(65, 'x')));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(plat::ReadWholeFile(note), "said" + std::string(60, '\0'));
  EXPECT_FALSE(plat::OverwriteFileStart(dir.File("none"), "x"));
  EXPECT_FALSE(plat::FileExists(dir.File("none")));
}

// A write that fails (here past the file size limit, as on a full disk) says
// why in errno, not what its clean-up did afterwards, and leaves nothing.
TEST(Files, AFailedWriteKeepsItsReasonAndLeavesNothing) {
  TempDir dir;
  // Runs in the child process that EXPECT_EXIT starts, so the ignored signal and the lowered limit
  // never reach the other tests. With SIGXFSZ ignored, a write past the limit fails with EFBIG
  // instead of killing the process.
  const auto write_past_the_limit = [&dir] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small{};
    // 16 bytes, so that the 4096 written below cannot fit.
    small.rlim_cur = small.rlim_max = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    errno = 0;
    const bool ok = plat::WriteWholeFile(dir.File("big.ini"), std::string(4096, 'x'));
    // Taken before FindFiles runs, as its own system calls may change errno.
    const int error = errno;
    const bool clean = plat::FindFiles(dir.File("*")).empty();
    // The child tells its result by exit code alone. _Exit runs no destructors, so the child's
    // copy of dir does not clean up the folder the parent still uses.
    std::_Exit(!ok && error == EFBIG && clean ? 0 : 1);
  };
  EXPECT_EXIT(write_past_the_limit(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(plat::FileErrorText(ENOSPC), "磁盘空间不足");
  EXPECT_EQ(plat::FileErrorText(EROFS), "磁盘是只读的");
}

TEST(Files, Wildcards) {
  // The less obvious rules: letter case does not count, "*.*" also takes a name without a dot, "*"
  // takes the empty name, and "?" needs one character, so "?b*" refuses "b". A pattern has to use
  // up the whole name, which is why "*.qzr" refuses a.qzr.bak.
  struct { const char* pat; const char* name; bool match; } cases[] = {
      {"*.qzr", "A.QZR", true}, {"*.qzr", "a.qzr.bak", false}, {"?b*", "abc", true},
      {"?b*", "b", false},      {"*.*", "noext", true},         {"*", "", true},
      {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::WildcardMatch(c.pat, c.name), c.match) << c.pat << " " << c.name;
}

// The program names its folders in GBK; the disk holds the UTF-8 names.
constexpr const char* kChineseFolder = "九鸦翎 程序/";
// Spelled as bytes, so that the character set the compiler uses for texts cannot change it.
constexpr const char* kChineseFolderOnDisk = "\xE4\xB9\x9D\xE9\xB8\xA6\xE7\xBF\x8E \xE7\xA8\x8B\xE5\xBA\x8F/";

TEST(Files, AFolderNamedInChineseWithASpaceIsTheOneOnDisk) {
  TempDir root;
  const std::string folder = root.File(kChineseFolder), on_disk = root.File(kChineseFolderOnDisk);
  EXPECT_EQ(plat::ToNativePath(folder), on_disk);
  EXPECT_EQ(plat::FromNativePath(on_disk), folder);
  // Made under the GBK name, then looked for with std::filesystem under the UTF-8 one: a folder
  // made with untranslated bytes would fail here.
  ASSERT_TRUE(plat::CreateDirectoryTree(folder + "skins\\skin1"));
  EXPECT_TRUE(std::filesystem::is_directory(on_disk + "skins/skin1"));
  EXPECT_TRUE(plat::DirectoryExists(folder + "skins"));

  // Files: written, read, sized, found by name, renamed and removed where the disk has them.
  ASSERT_TRUE(plat::WriteWholeFile(folder + "a.txt", "text"));
  EXPECT_TRUE(std::filesystem::is_regular_file(on_disk + "a.txt"));
  EXPECT_EQ(plat::ReadWholeFile(folder + "a.txt").value_or(""), "text");
  EXPECT_TRUE(plat::AppendToFile(folder + "a.txt", "!"));
  EXPECT_EQ(plat::FileSize(folder + "a.txt").value_or(0), 5u);
  // Made without the plat functions, so FindFiles has to translate a name it did not write itself.
  std::FILE* made = std::fopen((on_disk + "\xE8\xAE\xBE\xE7\xBD\xAE.ini").c_str(), "w");  // "设置.ini"
  ASSERT_TRUE(made);
  std::fclose(made);
  const std::vector<plat::FoundFile> found = plat::FindFiles(folder + "*.ini");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "设置.ini") << "a name found is the program's text";
  EXPECT_TRUE(plat::FileExists(folder + found[0].name));
  EXPECT_TRUE(plat::RenameFile(folder + "a.txt", folder + "b.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(on_disk + "b.txt"));
  EXPECT_TRUE(plat::RemoveFile(folder + "b.txt"));

  // Settings.
  const std::string skin_ini = folder + "skins\\skin.ini";
  // The value is itself a path with GBK bytes; it has to go through the file unchanged, while the
  // path of the ini is translated.
  ASSERT_TRUE(plat::WritePrivateProfileString("SKIN", "Path", skin_ini.c_str(), folder + "wvbn.ini"));
  EXPECT_TRUE(std::filesystem::is_regular_file(on_disk + "wvbn.ini"));
  EXPECT_EQ(plat::GetProfileText("SKIN", "Path", "", folder + "wvbn.ini"), skin_ini);
  EXPECT_EQ(plat::ReadWholeFile(folder + "wvbn.ini").value_or("").find(on_disk), std::string::npos)
      << "the ini holds the program's text, not the disk's";
}

// The program's own folders, whether set or taken from the system, are GBK.
TEST(Files, TheProgramsFoldersAreTheProgramsTexts) {
  TempDir root;
  const std::string folder = root.File(kChineseFolder), on_disk = root.File(kChineseFolderOnDisk);
  ASSERT_TRUE(std::filesystem::create_directory(on_disk));
  // A copy, as the setting is about to change; it is put back before the system folders are
  // checked.
  const std::string saved = plat::ProgramFolder();
  plat::SetProgramFolder(folder);
  EXPECT_EQ(plat::ProgramFolder(), folder);
  EXPECT_EQ(plat::WritableFolder(), folder) << "a folder the user may write";
  plat::SetProgramFolder(saved);
  {
    // The variable holds the disk's UTF-8 path without a final slash; SystemFolder gives it back
    // in GBK with one.
    ScopedEnv system("QP_SYSTEM_FOLDER", on_disk + "system");
    EXPECT_EQ(plat::SystemFolder(), folder + "system/");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", on_disk + "data");
    EXPECT_EQ(plat::DataHome(), folder + "data/");
    // Beyond adding wvbn/ to the data folder, this call has to make the folder, which the next
    // line checks on the disk.
    EXPECT_EQ(plat::UserDataFolder(), folder + "data/wvbn/");
    EXPECT_TRUE(std::filesystem::is_directory(on_disk + "data/wvbn"));
  }
}

TEST(Files, SystemFolderSetting) {
  plat::SetSystemFolder("/tmp/sysf");
  EXPECT_EQ(plat::SystemFolder(), "/tmp/sysf/");
  // An empty setting does not give an empty folder: the answer still ends with a separator.
  plat::SetSystemFolder("");
  EXPECT_EQ(plat::SystemFolder().back(), '/');
}

}  // namespace
