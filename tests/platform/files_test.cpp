#include "platform/files/files.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(plat::ToNativePath("share\\\xCB\xCE"), "share/\xE5\xAE\x8B");
  EXPECT_EQ(plat::JoinPath("a/", "\\b"), "a/b");
  EXPECT_EQ(plat::JoinPath("/", "b"), "/b");
}

TEST(Files, ReadWriteTreesAndFind) {
  TempDir dir;
  std::string sub = dir.File("x\\y\\z");
  ASSERT_TRUE(plat::CreateDirectoryTree(sub));
  EXPECT_TRUE(plat::DirectoryExists(dir.File("x/y/z")));
  std::string bin("a\0b\r\n", 5);
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("x\\one.QZR"), bin));
  ASSERT_TRUE(plat::AppendToFile(dir.File("x/one.QZR"), "!"));
  EXPECT_EQ(*plat::ReadWholeFile(dir.File("x/one.QZR")), bin + "!");
  EXPECT_EQ(plat::FileSize(dir.File("x/one.QZR")).value_or(0), 6u);
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("x/two.qzr"), ""));
  ASSERT_TRUE(plat::WriteWholeFile(dir.File("x/three.txt"), "t"));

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

TEST(Files, Wildcards) {
  struct { const char* pat; const char* name; bool match; } cases[] = {
      {"*.qzr", "A.QZR", true}, {"*.qzr", "a.qzr.bak", false}, {"?b*", "abc", true},
      {"?b*", "b", false},      {"*.*", "noext", true},         {"*", "", true},
      {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::WildcardMatch(c.pat, c.name), c.match) << c.pat << " " << c.name;
}

TEST(Files, SystemFolderSetting) {
  plat::SetSystemFolder("/tmp/sysf");
  EXPECT_EQ(plat::SystemFolder(), "/tmp/sysf/");
  plat::SetSystemFolder("");
  EXPECT_EQ(plat::SystemFolder().back(), '/');
}

}  // namespace
