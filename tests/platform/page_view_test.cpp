// The page views on the browser engine, under an X server of the test's own:
// the load and error events, the navigation policy that sees every link
// before it is followed, clicks by link text and forwarded from the pointer,
// reloads, headers and posted data, the page's script functions and its
// picture; views shown together, which share one web process; the notice
// view where there is no display; and a view made while the engine is
// deferred, which loads its page once the engine is started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "own_process.h"
#include "loopback_http_server.h"
#include "platform/sockets/sockets.h"
#include "platform/system/notice_web_view.h"
#include "platform/system/page_engine.h"
#include "private_x_server.h"
#include "scoped_env.h"
#include "socket_pump.h"

namespace {

constexpr int kWait = 30000;  // a safety net for a stuck engine, not a timing check

struct Sink : plat::WebViewSink {
  bool OnBeforeNavigate(const std::string& url) override {
    asked.push_back(url);
    return url.rfind("qpzapp:", 0) == 0 || url.find("refused") != std::string::npos;
  }
  void OnDocumentComplete(const std::string& url) override { done.push_back(url); }
  void OnNavigateError(const std::string& url, int status) override { failed.push_back({url, status}); }
  void OnPageDrawn() override { ++drawn; }
  std::vector<std::string> asked, done;
  std::vector<std::pair<std::string, int>> failed;
  int drawn = 0;
};

class PageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(SharedXDisplay().empty());
    ASSERT_TRUE(plat::StartPageEngine(SharedXDisplay()));
  }

  std::unique_ptr<plat::WebView> View(Sink* sink) {
    auto view = plat::CreatePageView();
    EXPECT_TRUE(view->ShowsPages());
    view->SetSink(sink);
    view->SetSize(200, 120);
    return view;
  }

};

TEST_F(PageViewTest, APageLoadsWithItsHeadersAndIsDrawn) {
  LoopbackHttpServer server(LoopbackHttpServer::BluePage("<a href=\"/x\">页面</a>"));
  Sink sink;
  auto view = View(&sink);
  const std::string url = "http://" + server.Host() + "/advert.htm";
  view->Navigate(url, "X-Qp-Test: 7\r\nReferer: http://qp.local/\r\n", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !sink.done.empty() || !sink.failed.empty(); }, kWait));
  EXPECT_EQ(sink.done, std::vector<std::string>{url});
  EXPECT_EQ(view->CurrentUrl(), url);
  // The sink was asked once, before the request went out.
  EXPECT_EQ(sink.asked, std::vector<std::string>{url});
  ASSERT_FALSE(server.Requests().empty());
  EXPECT_NE(server.Requests()[0].find("X-Qp-Test: 7\r\n"), std::string::npos) << server.Requests()[0];

  // The picture: the page's blue with the white link in the corner.
  ASSERT_TRUE(plat::test::PumpUntil(
      [&] { return view->Pixels().size() == 200u * 120u && (view->Pixels()[199 + 119 * 200] & 0xFFFFFF) == 0x2060C0; },
      kWait));
  EXPECT_GT(sink.drawn, 0);
  EXPECT_EQ(view->Pixels()[110 + 35 * 200], 0xFFFFFFFFu);
}

TEST_F(PageViewTest, UnreachablePagesAndHttpErrorsFail) {
  Sink sink;
  auto view = View(&sink);
  // A port nobody listens on.
  plat::SOCKET s = plat::SocketCreate();
  plat::SocketBind(s, plat::LoopbackAddress(0));
  plat::SocketAddress a;
  plat::SocketGetName(s, &a);
  plat::SocketClose(s);
  const std::string dead = "http://127.0.0.1:" + std::to_string(a.port) + "/";
  view->Navigate(dead, "", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !sink.failed.empty(); }, kWait));
  EXPECT_EQ(sink.failed[0].first, dead);
  EXPECT_EQ(sink.failed[0].second, static_cast<int>(0x800C0005u));

  LoopbackHttpServer missing(LoopbackHttpServer::Answer(404, "<html>gone</html>"));
  view->Navigate("http://" + missing.Host() + "/gone", "", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.failed.size() == 2; }, kWait));
  EXPECT_EQ(sink.failed[1].second, 404);
  EXPECT_TRUE(sink.done.empty());

  // Other schemes never load; a refused navigation sends nothing.
  view->Navigate("file:///etc/passwd", "", "");
  EXPECT_EQ(sink.failed.size(), 3u);
  LoopbackHttpServer unseen(LoopbackHttpServer::BluePage("x"));
  view->Navigate("http://" + unseen.Host() + "/refused", "", "");
  plat::test::PumpFor(200);
  EXPECT_TRUE(unseen.Requests().empty());
}

TEST_F(PageViewTest, LinksGoThroughThePolicyAndCommandsAreCancelled) {
  LoopbackHttpServer server(LoopbackHttpServer::BluePage(
      "<a id=\"c\" href=\"qpzapp://memberclose/\">关闭</a><a href=\"/more\">关闭窗口</a>"
      "<a href=\"qpzapp://changeclothing/\">关闭</a><script>function 刷新排名(){"
      "location.href='qpzapp://ranked/';}</script>"));
  Sink sink;
  auto view = View(&sink);
  const std::string url = "http://" + server.Host() + "/page";
  view->Navigate(url, "", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !sink.done.empty(); }, kWait));

  // Exactly the two links whose text is the text.
  EXPECT_EQ(view->ClickLinksByText("关闭"), 2);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.asked.size() == 3; }, kWait));
  EXPECT_EQ(sink.asked[1], "qpzapp://memberclose/");
  EXPECT_EQ(sink.asked[2], "qpzapp://changeclothing/");

  // The page's own script function, by its name.
  view->RunFunction("刷新排名");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.asked.size() == 4; }, kWait));
  EXPECT_EQ(sink.asked[3], "qpzapp://ranked/");

  // A click of the pointer on the first link.
  view->PointerMove(20, 20);
  view->PointerButton(20, 20, 1, true);
  view->PointerButton(20, 20, 1, false);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.asked.size() == 5; }, kWait));
  EXPECT_EQ(sink.asked[4], "qpzapp://memberclose/");

  // The commands were cancelled: the page stayed, the server saw it once.
  plat::test::PumpFor(200);
  EXPECT_EQ(view->CurrentUrl(), url);
  EXPECT_EQ(server.RequestLines().size(), 1u);
  EXPECT_EQ(sink.done.size(), 1u);
}

TEST_F(PageViewTest, ANewWindowLinkOpensHereOnlyOnceThePolicyLetsItGo) {
  LoopbackHttpServer server(LoopbackHttpServer::BluePage("<a target=\"_blank\" href=\"/refused-new\">甲</a>"
                                 "<a target=\"_blank\" href=\"/new\">乙</a>"));
  Sink sink;
  auto view = View(&sink);
  const std::string url = "http://" + server.Host() + "/page";
  view->Navigate(url, "", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !sink.done.empty(); }, kWait));
  // Both links drawn: the page is laid out where the clicks go.
  auto white = [&](int x, int y) {
    const std::vector<uint32_t>& p = view->Pixels();
    return p.size() == 200u * 120u && p[size_t(x) + size_t(y) * 200] == 0xFFFFFFFFu;
  };
  ASSERT_TRUE(plat::test::PumpUntil([&] { return white(20, 20) && white(20, 60); }, kWait));
  auto click = [&](int y) {
    view->PointerMove(20, y);
    view->PointerButton(20, y, 1, true);
    view->PointerButton(20, y, 1, false);
  };
  const std::string refused = "http://" + server.Host() + "/refused-new", next = "http://" + server.Host() + "/new";
  click(20);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.asked.size() == 2; }, kWait));
  EXPECT_EQ(sink.asked[1], refused);
  // The allowed one after it: a refused page that loaded anyway would have been asked for first.
  click(60);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.done.size() == 2 || !sink.failed.empty(); }, kWait));
  EXPECT_EQ(sink.done.back(), next);
  EXPECT_EQ(view->CurrentUrl(), next) << "a new window's page opens in this view";
  const std::vector<std::string> lines = server.RequestLines();
  EXPECT_EQ(lines, (std::vector<std::string>{"GET /page HTTP/1.1", "GET /new HTTP/1.1"}));
  EXPECT_TRUE(sink.failed.empty());
}

TEST_F(PageViewTest, RefreshReloadsAndPostedDataIsSent) {
  LoopbackHttpServer server(LoopbackHttpServer::BluePage("x"));
  Sink sink;
  auto view = View(&sink);
  const std::string url = "http://" + server.Host() + "/rank";
  view->Navigate(url, "", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.done.size() == 1; }, kWait));
  view->Refresh(3);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.done.size() == 2; }, kWait));
  EXPECT_EQ(server.RequestLines().size(), 2u);
  EXPECT_EQ(sink.asked.size(), 1u);  // a reload is no new navigation

  view->Navigate(url, "", "id=7&name=%CE%D2");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return sink.done.size() == 3; }, kWait));
  ASSERT_EQ(server.Requests().size(), 3u);
  const std::string post = server.Requests()[2];
  EXPECT_EQ(post.rfind("POST /rank ", 0), 0u) << post;
  EXPECT_NE(post.find("id=7&name=%CE%D2"), std::string::npos) << post;
}

// A process's stat line; empty once the process is gone, which a read may
// find after the folder was listed (the engine ends its spare processes).
std::string StatOf(const std::filesystem::path& process) {
  const int fd = open((process / "stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The engine's web processes among this process's descendants (the sandbox
// puts its own processes between), those not yet ended.
int WebProcesses() {
  std::map<long, long> parent;
  std::vector<long> named;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = StatOf(entry.path());
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    if (stat[close + 2] == 'Z') continue;
    parent[std::stol(pid)] = std::atol(stat.c_str() + close + 4);
    if (stat.compare(open + 1, close - open - 1, "WebKitWebProces") == 0) named.push_back(std::stol(pid));
  }
  int count = 0;
  for (long p : named)
    for (long up = parent[p]; up > 1; up = parent[up])
      if (up == getpid()) {
        ++count;
        break;
      }
  return count;
}

bool ShowsColour(plat::WebView& view, uint32_t rgb) {
  const std::vector<uint32_t>& p = view.Pixels();
  return p.size() == 200u * 120u && (p[199 + 119 * 200] & 0xFFFFFF) == rgb;
}

TEST_F(PageViewTest, ViewsShownTogetherShareOneWebProcessAndOutliveEachOther) {
  LoopbackHttpServer blue(LoopbackHttpServer::BluePage("x"));
  LoopbackHttpServer red(LoopbackHttpServer::Answer(200, "<html><body style=\"margin:0;background:#c02020\">y</body></html>"));
  Sink first_sink, second_sink;
  auto first = View(&first_sink);
  auto second = View(&second_sink);
  first->Navigate("http://" + blue.Host() + "/advert.htm", "", "");
  second->Navigate("http://" + red.Host() + "/exchange.htm", "", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return ShowsColour(*first, 0x2060C0) && ShowsColour(*second, 0xC02020); },
                                    kWait));
  EXPECT_TRUE(plat::test::PumpUntil([] { return WebProcesses() == 1; }, kWait)) << WebProcesses();

  // The view whose process the other joined goes first; the other keeps
  // working, and a view made afterwards joins the one left.
  first.reset();
  second->Refresh(3);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return second_sink.done.size() == 2; }, kWait));
  Sink third_sink;
  auto third = View(&third_sink);
  third->Navigate("http://" + blue.Host() + "/again.htm", "", "");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return ShowsColour(*third, 0x2060C0); }, kWait));
  EXPECT_TRUE(ShowsColour(*second, 0xC02020));
  EXPECT_TRUE(plat::test::PumpUntil([] { return WebProcesses() == 1; }, kWait)) << WebProcesses();
}

TEST(PageViewFallback, WithoutADisplayTheViewIsANotice) {
  if (qp_test::RanInOwnProcess(plat::PageEngineTried())) return;
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  testing::internal::CaptureStderr();
  auto view = plat::CreatePageView();
  auto second = plat::CreatePageView();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(view->ShowsPages());
  EXPECT_NE(log.find("pages are shown as a notice only"), std::string::npos) << log;
  EXPECT_EQ(log.find("notice only"), log.rfind("notice only"));  // said once

  Sink sink;
  view->SetSink(&sink);
  view->SetSize(160, 60);
  ASSERT_EQ(view->Pixels().size(), 160u * 60u);
  int text = 0;
  for (uint32_t p : view->Pixels()) text += (p & 0xFF) < 0xB0;
  EXPECT_GT(text, 20);  // the notice's strokes
  view->Navigate("http://127.0.0.1:1/", "", "");
  ASSERT_EQ(sink.failed.size(), 1u);
  EXPECT_TRUE(sink.done.empty());
}

}  // namespace

namespace {

// A program that draws its window first: the view made meanwhile keeps its
// page until the engine is started, then loads and draws it; the engine's
// libraries are not in the process before.
TEST(DeferredPageEngine, AViewMadeBeforeTheEngineLoadsItsPageOnceItRuns) {
  if (qp_test::RanInOwnProcess(plat::PageEngineTried())) return;
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_FALSE(SharedXDisplay().empty());
  ScopedEnv no_driver("SDL_VIDEODRIVER", std::nullopt), display("DISPLAY", SharedXDisplay());
  plat::DeferPageEngine();
  LoopbackHttpServer server(LoopbackHttpServer::BluePage("<p>later</p>"));
  Sink sink;
  auto view = plat::CreatePageView();
  view->SetSink(&sink);
  view->SetSize(200, 120);
  EXPECT_TRUE(view->ShowsPages());
  const std::string url = "http://" + server.Host() + "/advert.htm";
  view->Navigate(url, "", "");
  plat::test::PumpFor(100);
  EXPECT_FALSE(plat::PageEngineRunning());
  EXPECT_TRUE(sink.done.empty());
  EXPECT_TRUE(server.Requests().empty()) << "the page was asked for before the engine ran";

  plat::StartDeferredPageEngine();
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !sink.done.empty() || !sink.failed.empty(); }, kWait));
  EXPECT_TRUE(plat::PageEngineRunning());
  EXPECT_EQ(sink.done, std::vector<std::string>{url});
  // Asked once, when it was navigated, not again when it loaded.
  EXPECT_EQ(sink.asked, std::vector<std::string>{url});
  ASSERT_TRUE(plat::test::PumpUntil(
      [&] { return view->Pixels().size() == 200u * 120u && (view->Pixels()[199 + 119 * 200] & 0xFFFFFF) == 0x2060C0; },
      kWait));
}

// A view held by a static made before the engine started goes in an exit
// handler that runs after the engine's own would: it must still find the
// engine's records (under the address sanitizer a freed one ends the child).
void ExitWithAViewHeldByAStatic() {
  static std::unique_ptr<plat::WebView> held;
  if (SharedXDisplay().empty() || !plat::StartPageEngine(SharedXDisplay())) std::_Exit(2);
  held = plat::CreatePageView();
  held->SetSize(200, 120);
  std::exit(held->ShowsPages() ? 0 : 3);
}

TEST(PageViewAtExit, AViewHeldByAStaticOutlivesTheEnginesRecords) {
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithAViewHeldByAStatic(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
