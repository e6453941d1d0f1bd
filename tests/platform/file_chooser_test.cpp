#include "platform/system/file_chooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace plat {
namespace {

TEST(FileChooser, EachDialogProgramIsAskedInItsOwnWords) {
  const FileChooserRequest request{"选择录像", "/home/u/大厅\\replays", "Rep file", "*.qprep", "Replay Name"};
  const std::string title = GbkToUtf8("选择录像"), folder = GbkToUtf8("/home/u/大厅/replays/Replay Name");
  EXPECT_EQ(DesktopChooserCommand("/usr/bin/zenity", request),
            (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--title=" + title, "--filename=" + folder,
                                      "--file-filter=Rep file | *.qprep"}));
  EXPECT_EQ(DesktopChooserCommand("kdialog", request),
            (std::vector<std::string>{"kdialog", "--title", title, "--getopenfilename", folder, "*.qprep|Rep file"}));
}

// A stand-in dialog program: it notes its arguments and answers as told.
std::string FakeDialog(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(WriteWholeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir.File("args") + "\"\n" + body));
  chmod(path.c_str(), 0755);
  return path;
}

class DesktopChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* x = std::getenv("DISPLAY");
    saved_ = x ? x : "";
    setenv("DISPLAY", ":77", 1);
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", saved_.c_str(), 1);
  }
  TempDir dir_;
  std::string saved_;
  // No session bus: a desktop portal of the machine's must not answer here.
  ScopedEnv no_bus_{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  ScopedEnv no_runtime_bus_{"XDG_RUNTIME_DIR", dir_.path()};
  const FileChooserRequest request_{"选择录像", "/tmp", "Rep file", "*.qprep"};
};

TEST_F(DesktopChooserTest, TheChosenPathComesBackInTheProgramsText) {
  const std::string chosen = GbkToUtf8("/tmp/九鸦翎_2026年3月5日9时7分3秒.qprep");
  const std::string zenity = FakeDialog(dir_, "zenity", "echo '" + chosen + "'\n");
  EXPECT_EQ(ChooseFileWithDesktop(request_, {dir_.File("missing"), zenity}),
            std::optional<std::string>(Utf8ToGbk(chosen)));
  EXPECT_NE(ReadWholeFile(dir_.File("args")).value_or("").find("--file-selection"), std::string::npos);
}

TEST_F(DesktopChooserTest, ACancelledDialogChoosesNothingAndNoDialogIsNone) {
  const std::string kdialog = FakeDialog(dir_, "kdialog", "exit 1\n");
  EXPECT_EQ(ChooseFileWithDesktop(request_, {kdialog}), std::optional<std::string>(std::string()));
  // Not a path: nothing chosen either.
  const std::string odd = FakeDialog(dir_, "zenity", "echo 'relative.qprep'\n");
  EXPECT_EQ(ChooseFileWithDesktop(request_, {odd}), std::optional<std::string>(std::string()));
  EXPECT_EQ(ChooseFileWithDesktop(request_, {dir_.File("missing")}), std::nullopt);
  // Outside a desktop session no dialog is looked for.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(ChooseFileWithDesktop(request_, {kdialog}), std::nullopt);
}

TEST(RunCapturingOutput, TheOutputAndTheStatus) {
  std::string out;
  EXPECT_EQ(RunCapturingOutput({"sh", "-c", "echo one; exit 4"}, &out), 4);
  EXPECT_EQ(out, "one\n");
  EXPECT_EQ(RunCapturingOutput({"/nonexistent/program"}, &out), std::nullopt);
}

}  // namespace
}  // namespace plat
