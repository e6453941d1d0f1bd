/*
 * Runs the portal file chooser against a private session bus, where a fake portal answers, stays
 * silent or refuses as each test asks. The result has three states that the tests keep apart: a
 * path is the chosen file, an empty string means a dialog was shown but gave no usable file, and
 * nullopt means no dialog was shown, so the next chooser may be tried. Further tests cover the
 * decoding of file URIs, the search for the bus address, and the order in which the portal and the
 * dialog program are tried.
 */
#include "platform/system/portal_file_chooser.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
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

// An escape is two hex digits of either case, so "my%20game%25" becomes "my game%". A cut-off
// "%2", a non-hex "%zz" and a "%00", which would end a C string early, refuse the whole URI rather
// than being passed through. In the "%2Ftmp" case the escaped slash stands where the host belongs,
// and it must not be decoded into the start of a path.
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

  // Declared before the bus because the bus is built from its path. Members are destroyed in
  // reverse order, so the bus goes before its folder does.
  TempDir dir_;
  PrivateSessionBus bus_{dir_.path()};
  // The folder is given in the game's form, in the narrow literals' charset and with a closing
  // backslash; the portal must receive it as UTF-8 with forward slashes.
  const FileChooserRequest request_{"选择录像", dir_.path() + "录像\\", "Rep file", "*.qprep", ""};
  // Short, so that a portal that says nothing ends the test soon.
  const PortalWaits quick_{2000, 2000};
};

TEST_F(PortalChooserTest, TheDialogIsAskedInTheDesktopsText) {
  // The braces hold the portal's manner, its response code, the URIs it returns and its version.
  // Code 1 is a cancelled dialog, hence the empty string rather than nullopt below.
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

  // Over the game's window, named as the portal names X11 windows.
  FileChooserRequest owned = request_;
  // The window id is written in lower-case hex without a 0x prefix, so 0x2a00005 becomes
  // "x11:2a00005".
  owned.parent = 0x2a00005;
  EXPECT_EQ(ChooseFileWithPortal(owned, bus_.address(), quick_), std::optional<std::string>(std::string()));
  EXPECT_EQ(portal.seen().parent, "x11:2a00005");
}

// At version 2 the dialog is still asked for, but without the starting folder that version 3 is
// sent.
TEST_F(PortalChooserTest, AnOlderPortalIsNotGivenAFolder) {
  FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kAnswers, 1, {}, 2});
  ASSERT_TRUE(portal.ready());
  EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::optional<std::string>(std::string()));
  EXPECT_EQ(portal.seen().open_calls, 1);
  EXPECT_FALSE(portal.seen().has_folder);
}

// A code other than 0 outweighs any URI sent with it. With code 0 the first URI decides, and one
// that is no local file gives an empty string, not nullopt: the user has already seen a dialog and
// must not get a second one.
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
    // Made anew for each case, so open_calls starts from zero and the last portal has left the
    // bus.
    FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kAnswers, c.code, c.uris, 3});
    ASSERT_TRUE(portal.ready()) << c.what;
    EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::optional<std::string>(c.chosen)) << c.what;
    EXPECT_EQ(portal.seen().open_calls, 1) << c.what;
  }
}

// The two waits are told apart by shortening one at a time: the second, 200 ms here, limits the
// user's answer after the dialog opened, and the first limits the reply to the opening call
// itself.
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

// Four ways to have no chooser: a bus without a portal, an empty address, a socket path where
// nobody listens, and a portal that lacks the file chooser.
TEST_F(PortalChooserTest, WithoutAPortalFileChooserTheNextIsTried) {
  EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::nullopt);
  EXPECT_EQ(ChooseFileWithPortal(request_, "", quick_), std::nullopt);
  EXPECT_EQ(ChooseFileWithPortal(request_, "unix:path=" + dir_.File("nobus"), quick_), std::nullopt);
  FakeDesktopPortal portal(bus_.address(), {FakeDesktopPortal::Manner::kNoChooser, 0, {}, 3});
  ASSERT_TRUE(portal.ready());
  EXPECT_EQ(ChooseFileWithPortal(request_, bus_.address(), quick_), std::nullopt);
}

// A bus that lets the client in (the exchange of credentials) and then never
// says a word, so the greeting that ends a connection's set-up waits.
class MuteBus {
 public:
  explicit MuteBus(const std::string& path) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and one byte is left out of the copy, so the path stays terminated
    // even when it is cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 4) != 0)
      return;
    // Started last, once the socket listens and every member is initialised, since Serve reads
    // both listener_ and stop_.
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread is joined before the listener is closed, as Serve polls that descriptor until it
  // sees stop_. Its 20 ms poll bounds the wait.
  ~MuteBus() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  MuteBus(const MuteBus&) = delete;
  MuteBus& operator=(const MuteBus&) = delete;

 private:
  // The negation uses write's result, which a plain cast to void would not do for compilers that
  // warn about ignoring it.
  static void Say(int fd, const std::string& line) { (void)!write(fd, line.data(), line.size()); }
  void Serve() {
    int client = -1;
    std::string text;
    while (!stop_) {
      // With no client the second descriptor is -1, which poll skips and reports with no events.
      pollfd fds[2] = {{listener_, POLLIN, 0}, {client, POLLIN, 0}};
      if (poll(fds, 2, 20) <= 0) continue;
      // One client at a time; others wait in the listen queue. A client accepted here is read on a
      // later round, because fds[1] was filled in before it existed.
      if ((fds[0].revents & POLLIN) && client < 0) client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0 || !(fds[1].revents & (POLLIN | POLLHUP))) continue;
      char buffer[512];
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) {
        close(client);
        client = -1;
        continue;
      }
      text.append(buffer, static_cast<size_t>(n));
      // A read may bring half a line or several, so complete lines are taken off the front and the
      // rest waits for more bytes. BEGIN and the greeting after it match no answer below, which is
      // where the silence starts.
      for (size_t end; (end = text.find("\r\n")) != std::string::npos;) {
        std::string line = text.substr(0, end);
        text.erase(0, end + 2);
        if (!line.empty() && line[0] == '\0') line.erase(0, 1);  // the credentials byte
        // A bare AUTH asks which mechanisms exist; the refusal names EXTERNAL, which the client
        // can then try.
        if (line == "AUTH") Say(client, "REJECTED EXTERNAL\r\n");
        if (line.rfind("AUTH EXTERNAL", 0) == 0) Say(client, "OK 0123456789abcdef0123456789abcdef\r\n");
        if (line.rfind("NEGOTIATE_UNIX_FD", 0) == 0) Say(client, "AGREE_UNIX_FD\r\n");
      }
    }
    if (client >= 0) close(client);
  }

  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

TEST_F(PortalChooserTest, ABusThatNeverGreetsBackIsLeftAtTheDeadline) {
  MuteBus mute(dir_.File("mute"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ChooseFileWithPortal(request_, "unix:path=" + dir_.File("mute"), {300, 300}), std::nullopt);
  // Not a speed goal: the bus library's own wait for the greeting is 25 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A stand-in zenity that notes it was started and answers with a path.
std::string FakeZenity(const TempDir& dir, const std::string& utf8_path) {
  const std::string path = dir.File("zenity");
  // The script leaves a marker file, so a test can tell whether the program ran apart from what it
  // answered. The path sits in single quotes and must contain none itself.
  EXPECT_TRUE(WriteWholeFile(path, "#!/bin/sh\ntouch \"" + dir.File("zenity-ran") + "\"\necho '" + utf8_path + "'\n"));
  chmod(path.c_str(), 0755);
  return path;
}

// The order of the steps matters: nothing removes zenity's marker, so both portal cases must come
// before the one that runs it. Each portal lives in its own block, so the bus has none by then.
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
  // With the variable unset the search falls back to the runtime folder. The test cuts the closing
  // slash from that folder's path, so that joining "bus" to it gives a single slash.
  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  {
    // The private bus's socket is the runtime folder's "bus".
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().substr(0, dir_.path().size() - 1));
    EXPECT_EQ(SessionBusAddress(), "unix:path=" + dir_.File("bus"));
  }
  // This folder was never created, so there is no socket to find, and the answer is an empty
  // address instead of a newly started bus.
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.File("none"));
  EXPECT_EQ(SessionBusAddress(), "");
}

}  // namespace
}  // namespace plat
