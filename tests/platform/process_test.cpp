/*
 * Starts real programs through the spawn, wait and launch calls and checks what comes back: exit
 * statuses, failed starts, programs still running. URL opening is first tested with a launcher
 * that only records its arguments, so no browser starts. The failure texts are then checked
 * against launch results built by hand. The programs run by bare name, such as `test`, `sh`,
 * `sleep` and `xdg-open`, must be installed.
 */
#include "platform/system/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "temp_dir.h"

namespace plat {
namespace {

TEST(Process, ArgumentsReachTheProgramUnchanged) {
  // `test` compares its arguments: equal only if nothing split or expanded them.
  std::string tricky = "a b;$(echo x) `y` 'q' \"z\" *";
  // `test A = B` exits with 0 only when it gets three arguments and the outer two match; a split
  // or expanded string would give another status.
  auto pid = SpawnProcess({"test", tricky, "=", tricky});
  ASSERT_TRUE(pid);
  EXPECT_EQ(WaitProcess(*pid), 0);

  // A status other than 0 comes back as it is, so the 0 above is no mere default.
  pid = SpawnProcess({"false"});
  ASSERT_TRUE(pid);
  EXPECT_EQ(WaitProcess(*pid), 1);
}

TEST(Process, WhatCannotStartFails) {
  EXPECT_FALSE(SpawnProcess({}));
  EXPECT_FALSE(SpawnProcess({""}));
  EXPECT_FALSE(SpawnProcess({"/nonexistent/program"}));
  // The length 3 keeps the NUL inside the string. A C argument ends at its first NUL, so the
  // program would have received just "a"; the start is refused instead.
  EXPECT_FALSE(SpawnProcess({"true", std::string("a\0b", 3)}));
}

TEST(OpenUrl, OnlyHttpAndHttpsUrlsReachTheLauncher) {
  struct Case {
    std::string url;
    bool opens;
  };
  const Case cases[] = {
      {"http://example.com", true},
      {"https://example.com/a/b?c=d&e=%20#top", true},
      {"HTTPS://Example.COM/", true},
      {"http://127.0.0.1:8080/x", true},
      {"", false},
      {"http://", false},
      {"https://", false},
      {"http:///etc/passwd", false},
      {"http:/example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:a@example.com", false},
      {"example.com", false},
      {" http://example.com", false},
      {"-http://example.com", false},
      {"http://exa mple.com", false},
      {"http://example.com/\tx", false},
      {"http://example.com/\nrm -rf ~", false},
      {"http://example.com/\r", false},
      {std::string("http://example.com/\0x", 21), false},
      {"http://example.com/\x7f", false},
      {"http://example.com/\xd6\xd0", false},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> launched;
    auto launcher = [&launched](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return true;
    };
    EXPECT_EQ(IsOpenableUrl(c.url), c.opens) << c.url;
    // The launcher reports success, so a false here can only come from the check of the URL.
    EXPECT_EQ(OpenUrl(c.url, launcher), c.opens) << c.url;
    if (c.opens) {
      ASSERT_EQ(launched.size(), 1u) << c.url;
      EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.url}));
    } else {
      EXPECT_TRUE(launched.empty()) << c.url;
    }
  }
}

TEST(OpenUrl, LauncherFailureIsReported) {
  EXPECT_FALSE(OpenUrl("https://example.com", [](const std::vector<std::string>&) { return false; }));
}

TEST(Process, AWatchedLaunchTellsAFailedStartAnEarlyEndOrAProgramStillRunning) {
  LaunchResult missing = LaunchAndWatch({"/nonexistent/program"}, 0);
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.spawn_error, ENOENT);
  // A generous wait: it returns as soon as the program ends.
  LaunchResult ended = LaunchAndWatch({"sh", "-c", "exit 3"}, 60000);
  EXPECT_TRUE(ended.started);
  EXPECT_EQ(ended.exit_status, 3);
  // With no wait the call returns while `sleep` runs on, and the exit status stays empty; a status
  // of 0 would count as present and fail.
  LaunchResult running = LaunchAndWatch({"sleep", "2"}, 0);
  EXPECT_TRUE(running.started);
  EXPECT_FALSE(running.exit_status);
}

TEST(OpenUrl, AFailureIsToldInWords) {
  struct Case {
    LaunchResult launch;
    std::string told;
  } cases[] = {
      {{false, ENOENT, std::nullopt}, "找不到打开网页的程序xdg-open，请安装xdg-utils。"},
      {{true, 0, std::nullopt}, ""},
      {{true, 0, 0}, ""},
      {{true, 0, 3}, "没有找到可用的浏览器。"},
      {{true, 0, 4}, "浏览器没能打开这个网页。"},
      {{true, 0, 1}, "xdg-open出错，退出码1。"},
  };
  // A program still running (no status) and one that ended with 0 both give an empty text, meaning
  // no failure.
  for (const Case& c : cases) EXPECT_EQ(DescribeOpenFailure(c.launch), c.told);
  EXPECT_EQ(OpenUrlTellingWhy("file:///etc/passwd", 0), "只能打开http或https网址。");
}

// An opener's own chatter never reaches the program's terminal; its exit
// status says what the user needs, in words.
TEST(OpenUrl, TheOpenersOutputStaysOffTheTerminal) {
  TempDir dir;
  const std::string caught = dir.File("terminal");
  // Text still buffered would otherwise be written into the file once descriptors 1 and 2 point
  // there.
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = ::dup(1), saved_err = ::dup(2);
  const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 1);
  ::dup2(file, 2);
  // The streams are put back before the next check, so that a failure is printed on the terminal
  // and not into the file.
  const LaunchResult quiet = LaunchAndWatch({"sh", "-c", "echo noise; echo noise >&2; exit 4"}, 60000, true);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  ::close(saved_out);
  ::close(saved_err);
  ::close(file);
  EXPECT_EQ(quiet.exit_status, 4);
  // The "?" makes a file that cannot be read fail, where an empty one passes.
  EXPECT_EQ(ReadWholeFile(caught).value_or("?"), "");
  // The same status 4 that speaks of the browser for a URL speaks of the file manager when the
  // second argument is true.
  EXPECT_EQ(DescribeOpenFailure(quiet, true), "文件管理器没能打开这个文件夹。");
  EXPECT_EQ(DescribeOpenFailure({true, 0, 2}, true), "文件夹不存在。");
  EXPECT_EQ(DescribeOpenFailure({true, 0, 0}, true), "");
  EXPECT_EQ(OpenFolderTellingWhy("relative/folder", 0), "只能打开本机的文件夹。");
  EXPECT_EQ(OpenFolderTellingWhy("--help", 0), "只能打开本机的文件夹。");
}

// The desktop's opener comes with the program's packages.
TEST(OpenUrl, TheDesktopOpenerIsInstalled) {
  EXPECT_EQ(LaunchAndWatch({"xdg-open", "--version"}, 60000).exit_status, 0);
}

}  // namespace
}  // namespace plat
