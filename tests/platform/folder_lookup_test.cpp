#include "platform/files/folder_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/files/files.h"
#include "temp_dir.h"

namespace {

// Sets the folder's modification time, as a change at that time would.
void SetFolderTime(const std::string& folder, time_t seconds, long nanoseconds = 0) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

timespec FolderTime(const std::string& folder) {
  struct stat st{};
  EXPECT_EQ(stat(folder.c_str(), &st), 0);
  return st.st_mtim;
}

std::string Found(const std::string& folder, const char* name) {
  return plat::FindFileInFolder(folder, name).value_or("<none>");
}

// Each change is made long ago, one second after the one before, so that
// every answer is one the lookup keeps.
TEST(FolderLookup, SeesEveryChangeOfASettledFolder) {
  TempDir dir;
  const std::string folder = dir.File("game");
  ASSERT_TRUE(plat::CreateDirectoryTree(folder));
  time_t when = std::time(nullptr) - 3600;
  SetFolderTime(folder, ++when);
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "<none>");
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "<none>");

  ASSERT_TRUE(plat::WriteWholeFile(folder + "/wvbnsvr.INI", "x"));
  SetFolderTime(folder, ++when);
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "wvbnsvr.INI");
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "wvbnsvr.INI");
  EXPECT_EQ(Found(folder, "Other.ini"), "<none>");

  // A name that sorts before it wins.
  ASSERT_TRUE(plat::WriteWholeFile(folder + "/WVBNSVR.ini", "x"));
  SetFolderTime(folder, ++when);
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "WVBNSVR.ini");

  ASSERT_TRUE(plat::RemoveFile(folder + "/WVBNSVR.ini"));
  ASSERT_TRUE(plat::RenameFile(folder + "/wvbnsvr.INI", folder + "/WvBnSvr.ini"));
  SetFolderTime(folder, ++when);
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "WvBnSvr.ini");

  ASSERT_TRUE(plat::RemoveFile(folder + "/WvBnSvr.ini"));
  ASSERT_TRUE(plat::CreateDirectoryTree(folder + "/wvbnsvr.ini"));
  SetFolderTime(folder, ++when);
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "<none>");

  // The folder itself replaced by another with the same time.
  ASSERT_TRUE(plat::RenameFile(folder, dir.File("old")));
  ASSERT_TRUE(plat::CreateDirectoryTree(folder));
  ASSERT_TRUE(plat::WriteWholeFile(folder + "/WvBnSvr.ini", "x"));
  SetFolderTime(folder, when);
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "WvBnSvr.ini");
}

// Two changes in one tick of the file system's clock leave the folder's time
// as the first set it; an answer found that close to a change is not kept.
TEST(FolderLookup, AFolderJustChangedIsListedAgain) {
  TempDir dir;
  const std::string folder = dir.File("game");
  ASSERT_TRUE(plat::CreateDirectoryTree(folder));
  ASSERT_TRUE(plat::WriteWholeFile(folder + "/WvBnSvr.ini", "x"));
  const timespec changed = FolderTime(folder);
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "WvBnSvr.ini");
  ASSERT_TRUE(plat::RemoveFile(folder + "/WvBnSvr.ini"));
  SetFolderTime(folder, changed.tv_sec, changed.tv_nsec);
  EXPECT_EQ(Found(folder, "WvBnSvr.ini"), "<none>");
}

TEST(FolderLookup, AMissingFolderHoldsNothing) {
  TempDir dir;
  EXPECT_EQ(Found(dir.File("none"), "WvBnSvr.ini"), "<none>");
}

}  // namespace
