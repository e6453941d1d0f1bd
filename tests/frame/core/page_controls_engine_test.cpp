// The frame's page control on the browser engine, under an X server of the
// test's own: the loaded flag from the page's real load, the failed flag from
// a refused host and an unreachable page, the platform's command links caught
// before the page follows them, clicks by link text and a complete refresh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/core/hall/hall_records.h"
#include "frame/core/pages/game_html_ctrl.h"
#include "frame/core/pages/url_helpers.h"
#include "loopback_http_server.h"
#include "platform/files/files.h"
#include "platform/sockets/sockets.h"
#include "platform/system/page_engine.h"
#include "private_x_server.h"
#include "socket_pump.h"
#include "temp_dir.h"

namespace {

constexpr int kWait = 30000;  // a safety net for a stuck engine, not a timing check
const std::array<uint8_t, 16> kKey = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

class Host : public WebPageHost {
 public:
  std::string MakeSignedUrl(const std::string& url, int) override { return url; }
  void OpenUrlInBrowser(const std::string& url, int) override { opened.push_back(url); }
  int IsOffline() override { return 0; }
  int GetMyUserId() override { return 1001; }
  int PostToGameHall(plat::UINT message, plat::WPARAM, plat::LPARAM) override {
    hall.push_back(message);
    return 1;
  }
  std::array<uint8_t, 16> GetAllowListKey() override { return kKey; }
  std::vector<std::string> opened;
  std::vector<plat::UINT> hall;
};

class Parent : public plat::Window {
 public:
  ~Parent() override { Destroy(); }
  std::vector<std::string> closed;

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM) override {
    if (message != WM_GAME_URL) return 0;
    std::unique_ptr<CGameUrl> url(reinterpret_cast<CGameUrl*>(wParam));
    closed.push_back(url->url());
    return 1;
  }
};

class PageControlsEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(SharedXDisplay().empty());
    ASSERT_TRUE(plat::StartPageEngine(SharedXDisplay()));
    ASSERT_TRUE(plat::WriteWholeFile(dir_.File("domain.dat"), EncodeAllowListRecord("127.0.0.1", kKey)));
    ASSERT_TRUE(parent_.CreateMessageOnly());
  }

  std::unique_ptr<CGameHtmlCtrl> Control() {
    auto ctrl = std::make_unique<CGameHtmlCtrl>(nullptr, &host_);
    EXPECT_TRUE(ctrl->view()->ShowsPages());
    EXPECT_TRUE(ctrl->AttachToStatic(2010, parent_.handle(), {5, 30, 300, 200}));
    ctrl->EnableUrlCheck(1);
    ctrl->SetAllowListFile(dir_.File("domain.dat"));
    ctrl->EnableCommandUrls(1);
    return ctrl;
  }

  TempDir dir_;
  Host host_;
  Parent parent_;
};

TEST_F(PageControlsEngineTest, CommandLinksReachTheirHandlersAndThePageStays) {
  LoopbackHttpServer server(LoopbackHttpServer::Answer(
      200, "<html><head><meta charset=\"gbk\"></head><body><a href=\"qpzapp://memberclose/\">关闭</a>"
           "<a href=\"/other\">关闭窗口</a><a href=\"QPZAPP://ChangeClothing/\">换装</a></body></html>"));
  auto ctrl = Control();
  const std::string url = "http://" + server.Host() + "/Activity/Index?activityId=7";
  ctrl->Navigate2(url);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return ctrl->IsLoaded() || ctrl->IsFailed(); }, kWait));
  EXPECT_TRUE(ctrl->IsLoaded());
  EXPECT_FALSE(ctrl->IsFailed());

  ctrl->ClickLinkByText("关闭");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !parent_.closed.empty(); }, kWait));
  EXPECT_EQ(parent_.closed, std::vector<std::string>{"qpzapp://memberclose/"});
  ctrl->ClickLinkByText("换装");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !host_.hall.empty(); }, kWait));
  EXPECT_EQ(host_.hall, std::vector<plat::UINT>{kHallMsgChangeClothing});

  // Neither command was followed: one request, the same page.
  plat::test::PumpFor(200);
  EXPECT_EQ(server.RequestLines().size(), 1u);
  EXPECT_EQ(ctrl->view()->CurrentUrl(), url);
  EXPECT_EQ(parent_.closed.size(), 1u);  // "关闭窗口" was not clicked

  // A complete refresh asks the server again.
  ctrl->Refresh2(3);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return server.RequestLines().size() == 2; }, kWait));
  EXPECT_FALSE(ctrl->IsFailed());
}

// A refused host loads nothing and asks nothing, without a failed page; an
// unreachable page fails.
TEST_F(PageControlsEngineTest, ARefusedHostLoadsNothingAndAnUnreachablePageFails) {
  LoopbackHttpServer server(LoopbackHttpServer::Answer(200, "<html>x</html>"));
  auto refused = Control();
  refused->Navigate2("http://localhost:" + std::to_string(server.port) + "/");
  plat::test::PumpFor(200);
  EXPECT_FALSE(refused->IsFailed());
  EXPECT_FALSE(refused->IsLoaded());
  EXPECT_TRUE(server.RequestLines().empty());

  plat::SOCKET s = plat::SocketCreate();
  plat::SocketBind(s, plat::LoopbackAddress(0));
  plat::SocketAddress a;
  plat::SocketGetName(s, &a);
  plat::SocketClose(s);
  auto unreachable = Control();
  unreachable->Navigate2("http://127.0.0.1:" + std::to_string(a.port) + "/");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return unreachable->IsFailed(); }, kWait));
  EXPECT_FALSE(unreachable->IsLoaded());
}

}  // namespace
