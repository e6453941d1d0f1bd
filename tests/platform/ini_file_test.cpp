#include "platform/files/ini_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "temp_dir.h"

namespace {

const char* kSample =
    "; comment line\r\n"
    "[Game]\r\n"
    "Name = Nine Crows \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Num=42abc\r\n"
    "Neg=-7\r\n"
    "Empty=\r\n"
    ";Hidden=1\r\n"
    "\r\n"
    "[game]\r\n"
    "Name=second\r\n"
    "Only=in second\r\n"
    "[Other]\r\n"
    "Key=v\r\n";

struct ReadCase {
  const char* section;
  const char* key;
  const char* def;
  size_t size;
  const char* want;
  size_t want_len;
};

TEST(IniRead, ProfileStringCases) {
  TempDir dir;
  std::string file = dir.File("a.ini");
  ASSERT_TRUE(plat::WriteWholeFile(file, kSample));
  const ReadCase cases[] = {
      {"Game", "Name", "d", 64, "Nine Crows", 10},     // trimmed
      {"GAME", "name", "d", 64, "Nine Crows", 10},     // case-insensitive
      {"Game", "Quoted", "d", 64, "  spaced  ", 10},   // quotes stripped, inner blanks kept
      {"Game", "Missing", "dflt  ", 64, "dflt", 4},    // default loses trailing blanks
      {"Nope", "Name", "x", 64, "x", 1},               // missing section
      {"Game", "Name", "d", 5, "Nine", 4},             // truncation keeps the NUL
      {"Game", "Name", "d", 1, "", 0},
      {"Game", "Only", "d", 64, "d", 1},               // duplicate section: first wins
      {"Game", "Hidden", "d", 64, "d", 1},             // commented out
      {"Game", "Empty", "d", 64, "", 0},               // present but empty
      {"Other", "Key", "d", 64, "v", 1},
  };
  for (const auto& c : cases) {
    char buf[64];
    std::memset(buf, 'Z', sizeof buf);
    size_t n = plat::GetPrivateProfileString(c.section, c.key, c.def, buf, c.size, file);
    EXPECT_EQ(n, c.want_len) << c.section << "/" << c.key;
    EXPECT_STREQ(buf, c.want) << c.section << "/" << c.key;
  }
}

TEST(IniRead, MissingFileReadsAsEmpty) {
  char buf[16];
  EXPECT_EQ(plat::GetPrivateProfileString("a", "b", "def", buf, sizeof buf, "/nonexistent/x.ini"), 3u);
  EXPECT_STREQ(buf, "def");
  EXPECT_EQ(plat::GetPrivateProfileInt("a", "b", 9, "/nonexistent/x.ini"), 9);
}

TEST(IniRead, IntegersAndLists) {
  TempDir dir;
  std::string file = dir.File("a.ini");
  ASSERT_TRUE(plat::WriteWholeFile(file, kSample));
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Num", 0, file), 42);
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Neg", 0, file), -7);
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Name", 5, file), 0);
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Empty", 5, file), 5);
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Missing", 5, file), 5);

  char buf[64];
  size_t n = plat::GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file);
  EXPECT_EQ(std::string(buf, n), std::string("Game\0game\0Other\0", 16));
  n = plat::GetPrivateProfileString("other", nullptr, "", buf, sizeof buf, file);
  EXPECT_EQ(std::string(buf, n + 1), std::string("Key\0\0", 5));
  n = plat::GetPrivateProfileString(nullptr, nullptr, "", buf, 7, file);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, 7), std::string("Game\0\0\0", 7));
  // The first name fills the buffer but its last byte; the next is cut to nothing.
  std::memset(buf, 'x', sizeof buf);
  n = plat::GetPrivateProfileString(nullptr, nullptr, "", buf, 6, file);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(buf, 8), std::string("Game\0\0xx", 8));
}

TEST(IniWrite, KeepsEveryOtherLineByteForByte) {
  TempDir dir;
  std::string file = dir.File("w.ini");
  ASSERT_TRUE(plat::WriteWholeFile(file, kSample));

  ASSERT_TRUE(plat::WritePrivateProfileString("game", "num", "7", file));
  std::string want = kSample;
  want.replace(want.find("Num=42abc"), 9, "Num=7");
  EXPECT_EQ(*plat::ReadWholeFile(file), want);

  // A new key goes after the section's last entry, before the blank line.
  ASSERT_TRUE(plat::WritePrivateProfileString("Game", "New", "n", file));
  want.insert(want.find(";Hidden=1"), "New=n\r\n");
  EXPECT_EQ(*plat::ReadWholeFile(file), want);

  // Removing a key removes only its line.
  ASSERT_TRUE(plat::WritePrivateProfileString("Game", "Neg", nullptr, file));
  want.erase(want.find("Neg=-7\r\n"), 8);
  EXPECT_EQ(*plat::ReadWholeFile(file), want);

  // Removing a section removes its header and body only.
  ASSERT_TRUE(plat::WritePrivateProfileString("Other", nullptr, nullptr, file));
  want.erase(want.find("[Other]"));
  EXPECT_EQ(*plat::ReadWholeFile(file), want);
}

TEST(IniWrite, CreatesFileAndSection) {
  TempDir dir;
  std::string file = dir.File("new.ini");
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "V", file));
  ASSERT_TRUE(plat::WritePrivateProfileString("T", "A", "1", file));
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K2", "W", file));
  EXPECT_EQ(*plat::ReadWholeFile(file), "[S]\r\nK=V\r\nK2=W\r\n[T]\r\nA=1\r\n");
  EXPECT_EQ(plat::GetProfileText("s", "k2", "", file), "W");
  // Unix line ends in an existing file are kept for new lines.
  std::string unix_file = dir.File("unix.ini");
  ASSERT_TRUE(plat::WriteWholeFile(unix_file, "[a]\nx=1"));
  ASSERT_TRUE(plat::WritePrivateProfileString("a", "y", "2", unix_file));
  EXPECT_EQ(*plat::ReadWholeFile(unix_file), "[a]\nx=1\ny=2\n");
  EXPECT_FALSE(plat::WritePrivateProfileString("a", "b", "c", "/nonexistent-dir/x.ini"));
  // A value cannot smuggle in a section or key of its own.
  EXPECT_FALSE(plat::WritePrivateProfileString("a", "z", "1\r\n[evil]\r\nk=v", unix_file));
  EXPECT_FALSE(plat::WritePrivateProfileString("a", "z\nq", "1", unix_file));
  EXPECT_EQ(*plat::ReadWholeFile(unix_file), "[a]\nx=1\ny=2\n");
}

// Writes over the file where it stands, as an editor that keeps the file's
// inode does: the same file, its text changed.
void OverwriteInPlace(const std::string& file, const std::string& text) {
  const int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

// The readers keep the last files they read: each read still gives the
// file's text as it is now, however it changed since.
TEST(IniRead, SeesEveryChangeOfAFileReadBefore) {
  TempDir dir;
  const std::string file = dir.File("c.ini");
  ASSERT_TRUE(plat::WriteWholeFile(file, "[s]\nk=1\n"));
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", 0, file), 1);
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", 0, file), 1);
  // Replaced by another file of the same size.
  ASSERT_TRUE(plat::WriteWholeFile(file, "[s]\nk=2\n"));
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", 0, file), 2);
  // The same file written over, in the same instant and at the same size.
  OverwriteInPlace(file, "[s]\nk=3\n");
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", 0, file), 3);
  OverwriteInPlace(file, "[s]\nk=4\nj=5\n");
  EXPECT_EQ(plat::GetProfileText("s", "j", "", file), "5");
  OverwriteInPlace(file, "[s]\n");
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", 9, file), 9);
  // Through the writer, then gone, then a folder of that name.
  ASSERT_TRUE(plat::WritePrivateProfileString("s", "k", "6", file));
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", 0, file), 6);
  ASSERT_TRUE(plat::RemoveFile(file));
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", 7, file), 7);
  ASSERT_TRUE(plat::CreateDirectoryTree(file));
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", 8, file), 8);
}

TEST(IniRead, ManyFilesReadInTurnKeepTheirOwnText) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i) {
    files.push_back(dir.File("f" + std::to_string(i) + ".ini"));
    ASSERT_TRUE(plat::WriteWholeFile(files.back(), "[s]\nk=" + std::to_string(i) + "\n"));
  }
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 9; ++i) EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", -1, files[i]), i) << i;
  OverwriteInPlace(files[0], "[s]\nk=10\n");
  EXPECT_EQ(plat::GetPrivateProfileInt("s", "k", -1, files[0]), 10);
}

}  // namespace
