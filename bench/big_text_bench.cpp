// What one big text costs the client as a user has it: the real program (the
// hall and the client it starts) in a real window (an X server of the
// bench's own) at a table of a server of the bench's own, which sends it
// (a) one notice box of 1 MiB, (b) one chat line of 4 MiB, or (c) 1,000 peer
// chats of 60 KiB, each to a client of its own. Against that same client
// idle, the bench reads its resident memory (VmRSS) and times its answer to
// a click: a line typed into the chat input, then a pointer click on the send
// button, answered by the chat request the server sees (the box covers the
// middle of the table, not the side panel). Before it times anything it
// checks that the client showed what it was sent.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_verdict.h"
#include "bench/hostile_program_run.h"
#include "bench/program_run.h"
#include "hostile_server.h"
#include "platform/files/files.h"
#include "platform/text/text_codec.h"
#include "tests/common/private_x_server.h"

// Last: Xlib's macros (None, Status, Bool) would reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace bench;
using hostile_test::Bytes;
using hostile_test::HostileServer;
using hostile_test::Request;
using hostile_test::WirePlayer;
using hostile_test::Words;

constexpr int kRuns = 3;
constexpr int kClicks = 3;
constexpr auto kWait = std::chrono::seconds(20);
constexpr uint32_t kChatRequest = 201211;
// The client sends no two chats closer than this.
constexpr useconds_t kChatGapUs = 2200000;
constexpr int kPeer = 2002;
constexpr double kGrowthGoalMB = 8, kFloodGrowthGoalMB = 32, kClickGoalMs = 50;

const char* Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// GBK text of `bytes` bytes, a sentence repeated; `tag` first, so that the
// check finds this text and no other.
std::string LongText(const std::string& tag, size_t bytes) {
  std::string text = tag;
  const std::string sentence = plat::Utf8ToGbk(Utf8(u8"这是一段很长的文字，用来看看客户端能否承受。"));
  while (text.size() + sentence.size() <= bytes) text += sentence;
  return text;
}

// Pointer clicks through the X server's test extension, from a connection
// kept open: a click costs what the server takes to pass it on, not a
// tool's start.
class Pointer {
 public:
  explicit Pointer(const std::string& display) : x_(XOpenDisplay(display.c_str())) {}
  ~Pointer() {
    if (x_) XCloseDisplay(x_);
  }
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;
  bool Ok() const { return x_ != nullptr; }

  // Moves to (x, y) of `window` and rests there a moment.
  bool MoveTo(unsigned long window, int x, int y) {
    if (!x_) return false;
    int rx = 0, ry = 0;
    Window child = 0;
    if (!XTranslateCoordinates(x_, window, DefaultRootWindow(x_), x, y, &rx, &ry, &child)) return false;
    XTestFakeMotionEvent(x_, DefaultScreen(x_), rx, ry, 0);
    XSync(x_, False);
    usleep(100000);
    return true;
  }
  void Click() {
    XTestFakeButtonEvent(x_, 1, True, 0);
    XTestFakeButtonEvent(x_, 1, False, 0);
    XFlush(x_);
  }

 private:
  Display* x_;
};

struct Client {
  WorkFolder folder{"qp-big-text"};
  std::unique_ptr<HostileServer> server;
  std::unique_ptr<Child> hall;
  std::string display, window, input_x, input_y, send_x, send_y;
  std::unique_ptr<Pointer> pointer;
  pid_t pid = 0;

  std::string Out() { return ReadFile(folder.path / "hall.out"); }

  std::string X(std::vector<std::string> argv) {
    return RunOnDisplay(display, std::move(argv), (folder.path / "x.txt").string(), std::chrono::seconds(20));
  }

  // The line the client printed that `pattern` matches, waiting for it.
  std::optional<std::smatch> WaitLine(const std::string& pattern, std::string* out) {
    const std::regex re(pattern);
    std::optional<std::smatch> found;
    qp_test::PumpUntil([&] {
      *out = Out();
      std::smatch m;
      if (!std::regex_search(*out, m, re)) return false;
      found = m;
      return true;
    }, qp_test::SleepStep(qp_test::milliseconds(50)), kWait);
    return found;
  }

  bool WaitShown(const std::string& utf8) {
    return qp_test::PumpUntil([&] { return Out().find(utf8) != std::string::npos; },
                              qp_test::SleepStep(qp_test::milliseconds(50)), kWait);
  }

  bool Seat(const std::string& x_display) {
    display = x_display;
    server = PrepareFolderAndServer(folder.path, "big_text");
    if (!server) return false;
    // A user who has seen the new-player guide: nothing covers the table.
    const fs::path ini = folder.path / "wvbn.ini";
    std::string settings = ReadFile(ini);
    if (const size_t at = settings.find("GuideRemind=0"); at != std::string::npos)
      settings.replace(at, 13, "GuideRemind=1");
    else
      settings += "\n[GAMESET]\nGuideRemind=1\n";
    if (!plat::WriteWholeFile(ini.string(), settings)) return false;
    const fs::path& w = folder.path;
    hall = std::make_unique<Child>(
        std::vector<std::string>{plat::ToNativePath(QP_HALL_BIN), "--client", (w / "wvbn").string(), "--port",
                                 std::to_string(server->port()), "--hall-folder", (w / "hall").string() + "/",
                                 "--secrets", (w / "secrets.ini").string()},
        std::vector<std::string>{"QP_DISPLAY=sdl", "SDL_VIDEODRIVER=x11", "DISPLAY=" + display,
                                 "SDL_AUDIODRIVER=dummy", "GDK_BACKEND=none",
                                 "QP_HALL_LINK_DIR=" + (w / "link").string(), "XDG_DATA_HOME=" + (w / "data").string(),
                                 // Where the chat input is and what is shown; it clicks nothing itself.
                                 "QP_AUTO_GAME=" + (w / "shot.jpg").string(), "QP_AUTO_GAME_CLICKS=1",
                                 "QP_AUTO_GAME_ACTIONS=observe"},
        (w / "hall.out").string());
    if (!server->WaitRequest([](const Request& r) { return r.id == 200110; }, kWait)) {
      std::fprintf(stderr, "big_text: the client did not enter\n%s", Out().c_str());
      return false;
    }
    server->Notify(211011, WirePlayer(kPeer, 1, "对家乙"));
    server->Notify(211011, WirePlayer(2003, 2, "下家丙"));
    server->Notify(211011, WirePlayer(2004, 3, "上家丁"));
    std::string out;
    const auto at = WaitLine("wvbn: chat input at \\((\\d+), (\\d+)\\), send button at \\((\\d+), (\\d+)\\)", &out);
    if (!at) {
      std::fprintf(stderr, "big_text: no chat input shown\n%s", out.c_str());
      return false;
    }
    input_x = (*at)[1];
    input_y = (*at)[2];
    send_x = (*at)[3];
    send_y = (*at)[4];
    pid = ChildOf(hall->pid());
    qp_test::PumpUntil([&] {
      std::istringstream windows(X({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
      static const std::regex size("Geometry: (\\d+)x(\\d+)");
      for (std::string id; std::getline(windows, id);) {
        std::smatch m;
        const std::string geometry = X({"/usr/bin/xdotool", "getwindowgeometry", id});
        if (std::regex_search(geometry, m, size) && std::stoi(m[1]) >= 640 && std::stoi(m[2]) >= 480) window = id;
      }
      return !window.empty();
    }, qp_test::SleepStep(qp_test::milliseconds(200)), kWait);
    if (window.empty()) {
      std::fprintf(stderr, "big_text: no window of the client\n");
      return false;
    }
    return true;
  }

  // Milliseconds from a click on the send button to its chat request, or 0.
  double Click() {
    X({"/usr/bin/xdotool", "mousemove", "--window", window, input_x, input_y, "click", "1"});
    X({"/usr/bin/xdotool", "type", "--window", window, "hi"});
    if (!pointer) pointer = std::make_unique<Pointer>(display);
    if (!pointer->MoveTo(std::stoul(window), std::stoi(send_x), std::stoi(send_y))) return 0;
    // Each answer was taken by the wait for it: the next one is this click's.
    const int64_t start = NowNs();
    pointer->Click();
    const std::optional<Request> r = server->WaitRequest([](const Request& q) { return q.id == kChatRequest; }, kWait);
    if (!r) {
      const std::string out = Out();
      std::fprintf(stderr, "big_text: a click at (%s, %s) was not answered\n%s\n", send_x.c_str(), send_y.c_str(),
                   out.substr(out.size() > 4000 ? out.size() - 4000 : 0).c_str());
      return 0;
    }
    const double ms = double(NowNs() - start) / 1e6;
    usleep(kChatGapUs);
    return ms;
  }

  // The median of a few clicks, 0 when one was not answered.
  double Clicks() {
    std::vector<double> ms;
    for (int i = 0; i < kClicks; ++i) {
      const double one = Click();
      if (one <= 0) return 0;
      ms.push_back(one);
    }
    return MedianOf(ms);
  }
};

struct Load {
  const char* name;
  // Sends the load; the text whose showing tells it was taken.
  std::string (*send)(HostileServer& server);
};

std::string SendBox(HostileServer& server) {
  const std::string text = LongText("BOX-1MiB ", 1u << 20);
  Bytes body(text.begin(), text.end());
  body.push_back(0);
  server.Notify(210530, body);
  return "wvbn: box: BOX-1MiB ";
}

std::string SendChatLine(HostileServer& server) {
  const std::string text = LongText("LINE-4MiB ", 4u << 20);
  Bytes body = Words({kPeer, 0, 8}, 36);
  body.insert(body.end(), text.begin(), text.end());
  body.push_back(0);
  server.Notify(211200, body);
  return "LINE-4MiB ";
}

std::string SendChats(HostileServer& server) {
  for (int i = 0; i < 1000; ++i) {
    const std::string text = LongText("CHAT-" + std::to_string(i) + " ", 60u << 10);
    Bytes body = Words({kPeer}, 48);
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
    server.Notify(201210, body);
  }
  return "CHAT-999 ";
}

struct Figures {
  double growth_mb = 0, click_ms = 0, idle_click_ms = 0;
};

std::optional<Figures> Run(const std::string& display, const Load& load) {
  Client c;
  if (!c.Seat(display)) return std::nullopt;
  sleep(2);
  Figures f;
  f.idle_click_ms = c.Clicks();
  const double idle = ResidentMB(c.pid);
  const std::string shown = load.send(*c.server);
  if (!c.WaitShown(shown)) {
    std::fprintf(stderr, "big_text: %s was not shown\n", load.name);
    return std::nullopt;
  }
  // A few frames of it drawn, then its cost read.
  sleep(2);
  f.click_ms = c.Clicks();
  const double after = ResidentMB(c.pid);
  if (idle <= 0 || after <= 0 || f.click_ms <= 0 || f.idle_click_ms <= 0) return std::nullopt;
  // A client that gave memory back grew by nothing; the verdicts take only figures above 0.
  f.growth_mb = std::max(after - idle, 0.01);
  std::printf("  %s: idle %.1f MB, after %.1f MB; a click answered in %.1f ms idle, %.1f ms after\n", load.name, idle,
              after, f.idle_click_ms, f.click_ms);
  std::fflush(stdout);
  return f;
}

}  // namespace

int main() {
  bench::PrintMachine();
  bench::Verdicts verdicts;
  const Load loads[] = {{"one 1 MiB box notice", SendBox},
                        {"one 4 MiB chat line", SendChatLine},
                        {"1,000 chats of 60 KiB", SendChats}};
  const double growth_goals[] = {kGrowthGoalMB, kGrowthGoalMB, kFloodGrowthGoalMB};
  bench::WorkFolder x_folder("qp-big-text-x");
  std::error_code ec;
  fs::create_directories(x_folder.path, ec);
  PrivateXServer x((x_folder.path / "xvfb.txt").string(), "1280x1024x24");
  if (x.display().empty() || access("/usr/bin/xdotool", X_OK) != 0)
    std::printf("big_text: no X server (Xvfb) or no xdotool\n");
  for (size_t i = 0; i < std::size(loads); ++i) {
    std::vector<double> growth, click;
    bool failed = x.display().empty();
    for (int run = 0; run < kRuns && !failed; ++run) {
      const std::optional<Figures> f = Run(x.display(), loads[i]);
      if (!f) {
        std::printf("run %d of %s failed\n", run + 1, loads[i].name);
        failed = true;
        break;
      }
      growth.push_back(f->growth_mb);
      click.push_back(f->click_ms);
    }
    const bench::Stat g = failed ? bench::Stat{} : bench::StatOf(growth);
    const bench::Stat k = failed ? bench::Stat{} : bench::StatOf(click);
    verdicts.AtMostAmount((std::string("memory growth after ") + loads[i].name + " (MB)").c_str(), g,
                          growth_goals[i], "MB");
    verdicts.AtMostAmount((std::string("a click answered after ") + loads[i].name + " (ms)").c_str(), k,
                          kClickGoalMs, "ms");
  }
  bench::PrintMachine();
  return verdicts.ExitCode();
}
