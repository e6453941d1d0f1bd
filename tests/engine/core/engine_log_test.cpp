/*
 * Checks the text and placing of the run log and the dated game log, and what error boxes carry.
 * The fixture holds the clock still, so whole lines can be compared, and records boxes instead of
 * showing them. The last test does without the fixture and installs its own handler and presenter
 * to follow a box down to the platform.
 */
#include "engine/core/util/engine_log.h"

#include <cerrno>

#include "engine/core/util/error_box.h"
#include "platform/display/message_box.h"

#include "tests/engine/core/engine_test_env.h"

namespace {

class EngineLogTest : public EngineTestEnv {};

TEST_F(EngineLogTest, LinesArePaddedWithFiveAndSixSpaces) {
  plat::LocalTime t;
  t.year = 2016, t.month = 4, t.day = 9, t.hour = 0, t.minute = 3, t.second = 7;
  EXPECT_EQ(FormatRunLogLine(t, "x"), "2016/04/09     00:03:07     x\r\n");
  EXPECT_EQ(FormatGameLogLine(t, "x"), "2016/04/09     00:03:07      x\r\n");
  // Month, day and time are padded to two digits, but the year is written as it is.
  t.year = 987;
  EXPECT_EQ(FormatGameLogLine(t, ""), "987/04/09     00:03:07      \r\n");
}

TEST_F(EngineLogTest, RunLogStartsAfreshAndAppends) {
  WriteRunLog("old %d", 1);
  StartRunLog();
  WriteRunLog("v%d", 2);
  EXPECT_EQ(Lines("GameRun.log"),
            (std::vector<std::string>{"2016/04/19     09:05:07     GameCore Start", "2016/04/19     09:05:07     v2"}));
}

TEST_F(EngineLogTest, GameLogFileFollowsTheDateAcrossMidnight) {
  plat::LocalTime t;
  t.year = 2016, t.month = 1, t.day = 31, t.hour = 23, t.minute = 59, t.second = 59;
  clock_.SetNow(t);
  WriteGameLog("before %s", "midnight");
  t.month = 2, t.day = 1, t.hour = 0, t.minute = 0, t.second = 0;
  clock_.SetNow(t);
  // The file name is worked out at each write, so moving the clock is enough to switch files.
  WriteGameLog("after");
  EXPECT_EQ(Lines("Game20160131.log"), std::vector<std::string>{"2016/01/31     23:59:59      before midnight"});
  EXPECT_EQ(Lines("Game20160201.log"), std::vector<std::string>{"2016/02/01     00:00:00      after"});
}

TEST_F(EngineLogTest, PreformattedTextIsNotAFormat) {
  WriteGameLogText("100% %s %n");
  std::string long_text(5000, 'a');
  WriteGameLog("%s", long_text.c_str());
  auto lines = GameLog();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2016/04/19     09:05:07      100% %s %n");
  // 29 is the prefix: 10 for the date, 5 spaces, 8 for the time and 6 spaces. The long text must
  // arrive uncut.
  EXPECT_EQ(lines[1].size(), 29u + long_text.size());
}

TEST_F(EngineLogTest, LastErrorBoxNamesTheSystemMessage) {
  // Set right before the call, as other library calls may change errno.
  errno = ENOENT;
  ShowLastErrorBox("打开");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, "错误");
  EXPECT_TRUE(boxes()[0].stop_icon);
  EXPECT_FALSE(boxes()[0].owned_by_main_window);
  EXPECT_EQ(boxes()[0].text, "打开 由于以下错误而失败: No such file or directory");
}

TEST_F(EngineLogTest, UnwritableFolderLosesTheLineQuietly) {
  folder_.emplace(dir_.File("missing/"));
  WriteGameLog("lost");
  StartRunLog();
  EXPECT_FALSE(plat::FileExists(dir_.File("missing/GameRun.log")));
}

}  // namespace

namespace {

TEST(ErrorBoxOnScreen, GoesThroughThePlatformBoxWithItsIcon) {
  plat::MessageBoxRequest seen;
  // Answers at once, so no user is needed to close the box.
  plat::SetMessageBoxPresenter([&](const plat::MessageBoxRequest& r, std::function<void(int)> answer) {
    seen = r;
    answer(plat::IDOK);
  });
  SetErrorBoxHandler(&ShowErrorBoxOnScreen);
  ErrorBoxRequest box;
  box.text = "模块:<InputModule>因故障关闭!";
  box.stop_icon = true;
  ShowErrorBox(box);
  // Both settings outlive the test, and the presenter holds a reference to the local request, so
  // they must be cleared before it returns.
  SetErrorBoxHandler(nullptr);
  plat::SetMessageBoxPresenter(nullptr);
  EXPECT_EQ(seen.text, box.text);
  EXPECT_EQ(seen.caption, "wvbn");  // no title given: the program's name
  EXPECT_EQ(seen.type, plat::MB_OK | plat::MB_ICONSTOP);
}

}  // namespace
