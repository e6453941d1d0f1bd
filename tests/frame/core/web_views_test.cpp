// The page views: the allow-list check of every navigation, the platform's
// command URLs and the page's load and fail flags, over a null web view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/core/pages/game_html_ctrl.h"
#include "frame/core/pages/game_url.h"
#include "frame/core/hall/hall_records.h"
#include "frame/core/pages/url_helpers.h"
#include "platform/files/files.h"
#include "platform/messages/message_queue.h"
#include "temp_dir.h"

namespace {

// SetUp encodes the list with this key and FakePageHost hands out the same one. If the two
// differed, the control could not read the entries back.
const std::array<uint8_t, 16> kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Stands in for the hall side and records what the control asks of it. The sign flag leaves a
// visible trace, a fixed query in MakeSignedUrl and a " signed" suffix in OpenUrlInBrowser, so a
// test can tell signed from unsigned by comparing strings.
class FakePageHost : public WebPageHost {
 public:
  std::string MakeSignedUrl(const std::string& url, int sign) override {
    return sign ? JoinUrlQuery(url, "uid=7&sign=s") : url;
  }
  void OpenUrlInBrowser(const std::string& url, int sign) override { opened.push_back(url + (sign ? " signed" : "")); }
  int IsOffline() override { return offline; }
  int GetMyUserId() override { return 7; }
  int PostToGameHall(plat::UINT message, plat::WPARAM wParam, plat::LPARAM) override {
    hall.push_back({message, wParam});
    return 1;
  }
  std::array<uint8_t, 16> GetAllowListKey() override { return kKey; }

  std::vector<std::string> opened;
  std::vector<std::pair<plat::UINT, plat::WPARAM>> hall;
  int offline = 0;
};

// Takes the control's and its parent's messages.
class ParentWindow : public plat::Window {
 public:
  // Destroy is called here while this class's WindowProc override is still in force. Once the base
  // destructor runs, virtual calls no longer reach it.
  ~ParentWindow() override { Destroy(); }
  std::vector<std::string> closed;

 protected:
  plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wParam, plat::LPARAM) override {
    if (message != WM_GAME_URL) return 0;
    // The message carries a heap CGameUrl in wParam and the receiver owns it, so the unique_ptr
    // frees it on return. The sender must not delete it after delivery.
    std::unique_ptr<CGameUrl> url(reinterpret_cast<CGameUrl*>(wParam));
    closed.push_back(url->url());
    return 1;
  }
};

// Runs the queue until it is empty. Page and browser commands and the member-close notice are
// delivered through posted messages, so tests call this before looking at their results.
void Pump() {
  plat::Msg m;
  while (plat::PeekMessage(m, plat::PeekMode::kRemove)) plat::DispatchMessage(m);
}

class WebViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second entry has capitals on purpose: the tests below ask for "pay.qp.cn" and expect a
    // match.
    std::string file = EncodeAllowListRecord("b.c", kKey) + EncodeAllowListRecord("Pay.QP.cn", kKey);
    ASSERT_TRUE(plat::WriteWholeFile(dir_.File("domain.dat"), file));
    auto view = std::make_unique<plat::NullWebView>();
    // The raw pointer has to be taken before the move empties the unique_ptr. The control owns the
    // view from then on, so view_ is valid as long as ctrl_ lives.
    view_ = view.get();
    ctrl_ = std::make_unique<CGameHtmlCtrl>(std::move(view), &host_);
    // The parent window must exist first, because its handle is passed to the control's Create.
    ASSERT_TRUE(parent_.CreateMessageOnly());
    ASSERT_TRUE(ctrl_->Create(parent_.handle()));
    ctrl_->SetAllowListFile(dir_.File("domain.dat"));
  }

  // Members are destroyed in reverse order, so ctrl_ goes first, while the host it points to and
  // its parent window still exist.
  TempDir dir_;
  FakePageHost host_;
  ParentWindow parent_;
  plat::NullWebView* view_ = nullptr;
  std::unique_ptr<CGameHtmlCtrl> ctrl_;
};

TEST_F(WebViewsTest, AllowListCheckOfNavigations) {
  // A host passes as a whole, without its first label, or by its last two labels. "x.y.b.c"
  // without its first label is "y.b.c", which is not listed, but its last two labels give "b.c".
  // For "b.c.d" both shorter forms are "c.d", so it is refused.
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://b.c/", true},
      {"HTTP://A.B.C/page", true},          // capitals, first label dropped
      {"http://x.y.b.c/", true},            // last two labels
      {"http://b.c.d/", false},
      {"http://pay.qp.cn:8080/x", true},    // port dropped
      {"https://pay.qp.cn/x", true},        // the secure scheme has its host too
      {"http://evil.com@b.c/", true},       // the user part is not the host
      {"http://b.c@evil.com/", false},
      {"http://evil.com\\@b.c/", false},    // the host ends at a backslash
      {"http://evil.com?b.c", false},
      {"http://evil.com#b.c", false},
      {"b.c/page", true},                   // no scheme: taken as http
      {"b.c:81/page", true},
      {"javascript:alert(1)", false},
      {"JavaScript:void(0)", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ctrl_->IsUrlAllowed(c.url), c.allowed) << c.url;

  // IsUrlAllowed gave its answers above without this switch, which makes Navigate2 act on them. Of
  // the three navigations one becomes a request and two are recorded as cancelled.
  ctrl_->EnableUrlCheck(1);
  ctrl_->Navigate2("http://a.b.c/ok");
  ctrl_->Navigate2("javascript:alert(1)");
  ctrl_->Navigate2("http://evil.com/");
  ASSERT_EQ(view_->Requests().size(), 1u);
  EXPECT_EQ(view_->Requests()[0].url, "http://a.b.c/ok");
  EXPECT_EQ(view_->Cancelled(), (std::vector<std::string>{"javascript:alert(1)", "http://evil.com/"}));

  // Without the check everything goes; without the file nothing does.
  ctrl_->EnableUrlCheck(0);
  ctrl_->Navigate2("http://evil.com/");
  EXPECT_EQ(view_->Requests().size(), 2u);
  // Naming a missing file also drops the entries loaded before, so "b.c", accepted above, is now
  // refused.
  ctrl_->SetAllowListFile(dir_.File("missing.dat"));
  EXPECT_FALSE(ctrl_->IsUrlAllowed("http://b.c/"));
}

TEST(GameUrl, ClassifiesTheCommandSchemes) {
  // http_form shows that ToHttpUrl replaces whatever stands before the first colon with "http".
  // That is why "about:blank" becomes "http:blank", and "nocolon", having no colon, becomes just
  // "http".
  struct Case {
    const char* url;
    bool old_scheme, new_scheme, app, http, blank;
    const char* http_form;
  } cases[] = {
      {"qpzold://h/p?q=1", true, false, false, false, false, "http://h/p?q=1"},
      {"QPZNEW://h/", false, true, false, false, false, "http://h/"},
      {"qpzapp://changeclothing/", false, false, true, false, false, "http://changeclothing/"},
      {"http://h/", false, false, false, true, false, "http://h/"},
      {"about:blank", false, false, false, false, true, "http:blank"},
      {"nocolon", false, false, false, false, false, "http"},
  };
  for (const Case& c : cases) {
    CGameUrl u(nullptr, c.url);
    EXPECT_EQ(u.IsOldSchemeUrl(), c.old_scheme) << c.url;
    EXPECT_EQ(u.IsNewSchemeUrl(), c.new_scheme) << c.url;
    EXPECT_EQ(u.IsAppSchemeUrl(), c.app) << c.url;
    EXPECT_EQ(u.IsHttpUrl(), c.http) << c.url;
    EXPECT_EQ(u.IsBlankUrl(), c.blank) << c.url;
    EXPECT_EQ(u.ToHttpUrl(), c.http_form) << c.url;
  }
  EXPECT_TRUE(CGameUrl(nullptr, "QpzApp://ChangeClothing/").IsChangeClothingUrl());
  EXPECT_TRUE(CGameUrl(nullptr, "qpzapp://becomemember/").IsBecomeMemberUrl());
  EXPECT_FALSE(CGameUrl(nullptr, "qpzapp://memberclose").IsMemberCloseUrl());
}

TEST_F(WebViewsTest, CommandUrlsOpenInThePageTheBrowserOrTheHall) {
  ctrl_->EnableUrlCheck(1);
  ctrl_->Navigate2("qpzold://pay.qp.cn/shop/buy?item=3");
  ctrl_->Navigate2("qpznew://b.c/news");
  EXPECT_TRUE(view_->Requests().empty());  // the commands themselves never load
  // Both commands wait in the control until the message queue runs, which is why nothing has been
  // requested or opened yet.
  EXPECT_EQ(ctrl_->PendingUrls(), 2u);
  Pump();
  EXPECT_EQ(ctrl_->PendingUrls(), 0u);
  ASSERT_EQ(view_->Requests().size(), 1u);
  // The old scheme loads in the page itself and the new one goes to the browser, both as signed
  // http URLs. The signature is joined with "&" because the URL already has a query.
  EXPECT_EQ(view_->Requests()[0].url, "http://pay.qp.cn/shop/buy?item=3&uid=7&sign=s");
  EXPECT_EQ(host_.opened, std::vector<std::string>{"http://b.c/news signed"});

  // Offline nothing is signed.
  host_.offline = 1;
  ctrl_->Navigate2("qpzold://b.c/x");
  Pump();
  EXPECT_EQ(view_->Requests().back().url, "http://b.c/x");

  ctrl_->Navigate2("QPZAPP://ChangeClothing/");
  ctrl_->Navigate2("qpzapp://becomemember/");
  // No Pump comes before this check: these two commands reach the hall during Navigate2 itself.
  // The 7 is the user id from GetMyUserId.
  EXPECT_EQ(host_.hall, (std::vector<std::pair<plat::UINT, plat::WPARAM>>{{kHallMsgChangeClothing, 7},
                                                                          {kHallMsgBecomeMember, 7}}));

  // Member close reaches the owner only when command URLs are on.
  ctrl_->Navigate2("qpzapp://memberclose/");
  // Pumping before the check matters, since a notice that had been posted by mistake would
  // otherwise still sit unseen in the queue.
  Pump();
  EXPECT_TRUE(parent_.closed.empty());
  ctrl_->EnableCommandUrls(1);
  ctrl_->Navigate2("qpzapp://memberclose/");
  Pump();
  EXPECT_EQ(parent_.closed, std::vector<std::string>{"qpzapp://memberclose/"});
  // Another app command is an ordinary URL, which the list refuses.
  ctrl_->Navigate2("qpzapp://other/");
  EXPECT_EQ(view_->Cancelled().back(), "qpzapp://other/");
}

// A command link on a page that came over https opens under https, where
// the user's sign may go; on a plain page it opens under http.
TEST_F(WebViewsTest, CommandLinksOfASecurePageStaySecure) {
  ctrl_->Navigate2("https://b.c/exchange");
  EXPECT_TRUE(ctrl_->ShowsSecurePage());
  ctrl_->Navigate2("qpzold://pay.qp.cn/mine?from=x");
  ctrl_->Navigate2("qpznew://b.c/news");
  Pump();
  // The first request is the https page itself, so the command's URL is at index 1.
  ASSERT_EQ(view_->Requests().size(), 2u);
  EXPECT_EQ(view_->Requests()[1].url, "https://pay.qp.cn/mine?from=x&uid=7&sign=s");
  EXPECT_EQ(host_.opened, std::vector<std::string>{"https://b.c/news signed"});

  // Loading a plain page clears the secure state, and the capitals show that the scheme is read
  // without regard to case. The next command therefore opens under http again.
  ctrl_->Navigate2("HTTP://b.c/plain");
  EXPECT_FALSE(ctrl_->ShowsSecurePage());
  ctrl_->Navigate2("qpzold://pay.qp.cn/mine");
  Pump();
  EXPECT_EQ(view_->Requests().back().url, "http://pay.qp.cn/mine?uid=7&sign=s");
}

TEST_F(WebViewsTest, LoadedAndFailedFlags) {
  // A blank page does not count as loaded, though navigating to it is allowed.
  ctrl_->Navigate2("about:blank");
  EXPECT_FALSE(ctrl_->IsLoaded());
  ctrl_->Navigate2("http://b.c/");
  EXPECT_TRUE(ctrl_->IsLoaded());
  EXPECT_FALSE(ctrl_->IsFailed());
  // A link the allow list refuses is no failed page.
  ctrl_->EnableUrlCheck(1);
  ctrl_->Navigate2("http://elsewhere.example/");
  // The assertion stops the test here if nothing was cancelled, because back() on an empty vector
  // is undefined.
  ASSERT_FALSE(view_->Cancelled().empty());
  EXPECT_EQ(view_->Cancelled().back(), "http://elsewhere.example/");
  EXPECT_FALSE(ctrl_->IsFailed());
  // The refused link leaves the flags of the page loaded before it untouched.
  EXPECT_TRUE(ctrl_->IsLoaded());

  CGameHtmlCtrl other(std::make_unique<plat::NullWebView>(), &host_);
  auto* view = static_cast<plat::NullWebView*>(other.view());
  // The failure has to be set up before the navigation that should hit it. The cast is valid
  // because this control was given a NullWebView.
  view->FailUrl("http://b.c/down", 404);
  other.Navigate2("http://b.c/down");
  EXPECT_TRUE(other.IsFailed());
  other.Navigate2("http://b.c/");
  EXPECT_FALSE(other.IsLoaded());  // a failed page stays failed

  CGameHtmlCtrl cancelled(std::make_unique<plat::NullWebView>(), &host_);
  // This address counts as a failure by itself, with no error set up on the view.
  cancelled.Navigate2("res://ieframe.dll/NAVCANCL.htm");
  EXPECT_TRUE(cancelled.IsFailed());

  // The text must match a link's whole caption. Of the three links the two equal ones are clicked,
  // and the longer one that merely begins with the same characters is not.
  view_->SetLinks({"领取", "领取奖励", "领取"});
  ctrl_->ClickLinkByText("领取");
  EXPECT_EQ(view_->Clicked().size(), 2u);
}

TEST(BrowserWebView, OpensOnlyWebPagesInTheBrowser) {
  std::vector<std::vector<std::string>> launched;
  // The launcher is passed in, so the test collects the argument lists instead of starting a
  // program. Returning true reports a successful launch.
  plat::BrowserWebView view([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  struct Sink : plat::WebViewSink {
    // Returning true cancels the navigation. The URL containing "stop" is therefore not launched
    // and appears in neither done nor failed.
    bool OnBeforeNavigate(const std::string& url) override { return url.find("stop") != std::string::npos; }
    void OnDocumentComplete(const std::string& url) override { done.push_back(url); }
    void OnNavigateError(const std::string& url, int) override { failed.push_back(url); }
    std::vector<std::string> done, failed;
  } sink;
  view.SetSink(&sink);
  view.Navigate("https://b.c/page", "", "");
  view.Navigate("http://b.c/stop", "", "");
  view.Navigate("file:///etc/passwd", "", "");
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://b.c/page"}));
  EXPECT_EQ(sink.done, std::vector<std::string>{"https://b.c/page"});
  // A file URL is reported as a navigation error without reaching the launcher.
  EXPECT_EQ(sink.failed, std::vector<std::string>{"file:///etc/passwd"});
  // The current URL stays at the page that did open, although a cancelled and a failed navigation
  // came after it.
  EXPECT_EQ(view.CurrentUrl(), "https://b.c/page");
}

}  // namespace
