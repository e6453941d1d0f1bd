#include "platform/system/file_chooser.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/files/files.h"
#include "private_x_server.h"
#include "platform/text/text_codec.h"
#include "pump_until.h"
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
  // Over the game's window, which the dialog belongs to.
  FileChooserRequest owned = request;
  owned.parent = 0x2a00005;
  EXPECT_EQ(DesktopChooserCommand("/usr/bin/zenity", owned),
            (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--title=" + title, "--filename=" + folder,
                                      "--file-filter=Rep file | *.qprep", "--attach=44040197"}));
  EXPECT_EQ(DesktopChooserCommand("kdialog", owned),
            (std::vector<std::string>{"kdialog", "--attach", "44040197", "--title", title, "--getopenfilename", folder,
                                      "*.qprep|Rep file"}));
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
  ScopedEnv display_{"DISPLAY", ":77"};
  TempDir dir_;
  // No session bus: a desktop portal of the machine's must not answer here.
  ScopedEnv no_bus_{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  ScopedEnv no_runtime_bus_{"XDG_RUNTIME_DIR", dir_.path()};
  const FileChooserRequest request_{"选择录像", "/tmp", "Rep file", "*.qprep", ""};
};

TEST_F(DesktopChooserTest, TheChosenPathComesBackInTheProgramsText) {
  const std::string chosen = GbkToUtf8("/tmp/九鸦翎_2026年3月5日9时7分3秒.qprep");
  const std::string zenity = FakeDialog(dir_, "zenity", "echo '" + chosen + "'\n");
  EXPECT_EQ(ChooseFileWithDesktop(request_, {dir_.File("missing"), zenity}),
            std::optional<std::string>(Utf8ToGbk(chosen)));
  EXPECT_NE(ReadWholeFile(dir_.File("args")).value_or("").find("--file-selection"), std::string::npos);
}

// Without a session bus a GTK dialog's settings would go to a dconf it cannot
// reach, a warning on the terminal for each: the dialog keeps them in memory.
// With a bus, or a backend of the user's, its environment is left as it is.
TEST_F(DesktopChooserTest, WithoutASessionBusTheDialogKeepsItsSettingsInMemory) {
  // The dialog answers with the settings backend it was given.
  const std::string zenity = FakeDialog(dir_, "zenity", "echo \"/tmp/${GSETTINGS_BACKEND:-none}.qprep\"\n");
  const std::string bus_dir = dir_.File("run/");
  ASSERT_EQ(mkdir(bus_dir.c_str(), 0700), 0);
  {
    // A socket where a session's bus would be.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::snprintf(at.sun_path, sizeof at.sun_path, "%sbus", bus_dir.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    close(s);
  }
  const struct {
    const char* name;
    std::optional<std::string> address, runtime, backend;
    const char* given;
  } cases[] = {
      {"no bus", std::nullopt, dir_.path(), std::nullopt, "memory"},
      {"no runtime folder", std::nullopt, std::nullopt, std::nullopt, "memory"},
      {"a bus address", "unix:path=" + dir_.File("nobody"), dir_.path(), std::nullopt, "none"},
      {"the runtime folder's bus", std::nullopt, bus_dir, std::nullopt, "none"},
      {"the user's backend", std::nullopt, dir_.path(), "keyfile", "keyfile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address), runtime("XDG_RUNTIME_DIR", c.runtime),
        backend("GSETTINGS_BACKEND", c.backend);
    EXPECT_EQ(ChooseFileWithDesktop(request_, {zenity}), std::optional<std::string>("/tmp/" + std::string(c.given) + ".qprep"));
  }
}

TEST_F(DesktopChooserTest, ACancelledDialogChoosesNothingAndNoDialogIsNone) {
  const std::string kdialog = FakeDialog(dir_, "kdialog", "exit 1\n");
  EXPECT_EQ(ChooseFileWithDesktop(request_, {kdialog}), std::optional<std::string>(std::string()));
  // Not a path: nothing chosen either.
  const std::string odd = FakeDialog(dir_, "zenity", "echo 'relative.qprep'\n");
  EXPECT_EQ(ChooseFileWithDesktop(request_, {odd}), std::optional<std::string>(std::string()));
  EXPECT_EQ(ChooseFileWithDesktop(request_, {dir_.File("missing")}), std::nullopt);
  // Outside a desktop session no dialog is looked for.
  ScopedEnv no_x("DISPLAY", std::nullopt), no_wayland("WAYLAND_DISPLAY", std::nullopt);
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

namespace plat {
namespace {

// What a tool prints about the test's display.
std::string XOutput(const std::string& display, std::vector<std::string> argv, const TempDir& dir) {
  return RunOnDisplay(display, std::move(argv), dir.File("x.txt"));
}

// The id of the top-level window whose line in the tree names `title`, or empty.
std::string WindowTitled(const std::string& tree, const std::string& title) {
  std::istringstream lines(tree);
  for (std::string line; std::getline(lines, line);)
    if (line.find("\"" + title + "\"") != std::string::npos) {
      const size_t at = line.find("0x");
      if (at != std::string::npos) return line.substr(at, line.find(' ', at) - at);
    }
  return {};
}

// The real zenity's file dialog stays above the game's window, though it
// takes no parent for that dialog itself.
TEST(DesktopChooserOnX, ZenitysDialogIsKeptAboveTheGamesWindow) {
  const bool ci = std::getenv("CI") && *std::getenv("CI");
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/zenity", "/usr/bin/xmessage", "/usr/bin/xwininfo", "/usr/bin/xprop",
                           "/usr/bin/xdotool"})
    if (access(tool, X_OK) != 0) {
      // The suite's packages bring them all (zenity with metacity).
      if (ci) ADD_FAILURE() << tool << " is not installed";
      GTEST_SKIP() << tool << " is not installed";
    }
  TempDir dir;
  PrivateXServer server(dir.File("xvfb.txt"));
  ASSERT_FALSE(server.display().empty());
  const std::string display = server.display();
  ChildProcess parent({"/usr/bin/xmessage", "-title", "game-window", "game"}, {"DISPLAY=" + display}, dir.File("xm.txt"));
  std::string parent_id;
  qp_test::WaitUntil([&] {
    parent_id = WindowTitled(XOutput(display, {"/usr/bin/xwininfo", "-root", "-tree"}, dir), "game-window");
    return !parent_id.empty();
  }, qp_test::milliseconds(10000), qp_test::milliseconds(100));
  ASSERT_FALSE(parent_id.empty());

  ScopedEnv on_x("DISPLAY", display), no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt),
      runtime("XDG_RUNTIME_DIR", dir.path()), home("HOME", dir.path()), no_at("NO_AT_BRIDGE", "1");
  FileChooserRequest request{"选择录像", dir.path(), "Rep file", "*.qprep", ""};
  request.parent = std::stoul(parent_id, nullptr, 16);
  std::optional<std::string> chosen;
  std::thread chooser([&] { chosen = ChooseFileWithDesktop(request, {"/usr/bin/zenity"}); });
  std::string dialog, transient;
  const std::string title = GbkToUtf8("选择录像");
  qp_test::WaitUntil([&] {
    if (dialog.empty()) dialog = WindowTitled(XOutput(display, {"/usr/bin/xwininfo", "-root", "-tree"}, dir), title);
    if (!dialog.empty()) transient = XOutput(display, {"/usr/bin/xprop", "-id", dialog, "WM_TRANSIENT_FOR"}, dir);
    return transient.find(parent_id) != std::string::npos;
  }, qp_test::milliseconds(20000), qp_test::milliseconds(100));
  EXPECT_FALSE(dialog.empty()) << "zenity's dialog did not show";
  EXPECT_NE(transient.find("window id # " + parent_id), std::string::npos) << transient;
  // The dialog's program is ended; nothing was chosen.
  if (!dialog.empty()) XOutput(display, {"/usr/bin/xdotool", "windowkill", dialog}, dir);
  chooser.join();
  EXPECT_EQ(chosen, std::optional<std::string>(std::string()));
}

}  // namespace
}  // namespace plat
