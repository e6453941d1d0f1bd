// Whole games through the real program: the local server with robots, the
// local hall and the client it starts, each a process of its own, as
// ./run.sh play runs them. Offscreen the client plays one game on automatic
// play and its replay is played back; in an X window (Xvfb) the start and the
// first throw are pointer clicks sent to the window.
#include <signal.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <sstream>

#include "play_fixture.h"
#include "sanitizer_options.h"
#include "private_x_server.h"

namespace {
using namespace play_test;

// The user leads the game, so that the first turn is a lead: it has no hint
// or pass button, and a card of the hand is clicked before the throw.
class LeadingPlayTest : public PlayTest {
 protected:
  std::string ServerIni() const override { return std::string(kServerIni) + "[deal]\nFirstChair=0\n"; }
};

TEST_F(LeadingPlayTest, AGameOnAutomaticPlayOffscreenAndItsReplayPlayedBack) {
  const std::string shot = work_.File("table.jpg");
  // The first turns are clicks on a card, the turn buttons and a sort button.
  auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + shot, "QP_AUTO_GAME_ACTIONS=buttons"});
  ASSERT_TRUE(hall->started());
  // The client ends by itself after the game, and the hall with it.
  const std::optional<int> status = hall->Wait(Left(kGameWait));
  ASSERT_TRUE(status) << Read(hall_log_) << Read(server_log_);
  EXPECT_EQ(*status, 0) << Read(hall_log_);
  const std::string hall_text = Read(hall_log_);
  EXPECT_NE(hall_text.find("wvbn: start pressed"), std::string::npos) << hall_text;
  EXPECT_NE(hall_text.find("wvbn: auto-play on"), std::string::npos) << hall_text;
  // Each click reached its button, before auto-play took the turns over; a
  // click that missed leaves the turn to run out on the server.
  const size_t lead = hall_text.find("wvbn: clicking a card");
  EXPECT_NE(lead, std::string::npos) << hall_text;
  EXPECT_LT(hall_text.find("wvbn: throw button pressed", lead), hall_text.find("wvbn: clicking pass")) << hall_text;
  for (const char* button : {"pass", "hint", "throw", "sort"}) {
    SCOPED_TRACE(button);
    const size_t clicked = hall_text.find(std::string("wvbn: clicking ") + button);
    const size_t pressed = hall_text.find(std::string("wvbn: ") + button + " button pressed", clicked);
    EXPECT_NE(clicked, std::string::npos) << hall_text;
    EXPECT_NE(pressed, std::string::npos) << hall_text;
    if (std::string(button) != "sort") {
      EXPECT_LT(pressed, hall_text.find("wvbn: auto-play on")) << hall_text;
    }
  }
  std::smatch sort_before, sort_after;
  ASSERT_TRUE(std::regex_search(hall_text, sort_before, std::regex("wvbn: clicking sort, mode (\\d+)"))) << hall_text;
  ASSERT_TRUE(std::regex_search(hall_text, sort_after, std::regex("wvbn: sort mode now (\\d+)"))) << hall_text;
  EXPECT_NE(sort_before[1], sort_after[1]) << "the sort button changed how the hand is sorted";
  EXPECT_NE(Read(server_log_).find("user 1001 passes"), std::string::npos) << Read(server_log_);
  ExpectSameScores("wvbn: game over, scores by chair");
  // The score lines the chat shows, one per chair, the own one first.
  // The program prints in the terminal's UTF-8.
  EXPECT_NE(hall_text.find(reinterpret_cast<const char*>(u8"wvbn:  [本机玩家]")), std::string::npos) << hall_text;
  EXPECT_TRUE(IsJpegFile(shot)) << hall_text;
  KeepInShots(shot, "play_offscreen_game_over.jpg");

  // The replay of that game, played back by the client alone to its end.
  const std::string replay = FindReplay();
  ASSERT_FALSE(replay.empty()) << hall_text;
  const std::string replay_shot = work_.File("replay.jpg");
  const std::string replay_log = work_.File("replay.txt");
  Child client({program_, replay},
               {"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                "XDG_DATA_HOME=" + work_.File("data"), "QP_AUTO_GAME=" + replay_shot,
                "QP_SYSTEM_FOLDER=" + work_.File("dist/hall/system/"),
                qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
               replay_log);
  ASSERT_TRUE(client.started());
  const std::optional<int> replay_status = client.Wait(kReplayWait);
  ASSERT_TRUE(replay_status) << Read(replay_log);
  EXPECT_EQ(*replay_status, 0) << Read(replay_log);
  const std::string replay_text = Read(replay_log);
  EXPECT_TRUE(std::regex_search(replay_text, std::regex("wvbn: replay of [1-9]\\d* steps playing"))) << replay_text;
  EXPECT_EQ(Scores(replay_text, "wvbn: replay over, scores by chair"),
            Scores(Read(server_log_), "game 1 ends, scores"))
      << replay_text;
  EXPECT_TRUE(IsJpegFile(replay_shot)) << replay_text;
  KeepInShots(replay_shot, "play_replay_over.jpg");
}

// ---- In an X window

size_t UserMoves(const std::string& server_log) {
  const std::regex move("user 1001 (plays|passes)");
  return size_t(std::distance(std::sregex_iterator(server_log.begin(), server_log.end(), move), std::sregex_iterator()));
}

bool HaveProgram(const char* path) { return access(path, X_OK) == 0; }

// Header word `i` of an XWD dump (big-endian), 0 past its end.
uint32_t XwdWord(const std::string& d, size_t i) {
  if (d.size() < 4 * i + 4) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(d.data() + 4 * i);
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// An XWD window dump (ZPixmap, 32 bits a pixel) as a PNG file; false when the
// dump is of another kind.
bool XwdToPng(const std::string& xwd, const std::string& png, int* shown_pixels) {
  const std::string d = Read(xwd);
  auto word = [&](size_t i) { return XwdWord(d, i); };
  const uint32_t header = word(0), format = word(2), width = word(4), height = word(5), byte_order = word(7);
  const uint32_t bpp = word(11), line = word(12), colours = word(19);
  if (format != 2 || bpp != 32 || width == 0 || height == 0 || width > 8192 || height > 8192 || line < 4 * width)
    return false;
  const size_t start = size_t(header) + size_t(colours) * 12;
  if (d.size() < start + size_t(line) * height) return false;
  skin::Bitmap image{static_cast<int>(width), static_cast<int>(height)};
  *shown_pixels = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(d.data() + start + size_t(y) * line + 4 * x);
      const uint32_t v = byte_order == 0 ? uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]
                                         : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
      image.At(int(x), int(y)) = 0xFF000000u | (v & 0xFFFFFF);
      if (v & 0xFFFFFF) ++*shown_pixels;
    }
  return plat::WriteWholeFile(png, skin::PngFile(image));
}

// Where X puts window `id` and how large it is: x, y, width, height.
std::optional<std::array<int, 4>> Geometry(const std::string& xdotool_output) {
  std::smatch m;
  static const std::regex re("Position: (-?\\d+),(-?\\d+)[^\\n]*\\n\\s*Geometry: (\\d+)x(\\d+)");
  if (!std::regex_search(xdotool_output, m, re)) return std::nullopt;
  return std::array<int, 4>{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// Of the window's pixels in columns [from, to), the share that is not black.
double ShownShare(const std::string& xwd, int from, int to) {
  const std::string d = Read(xwd);
  auto word = [&](size_t i) { return XwdWord(d, i); };
  const uint32_t header = word(0), width = word(4), height = word(5), byte_order = word(7);
  const uint32_t bpp = word(11), line = word(12);
  const size_t start = size_t(header) + size_t(word(19)) * 12;
  if (bpp != 32 || from < 0 || to > int(width) || from >= to || d.size() < start + size_t(line) * height) return 0;
  size_t shown = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (int x = from; x < to; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(d.data() + start + size_t(y) * line + 4 * size_t(x));
      if (byte_order == 0 ? (p[0] | p[1] | p[2]) : (p[1] | p[2] | p[3])) ++shown;
    }
  return double(shown) / (double(height) * (to - from));
}

// The red, green and blue of the window's pixel (x, y); black outside.
std::array<int, 3> PixelAt(const std::string& xwd, int x, int y) {
  const std::string d = Read(xwd);
  auto word = [&](size_t i) { return XwdWord(d, i); };
  const uint32_t header = word(0), width = word(4), height = word(5), byte_order = word(7);
  const uint32_t bpp = word(11), line = word(12);
  const size_t at = size_t(header) + size_t(word(19)) * 12 + size_t(y) * line + 4 * size_t(x);
  if (bpp != 32 || x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height || d.size() < at + 4) return {0, 0, 0};
  const auto* p = reinterpret_cast<const unsigned char*>(d.data() + at);
  return byte_order == 0 ? std::array<int, 3>{p[2], p[1], p[0]} : std::array<int, 3>{p[1], p[2], p[3]};
}

class XWindowPlayTest : public PlayTest {
 protected:
  void SetUp() override {
    if (!HaveProgram("/usr/bin/Xvfb") || !HaveProgram("/usr/bin/xdotool") || !HaveProgram("/usr/bin/xwd"))
      GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    PlayTest::SetUp();
    if (HasFatalFailure()) return;
    // A new user sees the new-player guide first; one who has seen it does not.
    std::string ini = Read(work_.File("dist/wvbn.ini"));
    const char* const from = NewUser() ? "GuideRemind=1" : "GuideRemind=0";
    const size_t at = ini.find(from);
    if (at != std::string::npos) ini.replace(at, 13, NewUser() ? "GuideRemind=0" : "GuideRemind=1");
    else if (!NewUser()) ini += "\n[GAMESET]\nGuideRemind=1\n";
    (void)plat::WriteWholeFile(work_.File("dist/wvbn.ini"), ini);
    // An X server of the test's own, on a display it picks itself.
    xvfb_ = std::make_unique<PrivateXServer>(work_.File("xvfb.txt"), Screen());
    display_ = xvfb_->display();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }

  // xdotool or xwd against the test's display; its output.
  std::string X(std::vector<std::string> argv) { return RunOnDisplay(display_, std::move(argv), work_.File("x.txt"), kStepWait); }

  void Click(const std::string& window, const std::string& x, const std::string& y) {
    X({"/usr/bin/xdotool", "mousemove", "--window", window, x, y, "click", "1"});
  }

  // Dumps the window into `xwd` until two dumps in a row are the same (what
  // was moving, a deal, a box flying in, has come to rest) or `wait` is up.
  bool DumpUntilStill(const std::string& window, const std::string& xwd, std::chrono::milliseconds wait) {
    std::string last;
    return qp_test::PumpUntil([&] {
      X({"/usr/bin/xwd", "-id", window, "-silent", "-out", xwd});
      std::string now = Read(xwd);
      const bool still = !now.empty() && now == last;
      last = std::move(now);
      return still;
    }, qp_test::SleepStep(qp_test::milliseconds(100)), wait);
  }

  // The window as the X server shows it, kept in the build tree's shots as `name`.
  // A window drawn late is dumped again until it shows something or the step's
  // time is up; with `at_rest`, until its picture also stopped changing.
  void Shoot(const std::string& window, const std::string& name, bool at_rest = false) {
    const std::string xwd = work_.File("shot.xwd"), png = work_.File(name);
    int shown = 0;
    bool converted = false;
    qp_test::PumpUntil([&] {
      X({"/usr/bin/xwd", "-id", window, "-silent", "-out", xwd});
      converted = XwdToPng(xwd, png, &shown);
      return converted && shown > 1000;
    }, qp_test::SleepStep(qp_test::milliseconds(100)), Left(kStepWait));
    if (at_rest && DumpUntilStill(window, xwd, kRestWait)) converted = XwdToPng(xwd, png, &shown);
    EXPECT_TRUE(converted) << name;
    EXPECT_GT(shown, 1000) << name << ": the window showed nothing";
    KeepInShots(png, name);
  }

  std::optional<std::array<int, 4>> Where(const std::string& window) {
    return Geometry(X({"/usr/bin/xdotool", "getwindowgeometry", window}));
  }

  // Where the window is once it has stayed put for a second.
  std::optional<std::array<int, 4>> Settled(const std::string& window) {
    std::optional<std::array<int, 4>> last = Where(window), now;
    int still = 0;
    qp_test::PumpUntil([&] { return still >= 5; }, [&](qp_test::milliseconds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      now = Where(window);
      still = now == last ? still + 1 : 0;
      last = now;
      return true;
    }, kStepWait);
    return last;
  }

  // A drag of the first button from (x, y) in the window by (dx, dy), in
  // `steps` moves; with `follow`, each move once the window has followed the last.
  void Drag(const std::string& window, int x, int y, int dx, int dy, int steps, bool follow) {
    X({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "mousedown", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int step = 0; step < steps; ++step) {
      X({"/usr/bin/xdotool", "mousemove_relative", "--", std::to_string(dx / steps), std::to_string(dy / steps)});
      if (follow) Settled(window);
    }
    X({"/usr/bin/xdotool", "mouseup", "1"});
  }

  // The visible window of the process whose pid the pattern's first group names in `log`.
  std::string WindowOf(const std::string& log, const std::string& pattern) {
    std::string text;
    auto pid = WaitFor(log, pattern, kStepWait, &text);
    if (!pid) return {};
    return MainWindowOf((*pid)[1]);
  }

  // The program's main window: while it connects, a slow machine shows the small
  // waiting box, a window of its own of the same process, for some seconds first.
  std::string MainWindowOf(const std::string& pid) {
    static const std::regex size("Geometry: (\\d+)x(\\d+)");
    std::string main;
    qp_test::PumpUntil([&] {
      std::istringstream windows(X({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", pid}));
      for (std::string window; std::getline(windows, window);) {
        const std::string geometry = X({"/usr/bin/xdotool", "getwindowgeometry", window});
        std::smatch m;
        if (std::regex_search(geometry, m, size) && std::stoi(m[1]) >= 640 && std::stoi(m[2]) >= 480) main = window;
      }
      return !main.empty();
    }, qp_test::SleepStep(qp_test::milliseconds(200)), kStepWait);
    return main;
  }

  // Openbox on the test's display, once it names itself on the root window.
  std::unique_ptr<Child> StartManager() {
    auto manager = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                           std::vector<std::string>{"DISPLAY=" + display_, "HOME=" + work_.File("")},
                                           work_.File("openbox.txt"));
    qp_test::PumpUntil([&] {
      return !manager->started() ||
             X({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
    }, qp_test::SleepStep(qp_test::milliseconds(100)), kStepWait);
    return manager;
  }

  virtual bool NewUser() const { return false; }
  virtual const char* Screen() const { return "1280x1024x24"; }

  std::unique_ptr<PrivateXServer> xvfb_;
  std::string display_;
};

// A new user on a 1280 x 800 screen, the whole game looked at.
class NewUserXWindowPlayTest : public XWindowPlayTest {
 protected:
  bool NewUser() const override { return true; }
  const char* Screen() const override { return "1280x800x24"; }
};

TEST_F(NewUserXWindowPlayTest, StartAndAThrowArePointerClicksOnTheWindow) {
  const std::string shot = work_.File("table.jpg");
  auto hall = StartHall({"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_, "QP_AUTO_GAME=" + shot,
                         "QP_AUTO_GAME_CLICKS=1", qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)});
  ASSERT_TRUE(hall->started());
  std::string text;
  const std::string window = WindowOf(hall_log_, "started .* \\(pid (\\d+)\\)");
  ASSERT_FALSE(window.empty()) << Read(hall_log_);
  auto guide = WaitFor(hall_log_, "wvbn: guide close at \\((\\d+), (\\d+)\\)", kStepWait, &text);
  ASSERT_TRUE(guide) << text;
  auto start = WaitFor(hall_log_, "wvbn: start button at \\((\\d+), (\\d+)\\)", kStepWait, &text);
  ASSERT_TRUE(start) << text;
  Shoot(window, "play_x11_guide.png");
  const int guide_x = std::stoi((*guide)[1]), guide_y = std::stoi((*guide)[2]);
  const auto with_guide = PixelAt(work_.File("shot.xwd"), guide_x, guide_y);
  Click(window, (*guide)[1], (*guide)[2]);
  // The start button is clicked once the guide is gone from the picture (the
  // pointer moved off its close button, whose look follows the pointer).
  X({"/usr/bin/xdotool", "mousemove", "--window", window, "2", "2"});
  const std::string after_close = work_.File("closed.xwd");
  qp_test::PumpUntil([&] {
    X({"/usr/bin/xwd", "-id", window, "-silent", "-out", after_close});
    return PixelAt(after_close, guide_x, guide_y) != with_guide;
  }, qp_test::SleepStep(qp_test::milliseconds(100)), Left(kStepWait));
  Click(window, (*start)[1], (*start)[2]);
  std::string server;
  ASSERT_TRUE(WaitFor(server_log_, "game 1 starts", kStepWait, &server)) << server << Read(hall_log_);

  // The user's turns are clicks until the user threw cards: a card and the
  // throw button when leading, the hint and the throw button or the pass
  // button when following.
  const std::regex turn(
      "wvbn: your turn: (leading, card at|following, hint at|following with nothing to beat it, pass at) "
      "\\((\\d+), (\\d+)\\)(, throw at \\((\\d+), (\\d+)\\))?");
  size_t handled = 0;
  bool thrown = false, raised_shot = false;
  const auto deadline = std::chrono::steady_clock::now() + kGameWait;
  auto play_turn = [&](qp_test::milliseconds) {
    const std::string hall_text = Read(hall_log_);
    auto it = std::sregex_iterator(hall_text.begin(), hall_text.end(), turn);
    std::vector<std::smatch> turns(it, std::sregex_iterator());
    if (turns.size() > handled) {
      const std::smatch& m = turns[handled++];
      const size_t moves = UserMoves(Read(server_log_));
      if (handled == 1) Shoot(window, "play_x11_dealt.png", true);
      Click(window, m[2].str(), m[3].str());
      if (m[4].matched) {
        // The raised cards enable the throw button on the client's next tick, however busy the machine.
        // A user also takes a while between choosing and throwing: longer than
        // the client's deal (27 rounds of 60 ms and a second's pause), so that a
        // choice made before the deal's end and lost at it is seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        if (!raised_shot) Shoot(window, "play_x11_raised.png");
        raised_shot = true;
        Click(window, m[5].str(), m[6].str());
      }
      // The server hears the user's move before the next turn is looked at.
      qp_test::PumpUntil([&] { return UserMoves(Read(server_log_)) != moves; },
                         qp_test::SleepStep(qp_test::milliseconds(50)), kStepWait);
      thrown = Read(server_log_).find("user 1001 plays") != std::string::npos;
      // The table as the X window shows it, right after the user's own throw.
      if (thrown) Shoot(window, "play_x11_after_throw.png");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
  };
  qp_test::PumpUntil([&] { return thrown || Read(hall_log_).find("wvbn: game over") != std::string::npos; }, play_turn,
                     kGameWait);
  EXPECT_TRUE(thrown) << Read(hall_log_) << Read(server_log_);

  // Auto-play takes the rest of the game; the result box flies in, and the
  // client closes after it.
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
  if (WaitFor(hall_log_, "wvbn: game over", left, &text)) Shoot(window, "play_x11_result.png", true);
  const std::optional<int> status = hall->Wait(std::max(left, kStepWait));
  ASSERT_TRUE(status) << Read(hall_log_) << Read(server_log_);
  EXPECT_EQ(*status, 0) << Read(hall_log_);
  ExpectSameScores("wvbn: game over, scores by chair");
  EXPECT_TRUE(IsJpegFile(shot)) << Read(hall_log_);
  KeepInShots(shot, "play_x11_game_over.jpg");

  // Its replay, as the hall's replayer or a file manager starts it: the
  // program and the file, no display backend named (SDL's own driver is
  // named only because the tests run under the offscreen one), the window opens.
  const std::string replay = FindReplay();
  ASSERT_FALSE(replay.empty()) << Read(hall_log_);
  const std::string replay_log = work_.File("replay.txt");
  Child client({program_, replay},
               {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + work_.File("data"),
                "QP_SYSTEM_FOLDER=" + work_.File("dist/hall/system/"),
                "QP_AUTO_GAME=" + work_.File("replay.jpg"),
                qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
               replay_log);
  ASSERT_TRUE(client.started());
  const std::string replay_window = MainWindowOf(std::to_string(client.pid()));
  ASSERT_FALSE(replay_window.empty()) << Read(replay_log) << X({"/usr/bin/xwininfo", "-root", "-tree"});
  // A replay that cannot be loaded closes as cleanly as one that played: the steps must play.
  ASSERT_TRUE(WaitFor(replay_log, "wvbn: replay of [1-9]\\d* steps playing", Left(kStepWait), &text)) << text;
  Shoot(replay_window, "play_x11_replay.png");
  const std::optional<int> replay_status = client.Wait(Left(kReplayWait));
  ASSERT_TRUE(replay_status) << Read(replay_log);
  EXPECT_EQ(*replay_status, 0) << Read(replay_log);
}

// Every replay written under the program folder, oldest first.
std::vector<std::string> FindReplays(const std::string& folder) {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".qprep") found.emplace_back(entry.last_write_time(), entry.path().string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (const auto& [when, path] : found) paths.push_back(path);
  return paths;
}

// Two games' replays in one window: the first played to its end and seeked
// back to its middle, then the second file opened over it and played.
TEST_F(XWindowPlayTest, AReplaySeekedBackAndASecondFileOpenedInTheSameWindow) {
  for (int game = 0; game < 2; ++game) {
    const std::string log = work_.File("hall" + std::to_string(game) + ".txt");
    auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("table.jpg")}, {}, log);
    ASSERT_TRUE(hall->started());
    const std::optional<int> status = hall->Wait(kGameWait);
    ASSERT_TRUE(status && *status == 0) << Read(log) << Read(server_log_);
    // The replay's name is its game's time to the second: the next game
    // starts once the clock has passed the second this one ended in.
    const std::time_t ended = std::time(nullptr);
    qp_test::PumpUntil([&] { return std::time(nullptr) > ended; }, qp_test::SleepStep(qp_test::milliseconds(20)),
                       kStepWait);
  }
  const std::vector<std::string> replays = FindReplays(work_.File("dist"));
  ASSERT_EQ(replays.size(), 2u) << Read(hall_log_);
  const std::string second_scores = Scores(Read(work_.File("hall1.txt")), "wvbn: game over, scores by chair");

  const std::string replay_log = work_.File("replay.txt");
  Child client({program_, replays[0]},
               {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + work_.File("data"),
                "QP_SYSTEM_FOLDER=" + work_.File("dist/hall/system/"), "QP_AUTO_GAME=" + work_.File("replay.jpg"),
                "QP_AUTO_GAME_ACTIONS=seek-back", "QP_AUTO_GAME_NEXT_REPLAY=" + replays[1],
                qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
               replay_log);
  ASSERT_TRUE(client.started());
  const std::string window = MainWindowOf(std::to_string(client.pid()));
  ASSERT_FALSE(window.empty()) << Read(replay_log) << X({"/usr/bin/xwininfo", "-root", "-tree"});
  std::string text;
  auto seeked = WaitFor(replay_log, "replay seeked back to step (\\d+) of (\\d+)", kReplayWait, &text);
  ASSERT_TRUE(seeked) << text;
  EXPECT_EQ(std::stoi((*seeked)[1]), std::stoi((*seeked)[2]) / 2);
  Shoot(window, "play_x11_replay_seeked.png", true);
  ASSERT_TRUE(WaitFor(replay_log, "second replay of \\d+ steps opened", kReplayWait, &text)) << text;
  Shoot(window, "play_x11_second_replay.png", true);
  const std::optional<int> status = client.Wait(kReplayWait);
  ASSERT_TRUE(status) << Read(replay_log);
  EXPECT_EQ(*status, 0) << Read(replay_log);
  // The second file played to the end of its own game.
  text = Read(replay_log);
  const size_t second = text.find("second replay of");
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(Scores(text.substr(second), "wvbn: replay over, scores by chair"), second_scores) << text;
}

// A match room of two games in an X window, to its result dialog.
// On the largest and the smallest screen a user has, under a window manager
// when there is one.
class MatchXWindowPlayTest : public XWindowPlayTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string ServerIni() const override { return std::string(kServerIni) + "[match]\nGames=2\nStartSeconds=2\n"; }
  std::vector<std::string> ServerArgs() const override { return {"--match"}; }
  const char* Screen() const override { return GetParam(); }
};

TEST_P(MatchXWindowPlayTest, TheMatchResultDialogShowsThePrize) {
  std::unique_ptr<Child> manager;
  if (HaveProgram("/usr/bin/openbox") && HaveProgram("/usr/bin/xprop")) manager = StartManager();
  auto hall = StartHall({"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_, "QP_AUTO_GAME=" + work_.File("a.jpg"),
                         qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
                        {"--match"});
  ASSERT_TRUE(hall->started());
  const std::string window = WindowOf(hall_log_, "started .* \\(pid (\\d+)\\)");
  ASSERT_FALSE(window.empty()) << Read(hall_log_);
  std::string text;
  auto result = WaitFor(hall_log_, "wvbn: match result: \\S+", 2 * kGameWait, &text);
  ASSERT_TRUE(result) << text << Read(server_log_);
  Shoot(window, std::string("play_x11_match_result_") + GetParam() + ".png", true);
  // The match's games were recorded as a game room's are.
  EXPECT_FALSE(FindReplay().empty()) << "no replay of the match's games";
  kill(hall->pid(), SIGTERM);
  const std::optional<int> status = hall->Wait(kStepWait);
  ASSERT_TRUE(status) << Read(hall_log_);
}

INSTANTIATE_TEST_SUITE_P(Screens, MatchXWindowPlayTest, ::testing::Values("1280x800x24", "800x600x24"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('x', 5)); });

// ---- Under a window manager

TEST_F(XWindowPlayTest, UnderAWindowManagerTheWindowHasOneTitleBarThatDragsItAndEdgesThatResizeIt) {
  if (!HaveProgram("/usr/bin/openbox") || !HaveProgram("/usr/bin/xprop"))
    GTEST_SKIP() << "openbox or xprop is not installed";
  const std::unique_ptr<Child> manager = StartManager();
  ASSERT_TRUE(manager->started());

  auto hall = StartHall({"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_,
                         qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)});
  ASSERT_TRUE(hall->started());
  const std::string window = WindowOf(hall_log_, "started .* \\(pid (\\d+)\\)");
  ASSERT_FALSE(window.empty()) << Read(hall_log_) << X({"/usr/bin/xwininfo", "-root", "-tree"});
  // The frame fits the window once it knows the table: wait until it stays put.
  const std::optional<std::array<int, 4>> first = Settled(window);
  ASSERT_TRUE(first) << X({"/usr/bin/xdotool", "getwindowgeometry", window});
  // It starts maximised, where its edges do not resize it: the title bar's
  // restore button, left of the close button, gives it its normal size.
  Click(window, std::to_string((*first)[2] - 37), "13");
  std::optional<std::array<int, 4>> before = Settled(window);
  qp_test::PumpUntil([&] { return !before || (*before)[2] != (*first)[2]; }, [&](qp_test::milliseconds) {
    before = Settled(window);
    return true;
  }, kStepWait);
  ASSERT_TRUE(before);
  ASSERT_LT((*before)[2], (*first)[2]) << "the restore button did not restore the window";

  // The manager draws no title bar or border of its own around it.
  const std::string motif = X({"/usr/bin/xprop", "-id", window, "_MOTIF_WM_HINTS"});
  EXPECT_NE(motif.find("= 0x2, 0x0, 0x0"), std::string::npos) << motif;
  const std::string extents = X({"/usr/bin/xprop", "-id", window, "_NET_FRAME_EXTENTS"});
  EXPECT_NE(extents.find("= 0, 0, 0, 0"), std::string::npos) << extents;
  // The desktop knows it by the class the program's desktop entry names, with its icon.
  const std::string wm_class = X({"/usr/bin/xprop", "-id", window, "WM_CLASS"});
  EXPECT_NE(wm_class.find("\"wvbn\", \"wvbn\""), std::string::npos) << wm_class;
  const std::string icon = X({"/usr/bin/xprop", "-id", window, "-notype", "_NET_WM_ICON"});
  EXPECT_EQ(icon.find("not found"), std::string::npos) << icon.substr(0, 200);
  EXPECT_NE(icon.find("_NET_WM_ICON"), std::string::npos) << icon.substr(0, 200);

  // A drag on the bottom-right corner resizes it by the drag's distance.
  const auto [x0, y0, w0, h0] = *before;
  // Each step waits until the window has followed the pointer, however slow the machine.
  auto drag = [&](int x, int y, int dx, int dy) {
    Drag(window, x, y, dx, dy, 4, true);
    return Settled(window);
  };
  auto resized = drag(w0 - 2, h0 - 2, -200, 120);
  ASSERT_TRUE(resized);
  EXPECT_EQ((*resized)[0], x0);
  EXPECT_EQ((*resized)[2], w0 - 200);
  EXPECT_EQ((*resized)[3], h0 + 120);

  // A drag on the drawn title bar, left of its buttons, moves it by the drag's distance.
  auto moved = drag((w0 - 200) / 2, 12, 120, 80);
  ASSERT_TRUE(moved);
  EXPECT_EQ((*moved)[0], x0 + 120) << "from " << x0 << "," << y0;
  EXPECT_EQ((*moved)[1], y0 + 80) << "from " << x0 << "," << y0;
  EXPECT_EQ((*moved)[2], w0 - 200);

  // What the user sees: the window with whatever frame the manager gives it.
  X({"/usr/bin/xwd", "-id", window, "-frame", "-silent", "-out", work_.File("desktop.xwd")});
  int shown = 0;
  const std::string png = work_.File("desktop.png");
  EXPECT_TRUE(XwdToPng(work_.File("desktop.xwd"), png, &shown));
  EXPECT_GT(shown, 1000) << "the window showed nothing";
  KeepInShots(png, "play_x11_window_manager.png");
}

// What is drawn and where clicks land agree on the screens a user has: the
// window fits the screen, the picture fills it (a picture squeezed into part
// of the window leaves the rest black), and a click on the start button where
// the program drew it starts the game.
class ScreenUnderAWindowManagerTest : public XWindowPlayTest, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* Screen() const override { return GetParam(); }

  // The window lies within the screen and its picture fills it; the dump is
  // kept as `xwd` and among the shots as `name`. The window's width, 0 when unknown.
  // `drawn(xwd, width)` says whether what the test looks at next is drawn yet.
  int ExpectFillsWindowOnScreen(const std::string& window, const std::string& xwd, const std::string& name,
                                const std::function<bool(const std::string&, int)>& drawn) {
    int screen_w = 0, screen_h = 0;
    EXPECT_EQ(std::sscanf(Screen(), "%dx%d", &screen_w, &screen_h), 2);
    const auto where = Geometry(X({"/usr/bin/xdotool", "getwindowgeometry", window}));
    EXPECT_TRUE(where);
    if (!where) return 0;
    const auto [x, y, w, h] = *where;
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, screen_w);
    EXPECT_LE(y + h, screen_h);
    // A loaded machine draws the first picture late: dump until both sides
    // and what the test looks at are drawn, or the step's time is up.
    qp_test::PumpUntil([&] {
      X({"/usr/bin/xwd", "-id", window, "-silent", "-out", xwd});
      return ShownShare(xwd, w * 3 / 4, w) > 0.9 && ShownShare(xwd, 0, w / 4) > 0.9 && drawn(xwd, w);
    }, qp_test::SleepStep(qp_test::milliseconds(300)), kStepWait);
    int shown = 0;
    const std::string png = work_.File("window.png");
    EXPECT_TRUE(XwdToPng(xwd, png, &shown));
    KeepInShots(png, name);
    // The side panel and the title bar's buttons reach the right edge.
    EXPECT_GT(ShownShare(xwd, w * 3 / 4, w), 0.9) << "the right quarter of the window is not drawn";
    EXPECT_GT(ShownShare(xwd, 0, w / 4), 0.9);
    return w;
  }
};

TEST_P(ScreenUnderAWindowManagerTest, ThePictureFillsTheWindowAndAClickOnTheDrawnStartButtonStartsTheGame) {
  if (!HaveProgram("/usr/bin/openbox") || !HaveProgram("/usr/bin/xprop"))
    GTEST_SKIP() << "openbox or xprop is not installed";
  const std::unique_ptr<Child> manager = StartManager();
  ASSERT_TRUE(manager->started());
  // Once the game runs the user says lines with faces and numbers in them.
  auto hall = StartHall({"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_, "QP_AUTO_GAME=" + work_.File("table.jpg"),
                         "QP_AUTO_GAME_CLICKS=1", "QP_AUTO_GAME_ACTIONS=chat-faces",
                         qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)});
  ASSERT_TRUE(hall->started());
  std::string text;
  const std::string window = WindowOf(hall_log_, "started .* \\(pid (\\d+)\\)");
  ASSERT_FALSE(window.empty()) << Read(hall_log_) << X({"/usr/bin/xwininfo", "-root", "-tree"});
  auto start = WaitFor(hall_log_, "wvbn: start button at \\((\\d+), (\\d+)\\)", kStepWait, &text);
  ASSERT_TRUE(start) << text;

  // Where the click goes the start button is drawn: orange and its light caption, not the green felt.
  const int start_x = std::stoi((*start)[1]), start_y = std::stoi((*start)[2]);
  auto orange = [](const std::array<int, 3>& rgb) { return rgb[0] > rgb[1] && rgb[0] > rgb[2]; };
  const std::string xwd = work_.File("table.xwd");
  ASSERT_GT(ExpectFillsWindowOnScreen(window, xwd, std::string("play_x11_window_manager_") + GetParam() + ".png",
                                      [&](const std::string& dump, int) { return orange(PixelAt(dump, start_x, start_y)); }),
            0);
  const auto [r, g, b] = PixelAt(xwd, start_x, start_y);
  EXPECT_TRUE(orange({r, g, b})) << "at the start button's place: " << r << ", " << g << ", " << b;

  Click(window, (*start)[1], (*start)[2]);
  std::string server;
  ASSERT_TRUE(WaitFor(server_log_, "game 1 starts", kStepWait, &server)) << server << Read(hall_log_);
  // The table with the hands dealt, kept for whoever looks at it: the deal
  // takes 27 rounds of 60 ms and a second's pause.
  if (WaitFor(hall_log_, "wvbn: your turn", kStepWait, &text))
    Shoot(window, std::string("play_x11_window_manager_") + GetParam() + "_dealt.png", true);
  // The chat with the user's lines, each face in its own line's row (an
  // 800-pixel-wide screen folds the side panel and its chat away).
  if (std::string(GetParam()) != "800x600x24" && WaitFor(hall_log_, "wvbn: chat: .*98765", Left(kStepWait), &text))
    Shoot(window, std::string("play_x11_window_manager_") + GetParam() + "_chat.png", true);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenUnderAWindowManagerTest, ::testing::Values("1280x800x24", "1024x768x24", "800x600x24"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('x', 5)); });

// The replay window, as the hall's replayer starts it, under the manager on a 1280 x 800 screen.
class ReplayUnderAWindowManagerTest : public ScreenUnderAWindowManagerTest {};

TEST_P(ReplayUnderAWindowManagerTest, ThePictureFillsTheWindowAndAClickOnTheDrawnCloseButtonClosesIt) {
  if (!HaveProgram("/usr/bin/openbox") || !HaveProgram("/usr/bin/xprop"))
    GTEST_SKIP() << "openbox or xprop is not installed";
  // A game played offscreen leaves its replay.
  auto hall = StartHall({"SDL_VIDEODRIVER=offscreen", "QP_AUTO_GAME=" + work_.File("table.jpg")});
  ASSERT_TRUE(hall->started());
  const std::optional<int> status = hall->Wait(kGameWait);
  ASSERT_TRUE(status && *status == 0) << Read(hall_log_) << Read(server_log_);
  const std::string replay = FindReplay();
  ASSERT_FALSE(replay.empty()) << Read(hall_log_);

  const std::unique_ptr<Child> manager = StartManager();
  ASSERT_TRUE(manager->started());
  const std::string replay_log = work_.File("replay.txt");
  Child client({program_, replay},
               {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                "XDG_DATA_HOME=" + work_.File("data"), "QP_SYSTEM_FOLDER=" + work_.File("dist/hall/system/"),
                qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
               replay_log);
  ASSERT_TRUE(client.started());
  const std::string window = MainWindowOf(std::to_string(client.pid()));
  ASSERT_FALSE(window.empty()) << Read(replay_log) << X({"/usr/bin/xwininfo", "-root", "-tree"});
  // The title bar's close button is drawn red at the window's top-right corner, and a click there closes it.
  auto red = [](const std::array<int, 3>& rgb) { return rgb[0] > rgb[1] + 40 && rgb[0] > rgb[2] + 40; };
  const int close_y = 18;
  const std::string xwd = work_.File("replay.xwd");
  const int w = ExpectFillsWindowOnScreen(window, xwd, std::string("play_x11_replay_window_manager_") + GetParam() + ".png",
                                          [&](const std::string& dump, int width) { return red(PixelAt(dump, width - 10, close_y)); });
  ASSERT_GT(w, 0);
  const int close_x = w - 10;
  const auto [r, g, b] = PixelAt(xwd, close_x, close_y);
  EXPECT_TRUE(red({r, g, b})) << "at the close button's place: " << r << ", " << g << ", " << b;
  Click(window, std::to_string(close_x), std::to_string(close_y));
  const std::optional<int> replay_status = client.Wait(kStepWait);
  ASSERT_TRUE(replay_status) << "the click on the close button did not close the replay\n" << Read(replay_log);
  EXPECT_EQ(*replay_status, 0) << Read(replay_log);
}

INSTANTIATE_TEST_SUITE_P(Screens, ReplayUnderAWindowManagerTest, ::testing::Values("1280x800x24"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('x', 5)); });

}  // namespace

// ---- Under the window managers a user may have

// A manager the test needs and cannot find: skipped on a developer's machine,
// a fault where the suite's own packages are installed (CI).
bool ManagerMissing(const std::string& path) {
  if (HaveProgram(path.c_str())) return false;
  if (const char* ci = std::getenv("CI"); ci && *ci) ADD_FAILURE() << path << " is not installed";
  return true;
}

// The work area the desktop names on its root window: x, y, width, height.
std::optional<std::array<int, 4>> WorkArea(const std::string& xprop_output) {
  std::smatch m;
  static const std::regex re("_NET_WORKAREA\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)");
  if (!std::regex_search(xprop_output, m, re)) return std::nullopt;
  return std::array<int, 4>{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

class UnderEachWindowManagerTest : public XWindowPlayTest, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* Screen() const override { return "1280x800x24"; }

  // The manager of the test's parameter on the test's display, once it names
  // itself on the root window and (with a panel) has taken its part of the screen.
  std::unique_ptr<Child> StartNamedManager() {
    const std::string name = GetParam();
    std::vector<std::string> argv{"/usr/bin/" + name};
    if (name == "openbox" || name == "metacity") argv.push_back("--sm-disable");
    auto manager = std::make_unique<Child>(
        argv,
        std::vector<std::string>{"DISPLAY=" + display_, "HOME=" + work_.File(""), "GSETTINGS_BACKEND=memory",
                                 "XDG_CONFIG_HOME=" + work_.File("config"), "NO_AT_BRIDGE=1"},
        work_.File(name + ".txt"));
    auto ready = [&] {
      if (X({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") == std::string::npos)
        return false;
      if (name != "icewm") return true;
      const auto area = WorkArea(X({"/usr/bin/xprop", "-root", "_NET_WORKAREA"}));
      return area && (*area)[3] < 800;
    };
    qp_test::PumpUntil([&] { return !manager->started() || ready(); }, qp_test::SleepStep(qp_test::milliseconds(100)),
                       kStepWait);
    // The manager takes the window it finds a moment after it says it is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return manager;
  }

  // Waits until the window is `w` x `h`; where it then is.
  std::optional<std::array<int, 4>> SettledAt(const std::string& window, int w, int h) {
    std::optional<std::array<int, 4>> at = Settled(window);
    qp_test::PumpUntil([&] { return at && (*at)[2] == w && (*at)[3] == h; }, [&](qp_test::milliseconds) {
      at = Settled(window);
      return true;
    }, kStepWait);
    return at;
  }

  // The title bar's fit button (maximise or restore), left of the close button.
  void ClickFit(const std::string& window, int w) { Click(window, std::to_string(w - 37), "13"); }

  // The picture fills the window and was laid out for its size: the close
  // button is drawn red at the top-right corner. The dump is kept as `name`.
  void ExpectDrawnForItsSize(const std::string& window, int w, const std::string& name) {
    const std::string xwd = work_.File("now.xwd");
    qp_test::PumpUntil([&] {
      X({"/usr/bin/xwd", "-id", window, "-silent", "-out", xwd});
      const auto [r, g, b] = PixelAt(xwd, w - 10, 18);
      return r > g + 40 && r > b + 40 && ShownShare(xwd, w * 3 / 4, w) > 0.9;
    }, qp_test::SleepStep(qp_test::milliseconds(300)), kStepWait);
    int shown = 0;
    const std::string png = work_.File(name);
    EXPECT_TRUE(XwdToPng(xwd, png, &shown)) << name;
    KeepInShots(png, name);
    const auto [r, g, b] = PixelAt(xwd, w - 10, 18);
    EXPECT_TRUE(r > g + 40 && r > b + 40) << name << ": no close button at the top-right corner: " << r << ", " << g
                                          << ", " << b;
    EXPECT_GT(ShownShare(xwd, w * 3 / 4, w), 0.9) << name << ": the right quarter of the window is not drawn";
  }

  // The whole screen as the user sees it, kept as `name`.
  void ShootScreen(const std::string& name) {
    const std::string xwd = work_.File("root.xwd"), png = work_.File(name);
    X({"/usr/bin/xwd", "-root", "-silent", "-out", xwd});
    // The root's dump packs three bytes a pixel (blue, green, red).
    const std::string d = Read(xwd);
    auto word = [&](size_t i) { return XwdWord(d, i); };
    const uint32_t width = word(4), height = word(5), bpp = word(11), line = word(12);
    const size_t start = size_t(word(0)) + size_t(word(19)) * 12;
    int shown = 0;
    if (bpp == 24 && word(7) == 0 && width > 0 && height > 0 && width <= 8192 && height <= 8192 &&
        line >= 3 * width && d.size() >= start + size_t(line) * height) {
      skin::Bitmap image{static_cast<int>(width), static_cast<int>(height)};
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
          const auto* p = reinterpret_cast<const unsigned char*>(d.data() + start + size_t(y) * line + 3 * x);
          image.At(int(x), int(y)) = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
      EXPECT_TRUE(plat::WriteWholeFile(png, skin::PngFile(image))) << name;
    } else {
      EXPECT_TRUE(XwdToPng(xwd, png, &shown)) << name;
    }
    KeepInShots(png, name);
  }
};

TEST_P(UnderEachWindowManagerTest, MaximiseRestoreDragAndResizeKeepTheWindowAndItsPicture) {
  const std::string name = GetParam();
  if (ManagerMissing("/usr/bin/" + name) || ManagerMissing("/usr/bin/xprop"))
    GTEST_SKIP() << name << " or xprop is not installed";
  const std::unique_ptr<Child> manager = StartNamedManager();
  ASSERT_TRUE(manager->started());
  const auto area = WorkArea(X({"/usr/bin/xprop", "-root", "_NET_WORKAREA"})).value_or(std::array<int, 4>{0, 0, 1280, 800});
  const auto [ax, ay, aw, ah] = area;

  auto hall = StartHall({"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_,
                         qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)});
  ASSERT_TRUE(hall->started());
  const std::string window = WindowOf(hall_log_, "started .* \\(pid (\\d+)\\)");
  ASSERT_FALSE(window.empty()) << Read(hall_log_) << X({"/usr/bin/xwininfo", "-root", "-tree"});

  // The first window is maximised over the work area, clear of a panel, as
  // the restore icon it shows says.
  auto at = SettledAt(window, aw, ah);
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, area) << name;
  const std::string state = X({"/usr/bin/xprop", "-id", window, "_NET_WM_STATE"});
  EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
  ExpectDrawnForItsSize(window, aw, "wm_" + name + "_first.png");
  if (name == "icewm") ShootScreen("wm_icewm_maximised_under_panel.png");

  // Restore: the normal size, laid out for it.
  ClickFit(window, aw);
  at = SettledAt(window, 1050, 600);
  ASSERT_TRUE(at);
  EXPECT_EQ((*at)[2], 1050) << name;
  EXPECT_EQ((*at)[3], 600) << name;
  ExpectDrawnForItsSize(window, 1050, "wm_" + name + "_restored.png");
  if (name == "metacity") ShootScreen("wm_metacity_maximise_restore.png");
  // Nothing of the maximised state stays (some managers take an undecorated
  // window the size of the screen for a full-screen one).
  const std::string restored = X({"/usr/bin/xprop", "-id", window, "_NET_WM_STATE"});
  EXPECT_EQ(restored.find("MAXIMIZED"), std::string::npos) << restored;
  EXPECT_EQ(restored.find("FULLSCREEN"), std::string::npos) << restored;

  // A size the user gives it lasts until a maximise: the restore after it gives the normal size.
  const auto [x1, y1, w1, h1] = *at;
  (void)x1;
  (void)y1;
  Drag(window, w1 - 2, h1 - 2, -20, 40, 4, true);
  at = SettledAt(window, 1030, 640);
  ASSERT_TRUE(at);
  ASSERT_EQ((*at)[2], 1030) << name;
  ASSERT_EQ((*at)[3], 640) << name;
  // A quick drag on the title bar lands where the pointer let go.
  const auto [x0, y0, w0, h0] = *at;
  (void)w0;
  (void)h0;
  // (Within the work area: some managers keep a window that the program
  // moves wholly on the screen.)
  Drag(window, 500, 12, 120, 20, 5, false);
  at = Settled(window);
  ASSERT_TRUE(at);
  EXPECT_EQ((*at)[0], x0 + 120) << name << " from " << x0 << "," << y0;
  EXPECT_EQ((*at)[1], y0 + 20) << name << " from " << x0 << "," << y0;

  ClickFit(window, 1030);
  at = SettledAt(window, aw, ah);
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, area) << name;
  ExpectDrawnForItsSize(window, aw, "wm_" + name + "_maximised.png");
  if (name == "icewm") ShootScreen("wm_icewm_maximised_again_under_panel.png");
  ClickFit(window, aw);
  at = SettledAt(window, 1050, 600);
  ASSERT_TRUE(at);
  EXPECT_EQ((*at)[2], 1050) << name;
  EXPECT_EQ((*at)[3], 600) << name;
  // Where the user left it.
  EXPECT_EQ((*at)[0], x0 + 120) << name;
  EXPECT_EQ((*at)[1], y0 + 20) << name;
  ExpectDrawnForItsSize(window, 1050, "wm_" + name + "_restored_again.png");
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderEachWindowManagerTest, ::testing::Values("openbox", "metacity", "icewm"),
                         [](const auto& info) { return std::string(info.param); });

// A screen no larger than the normal size: the restored window stands inside
// the work area at its full size, the title bar's buttons on the screen.
class SmallScreenUnderAWindowManagerTest : public UnderEachWindowManagerTest {
 protected:
  const char* Screen() const override { return "800x600x24"; }
};

TEST_P(SmallScreenUnderAWindowManagerTest, ARestoredWindowStandsInsideTheWorkArea) {
  const std::string name = GetParam();
  if (ManagerMissing("/usr/bin/" + name) || ManagerMissing("/usr/bin/xprop"))
    GTEST_SKIP() << name << " or xprop is not installed";
  const std::unique_ptr<Child> manager = StartNamedManager();
  ASSERT_TRUE(manager->started());
  const auto area = WorkArea(X({"/usr/bin/xprop", "-root", "_NET_WORKAREA"})).value_or(std::array<int, 4>{0, 0, 800, 600});
  const auto [ax, ay, aw, ah] = area;
  ASSERT_EQ(aw, 800);
  ASSERT_EQ(ah, 600);

  auto hall = StartHall({"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_,
                         qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)});
  ASSERT_TRUE(hall->started());
  const std::string window = WindowOf(hall_log_, "started .* \\(pid (\\d+)\\)");
  ASSERT_FALSE(window.empty()) << Read(hall_log_) << X({"/usr/bin/xwininfo", "-root", "-tree"});
  auto at = SettledAt(window, aw, ah);
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, area) << name;
  auto maximised = [&] { return X({"/usr/bin/xprop", "-id", window, "_NET_WM_STATE"}).find("MAXIMIZED") != std::string::npos; };
  ASSERT_TRUE(maximised());

  // The size does not change on this screen: the manager's state says it was restored.
  ClickFit(window, aw);
  qp_test::PumpUntil([&] { return !maximised(); }, qp_test::SleepStep(qp_test::milliseconds(100)), kStepWait);
  ASSERT_FALSE(maximised()) << "the restore button did not restore the window";
  at = Settled(window);
  ASSERT_TRUE(at);
  const auto [x, y, w, h] = *at;
  EXPECT_EQ(w, 800) << name;
  EXPECT_EQ(h, 600) << name;
  EXPECT_GE(x, ax) << name;
  EXPECT_GE(y, ay) << name;
  EXPECT_LE(x + w, ax + aw) << name;
  EXPECT_LE(y + h, ay + ah) << name;
  ExpectDrawnForItsSize(window, 800, "wm_" + name + "_800x600_restored.png");
  ShootScreen("wm_" + name + "_800x600_restored_screen.png");
}

INSTANTIATE_TEST_SUITE_P(Managers, SmallScreenUnderAWindowManagerTest, ::testing::Values("openbox"),
                         [](const auto& info) { return std::string(info.param); });

// ---- Messages before the table

// What the program says before any table opens (started by hand without the
// hall, or with a replay that is not there) is in a box of the desktop's
// toolkit, which draws Chinese; X's plain box draws only Latin letters.
// The X server going away at the table (a logout, a server that crashed):
// the client ends as at a hang-up, leaving the table, and says why; Xlib's
// own exit from the display thread crashed it under the UI thread.
TEST_F(XWindowPlayTest, AnXServerThatGoesAwayEndsTheClientAsAtAHangUp) {
  auto hall = StartHall({"SDL_VIDEODRIVER=x11", "DISPLAY=" + display_,
                         qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)});
  ASSERT_TRUE(hall->started());
  const std::string window = WindowOf(hall_log_, "started .* \\(pid (\\d+)\\)");
  ASSERT_FALSE(window.empty()) << Read(hall_log_);
  xvfb_.reset();
  std::string text;
  auto ended = WaitFor(hall_log_, "client ended with status (\\d+)", kStepWait, &text);
  ASSERT_TRUE(ended) << text;
  EXPECT_EQ((*ended)[1], "0") << text;
  EXPECT_NE(text.find("the connection to the X display"), std::string::npos) << text;
}

TEST_F(XWindowPlayTest, AMessageBeforeTheTableIsInABoxThatDrawsChinese) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* shot;
  } cases[] = {
      {"no hall", {}, "message_start_from_the_hall.png"},
      {"no such replay", {"gone.qprep"}, "message_no_such_replay.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv{program_};
    for (const std::string& a : c.args) argv.push_back(work_.File(a));
    const std::string log = work_.File("alone.txt");
    Child client(argv,
                 {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                  "XDG_DATA_HOME=" + work_.File("data"), "NO_AT_BRIDGE=1",
                  qp_test::LsanSuppressions(QP_LSAN_SUPPRESSIONS)},
                 log);
    ASSERT_TRUE(client.started());
    std::string box;
    qp_test::PumpUntil([&] {
      std::istringstream found(X({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(client.pid())}));
      std::getline(found, box);
      return !box.empty();
    }, qp_test::SleepStep(qp_test::milliseconds(200)), kStepWait);
    ASSERT_FALSE(box.empty()) << Read(log) << X({"/usr/bin/xwininfo", "-root", "-tree"});
    // The toolkit's dialog names the program as its class.
    const std::string wm_class = X({"/usr/bin/xprop", "-id", box, "WM_CLASS"});
    EXPECT_NE(wm_class.find("\"wvbn\", \"Wvbn\""), std::string::npos) << wm_class;
    Shoot(box, c.shot, true);
    // Escape answers No: the program ends without starting anything. With no
    // manager the keyboard goes where the pointer is.
    X({"/usr/bin/xdotool", "mousemove", "--window", box, "20", "20"});
    X({"/usr/bin/xdotool", "key", "Escape"});
    EXPECT_TRUE(client.Wait(kStepWait)) << "the program did not end after its box\n" << Read(log);
  }
}
