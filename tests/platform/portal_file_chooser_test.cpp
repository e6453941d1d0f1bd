#include "platform/system/portal_file_chooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_desktop_portal.h"
#include "platform/files/files.h"
#include "platform/system/file_chooser.h"
#include "platform/text/text_codec.h"
#include "private_session_bus.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace plat {
namespace {

// UTF-8 written as such, whatever the narrow literals' charset.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(LocalPathOfFileUri, OnlyLocalFilesAreTakenAndDecoded) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///tmp/a.qprep", "/tmp/a.qprep"},
      {"file://localhost/tmp/a.qprep", "/tmp/a.qprep"},
      {"FILE:///tmp/a.qprep", "/tmp/a.qprep"},
      {"file:///tmp/my%20game%25.qprep", "/tmp/my game%.qprep"},
      {"file:///tmp/%E4%B9%9D%e9%b8%a6%E7%BF%8E.qprep", Utf8(u8"/tmp/九鸦翎.qprep")},
      {"file://otherhost/tmp/a.qprep", std::nullopt},
      {"file:tmp/a.qprep", std::nullopt},
      {"file://", std::nullopt},
      {"https://example.com/a.qprep", std::nullopt},
      {"/tmp/a.qprep", std::nullopt},
      {"file:///tmp/a%2", std::nullopt},
      {"file:///tmp/a%zz.qprep", std::nullopt},
      {"file:///tmp/a%00.qprep", std::nullopt},
      {"file:///tmp/a.qprep?x=1", std::nullopt},
      {"file://%2Ftmp/a.qprep", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalPathOfFileUri(c.uri), c.path) << c.uri;
}

class PortalChooserTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start"; }

  TempDir dir_;
  PrivateSessionBus bus_{dir_.path()};
  const FileChooserRequest request_{"选择录像", dir_.path() + "录像\\", "Rep file", "*.qprep"};
  // Short, so that a portal that says nothing ends the test soon.
  const PortalWaits quick_{2000, 2000};
};

TEST_F(PortalChooserTest, TheDialogIsAskedInTheDesktopsText) {
  FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kAnswers, 1, {}, 3});
  ASSERT_TRUE(portal.ready());
  EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::optional<std::string>(std::string()));
  const FakeDesktopPortal::Seen seen = portal.seen();
  EXPECT_EQ(seen.open_calls, 1);
  EXPECT_EQ(seen.parent, "");
  EXPECT_EQ(seen.title, Utf8(u8"选择录像"));
  EXPECT_TRUE(seen.modal);
  EXPECT_FALSE(seen.token.empty());
  EXPECT_EQ(seen.filter_name, "Rep file");
  EXPECT_EQ(seen.current_filter_name, "Rep file");
  EXPECT_EQ(seen.patterns, (std::vector<std::pair<uint32_t, std::string>>{{0, "*.qprep"}}));
  EXPECT_TRUE(seen.has_folder);
  EXPECT_EQ(seen.folder, dir_.path() + Utf8(u8"录像/"));
  EXPECT_EQ(seen.closes, 0);
}

TEST_F(PortalChooserTest, AnOlderPortalIsNotGivenAFolder) {
  FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kAnswers, 1, {}, 2});
  ASSERT_TRUE(portal.ready());
  EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::optional<std::string>(std::string()));
  EXPECT_EQ(portal.seen().open_calls, 1);
  EXPECT_FALSE(portal.seen().has_folder);
}

TEST_F(PortalChooserTest, TheAnswerIsTheChosenLocalFileOrNothing) {
  struct Case {
    const char* what;
    uint32_t code;
    std::vector<std::string> uris;
    std::string chosen;  // GBK
  } cases[] = {
      {"chosen", 0, {"file:///tmp/%E4%B9%9D%E9%B8%A6%E7%BF%8E%20a.qprep"}, "/tmp/九鸦翎 a.qprep"},
      {"the first of several", 0, {"file:///tmp/a.qprep", "file:///tmp/b.qprep"}, "/tmp/a.qprep"},
      {"cancelled", 1, {}, ""},
      {"ended otherwise", 2, {}, ""},
      {"cancelled with a file", 1, {"file:///tmp/a.qprep"}, ""},
      {"no file", 0, {}, ""},
      {"not a file", 0, {"https://example.com/a.qprep"}, ""},
      {"another host", 0, {"file://otherhost/tmp/a.qprep"}, ""},
      {"a bad escape", 0, {"file:///tmp/a%0"}, ""},
  };
  for (const Case& c : cases) {
    FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kAnswers, c.code, c.uris, 3});
    ASSERT_TRUE(portal.ready()) << c.what;
    EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::optional<std::string>(c.chosen)) << c.what;
    EXPECT_EQ(portal.seen().open_calls, 1) << c.what;
  }
}

TEST_F(PortalChooserTest, APortalThatNeverAnswersIsClosedAtItsDeadline) {
  {
    FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kSilent, 0, {}, 3});
    ASSERT_TRUE(portal.ready());
    // The dialog was shown: nothing chosen, and it is closed.
    EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), {2000, 200}), std::optional<std::string>(std::string()));
    EXPECT_EQ(portal.seen().open_calls, 1);
    EXPECT_EQ(portal.seen().closes, 1);
  }
  {
    FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kNoReply, 0, {}, 3});
    ASSERT_TRUE(portal.ready());
    // No dialog was shown: the next chooser is tried.
    EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), {200, 2000}), std::nullopt);
    EXPECT_EQ(portal.seen().open_calls, 1);
  }
}

TEST_F(PortalChooserTest, WithoutAPortalFileChooserTheNextIsTried) {
  EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::nullopt);
  EXPECT_EQ(ChooseFileWithPortal(request_, "", quick_), std::nullopt);
  EXPECT_EQ(ChooseFileWithPortal(request_, "unix:path=" + dir_.File("nobus"), quick_), std::nullopt);
  FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kNoChooser, 0, {}, 3});
  ASSERT_TRUE(portal.ready());
  EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::nullopt);
}

// A stand-in zenity that notes it was started and answers with a path.
std::string FakeZenity(const TempDir& dir, const std::string& utf8_path) {
  const std::string path = dir.File("zenity");
  EXPECT_TRUE(WriteWholeFile(path, "#!/bin/sh\ntouch \"" + dir.File("zenity-ran") + "\"\necho '" + utf8_path + "'\n"));
  chmod(path.c_str(), 0755);
  return path;
}

TEST_F(PortalChooserTest, ThePortalComesFirstThenTheDialogProgram) {
  ScopedEnv display("DISPLAY", ":77");
  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus_.address());
  const std::string zenity = FakeZenity(dir_, "/tmp/from-zenity.qprep");
  EXPECT_EQ(SessionBusAddress(), bus_.address());
  {
    FakeDesktopPortal portal(bus_.address(),
                             {FakeDesktopPortal::Manner::kAnswers, 0, {"file:///tmp/from-portal.qprep"}, 3});
    ASSERT_TRUE(portal.ready());
    EXPECT_EQ(ChooseFileWithDesktop(request_, {zenity}), std::optional<std::string>("/tmp/from-portal.qprep"));
    EXPECT_FALSE(FileExists(dir_.File("zenity-ran")));
  }
  {
    // The user cancelled the portal's dialog: no second dialog.
    FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kAnswers, 1, {}, 3});
    ASSERT_TRUE(portal.ready());
    EXPECT_EQ(ChooseFileWithDesktop(request_, {zenity}), std::optional<std::string>(std::string()));
    EXPECT_FALSE(FileExists(dir_.File("zenity-ran")));
  }
  // No portal on the bus: zenity's dialog.
  EXPECT_EQ(ChooseFileWithDesktop(request_, {zenity}), std::optional<std::string>("/tmp/from-zenity.qprep"));
  EXPECT_TRUE(FileExists(dir_.File("zenity-ran")));
  // Neither: the caller lists the files itself.
  EXPECT_EQ(ChooseFileWithDesktop(request_, {dir_.File("missing")}), std::nullopt);
}

TEST_F(PortalChooserTest, TheSessionBusIsFoundWhereTheEnvironmentSaysAndNeverStarted) {
  {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/elsewhere");
    EXPECT_EQ(SessionBusAddress(), "unix:path=/run/elsewhere");
  }
  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  {
    // The private bus's socket is the runtime folder's "bus".
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().substr(0, dir_.path().size() - 1));
    EXPECT_EQ(SessionBusAddress(), "unix:path=" + dir_.File("bus"));
  }
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.File("none"));
  EXPECT_EQ(SessionBusAddress(), "");
}

}  // namespace
}  // namespace plat
