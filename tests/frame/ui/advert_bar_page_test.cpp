// The advert bar's page on the browser engine, under an X server of the
// test's own: the start page drawn in the page tab's place in the engine's
// back buffer, the pointer on it handed to the page, the page's command
// "刷新排名" and a complete refresh reaching the page's server; and the
// notice in the tab where there is no display.
#include <gtest/gtest.h>

#include <cstring>

#include "own_process.h"
#include "engine/objects/canvas.h"
#include "frame/core/app/table_state_model.h"
#include "frame/core/pages/game_html_ctrl.h"
#include "frame/core/pages/url_helpers.h"
#include "frame/ui/side_panel/advert_bar.h"
#include "frame/ui/user_list/user_list_services.h"
#include "loopback_http_server.h"
#include "platform/files/files.h"
#include "platform/system/page_engine.h"
#include "private_x_server.h"
#include "scoped_env.h"
#include "socket_pump.h"
#include "tests/frame/ui/frame_ui_test_env.h"

namespace {

constexpr int kWait = 30000;  // a safety net for a stuck engine, not a timing check

class Panel : public UserListServices {
 public:
  const CTableStateModel* GetTable() override { return &table; }
  int GetChairCount() override { return 4; }
  void GetAdvertAutoReturn(int* seconds, int* count) override {
    *seconds = 10;
    *count = 0;
  }
  std::string GetAdvertUrl() override { return url; }
  CTableStateModel table;
  std::string url;
};

class AdvertBarPageTest : public FrameUiTest {
 protected:
  void SetUp() override {
    SetUserListServices(&panel_);
    StartEngine(1024, 700);
  }
  void TearDown() override { SetUserListServices(nullptr); }
  AdvertBar* Make() {
    auto* bar = new AdvertBar;
    objects_->AddObject(bar, nullptr);
    bar->SetSize(240, 180);
    bar->MoveTo(800, 100);
    bar->Layout();
    return bar;
  }
  // Pixels of the page's place that are `colour`.
  int PagePixels(AdvertBar* bar, uint32_t colour) {
    const CHtmlCtrl::Place& p = bar->GetHtmlCtrl()->GetPlace();
    int n = 0;
    for (int y = p.top; y < p.top + p.height; ++y)
      for (int x = p.left; x < p.left + p.width; ++x) n += Pixel(x, y) == colour;
    return n;
  }
  Panel panel_;
};

TEST_F(AdvertBarPageTest, TheStartPageShowsInItsTabAndTakesThePointerAndCommands) {
  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_FALSE(SharedXDisplay().empty());
  ASSERT_TRUE(plat::StartPageEngine(SharedXDisplay()));
  LoopbackHttpServer server(LoopbackHttpServer::Answer(
      200,
      "<html><head><meta charset=\"gbk\"><style>body{margin:0;background:#20c060}"
      "a{display:block;width:60px;height:30px;background:#fff}</style><script>function 刷新排名(){"
      "document.body.style.background='#c02020';fetch('/rank?n='+Math.random());}</script></head>"
      "<body><a href=\"/clicked\">排名</a></body></html>"));
  panel_.url = "http://" + server.Host() + "/advert/window/77/qz.htm";
  const std::string domains = logs_->File("domain.dat");
  ASSERT_TRUE(plat::WriteWholeFile(domains, EncodeAllowListRecord("127.0.0.1", {})));

  AdvertBar* bar = Make();
  CGameHtmlCtrl* html = bar->GetHtmlCtrl();
  ASSERT_NE(html, nullptr);
  EXPECT_TRUE(html->view()->ShowsPages());
  html->SetAllowListFile(domains);
  const CHtmlCtrl::Place place = html->GetPlace();
  EXPECT_EQ(place.width, 240);
  bar->ShowAdvertTab();
  Draw();
  EXPECT_EQ(PagePixels(bar, 0x20C060), 0);  // an empty tab

  bar->NavigateAdvert();
  ASSERT_TRUE(plat::test::PumpUntil(
      [&] {
        Draw();
        return PagePixels(bar, 0x20C060) > place.width * place.height / 2;
      },
      kWait));
  EXPECT_TRUE(html->IsLoaded());
  EXPECT_EQ(server.RequestLines()[0].rfind("GET /advert/window/77/qz.htm ", 0), 0u);

  // The page's command reaches the page's script.
  bar->RunPageCommand("刷新排名");
  ASSERT_TRUE(plat::test::PumpUntil([&] { return server.RequestLines().size() == 2; }, kWait));
  EXPECT_EQ(server.RequestLines()[1].rfind("GET /rank?n=", 0), 0u);
  ASSERT_TRUE(plat::test::PumpUntil(
      [&] {
        Draw();
        return PagePixels(bar, 0xC02020) > 0;
      },
      kWait));

  // A click of the engine's pointer on the page's link: the page follows it.
  Click(place.left + 20, place.top + 10);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return server.RequestLines().size() == 3; }, kWait));
  EXPECT_EQ(server.RequestLines()[2].rfind("GET /clicked ", 0), 0u);

  // The history tab hides the page; a complete refresh asks the server again.
  bar->ShowHistoryTab();
  Draw();
  EXPECT_FALSE(html->IsWindowVisible());
  bar->RefreshPage();
  ASSERT_TRUE(plat::test::PumpUntil([&] { return server.RequestLines().size() == 4; }, kWait));
}

TEST_F(AdvertBarPageTest, WithoutADisplayTheTabShowsANotice) {
  if (qp_test::RanInOwnProcess(plat::PageEngineTried())) return;
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  panel_.url = "http://127.0.0.1:1/advert.htm";
  const std::string domains = logs_->File("domain.dat");
  ASSERT_TRUE(plat::WriteWholeFile(domains, EncodeAllowListRecord("127.0.0.1", {})));
  AdvertBar* bar = Make();
  ASSERT_FALSE(bar->GetHtmlCtrl()->view()->ShowsPages());
  bar->GetHtmlCtrl()->SetAllowListFile(domains);
  bar->NavigateAdvert();
  EXPECT_TRUE(bar->GetHtmlCtrl()->IsFailed());
  bar->ShowAdvertTab();
  Draw();
  // The notice's light face over most of the page's place.
  const CHtmlCtrl::Place& p = bar->GetHtmlCtrl()->GetPlace();
  EXPECT_GT(PagePixels(bar, 0xF4F4F4), p.width * p.height / 2);
}

}  // namespace
